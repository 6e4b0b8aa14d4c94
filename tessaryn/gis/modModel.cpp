/*
 * Carries drawn shapes from the workspace to polygon sets on disk, and from a map's layer into a
 * collection. For a write, the table's columns are defined first, then the set is created, then
 * each shape adds one polygon and one attribute record, and Commit comes last. Polygons and
 * attribute records belong together by their order alone, so neither may be added without the
 * other. Failures travel as text up to WritePolygonShapes, which makes the message box's outcome
 * from them.
 */
#include "tessaryn/gis/modModel.h"

#include <algorithm>
#include <variant>

#include "platform/forms/EventQueue.h"
#include "tessaryn/gis/PolygonSetWriter.h"
#include "tessaryn/gis/modGeometry.h"
#include "tessaryn/workspace/modProgramFolder.h"
#include "tessaryn/workspace/modWorkspace.h"

namespace modModel {
namespace {

using ShapeFileTools::PolygonRecord;

// Appends the ring followed by a repeat of its first point. Shapefile readers take a clockwise
// ring for an outer ring and a counter-clockwise one for a hole, so a ring drawn the other way
// is reversed from the same first point; a ring that runs the wanted way is kept as drawn, so
// rewriting a layer read back gives the same bytes.
void AddRing(PolygonRecord& record, std::vector<map::XY> ring, bool hole) {
    // A positive area means a counter-clockwise ring here. The ring must not be empty, since its
    // first point is read below.
    const double area = map::SignedArea(ring);
    if (hole ? area < 0 : area > 0) {
        // A ring closed already keeps its closing point last.
        const bool closed = ring.size() > 1 && ring.front() == ring.back();
        // An open ring A B C D keeps A in place and becomes A D C B; a closed one, A B C D A, is
        // reversed whole and still starts at A.
        std::reverse(ring.begin() + (closed ? 0 : 1), ring.end());
    }
    // Taken before the points are added, so it is the index of the ring's first point: two rings
    // of five points start at 0 and 5.
    record.Parts.push_back(static_cast<int32_t>(record.Points.size()));
    for (const map::XY& p : ring) record.Points.push_back({p.x, p.y});
    record.Points.push_back({ring.front().x, ring.front().y});
}

// The attribute record of shape k (from 1) of the set.
bool WriteAttributes(CDBaseRecordSet& table, int k, const std::string& BaseName, double area, int16_t EditType) {
    // Numbers run one ahead of the shapes: shape 1 gets Id 2, and the same 2 as PatchId in a weed
    // map or as MUid in a unit set. In other sets PatchId is empty and MUid is 1.
    const std::string number = std::to_string(k + 1);
    // The chain stops at the first call that fails, and WriteSet then reads the table's LastError.
    return table.AddNew(true) && table.FieldValue("Id", int32_t(k + 1)) && table.FieldValue("Name", BaseName) &&
           table.FieldValue("Area", area) &&
           table.FieldValue("PatchId", EditType == EditTypeWeedMap ? modGeometry::MergeIdLists(number, "") : "") &&
           table.FieldValue("MUid", int32_t(EditType == EditTypeUnitSet ? k + 1 : 1)) &&
           table.FieldValue("InPatchId", std::string()) && table.FieldValue("InMUId", int32_t(0)) &&
           table.FieldValue("Level", int32_t(1)) && table.FieldValue("Intersect", false) && table.Update();
}

// Writes the set; empty on success, else the description of the failure.
std::string WriteSet(const modWorkspace::WorkspaceState& s, const std::string& BaseName,
                     const ShapeCollection& Shapes, int16_t EditType, const SetCompanion* with,
                     const files::JournalHook& hook) {
    // Checked before any file work, because the field's SizeMult is needed for every Area value.
    const FieldRecord* field = modWorkspace::CurrentFieldRecord(s);
    if (!field) return "no field is current, so the areas have no scale.";
    const std::filesystem::path folder = modProgramFolder::ShapeFolder();
    if (folder.empty()) return "the folder Shape under " + modProgramFolder::ProgramFolder().string() + " could not be made.";

    PolygonSetWriter writer(folder / BaseName);
    CDBaseRecordSet& table = writer.Table();
    // WriteAttributes fills these columns by name, so a column added or renamed here must be
    // changed there too.
    const bool defined = table.AddField("Id", 'N', 8, 0) && table.AddField("Name", 'C', 50, 8) &&
                         table.AddField("Area", 'N', 10, 4) && table.AddField("PatchId", 'C', 100, 8) &&
                         table.AddField("MUid", 'N', 8, 0) && table.AddField("InPatchId", 'C', 100, 8) &&
                         table.AddField("InMUId", 'N', 8, 0) && table.AddField("Level", 'N', 8, 0) &&
                         table.AddField("Intersect", 'L', 16, 8);
    if (!defined) return writer.Named(table.LastError());
    if (!writer.Create()) return writer.Error();

    writer.Polygons().reserve(Shapes.Count());
    for (int k = 1; k <= Shapes.Count(); ++k) {
        // Lets waiting events run during a long write. The field and the shapes are used by
        // reference throughout the loop, so an event's handler must leave them in place.
        forms::DoEventsThrottled();
        const map::ShapePtr& shape = Shapes.Item(k);
        // A missing shape ends the whole write instead of being passed over, which would move the
        // later records away from their shapes' numbers.
        if (!shape) return "item " + std::to_string(k) + " of the shapes for " + BaseName + " holds no shape.";
        writer.Polygons().push_back(PolygonFromShape(*shape));
        // SizeMult is acres per square map unit: 40,000 square units at 0.00025 give 10 acres.
        const double area = modWorkspace::ShapeArea(*shape) * field->SizeMult;
        if (!WriteAttributes(table, k, BaseName, area, EditType)) return writer.Named(table.LastError());
    }
    if (!writer.Commit(hook, with)) return writer.Error();
    return {};
}

}  // namespace

PolygonRecord PolygonFromShape(const map::Shape& shape) {
    PolygonRecord record;
    switch (shape.Kind()) {
        case map::ShapeKind::Ellipse: {
            // The rim is closed already: its last point is a copy of the first.
            const auto& rim = static_cast<const map::Ellipse&>(shape).Rim();
            // The closing copy is left off because AddRing adds one itself; the 61 rim points go
            // in as 60 and come out as 61.
            AddRing(record, std::vector<map::XY>(rim.begin(), rim.end() - 1), false);
            break;
        }
        case map::ShapeKind::Rectangle: {
            const auto& r = static_cast<const map::Rectangle&>(shape);
            // If Top and Bottom are swapped, these corners run the other way round, and AddRing
            // then turns them from the same first corner.
            AddRing(record, {{r.Left(), r.Top()}, {r.Right(), r.Top()}, {r.Right(), r.Bottom()}, {r.Left(), r.Bottom()}},
                    false);
            break;
        }
        case map::ShapeKind::Polygon: {
            const auto& polygon = static_cast<const map::Polygon&>(shape);
            const auto& parts = polygon.Parts();
            // Empty parts are skipped because AddRing reads a first point. The index must stay
            // that of the full list, since IsHole is asked with it.
            for (size_t i = 0; i < parts.size(); ++i)
                if (!parts[i].empty()) AddRing(record, parts[i], polygon.IsHole(i));
            break;
        }
        // A point has no ring, so its record keeps no parts and no points.
        case map::ShapeKind::Point: break;
    }
    record.NumParts = static_cast<int32_t>(record.Parts.size());
    record.NumPoints = static_cast<int32_t>(record.Points.size());
    return record;
}

StepOutcome WritePolygonShapes(const modWorkspace::WorkspaceState& s, const std::string& BaseName,
                               const ShapeCollection& Shapes, int16_t EditType, const SetCompanion* with,
                               const files::JournalHook& hook) {
    // An empty text is the sign of success, so each failure in WriteSet must return some words.
    const std::string fault = WriteSet(s, BaseName, Shapes, EditType, with, hook);
    if (fault.empty()) return {};
    return StepFailure("Could not write Polygon Shape \nError = " + fault, forms::Icon::Exclamation, "GIS Error");
}

void CollectLayerShapes(ShapeCollection& Shapes, const std::string& lName, const map::Map& mapMain) {
    const int index = mapMain.FindLayer(lName);
    if (index < 0) return;
    map::RecordSet records = mapMain.LayerAt(index).Records();
    for (records.MoveFirst(); !records.AtEnd(); records.MoveNext()) {
        const map::Value value = records.FieldValue("Shape");
        // The value may hold something other than a shape, or a null shape pointer; both are
        // passed over.
        if (const auto* shape = std::get_if<map::ShapePtr>(&value); shape && *shape) Shapes.Add(*shape);
    }
}

}  // namespace modModel
