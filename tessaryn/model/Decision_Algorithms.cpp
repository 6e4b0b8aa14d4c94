/*
 * Chooses tactics for a field under several strategies and stores what each would earn and leave
 * behind. A strategy first puts rows into ResOptimalCaseTactics, giving a weed population, its
 * share of the field and a tactic. CalculateStrategyEconomics then sums them into one
 * ResOptimalStrategy row, which CalculateStrategyEscapes completes. RunDecisionModel fixes the
 * order: the field area comes first because shares divide by it, the uniform strategy next because
 * net gains are measured against it, and one-tactic patch spraying before two-tactic, which reads
 * its work tables. Steps return silently on cancel, so callers test Aborted again.
 */
#include "tessaryn/model/Decision_Algorithms.h"

#include <QString>

#include "platform/forms/EventQueue.h"
#include "platform/forms/Numbers.h"
#include "tessaryn/model/Database_Actions.h"
#include "tessaryn/model/SetUp_WeedPopulations.h"
#include "tessaryn/model/Map_Legends.h"
#include "tessaryn/storage/modDatabase.h"

namespace Decision_Algorithms {
namespace {

using Database_Actions::DecimalValue;
using Database_Actions::DropIgnoringFailure;
using Database_Actions::QuoteIdentifier;
using Database_Actions::SingleValue;
using Database_Actions::SqlWithValues;
using Database_Actions::ToSingle;
using SetUp_ScenarioAndTactics::kNoControl;

// The polygon sets of UserWeedPolygons: the whole field by weed-patch set, by patch set and
// management unit, and by patch set and sprayer cell.
const char* const kFieldPolygons = "UX";
const char* const kUnitPolygons = "MU";
const char* const kSprayerPolygons = "PA";
// TacticName and EscapesName of ResOptimalStrategy hold this many characters.
constexpr qsizetype kNameColumnSize = 250;

// One builder for the whole process, set to the default on first use. It is returned by reference
// so that SetLegendBuilder can replace it.
LegendBuilder& legendBuilder() {
    static LegendBuilder builder = Map_Legends::MakeMapLegends;
    return builder;
}

// A work view over the rows of one strategy. A view takes no parameters, so the strategy code
// (one of the program's own codes) stands in its text as a quoted literal.
void CreateView(DecisionState& d, const std::string& name, const std::string& select, const std::string& strategy) {
    // SqlWithValues puts the quoted code in place of the one `?` in the select. A second mark
    // would find no value and stay in the view's text.
    d.Execute("CREATE VIEW " + name + " AS " + SqlWithValues(select, {strategy}) + ";");
}

// The field area as the statements take it, the double of its 7-significant-digit text.
db::Value FieldArea(const DecisionState& d) { return SingleValue(d.FieldArea); }

using modDatabase::DisplayText;

std::string TrimBlanks(const std::string& text) {
    const size_t first = text.find_first_not_of(' ');
    // A text of blanks alone has no first character to keep and becomes empty.
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// A list of names each followed by "/": trimmed, without its final "/", and when longer than its
// column its first 240 characters followed by " . . . ".
std::string FinishedList(const std::string& list) {
    std::string text = TrimBlanks(list);
    // Removes the last character without looking at it, so it relies on the caller ending each
    // name with "/": "A/B/" becomes "A/B".
    if (!text.empty()) text.pop_back();
    const QString characters = QString::fromStdString(text);
    // The length is counted in QString's UTF-16 units, not in UTF-8 bytes. A text of 251 is cut to
    // 240 and gets 7 more characters, 247 in all, which fits the column; a text of exactly 250
    // stays whole.
    if (characters.size() > kNameColumnSize) return characters.left(240).toStdString() + " . . . ";
    return text;
}

// The number of a pressure class, as the look-up gives it in text.
float ClassNumber(const std::string& classId) { return ToSingle(db::Value(classId).AsDouble("pressureid")); }

bool HasMgtUnits(const RunState& run) {
    // A Null flag counts as a field without management units.
    const db::Value& flag = run.ScenarioRecord.Field("HasMgtUnits");
    return !flag.IsNull() && flag.AsBool("HasMgtUnits");
}

// The rows of a strategy over the whole field: one per weed population of the UX polygons, or
// one per population and polygon area (the totals are the same).
void InsertFieldRows(DecisionState& d, const std::string& strategy, bool byArea) {
    // Take a field of 10 with population A on polygons of 2, 2 and 3. By area, A gets two rows,
    // 0.2 + 0.2 = 0.4 and 0.3; otherwise it gets one row of 0.7. The tactic stays empty in both
    // cases and must be set before the economics, which join on it.
    const std::string groups = byArea ? "weedpopid, WtArea" : "weedpopid";
    d.Execute(
        "INSERT INTO ResOptimalCaseTactics (strategyid, weedpopid, per_fld) SELECT ?, weedpopid, SUM(WtArea / ?) "
        "AS Per_Fld FROM UserWeedPolygons WHERE Strategyid = ? GROUP BY " +
            groups + " ORDER BY " + groups + ";",
        {strategy, FieldArea(d), kFieldPolygons});
}

// For each piece of the field (the current and later rows of `pieces`: populations or units),
// the first tactic `ranked` gives for it goes on the strategy's rows of that piece. `ranked`
// orders the piece's candidates by margin, highest first, then by tactic id.
void SetBestTactics(DecisionState& d, const std::string& strategy, db::Recordset& pieces, const std::string& key,
                    const std::string& ranked) {
    for (; !pieces.IsEOF(); pieces.MoveNext()) {
        // Just the first ranked row is read, so the ORDER BY of `ranked` makes the decision. The
        // update reaches each of the strategy's rows with this key; a piece that occurs twice in
        // `pieces` is simply decided again with the same result.
        const db::Value piece = pieces.Field(key);
        db::Recordset best = d.Query(ranked, {piece});
        d.Execute("UPDATE ResOptimalCaseTactics SET tacticid = RTRIM(?) WHERE strategyid = ? AND " + key + " = ?;",
                  {best.Field("tacticid"), strategy, piece});
    }
}

void SetStrategyTactic(DecisionState& d, const std::string& strategy, const std::string& tacticid) {
    d.Execute("UPDATE ResOptimalCaseTactics SET tacticid = ? WHERE strategyid = ?;", {tacticid, strategy});
}

// Yields to the event queue; true when Cancel has been pressed.
bool YieldCancelled(const RunState& run) {
    forms::DoEventsThrottled();
    return run.Aborted();
}

bool HasSprayerCells(DecisionState& d) {
    return d.Query("SELECT COUNT(*) AS Polygons FROM UserWeedPolygons WHERE Strategyid = ?;", {kSprayerPolygons})
               .GetInt32("Polygons") > 0;
}

// The decision of each cell covered by several polygons under each candidate tactic: the cell
// is sprayed as a whole as soon as the tactic beats No Control on one of its weedy polygons,
// else left untreated as a whole; its weed-free polygons follow it. A cell whose polygons are
// all weed-free is left untreated. False when the run was cancelled.
bool DecideMultiPolygonCells(DecisionState& d) {
    RunState& run = d.run;
    // Gives the polygons of these cells their cell's id as Cell_Type, while the others keep the 0
    // that OptimizePatchSprayingOne set just before. Later statements rely on this split: 0 means
    // single-polygon cells, which are pooled by population, and a value above 0 means one cell
    // decided as a whole.
    d.Execute(
        "UPDATE UserWeedPolygons SET Cell_Type = Cellid WHERE Strategyid = ? AND Cellid IN (SELECT Cellid FROM "
        "ModelCellMultiPoly);",
        {kSprayerPolygons});
    // The polygons of those cells with their weedy flags: the weed-free ones, then the weedy ones.
    const auto makeWork = [&](const std::string& densities) {
        // ModelWork is created twice, for density 0 and for density above 0, so it has to be
        // dropped after each use or the second CREATE would fail.
        d.Execute(
            "CREATE TABLE ModelWork AS SELECT up.Cellid AS cellid, up.Cell_Type AS cell_type, up.weedpopid AS "
            "weedpopid, up.WtArea AS Area_CellType, den.Density AS density FROM UserWeedPolygons AS up, "
            "ModelWeedPopDensity AS den WHERE up.Strategyid = ? AND up.Cellid IN (SELECT Cellid FROM "
            "ModelCellMultiPoly) AND den.Weedpopid = up.weedpopid AND den.Density " +
                densities + " ORDER BY up.rowid;",
            {kSprayerPolygons});
    };
    makeWork("= 0");
    // Weed-free polygons start out untreated, with No Control as action and its margin. Margins
    // per area are multiplied by the polygon's area, so that later sums over polygons are weighted
    // correctly.
    d.Execute(
        "CREATE TABLE ModelMultiPolyNoWeeds AS SELECT w.cellid AS cellid, w.cell_type AS cell_type, w.weedpopid AS "
        "weedpopid, w.Area_CellType AS Area_CellType, ? AS Tacticid_Action, tac1.Margin_NoControl * w.Area_CellType "
        "AS Margin_Action, tac1.tacticid1 AS Tacticid1, tac1.margin1 * w.Area_CellType AS Margin1, "
        "tac1.Margin_NoControl * w.Area_CellType AS margin_NoControl, w.density AS density "
        "FROM ModelWork AS w, ModelWeedPopTacticid1 AS tac1 WHERE tac1.weedpopid = w.weedpopid "
        "ORDER BY w.rowid, tac1.rowid;",
        {kNoControl});
    d.Execute("DROP TABLE ModelWork;");
    forms::DoEventsThrottled();
    makeWork("> 0");
    // Weedy polygons start from the opposite side: the candidate tactic is the action and trtpoly
    // is 1. The next update takes the flag away where the tactic doesn't pay.
    d.Execute(
        "CREATE TABLE ModelMultiPolyWeeds AS SELECT w.cellid AS cellid, w.cell_type AS cell_type, w.weedpopid AS "
        "weedpopid, w.Area_CellType AS Area_CellType, tac1.tacticid1 AS Tacticid_Action, tac1.margin1 * "
        "w.Area_CellType AS Margin_Action, tac1.tacticid1 AS Tacticid1, tac1.margin1 * w.Area_CellType AS Margin1, "
        "tac1.Margin_NoControl * w.Area_CellType AS margin_NoControl, 1 AS trtpoly, w.density AS density "
        "FROM ModelWork AS w, ModelWeedPopTacticid1 AS tac1 WHERE tac1.weedpopid = w.weedpopid "
        "ORDER BY w.rowid, tac1.rowid;");
    d.Execute("DROP TABLE ModelWork;");
    if (YieldCancelled(run)) return false;

    // An equal margin doesn't count as a gain. With area 2, margins of 50 against 45 compare as
    // 100 > 90 and keep the flag; 45 against 45 clears it.
    d.Execute("UPDATE ModelMultiPolyWeeds SET trtpoly = 0 WHERE NOT Margin1 > margin_NoControl;");
    // TrtPoly is the number of weedy polygons in the cell on which this tactic beats No Control.
    // One such polygon is enough to have the whole cell sprayed.
    d.Execute(
        "CREATE TABLE ModelTrtPartPoly AS SELECT cell_type, Tacticid1 AS tacticid1, SUM(trtpoly) AS TrtPoly "
        "FROM ModelMultiPolyWeeds GROUP BY cell_type, Tacticid1 ORDER BY cell_type, Tacticid1;");
    // Reduces the weedy polygons to one row for each cell and tactic, with areas and margins added
    // up. TrtCell starts at 1 and is settled by the three updates that follow, whose order
    // matters.
    d.Execute(
        "CREATE TABLE ModelMultiPolyWeedsTrt AS SELECT multi.cell_type AS cell_Type, SUM(multi.Area_CellType) AS "
        "Area_CellType, multi.Tacticid_Action AS Tacticid_Action, SUM(multi.Margin_Action) AS Margin_Action, "
        "multi.Tacticid1 AS Tacticid1, SUM(multi.Margin1) AS Margin1, SUM(multi.margin_NoControl) AS "
        "Margin_NoControl, 1 AS TrtCell, SUM(multi.density) AS density, part.TrtPoly AS trtpoly "
        "FROM ModelMultiPolyWeeds AS multi, ModelTrtPartPoly AS part "
        "WHERE multi.cell_type = part.cell_type AND multi.Tacticid1 = part.tacticid1 "
        "GROUP BY multi.cell_type, multi.Tacticid_Action, multi.Tacticid1, part.TrtPoly "
        "ORDER BY multi.cell_type, multi.Tacticid1;");
    if (YieldCancelled(run)) return false;

    // First of three updates: a cell whose summed margin doesn't beat No Control is left
    // untreated. The third update can overturn this.
    d.Execute(
        "UPDATE ModelMultiPolyWeedsTrt SET TrtCell = 0, Tacticid_Action = ?, Margin_Action = Margin_NoControl "
        "WHERE NOT Margin1 > Margin_NoControl;",
        {kNoControl});
    // The No Control candidate never beats itself, so the update before cleared its flag. Setting
    // it again keeps No Control among the used tactics, and so among the candidates for the whole
    // field.
    d.Execute(
        "UPDATE ModelMultiPolyWeedsTrt SET TrtCell = 1, Margin_Action = Margin_NoControl, Tacticid_Action = ? "
        "WHERE Tacticid1 = ?;",
        {kNoControl, kNoControl});
    // This comes last because a single gaining polygon outweighs the cell's total. Gains of +10
    // and -30 sum to -20, so the first update left the cell untreated; with trtpoly = 1 it is now
    // sprayed, and its margin carries the loss of 20.
    d.Execute(
        "UPDATE ModelMultiPolyWeedsTrt SET TrtCell = 1, Tacticid_Action = Tacticid1, Margin_Action = Margin1 "
        "WHERE trtpoly > 0;");
    // Records the tactics that at least one cell uses. The single-polygon step may add the same
    // tactic again, which does no harm because the table is read through IN tests.
    d.Execute(
        "INSERT INTO ModelCellUseTactic (tacticid1, Usetactic) SELECT Tacticid1, SUM(TrtCell) "
        "FROM ModelMultiPolyWeedsTrt WHERE TrtCell = 1 GROUP BY Tacticid1 ORDER BY Tacticid1;");
    if (YieldCancelled(run)) return false;

    // The weed-free polygons keep their population id, which tells them apart within a cell.
    d.Execute(
        "CREATE TABLE ModelMultiPolyNoWeedsTrt AS SELECT nowds.cell_type AS cell_Type, nowds.weedpopid AS weedpopid, "
        "nowds.Area_CellType AS Area_CellType, nowds.Tacticid_Action AS Tacticid_Action, nowds.Margin_Action AS "
        "Margin_Action, nowds.Tacticid1 AS tacticid1, nowds.Margin1 AS Margin1, nowds.margin_NoControl AS "
        "Margin_NoControl, COALESCE(trt.TrtCell, 0) AS trtCell, nowds.density AS density "
        "FROM ModelMultiPolyNoWeeds AS nowds LEFT JOIN ModelMultiPolyWeedsTrt AS trt "
        "ON trt.cell_Type = nowds.cell_type AND trt.Tacticid1 = nowds.Tacticid1 ORDER BY nowds.rowid;");
    // In a sprayed cell the weed-free polygons get the tactic too, at its margin rather than No
    // Control's, so the cost of spraying them enters the comparison. In other cells they keep the
    // No Control action they started with.
    d.Execute(
        "UPDATE ModelMultiPolyNoWeedsTrt SET Tacticid_Action = tacticid1, Margin_Action = Margin1 "
        "WHERE trtCell = 1;");
    return !YieldCancelled(run);
}

// The decision of the single-polygon cells of each population under each candidate tactic,
// and the rows of the tactics used anywhere. False when the run was cancelled.
bool DecideSinglePolygonCells(DecisionState& d) {
    RunState& run = d.run;
    // Makes one row for each population and tactic, covering its single-polygon cells together.
    // They can be decided as one because the margin per area depends on population and tactic
    // alone, so the comparison comes out alike for each of these cells.
    d.Execute(
        "CREATE TABLE ModelSinglePolyTrt AS SELECT up.Cell_Type AS cell_type, up.weedpopid AS weedpopid, "
        "SUM(up.WtArea) AS Area_CellType, tac1.tacticid_Action AS tacticid_Action, "
        "SUM(up.WtArea * tac1.Margin_Action) AS margin_Action, tac1.tacticid1 AS tacticid1, "
        "SUM(up.WtArea * tac1.margin1) AS Margin1, SUM(up.WtArea * tac1.Margin_NoControl) AS Margin_NoControl, "
        "1 AS trtcell, MIN(tac1.density) AS density FROM UserWeedPolygons AS up, ModelWeedPopTacticid1 AS tac1 "
        "WHERE up.Strategyid = ? AND up.Cell_Type = 0 AND up.weedpopid = tac1.weedpopid "
        "GROUP BY up.Cell_Type, up.weedpopid, tac1.tacticid_Action, tac1.tacticid1 "
        "ORDER BY up.weedpopid, tac1.tacticid1;",
        {kSprayerPolygons});
    if (YieldCancelled(run)) return false;
    // The same strict comparison as for the larger cells: on a tie the population stays untreated
    // and carries the No Control margin.
    d.Execute(
        "UPDATE ModelSinglePolyTrt SET trtcell = 0, tacticid_Action = ?, margin_Action = Margin_NoControl "
        "WHERE NOT Margin1 > Margin_NoControl;",
        {kNoControl});
    // Marks the No Control candidate as used, since the update before has just cleared its flag.
    d.Execute("UPDATE ModelSinglePolyTrt SET trtcell = 1 WHERE tacticid1 = ?;", {kNoControl});
    if (YieldCancelled(run)) return false;
    d.Execute(
        "INSERT INTO ModelCellUseTactic (tacticid1, Usetactic) SELECT tacticid1, SUM(trtcell) FROM ModelSinglePolyTrt "
        "WHERE trtcell = 1 GROUP BY tacticid1 ORDER BY tacticid1;");
    if (YieldCancelled(run)) return false;
    // The filter leaves out tactics that no cell uses; their totals would merely repeat No
    // Control's. It sees the tactics of the multi-polygon cells as well, provided those were
    // decided before this function runs.
    d.Execute(
        "INSERT INTO ModelCalculate (cell_type, weedpopid, Area_celltype, tacticid_Action, margin_Action, tacticid1) "
        "SELECT cell_type, weedpopid, Area_CellType, tacticid_Action, margin_Action, tacticid1 FROM ModelSinglePolyTrt "
        "WHERE tacticid1 IN (SELECT tacticid1 FROM ModelCellUseTactic) ORDER BY rowid;");
    return !YieldCancelled(run);
}

// Deletes the rows of the pairs that no decided unit uses.
void PruneUnusedPairs(DecisionState& d, const std::string& table) {
    // Pairs are matched by their two ids in order. The tables hold tacticid1 below Tacticid2, so a
    // pair occurs in one direction.
    d.Execute("DELETE FROM " + table +
              " WHERE NOT EXISTS (SELECT * FROM ModelCellUseTactic2 AS used WHERE used.tacticid1 = " + table +
              ".tacticid1 AND used.tacticid2 = " + table + ".Tacticid2);");
    forms::DoEventsThrottled();
}

// Each population of the single-polygon cells under each pair (t1, t2), t2 after t1: t2 takes
// over where it does strictly better than P1's decision for t1.
void PairSinglePolygonPopulations(DecisionState& d) {
    // Rows of one population cover the same polygons: the population alone pairs them (their
    // summed areas might differ in the last bit).
    d.Execute(
        "CREATE TABLE ModelSinglePolyTrt2 AS SELECT action1.*, action2.tacticid1 AS Tacticid2, action2.Margin1 AS "
        "Margin2, action1.cell_type * 0 AS trtCell2, action1.tacticid1 || action2.tacticid1 AS Tactics "
        "FROM ModelSinglePolyTrt AS action1, ModelSinglePolyTrt AS action2 WHERE action2.weedpopid = "
        "action1.weedpopid AND action2.tacticid1 > action1.tacticid1 ORDER BY action1.rowid, action2.rowid;");
    // margin_Action still holds the decision for t1, which is the better of t1 and No Control, so
    // t2 has to beat both. With No Control 40, t1 55 and t2 60, the action becomes t2 at 60; with
    // t2 at 55 it stays t1.
    d.Execute(
        "UPDATE ModelSinglePolyTrt2 SET trtCell2 = 1, tacticid_Action = Tacticid2, margin_Action = Margin2 "
        "WHERE Margin2 > margin_Action;");
    d.Execute(
        "INSERT INTO ModelCellUseTactic2 (tacticid1, tacticid2, tactics, Usetactic) SELECT tacticid1, Tacticid2, "
        "Tactics, SUM(trtcell) FROM ModelSinglePolyTrt2 WHERE trtcell = 1 GROUP BY tacticid1, Tacticid2, Tactics "
        "ORDER BY tacticid1, Tacticid2;");
    forms::DoEventsThrottled();
}

// Each multi-polygon cell under each pair: t2 takes over where it does strictly better than
// P1's decision for t1, or where t1 leaves the cell untreated and t2 beats No Control on one of
// its weedy polygons; the cell's weed-free polygons follow. Then the pairs no unit uses go.
void PairMultiPolygonCells(DecisionState& d, bool singlePaired) {
    // Joins two decisions of the same cell, the smaller tactic id first, so each pair appears
    // once. The tacticid1 condition on the third table makes trtpoly2 the count of weedy polygons
    // on which t2, not t1, beats No Control.
    d.Execute(
        "CREATE TABLE ModelMultiPolyWeedsTrt2 AS SELECT action1.cell_Type AS cell_type, ? AS weedpopid, "
        "action1.Area_CellType AS Area_CellType, action1.Tacticid_Action AS Tacticid_Action, action1.Margin_Action "
        "AS Margin_Action, action1.Tacticid1 AS tacticid1, action1.Margin1 AS margin1, action2.Tacticid1 AS "
        "Tacticid2, action2.Margin1 AS Margin2, 0 AS TrtCell2, part.TrtPoly AS trtpoly2, action1.Tacticid1 || "
        "action2.Tacticid1 AS Tactics FROM ModelMultiPolyWeedsTrt AS action1, ModelMultiPolyWeedsTrt AS action2, "
        "ModelTrtPartPoly AS part WHERE action2.cell_Type = action1.cell_Type AND action2.Tacticid1 > "
        "action1.Tacticid1 AND part.cell_type = action1.cell_Type AND part.tacticid1 = action2.Tacticid1 "
        "ORDER BY action1.rowid, action2.rowid;",
        {"Weeds"});
    forms::DoEventsThrottled();
    // Compares with the margin already decided for t1, so t2 replaces t1 or No Control just where
    // the cell as a whole earns strictly more.
    d.Execute(
        "UPDATE ModelMultiPolyWeedsTrt2 SET TrtCell2 = 1, Tacticid_Action = Tacticid2, Margin_Action = Margin2 "
        "WHERE Margin2 > Margin_Action;");
    // Reaches the cells still at No Control after the update before. One gaining polygon is enough
    // for t2 to spray them, as with a single tactic, even if the cell's total margin falls by it.
    d.Execute(
        "UPDATE ModelMultiPolyWeedsTrt2 SET TrtCell2 = 1, Tacticid_Action = Tacticid2, Margin_Action = Margin2 "
        "WHERE Tacticid_Action = ? AND trtpoly2 > 0;",
        {kNoControl});
    // Lists the pairs whose second tactic takes over in at least one cell. The pruning below reads
    // this table, so it has to be filled by then.
    d.Execute(
        "INSERT INTO ModelCellUseTactic2 (tacticid1, tacticid2, tactics, Usetactic) SELECT tacticid1, Tacticid2, "
        "Tactics, SUM(TrtCell2) FROM ModelMultiPolyWeedsTrt2 WHERE TrtCell2 = 1 GROUP BY tacticid1, Tacticid2, "
        "Tactics ORDER BY tacticid1, Tacticid2;");
    forms::DoEventsThrottled();
    // A weed-free polygon is paired with its own rows only, so its margin counts once a pair.
    d.Execute(
        "CREATE TABLE ModelMultiPolyNoWeedsTactics2 AS SELECT action1.cell_Type AS cell_type, ? AS weedpopid, "
        "action1.Area_CellType AS Area_CellType, action1.Tacticid_Action AS Tacticid_Action, action1.Margin_Action "
        "AS Margin_Action, action1.tacticid1 AS tacticid1, action1.Margin1 AS margin1, action2.tacticid1 AS "
        "Tacticid2, action2.Margin1 AS Margin2, action1.tacticid1 || action2.tacticid1 AS Tactics "
        "FROM ModelMultiPolyNoWeedsTrt AS action1, ModelMultiPolyNoWeedsTrt AS action2 WHERE action2.cell_Type = "
        "action1.cell_Type AND action2.weedpopid = action1.weedpopid AND action2.tacticid1 > action1.tacticid1 "
        "ORDER BY action1.rowid, action2.rowid;",
        {"NoWeeds"});
    forms::DoEventsThrottled();
    // ModelSinglePolyTrt2 exists only when PairSinglePolygonPopulations has run; deleting from it
    // otherwise would raise an error and end the run. Pruning waits until both kinds of cells have
    // entered their pairs, or a pair used by one kind would lose its rows in the other.
    if (singlePaired) PruneUnusedPairs(d, "ModelSinglePolyTrt2");
    PruneUnusedPairs(d, "ModelMultiPolyWeedsTrt2");
    PruneUnusedPairs(d, "ModelMultiPolyNoWeedsTactics2");
    // A cell of weed-free polygons alone has no weedy row: it stays untreated under every pair.
    d.Execute(
        "CREATE TABLE ModelMultiPolyNoWeedsTrt2 AS SELECT nowds.*, COALESCE(trt.TrtCell2, 0) AS TrtCell2 "
        "FROM ModelMultiPolyNoWeedsTactics2 AS nowds LEFT JOIN ModelMultiPolyWeedsTrt2 AS trt "
        "ON trt.cell_type = nowds.cell_type AND trt.tacticid1 = nowds.tacticid1 AND trt.Tacticid2 = nowds.Tacticid2 "
        "ORDER BY nowds.rowid;");
    // Where t2 took over the cell's weedy part, its weed-free polygons are charged with t2 as
    // well. Elsewhere they keep the action and margin decided under t1, so the whole cell carries
    // one action for each pair.
    d.Execute(
        "UPDATE ModelMultiPolyNoWeedsTrt2 SET Tacticid_Action = Tacticid2, Margin_Action = Margin2 "
        "WHERE TrtCell2 = 1;");
    forms::DoEventsThrottled();
}

}  // namespace

// Goes through the one DecisionCommand of the state instead of Database_Actions, so it sets
// LastSql itself. The label is written before the statement runs, so a failure is reported with
// its own statement and values.
long DecisionState::Execute(const std::string& sql, const db::Params& params) {
    DecisionCommand.SetText(sql);
    run.LastSql = SqlWithValues(sql, params);
    return DecisionCommand.Execute(params);
}

db::Recordset DecisionState::Query(const std::string& sql, const db::Params& params) {
    DecisionCommand.SetText(sql);
    run.LastSql = SqlWithValues(sql, params);
    return DecisionCommand.Open(params);
}

void SetLegendBuilder(LegendBuilder builder) {
    // An empty builder restores the default, so the call in RunDecisionModel always has a target.
    legendBuilder() = builder ? std::move(builder) : LegendBuilder(Map_Legends::MakeMapLegends);
}

void RunDecisionModel(RunState& run) {
    run.Enter("Decision Model");
    DecisionState d(run);
    if (run.Aborted()) return;
    // Comes before the strategies because their escapes are written into the columns added here.
    SetUpStrategyEscapeColumns(d);
    if (run.Aborted()) return;
    CalculateFieldArea(d);
    if (run.Aborted()) return;
    // Has to be the first strategy: it sets UniformFieldMargin, which the economics of each
    // strategy subtract to get the net gain.
    OptimizeUniformStrategy(d);
    if (run.Aborted()) return;
    OptimizeUltimateStrategy(d);
    if (run.Aborted()) return;
    if (HasMgtUnits(run)) {
        OptimizeManagementUnits(d);
        if (run.Aborted()) return;
        // Grower management as the run left it: off when a grower tactic was not simulated.
        if (run.DoGrMgt) ApplyGrowerManagement(d);
        if (run.Aborted()) return;
    }
    // Without "PA" polygons the patch strategies have no sprayer cell to decide; the run goes on.
    if (run.DoPatchSpraying != 0 && !HasSprayerCells(d)) {
        run.Warning(" Patch spraying is not possible: the field has no sprayer cells.");
    } else if (run.DoPatchSpraying != 0) {
        std::string patchOneTactic;
        double patchOneMargin = 0;
        // Opened by the one-tactic step and handed on to the two-tactic step, which uses their row
        // counts to see which kinds of cells the field has.
        db::Recordset multiCellRs, singleCellRs;
        OptimizePatchSprayingOne(d, patchOneTactic, patchOneMargin, multiCellRs, singleCellRs);
        // Kept to four decimals because the two-tactic step compares its own rounded margin with
        // it. After a cancel the margin may still be the initial 0, which is then not used.
        d.PatchOneFieldMargin = forms::RoundHalfEven(patchOneMargin, 4);
        if (run.Aborted()) return;
        // Two tactics besides No Control are needed for a pair.
        if (run.SimulationTacticList.RecordCount() > 2)
            OptimizePatchSprayingTwo(d, multiCellRs, singleCellRs, patchOneTactic, d.PatchOneFieldMargin);
        else
            run.Warning(" Patch spraying with two tactics is not possible with your choice of herbicides.");
        if (run.Aborted()) return;
        // Uses the tactic that the one-tactic step chose, so it has to come after it.
        if (run.DoUniformPatch != 0) EvaluateUniformPatchTactic(d, patchOneTactic);
        if (run.Aborted()) return;
    }
    // Runs once the strategies are finished; a cancelled run has returned before this point.
    legendBuilder()(run);
    run.PressureClasses = db::Recordset();
}

void SetUpStrategyEscapeColumns(DecisionState& d) {
    RunState& run = d.run;
    run.Enter("Set up strategy results tables for strategies");
    db::Recordset& species = run.FieldSpecies;
    // The species recordset belongs to the run and is walked again for each strategy's escapes, so
    // each walk rewinds it first.
    for (species.MoveFirst(); !species.IsEOF(); species.MoveNext()) {
        forms::DoEventsThrottled();
        // A weed id becomes a column name here, hence the quoting. Adding a column that exists is
        // an error, so this step can run just once on a results table.
        d.Execute("ALTER TABLE ResOptimalStrategyEsc ADD " + QuoteIdentifier(species.GetText("weedid")) +
                  " DECIMAL(10,2);");
    }
}

void CalculateFieldArea(DecisionState& d) {
    d.run.Enter("Calculate area of raster cells comprising the field");
    d.run.LastSql = "AreaRasterCells";
    db::Recordset area =
        d.Query("SELECT SUM(WtArea) AS Area FROM UserWeedPolygons WHERE strategyid = ?;", {kFieldPolygons});
    // The total over the field's own polygon set; the unit and sprayer sets cover the same ground
    // again and would count it twice. It is reduced to single precision, and FieldArea later
    // passes on its 7-digit value.
    d.FieldArea = ToSingle(area.GetDouble("Area"));
}

void CalculateStrategyEconomics(DecisionState& d, const std::string& strategy) {
    RunState& run = d.run;
    run.Enter("Calculate economics for the field");
    forms::DoEventsThrottled();
    if (run.Aborted()) return;
    // Joins the strategy's rows to the results of their population under their tactic. A row
    // without a tactic, or with one that has no result for the population, drops out of the sums
    // below.
    CreateView(d, "ViewMgtCases",
               "SELECT res.*, opt.per_fld FROM ResTacticWeedPop AS res, ResOptimalCaseTactics AS opt "
               "WHERE opt.strategyid = ? AND res.weedpopid = opt.weedpopid AND res.tacticid = opt.tacticid",
               strategy);

    // The names in the database's text order, which ignores letter case.
    db::Recordset names = d.Query(
        "SELECT TacticName FROM ViewMgtCases GROUP BY TacticName COLLATE NOCASE "
        "ORDER BY TacticName COLLATE NOCASE;");
    names.MoveFirst();
    std::string list;
    for (; !names.IsEOF(); names.MoveNext()) {
        forms::DoEventsThrottled();
        // With names Alpha and Beta the list grows to "Alpha/Beta/"; FinishedList then takes off
        // the last "/".
        list += DisplayText(names.Field("TacticName")) + "/";
    }
    const std::string tacticNames = FinishedList(list);

    db::Recordset untreated =
        d.Query("SELECT SUM(per_fld) AS NotTrt FROM ViewMgtCases WHERE tacticid = ?;", {kNoControl});
    const db::Value& notTreated = untreated.Field("NotTrt");
    // SUM over no rows gives Null, which is the case when no part of the field is left untreated,
    // so Null becomes 0. A share of 0.25 becomes 25 percent.
    const float percentNotTreated = notTreated.IsNull() ? 0 : ToSingle(notTreated.AsDouble("NotTrt") * 100.0);

    // The sums over the strategy's cases; the texts and the values of the program are bound in
    // the insert that reads them.
    CreateView(
        d, "ViewStrategyResults",
        "SELECT ? AS strategyid, SUM(Margin * per_fld) AS Margin, SUM(TotalCost * per_fld) AS TotalCost, "
        "SUM(HerbCost * per_fld) AS HerbCost, SUM(HerbAI * per_fld) AS HerbAI, "
        "SUM(PercentYieldLoss * per_fld) AS PercentYieldLoss, SUM(EscapesDensity * per_fld) AS EscapesDensity, "
        "SUM(EscapesCload * per_fld) AS EscapesCload, SUM(EscapesDensity * per_fld) AS Escapes FROM ViewMgtCases",
        strategy);
    // Writes the strategy's one row, which the escapes later update, so the economics must run
    // first. The last bound value is the uniform margin: a strategy earning 130 against 120 gets a
    // net gain of 10, and the uniform strategy itself comes out near 0.
    d.Execute(
        "INSERT INTO ResOptimalStrategy (strategyid, TacticName, Margin, TotalCost, HerbCost, HerbAI, "
        "PercentYieldLoss, PercentNotTrt, NetGain, EscapesDensity, EscapesCload, Escapes) "
        "SELECT strategyid, ?, Margin, TotalCost, HerbCost, HerbAI, PercentYieldLoss, ABS(?), Margin - ?, "
        "EscapesDensity, EscapesCload, Escapes FROM ViewStrategyResults;",
        {tacticNames, SingleValue(percentNotTreated), d.UniformFieldMargin});

    // The insert above filled Escapes with the density sum. Under the pressure measure it is
    // replaced by the class found for the summed load, which can be read back only after that
    // insert.
    if (run.PressureMeasure()) {
        // Escapes is the pressure class of the escaped load, not a density.
        db::Recordset row = d.Query("SELECT EscapesCload FROM ResOptimalStrategy WHERE strategyid = ?;", {strategy});
        const float load = ToSingle(row.GetDouble("EscapesCload"));
        const float classId = ClassNumber(SetUp_WeedPopulations::FindPressureClassId(run, load));
        d.Execute("UPDATE ResOptimalStrategy SET Escapes = ? WHERE strategyid = ?;", {SingleValue(classId), strategy});
    }

    // Shares are added up for each tactic: 0.4 and 0.3 of the field under one tactic give a
    // PctArea of 70.
    d.Execute(
        "INSERT INTO ResOptimalStrategyTactics (strategyid, tacticid, tacticname, PctArea) "
        "SELECT ?, tacticid, TacticName, SUM(per_fld) * 100 FROM ViewMgtCases "
        "GROUP BY tacticid, TacticName ORDER BY tacticid, TacticName;",
        {strategy});
    // Both view names are used again by the next strategy, whose CREATE VIEW would fail if they
    // were still there.
    d.Execute("DROP VIEW ViewStrategyResults;");
    d.Execute("DROP VIEW ViewMgtCases;");
}

void CalculateStrategyEscapes(DecisionState& d, const std::string& strategy) {
    RunState& run = d.run;
    forms::DoEventsThrottled();
    if (run.Aborted()) return;
    run.Enter("Calculate Escapes for the field");
    // Like the economics view, but over the escaped densities, which have one column for each
    // species. The tactic must already be set on the strategy's rows.
    CreateView(d, "ViewMgtCasesEsc",
               "SELECT den.*, opt.per_fld FROM ModelResTacticWeedPopDen AS den, ResOptimalCaseTactics AS opt "
               "WHERE opt.strategyid = ? AND den.weedpopid = opt.weedpopid AND den.tacticid = opt.tacticid",
               strategy);
    // Creates the row that the loop fills one species column at a time; its updates would change
    // nothing without it.
    d.Execute("INSERT INTO ResOptimalStrategyEsc (strategyid) VALUES (RTRIM(?));", {strategy});

    const bool pressure = run.PressureMeasure();
    std::string list;
    db::Recordset& species = run.FieldSpecies;
    for (species.MoveFirst(); !species.IsEOF(); species.MoveNext()) {
        const std::string column = QuoteIdentifier(species.GetText("weedid"));
        // Weights each case's escaped density by its share of the field: 4 on a share of 0.25 and
        // 0 on the rest gives 1 for the whole field.
        db::Recordset sum =
            d.Query("SELECT COUNT(*) AS countPop, SUM(per_fld * " + column + ") AS Escapes FROM ViewMgtCasesEsc;");
        const double escapes = sum.GetDouble("Escapes");
        const std::string update = "UPDATE ResOptimalStrategyEsc SET " + column + " = ? WHERE strategyid = ?;";
        const std::string abbreviation = DisplayText(species.Field("WeedNameabb"));
        if (pressure) {
            // A species whose escaped load is in class 0 is not named.
            const float load = ToSingle(escapes * species.GetDouble("ci"));
            const float classId = ClassNumber(SetUp_WeedPopulations::FindPressureClassId(run, load));
            d.Execute(update, {DecimalValue(classId), strategy});
            if (classId > 0)
                list += abbreviation + " " + SetUp_WeedPopulations::FindPressureAbbreviation(run, load) + "/";
        } else {
            // The column keeps two decimals while the name list shows up to three, so an escape of
            // 0.126 is stored as 0.13 but listed as 0.126.
            d.Execute(update, {DecimalValue(escapes), strategy});
            list += abbreviation + " " + forms::PatternForm(escapes, "#########0.0##") + "/";
        }
    }
    // The list is empty when there are no species or, under the pressure measure, when the load of
    // each one falls into class 0.
    const std::string escapesName = list.empty() ? "No weeds" : FinishedList(list);
    // Updates the row written by CalculateStrategyEconomics, so that function must have run for
    // this strategy.
    d.Execute("UPDATE ResOptimalStrategy SET EscapesName = ? WHERE strategyid = ?;", {escapesName, strategy});
    d.Execute("DROP VIEW ViewMgtCasesEsc;");
}

void CalculateNetGain(DecisionState& d, const std::string& tacticid) {
    RunState& run = d.run;
    run.Enter("Calculate Net Gain");
    forms::DoEventsThrottled();
    if (run.Aborted()) return;
    db::Recordset uniform = d.Query(
        "SELECT weedpopid, tacticid, Margin FROM ResTacticWeedPop WHERE tacticid = ? ORDER BY rowid;", {tacticid});
    // Each population has its own reference, the uniform tactic's margin on it. If that is 80, a
    // tactic with 95 on the same population gets 15 and the uniform tactic itself gets 0. The
    // inner update covers the rows of all tactics for that population.
    for (uniform.MoveFirst(); !uniform.IsEOF(); uniform.MoveNext())
        d.Execute("UPDATE ResTacticWeedPop SET NetGain = Margin - ? WHERE weedpopid = ?;",
                  {uniform.GetDouble("Margin"), uniform.Field("weedpopid")});
}

void OptimizeUniformStrategy(DecisionState& d) {
    RunState& run = d.run;
    run.Enter("Identify optimal management for uniform strategy");
    // The rows go in without a tactic, because the ranking below needs their shares of the field
    // before a tactic can be chosen.
    InsertFieldRows(d, "UN", true);
    // Each tactic's margin on the whole field: its margin on each population by the population's share.
    db::Recordset best = d.Query(
        "SELECT res.tacticid AS tacticid, SUM(opt.per_fld * res.Margin) AS Fld_Margin "
        "FROM ResTacticWeedPop AS res, ResOptimalCaseTactics AS opt "
        "WHERE opt.strategyid = ? AND res.weedpopid = opt.weedpopid "
        "GROUP BY res.tacticid ORDER BY Fld_Margin DESC, res.tacticid;",
        {"UN"});
    // The first row has the highest field margin, and equal margins go to the smaller tactic id.
    // The margin is kept to four decimals, so 123.45678 becomes 123.4568, and serves as the
    // reference for net gains from here on.
    d.UniformFieldMargin = forms::RoundHalfEven(best.GetDouble("Fld_Margin"), 4);
    const std::string tacticid = best.GetText("tacticid");
    // Puts the one tactic on the strategy's rows before the economics and escapes, whose views
    // join on it.
    SetStrategyTactic(d, "UN", tacticid);
    if (!run.Aborted()) CalculateStrategyEconomics(d, "UN");
    if (!run.Aborted()) CalculateStrategyEscapes(d, "UN");
    run.CurrentRoutine = "Uniform Management";
    // Fills the net gain of single populations, which needs the uniform tactic just found and so
    // belongs to this strategy alone.
    if (!run.Aborted()) CalculateNetGain(d, tacticid);
}

void OptimizeUltimateStrategy(DecisionState& d) {
    RunState& run = d.run;
    run.Enter("Identify optimal management for ultimate strategy");
    // The shares are the same as for the uniform strategy; the difference is that each population
    // gets its own tactic below.
    InsertFieldRows(d, "UL", true);
    // A population with several polygon areas occurs here once for each area. It is then decided
    // repeatedly with the same outcome, so the repetition costs time but changes nothing.
    db::Recordset populations =
        d.Query("SELECT weedpopid FROM ResOptimalCaseTactics WHERE strategyid = ? ORDER BY weedpopid;", {"UL"});
    SetBestTactics(d, "UL", populations, "weedpopid",
                   "SELECT tacticid, weedpopid, Margin AS WeedPop_Margin FROM ResTacticWeedPop "
                   "WHERE weedpopid = RTRIM(?) ORDER BY WeedPop_Margin DESC, tacticid;");
    forms::DoEventsThrottled();
    if (!run.Aborted()) CalculateStrategyEconomics(d, "UL");
    if (!run.Aborted()) CalculateStrategyEscapes(d, "UL");
}

void OptimizeManagementUnits(DecisionState& d) {
    RunState& run = d.run;
    run.Enter("Management Units");
    CreateView(d, "ViewMUPolygons",
               "SELECT MUid, COUNT(*) AS NumPolygons, SUM(WtArea) AS Per_Fld FROM UserWeedPolygons "
               "WHERE strategyid = ? GROUP BY MUid",
               kUnitPolygons);
    // With Debug on, a table copy of the view stays behind, since the view itself is dropped at
    // the end of the step.
    if (run.Debug != 0) d.Execute("CREATE TABLE ModelMUpolygons AS SELECT * FROM ViewMUPolygons;");
    db::Recordset units = d.Query("SELECT MUid FROM ViewMUPolygons ORDER BY MUid;");
    // Every unit polygon under every tactic, with its share of its unit.
    d.Execute(
        "CREATE TABLE ModelMUPolyTactics AS SELECT up.MUid AS MUid, up.WtArea AS wtArea, "
        "up.WtArea / mup.Per_Fld AS Per_MU, res.weedpopid AS weedpopid, res.tacticid AS tacticid, "
        "res.Margin AS Margin FROM UserWeedPolygons AS up, ViewMUPolygons AS mup, ResTacticWeedPop AS res "
        "WHERE up.strategyid = ? AND up.MUid = mup.MUid AND res.weedpopid = up.weedpopid "
        "ORDER BY up.rowid, res.rowid;",
        {kUnitPolygons});
    // Adds one row for each polygon without grouping and keeps its unit id, because SetBestTactics
    // writes the tactic by MUid. The share is taken of the whole field here, while Per_MU above is
    // the share of the unit.
    d.Execute(
        "INSERT INTO ResOptimalCaseTactics (strategyid, weedpopid, per_fld, muid) "
        "SELECT ?, weedpopid, WtArea / ?, MUid FROM UserWeedPolygons WHERE strategyid = ? ORDER BY rowid;",
        {"MU", FieldArea(d), kUnitPolygons});

    // Each unit's margin under a tactic weights its polygons by their shares of the unit.
    units.MoveFirst();
    // Polygons of area 1 and 3 weigh 0.25 and 0.75. With margins of 40 and 80 under a tactic, the
    // unit's margin is 10 + 60 = 70, and the tactic with the highest such sum goes on all of the
    // unit's rows.
    SetBestTactics(d, "MU", units, "MUid",
                   "SELECT MUid, tacticid, SUM(Per_MU * Margin) AS MU_Margin FROM ModelMUPolyTactics "
                   "WHERE MUid = ? GROUP BY MUid, tacticid ORDER BY MU_Margin DESC, tacticid;");

    if (!run.Aborted()) CalculateStrategyEconomics(d, "MU");
    forms::DoEventsThrottled();
    if (!run.Aborted()) CalculateStrategyEscapes(d, "MU");
    if (!run.Aborted()) {
        run.CurrentRoutine = "Back to Management Units";
        d.Execute("DROP VIEW ViewMUPolygons;");
    }
    // The one statement of the step whose failure does not end the run.
    if (run.Debug == 0) DropIgnoringFailure(run, run.ScenarioConnection, "ModelMUPolyTactics");
}

void ApplyGrowerManagement(DecisionState& d) {
    RunState& run = d.run;
    run.Enter("Grower Management");
    // Nothing is optimized here: the tactic comes from UserGrowerMgt through the unit id, so the
    // rows carry it from the start. The inner join gives no row for a unit without an entry there.
    d.Execute(
        "INSERT INTO ResOptimalCaseTactics (strategyid, weedpopid, tacticid, per_fld, muid) "
        "SELECT RTRIM(?) AS strategyid, up.weedpopid, grmgt.tacticid, up.WtArea / ? AS per_fld, up.MUid "
        "FROM UserWeedPolygons AS up, UserGrowerMgt AS grmgt WHERE up.strategyid = ? AND up.MUid = grmgt.MUid "
        "ORDER BY up.rowid, grmgt.rowid;",
        {"GR", FieldArea(d), kUnitPolygons});
    forms::DoEventsThrottled();
    if (!run.Aborted()) CalculateStrategyEconomics(d, "GR");
    forms::DoEventsThrottled();
    if (!run.Aborted()) CalculateStrategyEscapes(d, "GR");
    if (!run.Aborted()) run.CurrentRoutine = "Returned to Grower Management ";
}

void EvaluateUniformPatchTactic(DecisionState& d, const std::string& tacticid) {
    RunState& run = d.run;
    run.Enter("Uniform Application of Patch One Tactic");
    // One row for each population is enough, since the next steps just sum shares. The chosen
    // tactic then goes on the entire field, weed-free populations included, which shows what it
    // would earn without patch spraying.
    InsertFieldRows(d, "UP", false);
    forms::DoEventsThrottled();
    SetStrategyTactic(d, "UP", tacticid);
    CalculateStrategyEconomics(d, "UP");
    if (!run.Aborted()) CalculateStrategyEscapes(d, "UP");
}

void OptimizePatchSprayingOne(DecisionState& d, std::string& tacticId, double& fieldMargin, db::Recordset& multiCellRs,
                              db::Recordset& singleCellRs) {
    RunState& run = d.run;
    run.Enter("Identify optimal management for Patch Spraying One");
    run.LastSql = "Patch Spraying One";
    forms::DoEventsThrottled();

    // A population is weedy (1) when its species densities add up to more than 0.
    d.Execute(
        "CREATE TABLE ModelWeedPopDensity AS SELECT weedpopid AS Weedpopid, SUM(density) AS Density "
        "FROM ModelSpeciesWeedPopulations GROUP BY weedpopid ORDER BY weedpopid;");
    // Species densities of 0.3 and 1.2 add up to 1.5 and become 1; a sum of 0 stays 0. The later
    // tests for weedy and weed-free polygons read this flag.
    d.Execute("UPDATE ModelWeedPopDensity SET Density = 1 WHERE Density > 0;");
    forms::DoEventsThrottled();

    // A tactic none of whose treatments acts on a species of the field is no candidate.
    Database_Actions::Execute(
        run, run.ModelConnection,
        "CREATE TABLE ModelSimulationTacticEfficacy AS SELECT ptt.tacticid AS tacticid1, SUM(eff.efficacy) AS "
        "SumEfficacy FROM PTacticTreatments AS ptt, PstEff AS eff, SimulationSpeciesFieldModeldb AS sim "
        "WHERE eff.weedid = sim.weedid AND ptt.trtid = eff.trtid AND ptt.tacticid IN (SELECT TacticId FROM "
        "SimulationTactics) GROUP BY ptt.tacticid ORDER BY ptt.tacticid;");
    // Lists the tactics without any row in the efficacy table; the size of the sum plays no part.
    // No Control is exempt because it must remain as the baseline.
    db::Recordset withoutEfficacy = Database_Actions::Query(
        run, run.ModelConnection,
        "SELECT st.TacticId FROM SimulationTactics AS st WHERE st.TacticId <> ? AND NOT EXISTS (SELECT * FROM "
        "ModelSimulationTacticEfficacy AS eff WHERE eff.tacticid1 = st.TacticId) ORDER BY st.rowid;",
        {kNoControl});
    if (YieldCancelled(run)) return;

    // Every population under every candidate tactic, with the No Control margin beside it.
    d.Execute(
        "CREATE TABLE ModelWeedPopTacticid1 AS SELECT res.weedpopid AS weedpopid, den.Density AS density, "
        "res.Tacticid AS tacticid_Action, res.Margin AS Margin_Action, res.Tacticid AS tacticid1, "
        "res.Margin AS margin1, resno.Margin AS Margin_NoControl "
        "FROM ResTacticWeedPop AS res, ResTacticWeedPop AS resno, ModelWeedPopDensity AS den "
        "WHERE den.Weedpopid = res.weedpopid AND resno.weedpopid = res.weedpopid AND resno.Tacticid = ? "
        "ORDER BY res.rowid;",
        {kNoControl});
    // The ids were read through the model connection, so they are carried over one by one into the
    // table of candidates. Doing this before the cells are decided keeps these tactics out of the
    // pairs as well.
    for (; !withoutEfficacy.IsEOF(); withoutEfficacy.MoveNext())
        d.Execute("DELETE FROM ModelWeedPopTacticid1 WHERE tacticid1 = ?;", {withoutEfficacy.Field("TacticId")});
    if (YieldCancelled(run)) return;

    // Resets the mark on each polygon before DecideMultiPolygonCells sets it for its cells.
    // Single-polygon cells are recognized later by this 0.
    d.Execute("UPDATE UserWeedPolygons SET Cell_Type = 0;");
    const std::string multiCells = "SELECT Cellid, COUNT(*) AS NumPolygons FROM UserWeedPolygons WHERE Strategyid = ? "
                                   "GROUP BY Cellid HAVING COUNT(*) > 1 ORDER BY Cellid";
    // The same select is kept as a table, for the IN tests of later statements, and opened as a
    // recordset, whose row count tells whether such cells exist.
    d.Execute("CREATE TABLE ModelCellMultiPoly AS " + multiCells + ";", {kSprayerPolygons});
    multiCellRs = d.Query(multiCells + ";", {kSprayerPolygons});
    if (YieldCancelled(run)) return;

    // Pools the cells with exactly one polygon by population. singleCellRs reads this table, and
    // its row count decides whether the single-polygon steps run here and in the two-tactic step.
    d.Execute(
        "CREATE TABLE ModelCellOnePoly AS SELECT Cell_Type AS Cell_type, weedpopid, SUM(WtArea) AS Area_CellType "
        "FROM UserWeedPolygons WHERE Strategyid = ? AND Cellid NOT IN (SELECT Cellid FROM ModelCellMultiPoly) "
        "GROUP BY Cell_Type, weedpopid ORDER BY Cell_Type, weedpopid;",
        {kSprayerPolygons});
    singleCellRs = d.Query("SELECT Cell_type FROM ModelCellOnePoly ORDER BY rowid;");
    if (YieldCancelled(run)) return;

    const bool multi = multiCellRs.RecordCount() > 0;
    const bool single = singleCellRs.RecordCount() > 0;
    // The order is needed: DecideSinglePolygonCells filters its candidates by ModelCellUseTactic,
    // so tactics used only in multi-polygon cells must be in that table already. The rows of the
    // multi-polygon cells are added after both calls for the same reason.
    if (multi && !DecideMultiPolygonCells(d)) return;
    if (single && !DecideSinglePolygonCells(d)) return;
    if (multi) {
        const std::string insert =
            "INSERT INTO ModelCalculate (cell_type, weedpopid, Area_celltype, tacticid_Action, margin_Action, "
            "tacticid1) SELECT cell_Type, ?, Area_CellType, Tacticid_Action, Margin_Action, tacticid1 FROM ";
        const std::string used = " WHERE tacticid1 IN (SELECT tacticid1 FROM ModelCellUseTactic) ORDER BY rowid;";
        // Weedy and weed-free parts go in as separate rows of the same cell, so the field margin
        // of a tactic includes both. The text in weedpopid is a mere marker, since these rows
        // don't stand for one population.
        d.Execute(insert + "ModelMultiPolyWeedsTrt" + used, {"Weeds"});
        d.Execute(insert + "ModelMultiPolyNoWeedsTrt" + used, {"No_Weeds"});
    }

    // The field margin each used tactic gives as the one carried; the best, then the smaller id.
    // Margins are compared to four decimals, as the field margin is kept, so that sums of equal
    // margins taken in another order tie.
    db::Recordset ranked = d.Query(
        "SELECT tacticid1, SUM(margin_Action) AS Fld_Margin FROM ModelCalculate GROUP BY tacticid1 "
        "ORDER BY ROUND(Fld_Margin, 4) DESC, tacticid1;");
    // The first row names the tactic that is carried and its unrounded field margin; the caller
    // rounds it.
    tacticId = ranked.GetText("tacticid1");
    fieldMargin = ranked.GetDouble("Fld_Margin");
    if (YieldCancelled(run)) return;

    if (multi) {
        // Yields one action for each cell, because the weedy and weed-free rows of a cell were
        // decided alike and the grouping merges them. Two actions for one cell would double its
        // polygons in the insert that follows.
        d.Execute(
            "CREATE TABLE ModelPolyActions AS SELECT cell_type, tacticid_Action FROM ModelCalculate "
            "WHERE cell_type > 0 AND tacticid1 = RTRIM(?) GROUP BY cell_type, tacticid_Action ORDER BY cell_type;",
            {tacticId});
        // Goes back to the single polygons, so that each keeps its own population and share while
        // taking the action of its cell.
        d.Execute(
            "INSERT INTO ResOptimalCaseTactics (strategyid, weedpopid, tacticid, cell_Type, per_fld) "
            "SELECT ?, up.weedpopid, pa.tacticid_Action, pa.cell_type, up.WtArea / ? "
            "FROM UserWeedPolygons AS up, ModelPolyActions AS pa "
            "WHERE up.Strategyid = ? AND up.Cell_Type = pa.cell_type ORDER BY up.rowid;",
            {"P1", FieldArea(d), kSprayerPolygons});
    }
    // These rows stay pooled by population with cell type 0. The action may be No Control even
    // though the chosen tactic is another one, namely where spraying doesn't pay.
    if (single)
        d.Execute(
            "INSERT INTO ResOptimalCaseTactics (strategyid, weedpopid, tacticid, cell_Type, per_fld) "
            "SELECT ?, weedpopid, tacticid_Action, cell_type, Area_CellType / ? FROM ModelSinglePolyTrt "
            "WHERE tacticid1 = RTRIM(?) ORDER BY rowid;",
            {"P1", FieldArea(d), tacticId});

    if (YieldCancelled(run)) return;
    // Reads the rows just inserted, which already carry their tactics; the escapes follow because
    // they update the economics row.
    CalculateStrategyEconomics(d, "P1");
    if (YieldCancelled(run)) return;
    CalculateStrategyEscapes(d, "P1");
    if (run.Aborted()) return;

    run.CurrentRoutine = "Patch One Spraying";
    if (run.Debug != 0) return;
    // ModelSinglePolyTrt, the two decision tables of the multi-polygon cells and ModelTrtPartPoly
    // are not dropped here, because OptimizePatchSprayingTwo builds its pairs from them.
    for (const char* table : {"ModelCellMultiPoly", "ModelCellOnePoly", "ModelWeedPopTacticid1"})
        DropIgnoringFailure(run, run.ScenarioConnection, table);
    // This table was created through the model connection, so it has to be dropped there.
    DropIgnoringFailure(run, run.ModelConnection, "ModelSimulationTacticEfficacy");
    for (const char* table : {"ModelWeedPopDensity", "ModelMultiPolyWeeds", "ModelMultiPolyNoWeeds",
                              "ModelPolyActions", "ModelCalculate", "ModelCellUseTactic"})
        DropIgnoringFailure(run, run.ScenarioConnection, table);
}

void OptimizePatchSprayingTwo(DecisionState& d, db::Recordset& multiCellRs, db::Recordset& singleCellRs,
                              const std::string&, double patchOneFieldMargin) {
    RunState& run = d.run;
    run.Enter("Patch Spraying Two");
    run.LastSql = "Patch Spraying 2";
    const bool multi = multiCellRs.RecordCount() > 0;
    const bool single = singleCellRs.RecordCount() > 0;

    // Singles come first: PairMultiPolygonCells prunes their table too, and it needs their pairs
    // in ModelCellUseTactic2 by then.
    if (single) PairSinglePolygonPopulations(d);
    if (multi) PairMultiPolygonCells(d, single);

    const std::string insert =
        "INSERT INTO ModelCalculate2 (cell_type, weedpopid, Area_celltype, tacticid_Action, margin_Action, tacticid1, "
        "tacticid2, tactics) SELECT cell_type, weedpopid, Area_CellType, Tacticid_Action, Margin_Action, tacticid1, "
        "Tacticid2, Tactics FROM ";
    // As with one tactic, the weedy and weed-free parts of a cell and the pooled populations all
    // go into one table, so that a plain sum gives the field margin of a pair.
    if (multi) {
        d.Execute(insert + "ModelMultiPolyWeedsTrt2 ORDER BY rowid;");
        forms::DoEventsThrottled();
        d.Execute(insert + "ModelMultiPolyNoWeedsTrt2 ORDER BY rowid;");
        forms::DoEventsThrottled();
    }
    if (single) d.Execute(insert + "ModelSinglePolyTrt2 ORDER BY rowid;");
    forms::DoEventsThrottled();

    // A pair is its two tactics; its joined ids break ties between equal field margins (to four
    // decimals, as P1's).
    db::Recordset ranked = d.Query(
        "SELECT tacticid1, tacticid2, tactics, SUM(margin_Action) AS Fld_Margin FROM ModelCalculate2 "
        "GROUP BY tacticid1, tacticid2, tactics ORDER BY ROUND(Fld_Margin, 4) DESC, tactics, tacticid1;");
    forms::DoEventsThrottled();

    // Serves both outcomes below: as the source of populations, cells and shares for a better
    // pair, and as the rows to repeat when no pair is better.
    d.Execute("CREATE TABLE ModelP1Tactics AS SELECT * FROM ResOptimalCaseTactics WHERE strategyid = ? ORDER BY rowid;",
              {"P1"});
    // The pair must beat P1's margin as the run keeps it, to four decimals; no pair at all (no
    // two candidate tactics) repeats P1 too.
    if (!ranked.IsEOF() && forms::RoundHalfEven(ranked.GetDouble("Fld_Margin"), 4) > patchOneFieldMargin) {
        const db::Value t1 = ranked.Field("tacticid1"), t2 = ranked.Field("tacticid2");
        const std::string insertPair =
            "INSERT INTO ResOptimalCaseTactics (strategyid, weedpopid, tacticid, cell_Type, muid, per_fld) ";
        if (single) {
            // Takes population, cell type and share from the one-tactic rows and replaces just the
            // tactic with the pair's action. Both strategies thus cover the same area, and their
            // results differ by the tactics alone.
            d.Execute(insertPair +
                          "SELECT ?, p1.weedpopid, calc.tacticid_Action, p1.cell_Type, p1.muid, p1.per_fld "
                          "FROM ModelP1Tactics AS p1, ModelCalculate2 AS calc WHERE p1.cell_Type = 0 AND "
                          "calc.cell_type = 0 AND calc.weedpopid = p1.weedpopid AND calc.tacticid1 = ? AND "
                          "calc.tacticid2 = ? ORDER BY p1.rowid;",
                      {"P2", t1, t2});
            forms::DoEventsThrottled();
        }
        if (multi) {
            // Again one action for each cell, since its weed-free polygons followed the weedy ones
            // under the pair. It may be either tactic or No Control.
            d.Execute(
                "CREATE TABLE ModelPolyActions2 AS SELECT cell_type, tacticid_Action FROM ModelCalculate2 "
                "WHERE cell_type > 0 AND tacticid1 = ? AND tacticid2 = ? GROUP BY cell_type, tacticid_Action "
                "ORDER BY cell_type;",
                {t1, t2});
            d.Execute(insertPair +
                          "SELECT ?, p1.weedpopid, pa.tacticid_Action, p1.cell_Type, p1.muid, p1.per_fld "
                          "FROM ModelP1Tactics AS p1, ModelPolyActions2 AS pa WHERE p1.cell_Type = pa.cell_type "
                          "ORDER BY p1.rowid;",
                      {"P2"});
            forms::DoEventsThrottled();
        }
    } else {
        // A best pair at 100.00004 against 100 also ends up here, because it rounds to 100.0000
        // and isn't greater. The strategy then gets its own copy of the one-tactic rows, so
        // economics and escapes still find rows to work on.
        d.Execute(
            "INSERT INTO ResOptimalCaseTactics (strategyid, weedpopid, tacticid, cell_Type, per_fld) "
            "SELECT ?, weedpopid, tacticid, cell_Type, per_fld FROM ModelP1Tactics ORDER BY rowid;",
            {"P2"});
        forms::DoEventsThrottled();
    }

    if (run.Aborted()) return;
    // The steps are the same for a new pair and a repeated single tactic, as both have left
    // complete rows under this strategy.
    CalculateStrategyEconomics(d, "P2");
    if (run.Aborted()) return;
    CalculateStrategyEscapes(d, "P2");
    if (run.Aborted()) return;
    forms::DoEventsThrottled();

    run.CurrentRoutine = "Patch Two Spraying";
    // The recordsets came from the caller and have served their purpose; they are closed before
    // the Debug test, so this happens with the work tables kept or dropped.
    multiCellRs.Close();
    singleCellRs.Close();
    if (run.Debug != 0) return;
    // Also removes the tables that the one-tactic step left for this one. Some of them may never
    // have been created, for instance when the field has one kind of cell only, which is why
    // failures are passed over.
    for (const char* table : {"ModelSinglePolyTrt2", "ModelMultiPolyWeedsTrt2", "ModelMultiPolyNoWeedsTactics2",
                              "ModelMultiPolyNoWeedsTrt2", "ModelCellUseTactic2", "ModelCalculate2", "ModelP1Tactics",
                              "ModelPolyActions2", "ModelSinglePolyTrt", "ModelMultiPolyWeedsTrt",
                              "ModelMultiPolyNoWeedsTrt", "ModelTrtPartPoly"})
        DropIgnoringFailure(run, run.ScenarioConnection, table);
}

}  // namespace Decision_Algorithms
