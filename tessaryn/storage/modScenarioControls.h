#pragma once
#include <string>

#include "tessaryn/workspace/modWorkspace.h"

// What the scenario window's lists and commands stand for, apart from the widgets: the entries
// that stand for no element, the tactics its management units use, and what enables its
// commands.
struct FieldRecord;

namespace modScenario {
class LastResultsReads;
}

namespace modScenarioControls {

// Position 0 of the field, weed map, sprayer grid and unit set lists; position 1 of the unit set
// list.
constexpr const char* NewEntry = "<New>";
constexpr const char* NoneEntry = "<None>";
// Shown, and stored by the next SaveModelDefaults, in place of an empty scenario name.
constexpr const char* DefaultScenarioName = "My Scenario";

// Marks as selected in CurrentScenario's ScenarioTactics the grower tactic of every unit (the
// part outside the drawn units included) of every unit set of every field, chosen or not. A
// tactic index outside ScenarioTactics marks nothing and stays as it is; no mark is cleared.
void SelectUnitTactics(modWorkspace::WorkspaceState& state);
// The same for the unit sets of one field.
void SelectUnitTactics(modWorkspace::WorkspaceState& state, const FieldRecord& field);

// The pre-emergence and pre-plant cost boxes apply: the chosen model's population type is "S".
bool PreCostsApply(const modWorkspace::WorkspaceState& state);

// Whether Last Results has something whole to read, from one check: the scenario database lies
// in the program folder's data, opens and holds the results the readers read, with the working
// sets of the field, weed map, sprayer grid and grid in Shape, no placing of a run over them is
// pending, and the sets are the files their run placed where the database records them
// (modScenario::WorkingSetsNotAsPlaced).
struct LastResultsAnswer {
    bool offered = false;
    // Why not, for the command's tip and the box of its press; empty when offered, and when there
    // are no last results at all.
    std::string why;
};
// reads keeps what was read for the next ask: a file is read again only once it has changed.
LastResultsAnswer AskLastResults(modScenario::LastResultsReads& reads);
// The same, everything read afresh.
bool ScenarioDatabaseExists();
std::string LastResultsNotWhole();

// Why Last Results cannot show results that were read whole: the chosen model's database, which
// names the strategies, could not be opened or copied (its failure, naming the model's file,
// follows the first line) and no strategy was loaded from it before. Empty when nothing keeps
// the results from the results window.
std::string ModelDatabaseHoldsBackResults(const modWorkspace::WorkspaceState& state);

}  // namespace modScenarioControls
