#pragma once
#include <cstdint>
#include <string>
#include "tessaryn/workspace/modWorkspace.h"

// What the Options window changes: the two grid settings of an evaluation, and Delete Data,
// which removes the user's scenario database and drawn layers.
namespace modOptions {

// The shipped canvas shown when no field is chosen; Delete Data keeps its files.
constexpr const char* CanvasBaseName = "blank";

struct GridSettingsOutcome {
    bool ok = true;
    std::string message;         // the refusal, for a box titled "Tessaryn Options"
    bool cellSizeAtFault = false;  // else the maximum number of cells is
};

// Rounds the cell size (feet) and the maximum number of grid cells half to even and stores
// them as CurrentScenario's GridDivide and PatchGridMax. A cell size that is not from 1 to
// 32767 after rounding, or a maximum not from 1 to 2147483647, is refused and nothing is stored.
GridSettingsOutcome StoreGridSettings(modWorkspace::WorkspaceState& state, double CellSize, double MaxRes);

struct DeleteOutcome {
    bool ok = true;
    std::string message;  // what could not be deleted
};

// Deletes the scenario database and the files of an unfinished run in data (its database, the
// placing's journal and those kept aside as damaged), with the databases' journals, every file
// in Shape but those of the canvas, and the folders of files kept aside (modKeptAside); other
// folders are left alone.
// A file that is not there is passed over; any other failure stops at that file.
DeleteOutcome DeleteData();

}  // namespace modOptions
