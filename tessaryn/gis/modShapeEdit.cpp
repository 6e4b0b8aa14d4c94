/*
 * Checks, adds and deletes drawn shapes while keeping each shape collection in step with its list
 * of records. Shapes count from 1 and shape i belongs to record i, so record 0 has no shape and n
 * shapes go with n + 1 records. The checks change nothing and return a refusal or nothing;
 * AddPatch and AddUnit do not repeat them, so a caller has to check first. SelectedIndex turns a
 * selection on the map into the kind of position DeleteShape takes, and FitEntriesToShapes brings
 * a list of records back to the length its shapes call for.
 */
#include "tessaryn/gis/modShapeEdit.h"

#include <algorithm>

#include "tessaryn/gis/modGeometry.h"
#include "tessaryn/gis/modMapEdit.h"
#include "tessaryn/gis/HiddenMap.h"
#include "tessaryn/workspace/modWorkspace.h"

namespace modShapeEdit {
namespace {

// Null entries are passed over, and an empty collection overlaps nothing, so the first unit of a
// set cannot fail the overlap check.
bool OverlapsAny(const ShapeCollection& shapes, const map::Shape& shape) {
    for (const map::ShapePtr& other : shapes)
        if (other && modGeometry::ShapesOverlap(shape, *other)) return true;
    return false;
}

// Fewer than 3 distinct points, or every point on the line through the first two distinct ones.
bool EnclosesNothing(const std::vector<map::XY>& ring) {
    const auto first = ring.begin();
    // Repeats of the first point, such as a closing one, do not count as a second point. An empty
    // ring ends here too, before the first point is read.
    const auto second = std::find_if(ring.begin(), ring.end(), [&](const map::XY& p) { return p != *first; });
    if (second == ring.end()) return true;
    const map::XY a = *first, b = *second;
    // The cross product is 0 for a point on the line through a and b. With a (0,0) and b (2,2),
    // the point (4,4) gives 2*4 - 2*4 = 0, while (4,0) gives 2*0 - 2*4 = -8, so that ring encloses
    // something. The comparison is exact, so a very thin ring still passes.
    return std::none_of(second, ring.end(), [&](const map::XY& p) {
        return (b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x) != 0;
    });
}

// Removes element `index` of the records counted by `count`, the later ones moving down.
template <class Record>
void RemoveEntry(std::vector<Record>& list, int16_t& count, int index) {
    const size_t counted = modWorkspace::CountedEntries(list, count);
    // Erasing moves the later records down just as the collection moves its shapes: with shape 2
    // of 3 gone, the old record 3 stands at 2. A negative index becomes a huge number in the cast
    // and erases nothing.
    if (static_cast<size_t>(index) < counted) list.erase(list.begin() + index);
    count = static_cast<int16_t>(count - 1);
    // A count that has dropped below 0 would become a huge size, so the length stops at 0.
    list.resize(static_cast<size_t>(std::max<int16_t>(count, 0)));
}

// The records one past the shapes; a list without shapes keeps at most its first record.
template <class Record>
void FitEntries(std::vector<Record>& list, int16_t& count, int shapes) {
    // Three shapes call for four records. Without shapes a count of 0 or 1 stays, and a larger one
    // drops to 1.
    const int16_t fitted = shapes > 0 ? static_cast<int16_t>(shapes + 1) : std::min<int16_t>(count, 1);
    if (fitted == count) return;
    // As when read: one slot more than the records, the last blank, where the map window appends.
    list.resize(static_cast<size_t>(std::max<int16_t>(fitted, 0)));
    // The resize before this one cuts the surplus, so that the slot added here is blank. Going
    // from 6 records to 4 in one step to length 5 would leave an old record in the last slot.
    list.resize(static_cast<size_t>(std::max<int16_t>(fitted, 0)) + 1);
    count = fitted;
}

// The record of a shape just appended goes at the shape's own place, as the Save pairs them:
// records past it (of shapes never read) go, and shapes before it without records get blank ones.
template <class Record>
int16_t PlaceNewEntry(std::vector<Record>& list, int16_t& count, int shapes, Record record) {
    // The count must already include the new shape: the third shape gets index 3 and the record
    // count becomes 4.
    const int16_t index = static_cast<int16_t>(shapes);
    list.resize(static_cast<size_t>(index) + 1);
    list[static_cast<size_t>(index)] = std::move(record);
    count = static_cast<int16_t>(index + 1);
    return index;
}

}  // namespace

// Boundary shapes have no records of their own, so for the field's edit type, as for others not
// named here, nothing happens.
void FitEntriesToShapes(FieldRecord& field, int16_t EditType) {
    if (EditType == HiddenMap::EditTypeWeedMap) {
        if (WeedMapRecord* weeds = modMapEdit::SelectedWeedMap(field))
            FitEntries(weeds->Patches, weeds->WeedPatchesCount, weeds->Shapes.Count());
    } else if (EditType == HiddenMap::EditTypeUnitSet) {
        if (UnitSetRecord* units = modMapEdit::SelectedUnitSet(field))
            FitEntries(units->Polys, units->UnitsPolysCount, units->Shapes.Count());
    }
}

bool IsDegenerate(const map::Shape& shape) {
    switch (shape.Kind()) {
        case map::ShapeKind::Polygon: {
            const auto& parts = static_cast<const map::Polygon&>(shape).Parts();
            // A polygon is judged by its first part alone; the test for no parts must come first,
            // as front needs one.
            return parts.empty() || EnclosesNothing(parts.front());
        }
        case map::ShapeKind::Ellipse: {
            const auto& e = static_cast<const map::Ellipse&>(shape);
            return e.Width() == 0 || e.Height() == 0;
        }
        case map::ShapeKind::Rectangle: {
            const auto& r = static_cast<const map::Rectangle&>(shape);
            return r.Width() == 0 || r.Height() == 0;
        }
        case map::ShapeKind::Point: break;
    }
    // A point encloses no area, so it counts as degenerate.
    return true;
}

bool CrossesItself(const map::Shape& shape) {
    // The kind is tested before the cast, which is valid for a polygon alone. Ellipses and
    // rectangles cannot cross themselves.
    return shape.Kind() == map::ShapeKind::Polygon && !static_cast<const map::Polygon&>(shape).IsValid();
}

// Asks for an overlap with one boundary shape, not for lying wholly inside it. A field without
// boundary shapes gives false, so new patches and units are refused there.
bool LiesInField(const FieldRecord& field, const map::Shape& shape) { return OverlapsAny(field.Shapes, shape); }

std::optional<Refusal> CheckNewBoundary(const map::Shape& shape) {
    if (CrossesItself(shape))
        return Refusal{"Field boundaries cannot cross themselves. Please redraw", "Invalid Field Boundary"};
    return std::nullopt;
}

std::optional<Refusal> CheckNewPatch(const FieldRecord& field, const WeedMapRecord& weeds, const map::Shape& shape) {
    // Tested first, since drawing again cannot help a full map. The new patch is not in the
    // collection yet, so a count equal to the limit already refuses it.
    if (weeds.Shapes.Count() >= MaxDrawnPatches)
        return Refusal{"A weed map can hold at most 30 weed patches.", "Invalid Weed Patch"};
    if (CrossesItself(shape))
        return Refusal{"Weed patches cannot cross themselves. Please redraw", "Invalid Weed Patch"};
    // This is the last test for a patch: unlike units, patches are not compared with each other
    // and may overlap.
    if (!LiesInField(field, shape))
        return Refusal{"Weed patches must lie in the field. Please redraw", "Invalid Weed Patch"};
    return std::nullopt;
}

std::optional<Refusal> CheckNewUnit(const FieldRecord& field, const UnitSetRecord& units, const map::Shape& shape) {
    if (CrossesItself(shape))
        return Refusal{"Management units cannot cross themselves. Please redraw", "Invalid Management Units"};
    if (!LiesInField(field, shape))
        return Refusal{"Management units must lie in the field. Please redraw", "Invalid Management Units"};
    // The shape must not be in the set yet, or it would be found to overlap itself.
    if (OverlapsAny(units.Shapes, shape))
        return Refusal{"Management units cannot overlap. Please redraw", "Overlapping Management Units"};
    return std::nullopt;
}

void AddPatch(const FieldRecord& field, WeedMapRecord& weeds, map::ShapePtr shape, WeedPatchRecord patch) {
    // The area is taken before the shape is moved into the collection, after which the pointer can
    // no longer be relied on.
    patch.Area = modWorkspace::ShapeArea(*shape) * field.SizeMult;
    weeds.Shapes.Add(std::move(shape));
    // Runs after the shape is added, because PlaceNewEntry takes the record's place from the new
    // number of shapes. The new patch becomes the current one.
    weeds.CurrentPatch = PlaceNewEntry(weeds.Patches, weeds.WeedPatchesCount, weeds.Shapes.Count(), std::move(patch));
}

int16_t AddUnit(const FieldRecord& field, UnitSetRecord& units, map::ShapePtr shape) {
    UnitPolyRecord unit;
    unit.Size = modWorkspace::ShapeArea(*shape) * field.SizeMult;
    units.Shapes.Add(std::move(shape));
    // The same order as in AddPatch; the record is blank but for its Size, and the returned index
    // equals the shape's position.
    units.CurrentPoly = PlaceNewEntry(units.Polys, units.UnitsPolysCount, units.Shapes.Count(), unit);
    return units.CurrentPoly;
}

bool DeleteShape(FieldRecord& field, int16_t EditType, int index) {
    switch (EditType) {
        case HiddenMap::EditTypeField:
            // Positions start at 1, so 0 and SelectedIndex's -1 are refused and nothing changes.
            if (index < 1 || index > field.Shapes.Count()) return false;
            field.Shapes.Remove(index);
            return true;
        case HiddenMap::EditTypeWeedMap: {
            WeedMapRecord* weeds = modMapEdit::SelectedWeedMap(field);
            if (!weeds || index < 1 || index > weeds->Shapes.Count()) return false;
            weeds->Shapes.Remove(index);
            // The same index serves both lists because record 0 belongs to no shape: deleting
            // shape 1 erases record 1 and keeps record 0.
            RemoveEntry(weeds->Patches, weeds->WeedPatchesCount, index);
            return true;
        }
        case HiddenMap::EditTypeUnitSet: {
            UnitSetRecord* units = modMapEdit::SelectedUnitSet(field);
            if (!units || index < 1 || index > units->Shapes.Count()) return false;
            units->Shapes.Remove(index);
            RemoveEntry(units->Polys, units->UnitsPolysCount, index);
            return true;
        }
        default: return false;
    }
}

int SelectedIndex(const map::Layer& layer, const map::RecordSet& found) {
    // With no record or several selected there is no single position to give.
    if (found.Count() != 1) return -1;
    // Works on a copy because moving to the first record changes the record set, and found is
    // const.
    map::RecordSet hit = found;
    hit.MoveFirst();
    const map::Value id = hit.FieldValue("ID");
    if (map::IsNull(id)) return -1;
    map::RecordSet records = layer.Records();
    // Counts records from 1 in layer order, so a match on the third record gives 3, whatever its
    // ID says. If two records share the ID, the first one is returned.
    int position = 1;
    for (records.MoveFirst(); !records.AtEnd(); records.MoveNext(), ++position)
        if (records.FieldValue("ID") == id) return position;
    return -1;
}

}  // namespace modShapeEdit
