#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ModelFixture.h"
#include "TestSupport.h"
#include "platform/db/db.h"
#include "platform/forms/EventQueue.h"
#include "tessaryn/model/Decision_Algorithms.h"
#include "tessaryn/model/SetUp_ScenarioAndTactics.h"
#include "tessaryn/workspace/modWorkspace.h"

// A model run on the fixture's program folder: the warnings of its outcomes gathered, every
// message box recorded, the yield hook cleared after each test. In place of the legend builder
// a double records each call with the strategies ResOptimalStrategy holds by then ("UN UL").
class ModelRunTest : public ::testing::Test {
public:
    ModelRunTest() {
        Decision_Algorithms::SetLegendBuilder([this](SetUp_ScenarioAndTactics::RunState& run) {
            db::Recordset rows =
                run.ScenarioConnection.OpenRecordset("SELECT strategyid FROM ResOptimalStrategy ORDER BY Id");
            std::string codes;
            for (; !rows.IsEOF(); rows.MoveNext()) codes += (codes.empty() ? "" : " ") + rows.GetText("strategyid");
            legendCalls.push_back(codes);
        });
    }
    ~ModelRunTest() override {
        Decision_Algorithms::SetLegendBuilder(nullptr);
        forms::SetYieldHook(nullptr);
    }

    // The run; its warnings are added to warnings.
    ModelRunOutcome Run() {
        ModelRunOutcome outcome = SetUp_ScenarioAndTactics::RunTessaryn(cancel, fixture.ScenarioDatabase());
        warnings.insert(warnings.end(), outcome.warnings.begin(), outcome.warnings.end());
        return outcome;
    }

    std::string Model(const std::string& sql) { return modelfixture::ReadBack(fixture.ModelDatabase(), sql); }
    std::string Scenario(const std::string& sql) { return modelfixture::ReadBack(fixture.ScenarioDatabase(), sql); }
    void ChangeModel(const std::string& sql) { modelfixture::ModelFixture::Execute(fixture.ModelDatabase(), sql); }
    void ChangeScenario(const std::string& sql) { modelfixture::ModelFixture::Execute(fixture.ScenarioDatabase(), sql); }

    // No database file of the program folder is held open after the run.
    void ExpectReleased() {
        for (const auto& file : {fixture.ModelDatabase(), fixture.ScenarioDatabase(), fixture.GeneralDatabase()})
            EXPECT_FALSE(db::IsHeldOpen(file)) << file;
    }

    modelfixture::ModelFixture fixture{TESSARYN_DATA_DIR};
    modelfixture::Scenario scenario = modelfixture::SmallScenario();
    CancelToken cancel;
    testsupport::MessageRecorder messages;
    std::vector<std::string> warnings;
    std::vector<std::string> legendCalls;
};

inline const char* KindName(ModelRunOutcome::Kind kind) {
    switch (kind) {
        case ModelRunOutcome::Kind::Ok: return "Ok";
        case ModelRunOutcome::Kind::Failed: return "Failed";
        case ModelRunOutcome::Kind::Reported: return "Reported";
    }
    return "?";
}
