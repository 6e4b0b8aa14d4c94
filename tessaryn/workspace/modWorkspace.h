#pragma once
#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/db/Connection.h"

#include "platform/map/Shape.h"
#include "tessaryn/workspace/ResultRecords.h"
#include "tessaryn/workspace/ShapeCollection.h"
#include "tessaryn/workspace/WorkspaceRecords.h"

// Tessaryn's workspace and scenario in memory: the state object the scenario window owns and
// hands to each step and window, the adders that append an entity under a unique
// default name, and the area of drawn shapes.
namespace modWorkspace {

struct WorkspaceState {
    std::vector<TacticRecord> TacticTable;
    int16_t TacticTableCount = 0;
    std::vector<ScenarioParams> ModelDefaultRows;
    int16_t ModelDefaultCount = 0;
    std::vector<SetupRecord> SetupRows;
    int16_t SetupCount = 0;

    // At start-up and after clearing: one blank field, none counted, CurrentField 0.
    std::vector<FieldRecord> Fields = std::vector<FieldRecord>(1);
    int16_t Fields_Count = 0;
    int16_t CurrentField = 0;  // -1 while the field list shows "<New>"

    ScenarioParams CurrentScenario;
    ScenarioParams LoadedScenario;

    std::vector<ModelRecord> ModelRows;
    int16_t ModelCount = 0;
    int16_t SelectedModel = 0;
    // Why the chosen model's database could not be copied or read when it was last opened (the
    // message shown); empty once it opened. Evaluate waits for a model whose database opens.
    std::string ModelDatabaseFault;
    // The workspace file's Tactics keys and values as read while the chosen model's tactics could
    // not be loaded to check them against: written back as they stand, until a model is selected.
    std::vector<std::pair<std::string, std::string>> UncheckedTactics;
    // The last reading of the workspace file did not take it in whole: the next writing, the
    // scenario window's or the map window's Save, first keeps the old file as a copy.
    bool KeepIniCopy = false;
    // The last reading did not take the workspace file in whole and the start could not keep it
    // aside: nothing writes over it (Quit, Evaluate, the map window's Save), so that the next start
    // tells of it and keeps it again.
    bool IniNotKept = false;

    // The reference lists of the chosen model, reloaded from the working model database at
    // every model selection (TacticTable above is one of them).
    std::vector<CropRecord> Crops;
    int16_t CropCount = 0;
    std::vector<CropHybridRecord> CropHybrids;
    int16_t CropHybridCount = 0;
    std::vector<SoilTextureRecord> SoilTextures;
    int16_t SoilTextureCount = 0;
    std::vector<WeedSpeciesRecord> WeedSpeciesList;
    int16_t WeedSpeciesCount = 0;
    std::vector<PressureClassRecord> PressureClassList;
    int16_t PressureClassCount = 0;
    std::vector<DecisionTypeRecord> DecisionTypeList;
    int16_t DecisionTypeCount = 0;
    // Open only while the general database is read, or the working model database copied and
    // read; null otherwise.
    std::shared_ptr<db::Connection> GeneralDbConnection;
    std::shared_ptr<db::Connection> ModelDbConnection;

    // Scenario storage (modScenario). The scenario database is open only while the scenario
    // is written or its results read; null otherwise. The positions of the layers on the
    // hidden map (-1: none) and whether management units took part, as the last scenario
    // writing left them.
    std::shared_ptr<db::Connection> ScenarioDbConnection;
    int16_t FieldLayerIndex = -1;
    int16_t GridLayerIndex = -1;
    int16_t WeedLayerIndex = -1;
    int16_t SprayerLayerIndex = -1;
    int16_t UnitLayerIndex = -1;
    bool MgtUnitsPresent = false;

    // The result lists of the last run, for the results window; a list keeps what an earlier
    // load left when its table has no rows. Counts may exceed 32767: a grid of that many cells
    // gives more rows than that in ResOptimalCaseTactics.
    std::vector<StrategyResultRow> StrategyResultRows;
    int32_t StrategyResultCount = 0;
    std::vector<StrategyTacticRow> StrategyTacticRows;
    int32_t StrategyTacticCount = 0;
    std::vector<CaseLegendRow> CaseLegendRows;
    int32_t CaseLegendCount = 0;
    std::vector<CaseTacticRow> CaseTacticRows;
    int32_t CaseTacticCount = 0;
    std::vector<StrategyEscapeRow> StrategyEscapeRows;
    int32_t StrategyEscapeCount = 0;
    std::vector<PatchCellRow> PatchCellRows;
    int32_t PatchCellCount = 0;
    std::vector<LegendRow> LegendRows;
    int32_t LegendCount = 0;
    std::vector<LegendColorRow> LegendColorRows;
    int32_t LegendColorCount = 0;
    // The species map columns of ResOptimalCaseLegend, in table order.
    std::vector<std::string> SpeciesMapNames;
    int16_t WeedIdCount = 0;
    // The species columns of ResOptimalStrategyEsc, in table order, and one empty element more.
    std::vector<std::string> ScenarioWeedIds;
    int16_t ScenarioWeedIdCount = 0;
};

// How many entries of a list its count covers: the count, but never more than the list holds
// nor fewer than none.
template <class Record, class Count>
size_t CountedEntries(const std::vector<Record>& list, Count count) {
    return count <= 0 ? 0 : std::min(list.size(), static_cast<size_t>(count));
}

// The tactic of every counted unit polygon of every counted unit set of every counted field.
std::vector<int16_t> UnitTactics(const WorkspaceState& state);
// The same for one field.
std::vector<int16_t> UnitTactics(const FieldRecord& field);

// The species (its WeedIndex) that two species slots of the patch hold, the first such in slot
// order; 0 when every species is in one slot only. The model keeps only one of two rows of a
// species in a patch, so such a patch must not reach it.
int16_t RepeatedSpecies(const WeedPatchRecord& patch);

// The entry at index among the first `count` entries of a list; null outside them.
template <class Record, class Count, class Index>
Record* CountedEntry(std::vector<Record>& list, Count count, Index index) {
    if (index < 0 || static_cast<size_t>(index) >= CountedEntries(list, count)) return nullptr;
    return &list[static_cast<size_t>(index)];
}
template <class Record, class Count, class Index>
const Record* CountedEntry(const std::vector<Record>& list, Count count, Index index) {
    if (index < 0 || static_cast<size_t>(index) >= CountedEntries(list, count)) return nullptr;
    return &list[static_cast<size_t>(index)];
}

// The field at CurrentField; null when CurrentField names no field.
FieldRecord* CurrentFieldRecord(WorkspaceState& state);
const FieldRecord* CurrentFieldRecord(const WorkspaceState& state);

// Each adder appends a new record under a unique default name ("Field", "Field 1", ...) and
// selects it. The last three work on the current field. Each returns false, changing
// nothing, when there is no current field or its kind already holds 32767 entries.
bool AddNewField(WorkspaceState& state);
bool AddWeedMap(WorkspaceState& state);
bool AddManagementUnits(WorkspaceState& state);
bool AddSprayerGrid(WorkspaceState& state);

// The area of a shape in square map units: an ellipse pi x width/2 x height/2, a rectangle
// width x height, a polygon the absolute value of its area; a point has none.
double ShapeArea(const map::Shape& shape);
// The sum of ShapeArea over the collection; 0 when it is empty.
double TotalArea(const ShapeCollection& shapes);

}  // namespace modWorkspace
