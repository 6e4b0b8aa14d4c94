/*
 * Carries the tactic choices stored in the fields' unit polygons over to the Selected flags of the
 * current scenario, and answers two questions about the selected model and the scenario database.
 * The functions keep nothing of their own: they work on the shared workspace state, so its fields,
 * tactics and model rows must be filled before the calls.
 */
#include "tessaryn/shell/modScenarioControls.h"

#include <filesystem>

#include "tessaryn/shell/modDatabase.h"
#include "tessaryn/shell/modScenario.h"
#include "tessaryn/shell/modWorkspace.h"

namespace modScenarioControls {

void SelectUnitTactics() {
    const modWorkspace::WorkspaceState& s = modWorkspace::State();
    for (size_t i = 0; i < modWorkspace::CountedEntries(s.Fields, s.Fields_Count); ++i) SelectUnitTactics(s.Fields[i]);
}

// Only sets flags and clears none, so calls for several fields add up; a caller wanting a fresh
// selection must clear Selected first.
void SelectUnitTactics(const FieldRecord& field) {
    modWorkspace::WorkspaceState& s = modWorkspace::State();
    std::vector<TacticRecord>& tactics = s.CurrentScenario.ScenarioTactics;
    const size_t known = modWorkspace::CountedEntries(tactics, s.CurrentScenario.TacticCount);
    for (size_t j = 0; j < modWorkspace::CountedEntries(field.Units, field.Units_Count); ++j) {
        const UnitSetRecord& set = field.Units[j];
        for (size_t k = 0; k < modWorkspace::CountedEntries(set.Polys, set.UnitsPolysCount); ++k) {
            const int16_t tactic = set.Polys[k].TacticId;
            // TacticId is a zero-based index into the scenario's tactics; a negative one, or one
            // past the counted entries, is skipped.
            if (tactic >= 0 && static_cast<size_t>(tactic) < known) tactics[static_cast<size_t>(tactic)].Selected = true;
        }
    }
}

bool PreCostsApply() {
    const modWorkspace::WorkspaceState& s = modWorkspace::State();
    if (s.SelectedModel < 0 || static_cast<size_t>(s.SelectedModel) >= modWorkspace::CountedEntries(s.ModelRows, s.ModelCount))
        return false;
    return modDatabase::DisplayText(s.ModelRows[static_cast<size_t>(s.SelectedModel)].PopTypeID) == "S";
}

// The error_code form keeps a file system error from throwing: it reads as false, as does a folder
// at that path.
bool ScenarioDatabaseExists() {
    std::error_code ec;
    return std::filesystem::is_regular_file(modScenario::ScenarioDatabasePath(), ec);
}

}  // namespace modScenarioControls
