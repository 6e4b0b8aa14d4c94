/*
 * Checks the polygon shapefile writer by reading back the .shp and .shx bytes it leaves in a
 * temporary folder, and in several tests by letting ogrinfo read the same set. Small builders make
 * closed rings and wrap them in records; Write runs the writer and returns both files as strings,
 * whose fields are then compared at fixed byte offsets. Lengths and offsets in these files count
 * 16-bit words, so a stored value is doubled to get a byte position.
 */
#include "tessaryn/gis/ShapeFileTools.h"

#include "tessaryn/gis/CDBaseRecordSet.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "GisTestSupport.h"
#include "TestSupport.h"

namespace {

using ShapeFileTools::PolygonRecord;
using ShapeFileTools::ShapePoint;
using ShapeFileTools::WritePolygonShapefile;
using gistest::BigLong;
using gistest::LittleDouble;
using gistest::LittleLong;
using testsupport::ReadFile;

// A closed ring of n points (n - 1 corners on a circle-like path, the last repeating the first).
std::vector<ShapePoint> Ring(int n, double x0, double y0, double size) {
    // The angle runs negative, so the ring goes clockwise, the direction shapefiles use for outer
    // rings: Ring(5, 0, 0, 1) gives (1, 0), (0, -1), (-1, 0), (0, 1) up to rounding, then (1, 0)
    // again. n must be at least 2, because front() needs a corner.
    std::vector<ShapePoint> points;
    for (int i = 0; i < n - 1; ++i) {
        const double t = 6.283185307179586 * i / (n - 1);
        points.push_back({x0 + size * std::cos(-t), y0 + size * std::sin(-t)});
    }
    // Copying the first point closes the ring exactly; computing it at a full turn would leave a
    // tiny rounding error in y.
    points.push_back(points.front());
    return points;
}

// Makes a single ring starting at point 0. NumParts and NumPoints are not set here, since the
// writer fills them in from the two vectors.
PolygonRecord Polygon(std::vector<ShapePoint> points) {
    PolygonRecord record;
    record.Parts = {0};
    record.Points = std::move(points);
    return record;
}

// The corners run clockwise from the lower left when x0 < x1 and y0 < y1, and the fifth point
// repeats the first to close the ring.
PolygonRecord Rectangle(double x0, double y0, double x1, double y1) {
    return Polygon({{x0, y0}, {x0, y1}, {x1, y1}, {x1, y0}, {x0, y0}});
}

struct Written {
    std::string shp, shx;
};

// The vector is not const because the writer updates the counts inside its records.
Written Write(const testsupport::TempDir& dir, std::vector<PolygonRecord>& polygons, const std::string& name = "set") {
    const ShapeFileTools::Outcome outcome = WritePolygonShapefile((dir / name).string(), polygons);
    EXPECT_TRUE(outcome.ok) << outcome.message;
    return {ReadFile(dir / (name + ".shp")), ReadFile(dir / (name + ".shx"))};
}

// ogrinfo sees the polygons with their points in order, and the file box as the extent.
void ExpectOgrReads(const std::filesystem::path& shp, const std::vector<PolygonRecord>& polygons,
                    const std::vector<double>& extent) {
    const gistest::OgrLayer layer = gistest::OgrInfo(shp);
    EXPECT_EQ(layer.geometry, "Polygon") << layer.text;
    EXPECT_EQ(layer.featureCount, static_cast<long>(polygons.size()));
    // An ASSERT here ends this helper alone, not the test that called it. The extent is ordered
    // min x, min y, max x, max y.
    ASSERT_EQ(layer.extent.size(), 4u) << layer.text;
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(layer.extent[i], extent[i], 1e-9);
    ASSERT_EQ(layer.featureCoordinates.size(), polygons.size()) << layer.text;
    for (size_t f = 0; f < polygons.size(); ++f) {
        std::vector<double> expected;
        for (const ShapePoint& p : polygons[f].Points) {
            expected.push_back(p.X);
            expected.push_back(p.Y);
        }
        ASSERT_EQ(layer.featureCoordinates[f].size(), expected.size()) << "feature " << f;
        for (size_t k = 0; k < expected.size(); ++k) EXPECT_NEAR(layer.featureCoordinates[f][k], expected[k], 1e-6);
    }
}

TEST(WritePolygonShapefile, OneRectangleGivesTheHeadersRecordAndIndexEntry) {
    testsupport::TempDir dir;
    std::vector<PolygonRecord> polygons{Rectangle(10.5, -20.25, 30, 40)};
    const Written w = Write(dir, polygons);

    // 100 header bytes, 8 for the record header and 128 of content: type 4, box 32, two counts 8,
    // one part index 4, five points 80. The index has a 100-byte header and one 8-byte entry.
    ASSERT_EQ(w.shp.size(), 236u);
    ASSERT_EQ(w.shx.size(), 108u);
    EXPECT_EQ(gistest::Hex(w.shp.substr(0, 4)), "00 00 27 0A");
    EXPECT_EQ(w.shp.substr(4, 20), std::string(20, '\0'));
    // File lengths in words: 236 / 2 = 118 and 108 / 2 = 54. These lengths are big-endian, while
    // version, shape type and boxes are little-endian.
    EXPECT_EQ(BigLong(w.shp, 24), 118);
    EXPECT_EQ(BigLong(w.shx, 24), 54);
    EXPECT_EQ(LittleLong(w.shp, 28), 1000);
    EXPECT_EQ(LittleLong(w.shp, 32), 5);
    const double box[] = {10.5, -20.25, 30, 40};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(LittleDouble(w.shp, 36 + 8 * i), box[i]);   // file box
        EXPECT_EQ(LittleDouble(w.shp, 112 + 8 * i), box[i]);  // record box
    }
    EXPECT_EQ(w.shp.substr(68, 32), std::string(32, '\0'));
    // The two headers differ just in the file length at bytes 24 to 27, so the comparison skips
    // those four.
    EXPECT_EQ(w.shx.substr(0, 24), w.shp.substr(0, 24));
    EXPECT_EQ(w.shx.substr(28, 72), w.shp.substr(28, 72));

    EXPECT_EQ(BigLong(w.shx, 100), 50);
    EXPECT_EQ(BigLong(w.shx, 104), 64);
    EXPECT_EQ(BigLong(w.shp, 100), 1);
    EXPECT_EQ(BigLong(w.shp, 104), 64);
    EXPECT_EQ(LittleLong(w.shp, 108), 5);
    EXPECT_EQ(LittleLong(w.shp, 144), 1);
    EXPECT_EQ(LittleLong(w.shp, 148), 5);
    EXPECT_EQ(LittleLong(w.shp, 152), 0);
    for (int k = 0; k < 5; ++k) {
        EXPECT_EQ(LittleDouble(w.shp, 156 + 16 * k), polygons[0].Points[k].X);
        EXPECT_EQ(LittleDouble(w.shp, 164 + 16 * k), polygons[0].Points[k].Y);
    }
    ExpectOgrReads(dir / "set.shp", polygons, {10.5, -20.25, 30, 40});
}

TEST(WritePolygonShapefile, RecordsFollowEachOtherWithTheirIndexOffsets) {
    testsupport::TempDir dir;
    std::vector<PolygonRecord> polygons{Polygon(Ring(5, 0, 0, 1)), Polygon(Ring(61, 5, 5, 2)),
                                        Polygon(Ring(5, -3, 2, 0.5))};
    const Written w = Write(dir, polygons);

    // Content takes 48 + 16n bytes for n points in one part, so 24 + 8n words: 64 for 5 points,
    // 512 for 61. Each offset adds the 4-word record header and the content before it: 50 + 4 + 64
    // = 118, then 118 + 4 + 512 = 634.
    const int32_t lengths[] = {64, 512, 64};
    const int32_t offsets[] = {50, 118, 634};
    ASSERT_EQ(w.shx.size(), 100u + 3 * 8);
    EXPECT_EQ(BigLong(w.shp, 24), 50 + 3 * 4 + 64 + 512 + 64);
    EXPECT_EQ(w.shp.size(), 2u * (50 + 3 * 4 + 64 + 512 + 64));
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(BigLong(w.shx, 100 + 8 * i), offsets[i]);
        EXPECT_EQ(BigLong(w.shx, 104 + 8 * i), lengths[i]);
        EXPECT_EQ(BigLong(w.shp, 2 * offsets[i]), i + 1);
        EXPECT_EQ(BigLong(w.shp, 2 * offsets[i] + 4), lengths[i]);
        EXPECT_EQ(polygons[i].NumPoints, static_cast<int32_t>(polygons[i].Points.size()));
    }
    ExpectOgrReads(dir / "set.shp", polygons, {-3.5, -1, 7, 7});
}

TEST(WritePolygonShapefile, FileBoxIsTheUnionOfRecordBoxesAndAPointRecordHasAFlatBox) {
    testsupport::TempDir dir;
    std::vector<PolygonRecord> polygons{Rectangle(1, 2, 3, 4), Polygon(std::vector<ShapePoint>(5, {7.5, -1})),
                                        Rectangle(-2, 0, 0, 1)};
    const Written w = Write(dir, polygons);
    const double fileBox[] = {-2, -1, 7.5, 4};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(LittleDouble(w.shp, 36 + 8 * i), fileBox[i]);
    // The second index entry starts at byte 108. Its offset leads to the record header; 8 bytes of
    // header and 4 of shape type come before the box, hence the 12 below.
    const size_t second = 2 * BigLong(w.shx, 108);
    const double flat[] = {7.5, -1, 7.5, -1};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(LittleDouble(w.shp, second + 12 + 8 * i), flat[i]);
}

TEST(WritePolygonShapefile, TwoPartsAreStoredWithTheirPartIndexes) {
    testsupport::TempDir dir;
    PolygonRecord record;
    // The outer ring takes points 0 to 4, so the hole starts at index 5. The hole runs
    // counter-clockwise, against the outer ring, as shapefiles ask of holes.
    record.Parts = {0, 5};
    record.Points = Ring(5, 0, 0, 10);
    const std::vector<ShapePoint> hole{{-1, -1}, {1, -1}, {1, 1}, {-1, 1}, {-1, -1}};
    record.Points.insert(record.Points.end(), hole.begin(), hole.end());
    // These counts contradict the vectors; the writer replaces them with the real sizes, 2 and 10.
    record.NumParts = 99;
    record.NumPoints = -4;
    std::vector<PolygonRecord> polygons{record};
    const Written w = Write(dir, polygons);

    EXPECT_EQ(polygons[0].NumParts, 2);
    EXPECT_EQ(polygons[0].NumPoints, 10);
    // 4 + 32 + 8 bytes, two part indexes of 4 and ten points of 16 make 212 bytes, or 106 words.
    EXPECT_EQ(BigLong(w.shp, 104), 106);
    EXPECT_EQ(BigLong(w.shx, 104), 106);
    EXPECT_EQ(LittleLong(w.shp, 144), 2);
    EXPECT_EQ(LittleLong(w.shp, 148), 10);
    EXPECT_EQ(LittleLong(w.shp, 152), 0);
    EXPECT_EQ(LittleLong(w.shp, 156), 5);
    EXPECT_EQ(w.shp.size(), 100u + 8 + 2 * 106);
    const gistest::OgrLayer layer = gistest::OgrInfo(dir / "set.shp");
    EXPECT_EQ(layer.featureCount, 1);
    ASSERT_EQ(layer.featureCoordinates.size(), 1u) << layer.text;
    EXPECT_EQ(layer.featureCoordinates[0].size(), 20u);
}

TEST(WritePolygonShapefile, RecordNumbersPastOneByteUseAllFourBytes) {
    testsupport::TempDir dir;
    std::vector<PolygonRecord> polygons;
    for (int i = 0; i < 256; ++i) polygons.push_back(Rectangle(i, 0, i + 1, 1));
    const Written w = Write(dir, polygons);
    // Entry 255 belongs to record number 256, whose big-endian bytes are 00 00 01 00. Each record
    // before it fills 4 + 64 = 68 words, which puts this one at word 17390.
    const size_t last = 2 * BigLong(w.shx, 100 + 8 * 255);
    EXPECT_EQ(gistest::Hex(w.shp.substr(last, 4)), "00 00 01 00");
    EXPECT_EQ(last, 2u * (50 + 255 * 68));
    ExpectOgrReads(dir / "set.shp", polygons, {0, 0, 256, 1});
}

TEST(WritePolygonShapefile, AnOldLongerSetIsReplacedWhole) {
    testsupport::TempDir dir;
    testsupport::WriteFile(dir / "set.shp", std::string(5000, 'x'));
    testsupport::WriteFile(dir / "set.shx", std::string(900, 'x'));
    std::vector<PolygonRecord> polygons{Rectangle(0, 0, 1, 1)};
    const Written w = Write(dir, polygons);
    EXPECT_EQ(w.shp.size(), 236u);
    EXPECT_EQ(w.shx.size(), 108u);
}

// The set writer hands this writer its staging names: a link put under them, or under this
// writer's own staging names, is replaced, never written through.
TEST(WritePolygonShapefile, NeverWritesThroughALinkUnderItsNames) {
    namespace fs = std::filesystem;
    // The first round puts the links at set.shp and set.shx, the second at set.shp.part and
    // set.shx.part; each link leads to a file in another folder.
    for (const std::string suffix : {"", ".part"}) {
        SCOPED_TRACE(suffix.empty() ? "links under the files' names" : "links under the staging names");
        testsupport::TempDir dir, elsewhere;
        for (const char* extension : {".shp", ".shx"}) {
            testsupport::WriteFile(elsewhere / (std::string("notes") + extension), "someone else's file");
            fs::create_symlink(elsewhere / (std::string("notes") + extension), dir / ("set" + (extension + suffix)));
        }
        std::vector<PolygonRecord> polygons{Rectangle(0, 0, 1, 1)};
        const Written w = Write(dir, polygons);
        EXPECT_EQ(w.shp.size(), 236u);
        EXPECT_EQ(w.shx.size(), 108u);
        for (const char* extension : {".shp", ".shx"}) {
            SCOPED_TRACE(extension);
            // Reading set.shp would follow a link, so the sizes above cannot show a write through
            // it; the untouched target and the vanished link do.
            EXPECT_EQ(ReadFile(elsewhere / (std::string("notes") + extension)), "someone else's file");
            EXPECT_FALSE(fs::is_symlink(dir / (std::string("set") + extension)));
            EXPECT_FALSE(fs::exists(fs::symlink_status(dir / (std::string("set") + extension + ".part"))));
        }
    }
}

TEST(WritePolygonShapefile, AnEmptyListWritesTwoHeadersWithAZeroBox) {
    testsupport::TempDir dir;
    std::vector<PolygonRecord> polygons;
    const Written w = Write(dir, polygons);
    ASSERT_EQ(w.shp.size(), 100u);
    // With no records the index has no entries, so both files are the same 100-byte header with a
    // length of 50 words.
    EXPECT_EQ(w.shx, w.shp);
    EXPECT_EQ(BigLong(w.shp, 24), 50);
    EXPECT_EQ(w.shp.substr(36, 64), std::string(64, '\0'));
    const gistest::OgrLayer layer = gistest::OgrInfo(dir / "set.shp");
    EXPECT_EQ(layer.geometry, "Polygon") << layer.text;
    EXPECT_EQ(layer.featureCount, 0);
}

TEST(WritePolygonShapefile, FailuresNameTheFileAndLeaveTheOldSet) {
    testsupport::TempDir dir;
    struct Case {
        const char* name;
        std::vector<int32_t> parts;
        std::vector<ShapePoint> points;
        std::string folder;
        const char* says;
    } cases[] = {
        {"no points", {0}, {}, "", "has no points"},
        {"no parts", {}, Ring(5, 0, 0, 1), "", "has no parts"},
        {"missing folder", {0}, Ring(5, 0, 0, 1), "absent", "Could not create"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::WriteFile(dir / "set.shp", "old shp");
        testsupport::WriteFile(dir / "set.shx", "old shx");
        // The first polygon is valid, so the two record failures arise at the second one. In the
        // missing-folder case both are valid and the path itself fails.
        std::vector<PolygonRecord> polygons{Rectangle(0, 0, 1, 1), PolygonRecord{}};
        polygons[1].Parts = c.parts;
        polygons[1].Points = c.points;
        const std::filesystem::path base = c.folder.empty() ? dir / "set" : dir / c.folder / "set";
        const ShapeFileTools::Outcome outcome = WritePolygonShapefile(base.string(), polygons);
        EXPECT_FALSE(outcome.ok);
        EXPECT_NE(outcome.message.find(c.says), std::string::npos) << outcome.message;
        EXPECT_NE(outcome.message.find(base.string() + ".sh"), std::string::npos) << outcome.message;
        EXPECT_EQ(ReadFile(dir / "set.shp"), "old shp");
        EXPECT_EQ(ReadFile(dir / "set.shx"), "old shx");
    }
}

TEST(WritePolygonShapefile, ASetWrittenTableFirstReadsAsOneLayerWithItsAttributes) {
    testsupport::TempDir dir;
    const std::string base = (dir / "Field_0").string();
    testsupport::WriteFile(base + ".shp", std::string(400, 'x'));
    std::vector<PolygonRecord> polygons{Rectangle(0, 0, 2, 1), Rectangle(3, 0, 4, 5)};
    {
        // The table goes first because MakeNew removes an existing shapefile of the same base
        // name; run after the shape writer, it would delete the new shapes. The block ends the
        // table's life before ogrinfo reads the set.
        CDBaseRecordSet table;
        ASSERT_TRUE(table.AddField("Id", 'N', 8, 0));
        ASSERT_TRUE(table.AddField("Name", 'C', 20, 0));
        ASSERT_TRUE(table.MakeNew(base));
        EXPECT_FALSE(std::filesystem::exists(base + ".shp"));
        for (int i = 0; i < 2; ++i) {
            ASSERT_TRUE(table.AddNew(true));
            ASSERT_TRUE(table.FieldValue("Id", i + 2));
            ASSERT_TRUE(table.FieldValue("Name", std::string(i ? "Patch B" : "Patch A")));
            ASSERT_TRUE(table.Update());
        }
    }
    ASSERT_TRUE(WritePolygonShapefile(base, polygons).ok);
    ExpectOgrReads(base + ".shp", polygons, {0, 0, 4, 5});
    const std::string report = gistest::OgrInfo(base + ".shp").text;
    EXPECT_NE(report.find("ID: Integer (8.0)"), std::string::npos) << report;
    EXPECT_NE(report.find("NAME: String (20.0)"), std::string::npos) << report;
    EXPECT_NE(report.find("  ID (Integer) = 3\n  NAME (String) = Patch B"), std::string::npos) << report;
}

}  // namespace
