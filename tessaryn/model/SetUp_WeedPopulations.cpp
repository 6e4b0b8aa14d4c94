#include "tessaryn/model/SetUp_WeedPopulations.h"

namespace SetUp_WeedPopulations {

// Not built yet: the run goes on without weed populations.
void DoWeedPopulations(RunState&) {}

}  // namespace SetUp_WeedPopulations
