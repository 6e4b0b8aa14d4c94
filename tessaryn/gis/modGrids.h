#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/files/FileJournal.h"
#include "platform/map/Shape.h"
#include "tessaryn/gis/CDBaseRecordSet.h"
#include "tessaryn/gis/ShapeFileTools.h"
#include "tessaryn/workspace/CancelToken.h"
#include "tessaryn/workspace/modWorkspace.h"
#include "tessaryn/workspace/StepOutcome.h"

struct SetCompanion;

// The turned rectangular grids laid over a field and stored as polygon sets in the folder
// Shape: the sprayer grid (one cell per boom width and row length) and the model grid (every
// sprayer cell cut into square cells of GridDivide feet).
//
// Both lay cell positions in a square about the extent's centre and one row of positions
// below it (numbered after the others), turn every cell clockwise by rotation degrees about
// that centre and keep a cell when one of its turned corners lies in the extent; a cell that
// crosses the extent with no corner inside is dropped, and the part it held has no cell.
// Widths and lengths are feet; the current field's SizeMult gives the scale.
namespace modGrids {

// Writes Shape/baseName: table Id (kept count + 1), PatchId "", Area (acres of one cell),
// MuId (= Id). No cell kept gives an empty set. A failure is not ok, with its "GIS Error" box,
// the old set kept. A grid of more than 1,000,000 positions in its square, or one whose width or
// length is too small to move a coordinate, is such a failure, found before any loop. A
// companion's file lands with the set or not at all; the hook is the set's journal's.
StepOutcome WriteSprayerGrid(const modWorkspace::WorkspaceState& state, const std::string& baseName, double width,
                             double length, int16_t rotation, const map::Rectangle& extent,
                             const SetCompanion* with = nullptr, const files::JournalHook& hook = {});

// Writes Shape/baseName: table Id (kept count), CellId (the sprayer position counted from 1,
// plus 1), MuId 1, PatchId "1"; within a position the cells run column by column, each from
// bottom to top. Not ok after a failure (with its "GIS Error" box), no cell kept (an empty set
// written, and the box), or a cancel through the token (cancelled, no box); the old set is kept
// after a failure or a cancel. More than 10,000,000 cells in the square of positions, or a
// measure too small to move a coordinate, is a failure found before any loop.
StepOutcome WriteModelGrid(const modWorkspace::WorkspaceState& state, const std::string& baseName, double width,
                           double length, int16_t rotation,
                           const map::Rectangle& extent, const CancelToken& cancel);

// The CellId WriteModelGrid would give its last cell over the extent (field's SizeMult and
// gridDivide as the grid takes them from the state): the highest of a cell it keeps, or with a
// boundary, of a kept cell that shares area with it (the cells CalculateGridIntersect takes); 0
// when there is none. Found by the grid's own loops, from the last position back, without
// writing. Nothing when the grid would be refused before its loops.
std::optional<int64_t> HighestCellId(const FieldRecord& field, int16_t gridDivide, double width, double length,
                                     int16_t rotation, const map::Rectangle& extent, const map::Shape* boundary);

// Appends the first part of the polygon, closed by its first point, to polygons and one
// record (Id, PatchId, MUid, CellId) to the table made by MakeNew; count counts the records.
// False, changing nothing, when the part has no points (fault empty) or the table refuses
// the record (fault holds the sentence).
bool AddCellRecord(std::vector<ShapeFileTools::PolygonRecord>& polygons, int32_t& count, CDBaseRecordSet& dbf,
                   const map::Shape& shape, int32_t id, int32_t patchBits, int16_t muId, int16_t cellId,
                   std::string& fault);

}  // namespace modGrids
