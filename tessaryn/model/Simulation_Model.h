#pragma once
#include "tessaryn/model/SetUp_ScenarioAndTactics.h"

// The season simulation of every weed population under every simulated tactic.
namespace Simulation_Model {

using SetUp_ScenarioAndTactics::RunState;

// Step 13 of the run; it tests AbortRun itself.
void RunSimulationModel(RunState& run);

}  // namespace Simulation_Model
