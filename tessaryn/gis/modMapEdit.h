#pragma once
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/map/Layer.h"
#include "tessaryn/gis/HiddenMap.h"
#include "tessaryn/gis/modMapLayers.h"
#include "tessaryn/workspace/StepOutcome.h"
#include "tessaryn/workspace/WorkspaceRecords.h"
#include "tessaryn/workspace/modWorkspace.h"

// What the map window computes without a widget: the layers it loads with their names, files
// and symbols, the values derived when an edit is saved, and the corrections of a sprayer
// grid's inputs.
namespace modMapEdit {

// The active tool of the map window.
constexpr int16_t ToolSelect = 4;
constexpr int16_t ToolPolygon = 5;
constexpr int16_t ToolCircle = 6;
constexpr int16_t ToolRectangle = 7;
constexpr int16_t ToolSplit = 10;

// The drawn layers, their symbols and files, as every map shows them.
using modMapLayers::CanvasLayer;
using modMapLayers::FieldLayer;
using modMapLayers::GridLayer;
using modMapLayers::LayerPosition;
using modMapLayers::RGB;
using modMapLayers::SprayerLayer;
using modMapLayers::UnitLayer;
using modMapLayers::WeedLayer;
using modMapLayers::FieldFileName;
using modMapLayers::SprayerFileName;
using modMapLayers::UnitFileName;
using modMapLayers::WeedFileName;

// The symbol of a layer: a fill always gets a black outline.
map::Symbol LayerSymbol(int16_t SymbolType, int16_t Style, int16_t Size, uint32_t Color);

// The canvas shown when no field is chosen, as the program ships it: one square of 1,000 map
// units a side with the record Id 1, Name "blank".
std::shared_ptr<map::Layer> MakeCanvas();

// The set fname of the folder Shape: its path without extension.
std::filesystem::path LayerFileBase(const std::string& fname);

// Reads the set fname of the folder Shape as a layer. The canvas is made in memory when its
// files are gone, so that it always loads.
map::LayerOutcome LoadLayerFile(const std::string& fname);

// The sentence of an entity's set whose shapefile is gone beside its table, which LoadLayerFile
// reads as a set without shapes: every Save writes the shapefile, so its shapes were lost, not
// none. Empty for any other set.
std::string ShapesGone(const std::string& fname);

// Why the set fname of an entity cannot be read (LoadLayerFile's message, or ShapesGone's);
// empty when it can.
std::string SetUnreadable(const std::string& fname);

// The entities of the current field chosen in the workspace; null when there is none.
WeedMapRecord* SelectedWeedMap(FieldRecord& field);
const WeedMapRecord* SelectedWeedMap(const FieldRecord& field);
SprayerGridRecord* SelectedSprayerGrid(FieldRecord& field);
const SprayerGridRecord* SelectedSprayerGrid(const FieldRecord& field);
UnitSetRecord* SelectedUnitSet(FieldRecord& field);
const UnitSetRecord* SelectedUnitSet(const FieldRecord& field);
// The same of the current field; null without a current field.
WeedMapRecord* CurrentWeedMap(modWorkspace::WorkspaceState& state);
const WeedMapRecord* CurrentWeedMap(const modWorkspace::WorkspaceState& state);
SprayerGridRecord* CurrentSprayerGrid(modWorkspace::WorkspaceState& state);
const SprayerGridRecord* CurrentSprayerGrid(const modWorkspace::WorkspaceState& state);
UnitSetRecord* CurrentUnitSet(modWorkspace::WorkspaceState& state);
const UnitSetRecord* CurrentUnitSet(const modWorkspace::WorkspaceState& state);

// Acres per square map unit: the field's Size over the area of its boundary shapes, 1.0
// without shapes; nothing when the shapes have no area.
std::optional<double> SizeMult(const FieldRecord& field);
// The acres of the field outside the drawn units: Size less the Size of units 1 and up
// (negative when they add up to more than the field).
double OutsideUnitsSize(const FieldRecord& field, const UnitSetRecord& units);

// The number of shapes of the current field's entity that the edit type (HiddenMap's codes)
// edits, 0 without one; for a sprayer grid 1 when the three box texts are numbers, else 0.
int GetShapeCount(const modWorkspace::WorkspaceState& state, int16_t EditType, std::string_view width,
                  std::string_view length, std::string_view rowDir);

// The digits the sprayer grid's boxes take: its width and row length in feet, its rotation in
// degrees.
constexpr int SprayerMeasureDigits = 5;
constexpr int RowDirDigits = 3;

// The sprayer grid's width and row length as CheckSprayerInputs leaves them.
struct SprayerInputs {
    double width = 0;
    double length = 0;
    int32_t MinRowLength = 0;
};
// Corrects a sprayer grid's width and row length (feet, read as the boxes' leading numbers)
// for the grid cell size GridDivide, the most grid cells PatchGridMax and the field's Size in
// acres: each at least GridDivide, the width at least 5, the length at least the next multiple
// of 5 above the row length that keeps the field's cells within PatchGridMax, then both cut
// down to multiples of GridDivide. A step whose divisor is 0 is skipped; when the shortest row
// cannot be computed (PatchGridMax 0, a result beyond 32 bits) MinRowLength is kept and the
// length is not raised.
SprayerInputs CheckSprayerInputs(double width, double length, int16_t GridDivide, int32_t PatchGridMax, double Size,
                                 int32_t MinRowLength);

}  // namespace modMapEdit
