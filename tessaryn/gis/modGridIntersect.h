#pragma once
#include <string>

#include "platform/map/Map.h"
#include "tessaryn/workspace/CancelToken.h"
#include "tessaryn/workspace/StepOutcome.h"
#include "tessaryn/workspace/modWorkspace.h"

// The model grid marked with the weed patches and management units that touch its cells and
// cut down to the cells under the field, in place of the grid's own set in the folder Shape.
namespace modGridIntersect {

// Works on the layers "Field", "Weed" and "Unit" of the map and loads the set
// Shape/GridName as the grid layer (tag 10, green fill). Every grid cell under the first
// field shape is written, with its Id and CellId, to Shape/GridName + "Tmp" (table Id,
// CellId, MUid, PatchId): PatchId the mask of bit 0 and bit p - 1 for each patch p that
// shares area with the cell, MUid the unit of the later unit set shape holding it (1 for
// none, or when the current field has no unit set chosen). The "Tmp" set is then copied
// over the grid's set and the grid layer leaves the map.
//
// Not ok after a failure (with its "GIS Error" box, the grid's set unchanged), a cancel
// through the cancel token, or without a box when the workspace has no field or the map no "Field" or
// "Weed" layer.
StepOutcome CalculateGridIntersect(const modWorkspace::WorkspaceState& state, const std::string& GridName,
                                   map::Map& mapMain, const CancelToken& cancel);

}  // namespace modGridIntersect
