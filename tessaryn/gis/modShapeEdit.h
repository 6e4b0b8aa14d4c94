#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "platform/map/Layer.h"
#include "platform/map/Shape.h"
#include "tessaryn/workspace/WorkspaceRecords.h"

// The rules of drawing on the map without a widget: which drawn shapes are kept, how a new
// patch or unit enters its records, how a deleted shape leaves them, and which record a click
// selects. The map window asks the person and shows the messages.
namespace modShapeEdit {

// A grid cell's patch mask has 31 bits and drawn patch k is stored as patch k + 1, so a weed
// map holds at most 30 drawn patches.
constexpr int MaxDrawnPatches = 30;

// A tracked shape that encloses nothing: a polygon whose first part has fewer than 3 distinct
// points or whose points all lie on one line, a circle or rectangle of width or height 0. Such
// shapes are dropped without a word.
bool IsDegenerate(const map::Shape& shape);
// A polygon whose outline crosses or touches itself (a bow-tie), which GEOS finds invalid and
// which would be stored with no area. Circles and rectangles never do.
bool CrossesItself(const map::Shape& shape);

// Why a drawn shape is refused: the message and its title (buttons OK and Cancel).
struct Refusal {
    std::string text;
    std::string title;
};

// True when the shape overlaps one of the field's boundary shapes (or lies in one); false for
// a field without a boundary.
bool LiesInField(const FieldRecord& field, const map::Shape& shape);

// A new boundary of the field: refused when it crosses itself.
std::optional<Refusal> CheckNewBoundary(const map::Shape& shape);
// A new weed patch: refused when the map already holds MaxDrawnPatches drawn patches, when it
// crosses itself or when it does not lie in the field.
std::optional<Refusal> CheckNewPatch(const FieldRecord& field, const WeedMapRecord& weeds, const map::Shape& shape);
// A new management unit: refused when it crosses itself, does not lie in the field or overlaps
// (or lies in, or holds) a unit of the set.
std::optional<Refusal> CheckNewUnit(const FieldRecord& field, const UnitSetRecord& units, const map::Shape& shape);

// Appends the accepted shape with `patch`'s species as the record at the shape's own place (the
// records then end with it), its Area the shape's area times the field's SizeMult; it becomes
// CurrentPatch.
void AddPatch(const FieldRecord& field, WeedMapRecord& weeds, map::ShapePtr shape, WeedPatchRecord patch);
// Appends the accepted shape as the unit at the shape's own place (the records then end with
// it), without a tactic, its Size the shape's area times the field's SizeMult; it becomes
// CurrentPoly. Returns its index in Polys.
int16_t AddUnit(const FieldRecord& field, UnitSetRecord& units, map::ShapePtr shape);

// Removes drawn shape `index` (1-based) of the entity the edit type edits (2 the field's
// boundary, 3 the chosen weed map with its patch, 5 the chosen unit set with its unit); the
// later patches or units move down by one. False, changing nothing, when there is no such
// shape.
bool DeleteShape(FieldRecord& field, int16_t EditType, int index);

// Makes the records of the entity the edit type edits (3 the chosen weed map's patches, 5 the
// chosen unit set's units) one past its drawn shapes, the whole field or the part outside the
// units first: records of shapes that are not there go, and shapes without a record get a blank
// one. A Save cut short between the workspace file and the set leaves the two apart, and the
// map window's Save puts them together again. The records were whole before: nothing changes.
void FitEntriesToShapes(FieldRecord& field, int16_t EditType);

// The 1-based position among the layer's records of the one record in `found`, matched by its
// "ID" value; -1 when `found` does not hold exactly one record or no record has its ID.
int SelectedIndex(const map::Layer& layer, const map::RecordSet& found);

}  // namespace modShapeEdit
