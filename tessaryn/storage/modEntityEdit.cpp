/*
 * Lets an edit of a field, weed map, sprayer grid or unit set be undone. SaveEntity copies the
 * chosen entity's editable state and RestoreEntity writes it back, while AddEntity creates an
 * entity and RemoveNewEntity takes it away again. All but fields live inside the current field and
 * are found through it. A SavedEntity keeps the entity's index but not its field, so the same
 * field has to be current at the restore as at the save.
 */
#include "tessaryn/storage/modEntityEdit.h"

#include "tessaryn/gis/HiddenMap.h"
#include "tessaryn/workspace/modWorkspace.h"

namespace modEntityEdit {
namespace {

// Keeps the elements before index; an array left without one holds a single blank element.
template <class Record>
void Shrink(std::vector<Record>& records, int16_t& count, int16_t index) {
    // The index should be that of the last counted element: everything from it onwards goes, yet
    // the count falls by one only. With three elements and index 2, elements 0 and 1 stay and the
    // count becomes 2. With index 0 one blank element stays and a count of 1 becomes 0, so the
    // vector's size alone does not tell how many entities there are.
    if (index > 0)
        records.resize(static_cast<size_t>(index));
    else
        records.assign(1, Record{});
    // Keeps the count from going below zero when it is already 0.
    if (count > 0) --count;
}

// Copies the counted elements only, because the vector may hold more than its count, such as the
// blank one Shrink leaves.
template <class Record>
std::vector<Record> FirstEntries(const std::vector<Record>& records, int16_t count) {
    return std::vector<Record>(records.begin(),
                               records.begin() + static_cast<std::ptrdiff_t>(modWorkspace::CountedEntries(records, count)));
}

// The entity at index, const or not as the state is; the last three of the current field.
template <class State>
auto* Field(State& s, int16_t index) {
    return modWorkspace::CountedEntry(s.Fields, s.Fields_Count, index);
}

template <class State>
auto* WeedMap(State& s, int16_t index) {
    // Without a current field there is no list to look in, and the result is null. Callers
    // therefore test the pointer before using it, here and in the two lookups below.
    auto* field = modWorkspace::CurrentFieldRecord(s);
    return field ? modWorkspace::CountedEntry(field->Weeds, field->Weeds_Count, index) : nullptr;
}

template <class State>
auto* SprayerGrid(State& s, int16_t index) {
    auto* field = modWorkspace::CurrentFieldRecord(s);
    return field ? modWorkspace::CountedEntry(field->Sprayers, field->Sprayers_Count, index) : nullptr;
}

template <class State>
auto* UnitSet(State& s, int16_t index) {
    auto* field = modWorkspace::CurrentFieldRecord(s);
    return field ? modWorkspace::CountedEntry(field->Units, field->Units_Count, index) : nullptr;
}

// The index that chooses an entity of the kind; nothing without a current field.
std::optional<int16_t> ChosenIndex(const modWorkspace::WorkspaceState& s, EntityKind kind) {
    // Answered first because choosing a field needs no current field record. The value may be -1,
    // as RemoveNewEntity leaves it, so a returned index does not yet prove that an entity exists;
    // the lookups above settle that.
    if (kind == EntityKind::Field) return s.CurrentField;
    const FieldRecord* field = modWorkspace::CurrentFieldRecord(s);
    if (!field) return std::nullopt;
    switch (kind) {
        case EntityKind::WeedMap: return field->Weeds_Selected;
        case EntityKind::SprayerGrid: return field->Sprayers_Selected;
        case EntityKind::UnitSet: return field->Units_Selected;
        case EntityKind::Field: break;
    }
    return std::nullopt;
}

}  // namespace

int16_t EditType(EntityKind kind) {
    switch (kind) {
        case EntityKind::Field: return HiddenMap::EditTypeField;
        case EntityKind::WeedMap: return HiddenMap::EditTypeWeedMap;
        case EntityKind::SprayerGrid: return HiddenMap::EditTypeSprayerGrid;
        case EntityKind::UnitSet: return HiddenMap::EditTypeUnitSet;
    }
    // Reached only by a value outside the four kinds.
    return 0;
}

std::optional<int16_t> AddEntity(modWorkspace::WorkspaceState& s, EntityKind kind) {
    bool added = false;
    switch (kind) {
        case EntityKind::Field: added = modWorkspace::AddNewField(s); break;
        case EntityKind::WeedMap: added = modWorkspace::AddWeedMap(s); break;
        case EntityKind::SprayerGrid: added = modWorkspace::AddSprayerGrid(s); break;
        case EntityKind::UnitSet: added = modWorkspace::AddManagementUnits(s); break;
    }
    if (!added) return std::nullopt;
    // The adding functions report just success, so the new position is read back from the
    // selection. This relies on them having selected what they added.
    return ChosenIndex(s, kind);
}

void RemoveNewEntity(modWorkspace::WorkspaceState& s, EntityKind kind, int16_t index) {
    if (kind == EntityKind::Field) {
        Shrink(s.Fields, s.Fields_Count, index);
        // The removed field was the current one, so the choice is cleared rather than left
        // pointing past the end. The other kinds clear their own selection in the current field in
        // the same way.
        s.CurrentField = -1;
        return;
    }
    FieldRecord* field = modWorkspace::CurrentFieldRecord(s);
    // The other kinds are removed from the current field, so without one nothing is changed.
    if (!field) return;
    switch (kind) {
        case EntityKind::WeedMap:
            Shrink(field->Weeds, field->Weeds_Count, index);
            field->Weeds_Selected = -1;
            break;
        case EntityKind::SprayerGrid:
            Shrink(field->Sprayers, field->Sprayers_Count, index);
            field->Sprayers_Selected = -1;
            break;
        case EntityKind::UnitSet:
            Shrink(field->Units, field->Units_Count, index);
            field->Units_Selected = -1;
            break;
        case EntityKind::Field: break;
    }
}

std::string EntityName(const modWorkspace::WorkspaceState& s, EntityKind kind) {
    const std::optional<int16_t> index = ChosenIndex(s, kind);
    // An empty name comes back both when there is no current field and when the chosen index names
    // no entity.
    if (!index) return {};
    switch (kind) {
        case EntityKind::Field:
            if (const FieldRecord* field = Field(s, *index)) return field->Name;
            break;
        case EntityKind::WeedMap:
            if (const WeedMapRecord* weeds = WeedMap(s, *index)) return weeds->Name;
            break;
        case EntityKind::SprayerGrid:
            if (const SprayerGridRecord* grid = SprayerGrid(s, *index)) return grid->Name;
            break;
        case EntityKind::UnitSet:
            if (const UnitSetRecord* units = UnitSet(s, *index)) return units->Name;
            break;
    }
    return {};
}

std::optional<SavedEntity> SaveEntity(const modWorkspace::WorkspaceState& s, EntityKind kind) {
    const std::optional<int16_t> index = ChosenIndex(s, kind);
    if (!index) return std::nullopt;
    SavedEntity saved;
    saved.kind = kind;
    saved.index = *index;
    switch (kind) {
        case EntityKind::Field: {
            const FieldRecord* field = Field(s, *index);
            if (!field) return std::nullopt;
            // The shapes are taken with Duplicate, here and again when restoring, to keep the
            // saved set apart from the one being edited. Of a field only the shapes, SizeMult and
            // the two save marks are kept; its name and its weed maps, grids and unit sets are not
            // part of the undo.
            saved.Shapes = field->Shapes.Duplicate();
            saved.SizeMult = field->SizeMult;
            // SetStamp and SavePending travel with the shapes, so that after a restore they again
            // describe the shapes they belonged to.
            saved.SetStamp = field->SetStamp;
            saved.SavePending = field->SavePending;
            break;
        }
        case EntityKind::WeedMap: {
            const WeedMapRecord* weeds = WeedMap(s, *index);
            if (!weeds) return std::nullopt;
            saved.Shapes = weeds->Shapes.Duplicate();
            // The patch list, its count and the current patch are saved together, since the count
            // and CurrentPatch make sense only for this list.
            saved.Patches = FirstEntries(weeds->Patches, weeds->WeedPatchesCount);
            saved.WeedPatchesCount = weeds->WeedPatchesCount;
            saved.CurrentPatch = weeds->CurrentPatch;
            saved.SetStamp = weeds->SetStamp;
            saved.SavePending = weeds->SavePending;
            break;
        }
        case EntityKind::SprayerGrid: {
            const SprayerGridRecord* grid = SprayerGrid(s, *index);
            if (!grid) return std::nullopt;
            // A sprayer grid is copied as a whole record, so its name and every other member come
            // back on a restore, unlike the other kinds.
            saved.Sprayer = *grid;
            break;
        }
        case EntityKind::UnitSet: {
            const UnitSetRecord* units = UnitSet(s, *index);
            if (!units) return std::nullopt;
            saved.Shapes = units->Shapes.Duplicate();
            saved.Polys = FirstEntries(units->Polys, units->UnitsPolysCount);
            saved.UnitsPolysCount = units->UnitsPolysCount;
            saved.CurrentPoly = units->CurrentPoly;
            saved.SetStamp = units->SetStamp;
            saved.SavePending = units->SavePending;
            break;
        }
    }
    return saved;
}

void RestoreEntity(modWorkspace::WorkspaceState& s, const SavedEntity& saved) {
    switch (saved.kind) {
        case EntityKind::Field:
            // The entity is looked up again by its saved index; if that no longer names one,
            // nothing is written.
            if (FieldRecord* field = Field(s, saved.index)) {
                field->Shapes = saved.Shapes.Duplicate();
                field->SizeMult = saved.SizeMult;
                field->SetStamp = saved.SetStamp;
                field->SavePending = saved.SavePending;
            }
            break;
        case EntityKind::WeedMap:
            if (WeedMapRecord* weeds = WeedMap(s, saved.index)) {
                // Count, patches, shapes and current patch have to go back together. Restoring the
                // patches without their count, say, would leave patches added during the edit
                // still counted.
                weeds->WeedPatchesCount = saved.WeedPatchesCount;
                weeds->Patches = saved.Patches;
                weeds->Shapes = saved.Shapes.Duplicate();
                weeds->CurrentPatch = saved.CurrentPatch;
                weeds->SetStamp = saved.SetStamp;
                weeds->SavePending = saved.SavePending;
            }
            break;
        case EntityKind::SprayerGrid:
            if (SprayerGridRecord* grid = SprayerGrid(s, saved.index)) *grid = saved.Sprayer;
            break;
        case EntityKind::UnitSet:
            if (UnitSetRecord* units = UnitSet(s, saved.index)) {
                units->UnitsPolysCount = saved.UnitsPolysCount;
                units->Polys = saved.Polys;
                // Duplicated again rather than handed over, as the saved state is const and stays
                // usable for another restore.
                units->Shapes = saved.Shapes.Duplicate();
                units->CurrentPoly = saved.CurrentPoly;
                units->SetStamp = saved.SetStamp;
                units->SavePending = saved.SavePending;
            }
            break;
    }
}

}  // namespace modEntityEdit
