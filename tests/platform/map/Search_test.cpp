/*
 * Checks the area, point and record set searches of map::Layer against answers worked out without
 * them. One grid of 10,000 unit cells is written and loaded once and then shared by the tests.
 * BruteForce intersects candidate cells one at a time through GEOS, Found turns a search result
 * into a set of record numbers while checking its order and uniqueness, and the tests compare such
 * sets. Record numbers stand for cell positions, so the grid must stay written row by row.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "MapFixtures.h"
#include "TestSupport.h"
#include "platform/map/Geos.h"
#include "platform/map/Layer.h"

using map::XY;

namespace {

// Cells per side. Record r is the cell whose lower left corner is (r % kSide, r / kSide), so
// record 205 starts at (5, 2).
constexpr int kSide = 100;

// A 100 x 100 grid of unit squares, row by row from the bottom; Id = record number + 1.
class GridSearch : public ::testing::Test {
protected:
    // Runs once before the first test of the suite. The tests search the grid without changing it,
    // so one copy serves them.
    static void SetUpTestSuite() {
        dir_ = new testsupport::TempDir();
        std::vector<mapfixtures::Record> cells;
        for (int row = 0; row < kSide; ++row)
            for (int col = 0; col < kSide; ++col)
                cells.push_back({{mapfixtures::Square(col, row, 1)}, {std::to_string(cells.size() + 1)}});
        mapfixtures::WriteSet(*dir_ / "grid", {{"Id", FTInteger, 8, 0}}, cells);
        grid_ = map::Layer::Load(*dir_ / "grid").layer;
    }
    static void TearDownTestSuite() {
        // Releases the layer before its folder is deleted.
        grid_.reset();
        delete dir_;
    }

    // Every cell tested on its own, without the tree: found when the shared area is positive.
    // Cells apart from the shape's bounding box cannot share area and are passed over.
    static std::set<int> BruteForce(const map::Shape& shape) {
        auto ctx = map::geos::Context();
        std::set<int> found;
        const map::Bounds box = shape.Extent();
        for (int r = 0; r < kSide * kSide; ++r) {
            // r / kSide divides integers, which drops the column and leaves the row.
            const double x = r % kSide, y = r / kSide;
            // Strict comparisons let through cells that merely touch the box; their shared area
            // then comes out as zero.
            if (x > box.maxX || x + 1 < box.minX || y > box.maxY || y + 1 < box.minY) continue;
            map::geos::GeometryPtr cell(GEOSGeom_createRectangle_r(ctx, x, y, x + 1, y + 1));
            map::geos::GeometryPtr common(GEOSIntersection_r(ctx, cell.get(), shape.Geometry()));
            double area = 0;
            GEOSArea_r(ctx, common.get(), &area);
            // The threshold shuts out slivers left by rounding.
            if (area > 1e-12) found.insert(r);
        }
        return found;
    }

    static std::set<int> Found(const map::RecordSet& rs) {
        // is_sorted lets equal neighbours pass, so a duplicate shows up in the size check below
        // instead.
        EXPECT_TRUE(std::is_sorted(rs.Records().begin(), rs.Records().end()));
        std::set<int> found;
        // Walking moves the cursor, so it is done on a copy of the caller's record set.
        map::RecordSet cursor = rs;
        for (cursor.MoveFirst(); !cursor.AtEnd(); cursor.MoveNext()) {
            // Id is the record number plus 1, so a field read from the wrong row is noticed.
            EXPECT_EQ(std::get<double>(cursor.FieldValue("Id")), cursor.RecordNumber() + 1);
            found.insert(cursor.RecordNumber());
        }
        EXPECT_EQ(found.size(), static_cast<size_t>(rs.Count())) << "each record once";
        return found;
    }

    static testsupport::TempDir* dir_;
    static std::shared_ptr<map::Layer> grid_;
};

testsupport::TempDir* GridSearch::dir_ = nullptr;
std::shared_ptr<map::Layer> GridSearch::grid_;

// The corners lie r away from the centre along the axes, listed clockwise from the top.
std::vector<XY> Diamond(double cx, double cy, double r) {
    return {{cx, cy + r}, {cx + r, cy}, {cx, cy - r}, {cx - r, cy}};
}

}  // namespace

TEST_F(GridSearch, AreaSearchFindsTheCellsThatShareAreaAndNoCellThatOnlyTouches) {
    using map::Polygon;
    std::vector<XY> holeOuter = {{10, 10}, {10, 60}, {60, 60}, {60, 10}};
    std::vector<XY> hole = {{20, 20}, {40, 20}, {40, 40}, {20, 40}};
    struct Case {
        const char* name;
        std::shared_ptr<const map::Shape> shape;
        int expectedCount;  // -1 when only the brute force knows
    };
    // Rectangles take left, top, right, bottom. Shifting the 10 by 7 rectangle half a cell off the
    // lines makes it cut 11 columns and 8 rows, 88 cells instead of 70. From x = 95.5 and y = 97
    // the grid has 5 columns and 3 rows left.
    const Case cases[] = {
        {"rectangle on grid lines", std::make_shared<map::Rectangle>(20, 40, 30, 33), 70},
        {"rectangle off grid lines", std::make_shared<map::Rectangle>(20.5, 40.5, 30.5, 33.5), 88},
        {"one cell exactly", std::make_shared<map::Rectangle>(7, 8, 8, 7), 1},
        {"ellipse", std::make_shared<map::Ellipse>(50.3, 50.1, 30, 20), -1},
        {"diamond with corners on grid points", std::make_shared<Polygon>(std::vector<std::vector<XY>>{Diamond(70, 30, 10)}), -1},
        {"concave polygon", std::make_shared<Polygon>(std::vector<std::vector<XY>>{
                                {{5, 5}, {45, 5}, {45, 15.5}, {15.5, 15.5}, {15.5, 45}, {5, 45}}}),
         -1},
        {"polygon with a hole on grid lines", std::make_shared<Polygon>(std::vector<std::vector<XY>>{holeOuter, hole}), 2500 - 400},
        {"field drawn with a spike out and back along a grid line",
         std::make_shared<Polygon>(std::vector<std::vector<XY>>{
             {{10, 10}, {10, 20}, {20, 20}, {20, 15}, {30, 15}, {20, 15}, {20, 10}}}),
         100},
        {"reaching beyond the grid", std::make_shared<map::Rectangle>(95.5, 120, 130, 97), 5 * 3},
        {"outside the grid", std::make_shared<map::Rectangle>(200, 300, 300, 200), 0},
        {"a line along a grid line has no area", std::make_shared<map::Rectangle>(10, 20, 30, 20), 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::set<int> found = Found(grid_->SearchShape(*c.shape));
        EXPECT_EQ(found, BruteForce(*c.shape));
        // A count worked out by hand checks BruteForce as well as the search.
        if (c.expectedCount >= 0) {
            EXPECT_EQ(static_cast<int>(found.size()), c.expectedCount);
        }
    }
}

TEST_F(GridSearch, PointSearchFindsTheCellsHoldingThePointOutlineIncluded) {
    struct Case {
        const char* name;
        double x, y;
        size_t count;
    };
    const Case cases[] = {
        {"inside a cell", 10.5, 20.5, 1},
        {"on an edge", 10.5, 20, 2},
        {"on a corner", 10, 20, 4},
        {"on the grid's corner", 0, 0, 1},
        {"outside", -0.5, 3, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::set<int> expected;
        for (int r = 0; r < kSide * kSide; ++r) {
            const double x = r % kSide, y = r / kSide;
            // The bounds are closed on both sides, so the corner (10, 20) belongs to four cells:
            // columns 9 and 10 in rows 19 and 20.
            if (c.x >= x && c.x <= x + 1 && c.y >= y && c.y <= y + 1) expected.insert(r);
        }
        EXPECT_EQ(expected.size(), c.count);
        EXPECT_EQ(Found(grid_->SearchShape(map::Point(c.x, c.y))), expected);
    }
}

TEST_F(GridSearch, RecordSetSearchFindsWhatAnyOfItsShapesFinds) {
    testsupport::TempDir dir;
    const std::vector<XY> triangle = {{40.2, 40.2}, {60.7, 40.2}, {50.1, 70.9}};
    // Record 1 has no shape. The square of record 3 lies inside the triangle of record 2, so its
    // cells are hit twice and must still be found once.
    mapfixtures::WriteSet(dir / "patches", {{"PatchId", FTString, 100, 0}},
                          {{{Diamond(30, 30, 6.5)}, {"2"}}, {{}, {"3"}}, {{triangle}, {"4"}},
                           {{mapfixtures::Square(45, 45, 5)}, {"5"}}});
    const auto patches = map::Layer::Load(dir / "patches");
    ASSERT_TRUE(patches.layer) << patches.message;

    std::set<int> expected;
    for (auto rs = patches.layer->Records(); !rs.AtEnd(); rs.MoveNext()) {
        const auto value = rs.FieldValue("Shape");
        if (map::IsNull(value)) continue;
        const auto one = BruteForce(*std::get<map::ShapePtr>(value));
        expected.insert(one.begin(), one.end());
    }
    EXPECT_EQ(Found(grid_->SearchShape(patches.layer->Records())), expected);

    // The other way round: the patches under a few grid cells.
    const auto cells = grid_->SearchShape(map::Rectangle(44.5, 46.5, 46.5, 44.5));
    // The box from 44.5 to 46.5 cuts cells 44, 45 and 46 in each direction.
    EXPECT_EQ(cells.Count(), 9);
    const auto under = patches.layer->SearchShape(cells);
    // The nine cells span 44 to 47 both ways, where the triangle and the square lie; the diamond
    // ends at 36.5.
    EXPECT_EQ(under.Records(), (std::vector<int>{2, 3}));
    EXPECT_EQ(patches.layer->SearchShape(map::RecordSet()).Count(), 0);
}
