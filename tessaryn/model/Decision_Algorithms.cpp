#include "tessaryn/model/Decision_Algorithms.h"

#include <QString>

#include "platform/forms/EventQueue.h"
#include "platform/forms/Numbers.h"
#include "tessaryn/model/Database_Actions.h"
#include "tessaryn/model/SetUp_WeedPopulations.h"

namespace Decision_Algorithms {
namespace {

using Database_Actions::DecimalValue;
using Database_Actions::QuoteIdentifier;
using Database_Actions::SingleValue;
using Database_Actions::SqlWithValues;
using Database_Actions::ToSingle;

const char* const kNoControl = "AAAANO";
// The polygon sets of UserWeedPolygons: the whole field by weed-patch set, and by patch set
// and management unit.
const char* const kFieldPolygons = "UX";
const char* const kUnitPolygons = "MU";
// TacticName and EscapesName of ResOptimalStrategy hold this many characters.
constexpr qsizetype kNameColumnSize = 250;

LegendBuilder& legendBuilder() {
    static LegendBuilder builder;
    return builder;
}

// A work view over the rows of one strategy. A view takes no parameters, so the strategy code
// (one of the program's own codes) stands in its text as a quoted literal.
void CreateView(DecisionState& d, const std::string& name, const std::string& select, const std::string& strategy) {
    d.Execute("CREATE VIEW " + name + " AS " + SqlWithValues(select, {strategy}) + ";");
}

// The field area as the statements take it, the double of its 7-significant-digit text.
db::Value FieldArea(const DecisionState& d) { return SingleValue(d.FieldArea); }

std::string TextOrEmpty(const db::Value& value) { return value.IsNull() ? std::string() : value.AsText(); }

std::string TrimBlanks(const std::string& text) {
    const size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// A list of names each followed by "/": trimmed, without its final "/", and when longer than its
// column its first 240 characters followed by " . . . ".
std::string FinishedList(const std::string& list) {
    std::string text = TrimBlanks(list);
    if (!text.empty()) text.pop_back();
    const QString characters = QString::fromStdString(text);
    if (characters.size() > kNameColumnSize) return characters.left(240).toStdString() + " . . . ";
    return text;
}

// The number of a pressure class, as the look-up gives it in text.
float ClassNumber(const std::string& classId) { return ToSingle(db::Value(classId).AsDouble("pressureid")); }

bool HasMgtUnits(const RunState& run) {
    const db::Value& flag = run.ScenarioRecord.Field("HasMgtUnits");
    return !flag.IsNull() && flag.AsBool("HasMgtUnits");
}

// The rows of a strategy over the whole field: one per weed population of the UX polygons, or
// one per population and polygon area (the totals are the same).
void InsertFieldRows(DecisionState& d, const std::string& strategy, bool byArea) {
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
        const db::Value piece = pieces.Field(key);
        db::Recordset best = d.Query(ranked, {piece});
        d.Execute("UPDATE ResOptimalCaseTactics SET tacticid = RTRIM(?) WHERE strategyid = ? AND " + key + " = ?;",
                  {best.Field("tacticid"), strategy, piece});
    }
}

void SetStrategyTactic(DecisionState& d, const std::string& strategy, const std::string& tacticid) {
    d.Execute("UPDATE ResOptimalCaseTactics SET tacticid = ? WHERE strategyid = ?;", {tacticid, strategy});
}

}  // namespace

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

void SetLegendBuilder(LegendBuilder builder) { legendBuilder() = std::move(builder); }

void RunDecisionModel(RunState& run) {
    run.Enter("Decision Model");
    DecisionState d(run);
    if (run.Aborted()) return;
    SetUpStrategyEscapeColumns(d);
    if (run.Aborted()) return;
    CalculateFieldArea(d);
    if (run.Aborted()) return;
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
    if (run.DoPatchSpraying != 0) {
        std::string patchOneTactic;
        double patchOneMargin = 0;
        db::Recordset multiCellRs, singleCellRs;
        OptimizePatchSprayingOne(d, patchOneTactic, patchOneMargin, multiCellRs, singleCellRs);
        d.PatchOneFieldMargin = forms::RoundHalfEven(patchOneMargin, 4);
        if (run.Aborted()) return;
        // Two tactics besides No Control are needed for a pair.
        if (run.SimulationTacticList.RecordCount() > 2)
            OptimizePatchSprayingTwo(d, multiCellRs, singleCellRs, patchOneTactic, d.PatchOneFieldMargin);
        else
            run.Warning(" Patch spraying with two tactics is not possible with your choice of herbicides.");
        if (run.Aborted()) return;
        if (run.DoUniformPatch != 0) EvaluateUniformPatchTactic(d, patchOneTactic);
        if (run.Aborted()) return;
    }
    if (legendBuilder()) legendBuilder()(run);
    run.PressureClasses = db::Recordset();
}

void SetUpStrategyEscapeColumns(DecisionState& d) {
    RunState& run = d.run;
    run.Enter("Set up strategy results tables for strategies");
    db::Recordset& species = run.FieldSpecies;
    for (species.MoveFirst(); !species.IsEOF(); species.MoveNext()) {
        forms::DoEventsThrottled();
        d.Execute("ALTER TABLE ResOptimalStrategyEsc ADD " + QuoteIdentifier(species.GetText("weedid")) +
                  " DECIMAL(10,2);");
    }
}

void CalculateFieldArea(DecisionState& d) {
    d.run.Enter("Calculate area of raster cells comprising the field");
    d.run.LastSql = "AreaRasterCells";
    db::Recordset area =
        d.Query("SELECT SUM(WtArea) AS Area FROM UserWeedPolygons WHERE strategyid = ?;", {kFieldPolygons});
    d.FieldArea = ToSingle(area.GetDouble("Area"));
}

void CalculateStrategyEconomics(DecisionState& d, const std::string& strategy) {
    RunState& run = d.run;
    run.Enter("Calculate economics for the field");
    forms::DoEventsThrottled();
    if (run.Aborted()) return;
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
        list += TextOrEmpty(names.Field("TacticName")) + "/";
    }
    const std::string tacticNames = FinishedList(list);

    db::Recordset untreated =
        d.Query("SELECT SUM(per_fld) AS NotTrt FROM ViewMgtCases WHERE tacticid = ?;", {kNoControl});
    const db::Value& notTreated = untreated.Field("NotTrt");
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
    d.Execute(
        "INSERT INTO ResOptimalStrategy (strategyid, TacticName, Margin, TotalCost, HerbCost, HerbAI, "
        "PercentYieldLoss, PercentNotTrt, NetGain, EscapesDensity, EscapesCload, Escapes) "
        "SELECT strategyid, ?, Margin, TotalCost, HerbCost, HerbAI, PercentYieldLoss, ABS(?), Margin - ?, "
        "EscapesDensity, EscapesCload, Escapes FROM ViewStrategyResults;",
        {tacticNames, SingleValue(percentNotTreated), d.UniformFieldMargin});

    if (run.PressureMeasure()) {
        // Escapes is the pressure class of the escaped load, not a density.
        db::Recordset row = d.Query("SELECT EscapesCload FROM ResOptimalStrategy WHERE strategyid = ?;", {strategy});
        const float load = ToSingle(row.GetDouble("EscapesCload"));
        const float classId = ClassNumber(SetUp_WeedPopulations::FindPressureClassId(run, load));
        d.Execute("UPDATE ResOptimalStrategy SET Escapes = ? WHERE strategyid = ?;", {SingleValue(classId), strategy});
    }

    d.Execute(
        "INSERT INTO ResOptimalStrategyTactics (strategyid, tacticid, tacticname, PctArea) "
        "SELECT ?, tacticid, TacticName, SUM(per_fld) * 100 FROM ViewMgtCases "
        "GROUP BY tacticid, TacticName ORDER BY tacticid, TacticName;",
        {strategy});
    d.Execute("DROP VIEW ViewStrategyResults;");
    d.Execute("DROP VIEW ViewMgtCases;");
}

void CalculateStrategyEscapes(DecisionState& d, const std::string& strategy) {
    RunState& run = d.run;
    forms::DoEventsThrottled();
    if (run.Aborted()) return;
    run.Enter("Calculate Escapes for the field");
    CreateView(d, "ViewMgtCasesEsc",
               "SELECT den.*, opt.per_fld FROM ModelResTacticWeedPopDen AS den, ResOptimalCaseTactics AS opt "
               "WHERE opt.strategyid = ? AND den.weedpopid = opt.weedpopid AND den.tacticid = opt.tacticid",
               strategy);
    d.Execute("INSERT INTO ResOptimalStrategyEsc (strategyid) VALUES (RTRIM(?));", {strategy});

    const bool pressure = run.PressureMeasure();
    std::string list;
    db::Recordset& species = run.FieldSpecies;
    for (species.MoveFirst(); !species.IsEOF(); species.MoveNext()) {
        const std::string column = QuoteIdentifier(species.GetText("weedid"));
        db::Recordset sum =
            d.Query("SELECT COUNT(*) AS countPop, SUM(per_fld * " + column + ") AS Escapes FROM ViewMgtCasesEsc;");
        const double escapes = sum.GetDouble("Escapes");
        const std::string update = "UPDATE ResOptimalStrategyEsc SET " + column + " = ? WHERE strategyid = ?;";
        const std::string abbreviation = TextOrEmpty(species.Field("WeedNameabb"));
        if (pressure) {
            // A species whose escaped load is in class 0 is not named.
            const float load = ToSingle(escapes * species.GetDouble("ci"));
            const float classId = ClassNumber(SetUp_WeedPopulations::FindPressureClassId(run, load));
            d.Execute(update, {DecimalValue(classId), strategy});
            if (classId > 0)
                list += abbreviation + " " + SetUp_WeedPopulations::FindPressureAbbreviation(run, load) + "/";
        } else {
            d.Execute(update, {DecimalValue(escapes), strategy});
            list += abbreviation + " " + forms::PatternForm(escapes, "#########0.0##") + "/";
        }
    }
    const std::string escapesName = list.empty() ? "No weeds" : FinishedList(list);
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
    for (uniform.MoveFirst(); !uniform.IsEOF(); uniform.MoveNext())
        d.Execute("UPDATE ResTacticWeedPop SET NetGain = Margin - ? WHERE weedpopid = ?;",
                  {uniform.GetDouble("Margin"), uniform.Field("weedpopid")});
}

void OptimizeUniformStrategy(DecisionState& d) {
    RunState& run = d.run;
    run.Enter("Identify optimal management for uniform strategy");
    InsertFieldRows(d, "UN", true);
    // Each tactic's margin on the whole field: its margin on each population by the population's share.
    db::Recordset best = d.Query(
        "SELECT res.tacticid AS tacticid, SUM(opt.per_fld * res.Margin) AS Fld_Margin "
        "FROM ResTacticWeedPop AS res, ResOptimalCaseTactics AS opt "
        "WHERE opt.strategyid = ? AND res.weedpopid = opt.weedpopid "
        "GROUP BY res.tacticid ORDER BY Fld_Margin DESC, res.tacticid;",
        {"UN"});
    d.UniformFieldMargin = forms::RoundHalfEven(best.GetDouble("Fld_Margin"), 4);
    const std::string tacticid = best.GetText("tacticid");
    SetStrategyTactic(d, "UN", tacticid);
    if (!run.Aborted()) CalculateStrategyEconomics(d, "UN");
    if (!run.Aborted()) CalculateStrategyEscapes(d, "UN");
    run.CurrentRoutine = "Uniform Management";
    if (!run.Aborted()) CalculateNetGain(d, tacticid);
}

void OptimizeUltimateStrategy(DecisionState& d) {
    RunState& run = d.run;
    run.Enter("Identify optimal management for ultimate strategy");
    InsertFieldRows(d, "UL", true);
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
    d.Execute(
        "INSERT INTO ResOptimalCaseTactics (strategyid, weedpopid, per_fld, muid) "
        "SELECT ?, weedpopid, WtArea / ?, MUid FROM UserWeedPolygons WHERE strategyid = ? ORDER BY rowid;",
        {"MU", FieldArea(d), kUnitPolygons});

    // Each unit's margin under a tactic weights its polygons by their shares of the unit.
    units.MoveFirst();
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
    if (run.Debug == 0) {
        try {
            d.Execute("DROP TABLE ModelMUPolyTactics;");
        } catch (const db::Error&) {
            // The one statement of the step whose failure does not end the run.
        }
    }
}

void ApplyGrowerManagement(DecisionState& d) {
    RunState& run = d.run;
    run.Enter("Grower Management");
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
    InsertFieldRows(d, "UP", false);
    forms::DoEventsThrottled();
    SetStrategyTactic(d, "UP", tacticid);
    CalculateStrategyEconomics(d, "UP");
    if (!run.Aborted()) CalculateStrategyEscapes(d, "UP");
}

// Patch spraying is not built yet: P1 writes nothing and chooses no tactic, P2 does nothing.
void OptimizePatchSprayingOne(DecisionState&, std::string&, double&, db::Recordset&, db::Recordset&) {}

void OptimizePatchSprayingTwo(DecisionState&, db::Recordset&, db::Recordset&, const std::string&, double) {}

}  // namespace Decision_Algorithms
