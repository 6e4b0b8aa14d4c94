#pragma once
#include <functional>
#include <string>

#include "platform/db/db.h"
#include "tessaryn/model/RunState.h"

// The decision step: for every strategy, which tactic goes on which piece of the field
// (ResOptimalCaseTactics), and the strategy's field economics and weed escapes
// (ResOptimalStrategy, ResOptimalStrategyTactics, ResOptimalStrategyEsc); then the map legends.
// Strategy codes in run order: UN uniform, UL ultimate, MU management units, GR grower, P1 and
// P2 patch spraying with one and two tactics, UP the P1 tactic on the whole field.
namespace Decision_Algorithms {

using SetUp_ScenarioAndTactics::RunState;

// The legend builder that ends the decision step, on the run's open connections: the real one
// (Map_Legends::MakeMapLegends) unless another is installed; installing an empty one puts the
// real one back.
using LegendBuilder = std::function<void(RunState& run)>;
void SetLegendBuilder(LegendBuilder builder);

// What the procedures of the decision step share while it runs.
struct DecisionState {
    explicit DecisionState(RunState& run) : run(run), DecisionCommand(run.ScenarioConnection) {}

    // Runs a statement or opens a query through DecisionCommand, LastSql showing it with its values.
    long Execute(const std::string& sql, const db::Params& params = {});
    db::Recordset Query(const std::string& sql, const db::Params& params = {});

    RunState& run;
    db::Command DecisionCommand;  // every statement of the step, on the scenario database
    float FieldArea = 0;          // sum of WtArea of the UX polygons, the divisor of every per_fld
    // Field margins, fixed point with four decimals: the uniform strategy's (every net gain is
    // taken against it) and the patch-spraying-with-one-tactic solution's.
    double UniformFieldMargin = 0;
    double PatchOneFieldMargin = 0;
};

// Step 14 of the run; it tests AbortRun before each of its steps and returns at once when set.
void RunDecisionModel(RunState& run);

// Adds one DECIMAL(10,2) column per field species to ResOptimalStrategyEsc.
void SetUpStrategyEscapeColumns(DecisionState& d);
void CalculateFieldArea(DecisionState& d);
// The strategy's row of ResOptimalStrategy and its rows of ResOptimalStrategyTactics, from its
// rows of ResOptimalCaseTactics weighted by per_fld.
void CalculateStrategyEconomics(DecisionState& d, const std::string& strategy);
// The strategy's row of ResOptimalStrategyEsc and its EscapesName in ResOptimalStrategy.
void CalculateStrategyEscapes(DecisionState& d, const std::string& strategy);
// NetGain of every case: its margin minus the margin of the tactic on the same population.
void CalculateNetGain(DecisionState& d, const std::string& tacticid);

// The best choice is the highest margin; equal margins go to the smaller tactic id.
void OptimizeUniformStrategy(DecisionState& d);
void OptimizeUltimateStrategy(DecisionState& d);
void OptimizeManagementUnits(DecisionState& d);
// The grower's tactic on each unit that has one; units without a grower tactic get no rows.
void ApplyGrowerManagement(DecisionState& d);
void EvaluateUniformPatchTactic(DecisionState& d, const std::string& tacticid);

// Patch spraying with one tactic over the "PA" polygons (needs at least one): each sprayer cell
// covered by several polygons is sprayed or left untreated as a whole, the single-polygon cells
// of one weed population alike. Writes the P1 rows, Cell_Type of every polygon, the P1
// economics and escapes; gives the tactic and its field margin, and the record sets of the
// multi-polygon cells and of the single-polygon populations. Its work tables of the cell
// decisions stay for P2; the others go unless Debug.
void OptimizePatchSprayingOne(DecisionState& d, std::string& tacticId, double& fieldMargin, db::Recordset& multiCellRs,
                              db::Recordset& singleCellRs);
// Patch spraying with two tactics, after P1: for each pair of candidate tactics the second takes
// over where it does better than P1's decision for the first; the best pair is kept when its
// field margin beats P1's, else P2 repeats P1. Closes the two record sets and drops the work
// tables of both unless Debug.
void OptimizePatchSprayingTwo(DecisionState& d, db::Recordset& multiCellRs, db::Recordset& singleCellRs,
                              const std::string& patchOneTactic, double patchOneFieldMargin);

}  // namespace Decision_Algorithms
