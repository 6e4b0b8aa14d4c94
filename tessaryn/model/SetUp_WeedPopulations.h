#pragma once
#include "tessaryn/model/SetUp_ScenarioAndTactics.h"

// The field's weed species and weed populations.
namespace SetUp_WeedPopulations {

using SetUp_ScenarioAndTactics::RunState;

// Step 12 of the run.
void DoWeedPopulations(RunState& run);

}  // namespace SetUp_WeedPopulations
