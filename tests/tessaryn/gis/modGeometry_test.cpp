/*
 * Tests the plane geometry and id-list helpers with tables of cases: whether two map shapes
 * overlap, how id lists merge, rotation about a centre, and appending a point to a polygon record.
 * The shape builders return shared pointers to the base type, so one case struct can hold two
 * shapes of different kinds. One test also counts calls of the yield hook, which is global state
 * and has to be cleared before the test ends.
 */
#include "tessaryn/gis/modGeometry.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/forms/EventQueue.h"

namespace {

using modGeometry::AddPolygonPoint;
using modGeometry::MergeIdLists;
using modGeometry::RotatePoint;
using modGeometry::ShapesOverlap;
using map::XY;

// x and y are the centre and the size is a full diameter, so Circle(0, 0, 10) reaches 5 units each
// way.
std::shared_ptr<map::Shape> Circle(double x, double y, double diameter) {
    return std::make_shared<map::Ellipse>(x, y, diameter, diameter);
}
std::shared_ptr<map::Shape> Ellipse(double x, double y, double width, double height) {
    return std::make_shared<map::Ellipse>(x, y, width, height);
}
// y grows upwards, so top is the larger y: Rect(4, 1, 8, -1) is 4 wide and 2 high.
std::shared_ptr<map::Shape> Rect(double left, double top, double right, double bottom) {
    return std::make_shared<map::Rectangle>(left, top, right, bottom);
}
std::shared_ptr<map::Shape> Poly(std::vector<XY> ring) {
    return std::make_shared<map::Polygon>(std::vector<std::vector<XY>>{std::move(ring)});
}

TEST(ShapesOverlap, DecidesOverlapAndContainmentForEachPairOfKinds) {
    // A 40 x 40 polygon with a notch cut into its top edge between x 15 and 25 down to y 20.
    const std::vector<XY> notched{{0, 0}, {0, 40}, {15, 40}, {15, 20}, {25, 20}, {25, 40}, {40, 40}, {40, 0}};
    struct Case {
        const char* name;
        std::shared_ptr<map::Shape> a, b;
        bool overlap;
    };
    // Touching is not overlap: circles of radius 5 with centres 10 apart give false, as do
    // rectangles sharing an edge. Two ellipses 9.9 apart overlap because their half widths add up
    // to 10, though their heights of 1 do not meet. The circle at (20, 35) spans x 18 to 22 and so
    // fits in the notch from 15 to 25. The spike runs out to x = 60 and back along the same line,
    // adding no area.
    const std::vector<Case> cases = {
        {"circles of diameter 10 with centres 10 apart", Circle(0, 0, 10), Circle(10, 0, 10), false},
        {"circles of diameter 10 with centres 9.9 apart", Circle(0, 0, 10), Circle(9.9, 0, 10), true},
        {"ellipses compared by width only", Ellipse(0, 0, 10, 1), Ellipse(0, 9.9, 10, 1), true},
        {"circle inside a polygon", Circle(10, 10, 4), Poly(notched), true},
        {"polygon holding a circle, polygon first", Poly(notched), Circle(10, 10, 4), true},
        {"circle inside the polygon's notch", Circle(20, 35, 4), Poly(notched), false},
        {"polygon inside a circle", Poly({{-1, -1}, {-1, 1}, {1, 1}, {1, -1}}), Circle(0, 0, 20), true},
        {"circle crossing a rectangle", Circle(0, 0, 10), Rect(4, 1, 8, -1), true},
        {"circle beside a rectangle", Circle(0, 0, 10), Rect(6, 5, 10, -5), false},
        {"small rectangle inside a circle off its centre", Rect(3, 0.5, 4, -0.5), Circle(0, 0, 10), true},
        {"ellipse reaching by its half width only", Ellipse(0, 0, 10, 1), Rect(0, 4, 1, 3), true},
        {"rectangle inside a larger polygon", Rect(2, 10, 8, 2), Poly(notched), true},
        {"larger polygon holding a rectangle", Poly(notched), Rect(2, 10, 8, 2), true},
        {"rectangle outside a polygon", Rect(50, 10, 60, 2), Poly(notched), false},
        {"rectangle across the polygon's notch, corners inside", Rect(10, 30, 30, 25), Poly(notched), true},
        {"rectangle in the notch touching its edges", Rect(15, 40, 25, 20), Poly(notched), false},
        {"equal disjoint rectangles", Rect(0, 10, 10, 0), Rect(20, 10, 30, 0), false},
        {"rectangles sharing an edge", Rect(0, 10, 10, 0), Rect(10, 10, 20, 0), false},
        {"rectangles sharing a corner", Rect(0, 10, 10, 0), Rect(10, 20, 20, 10), false},
        {"overlapping rectangles", Rect(0, 10, 10, 0), Rect(5, 15, 15, 5), true},
        {"rectangle inside another touching its edge", Rect(0, 5, 5, 0), Rect(0, 10, 10, 0), true},
        {"polygon inside a rectangle", Poly({{1, 1}, {2, 3}, {3, 1}}), Rect(0, 10, 10, 0), true},
        {"rectangle holding a polygon, rectangle first", Rect(0, 10, 10, 0), Poly({{1, 1}, {2, 3}, {3, 1}}), true},
        {"polygons apart", Poly({{0, 0}, {0, 1}, {1, 1}}), Poly({{5, 5}, {5, 6}, {6, 6}}), false},
        {"rectangle across the edge of a polygon drawn with a spike",
         Rect(35, 30, 45, 25), Poly({{0, 0}, {0, 40}, {40, 40}, {40, 20}, {60, 20}, {40, 20}, {40, 0}}), true},
        {"polygons crossing", Poly({{0, 0}, {0, 4}, {4, 4}, {4, 0}}), Poly({{2, 2}, {2, 6}, {6, 6}, {6, 2}}), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ShapesOverlap(*c.a, *c.b), c.overlap);
    }
}

TEST(ShapesOverlap, EllipseRimTestYieldsBeforeEachPoint) {
    int yields = 0;
    forms::SetYieldHook([&] { ++yields; });
    // The rectangle is out of reach, so the rim test goes through its 61 points without a hit and
    // yields once for each.
    EXPECT_FALSE(ShapesOverlap(*Circle(0, 0, 10), *Rect(20, 5, 30, -5)));
    EXPECT_EQ(yields, 61);
    yields = 0;
    // The rectangle holds the whole circle, so the first rim point already decides and the test
    // stops after one yield.
    EXPECT_TRUE(ShapesOverlap(*Rect(-1, 1, 1, -1), *Circle(0, 0, 1)));
    EXPECT_EQ(yields, 1);
    // The hook holds a reference to the local yields, so it must not outlive this test.
    forms::SetYieldHook(nullptr);
}

TEST(MergeIdLists, SortsTheJoinedItemsByTheirNumbers) {
    struct Case {
        std::string a, b, merged;
    };
    // Order goes by number, not text: 9 comes before 10, and 12a sorts as 12. Duplicates stay.
    // Spaces at the ends of a list are dropped, but an item inside keeps its own, so "3, 1" and
    // "2" give " 1,2,3". The list 2.5,2 stays as it is when the other list is empty, yet comes out
    // as 1,2,2.5 when joined with 1.
    const std::vector<Case> cases = {
        {"3,1", "2", "1,2,3"},
        {"2", "", "2"},
        {"", "2", "2"},
        {"2,2", "1", "1,2,2"},
        {" 4 ", "", "4"},
        {"", "", ""},
        {"10", "9", "9,10"},
        {" 2 ", " 1 ", "1,2"},
        {"3, 1", "2", " 1,2,3"},
        {"x,3", "1", "x,1,3"},
        {"12a,4", "7", "4,7,12a"},
        {"2.5,2", "", "2.5,2"},
        {"2.5,2", "1", "1,2,2.5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("'" + c.a + "' and '" + c.b + "'");
        EXPECT_EQ(MergeIdLists(c.a, c.b), c.merged);
    }
}

TEST(RotatePoint, TurnsCounterClockwiseForPositiveDegrees) {
    struct Case {
        double x, y, cx, cy;
        int16_t degrees;
        double ex, ey;
    };
    // For (0, 5) at -30 degrees, x = -5 sin(-30) = 2.5 and y = 5 cos(-30) = 4.33. Offsets are
    // taken from the centre: (3, 2) lies 2 right of (1, 2), so 180 degrees puts it 2 left, at (-1,
    // 2).
    const std::vector<Case> cases = {
        {1, 0, 0, 0, 90, 0, 1},
        {1, 0, 0, 0, -90, 0, -1},
        {3, 2, 1, 2, 180, -1, 2},
        {2, 2, 1, 1, 0, 2, 2},
        {11, 10, 10, 10, 45, 10 + 0.70710678118654757, 10 + 0.70710678118654757},
        {0, 5, 0, 0, -30, 2.5, 4.3301270189221936},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.degrees) + " degrees");
        const ShapeFileTools::ShapePoint p = RotatePoint(c.x, c.y, c.cx, c.cy, c.degrees);
        EXPECT_NEAR(p.X, c.ex, 1e-12);
        EXPECT_NEAR(p.Y, c.ey, 1e-12);
    }
}

TEST(AddPolygonPoint, AppendsAfterTheCountedPointsAndLeavesThePartsAlone) {
    ShapeFileTools::PolygonRecord polygon;
    AddPolygonPoint(polygon, 1.5, -2);
    ASSERT_EQ(polygon.Points.size(), 1u);
    EXPECT_EQ(polygon.NumPoints, 1);
    EXPECT_EQ(polygon.Points[0].X, 1.5);
    EXPECT_EQ(polygon.Points[0].Y, -2);
    EXPECT_TRUE(polygon.Parts.empty());
    EXPECT_EQ(polygon.NumParts, 0);

    polygon.Parts = {0};
    polygon.NumParts = 1;
    // The count, not the vector's size, decides where the point goes: with 4 points stored and
    // NumPoints at 2, the new one lands at index 2 and the vector shrinks to 3, dropping (3, 3)
    // and (4, 4).
    polygon.Points = {{1, 1}, {2, 2}, {3, 3}, {4, 4}};
    polygon.NumPoints = 2;
    AddPolygonPoint(polygon, 9, 9);
    ASSERT_EQ(polygon.Points.size(), 3u);
    EXPECT_EQ(polygon.NumPoints, 3);
    EXPECT_EQ(polygon.Points[1].X, 2);
    EXPECT_EQ(polygon.Points[2].X, 9);
    EXPECT_EQ(polygon.Parts, std::vector<int32_t>{0});
}

}  // namespace
