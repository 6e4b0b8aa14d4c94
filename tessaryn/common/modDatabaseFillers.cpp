/*
 * Fills a combo box with the workspace's model names, in row order, through the shared RefillCombo
 * helper.
 */
#include "tessaryn/common/modDatabaseFillers.h"

#include "tessaryn/common/modReferenceFillers.h"
#include "tessaryn/storage/modDatabase.h"
#include "tessaryn/workspace/modWorkspace.h"

namespace modDatabaseFillers {

void FillModelCombo(const modWorkspace::WorkspaceState& s, QComboBox& Combo) {
    // Copied before the refill, so a change handler that writes SelectedModel meanwhile cannot
    // alter the position passed on.
    const int position = s.SelectedModel;
    modReferenceFillers::RefillCombo(Combo, [&] {
        for (size_t i = 0; i < modWorkspace::CountedEntries(s.ModelRows, s.ModelCount); ++i)
            Combo.addItem(QString::fromStdString(modDatabase::DisplayText(s.ModelRows[i].ModelName)));
    }, position);
}

}  // namespace modDatabaseFillers
