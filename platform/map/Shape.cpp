/*
 * Answers whether a point lies in a shape and how far away it is by arithmetic on rings, and hands
 * GEOS only the questions about validity and about where two outlines cross. Rings may come with
 * or without a repeated closing point, so the ring code takes its count from RingSize. The Polygon
 * constructor works out how its parts nest, and its point test, area and GEOS form all rest on
 * that nesting. A shape's GEOS geometry is built on first use and belongs to the shape.
 */
#include "platform/map/Shape.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/map/Geos.h"

namespace map {
namespace {

constexpr double kPi = 3.14159265358979;

// The points of a ring without a repeated closing point.
size_t RingSize(const std::vector<XY>& ring) {
    size_t n = ring.size();
    // The test for more than one point keeps a lone point, which is its own front and back, from
    // being dropped.
    if (n > 1 && ring.front() == ring.back()) --n;
    return n;
}

// Twice the signed area of the triangle o, a, b: positive when the path turns left with y up. For
// (0,0), (1,0), (0,1) it is 1.
double Cross(XY o, XY a, XY b) { return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x); }

// An exact test without tolerance: p must be collinear with a and b and lie within their box, ends
// included.
bool OnSegment(XY p, XY a, XY b) {
    return Cross(a, b, p) == 0 && p.x >= std::min(a.x, b.x) && p.x <= std::max(a.x, b.x) &&
           p.y >= std::min(a.y, b.y) && p.y <= std::max(a.y, b.y);
}

// The outline is an answer of its own because the nesting test must pass over points that two
// parts share.
enum class Where { Outside, Inside, OnOutline };

Where Locate(const std::vector<XY>& ring, XY p) {
    const size_t n = RingSize(ring);
    if (n == 0) return Where::Outside;
    bool inside = false;
    for (size_t i = 0, j = n - 1; i < n; j = i++) {
        const XY a = ring[i], b = ring[j];
        if (OnSegment(p, a, b)) return Where::OnOutline;
        // Counts the edges crossed by a ray from p towards greater x. Comparing with > at both
        // ends counts a vertex at p's height once, not twice, and leaves out horizontal edges, so
        // the division never meets a zero height.
        if ((a.y > p.y) != (b.y > p.y) && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x)
            inside = !inside;
    }
    return inside ? Where::Inside : Where::Outside;
}

double SegmentDistance(XY p, XY a, XY b) {
    const double dx = b.x - a.x, dy = b.y - a.y;
    const double len2 = dx * dx + dy * dy;
    // The foot of the perpendicular as a fraction of the segment, clamped to its ends; a segment
    // without length measures to a. For p (5,4) and the segment (0,0) to (2,0), t is 2.5, clamped
    // to 1, and the distance is 5.
    double t = len2 > 0 ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / len2 : 0;
    t = std::clamp(t, 0.0, 1.0);
    return std::hypot(p.x - (a.x + t * dx), p.y - (a.y + t * dy));
}

// The distance to the line of the ring even from within it, so callers that want 0 inside test
// that first. A ring without points gives infinity.
double OutlineDistance(const std::vector<XY>& ring, XY p) {
    const size_t n = RingSize(ring);
    double best = std::numeric_limits<double>::infinity();
    for (size_t i = 0, j = n - 1; i < n; j = i++) best = std::min(best, SegmentDistance(p, ring[j], ring[i]));
    return best;
}

// A ring of at least three points that always turns the same way and winds once.
bool IsConvexRing(const std::vector<XY>& ring) {
    const size_t n = RingSize(ring);
    if (n < 3) return false;
    int sign = 0;
    double turning = 0;
    for (size_t i = 0; i < n; ++i) {
        const XY a = ring[i], b = ring[(i + 1) % n], c = ring[(i + 2) % n];
        const double cross = Cross(a, b, c);
        const int s = cross > 0 ? 1 : cross < 0 ? -1 : 0;
        // A straight or repeated corner also refuses the ring; that only costs the caller the
        // validity test it hoped to skip.
        if (s == 0 || (sign != 0 && s != sign)) return false;
        sign = s;
        const double dot = (b.x - a.x) * (c.x - b.x) + (b.y - a.y) * (c.y - b.y);
        turning += std::atan2(cross, dot);
    }
    // The turns of a square add up to 4 times pi/2, one full circle. A five-pointed star also
    // turns one way throughout but adds up to two circles, and is refused here.
    return std::abs(std::abs(turning) - 2 * M_PI) < 1e-6;
}

// Returns null for fewer than three points. GEOS wants the first point repeated at the end, so a
// triangle is passed as 4 points. The new ring is the caller's until a polygon takes it over.
GEOSGeometry* MakeRing(const std::vector<XY>& ring) {
    const size_t n = RingSize(ring);
    if (n < 3) return nullptr;
    std::vector<double> coords;
    coords.reserve(2 * (n + 1));
    for (size_t i = 0; i < n; ++i) coords.insert(coords.end(), {ring[i].x, ring[i].y});
    coords.insert(coords.end(), {ring[0].x, ring[0].y});
    auto ctx = geos::Context();
    GEOSCoordSequence* seq = GEOSCoordSeq_copyFromBuffer_r(ctx, coords.data(), n + 1, 0, 0);
    return seq ? GEOSGeom_createLinearRing_r(ctx, seq) : nullptr;
}

GEOSGeometry* EmptyPolygon() { return GEOSGeom_createEmptyPolygon_r(geos::Context()); }

GEOSGeometry* SingleRingPolygon(const std::vector<XY>& ring) {
    GEOSGeometry* shell = MakeRing(ring);
    return shell ? GEOSGeom_createPolygon_r(geos::Context(), shell, nullptr, 0) : EmptyPolygon();
}

// The polygons of a repaired geometry. A spike or a stretch of ring run back over itself comes
// out of the repair as a line beside the polygons; the area predicates refuse such a mixed
// collection, and a line holds no area anyway.
GEOSGeometry* AreaOnly(GEOSGeometry* g) {
    // Takes over g: the caller goes on with the returned geometry alone, which may be g itself.
    auto ctx = geos::Context();
    if (GEOSGeomTypeId_r(ctx, g) != GEOS_GEOMETRYCOLLECTION) return g;
    std::vector<GEOSGeometry*> polygons;
    for (int i = 0; i < GEOSGetNumGeometries_r(ctx, g); ++i) {
        const GEOSGeometry* part = GEOSGetGeometryN_r(ctx, g, i);
        const int type = GEOSGeomTypeId_r(ctx, part);
        // The parts belong to the collection destroyed below, so they are cloned. Multipolygons
        // are taken apart because a multipolygon may hold only plain polygons.
        if (type == GEOS_POLYGON) polygons.push_back(GEOSGeom_clone_r(ctx, part));
        if (type == GEOS_MULTIPOLYGON)
            for (int k = 0; k < GEOSGetNumGeometries_r(ctx, part); ++k)
                polygons.push_back(GEOSGeom_clone_r(ctx, GEOSGetGeometryN_r(ctx, part, k)));
    }
    GEOSGeom_destroy_r(ctx, g);
    if (polygons.empty()) return EmptyPolygon();
    if (polygons.size() == 1) return polygons[0];
    return GEOSGeom_createCollection_r(ctx, GEOS_MULTIPOLYGON, polygons.data(), static_cast<unsigned>(polygons.size()));
}

// Replaces an invalid geometry (a ring that crosses itself, holes that cut the shell) by its
// valid form, so that the predicates answer instead of failing.
GEOSGeometry* MadeValid(GEOSGeometry* g) {
    auto ctx = geos::Context();
    // Takes over g like AreaOnly. A validity test that fails with an error also leads to the
    // repair, and when the repair gives nothing the geometry stays as it was.
    if (!g || GEOSisValid_r(ctx, g) == 1) return g;
    GEOSGeometry* valid = GEOSMakeValid_r(ctx, g);
    if (!valid) return g;
    GEOSGeom_destroy_r(ctx, g);
    return AreaOnly(valid);
}

void CollectCrossings(const GEOSGeometry* g, std::vector<XY>& out) {
    auto ctx = geos::Context();
    // An empty geometry has no coordinates to read; this also keeps size - 1 below from wrapping
    // round.
    if (GEOSisEmpty_r(ctx, g) == 1) return;
    const int type = GEOSGeomTypeId_r(ctx, g);
    if (type == GEOS_POINT) {
        double x = 0, y = 0;
        GEOSGeomGetX_r(ctx, g, &x);
        GEOSGeomGetY_r(ctx, g, &y);
        out.push_back({x, y});
    } else if (type == GEOS_LINESTRING || type == GEOS_LINEARRING) {
        // A shared stretch of outline counts by its two ends.
        const GEOSCoordSequence* seq = GEOSGeom_getCoordSeq_r(ctx, g);
        unsigned int size = 0;
        GEOSCoordSeq_getSize_r(ctx, seq, &size);
        for (unsigned int i : {0u, size - 1}) {
            double x = 0, y = 0;
            GEOSCoordSeq_getXY_r(ctx, seq, i, &x, &y);
            out.push_back({x, y});
        }
    } else {
        const int count = GEOSGetNumGeometries_r(ctx, g);
        // Points are added as they come, so two stretches that share an end list it twice.
        for (int i = 0; i < count; ++i) CollectCrossings(GEOSGetGeometryN_r(ctx, g, i), out);
    }
}

}  // namespace

// Positive for a counterclockwise ring with y up, negative for a clockwise one: the unit square
// (0,0), (1,0), (1,1), (0,1) gives 1.
double SignedArea(const std::vector<XY>& ring) {
    const size_t n = RingSize(ring);
    double sum = 0;
    for (size_t i = 0, j = n - 1; i < n; j = i++) sum += (ring[j].x - ring[i].x) * (ring[j].y + ring[i].y);
    return sum / 2;
}

Shape::~Shape() {
    if (geometry_) GEOSGeom_destroy_r(geos::Context(), geometry_);
}

bool Shape::IsPointIn(const Point& p) const { return IsPointIn(p.X(), p.Y()); }

const GEOSGeom_t* Shape::Geometry() const {
    // A flag of its own, not a null test, marks the work as done, so a build that gave null is not
    // tried again. The pointer stays the shape's; callers must not destroy it.
    if (!built_) {
        geometry_ = BuildGeometry();
        built_ = true;
    }
    return geometry_;
}

std::optional<std::vector<XY>> Shape::GetCrossings(const Shape& other) const {
    // No value means the question does not apply to a point; an empty list means that no crossings
    // were found.
    if (Kind() == ShapeKind::Point || other.Kind() == ShapeKind::Point) return std::nullopt;
    std::vector<XY> crossings;
    auto ctx = geos::Context();
    const GEOSGeometry* a = Geometry();
    const GEOSGeometry* b = other.Geometry();
    if (!a || !b || GEOSisEmpty_r(ctx, a) == 1 || GEOSisEmpty_r(ctx, b) == 1) return crossings;
    // Outlines that meet where the interiors do not (edge to edge) are no crossing.
    if (GEOSRelatePattern_r(ctx, a, b, "T********") != 1) return crossings;
    // A polygon's boundary includes its hole rings, so crossings with a hole's edge count too.
    // Squares from (0,0) to (2,2) and from (1,1) to (3,3) give (1,2) and (2,1); a square wholly
    // within another gives none.
    geos::GeometryPtr outlineA(GEOSBoundary_r(ctx, a));
    geos::GeometryPtr outlineB(GEOSBoundary_r(ctx, b));
    if (!outlineA || !outlineB) return crossings;
    geos::GeometryPtr meet(GEOSIntersection_r(ctx, outlineA.get(), outlineB.get()));
    if (meet) CollectCrossings(meet.get(), crossings);
    return crossings;
}

double Point::DistanceFrom(double x, double y) const { return std::hypot(x - x_, y - y_); }

// Corners may come in any order: (5, 0, 1, 3) becomes left 1, top 3, right 5, bottom 0. The tests
// below rely on left <= right and bottom <= top.
Rectangle::Rectangle(double left, double top, double right, double bottom)
    : left_(std::min(left, right)), top_(std::max(top, bottom)), right_(std::max(left, right)),
      bottom_(std::min(top, bottom)) {}

Rectangle::Rectangle(const Rectangle& other)
    : Shape(other), left_(other.left_), top_(other.top_), right_(other.right_), bottom_(other.bottom_) {}

bool Rectangle::IsPointIn(double x, double y) const {
    return x >= left_ && x <= right_ && y >= bottom_ && y <= top_;
}

double Rectangle::DistanceFrom(double x, double y) const {
    // At most one side is exceeded on each axis, and 0 stands when neither is. For a rectangle
    // from (0,0) to (4,2), the point (7,6) gives 3 and 4, so 5.
    const double dx = std::max({left_ - x, 0.0, x - right_});
    const double dy = std::max({bottom_ - y, 0.0, y - top_});
    return std::hypot(dx, dy);
}

GEOSGeom_t* Rectangle::BuildGeometry() const {
    if (Width() <= 0 || Height() <= 0) return EmptyPolygon();
    return SingleRingPolygon({{left_, top_}, {right_, top_}, {right_, bottom_}, {left_, bottom_}});
}

Ellipse::Ellipse(double centerX, double centerY, double width, double height)
    : cx_(centerX), cy_(centerY), width_(width), height_(height) {
    const double step = 360.0 / 60.0;
    rim_.reserve(61);
    for (int j = 0; j < 60; ++j) {
        // Sixty points 6 degrees apart, starting at 1.5 degrees, so none falls on an axis: at a
        // width of 200 the rim reaches about 99.97 from the centre where Extent gives 100. The
        // point test, distance and geometry use this rim, not the true curve.
        const double a = kPi * step * (j + 0.25) / 180.0;
        rim_.push_back({cx_ + width_ / 2 * std::cos(a), cy_ + height_ / 2 * std::sin(a)});
    }
    rim_.push_back(rim_.front());
}

Bounds Ellipse::Extent() const {
    const double rx = std::abs(width_) / 2, ry = std::abs(height_) / 2;
    return {cx_ - rx, cy_ - ry, cx_ + rx, cy_ + ry};
}

bool Ellipse::IsPointIn(double x, double y) const { return Locate(rim_, {x, y}) != Where::Outside; }

double Ellipse::DistanceFrom(double x, double y) const {
    return IsPointIn(x, y) ? 0 : OutlineDistance(rim_, {x, y});
}

GEOSGeom_t* Ellipse::BuildGeometry() const {
    if (width_ == 0 || height_ == 0) return EmptyPolygon();
    return SingleRingPolygon(rim_);
}

Polygon::Polygon(std::vector<std::vector<XY>> parts)
    : parts_(std::move(parts)) {
    const size_t count = parts_.size();
    // A single part leaves both lists empty, so code that indexes them directly must first rule
    // out that case.
    if (count > 1) {
        depth_.assign(count, 0);
        parent_.assign(count, -1);
    }
    bool any = false;
    for (const auto& part : parts_) {
        for (const XY& p : part) {
            // The first point starts the box, so that the initial value of extent_ is not joined
            // in.
            extent_ = any ? Join(extent_, {p.x, p.y, p.x, p.y}) : Bounds{p.x, p.y, p.x, p.y};
            any = true;
        }
    }
    // Part i lies inside part j when a point of i off j's outline is inside j.
    for (size_t i = 0; count > 1 && i < count; ++i) {
        for (size_t j = 0; j < count; ++j) {
            if (i == j || RingSize(parts_[j]) < 3) continue;
            // The first point off the outline decides for the whole part, which holds as long as
            // parts do not cross. Parts with the same outline never leave OnOutline and so do not
            // nest in each other. An island in a lake on land gets depth 2, the lake 1, the land
            // 0.
            Where where = Where::OnOutline;
            for (size_t k = 0; k < RingSize(parts_[i]) && where == Where::OnOutline; ++k)
                where = Locate(parts_[j], parts_[i][k]);
            if (where == Where::Inside) ++depth_[i];
        }
    }
    // Needs the depths of all parts, hence a second pass. The parent is the part one level up that
    // holds this one: the lake for the island. Outermost parts keep -1.
    for (size_t i = 0; count > 1 && i < count; ++i) {
        for (size_t j = 0; j < count; ++j) {
            if (i == j || depth_[j] != depth_[i] - 1 || RingSize(parts_[j]) < 3) continue;
            for (const XY& p : parts_[i]) {
                const Where where = Locate(parts_[j], p);
                if (where == Where::OnOutline) continue;
                if (where == Where::Inside) parent_[i] = static_cast<int>(j);
                break;
            }
        }
    }
    double outer = 0, holes = 0;
    int sign = 0;
    for (size_t i = 0; i < count; ++i) {
        const double a = SignedArea(parts_[i]);
        if (IsHole(i)) {
            holes += std::abs(a);
        } else {
            outer += std::abs(a);
            // The first outer ring with an area gives the sign; holes are subtracted whichever way
            // they wind. A counterclockwise 10 by 10 square with a 2 by 2 hole gives 96, a
            // clockwise one -96.
            if (sign == 0 && a != 0) sign = a > 0 ? 1 : -1;
        }
    }
    area_ = (sign < 0 ? -1 : 1) * (outer - holes);
}

bool Polygon::IsPointIn(double x, double y) const {
    // Inside when the innermost part holding the point is an outer ring.
    int innermost = -1;
    for (size_t i = 0; i < parts_.size(); ++i) {
        const Where where = Locate(parts_[i], {x, y});
        // A point on the outline counts as in, on a hole's edge too.
        if (where == Where::OnOutline) return true;
        if (where == Where::Inside && (innermost < 0 || Depth(i) > Depth(innermost)))
            innermost = static_cast<int>(i);
    }
    return innermost >= 0 && !IsHole(innermost);
}

double Polygon::DistanceFrom(double x, double y) const {
    if (IsPointIn(x, y)) return 0;
    // A point in a hole is measured to the nearest outline, the hole's included: at the middle of
    // a 2 by 2 hole the distance is 1. Without any points the result stays infinite.
    double best = std::numeric_limits<double>::infinity();
    for (const auto& part : parts_)
        if (RingSize(part) > 0) best = std::min(best, OutlineDistance(part, {x, y}));
    return best;
}

bool Polygon::IsValid() const {
    if (parts_.empty()) return false;
    for (const auto& part : parts_)
        if (RingSize(part) < 3) return false;
    // Judges the rings as given; Geometry() may hold the repaired form, which would hide the very
    // defect asked about.
    geos::GeometryPtr drawn(DrawnGeometry());
    return drawn && GEOSisValid_r(geos::Context(), drawn.get()) == 1;
}

GEOSGeom_t* Polygon::DrawnGeometry() const {
    auto ctx = geos::Context();
    // Must come before the loop below, which reads parent_. The result is a new geometry for the
    // caller to own, or null when no outer ring has three points.
    if (parts_.size() == 1) {
        GEOSGeometry* shell = MakeRing(parts_[0]);
        return shell ? GEOSGeom_createPolygon_r(ctx, shell, nullptr, 0) : nullptr;
    }
    std::vector<GEOSGeometry*> polygons;
    for (size_t i = 0; i < parts_.size(); ++i) {
        if (IsHole(i)) continue;
        GEOSGeometry* shell = MakeRing(parts_[i]);
        if (!shell) continue;
        std::vector<GEOSGeometry*> holes;
        for (size_t h = 0; h < parts_.size(); ++h) {
            // Each outer ring takes only the holes directly within it; an island in a hole becomes
            // a polygon of its own.
            if (parent_[h] != static_cast<int>(i) || !IsHole(h)) continue;
            if (GEOSGeometry* ring = MakeRing(parts_[h])) holes.push_back(ring);
        }
        // The polygon takes over the shell and hole rings; the vector only lends their pointers.
        polygons.push_back(GEOSGeom_createPolygon_r(ctx, shell, holes.data(),
                                                    static_cast<unsigned>(holes.size())));
    }
    if (polygons.empty()) return nullptr;
    return polygons.size() == 1 ? polygons[0]
                                : GEOSGeom_createCollection_r(ctx, GEOS_MULTIPOLYGON, polygons.data(),
                                                              static_cast<unsigned>(polygons.size()));
}

GEOSGeom_t* Polygon::BuildGeometry() const {
    GEOSGeometry* drawn = DrawnGeometry();
    if (!drawn) return EmptyPolygon();
    // A convex ring cannot cross itself, so it skips the GEOS validity test.
    return parts_.size() == 1 && IsConvexRing(parts_[0]) ? drawn : MadeValid(drawn);
}

}  // namespace map
