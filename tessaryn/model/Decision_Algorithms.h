#pragma once
#include "tessaryn/model/SetUp_ScenarioAndTactics.h"

// The decision step: the strategies, their economics and escapes, and the map legends.
namespace Decision_Algorithms {

using SetUp_ScenarioAndTactics::RunState;

// Step 14 of the run; it tests AbortRun itself.
void RunDecisionModel(RunState& run);

}  // namespace Decision_Algorithms
