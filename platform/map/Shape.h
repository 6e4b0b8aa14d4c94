#pragma once
#include <memory>
#include <optional>
#include <vector>

struct GEOSGeom_t;

// Shapes of the map model: map units, x to the right, y up. Shapes are immutable and held by
// shared reference, so one shape can sit in several collections at once.
namespace map {

struct XY {
    double x = 0;
    double y = 0;
    bool operator==(const XY&) const = default;
};

struct Bounds {
    double minX = 0, minY = 0, maxX = 0, maxY = 0;
};

// The smallest bounds holding both.
inline Bounds Join(const Bounds& a, const Bounds& b) {
    return {a.minX < b.minX ? a.minX : b.minX, a.minY < b.minY ? a.minY : b.minY,
            a.maxX > b.maxX ? a.maxX : b.maxX, a.maxY > b.maxY ? a.maxY : b.maxY};
}

enum class ShapeKind { Point, Rectangle, Ellipse, Polygon };

// The area the ring encloses, positive when it runs counter-clockwise and negative when it runs
// clockwise; a repeated closing point is optional.
double SignedArea(const std::vector<XY>& ring);

class Point;

class Shape {
public:
    virtual ~Shape();
    Shape& operator=(const Shape&) = delete;

    virtual ShapeKind Kind() const = 0;
    virtual Bounds Extent() const = 0;

    // True when the point lies inside the shape or on its outline; a point holds no area.
    virtual bool IsPointIn(double x, double y) const = 0;
    bool IsPointIn(const Point& p) const;
    // Distance from (x, y) to the shape: 0 inside or on the outline.
    virtual double DistanceFrom(double x, double y) const = 0;

    // The points where the outlines of the two shapes cross. Empty when the outlines do not
    // meet, or meet only where the interiors do not (shapes drawn edge to edge); nothing when
    // either shape is a point.
    std::optional<std::vector<XY>> GetCrossings(const Shape& other) const;

    // The GEOS form used by the area predicates: valid, built once. Null for a point.
    const GEOSGeom_t* Geometry() const;

protected:
    Shape() = default;
    Shape(const Shape&) {}
    virtual GEOSGeom_t* BuildGeometry() const = 0;

private:
    mutable GEOSGeom_t* geometry_ = nullptr;
    mutable bool built_ = false;
};

using ShapePtr = std::shared_ptr<const Shape>;

class Point : public Shape {
public:
    Point(double x, double y) : x_(x), y_(y) {}
    Point(const Point& other) : Shape(other), x_(other.x_), y_(other.y_) {}
    ShapeKind Kind() const override { return ShapeKind::Point; }
    Bounds Extent() const override { return {x_, y_, x_, y_}; }
    bool IsPointIn(double, double) const override { return false; }
    double DistanceFrom(double x, double y) const override;
    double X() const { return x_; }
    double Y() const { return y_; }
    double DistanceTo(const Shape& shape) const { return shape.DistanceFrom(x_, y_); }

protected:
    GEOSGeom_t* BuildGeometry() const override { return nullptr; }

private:
    double x_, y_;
};

class Rectangle : public Shape {
public:
    // Edges in any order: the smaller x is the left, the larger y the top.
    Rectangle(double left, double top, double right, double bottom);
    Rectangle(const Rectangle& other);
    explicit Rectangle(const Bounds& b) : Rectangle(b.minX, b.maxY, b.maxX, b.minY) {}
    ShapeKind Kind() const override { return ShapeKind::Rectangle; }
    Bounds Extent() const override { return {left_, bottom_, right_, top_}; }
    bool IsPointIn(double x, double y) const override;
    double DistanceFrom(double x, double y) const override;
    double Left() const { return left_; }
    double Right() const { return right_; }
    double Top() const { return top_; }
    double Bottom() const { return bottom_; }
    double Width() const { return right_ - left_; }
    double Height() const { return top_ - bottom_; }
    Point Center() const { return Point((left_ + right_) / 2, (top_ + bottom_) / 2); }

protected:
    GEOSGeom_t* BuildGeometry() const override;

private:
    double left_, top_, right_, bottom_;
};

class Ellipse : public Shape {
public:
    Ellipse(double centerX, double centerY, double width, double height);
    ShapeKind Kind() const override { return ShapeKind::Ellipse; }
    Bounds Extent() const override;
    bool IsPointIn(double x, double y) const override;
    double DistanceFrom(double x, double y) const override;
    Point Center() const { return Point(cx_, cy_); }
    double Width() const { return width_; }
    double Height() const { return height_; }
    // The 61-point closed rim that stands for the ellipse when it is stored and tested:
    // point j at (j + 0.25) x 6 degrees, the last point repeating the first.
    const std::vector<XY>& Rim() const { return rim_; }

protected:
    GEOSGeom_t* BuildGeometry() const override;

private:
    double cx_, cy_, width_, height_;
    std::vector<XY> rim_;
};

// Parts are rings of points, closing point optional. A part lying inside another part is a
// hole of it whatever the direction of its ring (nesting alternates: an island in a hole is
// an outer ring again).
class Polygon : public Shape {
public:
    explicit Polygon(std::vector<std::vector<XY>> parts);
    ShapeKind Kind() const override { return ShapeKind::Polygon; }
    Bounds Extent() const override { return extent_; }
    bool IsPointIn(double x, double y) const override;
    double DistanceFrom(double x, double y) const override;
    const std::vector<std::vector<XY>>& Parts() const { return parts_; }
    bool IsHole(size_t part) const { return Depth(part) % 2 == 1; }
    // Outer rings minus holes, positive when the first outer ring runs counter-clockwise.
    double Area() const { return area_; }
    // True when the parts as they stand make a valid polygon to GEOS: every part a ring of at
    // least three distinct points that neither crosses nor touches itself, holes inside their
    // outer ring. A point repeated next to itself is allowed. Geometry() repairs what is not.
    bool IsValid() const;

protected:
    GEOSGeom_t* BuildGeometry() const override;

private:
    // The outer rings with their holes as drawn, not repaired; null when no part is a ring.
    GEOSGeom_t* DrawnGeometry() const;
    int Depth(size_t part) const { return part < depth_.size() ? depth_[part] : 0; }

    std::vector<std::vector<XY>> parts_;
    // For each part of a polygon of several: how many other parts hold it, and the innermost
    // part holding it (-1 for none). Empty for a single part.
    std::vector<int> depth_;
    std::vector<int> parent_;
    Bounds extent_;
    double area_ = 0;
};

}  // namespace map
