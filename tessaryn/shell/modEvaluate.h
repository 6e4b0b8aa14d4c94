#pragma once
#include <string>

#include "tessaryn/shell/WorkspaceRecords.h"

// The checks Evaluate makes before it writes anything: the grid cell size, the sprayer cell
// against it, and the number of grid cells of the field against the maximum.
namespace modEvaluate {

// The refusal of a check, as the message box shows it; ok when the run may go on.
struct GridCheck {
    bool ok = true;
    std::string text;
    std::string title;
};

// In this order: a grid cell size below 1 ft; a sprayer cell narrower or shorter than the grid
// cell; a sprayer width or length (each rounded half to even) that is no whole multiple of it;
// more grid cells (the field's acres x 43560 / the cell's ft², rounded half to even) than
// PatchGridMax, a count beyond the 32-bit range counting as more.
GridCheck CheckGridSettings(const FieldRecord& field, const SprayerGridRecord& sprayer, const ScenarioParams& scenario);

}  // namespace modEvaluate
