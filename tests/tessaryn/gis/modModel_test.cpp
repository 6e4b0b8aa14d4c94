/*
 * Checks how drawn shapes become a shapefile set and come back. WritePolygonShapes turns a
 * ShapeCollection into the .shp, .shx, .dbf and .cpg files below the Shape folder, and Layer::Load
 * with CollectLayerShapes turns such a set into shapes again. The results are compared byte by
 * byte, through GDAL and through the project's own reader, so that an error shared by writer and
 * reader still shows. ShowOutcome passes a failure to the message box that the fixture records.
 * The writer needs a current field, since that field's SizeMult scales the Area column.
 */
#include "tessaryn/common/ShowOutcome.h"
#include "tessaryn/gis/modModel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "GisTestSupport.h"
#include "TestSupport.h"
#include "platform/map/Layer.h"
#include "tessaryn/workspace/modWorkspace.h"
#include "tests/platform/map/MapFixtures.h"

namespace {

namespace fs = std::filesystem;
using map::XY;
using modModel::CollectLayerShapes;
using modModel::WritePolygonShapes;
using testsupport::ReadFile;

constexpr double kPi = 3.14159265358979;
// Acres per square map unit: each expected Area is the map area times this, so a rectangle of 30
// square units is stored as 7.5.
constexpr double kSizeMult = 0.25;

// The column lines that open DbfRead's text: name, type, width, decimals. The widths add up to 293
// bytes, or 294 with a record's deletion flag. The file head takes 32 + 9 x 32 + 1 = 321 bytes,
// and the end-of-file byte makes 322 for an empty table.
const std::string kTableFields =
    "ID N 8 0\nNAME C 50 0\nAREA N 10 4\nPATCHID C 100 0\nMUID N 8 0\nINPATCHID C 100 0\n"
    "INMUID N 8 0\nLEVEL N 8 0\nINTERSECT L 1 0\n";

// A program folder of its own, a current field with its scale, every box recorded.
class DrawnLayers : public ::testing::Test {
protected:
    void SetUp() override {
        state = modWorkspace::WorkspaceState();
        // The new field becomes the current one, which the writer looks up for its scale. Without
        // it each write would fail with "no field is current".
        ASSERT_TRUE(modWorkspace::AddNewField(state));
        state.Fields[0].SizeMult = kSizeMult;
    }

    fs::path Base(const std::string& name) const { return home_.path() / "Shape" / name; }
    std::string Bytes(const std::string& name, const char* extension) const { return ReadFile(Base(name).string() + extension); }
    // Directory order is unspecified, so the names are sorted before they are compared with a
    // fixed list. The whole folder is listed so that leftover working files show up too.
    std::vector<std::string> FilesInShape() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(home_.path() / "Shape")) names.push_back(entry.path().filename());
        std::sort(names.begin(), names.end());
        return names;
    }

    // env_ is built from home_.path(), so home_ must be declared before it. Destruction runs the
    // other way round, and the variable's scope ends while the folder object still exists.
    testsupport::TempDir home_;
    testsupport::ScopedEnv env_{"TESSARYN_HOME", home_.path().string()};
    testsupport::MessageRecorder boxes_;
    modWorkspace::WorkspaceState state;
};

// The ellipse's rim as the writer stores it, an outer ring running clockwise: 60 points from
// 1.5 degrees on, the angle falling in steps of 6 (the rim is drawn with it rising), the 61st
// a copy of the first.
std::vector<XY> EllipseRim(double cx, double cy, double width, double height) {
    std::vector<XY> rim;
    for (int j = 0; j < 60; ++j) {
        // j = 0 gives 0.25 x 6 = 1.5 degrees, j = 1 gives 59.25 x 6 = 355.5, and j = 59 ends at
        // 1.25 x 6 = 7.5. The start point stays first although the direction is reversed.
        const double a = kPi * 6 * ((j == 0 ? 0 : 60 - j) + 0.25) / 180;
        rim.push_back({cx + width / 2 * std::cos(a), cy + height / 2 * std::sin(a)});
    }
    return rim;
}

// The two-part polygon of the weed map: a square and a house-shaped part whose ring the map
// holds closed already (its sixth point repeats its first).
const std::vector<XY> kSquarePart{{50, 0}, {50, 4}, {54, 4}, {54, 0}};
// The area is 4 x 2 for the walls plus 4 x 1 / 2 for the roof, 10 in all.
const std::vector<XY> kHousePart{{60, 0}, {60, 2}, {62, 3}, {64, 2}, {64, 0}, {60, 0}};

ShapeCollection ThreePatches() {
    ShapeCollection shapes;
    // Centre, then full width and height: the half axes are 1 and 0.5.
    shapes.Add(std::make_shared<map::Ellipse>(10, 20, 2, 1));
    shapes.Add(std::make_shared<map::Rectangle>(30, 40, 36, 35));
    shapes.Add(std::make_shared<map::Polygon>(std::vector<std::vector<XY>>{kSquarePart, kHousePart}));
    return shapes;
}

// The rings of the three patches as a layer read back from the set holds them: the writer
// adds a repeat of each ring's first point, the reader drops one.
std::vector<std::vector<XY>> WrittenRings() {
    // The house keeps its six points: the writer makes them seven and the reader drops one. Its
    // own closing point therefore survives the round trip.
    return {EllipseRim(10, 20, 2, 1), {{30, 40}, {36, 40}, {36, 35}, {30, 35}}, kSquarePart, kHousePart};
}

TEST_F(DrawnLayers, WeedMapOfThreePatchesIsWrittenReadBackAndWrittenAgainUnchanged) {
    const ShapeCollection patches = ThreePatches();
    ASSERT_TRUE(ShowOutcome(WritePolygonShapes(state, "Weed_0_1", patches, modModel::EditTypeWeedMap)));
    EXPECT_TRUE(boxes_.calls().empty()) << boxes_.last();

    // Record sizes: the ellipse 61 points, the rectangle 5, the polygon 5 + 7 in two parts.
    const std::string shp = Bytes("Weed_0_1", ".shp");
    const std::string shx = Bytes("Weed_0_1", ".shx");
    // A record takes 8 bytes of head, 44 of type, box and counts, 4 for each part's start index
    // and 16 for each point. The two-part polygon thus has 8 bytes of start indexes.
    ASSERT_EQ(shp.size(), 100u + (8 + 44 + 4 + 61 * 16) + (8 + 44 + 4 + 5 * 16) + (8 + 44 + 8 + 12 * 16));
    ASSERT_EQ(shx.size(), 100u + 3 * 8);
    // Pairs of offset and content length in 16-bit words. The 100-byte head is 50 words, the
    // ellipse's content (44 + 4 + 61 x 16) / 2 = 512, and the next record starts at 50 + 4 + 512 =
    // 566, where 4 words are the record head. The same sum gives 566 + 4 + 64 = 634.
    const int32_t index[] = {50, 512, 566, 64, 634, 122};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(gistest::BigLong(shx, 100 + 4 * i), index[i]) << i;
    EXPECT_EQ(Bytes("Weed_0_1", ".dbf").size(), 322u + 3 * 294);
    // The first stored point pins the rim's start at 1.5 degrees. A ring reversed without keeping
    // its first point would begin elsewhere.
    EXPECT_DOUBLE_EQ(gistest::LittleDouble(shp, 100 + 8 + 44 + 4), 10 + std::cos(kPi * 1.5 / 180));
    EXPECT_DOUBLE_EQ(gistest::LittleDouble(shp, 100 + 8 + 44 + 4 + 8), 20 + 0.5 * std::sin(kPi * 1.5 / 180));

    // The same rings through shapelib's own writer give the same bytes.
    {
        std::vector<mapfixtures::Record> records(3);
        records[0].parts = {EllipseRim(10, 20, 2, 1)};
        records[1].parts = {{{30, 40}, {36, 40}, {36, 35}, {30, 35}}};
        records[2].parts = {kSquarePart, kHousePart};
        mapfixtures::WriteShp(home_.path() / "reference", records);
        EXPECT_EQ(gistest::Hex(shp), gistest::Hex(ReadFile(home_.path() / "reference.shp")));
        EXPECT_EQ(gistest::Hex(shx), gistest::Hex(ReadFile(home_.path() / "reference.shx")));
    }

    // The ellipse's Area comes from pi times its half axes, not from the 60-point rim. The
    // polygon's two parts add up, 16 + 10 = 26, since neither is a hole in the other.
    const double areas[] = {kPi * 1 * 0.5 * kSizeMult, 30 * kSizeMult, (16 + 10) * kSizeMult};
    char expected[512];
    // Ids start at 2 for the first drawn shape. A weed map repeats the Id as text in PATCHID and
    // keeps MUID at 1, while unit sets count in MUID instead.
    std::snprintf(expected, sizeof expected,
                  "2|'Weed_0_1'|%.4f|'2'|1|''|0|1|False\n3|'Weed_0_1'|%.1f|'3'|1|''|0|1|False\n"
                  "4|'Weed_0_1'|%.1f|'4'|1|''|0|1|False\n",
                  areas[0], areas[1], areas[2]);
    EXPECT_EQ(gistest::DbfRead(Base("Weed_0_1").string() + ".dbf"), kTableFields + expected);

    const gistest::OgrLayer ogr = gistest::OgrInfo(Base("Weed_0_1").string() + ".shp");
    EXPECT_EQ(ogr.featureCount, 3);
    ASSERT_EQ(ogr.featureCoordinates.size(), 3u) << ogr.text;
    std::vector<std::vector<double>> ogrExpected(3);
    const auto rings = WrittenRings();
    for (size_t r = 0; r < rings.size(); ++r) {
        // The fourth ring is the second part of the third patch, so it joins feature 2.
        auto& feature = ogrExpected[r < 3 ? r : 2];
        for (const XY& p : rings[r]) feature.insert(feature.end(), {p.x, p.y});
        // GDAL reports the closing point that the project's reader drops, so it is added back
        // here.
        feature.insert(feature.end(), {rings[r][0].x, rings[r][0].y});
    }
    for (size_t f = 0; f < 3; ++f) {
        SCOPED_TRACE("feature " + std::to_string(f));
        ASSERT_EQ(ogr.featureCoordinates[f].size(), ogrExpected[f].size()) << ogr.text;
        for (size_t k = 0; k < ogrExpected[f].size(); ++k) EXPECT_NEAR(ogr.featureCoordinates[f][k], ogrExpected[f][k], 1e-9);
    }

    // Loaded as the layer "Weed" and collected: three polygons with the written points.
    map::Map mapMain;
    map::LayerOutcome loaded = map::Layer::Load(Base("Weed_0_1"));
    ASSERT_TRUE(loaded.layer) << loaded.message;
    // CollectLayerShapes finds a layer by its name, so the loaded layer gets the name the call
    // below asks for.
    loaded.layer->name = "Weed";
    mapMain.AddLayer(loaded.layer);
    ShapeCollection collected;
    CollectLayerShapes(collected, "Weed", mapMain);
    ASSERT_EQ(collected.Count(), 3);
    const std::vector<std::vector<std::vector<XY>>> parts = {{rings[0]}, {rings[1]}, {rings[2], rings[3]}};
    for (int k = 1; k <= 3; ++k) {
        SCOPED_TRACE("shape " + std::to_string(k));
        // The kind is asserted first because the static_cast below would be undefined for another
        // shape type. The ellipse and the rectangle come back as polygons too.
        ASSERT_EQ(collected.Item(k)->Kind(), map::ShapeKind::Polygon);
        EXPECT_EQ(static_cast<const map::Polygon&>(*collected.Item(k)).Parts(), parts[k - 1]);
    }

    // If the reader kept the closing point, each save would add one more point to each ring. Equal
    // bytes after a second write rule that out, as well as any drift in coordinates or direction.
    ASSERT_TRUE(ShowOutcome(WritePolygonShapes(state, "Weed_0_1_Temp", collected, modModel::EditTypeWeedMap)));
    EXPECT_EQ(gistest::Hex(Bytes("Weed_0_1_Temp", ".shp")), gistest::Hex(shp));
    EXPECT_EQ(gistest::Hex(Bytes("Weed_0_1_Temp", ".shx")), gistest::Hex(shx));
    EXPECT_EQ(FilesInShape(), (std::vector<std::string>{"Weed_0_1.cpg", "Weed_0_1.dbf", "Weed_0_1.shp", "Weed_0_1.shx",
                                                        "Weed_0_1_Temp.cpg", "Weed_0_1_Temp.dbf",
                                                        "Weed_0_1_Temp.shp", "Weed_0_1_Temp.shx"}));
}

// Shapefile readers take clockwise rings for outer rings and counter-clockwise ones for holes,
// whatever way the user drew them; each ring keeps its first point.
TEST_F(DrawnLayers, RingsAreStoredClockwiseAndHolesCounterClockwiseWhateverWayTheyWereDrawn) {
    // One drawn shape with the rings expected in the file. All cases go into a single set, so the
    // order of the cases is the order of the records.
    struct Case {
        const char* name;
        map::ShapePtr shape;
        std::vector<std::vector<XY>> stored;  // the rings as read back, without closing points
        double area;                          // in square map units
        double tolerance;                     // of GDAL's area times SizeMult against the table's Area
    };
    const std::vector<XY> rim = EllipseRim(300, 50, 80, 40);
    // The rim's 60 points hold 0.18% less than the ellipse whose area the table gives.
    const double rimArea = 30 * std::sin(kPi * 6 / 180) * 40 * 20;
    // The tolerance 5e-5 is half of the last of the Area column's four decimals. The ellipse needs
    // 0.2% because its column holds the true area and its rim a little less. The hole leaves 10000
    // - 400 = 9600, and the island adds its own 400 back: 10000 - 3600 + 400 = 6800.
    const std::vector<Case> cases = {
        {"a polygon drawn counter-clockwise",
         std::make_shared<map::Polygon>(std::vector<std::vector<XY>>{{{0, 0}, {100, 0}, {100, 100}, {0, 100}}}),
         {{{0, 0}, {0, 100}, {100, 100}, {100, 0}}}, 10000, 5e-5},
        {"an ellipse drawn with its angle rising", std::make_shared<map::Ellipse>(300, 50, 80, 40), {rim}, rimArea,
         kPi * 40 * 20 * kSizeMult * 0.002},
        {"a hole drawn clockwise like its outer ring",
         std::make_shared<map::Polygon>(std::vector<std::vector<XY>>{{{500, 0}, {500, 100}, {600, 100}, {600, 0}},
                                                                     {{520, 20}, {520, 40}, {540, 40}, {540, 20}}}),
         {{{500, 0}, {500, 100}, {600, 100}, {600, 0}}, {{520, 20}, {540, 20}, {540, 40}, {520, 40}}}, 9600, 5e-5},
        {"an island in a hole, every ring drawn counter-clockwise and closed",
         std::make_shared<map::Polygon>(std::vector<std::vector<XY>>{
             {{700, 0}, {800, 0}, {800, 100}, {700, 100}, {700, 0}},
             {{720, 20}, {780, 20}, {780, 80}, {720, 80}, {720, 20}},
             {{740, 40}, {760, 40}, {760, 60}, {740, 60}, {740, 40}}}),
         {{{700, 0}, {700, 100}, {800, 100}, {800, 0}, {700, 0}},
          {{720, 20}, {780, 20}, {780, 80}, {720, 80}, {720, 20}},
          {{740, 40}, {740, 60}, {760, 60}, {760, 40}, {740, 40}}},
         6800, 5e-5},
    };
    ShapeCollection shapes;
    for (const Case& c : cases) shapes.Add(c.shape);
    ASSERT_TRUE(ShowOutcome(WritePolygonShapes(state, "Weed_0_3", shapes, modModel::EditTypeWeedMap)));
    EXPECT_TRUE(boxes_.calls().empty()) << boxes_.last();

    const std::vector<gistest::OgrShape> ogr = gistest::OgrShapes(Base("Weed_0_3").string() + ".shp", {"Area"});
    ASSERT_EQ(ogr.size(), cases.size());
    map::LayerOutcome loaded = map::Layer::Load(Base("Weed_0_3"));
    ASSERT_TRUE(loaded.layer) << loaded.message;
    map::RecordSet records = loaded.layer->Records();
    records.MoveFirst();
    // The records are stepped beside the cases. A record left out by the writer would pair later
    // cases with the wrong shapes, which is why the number of features is asserted before.
    for (size_t i = 0; i < cases.size(); ++i, records.MoveNext()) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.name);
        // GDAL: a valid geometry of the drawn area, outer rings clockwise and holes not.
        EXPECT_TRUE(ogr[i].valid);
        EXPECT_NEAR(ogr[i].area, c.area, 1e-6);
        ASSERT_EQ(ogr[i].columns.size(), 1u);
        EXPECT_NEAR(ogr[i].area * kSizeMult, ogr[i].columns[0], c.tolerance);
        ASSERT_EQ(ogr[i].rings.size(), c.stored.size());
        for (size_t r = 0; r < c.stored.size(); ++r) {
            std::vector<XY> ring;
            // GDAL's coordinates come as one flat run of x and y, so two of them make a point.
            for (size_t k = 0; k + 1 < ogr[i].rings[r].size(); k += 2) ring.push_back({ogr[i].rings[r][k], ogr[i].rings[r][k + 1]});
            // A negative signed area means clockwise. In these cases ring 1, where there is one,
            // is the hole; ring 0 is the outer ring and ring 2 the island, which counts as an
            // outer ring again.
            EXPECT_EQ(map::SignedArea(ring) < 0, r != 1) << "ring " << r;
        }

        // The project's own reader: the same rings from their first points, and the table's
        // Area that of the shape read back.
        const map::Value value = records.FieldValue("Shape");
        // get_if points into value, so value has to be a named variable that outlives the checks
        // on the shape.
        const auto* shape = std::get_if<map::ShapePtr>(&value);
        ASSERT_TRUE(shape && *shape);
        ASSERT_EQ((*shape)->Kind(), map::ShapeKind::Polygon);
        const auto& polygon = static_cast<const map::Polygon&>(**shape);
        EXPECT_EQ(polygon.Parts(), c.stored);
        const map::Value area = records.FieldValue("Area");
        const auto* tableArea = std::get_if<double>(&area);
        ASSERT_TRUE(tableArea);
        EXPECT_NEAR(modWorkspace::ShapeArea(polygon) * kSizeMult, *tableArea, c.tolerance);
    }

    // Written again from what was read back, the rings stay as they are.
    map::Map mapMain;
    loaded.layer->name = "Weed";
    mapMain.AddLayer(loaded.layer);
    ShapeCollection collected;
    CollectLayerShapes(collected, "Weed", mapMain);
    // The rings already run the right way by now, so the writer must leave them alone. Reversing
    // every ring without testing its direction would flip them back here.
    ASSERT_TRUE(ShowOutcome(WritePolygonShapes(state, "Weed_0_3_Temp", collected, modModel::EditTypeWeedMap)));
    EXPECT_EQ(gistest::Hex(Bytes("Weed_0_3_Temp", ".shp")), gistest::Hex(Bytes("Weed_0_3", ".shp")));
}

TEST_F(DrawnLayers, UnitSetsAndFieldBoundariesNumberTheirRecordsByKind) {
    ShapeCollection twoUnits;
    twoUnits.Add(std::make_shared<map::Rectangle>(0, 10, 10, 0));
    // Drawn counter-clockwise and sharing the edge x = 10 with the first unit.
    twoUnits.Add(std::make_shared<map::Polygon>(std::vector<std::vector<XY>>{{{10, 0}, {20, 0}, {20, 10}, {10, 10}}}));
    ShapeCollection boundary;
    boundary.Add(std::make_shared<map::Rectangle>(0, 40, 100, 0));
    ASSERT_TRUE(ShowOutcome(WritePolygonShapes(state, "Unit_0_1", twoUnits, modModel::EditTypeUnitSet)));
    ASSERT_TRUE(ShowOutcome(WritePolygonShapes(state, "Field_0", boundary, modModel::EditTypeField)));
    EXPECT_TRUE(boxes_.calls().empty()) << boxes_.last();

    const auto tables = gistest::DbfRead({Base("Unit_0_1").string() + ".dbf", Base("Field_0").string() + ".dbf"});
    // Both units have 100 square units, so 25 ac. MUID counts 2 and 3 as the Ids do, PATCHID stays
    // blank, and a field boundary keeps MUID at 1 with 100 x 40 x 0.25 = 1000 ac.
    EXPECT_EQ(tables[0], kTableFields + "2|'Unit_0_1'|25.0|''|2|''|0|1|False\n3|'Unit_0_1'|25.0|''|3|''|0|1|False\n");
    EXPECT_EQ(tables[1], kTableFields + "2|'Field_0'|1000.0|''|1|''|0|1|False\n");
    EXPECT_EQ(Bytes("Unit_0_1", ".dbf").size(), 322u + 2 * 294);
    const gistest::OgrLayer units = gistest::OgrInfo(Base("Unit_0_1").string() + ".shp");
    EXPECT_EQ(units.featureCount, 2);
    // The second unit, drawn counter-clockwise, is stored clockwise from its first point.
    EXPECT_EQ(units.featureCoordinates,
              (std::vector<std::vector<double>>{{0, 10, 10, 10, 10, 0, 0, 0, 0, 10}, {10, 0, 10, 10, 20, 10, 20, 0, 10, 0}}))
        << units.text;
    EXPECT_EQ(gistest::OgrInfo(Base("Field_0").string() + ".shp").featureCount, 1);

    // The rectangle starts at its top-left corner and runs clockwise.
    const std::string shp = Bytes("Field_0", ".shp");
    // Five points as x, y pairs, the last repeating the first to close the ring.
    const double corners[] = {0, 40, 100, 40, 100, 0, 0, 0, 0, 40};
    for (int i = 0; i < 10; ++i) EXPECT_EQ(gistest::LittleDouble(shp, 100 + 8 + 44 + 4 + 8 * i), corners[i]);
}

TEST_F(DrawnLayers, AnEmptyCollectionReplacesTheOldSetWithAnEmptyOne) {
    ShapeCollection one;
    one.Add(std::make_shared<map::Rectangle>(0, 1, 1, 0));
    ASSERT_TRUE(ShowOutcome(WritePolygonShapes(state, "Weed_0_1", one, modModel::EditTypeWeedMap)));

    // Written over a set that holds a record, so that stale shapes or rows would show in the sizes
    // below.
    ASSERT_TRUE(ShowOutcome(WritePolygonShapes(state, "Weed_0_1", ShapeCollection(), modModel::EditTypeWeedMap)));
    EXPECT_TRUE(boxes_.calls().empty()) << boxes_.last();
    EXPECT_EQ(Bytes("Weed_0_1", ".dbf").size(), 322u);
    const std::string shp = Bytes("Weed_0_1", ".shp");
    ASSERT_EQ(shp.size(), 100u);
    // Bytes 24 to 27 of the head hold the file length in 16-bit words: 100 bytes are 50.
    EXPECT_EQ(gistest::BigLong(shp, 24), 50);
    EXPECT_EQ(Bytes("Weed_0_1", ".shx").size(), 100u);
    EXPECT_EQ(gistest::DbfRead(Base("Weed_0_1").string() + ".dbf"), kTableFields);
    EXPECT_EQ(gistest::OgrInfo(Base("Weed_0_1").string() + ".shp").featureCount, 0);

    map::LayerOutcome loaded = map::Layer::Load(Base("Weed_0_1"));
    ASSERT_TRUE(loaded.layer) << loaded.message;
    // An empty set is still a readable layer, unlike a missing or damaged one, so a map saved
    // without shapes can be opened again.
    EXPECT_EQ(loaded.layer->RecordCount(), 0);
    map::Map mapMain;
    mapMain.AddLayer(loaded.layer);
    ShapeCollection collected;
    CollectLayerShapes(collected, "Weed_0_1", mapMain);
    EXPECT_EQ(collected.Count(), 0);
}

TEST_F(DrawnLayers, AFailedWriteShowsGisErrorAndKeepsTheOldSet) {
    ShapeCollection good;
    good.Add(std::make_shared<map::Rectangle>(0, 1, 1, 0));
    ASSERT_TRUE(ShowOutcome(WritePolygonShapes(state, "Unit_0_1", good, modModel::EditTypeUnitSet)));
    // The bytes of the good set, taken before any failing write, are what each case must find
    // unchanged.
    const std::string oldShp = Bytes("Unit_0_1", ".shp"), oldShx = Bytes("Unit_0_1", ".shx"),
                      oldDbf = Bytes("Unit_0_1", ".dbf");

    struct Case {
        const char* name;
        // Spoils either the collection or the state; it runs after the first shape has been added
        // and the field reset.
        std::function<void(ShapeCollection&)> prepare;
        std::string description;  // a part of the text after "Error = "
    };
    // 1e6 x 1e6 x 0.25 is 2.5e11, twelve digits before the point, and the AREA column has ten
    // places in all. The null shape and the point fail on their own account, and the last case
    // leaves the shapes valid but takes away the field that supplies SizeMult.
    const std::vector<Case> cases = {
        {"an area too large for its field", [](ShapeCollection& s) {
             s.Add(std::make_shared<map::Rectangle>(0, 1e6, 1e6, 0));
         }, "number field AREA of " + (home_.path() / "Shape" / "Unit_0_1.dbf").string() + "."},
        {"an empty item", [](ShapeCollection& s) { s.Add(nullptr); }, "item 2 of the shapes for Unit_0_1 holds no shape"},
        {"a point", [](ShapeCollection& s) { s.Add(std::make_shared<map::Point>(1, 1)); }, "no parts"},
        {"no current field", [&](ShapeCollection&) { state.CurrentField = -1; }, "no field is current"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        boxes_.clear();
        // The last case sets CurrentField to -1, so each round starts by restoring it; otherwise
        // added cases would depend on their place in the list.
        state.CurrentField = 0;
        ShapeCollection shapes;
        // A valid first shape makes the writer fail at item 2, after it has had something to
        // write. The old files must survive that as well.
        shapes.Add(std::make_shared<map::Rectangle>(0, 2, 2, 0));
        c.prepare(shapes);
        EXPECT_FALSE(ShowOutcome(WritePolygonShapes(state, "Unit_0_1", shapes, modModel::EditTypeUnitSet)));
        // One failure gives one box, not one for each file of the set.
        ASSERT_EQ(boxes_.calls().size(), 1u);
        const forms::MessageBoxCall& box = boxes_.calls()[0];
        EXPECT_EQ(box.title, "GIS Error");
        EXPECT_EQ(box.icon, forms::Icon::Exclamation);
        // rfind with position 0 matches at the start of the text and nowhere else, so this is a
        // prefix test.
        EXPECT_EQ(box.text.rfind("Could not write Polygon Shape \nError = ", 0), 0u) << box.text;
        EXPECT_NE(box.text.find(c.description), std::string::npos) << box.text;
        EXPECT_EQ(Bytes("Unit_0_1", ".shp"), oldShp);
        EXPECT_EQ(Bytes("Unit_0_1", ".shx"), oldShx);
        EXPECT_EQ(Bytes("Unit_0_1", ".dbf"), oldDbf);
        // A failed write must also remove whatever it had begun, so the four old files are the
        // whole folder.
        EXPECT_EQ(FilesInShape(), (std::vector<std::string>{"Unit_0_1.cpg", "Unit_0_1.dbf", "Unit_0_1.shp", "Unit_0_1.shx"}));
    }
}

TEST_F(DrawnLayers, CollectingAppendsTheShapesOfTheNamedLayerOnly) {
    // The middle record has a table row but no parts. It yields no shape, so three records add two
    // shapes.
    mapfixtures::WriteSet(home_.path() / "patches", {{"Id", FTInteger, 8, 0}},
                          {{{mapfixtures::Square(0, 0, 2)}, {"2"}},
                           {{}, {"3"}},
                           {{mapfixtures::Square(5, 5, 1)}, {"4"}}});
    map::Map mapMain;
    map::LayerOutcome loaded = map::Layer::Load(home_.path() / "patches");
    ASSERT_TRUE(loaded.layer) << loaded.message;
    loaded.layer->name = "Weed";
    mapMain.AddLayer(loaded.layer);

    ShapeCollection shapes;
    const auto first = std::make_shared<map::Rectangle>(0, 1, 1, 0);
    shapes.Add(first);
    // The layer name must match exactly: "weed" differs in case, "Field" is on no layer, and an
    // empty name does not stand for every layer. The collection is left as it was, not cleared.
    for (const char* other : {"Field", "weed", ""}) {
        CollectLayerShapes(shapes, other, mapMain);
        EXPECT_EQ(shapes.Count(), 1) << other;
    }
    CollectLayerShapes(shapes, "Weed", mapMain);
    ASSERT_EQ(shapes.Count(), 3);
    // The same shape object is still in front, so collecting appends and neither replaces nor
    // copies what was there.
    EXPECT_EQ(shapes.Item(1), first);
    EXPECT_EQ(shapes.Item(2)->Extent().minX, 0);
    EXPECT_EQ(shapes.Item(3)->Extent().minX, 5);
}

TEST_F(DrawnLayers, AreasAreWrittenWithADecimalPointUnderADecimalCommaLocale) {
    testsupport::ScopedDecimalCommaLocale comma;
    // Not every system has such a locale installed, and without one the test would prove nothing,
    // so it is skipped.
    if (!comma.ok()) GTEST_SKIP() << "no decimal-comma locale on this system";
    ShapeCollection circle;
    // A circle with radius 1: pi x 0.25 = 0.7854. The area needs decimals, as a whole number might
    // hide a wrong separator.
    circle.Add(std::make_shared<map::Ellipse>(0, 0, 2, 2));
    ASSERT_TRUE(ShowOutcome(WritePolygonShapes(state, "Weed_0_2", circle, modModel::EditTypeWeedMap)));
    // The first record follows the 321-byte header: deletion flag, Id, Name, then Area.
    const std::string dbf = Bytes("Weed_0_2", ".dbf");
    // The offset is 380 and the column ten wide, so the six characters are padded on the left with
    // four blanks. A number formatted by the locale would read 0,7854 and break the table for
    // other readers.
    EXPECT_EQ(dbf.substr(321 + 1 + 8 + 50, 10), "    0.7854");
}

}  // namespace
