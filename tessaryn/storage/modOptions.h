#pragma once
#include <cstdint>
#include <string>
#include "platform/forms/Message.h"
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

// Delete Data's question, Yes or No with No the default, so that Enter keeps the data. Where
// Shape/Kept holds folders of files kept aside (each named to the user as one to copy back) it
// says that they go too, naming them: a long list is cut to its first lines and "and N more".
forms::MessageBoxCall DeleteQuestion();

struct DeleteOutcome {
    bool ok = true;
    std::string message;            // the file that could not be deleted, and why
    bool workspaceEmptied = false;  // the workspace file is gone and the state holds no field
    bool setsDeleted = false;       // and every file of Shape but the canvas's, the kept folders left
};

// Deletes the user's data in an order that leaves, wherever it stops, a state the program reads
// as it is. First it checks that the kept folders can be removed whole (modKeptAside), deleting
// nothing when they cannot. Then the scenario database and the files of an unfinished run in data
// (its database, the placing's journal and those kept aside as damaged) with the databases'
// journals; then the workspace file, after which the state is emptied (modINI::ClearData), so that
// neither the file nor its next writing names a set that may be gone; then every file in Shape
// but those of the canvas, whose leftovers are files of no entity; last the folders of files kept
// aside. Other folders are left alone. A file that is not there is passed over; any other failure
// stops at that file.
DeleteOutcome DeleteData(modWorkspace::WorkspaceState& state);

// The box of a Delete Data that stopped: "Error occurred", the file and why, and what is left.
forms::MessageBoxCall FailureBox(const DeleteOutcome& outcome);

}  // namespace modOptions
