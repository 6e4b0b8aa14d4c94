/*
 * Replays the recorded crash inputs and the seed files through the model, one after another
 * against the same fixture and scenario, expecting an empty report from each.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "FuzzRegressions.h"
#include "ModelFixture.h"
#include "TestSupport.h"
#include "fuzz/ModelRun.h"
#include "tessaryn/model/SetUp_ScenarioAndTactics.h"

using testsupport::FuzzRegressionInputs;
using testsupport::ReadFile;

TEST(ModelHardening, SeedsAndEarlierFuzzCrashesRunOrFailAndReleaseEveryDatabase) {
    namespace fs = std::filesystem;
    modelfixture::ModelFixture fixture{TESSARYN_DATA_DIR};
    const fs::path scenario = fixture.DataFolder() / "FuzzScenario.mdb";
    fixture.WriteScenario(modelfixture::SmallScenario(), scenario);
    testsupport::MessageRecorder messages;
    auto inputs = FuzzRegressionInputs("model_run");
    // Seeds are appended after the regression inputs, so a seed runs last and the closing count
    // reads the results a seed's run left, not those of a crash input that may have failed.
    for (const auto& entry : fs::directory_iterator(fs::path(TEST_DATA_DIR) / "fuzz" / "seeds" / "model_run"))
        inputs.push_back(entry.path());
    for (const auto& input : inputs) {
        SCOPED_TRACE(input.filename().string());
        EXPECT_EQ(fuzz::RunModel(fixture, scenario, ReadFile(input)), "");
    }
    // The seeds are the shipped models: their runs go through and leave results to read.
    EXPECT_NE(modelfixture::ReadBack(fixture.ScenarioDatabase(), "SELECT COUNT(*) FROM ResOptimalStrategy"), "0\n");
}
