/*
 * Supports map editing by loading layer sets from disk, finding a field's selected records,
 * deriving scale and area figures, and bringing sprayer inputs within bounds. A selection is
 * resolved in two steps, first the workspace's current field and then that field's chosen entry,
 * and a null from either step reaches the caller. Loading and the file checks build their paths
 * through the same helper, so they look at the same set. No state is kept here between calls.
 */
#include "tessaryn/gis/modMapEdit.h"

#include <cmath>
#include <utility>

#include "platform/forms/Numbers.h"
#include "tessaryn/workspace/modProgramFolder.h"
#include "tessaryn/workspace/modWorkspace.h"

namespace modMapEdit {

map::Symbol LayerSymbol(int16_t SymbolType, int16_t Style, int16_t Size, uint32_t Color) {
    map::Symbol symbol;
    symbol.SymbolType = SymbolType;
    symbol.Style = Style;
    symbol.Size = Size;
    symbol.Color = Color;
    // Only fill symbols get an outline; the outline colour is set for every type but matters only
    // where the outline is on.
    symbol.Outline = SymbolType == map::SymbolTypes::Fill;
    symbol.OutlineColor = 0;
    return symbol;
}

std::shared_ptr<map::Layer> MakeCanvas() {
    // The ring repeats its first point to close itself, and the single shape pairs with the single
    // record below.
    auto square = std::make_shared<map::Polygon>(
        std::vector<std::vector<map::XY>>{{{0, 0}, {0, 1000}, {1000, 1000}, {1000, 0}, {0, 0}}});
    return map::Layer::Make(CanvasLayer.lName, {"Id", "Name"}, {square}, {{1.0, std::string("blank")}});
}

std::filesystem::path LayerFileBase(const std::string& fname) {
    return modProgramFolder::ShapeFolderPath() / fname;
}

map::LayerOutcome LoadLayerFile(const std::string& fname) {
    const std::filesystem::path base = LayerFileBase(fname);
    map::LayerOutcome outcome = map::Layer::Load(base);
    // Only the canvas set has a substitute, and only when neither of its files is found. A canvas
    // set that exists but does not load keeps its failure, so damaged data is not hidden behind a
    // blank square.
    if (!outcome.layer && fname == CanvasLayer.lName) {
        std::error_code error;
        const bool gone = !std::filesystem::exists(base.string() + ".shp", error) &&
                          !std::filesystem::exists(base.string() + ".dbf", error);
        if (gone) return {MakeCanvas(), {}};
    }
    return outcome;
}

// Returns a sentence only for a set name the layer list knows whose table exists without its
// shapefile; a set with both files missing gives an empty string. Both letter cases are tried
// because file names can be case-sensitive.
std::string ShapesGone(const std::string& fname) {
    const std::string base = LayerFileBase(fname).string();
    std::error_code error;
    auto there = [&](const char* lower, const char* upper) {
        return std::filesystem::exists(base + lower, error) || std::filesystem::exists(base + upper, error);
    };
    if (!modMapLayers::EntityOfSetName(fname) || there(".shp", ".SHP") || !there(".dbf", ".DBF")) return {};
    return "The shapefile set " + base + " has no shapefile " + base + ".shp.";
}

// Empty means readable. A successful load is not enough, so the shapefile's presence is tested as
// well; the in-memory canvas passes because its table is absent too.
std::string SetUnreadable(const std::string& fname) {
    const map::LayerOutcome read = LoadLayerFile(fname);
    return read.layer ? ShapesGone(fname) : read.message;
}

const WeedMapRecord* SelectedWeedMap(const FieldRecord& field) {
    return modWorkspace::CountedEntry(field.Weeds, field.Weeds_Count, field.Weeds_Selected);
}

// The as_const call picks the const overload; without it this function would call itself
// endlessly. Casting const away is valid because the caller's field is not const.
WeedMapRecord* SelectedWeedMap(FieldRecord& field) {
    return const_cast<WeedMapRecord*>(SelectedWeedMap(std::as_const(field)));
}

const SprayerGridRecord* SelectedSprayerGrid(const FieldRecord& field) {
    return modWorkspace::CountedEntry(field.Sprayers, field.Sprayers_Count, field.Sprayers_Selected);
}

SprayerGridRecord* SelectedSprayerGrid(FieldRecord& field) {
    return const_cast<SprayerGridRecord*>(SelectedSprayerGrid(std::as_const(field)));
}

const UnitSetRecord* SelectedUnitSet(const FieldRecord& field) {
    return modWorkspace::CountedEntry(field.Units, field.Units_Count, field.Units_Selected);
}

UnitSetRecord* SelectedUnitSet(FieldRecord& field) {
    return const_cast<UnitSetRecord*>(SelectedUnitSet(std::as_const(field)));
}

const WeedMapRecord* CurrentWeedMap(const modWorkspace::WorkspaceState& state) {
    const FieldRecord* field = modWorkspace::CurrentFieldRecord(state);
    return field ? SelectedWeedMap(*field) : nullptr;
}

WeedMapRecord* CurrentWeedMap(modWorkspace::WorkspaceState& state) {
    return const_cast<WeedMapRecord*>(CurrentWeedMap(std::as_const(state)));
}

const SprayerGridRecord* CurrentSprayerGrid(const modWorkspace::WorkspaceState& state) {
    const FieldRecord* field = modWorkspace::CurrentFieldRecord(state);
    return field ? SelectedSprayerGrid(*field) : nullptr;
}

SprayerGridRecord* CurrentSprayerGrid(modWorkspace::WorkspaceState& state) {
    return const_cast<SprayerGridRecord*>(CurrentSprayerGrid(std::as_const(state)));
}

const UnitSetRecord* CurrentUnitSet(const modWorkspace::WorkspaceState& state) {
    const FieldRecord* field = modWorkspace::CurrentFieldRecord(state);
    return field ? SelectedUnitSet(*field) : nullptr;
}

UnitSetRecord* CurrentUnitSet(modWorkspace::WorkspaceState& state) {
    return const_cast<UnitSetRecord*>(CurrentUnitSet(std::as_const(state)));
}

// Field size per unit of map area: size 80 over shapes of area 20 gives 4. A field without shapes
// gets the neutral 1, while shapes without a positive area give no value, which avoids dividing by
// zero.
std::optional<double> SizeMult(const FieldRecord& field) {
    if (field.Shapes.Count() == 0) return 1.0;
    const double area = modWorkspace::TotalArea(field.Shapes);
    if (!(area > 0)) return std::nullopt;
    return field.Size / area;
}

double OutsideUnitsSize(const FieldRecord& field, const UnitSetRecord& units) {
    double size = field.Size;
    const size_t count = modWorkspace::CountedEntries(units.Polys, units.UnitsPolysCount);
    // Starts at 1, so entry 0 is not subtracted: a field of 100 with entries 40, 25 and 15 leaves
    // 60.
    for (size_t k = 1; k < count; ++k) size -= units.Polys[k].Size;
    return size;
}

int GetShapeCount(const modWorkspace::WorkspaceState& state, int16_t EditType, std::string_view width,
                  std::string_view length, std::string_view rowDir) {
    // Answered before the field lookup, so a sprayer grid needs no current field; it counts as one
    // shape once all three texts parse as numbers.
    if (EditType == HiddenMap::EditTypeSprayerGrid)
        return forms::ParseNumber(width) && forms::ParseNumber(length) && forms::ParseNumber(rowDir) ? 1 : 0;
    const FieldRecord* field = modWorkspace::CurrentFieldRecord(state);
    if (!field) return 0;
    if (EditType == HiddenMap::EditTypeField) return field->Shapes.Count();
    if (EditType == HiddenMap::EditTypeWeedMap) {
        const WeedMapRecord* weeds = SelectedWeedMap(*field);
        return weeds ? weeds->Shapes.Count() : 0;
    }
    if (EditType == HiddenMap::EditTypeUnitSet) {
        const UnitSetRecord* units = SelectedUnitSet(*field);
        return units ? units->Shapes.Count() : 0;
    }
    return 0;
}

SprayerInputs CheckSprayerInputs(double width, double length, int16_t GridDivide, int32_t PatchGridMax, double Size,
                                 int32_t MinRowLength) {
    SprayerInputs out{width, length, MinRowLength};
    // The width must be settled first, because the row length below is divided by it; the floor of
    // 5 keeps that divisor above zero.
    if (out.width < GridDivide) out.width = GridDivide;
    if (out.length < GridDivide) out.length = GridDivide;
    if (out.width < 5) out.width = 5;
    // The shortest row that keeps the field's grid cells within PatchGridMax, raised to the next
    // multiple of 5 above it.
    if (PatchGridMax != 0) {
        const auto nearest = forms::RoundToLong(Size * 43560 / (out.width * PatchGridMax));
        // With size 40, width 30 and PatchGridMax 1000, 58.08 rounds to 58 and becomes 60. An
        // exact 60 becomes 65, since one step is always added. If either rounding gives no value,
        // the length and the passed minimum stay as they are.
        const auto raised = nearest ? forms::RoundToLong((std::floor(*nearest / 5.0) + 1) * 5) : std::nullopt;
        if (raised) {
            out.MinRowLength = *raised;
            if (out.length < out.MinRowLength) out.length = out.MinRowLength;
        }
    }
    if (GridDivide != 0) {
        // Whole multiples of the grid cell, the remainder of the division dropped.
        auto cut = [GridDivide](double value) {
            // Rounding comes before the integer division, so 29.6 with a cell of 10 gives 30, not
            // 20, while 34 gives 30.
            const auto whole = forms::RoundToLong(value);
            return whole ? static_cast<double>(*whole / GridDivide * GridDivide) : value;
        };
        out.width = cut(out.width);
        out.length = cut(out.length);
    }
    return out;
}

}  // namespace modMapEdit
