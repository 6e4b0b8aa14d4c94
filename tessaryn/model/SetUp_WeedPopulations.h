#pragma once
#include <cstdint>
#include <string>

#include "tessaryn/model/RunState.h"

// The field's weed species and weed populations. A weed population is the set of weed-map
// patches that lie together under a polygon; its id (weedpopid) is the patch numbers in
// ascending order joined by "," ("1,3,12").
namespace SetUp_WeedPopulations {

using SetUp_ScenarioAndTactics::RunState;

// Step 12 of the run: the pressure classes, the field's species with their biology, the
// species' density in each patch and each population, and UserWeedPolygons.weedpopid.
void DoWeedPopulations(RunState& run);

// Opens PressureClasses (Cload in table order).
void ReadCloadTable(RunState& run);
// The weed map's species that have biology rows: SimulationSpeciesFieldModeldb in the model
// database, their rows in ModelSpeciesField, FieldSpecies, SpeciesIds and SpeciesColumnList.
void SetUpWeedSpecies(RunState& run);
// One ModelSpeciesPatchDensity row per patch with one column per species.
void CalculateSpeciesPatchDensities(RunState& run);
// Rewrites UserWeedPolygons.weedpopid, opens WeedPopulationList and fills ModelWeedPopulations
// and ModelSpeciesWeedPopulations (a species' density in a population is its largest density
// over the population's patches).
void IdentifyWeedPopulations(RunState& run);

// The competitive load of a pressure class; 0 for a class Cload does not hold.
float PressureToCload(RunState& run, int16_t pressureId);
// The abbreviation of the class that holds the load; "" above every class.
std::string CloadToPressureName(RunState& run, float load);
// The pressureid (as text) and the abbreviation of the class that holds the load: the first
// class whose HighClassValue is not below it, or the last class for a load above every class.
// The caller's CurrentRoutine is put back.
std::string FindPressureClassId(RunState& run, float load);
std::string FindPressureAbbreviation(RunState& run, float load);

}  // namespace SetUp_WeedPopulations
