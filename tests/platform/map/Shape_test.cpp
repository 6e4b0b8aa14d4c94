/*
 * Pins down the geometry of rectangles, ellipses, polygons and points: edges, area, validity,
 * containment, distance and crossings. Small helpers build the shapes, and the table-driven tests
 * run each row under a SCOPED_TRACE so that a failure names its case. Two conventions run through
 * the expected values: for containment and distance an outline belongs to its shape, and an
 * ellipse is treated as the straight-edged ring of its rim, which runs slightly inside the true
 * curve.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "platform/map/Shape.h"

using map::Ellipse;
using map::Point;
using map::Polygon;
using map::Rectangle;
using map::Shape;
using map::XY;

namespace {

// Lists the corners without a closing point. The clockwise order goes up the left side first, the
// other along the bottom first; the sign of Polygon::Area() depends on it.
std::vector<XY> Box(double x0, double y0, double x1, double y1, bool clockwise = true) {
    if (clockwise) return {{x0, y0}, {x0, y1}, {x1, y1}, {x1, y0}};
    return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
}

// Takes the lower left and upper right corners and reorders them to the left, top, right, bottom
// that Rectangle expects.
std::shared_ptr<Shape> Rect(double x0, double y0, double x1, double y1) {
    return std::make_shared<Rectangle>(x0, y1, x1, y0);
}

// A 10 x 10 square with a 3 x 3 hole whose ring runs the same way as the outer ring.
std::shared_ptr<Shape> SquareWithHole() {
    return std::make_shared<Polygon>(std::vector<std::vector<XY>>{Box(0, 0, 10, 10), Box(3, 3, 6, 6)});
}

// A 4 x 4 square without its upper right quarter, which leaves a reflex corner at (2, 2).
std::shared_ptr<Shape> LShape() {
    return std::make_shared<Polygon>(
        std::vector<std::vector<XY>>{{{0, 0}, {4, 0}, {4, 2}, {2, 2}, {2, 4}, {0, 4}}});
}

}  // namespace

TEST(Shapes, RectangleTakesItsEdgesInAnyOrder) {
    // Left and right are swapped, and so are top and bottom, so both axes have to be sorted.
    const Rectangle r(6, 0, 0, 4);
    EXPECT_EQ(r.Left(), 0);
    EXPECT_EQ(r.Right(), 6);
    EXPECT_EQ(r.Top(), 4);
    EXPECT_EQ(r.Bottom(), 0);
    EXPECT_EQ(r.Width(), 6);
    EXPECT_EQ(r.Height(), 4);
    EXPECT_EQ(r.Center().X(), 3);
    EXPECT_EQ(r.Center().Y(), 2);
}

TEST(Shapes, EllipseRimIsTheStoredSixtyOnePointRing) {
    const Ellipse e(10, 20, 2, 1);
    ASSERT_EQ(e.Rim().size(), 61u);
    // 1.5 degrees in radians: the ring starts a little past the axis, not on it. The half axes are
    // 1 and 0.5, hence the plain cosine and the halved sine below.
    const double a = 3.14159265358979 * 6 * 0.25 / 180;
    EXPECT_DOUBLE_EQ(e.Rim()[0].x, 10 + std::cos(a));
    EXPECT_DOUBLE_EQ(e.Rim()[0].y, 20 + 0.5 * std::sin(a));
    // The ring is closed, so its 61 points hold the first one twice.
    EXPECT_EQ(e.Rim().back(), e.Rim().front());
    EXPECT_EQ(e.Center().X(), 10);
    // Width and height are the figures the ellipse was built with, compared exactly.
    EXPECT_EQ(e.Width(), 2);
    EXPECT_EQ(e.Height(), 1);
}

TEST(Shapes, PolygonAreaCountsHolesByNestingNotByDirection) {
    struct Case {
        const char* name;
        std::vector<std::vector<XY>> parts;
        double area;
    };
    // The outer ring's direction sets the sign, and nesting decides whether an inner ring is
    // subtracted. The 10 x 10 square with a 3 x 3 hole gives -(100 - 9) = -91 whichever way the
    // hole runs. The island case gives -(100 - 36 + 4) = -68.
    const Case cases[] = {
        {"counter-clockwise ring is positive", {Box(0, 0, 2, 2, false)}, 4},
        {"clockwise ring is negative", {Box(0, 0, 2, 2)}, -4},
        {"closing point makes no difference", {{{0, 0}, {0, 2}, {2, 2}, {2, 0}, {0, 0}}}, -4},
        {"hole running the same way", {Box(0, 0, 10, 10), Box(3, 3, 6, 6)}, -91},
        {"hole running the other way", {Box(0, 0, 10, 10), Box(3, 3, 6, 6, false)}, -91},
        {"two separate outer parts", {Box(0, 0, 1, 1), Box(5, 5, 7, 7)}, -5},
        {"island in a hole is outer again", {Box(0, 0, 10, 10), Box(2, 2, 8, 8), Box(4, 4, 6, 6)}, -68},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_DOUBLE_EQ(Polygon(c.parts).Area(), c.area);
    }
    // The rings lie at depths 0, 1 and 2, and the one at odd depth is the hole.
    const Polygon island({Box(0, 0, 10, 10), Box(2, 2, 8, 8), Box(4, 4, 6, 6)});
    EXPECT_FALSE(island.IsHole(0));
    EXPECT_TRUE(island.IsHole(1));
    EXPECT_FALSE(island.IsHole(2));
}

// The rings as drawn, before Geometry() repairs them: what GEOS (and GDAL after it) would say
// of the polygon once stored.
TEST(Shapes, PolygonIsValidOnlyWhenItsRingsNeitherCrossNorTouchThemselves) {
    struct Case {
        const char* name;
        std::vector<std::vector<XY>> parts;
        bool valid;
    };
    // The plain bow-tie crosses itself at (1, 1) and its two halves cancel to a signed area of 0.
    // The lopsided one crosses at (1.2, 0.8) and keeps an area of -9, so a non-zero area alone
    // does not make a ring valid. Repeating a point next to itself is harmless, while coming back
    // to a point later in the ring is not.
    const Case cases[] = {
        {"square", {Box(0, 0, 2, 2)}, true},
        {"L shape, not convex", {{{0, 0}, {4, 0}, {4, 2}, {2, 2}, {2, 4}, {0, 4}}}, true},
        {"closing point repeated", {{{0, 0}, {0, 2}, {2, 2}, {2, 0}, {0, 0}}}, true},
        {"a point repeated next to itself", {{{0, 0}, {0, 2}, {0, 2}, {2, 2}, {2, 0}}}, true},
        {"square with a hole", {Box(0, 0, 10, 10), Box(3, 3, 6, 6)}, true},
        {"bow-tie", {{{0, 0}, {2, 2}, {2, 0}, {0, 2}}}, false},
        {"lopsided bow-tie", {{{0, 0}, {6, 4}, {6, 0}, {0, 1}}}, false},
        {"ring touching itself at a corner", {{{0, 0}, {4, 0}, {2, 2}, {4, 4}, {0, 4}, {2, 2}}}, false},
        {"spike running back over an edge", {{{0, 0}, {4, 0}, {4, 4}, {4, 6}, {4, 4}, {0, 4}}}, false},
        {"two distinct points", {{{0, 0}, {1, 1}, {0, 0}, {1, 1}}}, false},
        {"two points", {{{0, 0}, {1, 1}}}, false},
        {"points on one line", {{{0, 0}, {1, 1}, {2, 2}}}, false},
        {"no part", {}, false},
        {"a valid ring and a bow-tie beside it", {Box(0, 0, 2, 2), {{5, 5}, {7, 7}, {7, 5}, {5, 7}}}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Polygon(c.parts).IsValid(), c.valid);
    }
}

TEST(Shapes, IsPointInCountsTheOutlineAsInside) {
    const auto rect = Rect(0, 0, 6, 4);
    const auto holed = SquareWithHole();
    const auto ell = std::make_shared<Ellipse>(0, 0, 4, 2);
    const auto lshape = LShape();
    const Point point(1, 1);
    struct Case {
        const char* name;
        // A reference, so the shapes built above must stay in scope while the table is used.
        const Shape& shape;
        double x, y;
        bool in;
    };
    // (2, 0) is on the true curve of the ellipse, whose half width is 2, but a straight edge of
    // the rim passes just inside it; 1.99 is still within. A hole's outline counts as part of the
    // polygon, its interior does not.
    const Case cases[] = {
        {"rectangle inside", *rect, 3, 2, true},
        {"rectangle on an edge", *rect, 6, 2, true},
        {"rectangle at a corner", *rect, 0, 0, true},
        {"rectangle just outside", *rect, 6.0001, 2, false},
        {"polygon body", *holed, 1, 1, true},
        {"polygon outer corner", *holed, 10, 10, true},
        {"polygon hole", *holed, 4, 4, false},
        {"polygon hole outline", *holed, 3, 4, true},
        {"polygon outside", *holed, 11, 5, false},
        {"concave polygon notch", *lshape, 3, 3, false},
        {"concave polygon arm", *lshape, 1, 3, true},
        {"concave polygon inner edge", *lshape, 2, 3, true},
        {"concave polygon reflex corner", *lshape, 2, 2, true},
        {"ellipse centre", *ell, 0, 0, true},
        {"ellipse just inside the rim", *ell, 1.99, 0, true},
        {"ellipse curve lies outside its rim", *ell, 2, 0, false},
        {"ellipse outside", *ell, 0, 1.01, false},
        {"a point holds no area", point, 1, 1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.shape.IsPointIn(c.x, c.y), c.in);
        // The overload taking a Point must agree with the one taking coordinates.
        EXPECT_EQ(c.shape.IsPointIn(Point(c.x, c.y)), c.in);
    }
}

TEST(Shapes, DistanceToPointsAndShapes) {
    const auto rect = Rect(0, 0, 6, 4);
    const auto holed = SquareWithHole();
    const Ellipse ell(0, 0, 4, 2);
    const Point far(3, 4);
    struct Case {
        const char* name;
        Point from;
        const Shape& to;
        double distance;
    };
    // From (9, 8) the nearest corner is (6, 4), so the legs 3 and 4 give 5. A hole is outside the
    // polygon: its middle (4.5, 4.5) is 1.5 away from each side of the hole, not 0.
    const Case cases[] = {
        {"point to point", Point(0, 0), far, 5},
        {"to a rectangle's corner", Point(9, 8), *rect, 5},
        {"to a rectangle's side", Point(3, 7), *rect, 3},
        {"inside a rectangle", Point(1, 1), *rect, 0},
        {"on a rectangle's edge", Point(0, 2), *rect, 0},
        {"from a polygon's hole", Point(4.5, 4.5), *holed, 1.5},
        {"beside a polygon", Point(13, 5), *holed, 3},
        {"inside an ellipse", Point(0.5, 0.2), ell, 0},
        {"above an ellipse", Point(0, 3), ell, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The tolerance leaves room for the ellipse's rim, whose top is slightly lower than the
        // true height of 1.
        EXPECT_NEAR(c.from.DistanceTo(c.to), c.distance, 1e-3);
    }
}

TEST(Shapes, GetCrossingsNeedsInteriorsThatMeet) {
    const auto a = Rect(0, 0, 2, 2);
    const auto holed = SquareWithHole();
    const auto bowtie = std::make_shared<Polygon>(std::vector<std::vector<XY>>{{{0, 0}, {2, 2}, {2, 0}, {0, 2}}});
    // A square whose outline runs out along y = 1 to x = 4 and back: a spike holding no area.
    const auto spiked =
        std::make_shared<Polygon>(std::vector<std::vector<XY>>{{{0, 0}, {0, 2}, {2, 2}, {2, 1}, {4, 1}, {2, 1}, {2, 0}}});
    const Point point(1, 1);
    // Negative, so that neither can be mistaken for a real count.
    constexpr int kNothing = -1, kSome = -2;
    struct Case {
        const char* name;
        std::shared_ptr<const Shape> first, second;
        int count;  // kNothing, kSome, or the exact number
    };
    // An empty list means that the interiors do not meet or that one shape lies within the other
    // clear of its outline. The squares 0..2 and 1..3 cross at (1, 2) and (2, 1). The circle of
    // radius 2 holds the left side of its rectangle and cuts the top and bottom sides, again 2.
    // With collinear edges the number of points is left open.
    const Case cases[] = {
        {"disjoint", a, Rect(5, 0, 7, 2), 0},
        {"side by side on a shared edge", a, Rect(2, 0, 4, 2), 0},
        {"touching at a corner", a, Rect(2, 2, 4, 4), 0},
        {"outlines crossing", a, Rect(1, 1, 3, 3), 2},
        {"overlapping with collinear edges", a, Rect(1, 0, 3, 2), kSome},
        {"identical", a, Rect(0, 0, 2, 2), kSome},
        {"nested apart", Rect(0, 0, 10, 10), Rect(2, 2, 4, 4), 0},
        {"nested on the outline", Rect(0, 0, 10, 10), Rect(0, 2, 4, 4), kSome},
        {"inside a hole", holed, Rect(4, 4, 5, 5), 0},
        {"filling a hole", holed, Rect(3, 3, 6, 6), 0},
        {"circle crossing a rectangle", std::make_shared<Ellipse>(0, 0, 4, 4), Rect(1, -1, 3, 1), 2},
        {"self-crossing polygon", bowtie, Rect(1.5, 0.5, 3, 1.5), kSome},
        {"polygon with a spike, crossed", spiked, Rect(1.5, 0.5, 3, 1.5), kSome},
        {"polygon with a spike, on the spike only", spiked, Rect(3, 0.5, 3.5, 1.5), 0},
        {"a point is no outline", a, std::make_shared<Point>(point), kNothing},
        {"nor does a point have one", std::make_shared<Point>(point), a, kNothing},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto crossings = c.first->GetCrossings(*c.second);
        if (c.count == kNothing) {
            // No value at all, as distinct from an empty list: a point has no outline to cross.
            EXPECT_FALSE(crossings.has_value());
            continue;
        }
        // Ends the test on failure, because the lines below dereference the result.
        ASSERT_TRUE(crossings.has_value());
        if (c.count == kSome)
            EXPECT_FALSE(crossings->empty());
        else
            EXPECT_EQ(static_cast<int>(crossings->size()), c.count);
        // The answer does not depend on which shape is asked.
        EXPECT_EQ(c.second->GetCrossings(*c.first)->empty(), crossings->empty());
    }
}
