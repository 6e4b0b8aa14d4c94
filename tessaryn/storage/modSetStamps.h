#pragma once
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "tessaryn/gis/modMapLayers.h"
#include "tessaryn/workspace/StepOutcome.h"
#include "tessaryn/workspace/WorkspaceRecords.h"
#include "tessaryn/workspace/modWorkspace.h"

// Whether an entity's records and the shapes of its set are of one writing. The map window's Save
// records in the workspace file, with the records, the stamp of the set it wrote (SetStamp); a set
// that no longer holds its stamp was changed since, outside Tessaryn or by a Save cut short, and
// pairing its shapes with the records by position may give a patch another's species or a unit
// another's tactic. So the start names such entities, Evaluate refuses them and the map window
// tells what to check before its Save records the stamp anew.
namespace modSetStamps {

using Kind = modMapLayers::EntitySet::Kind;

// What of the entity to check against its shapes: "each patch's species against its shape".
const std::string& WhatToCheck(Kind kind);

// An entity of the workspace with what its records hold of its set.
struct Entity {
    Kind kind = Kind::Field;
    std::string name;
    std::string field;  // its field's name
    std::string set;    // its set in Shape ("Weed_0_1")
    SetStampValue stamp;
    SavePendingValue pending;
};

// Every entity of the counted fields: each field, then its weed maps, sprayer grids and unit sets.
std::vector<Entity> Entities(const modWorkspace::WorkspaceState& state);
// The current field, or its chosen entity of the kind; nothing when none is chosen.
std::optional<Entity> ChosenEntity(const modWorkspace::WorkspaceState& state, Kind kind);
// The kind the map window's edit type edits (2 field, 3 weed map, 4 sprayer grid, 5 unit set).
std::optional<Kind> KindOfEditType(int16_t editType);

// Whether the set in Shape no longer holds the entity's stamp, a set with a file that cannot be
// read counting as changed. False without a stamp: the entity was saved by a build that wrote
// none.
bool DiffersFromStamp(const Entity& entity);
// Whether the records and shapes are of two writings: the set differs from its stamp, or the
// start marked the entity's Save as cut short among its renames (SavePendingMark).
bool OfTwoWritings(const Entity& entity);

// The start's one box naming every entity of two writings and what to check; nothing when there
// is none. The entities of the sets in told were told of already, by the box of their Save cut
// short, and are left out.
StepOutcome TellAtStart(const modWorkspace::WorkspaceState& state, const std::set<std::string>& told = {});
// The map window's box, on opening the chosen entity of the edit type, when its records and
// shapes are of two writings: what to check before saving it.
StepOutcome TellOnOpening(const modWorkspace::WorkspaceState& state, int16_t editType);

}  // namespace modSetStamps
