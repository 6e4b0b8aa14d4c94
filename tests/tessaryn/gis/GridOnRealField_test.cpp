/*
 * Builds a field outline from recorded harvest points, runs the grid writer and the grid
 * intersection over it, and compares the result with a slow calculation made independently. The
 * outline, patches and units are written as shapefile sets and loaded back as the map's layers
 * before the grid is made. The intersection replaces the model grid under the same name, so the
 * model has to be read before that call. The expected table is then worked out with GEOS from the
 * sets as GDAL and dbfread read them, and finally each remaining cell's outline is compared with
 * its model cell.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "GisTestSupport.h"
#include "TestSupport.h"
#include "platform/map/Geos.h"
#include "platform/map/Map.h"
#include "tessaryn/common/ShowOutcome.h"
#include "tessaryn/gis/modGridIntersect.h"
#include "tessaryn/gis/modGrids.h"
#include "tessaryn/gis/modModel.h"
#include "tessaryn/workspace/modWorkspace.h"

namespace {

namespace fs = std::filesystem;
using map::XY;
namespace geos = map::geos;

constexpr double kPi = 3.14159265358979;

// The harvested points of the corn field, longitude and latitude.
std::vector<XY> HarvestPoints() {
    std::ifstream in(fs::path(TEST_DATA_DIR) / "yield" / "pacu_2012-basswood.txt");
    std::vector<XY> points;
    for (std::string line; std::getline(in, line);) {
        // Only the first two comma-separated fields are used. A line without two numbers makes
        // std::stod throw, which fails the test.
        std::istringstream fields(line);
        std::string lon, lat;
        std::getline(fields, lon, ',');
        std::getline(fields, lat, ',');
        points.push_back({std::stod(lon), std::stod(lat)});
    }
    return points;
}

// The points in feet east and north of the south-west corner of their box.
std::vector<XY> InFeet(const std::vector<XY>& lonLat) {
    // The first point seeds the box, so the list must not be empty. The eastern edge is not
    // needed: the origin is the south-west corner, and the scale depends on latitude alone.
    double minLon = lonLat[0].x, minLat = lonLat[0].y, maxLat = lonLat[0].y;
    for (const XY& p : lonLat) {
        minLon = std::min(minLon, p.x);
        minLat = std::min(minLat, p.y);
        maxLat = std::max(maxLat, p.y);
    }
    const double feetPerDegreeLat = 364000;
    // A degree of longitude shrinks with the cosine of the latitude, and the middle of the box
    // stands for the whole field. At 44 degrees it would be about 261,800 feet against 364,000 for
    // a degree of latitude.
    const double feetPerDegreeLon = feetPerDegreeLat * std::cos((minLat + maxLat) / 2 * kPi / 180);
    std::vector<XY> feet;
    for (const XY& p : lonLat) feet.push_back({(p.x - minLon) * feetPerDegreeLon, (p.y - minLat) * feetPerDegreeLat});
    return feet;
}

// Expects x y pairs whose last point repeats the first, since GEOS accepts only closed rings. The
// ring takes over the sequence and the polygon the ring, so the returned pointer is the only one
// to free. All points form one shell; holes are not handled.
geos::GeometryPtr PolygonOf(const std::vector<double>& xy) {
    auto ctx = geos::Context();
    GEOSCoordSequence* seq = GEOSCoordSeq_copyFromBuffer_r(ctx, xy.data(), xy.size() / 2, 0, 0);
    return geos::GeometryPtr(GEOSGeom_createPolygon_r(ctx, GEOSGeom_createLinearRing_r(ctx, seq), nullptr, 0));
}

// The convex hull of the points as an open ring.
std::vector<XY> Hull(const std::vector<XY>& points) {
    auto ctx = geos::Context();
    std::vector<double> xy;
    for (const XY& p : points) xy.insert(xy.end(), {p.x, p.y});
    GEOSCoordSequence* seq = GEOSCoordSeq_copyFromBuffer_r(ctx, xy.data(), points.size(), 0, 0);
    // The line is merely a container for the points: the hull depends on the vertices and not on
    // their order.
    geos::GeometryPtr cloud(GEOSGeom_createLineString_r(ctx, seq));
    geos::GeometryPtr hull(GEOSConvexHull_r(ctx, cloud.get()));
    // The ring and its sequence belong to the hull geometry, so they are not freed here and are
    // valid only while it lives.
    const GEOSCoordSequence* ring = GEOSGeom_getCoordSeq_r(ctx, GEOSGetExteriorRing_r(ctx, hull.get()));
    unsigned int size = 0;
    GEOSCoordSeq_getSize_r(ctx, ring, &size);
    // GEOS repeats the first point at the end and the copy leaves it out, so a sequence of five
    // points gives four.
    std::vector<XY> out(size - 1);
    for (unsigned int i = 0; i + 1 < size; ++i) GEOSCoordSeq_getXY_r(ctx, ring, i, &out[i].x, &out[i].y);
    return out;
}

// Field k (from 0) of each data line of a dbfread listing.
std::vector<std::string> Column(const std::string& listing, size_t k) {
    std::vector<std::string> values;
    std::istringstream lines(listing);
    for (std::string line; std::getline(lines, line);) {
        // The field descriptions at the head of a listing contain no bar and are passed over here.
        // Records of a one-column table would be too, so this works only for tables of two columns
        // or more.
        if (line.find('|') == std::string::npos) continue;
        std::vector<std::string> fields;
        std::istringstream parts(line);
        for (std::string f; std::getline(parts, f, '|');) fields.push_back(f);
        values.push_back(fields.at(k));
    }
    return values;
}

// Text values arrive as Python writes them, in quotes, while numbers are bare: '2' becomes 2, and
// an unquoted 2 is returned as it is.
std::string Unquoted(const std::string& text) {
    return text.size() >= 2 && text[0] == '\'' ? text.substr(1, text.size() - 2) : text;
}

bool InteriorsMeet(const GEOSGeometry* a, const GEOSGeometry* b) {
    // The leading T asks that the two interiors share a point and the stars leave the other
    // relations open, so shapes touching only along an edge or at a corner do not meet. GEOS
    // reports an error as 2, which counts as not meeting.
    return GEOSRelatePattern_r(geos::Context(), a, b, "T********") == 1;
}

// A shape read back, with its box so that the brute force can pass over far cells quickly.
struct Outline {
    // The list must hold at least one point, because the box starts from the first pair.
    explicit Outline(const std::vector<double>& xy) : shape(PolygonOf(xy)), box(BoxOf(xy)) {}
    static map::Bounds BoxOf(const std::vector<double>& xy) {
        map::Bounds b{xy[0], xy[1], xy[0], xy[1]};
        for (size_t i = 0; i + 1 < xy.size(); i += 2) b = map::Join(b, {xy[i], xy[i + 1], xy[i], xy[i + 1]});
        return b;
    }
    bool Meets(const Outline& cell) const {
        // The comparisons are strict, so boxes that merely touch still go on to GEOS. Only a real
        // gap between boxes skips the exact test, and shapes with such a gap cannot meet, so the
        // shortcut does not alter the answer.
        const bool apart = cell.box.minX > box.maxX || cell.box.maxX < box.minX || cell.box.minY > box.maxY ||
                           cell.box.maxY < box.minY;
        return !apart && InteriorsMeet(shape.get(), cell.shape.get());
    }
    geos::GeometryPtr shape;
    map::Bounds box;
};

class GridOnRealField : public ::testing::Test {
protected:
    void SetUp() override {
        state = modWorkspace::WorkspaceState();
        ASSERT_TRUE(modWorkspace::AddNewField(state));
        ASSERT_TRUE(modWorkspace::AddWeedMap(state));
        ASSERT_TRUE(modWorkspace::AddManagementUnits(state));
        state.Fields[0].SizeMult = 1.0 / 43560;  // map units are feet
        state.CurrentScenario.GridDivide = 10;
    }

    std::string File(const std::string& name) const { return (home_.path() / "Shape" / name).string(); }
    // Takes the set's name without an extension. A failed assertion leaves only this helper, and
    // the test would go on without the layer.
    void AddLayer(const std::string& name, const std::string& file) {
        map::LayerOutcome loaded = map::Layer::Load(home_.path() / "Shape" / file);
        ASSERT_TRUE(loaded.layer) << loaded.message;
        loaded.layer->name = name;
        mapMain_.AddLayer(loaded.layer);
    }

    // Has to be declared before the environment setting, whose initialiser takes the folder's
    // path; members are built in the order of declaration.
    testsupport::TempDir home_;
    testsupport::ScopedEnv env_{"TESSARYN_HOME", home_.path().string()};
    testsupport::MessageRecorder boxes_;
    CancelToken cancel;  // the run's, as the progress window's Cancel sets it
    map::Map mapMain_;
    modWorkspace::WorkspaceState state;
};

TEST_F(GridOnRealField, IntersectedGridAgreesCellByCellWithABruteForceIntersection) {
    const std::vector<XY> lonLat = HarvestPoints();
    ASSERT_EQ(lonLat.size(), 4240u);
    const auto boundary = std::make_shared<map::Polygon>(std::vector<std::vector<XY>>{Hull(InFeet(lonLat))});
    const map::Bounds b = boundary->Extent();
    // Turns fractions of the field's box into map coordinates, with (0, 0) the south-west corner
    // and (1, 1) the north-east. Values outside that range lie beyond the box, as -0.05 does
    // below.
    auto at = [&](double fx, double fy) {
        return XY{b.minX + fx * (b.maxX - b.minX), b.minY + fy * (b.maxY - b.minY)};
    };

    // Patches: an ellipse, a rectangle, a polygon, and a rectangle reaching past the field's
    // south-west corner; units: two rectangles, the second overlapping the first.
    ShapeCollection field, patches, units;
    field.Add(boundary);
    const XY e = at(0.3, 0.4), r0 = at(0.55, 0.55), r1 = at(0.75, 0.7), t0 = at(0.4, 0.65), t1 = at(0.6, 0.9),
             c0 = at(-0.05, -0.05), c1 = at(0.12, 0.1);
    patches.Add(std::make_shared<map::Ellipse>(e.x, e.y, 300, 180));
    // The constructor takes left, top, right and bottom, so the corners' coordinates are mixed:
    // the top comes from the north-east corner and the bottom from the south-west one.
    patches.Add(std::make_shared<map::Rectangle>(r0.x, r1.y, r1.x, r0.y));
    const std::vector<XY> triangle{t0, {t1.x, t0.y}, {(t0.x + t1.x) / 2, t1.y}};
    patches.Add(std::make_shared<map::Polygon>(std::vector<std::vector<XY>>{triangle}));
    patches.Add(std::make_shared<map::Rectangle>(c0.x, c1.y, c1.x, c0.y));
    // The first unit ends at (0.5, 0.6) and the second begins at (0.35, 0.3), so the cells between
    // lie in both and put the choice between overlapping units to the test.
    const XY u0 = at(0, 0), u1 = at(0.5, 0.6), v0 = at(0.35, 0.3), v1 = at(0.9, 1);
    units.Add(std::make_shared<map::Rectangle>(u0.x, u1.y, u1.x, u0.y));
    units.Add(std::make_shared<map::Rectangle>(v0.x, v1.y, v1.x, v0.y));
    ASSERT_TRUE(ShowOutcome(modModel::WritePolygonShapes(state, "Field_1", field, modModel::EditTypeField)));
    ASSERT_TRUE(ShowOutcome(modModel::WritePolygonShapes(state, "Weed_1_1", patches, modModel::EditTypeWeedMap)));
    ASSERT_TRUE(ShowOutcome(modModel::WritePolygonShapes(state, "Unit_1_1", units, modModel::EditTypeUnitSet)));
    AddLayer("Field", "Field_1");
    AddLayer("Weed", "Weed_1_1");
    AddLayer("Unit", "Unit_1_1");

    // Taken from the layer as loaded, so the grid is laid over the outline as it was stored.
    const map::Rectangle extent = mapMain_.LayerAt(mapMain_.FindLayer("Field")).Extent();
    ASSERT_TRUE(ShowOutcome(modGrids::WriteModelGrid(state, "Grid", 60, 300, 30, extent, cancel)));
    const gistest::OgrLayer model = gistest::OgrInfo(File("Grid.shp"));
    const std::string modelTable = gistest::DbfRead(File("Grid.dbf"));
    ASSERT_TRUE(state.Fields[0].Units_Selected >= 0);
    ASSERT_TRUE(ShowOutcome(modGridIntersect::CalculateGridIntersect(state, "Grid", mapMain_, cancel)));
    EXPECT_TRUE(boxes_.calls().empty()) << boxes_.last();
    const gistest::OgrLayer result = gistest::OgrInfo(File("Grid.shp"));
    const std::string resultTable = gistest::DbfRead(File("Grid.dbf"));

    // The brute force: every model cell against the field, every patch and every unit, as
    // GDAL and dbfread read them back, every pair tested on its own (no search tree).
    const auto inputs = gistest::DbfRead({File("Weed_1_1.dbf"), File("Unit_1_1.dbf")});
    const gistest::OgrLayer fieldRead = gistest::OgrInfo(File("Field_1.shp"));
    const gistest::OgrLayer patchRead = gistest::OgrInfo(File("Weed_1_1.shp"));
    const gistest::OgrLayer unitRead = gistest::OgrInfo(File("Unit_1_1.shp"));
    const std::vector<std::string> patchIds = Column(inputs[0], 3), unitIds = Column(inputs[1], 4);
    // Identifiers start at 2 because 1 is what a field cell carries when it meets no patch or no
    // unit. The quotes show that patches store theirs as text and units as numbers.
    ASSERT_EQ(patchIds, (std::vector<std::string>{"'2'", "'3'", "'4'", "'5'"}));
    ASSERT_EQ(unitIds, (std::vector<std::string>{"2", "3"}));
    const Outline fieldShape(fieldRead.featureCoordinates.at(0));
    std::vector<Outline> patchShapes, unitShapes;
    for (const auto& xy : patchRead.featureCoordinates) patchShapes.emplace_back(xy);
    for (const auto& xy : unitRead.featureCoordinates) unitShapes.emplace_back(xy);

    const std::vector<std::string> ids = Column(modelTable, 0), cellIds = Column(modelTable, 1);
    // Table rows and shapes belong together by position, so the counts must agree before one index
    // is used for both.
    ASSERT_EQ(ids.size(), model.featureCoordinates.size());
    std::map<std::string, std::vector<double>> modelRing;
    std::string expected;
    int withPatch = 0, inUnit3 = 0;
    for (size_t i = 0; i < ids.size(); ++i) {
        modelRing[ids[i]] = model.featureCoordinates[i];
        // Turned by the row direction, every cell is still an outer ring running clockwise.
        std::vector<XY> ring;
        for (size_t k = 0; k + 1 < model.featureCoordinates[i].size(); k += 2)
            ring.push_back({model.featureCoordinates[i][k], model.featureCoordinates[i][k + 1]});
        ASSERT_LT(map::SignedArea(ring), 0) << "cell " << ids[i];
        const Outline cell(model.featureCoordinates[i]);
        // A cell whose interior misses the field gets no expected row, so the intersected grid
        // must have dropped it.
        if (!fieldShape.Meets(cell)) continue;
        // The lowest bit is set for every cell in the field, and a patch with identifier n adds
        // bit n - 1. A cell that meets patches 2 and 4 gets 1 + 2 + 8 = 11.
        int32_t mask = 1;
        for (size_t p = 0; p < patchShapes.size(); ++p)
            if (patchShapes[p].Meets(cell)) mask |= 1 << (std::stoi(Unquoted(patchIds[p])) - 1);
        // The loop below does not stop at the first match, so the last unit met wins: a cell in
        // both 2 and 3 expects 3.
        std::string unit = "1";
        for (size_t u = 0; u < unitShapes.size(); ++u)
            if (unitShapes[u].Meets(cell)) unit = unitIds[u];
        withPatch += mask != 1;
        inUnit3 += unit == "3";
        expected += ids[i] + "|" + cellIds[i] + "|" + unit + "|" + std::to_string(mask) + "\n";
    }
    // Guards against agreement on a trivial case: both patches and the second unit must reach a
    // good number of cells.
    EXPECT_GT(withPatch, 100);
    EXPECT_GT(inUnit3, 100);
    // One comparison of text covers the column layout, the number and order of the rows and every
    // value, since the expected rows were gathered in model order.
    EXPECT_EQ(resultTable, "ID N 8 0\nCELLID N 5 0\nMUID N 3 0\nPATCHID N 10 0\n" + expected);

    // Each intersected cell is its model cell: the same five points.
    const std::vector<std::string> resultIds = Column(resultTable, 0);
    ASSERT_EQ(resultIds.size(), result.featureCoordinates.size());
    ASSERT_GT(resultIds.size(), 10000u);
    for (size_t i = 0; i < resultIds.size(); ++i) {
        ASSERT_EQ(result.featureCoordinates[i].size(), 10u) << "cell " << resultIds[i];
        // Compared exactly, without a tolerance: a kept cell must have its stored coordinates
        // unchanged, and one clipped at the field's edge would fail. Cells are looked up by
        // identifier, because dropped cells shift the positions.
        ASSERT_EQ(result.featureCoordinates[i], modelRing.at(resultIds[i])) << "cell " << resultIds[i];
    }
}

}  // namespace
