/*
 * Rewrites a grid's shapefile set so that it holds just the cells under the field, each with its
 * weed patch mask and management unit. The grid is loaded afresh from disk, and the weed and unit
 * layers are searched against it to fill two arrays indexed by cell Id. The cells found under the
 * first field shape are then written with those marks to a temporary set, which is finally copied
 * over the grid's own. Every stage returns a Step, and anything but Go ends the run at once. The
 * work shares the event queue with the user interface, so a cancel can arrive between records.
 */
#include "tessaryn/gis/modGridIntersect.h"

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <variant>
#include <vector>

#include "platform/forms/EventQueue.h"
#include "platform/forms/Numbers.h"
#include "platform/files/StagingNames.h"
#include "tessaryn/gis/PolygonSetWriter.h"
#include "tessaryn/gis/modGrids.h"
#include "tessaryn/gis/modMapLayers.h"
#include "tessaryn/workspace/modProgramFolder.h"
#include "tessaryn/workspace/modWorkspace.h"

namespace modGridIntersect {
namespace {

namespace fs = std::filesystem;

// How a step ended: go on, stop without a word (a cancel or a missing layer), or fail with
// the description shown after "Error = ".
struct Step {
    // Go is the default, so an empty Step means success.
    enum Kind { Go, Stop, Fail } kind = Go;
    std::string description;
};
const Step kGo{};
const Step kStop{Step::Stop, {}};
Step Failed(std::string description) { return {Step::Fail, std::move(description)}; }

// Yields to the event queue; false when Cancel has set AbortRun.
bool Yield(const CancelToken& cancel) {
    // Handling events here is what lets a cancel arrive at all, so the flag is read after them.
    // Long loops must call this regularly.
    forms::DoEventsThrottled();
    return !cancel.AbortRun;
}

// A field value as a number: numeric text is read, True is -1 as the old runtime had it.
std::optional<double> NumberOf(const map::Value& value) {
    // A null value or a shape has no number, which callers report as a bad field value.
    if (const auto* d = std::get_if<double>(&value)) return *d;
    if (const auto* s = std::get_if<std::string>(&value)) return forms::ParseNumber(*s);
    if (const auto* b = std::get_if<bool>(&value)) return *b ? -1.0 : 0.0;
    return std::nullopt;
}

std::string Shown(const map::Value& value) {
    if (const auto* d = std::get_if<double>(&value)) return forms::GeneralForm(*d);
    if (const auto* s = std::get_if<std::string>(&value)) return "\"" + *s + "\"";
    if (const auto* b = std::get_if<bool>(&value)) return *b ? "True" : "False";
    return "Null";
}

// The pointer does not own the shape, and the local value is released on return. Use it only while
// the record set still holds that shape.
const map::Shape* ShapeOf(const map::RecordSet& records) {
    const map::Value value = records.FieldValue("Shape");
    const auto* shape = std::get_if<map::ShapePtr>(&value);
    return shape && *shape ? shape->get() : nullptr;
}

// Loads Shape/GridName on top of the map as the grid layer: tag 10, green fill, visible.
Step LoadGridLayer(const std::string& GridName, map::Map& mapMain) {
    const fs::path folder = modProgramFolder::ShapeFolder();
    if (folder.empty())
        return Failed("the folder Shape under " + modProgramFolder::ProgramFolder().string() + " could not be made.");
    map::LayerOutcome loaded = map::Layer::Load(folder / GridName);
    if (!loaded.layer) return Failed(loaded.message);
    // Intersect looks the layer up again by this name.
    loaded.layer->name = GridName;
    loaded.layer->tag = 10;
    loaded.layer->symbol = map::Symbol{2, 8, 2, 0xFF00, true, 0};
    loaded.layer->visible = true;
    mapMain.AddLayer(loaded.layer);
    return kGo;
}

void RemoveLayer(const std::string& lName, map::Map& mapMain) { mapMain.RemoveLayer(mapMain.FindLayer(lName)); }

// Per grid record, indexed by the cell's Id from 1 to n: the patch mask and the unit number.
struct CellMarks {
    // One slot more than there are cells, so that an Id from 1 to n is used directly as the index;
    // slot 0 stays unused. A 0 in either array means that nothing has marked the cell.
    explicit CellMarks(int n) : mask(static_cast<size_t>(n) + 1, 0), unit(static_cast<size_t>(n) + 1, 0) {}
    int Count() const { return static_cast<int>(mask.size()) - 1; }
    std::vector<int32_t> mask;
    std::vector<int16_t> unit;
};

// The Id of the current grid record, which must lie in 1 to n.
Step GridId(const map::RecordSet& cells, const CellMarks& marks, int32_t& id) {
    const map::Value value = cells.FieldValue("Id");
    const std::optional<double> number = NumberOf(value);
    const std::optional<int32_t> whole = number ? forms::RoundToLong(*number) : std::nullopt;
    // This range check is what protects the indexing of both arrays, so each Id must pass through
    // here first. With 100 cells, 0 and 101 are both refused, as is an Id that is null or not
    // numeric.
    if (!whole || *whole < 1 || *whole > marks.Count())
        return Failed("the grid cell Id " + Shown(value) + " lies outside 1 to " + std::to_string(marks.Count()) + ".");
    id = *whole;
    return kGo;
}

// The bit of weed patch p: 2 ^ (p - 1) as a 32-bit whole number, so nothing for p below 1.
Step PatchBit(const map::RecordSet& patches, int32_t& bit) {
    const map::Value value = patches.FieldValue("PatchId");
    const std::optional<double> number = NumberOf(value);
    const std::optional<int32_t> p = number ? forms::RoundToLong(*number) : std::nullopt;
    if (!p) return Failed("the weed patch PatchId " + Shown(value) + " is not a 32-bit whole number.");
    // Patch 32 would need the sign bit of the 32-bit number.
    if (*p > 31)
        return Failed("the weed patch number " + std::to_string(*p) +
                      " is above 31, the last that the 32-bit patch mask holds.");
    // Patch 3 gives 1 << 2 = 4, and patch 31 gives 1 << 30 = 1073741824.
    bit = *p >= 1 ? int32_t(1) << (*p - 1) : 0;
    return kGo;
}

Step MarkPatches(const map::Layer& grid, const map::Layer& weed, CellMarks& marks, const CancelToken& cancel) {
    map::RecordSet patches = weed.Records();
    for (patches.MoveFirst(); !patches.AtEnd(); patches.MoveNext()) {
        if (!Yield(cancel)) return kStop;
        const map::Shape* shape = ShapeOf(patches);
        // A patch without a shape is passed over before its PatchId is read, so a bad number there
        // does not end the run.
        if (!shape) continue;
        int32_t bit = 0;
        if (Step s = PatchBit(patches, bit); s.kind != Step::Go) return s;
        map::RecordSet cells = grid.SearchShape(*shape);
        for (cells.MoveFirst(); !cells.AtEnd(); cells.MoveNext()) {
            int32_t id = 0;
            if (Step s = GridId(cells, marks, id); s.kind != Step::Go) return s;
            // The bits add up over overlapping patches, and the lowest bit is set for every cell
            // found. A cell under patches 2 and 3 ends with 2 | 4 | 1 = 7.
            marks.mask[id] |= bit | 1;
        }
    }
    return kGo;
}

Step MarkUnits(const map::Layer& grid, const map::Layer& units, CellMarks& marks, const CancelToken& cancel) {
    map::RecordSet polys = units.Records();
    for (polys.MoveFirst(); !polys.AtEnd(); polys.MoveNext()) {
        if (!Yield(cancel)) return kStop;
        // The unit number is checked before the shape, so a bad Muid fails the run even on a
        // record that has no shape.
        const map::Value value = polys.FieldValue("Muid");
        const std::optional<double> number = NumberOf(value);
        const std::optional<int16_t> m = number ? forms::RoundToInteger(*number) : std::nullopt;
        if (!m) return Failed("the management unit MUid " + Shown(value) + " is not a 16-bit whole number.");
        const map::Shape* shape = ShapeOf(polys);
        if (!shape) continue;
        map::RecordSet cells = grid.SearchShape(*shape);
        for (cells.MoveFirst(); !cells.AtEnd(); cells.MoveNext()) {
            int32_t id = 0;
            if (Step s = GridId(cells, marks, id); s.kind != Step::Go) return s;
            // Assigned, not combined: where units overlap, the later record wins.
            marks.unit[id] = *m;
            // One unit can cover many cells, so a cancel is looked for at each cell as well as at
            // each unit.
            if (!Yield(cancel)) return kStop;
        }
    }
    return kGo;
}

// Writes the grid cells under the first field shape, with their marks, as the "Tmp" set.
Step WriteCellsUnderField(const map::Layer& grid, const map::Layer& field, const CellMarks& marks, const CancelToken& cancel,
                          const fs::path& tmpBase) {
    map::RecordSet first = field.Records();
    first.MoveFirst();
    // The shape belongs to the records in first, which therefore has to stay alive through the
    // search.
    const map::Shape* boundary = ShapeOf(first);
    if (!boundary) return Failed("the first record of the layer Field has no shape.");
    map::RecordSet cells = grid.SearchShape(*boundary);

    // The writer removes its unfinished files when it goes out of scope, so the early returns
    // below need no clean-up of their own.
    PolygonSetWriter writer(tmpBase);
    CDBaseRecordSet& table = writer.Table();
    // The fields must all be defined before Create makes the table. Ten digits for PatchId hold
    // the largest mask, 2147483647.
    const bool defined = table.AddField("Id", 'N', 8, 0) && table.AddField("CellId", 'N', 5, 0) &&
                         table.AddField("MUid", 'N', 3, 0) && table.AddField("PatchId", 'N', 10, 0);
    if (!defined) return Failed(writer.Named(table.LastError()));
    if (!writer.Create()) return Failed(writer.Error());
    writer.Polygons().reserve(cells.Count());

    int32_t count = 0;
    std::string fault;
    for (cells.MoveFirst(); !cells.AtEnd(); cells.MoveNext()) {
        if (!Yield(cancel)) return kStop;
        int32_t id = 0;
        if (Step s = GridId(cells, marks, id); s.kind != Step::Go) return s;
        const map::Value cellValue = cells.FieldValue("CellId");
        const std::optional<double> number = NumberOf(cellValue);
        const std::optional<int16_t> cellId = number ? forms::RoundToInteger(*number) : std::nullopt;
        if (!cellId)
            return Failed("the CellId " + Shown(cellValue) + " of grid cell " + std::to_string(id) +
                          " is not a whole number up to 32767.");
        const map::Shape* shape = ShapeOf(cells);
        if (!shape) continue;
        // A cell that no unit marked, or that was marked with unit 0, is written as unit 1.
        const int16_t unit = marks.unit[id] != 0 ? marks.unit[id] : int16_t(1);
        // The mask gets its lowest bit here too, so a cell that no patch touched is written as 1,
        // not 0. A false result with an empty fault only leaves the cell out; a fault with text
        // ends the run.
        if (!modGrids::AddCellRecord(writer.Polygons(), count, table, *shape, id, marks.mask[id] | 1, unit, *cellId,
                                     fault) &&
            !fault.empty())
            return Failed(writer.Named(fault));
    }
    // Checked before Commit, so that an empty result never becomes a finished set.
    if (count == 0) return Failed("no grid cell lies under the field");
    if (!writer.Commit()) return Failed(writer.Error());
    return kGo;
}

Step Intersect(const modWorkspace::WorkspaceState& state, const std::string& GridName, map::Map& mapMain,
               const CancelToken& cancel) {
    if (state.Fields_Count <= 0) return kStop;
    // The old layer goes first, so that the lookup by name below finds the one just loaded.
    RemoveLayer(GridName, mapMain);
    if (Step s = LoadGridLayer(GridName, mapMain); s.kind != Step::Go) return s;
    const int fieldIndex = mapMain.FindLayer(modMapLayers::FieldLayer.lName);
    const int gridIndex = mapMain.FindLayer(GridName);
    if (fieldIndex < 0 || gridIndex < 0) return kStop;
    // Copies share the layers' records and search trees and outlive a change of the map.
    const map::Layer field = mapMain.LayerAt(fieldIndex), grid = mapMain.LayerAt(gridIndex);

    // Sized by the record count, so the grid's Ids must run within 1 to that count.
    CellMarks marks(grid.RecordCount());
    if (!Yield(cancel)) return kStop;
    // Looked up after the yield, because events handled there may have changed the map's layers
    // and their indexes.
    const int weedIndex = mapMain.FindLayer(modMapLayers::WeedLayer.lName);
    if (weedIndex < 0) return kStop;
    if (Step s = MarkPatches(grid, mapMain.LayerAt(weedIndex), marks, cancel); s.kind != Step::Go) return s;

    const int unitIndex = mapMain.FindLayer(modMapLayers::UnitLayer.lName);
    const FieldRecord* current = modWorkspace::CurrentFieldRecord(state);
    // Units are optional, unlike the weed layer: when there are none to read, the marks stay 0 and
    // the cells are written as unit 1.
    if (unitIndex >= 0 && current && current->Units_Selected >= 0)
        if (Step s = MarkUnits(grid, mapMain.LayerAt(unitIndex), marks, cancel); s.kind != Step::Go) return s;

    const fs::path gridBase = modProgramFolder::ShapeFolder() / GridName;
    // The result goes to a set of its own, so the grid's files stay as they were until the new set
    // is complete.
    const fs::path tmpBase = files::StagingName(files::Staging::IntersectionSet, gridBase);
    if (Step s = WriteCellsUnderField(grid, field, marks, cancel, tmpBase); s.kind != Step::Go) return s;

    // The layer leaves the map before its files are replaced. It is not loaded again here, so a
    // caller that wants the new grid shown has to add it.
    RemoveLayer(GridName, mapMain);
    mapMain.Refresh();
    // The last point at which a cancel counts, and it leaves the grid's files unchanged. After the
    // copy, events are handled but the flag is no longer read.
    if (!Yield(cancel)) return kStop;
    if (std::string fault = CopyPolygonSet(tmpBase, gridBase); !fault.empty()) return Failed(fault);
    forms::DoEventsThrottled();
    return kGo;
}

}  // namespace

StepOutcome CalculateGridIntersect(const modWorkspace::WorkspaceState& state, const std::string& GridName,
                                   map::Map& mapMain, const CancelToken& cancel) {
    const Step done = Intersect(state, GridName, mapMain, cancel);
    // Only a failure gets a message. A stop returns a plain false outcome, so a cancel or a
    // missing layer passes without a word.
    if (done.kind == Step::Fail)
        return StepFailure("Could not Calculate Grid Intersect \r\nError = " + done.description, forms::Icon::Exclamation,
                           "GIS Error");
    return {done.kind == Step::Go};
}

}  // namespace modGridIntersect
