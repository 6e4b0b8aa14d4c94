/*
 * Works out which grower tactics to mark, when the pre-costs apply and whether the results of an
 * earlier run can be offered. Both SelectUnitTactics overloads collect tactic indices with
 * modWorkspace::UnitTactics and hand them to one bounds-checked marking loop. The questions about
 * last results all pass through AskLastResults, which carries one LastResultsReads through its
 * checks and stops at the first reason against offering them.
 */
#include "tessaryn/storage/modScenarioControls.h"

#include <filesystem>

#include "tessaryn/storage/modDatabase.h"
#include "tessaryn/storage/modScenario.h"
#include "tessaryn/workspace/modProgramFolder.h"
#include "tessaryn/workspace/modWorkspace.h"

namespace modScenarioControls {

namespace {

void MarkSelected(modWorkspace::WorkspaceState& s, const std::vector<int16_t>& used) {
    std::vector<TacticRecord>& tactics = s.CurrentScenario.ScenarioTactics;
    // An index must lie below this bound, not just within the vector: with 5 known tactics, 4
    // marks the fifth entry while 5 and -1 are skipped. The sign is tested before the cast to
    // size_t, which would turn -1 into a huge number.
    const size_t known = modWorkspace::CountedEntries(tactics, s.CurrentScenario.TacticCount);
    for (const int16_t tactic : used)
        if (tactic >= 0 && static_cast<size_t>(tactic) < known) tactics[static_cast<size_t>(tactic)].Selected = true;
}

}  // namespace

void SelectUnitTactics(modWorkspace::WorkspaceState& state) { MarkSelected(state, modWorkspace::UnitTactics(state)); }

void SelectUnitTactics(modWorkspace::WorkspaceState& state, const FieldRecord& field) {
    MarkSelected(state, modWorkspace::UnitTactics(field));
}

bool PreCostsApply(const modWorkspace::WorkspaceState& s) {
    // The selection is checked before it is used as an index, so no chosen model, or one beyond
    // the counted rows, answers false.
    if (s.SelectedModel < 0 || static_cast<size_t>(s.SelectedModel) >= modWorkspace::CountedEntries(s.ModelRows, s.ModelCount))
        return false;
    return modDatabase::DisplayText(s.ModelRows[static_cast<size_t>(s.SelectedModel)].PopTypeID) == "S";
}

namespace {

// Why the last results, whose database is there, cannot be offered; empty when they can.
std::string Why(const std::filesystem::path& database, modScenario::LastResultsReads& reads) {
    namespace fs = std::filesystem;
    std::error_code ec;
    // While a placing is pending the sets may be half of another run.
    if (modScenario::PlacingPending())
        return "The last results are being put in place; they are offered once that is completed at the next start "
               "or Evaluate.";
    if (const std::string unreadable = reads.Database(database).unreadable; !unreadable.empty())
        return "The last results cannot be read: " + unreadable + ". Run Evaluate again.";
    if (const std::string notAsPlaced = modScenario::WorkingSetsNotAsPlaced(reads); !notAsPlaced.empty())
        return notAsPlaced + ". Run Evaluate again.";
    // A run from before the record: the files every run has must be there.
    const fs::path shape = modProgramFolder::ShapeFolderPath();
    for (const std::string& name : modScenario::WholeRunSetFiles()) {
        const fs::path file = shape / name;
        // symlink_status does not follow links, so a link standing in for the file counts as
        // missing. With ec passed, a status that cannot be read does not throw but also ends up as
        // missing.
        if (!fs::is_regular_file(fs::symlink_status(file, ec)))
            return "The last results are not whole: " + file.string() + " is missing. Run Evaluate again.";
    }
    return {};
}

}  // namespace

LastResultsAnswer AskLastResults(modScenario::LastResultsReads& reads) {
    const std::filesystem::path database = modScenario::ScenarioDatabasePath();
    std::error_code ec;
    // Without a database the default answer goes back: offered is false and why is empty. An empty
    // why therefore does not by itself mean that results can be offered.
    if (!std::filesystem::is_regular_file(database, ec)) return {};
    LastResultsAnswer answer;
    answer.why = Why(database, reads);
    answer.offered = answer.why.empty();
    return answer;
}

// True takes more than a file at the database path: every check behind AskLastResults must pass.
bool ScenarioDatabaseExists() {
    modScenario::LastResultsReads reads;
    return AskLastResults(reads).offered;
}

std::string LastResultsNotWhole() {
    modScenario::LastResultsReads reads;
    return AskLastResults(reads).why;
}

std::string ModelDatabaseHoldsBackResults(const modWorkspace::WorkspaceState& s) {
    if (s.ModelDatabaseFault.empty() || modWorkspace::CountedEntries(s.DecisionTypeList, s.DecisionTypeCount) > 0)
        return {};
    return "The last results are kept, but cannot be shown while the model's database cannot be opened.\n" +
           s.ModelDatabaseFault;
}

}  // namespace modScenarioControls
