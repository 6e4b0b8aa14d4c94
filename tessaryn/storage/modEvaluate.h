#pragma once
#include <string>
#include <vector>

#include "tessaryn/workspace/WorkspaceRecords.h"

// The checks Evaluate makes before it writes anything: the grid cell size, the sprayer cell
// against it, the number of grid cells of the field against the maximum, and the weed map's
// species.
namespace modEvaluate {

// The refusal of a check, as the message box shows it; ok when the run may go on.
struct CheckOutcome {
    bool ok = true;
    std::string text;
    std::string title;
};

// In this order: a grid cell size below 1 ft; a sprayer cell narrower or shorter than the grid
// cell; a sprayer width or length (each rounded half to even) that is no whole multiple of it;
// more grid cells (the field's acres x 43560 / the cell's ft², rounded half to even) than
// PatchGridMax, a count beyond the 32-bit range counting as more.
CheckOutcome CheckGridSettings(const FieldRecord& field, const SprayerGridRecord& sprayer, const ScenarioParams& scenario);

// The field's chosen weed map as the model needs it, in this order: a species in at least one
// of its counted patches, the whole-field population (patch 0) included; no patch holding one
// species in two slots. A species is named from the model's list (species, of which `count`
// entries are counted), by its position when the list lacks it. Ok when the field has no
// chosen weed map: the scenario writer reports that.
CheckOutcome CheckWeedMap(const FieldRecord& field, const std::vector<WeedSpeciesRecord>& species, int16_t count);

}  // namespace modEvaluate
