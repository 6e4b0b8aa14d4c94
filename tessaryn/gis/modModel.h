#pragma once
#include <cstdint>
#include <string>

#include "platform/files/FileJournal.h"
#include "platform/map/Map.h"
#include "platform/map/Shape.h"
#include "tessaryn/gis/ShapeFileTools.h"
#include "tessaryn/workspace/ShapeCollection.h"
#include "tessaryn/workspace/modWorkspace.h"
#include "tessaryn/workspace/StepOutcome.h"

struct SetCompanion;

// The drawn layers (field boundary, weed map, management-unit set) between the workspace's
// shape collections and their shapefile sets in the folder Shape.
namespace modModel {

// The map window's edit types of the layers written here.
constexpr int16_t EditTypeField = 2;
constexpr int16_t EditTypeWeedMap = 3;
constexpr int16_t EditTypeUnitSet = 5;

// The polygon record that stands for a shape in a shapefile, every ring closed: an ellipse by
// its 61 rim points, a rectangle by five points from its top-left corner clockwise, a polygon
// part by part with each part's first point repeated after it. Outer rings run clockwise and
// holes (parts inside another part) counter-clockwise, each from its own first point.
ShapeFileTools::PolygonRecord PolygonFromShape(const map::Shape& shape);

// Writes the shapes as the polygon set Shape/BaseName with its attribute table (Id, Name,
// Area in acres by the current field's SizeMult, PatchId for a weed map, MUid for a unit
// set, ...), one record per shape in order. The set replaces the old one only once complete;
// an empty collection gives an empty set. A failure is not ok, with its "GIS Error" box, the
// old set kept. A companion's file lands with the set or not at all; the hook is the set's
// journal's (PolygonSetWriter::Commit).
StepOutcome WritePolygonShapes(const modWorkspace::WorkspaceState& state, const std::string& BaseName,
                               const ShapeCollection& Shapes, int16_t EditType, const SetCompanion* with = nullptr,
                               const files::JournalHook& hook = {});

// Appends the shape of every record of the layer named lName of the map, in record order;
// records without a shape are passed over, and a map without such a layer adds nothing.
void CollectLayerShapes(ShapeCollection& Shapes, const std::string& lName, const map::Map& mapMain);

}  // namespace modModel
