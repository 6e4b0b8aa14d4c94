#pragma once
#include <filesystem>

#include "platform/db/db.h"
#include "tessaryn/model/ModelRunOutcome.h"
#include "tessaryn/model/RunState.h"
#include "tessaryn/workspace/CancelToken.h"

// The model run: its driver RunTessaryn (over the shared RunState), the set-up read, the scenario
// read, the crop calendar, the treatment costs and the simulated and grower tactics.
namespace SetUp_ScenarioAndTactics {

// The whole model run on the working model database of the program folder's data and on the
// scenario database given (the working copy Evaluate wrote). Returns Ok after a normal or a
// cancelled run (the caller tests the token), Failed with the report or message of a model error
// or an expected failure, and Reported with the report of an error in the driver's own
// statements. Every row written before a failure stays; nothing is rolled back.
ModelRunOutcome RunTessaryn(const CancelToken& cancel, const std::filesystem::path& scenarioDatabase);

void ProgramSetUp(RunState& run);
void ReadScenario(RunState& run);
void AddBiologicalEvents(RunState& run);
void IdentifyFeasibleTreatments(RunState& run);
// Fills feasibleTreatments with the priced rows of SimulationFeasibleTreatments.
void CalculateTreatmentCosts(RunState& run, db::Recordset& feasibleTreatments);
void ReadUserTactics(RunState& run);
// Closes feasibleTreatments and fills treatmentEvents with SimulationTreatmentEvents.
void SetUpSimulationTactics(RunState& run, db::Recordset& feasibleTreatments, db::Recordset& treatmentEvents);
void ReadGrowerManagement(RunState& run);
// Step 15: without Debug the work tables of the weed-population and simulation steps go; a
// missing one, or any failure, is passed over.
void DropTemporaryTables(RunState& run);

}  // namespace SetUp_ScenarioAndTactics
