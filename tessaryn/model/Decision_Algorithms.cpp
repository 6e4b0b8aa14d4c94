#include "tessaryn/model/Decision_Algorithms.h"

namespace Decision_Algorithms {

// Not built yet: no strategy is evaluated.
void RunDecisionModel(RunState&) {}

}  // namespace Decision_Algorithms
