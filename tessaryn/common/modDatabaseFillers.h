#pragma once
#include "tessaryn/workspace/modWorkspace.h"

class QComboBox;

namespace modDatabaseFillers {

// The ModelName of every model in order, at position SelectedModel; setting the position runs
// the list's change handler (the list was emptied first), which selects that model.
void FillModelCombo(const modWorkspace::WorkspaceState& state, QComboBox& Combo);

}  // namespace modDatabaseFillers
