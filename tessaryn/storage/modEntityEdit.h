#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tessaryn/workspace/WorkspaceRecords.h"
#include "tessaryn/workspace/modWorkspace.h"

// The workspace side of the scenario window's four Edit commands: a new entity is added under
// its default name and removed again when either window was cancelled; an existing one is
// copied before the map window opens and put back when the map window was left without saving.
namespace modEntityEdit {

enum class EntityKind { Field, WeedMap, SprayerGrid, UnitSet };

// The map window's edit type of the kind: 2 field, 3 weed map, 4 sprayer grid, 5 unit set.
int16_t EditType(EntityKind kind);

// Appends a new entity of the kind (a field to the workspace, the others to the current field)
// and chooses it. Returns its index, or nothing, with nothing changed, when the adder refuses.
std::optional<int16_t> AddEntity(modWorkspace::WorkspaceState& state, EntityKind kind);

// Takes back the entity AddEntity appended at index: the elements before it stay (an array
// whose only element goes keeps one blank element), the count drops by one and the choosing
// index becomes -1 (CurrentField, or Weeds_Selected, Sprayers_Selected, Units_Selected).
void RemoveNewEntity(modWorkspace::WorkspaceState& state, EntityKind kind, int16_t index);

// The chosen entity's name; empty when none is chosen.
std::string EntityName(const modWorkspace::WorkspaceState& state, EntityKind kind);

// What the map window may change of an existing entity: of a field its boundary and SizeMult;
// of a weed map its patches, patch count, shapes and CurrentPatch; of a sprayer grid its name,
// width, row length and row direction; of a unit set its units, unit count, shapes and
// CurrentPoly; of each its set's stamp and SavePending, which a Save that wrote its set and
// then failed changes with the set, so that a Cancel puts them back with the records. The
// shapes are a Duplicate(), so shapes added or removed later do not reach it; two copies are
// equal where nothing of this changed between them.
struct SavedEntity {
    EntityKind kind = EntityKind::Field;
    int16_t index = -1;  // the entity's index (in Fields, or in the current field's array)
    ShapeCollection Shapes;
    double SizeMult = 0;
    std::vector<WeedPatchRecord> Patches;
    int16_t WeedPatchesCount = 0;
    int16_t CurrentPatch = 0;
    SprayerGridRecord Sprayer;
    std::vector<UnitPolyRecord> Polys;
    int16_t UnitsPolysCount = 0;
    int16_t CurrentPoly = 0;
    SetStampValue SetStamp;
    SavePendingValue SavePending;
    bool operator==(const SavedEntity&) const = default;
};

// A copy of the chosen entity; nothing when none is chosen.
std::optional<SavedEntity> SaveEntity(const modWorkspace::WorkspaceState& state, EntityKind kind);
// Puts the copy back into the entity it was taken from: the shapes as a new collection holding
// the saved shapes in order, the records 0 to the saved count - 1.
void RestoreEntity(modWorkspace::WorkspaceState& state, const SavedEntity& saved);

}  // namespace modEntityEdit
