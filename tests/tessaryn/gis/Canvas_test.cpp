/*
 * Checks a finished shapefile set on disk twice over, first through ogrinfo and dbfread and then
 * through map::Layer, so that a mistake shared by the program's own writer and reader would still
 * show.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "GisTestSupport.h"
#include "TestSupport.h"
#include "platform/map/Layer.h"

namespace {

// The canvas the build writes into the program folder's Shape, read by independent readers
// and by the map's own layer reader.
TEST(Canvas, TheBuildShipsBlankAsOneSquareOfAThousandMapUnits) {
    const std::filesystem::path base = std::filesystem::path(TESSARYN_PROGRAM_DIR) / "Shape" / "blank";
    const gistest::OgrLayer ogr = gistest::OgrInfo(base.string() + ".shp");
    EXPECT_EQ(ogr.geometry, "Polygon") << ogr.text;
    EXPECT_EQ(ogr.featureCount, 1);
    EXPECT_EQ(ogr.extent, (std::vector<double>{0, 0, 1000, 1000}));
    ASSERT_EQ(ogr.featureCoordinates.size(), 1u);
    // Five points, the last repeating the first to close the ring. It goes up from (0, 0) to (0,
    // 1000) and on to (1000, 1000), which is clockwise, as a shapefile's outer ring must run.
    EXPECT_EQ(ogr.featureCoordinates[0], (std::vector<double>{0, 0, 0, 1000, 1000, 1000, 1000, 0, 0, 0}));
    EXPECT_EQ(gistest::DbfRead(base.string() + ".dbf"), "ID N 8 0\nNAME C 50 0\n1|'blank'\n");
    EXPECT_EQ(testsupport::ReadFile(base.string() + ".cpg"), "1252");

    const map::LayerOutcome loaded = map::Layer::Load(base);
    ASSERT_TRUE(loaded.layer) << loaded.message;
    EXPECT_EQ(loaded.layer->RecordCount(), 1);
    EXPECT_EQ(loaded.layer->Extent().Width(), 1000);
    EXPECT_EQ(loaded.layer->Extent().Height(), 1000);
}

}  // namespace
