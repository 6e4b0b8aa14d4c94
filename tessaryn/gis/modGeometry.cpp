/*
 * Answers whether two drawn shapes overlap and offers small helpers for id lists and polygon
 * points. The overlap test picks its method by shape kind: centre distances for two ellipses,
 * sampled rim points for one ellipse, and outline crossings followed by a containment test for the
 * rest. The containment test relies on the crossings having been ruled out first, since it looks
 * only at corners. Some loops yield to the event queue, so other handlers may run during a test.
 */
#include "tessaryn/gis/modGeometry.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <string_view>
#include <vector>

#include "platform/forms/EventQueue.h"
#include "platform/map/Geos.h"
#include "tessaryn/workspace/modWorkspace.h"

namespace modGeometry {
namespace {

constexpr double kPi = 3.14159265358979;

// The number at the start of the text (blanks skipped), 0 when there is none.
double LeadingNumber(std::string_view text) {
    // The sign is taken here because from_chars accepts no plus. The digit-or-point check then
    // keeps out words such as "inf" and a second sign. "-12abc" gives -12, while "abc" and "- 5"
    // give 0.
    size_t i = text.find_first_not_of(" \t");
    if (i == std::string_view::npos) return 0;
    bool negative = false;
    if (text[i] == '+' || text[i] == '-') negative = text[i++] == '-';
    if (i >= text.size() || !(std::isdigit(static_cast<unsigned char>(text[i])) || text[i] == '.')) return 0;
    double value = 0;
    if (std::from_chars(text.data() + i, text.data() + text.size(), value).ec != std::errc()) return 0;
    return negative ? -value : value;
}

std::string_view Trim(std::string_view text) {
    const size_t first = text.find_first_not_of(' ');
    // Without this return, text made only of blanks would reach substr with a start beyond its
    // end, which throws.
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

bool EllipseMeets(const map::Ellipse& e, const map::Shape& other) {
    bool result = false;
    const double step = 360.0 / 60.0;
    const map::Point center = e.Center();
    // Steps of 6 degrees; k = 60 comes back to the starting point.
    for (int k = 0; k <= 60; ++k) {
        const double angle = k * step / 180 * kPi;
        const double x = center.X() + e.Width() / 2 * std::cos(angle);
        const double y = center.Y() + e.Height() / 2 * std::sin(angle);
        forms::DoEventsThrottled();
        if (other.IsPointIn(x, y)) {
            result = true;
            break;
        }
    }
    // Catches a shape that lies within the ellipse and so contains none of the rim points. With a
    // width of 20, a shape 3 from the centre counts because 10 > 3.
    if (e.Width() / 2 > center.DistanceTo(other)) result = true;
    return result;
}

// Whether the interiors of the two shapes meet, so that they share area.
bool InteriorsMeet(const map::Shape& a, const map::Shape& b) {
    const GEOSGeometry* ga = a.Geometry();
    const GEOSGeometry* gb = b.Geometry();
    // The pattern asks only that the two interiors intersect. GEOS answers 2 on an error, so
    // comparing with 1 counts an error as not meeting.
    return ga && gb && GEOSRelatePattern_r(map::geos::Context(), ga, gb, "T********") == 1;
}

// Tests corners only, which is enough once the outlines are known not to cross. For a polygon just
// the first part is looked at. Kinds other than rectangle and polygon pass, leaving the decision
// to InteriorsMeet.
bool CornersInside(const map::Shape& inner, const map::Shape& container) {
    if (inner.Kind() == map::ShapeKind::Rectangle) {
        const auto& r = static_cast<const map::Rectangle&>(inner);
        bool all = true;
        for (const map::XY corner : {map::XY{r.Left(), r.Top()}, map::XY{r.Left(), r.Bottom()},
                                     map::XY{r.Right(), r.Bottom()}, map::XY{r.Right(), r.Top()}})
            all = container.IsPointIn(corner.x, corner.y) && all;
        return all;
    }
    if (inner.Kind() == map::ShapeKind::Polygon) {
        const auto& parts = static_cast<const map::Polygon&>(inner).Parts();
        // A polygon without parts has no point inside anything.
        if (parts.empty()) return false;
        for (const map::XY& p : parts.front()) {
            forms::DoEventsThrottled();
            if (!container.IsPointIn(p.x, p.y)) return false;
        }
        return true;
    }
    return true;
}

// The point tests count a point on the outline as inside, so a shape drawn edge to edge
// outside the container (into a notch of it) would pass them; it shares no area and does not
// lie inside.
bool LiesInside(const map::Shape& inner, const map::Shape& container) {
    return CornersInside(inner, container) && InteriorsMeet(inner, container);
}

}  // namespace

bool ShapesOverlap(const map::Shape& ShapeA, const map::Shape& ShapeB) {
    const bool ellipseA = ShapeA.Kind() == map::ShapeKind::Ellipse;
    const bool ellipseB = ShapeB.Kind() == map::ShapeKind::Ellipse;
    if (ellipseA && ellipseB) {
        const auto& a = static_cast<const map::Ellipse&>(ShapeA);
        const auto& b = static_cast<const map::Ellipse&>(ShapeB);
        // The comparison is strict: two ellipses 10 wide overlap at a centre distance of 9.9 but
        // not at 10.
        return a.Center().DistanceTo(b.Center()) < a.Width() / 2 + b.Width() / 2;
    }
    if (ellipseA) return EllipseMeets(static_cast<const map::Ellipse&>(ShapeA), ShapeB);
    if (ellipseB) return EllipseMeets(static_cast<const map::Ellipse&>(ShapeB), ShapeA);

    const auto crossings = ShapeA.GetCrossings(ShapeB);
    // No result from the crossing test counts as no overlap, unlike an empty result, which leads
    // on to the containment test.
    if (!crossings) return false;
    if (!crossings->empty()) return true;
    // Only the shape with the smaller area can lie inside the other, so one direction is tested.
    if (modWorkspace::ShapeArea(ShapeB) >= modWorkspace::ShapeArea(ShapeA)) return LiesInside(ShapeA, ShapeB);
    return LiesInside(ShapeB, ShapeA);
}

std::string MergeIdLists(const std::string& ListA, const std::string& ListB) {
    // A single list is returned in its own order, without sorting.
    if (ListA.empty() || ListB.empty()) return std::string(Trim(ListA + ListB));
    const std::string joined = std::string(Trim(ListA)) + "," + std::string(Trim(ListB));
    std::vector<std::string> items;
    for (size_t start = 0;;) {
        const size_t comma = joined.find(',', start);
        items.push_back(joined.substr(start, comma - start));
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    // Comparing by number puts "2" before "10", which text order would not: "3,10" and "2" give
    // "2,3,10". Duplicates are kept, and an item without a leading number sorts as 0.
    for (size_t i = 0; i + 1 < items.size(); ++i)
        for (size_t j = i + 1; j < items.size(); ++j)
            if (LeadingNumber(items[j]) < LeadingNumber(items[i])) std::swap(items[i], items[j]);
    std::string merged = items.front();
    for (size_t i = 1; i < items.size(); ++i) merged += "," + items[i];
    return merged;
}

ShapeFileTools::ShapePoint RotatePoint(double X, double Y, double CenterX, double CenterY, int16_t Degrees) {
    // The division turns degrees into radians. Turning (1, 0) about (0, 0) by 90 gives (0, 1),
    // within rounding.
    const double angle = Degrees / (180 / kPi);
    const double s = std::sin(angle), c = std::cos(angle);
    const double dx = X - CenterX, dy = Y - CenterY;
    return {(c * dx - s * dy) + CenterX, (dy * c + s * dx) + CenterY};
}

void AddPolygonPoint(ShapeFileTools::PolygonRecord& Polygon, double X, double Y) {
    // NumPoints decides the place, not the vector's size. With NumPoints 2 and five stored points,
    // the resize drops the last three and the new point becomes the third.
    const size_t at = Polygon.NumPoints > 0 ? static_cast<size_t>(Polygon.NumPoints) : 0;
    Polygon.Points.resize(at + 1);
    Polygon.Points[at] = {X, Y};
    Polygon.NumPoints = static_cast<int32_t>(at + 1);
}

}  // namespace modGeometry
