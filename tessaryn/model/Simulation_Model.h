#pragma once
#include <string>
#include <vector>

#include "platform/db/db.h"
#include "tessaryn/model/RunState.h"

// The season simulation of every weed population under every simulated tactic, and one row of
// economics and weed escapes per case.
namespace Simulation_Model {

using SetUp_ScenarioAndTactics::RunState;

// One species of the population being simulated: its ModelSpeciesField row with the
// population's density. The state columns (emerged, CoHort1, Weeds) hold what the table
// holds; every change is written to that species' ModelSpeciesField row as well.
struct SpeciesState {
    std::string weedid;
    db::Value WeedNameabb;
    db::Value CI;
    db::Value density;
    db::Value emerged;
    db::Value CoHort1;
    db::Value Weeds;
};
// The population of the current case, one row per field species in ascending weedid.
using PopulationSpecies = std::vector<SpeciesState>;

// Step 13 of the run; it tests AbortRun itself.
void RunSimulationModel(RunState& run);

// Reopens SimulationTacticList; without a row the run fails with "No Tactics to Simulate.".
void OpenSimulationTactics(RunState& run);
void SimulateAllCases(RunState& run, PopulationSpecies& population);
void OpenWeedPopulation(RunState& run, const std::string& weedpopid, PopulationSpecies& population);
// The crop events and the tactic's treatment events, each distinct event once, by date;
// planting first on its date, then by code and treatment id.
db::Recordset BuildEventList(RunState& run, const std::string& tacticid);
void SimulateSeason(RunState& run, db::Recordset& events, PopulationSpecies& population);
void PlantCrop(RunState& run, PopulationSpecies& population);
// The treatment of the event kills its efficacy's fraction of each species' surviving plants.
void ApplyPostemergenceControl(RunState& run, const db::Recordset& events, PopulationSpecies& population);
// The yield loss in percent for a competitive load, by the crop's yield-loss function.
float CalculateYieldLoss(RunState& run, float load);

// Adds one column per species to ResTacticWeedPop and ModelResTacticWeedPopDen and one zero row
// per tactic and population to the latter.
void SetUpResultTables(RunState& run);
// Writes the case of the tactic (the current row of SimulationTacticList) on the population
// after its season.
void WriteSimulationResults(RunState& run, const PopulationSpecies& population, const std::string& tacticid,
                            const std::string& weedpopid);

}  // namespace Simulation_Model
