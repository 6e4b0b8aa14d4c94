#include <gtest/gtest.h>

#include <filesystem>

#include "TestSupport.h"
#include "fuzz/ShapefileRun.h"

using testsupport::ReadFile;
using testsupport::TempDir;

TEST(GisHardening, TheSoundShapefileSeedLoadsWithItsThreePolygons) {
    // The canvas and a weed map of three polygons (one with a hole, one of two parts): the seed
    // that starts the fuzzing of shapefile sets from a whole one.
    TempDir dir;
    fuzz::WriteShapefileSet(dir / "weeds", ReadFile(std::filesystem::path(TEST_DATA_DIR) / "fuzz/seeds/shapefile/weeds.set"));
    const auto loaded = map::Layer::Load(dir / "weeds");
    ASSERT_TRUE(loaded.layer) << loaded.message;
    EXPECT_EQ(loaded.layer->RecordCount(), 3);
}
