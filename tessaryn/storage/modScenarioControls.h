#pragma once
#include <string>

#include "tessaryn/workspace/modWorkspace.h"

// What the scenario window's lists and commands stand for, apart from the widgets: the entries
// that stand for no element, the tactics its management units use, and what enables its
// commands.
struct FieldRecord;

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

// Last Results has something whole to read: the scenario database lies in the program folder's
// data with the working sets of the field, weed map, sprayer grid and grid in Shape, no placing
// of a run over them is pending, and the sets are the files their run placed where the database
// records them (modScenario::WorkingSetsNotAsPlaced).
bool ScenarioDatabaseExists();
// Why the last results cannot be offered though their database is there (a placing pending, a
// working set's file missing, or one that is not the file their run placed), for the Last Results
// command's tip; empty when they can be, or when there are none. It reads the record and digests
// the sets' files each time: a few megabytes at memory speed, which a refresh does not notice.
std::string LastResultsNotWhole();

// Why Last Results cannot show results that were read whole: the chosen model's database, which
// names the strategies, could not be opened or copied (its failure, naming the model's file,
// follows the first line) and no strategy was loaded from it before. Empty when nothing keeps
// the results from the results window.
std::string ModelDatabaseHoldsBackResults(const modWorkspace::WorkspaceState& state);

}  // namespace modScenarioControls
