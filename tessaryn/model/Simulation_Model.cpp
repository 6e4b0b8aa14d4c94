#include "tessaryn/model/Simulation_Model.h"

namespace Simulation_Model {

// Not built yet: no case is simulated.
void RunSimulationModel(RunState&) {}

}  // namespace Simulation_Model
