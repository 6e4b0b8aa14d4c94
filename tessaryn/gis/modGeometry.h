#pragma once
#include <cstdint>
#include <string>

#include "platform/map/Shape.h"
#include "tessaryn/gis/ShapeFileTools.h"

// Small geometry routines of the map editor, the layer writers and the grid builders.
namespace modGeometry {

// True when the two drawn shapes overlap or one lies inside the other. Two ellipses compare
// their centres' distance with their half widths; an ellipse and another shape test 61 points
// of the ellipse's rim and the distance from its centre; other shapes test their outlines'
// crossings, then whether the smaller (the first when equal) lies inside the larger. Shapes
// that only touch along an edge do not overlap.
bool ShapesOverlap(const map::Shape& ShapeA, const map::Shape& ShapeB);

// The two comma-separated id lists as one, sorted by the items' numeric values; when either
// is empty, the other with its blanks trimmed.
std::string MergeIdLists(const std::string& ListA, const std::string& ListB);

// The point turned about the centre by Degrees, counter-clockwise for a positive angle.
ShapeFileTools::ShapePoint RotatePoint(double X, double Y, double CenterX, double CenterY, int16_t Degrees);

// Appends (X, Y) after the first NumPoints points of the record and counts it; the parts are
// left alone.
void AddPolygonPoint(ShapeFileTools::PolygonRecord& Polygon, double X, double Y);

}  // namespace modGeometry
