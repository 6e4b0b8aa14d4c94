#include <gtest/gtest.h>

#include <filesystem>

#include "FuzzRegressions.h"
#include "TestSupport.h"
#include "fuzz/DBaseRun.h"
#include "fuzz/ShapefileRun.h"

using testsupport::FuzzRegressionInputs;
using testsupport::ReadFile;
using testsupport::TempDir;

namespace {

std::vector<std::filesystem::path> SeedsAndRegressions(const char* target) {
    auto inputs = FuzzRegressionInputs(target);
    const auto seeds = std::filesystem::path(TEST_DATA_DIR) / "fuzz" / "seeds" / target;
    for (const auto& entry : std::filesystem::directory_iterator(seeds)) inputs.push_back(entry.path());
    return inputs;
}

}  // namespace

TEST(GisHardening, SeedsAndEarlierFuzzCrashesOfShapefileSetsReadSafely) {
    for (const auto& input : SeedsAndRegressions("shapefile")) {
        SCOPED_TRACE(input.filename().string());
        TempDir dir;
        fuzz::WriteShapefileSet(dir / "set", ReadFile(input));
        fuzz::RunShapefileSet(dir / "set");
    }
    // The sound seeds load: the canvas and a weed map of three polygons (one with a hole, one of
    // two parts).
    TempDir dir;
    fuzz::WriteShapefileSet(dir / "weeds", ReadFile(std::filesystem::path(TEST_DATA_DIR) / "fuzz/seeds/shapefile/weeds.set"));
    const auto loaded = map::Layer::Load(dir / "weeds");
    ASSERT_TRUE(loaded.layer) << loaded.message;
    EXPECT_EQ(loaded.layer->RecordCount(), 3);
}

TEST(GisHardening, SeedsAndEarlierFuzzCrashesOfDBaseTablesReadSafely) {
    for (const auto& input : SeedsAndRegressions("dbase")) {
        SCOPED_TRACE(input.filename().string());
        TempDir dir;
        const std::string bytes = ReadFile(input);
        testsupport::WriteFile(dir / "table.dbf", bytes);
        fuzz::RunDBaseTable(dir / "table");
        EXPECT_EQ(ReadFile(dir / "table.dbf"), bytes) << "reading never changes the table";
    }
}
