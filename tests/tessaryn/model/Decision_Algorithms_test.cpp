#include <functional>
#include <string>
#include <vector>

#include "DecisionTest.h"
#include "tessaryn/common/ShowOutcome.h"
#include "tessaryn/storage/modScenario.h"
#include "tessaryn/workspace/modWorkspace.h"

// Step 14 of the model run: the whole-field strategies, their economics and escapes, and the
// net gains, read back with the sqlite3 shell.

using Kind = ModelRunOutcome::Kind;
using Decision_Algorithms::DecisionState;

TEST_F(Decisions, EachStrategyOnAFieldWorkedByHand) {
    Prepare(HandField(), HandCases());
    DecisionState d(run);
    UniformAndUltimate(d);
    EXPECT_EQ(d.FieldArea, 1.0f);
    EXPECT_EQ(d.UniformFieldMargin, 408);
    Decision_Algorithms::OptimizeManagementUnits(d);
    Decision_Algorithms::ApplyGrowerManagement(d);
    Decision_Algorithms::EvaluateUniformPatchTactic(d, "T2");

    // UN: T1 everywhere, 0.6 x 420 + 0.4 x 390 = 408 (No Control 340, T2 392). UL: T1 on X, T2
    // on Y, 0.6 x 420 + 0.4 x 410 = 416. MU: on unit 1 T1 229.5 beats T2 210.5 and No Control
    // 170, on unit 2 T2 181.5 beats T1 178.5, together 411. GR: T2 on unit 1 and T1 on unit 2,
    // 210.5 + 178.5 = 389. UP: T2 everywhere, 392. Every other column is weighted the same way
    // (MU: loss 0.5 x 5 + 0.1 x 10 = 3.5; A escapes 0.5 x 1 + 0.1 x 4 + 0.35 x 0.5 = 1.075).
    EXPECT_EQ(Scenario(kStrategies),
              "1|UN|Neil's broadleaf|408.0|20.0|15.0|0.5|3.0|0.0|0.0|2.0|3.4|2.0|Aa 0.6/Bb 1.4\n"
              "2|UL|Grass/Neil's broadleaf|416.0|24.0|19.0|0.7|3.0|0.0|8.0|2.0|3.2|2.0|Aa 0.8/Bb 1.2\n"
              "3|MU|Grass/Neil's broadleaf|411.0|24.5|19.5|0.725|3.5|0.0|3.0|2.2|3.325|2.2|Aa 1.075/Bb 1.125\n"
              "4|GR|Grass/Neil's broadleaf|389.0|25.5|20.5|0.775|5.5|0.0|-19.0|3.0|3.875|3.0|Aa 2.125/Bb 0.875\n"
              "5|UP|Grass|392.0|30.0|25.0|1.0|6.0|0.0|-16.0|3.2|3.8|3.2|Aa 2.6/Bb 0.6\n");
    EXPECT_EQ(Scenario("SELECT * FROM ResOptimalStrategyTactics ORDER BY rowid"),
              "UN|T1|Neil's broadleaf|100.0\n"
              "UL|T1|Neil's broadleaf|60.0\nUL|T2|Grass|40.0\n"
              "MU|T1|Neil's broadleaf|55.0\nMU|T2|Grass|45.0\n"
              "GR|T1|Neil's broadleaf|45.0\nGR|T2|Grass|55.0\n"
              "UP|T2|Grass|100.0\n");
    // The escape columns keep two decimals, a half rounded away from zero.
    EXPECT_EQ(Scenario("SELECT * FROM ResOptimalStrategyEsc ORDER BY rowid"),
              "UN|0.6|1.4\nUL|0.8|1.2\nMU|1.08|1.13\nGR|2.13|0.88\nUP|2.6|0.6\n");
    // UN and UL have one row per population and polygon area, UP one per population.
    EXPECT_EQ(Scenario(kCaseTactics),
              "UN|2|T1|0.2|0|0\nUN|2|T1|0.4|0|0\nUN|3|T1|0.4|0|0\n"
              "UL|2|T1|0.2|0|0\nUL|2|T1|0.4|0|0\nUL|3|T2|0.4|0|0\n"
              "MU|2|T1|0.5|1|0\nMU|3|T1|0.05|1|0\nMU|2|T2|0.1|2|0\nMU|3|T2|0.35|2|0\n"
              "GR|2|T2|0.5|1|0\nGR|3|T2|0.05|1|0\nGR|2|T1|0.1|2|0\nGR|3|T1|0.35|2|0\n"
              "UP|2|T2|0.6|0|0\nUP|3|T2|0.4|0|0\n");
    // Each case against T1 on its population.
    EXPECT_EQ(Scenario("SELECT Tacticid, weedpopid, NetGain FROM ResTacticWeedPop ORDER BY rowid"),
              "AAAANO|2|-120.0\nAAAANO|3|10.0\nT1|2|0.0\nT1|3|0.0\nT2|2|-40.0\nT2|3|20.0\n");
    // No work view or table is left.
    EXPECT_EQ(Scenario("SELECT name FROM sqlite_master WHERE name LIKE 'View%' OR name LIKE 'ModelMU%'"), "");
}

TEST_F(Decisions, EqualMarginsGoToTheSmallerTacticId) {
    // T1 and T2 both have 420 on X and 410 on Y, and T2's rows come first.
    std::vector<CaseRow> cases = HandCases();
    Find(cases, "T2", "2").margin = 420;
    Find(cases, "T1", "3").margin = 410;
    std::swap(cases[2], cases[4]);
    std::swap(cases[3], cases[5]);
    Prepare(HandField(), cases);
    DecisionState d(run);
    UniformAndUltimate(d);
    Decision_Algorithms::OptimizeManagementUnits(d);
    EXPECT_EQ(
        Scenario("SELECT strategyid, group_concat(DISTINCT tacticid) FROM ResOptimalCaseTactics GROUP BY strategyid "
                 "ORDER BY MIN(rowid)"),
        "UN|T1\nUL|T1\nMU|T1\n");
}

TEST_F(Decisions, DriverRunsTheStrategiesTheScenarioAndSetupAllow) {
    const char* const noSprayerCells = " Patch spraying is not possible: the field has no sprayer cells.";
    struct Case {
        const char* name;
        int hasMgtUnits;
        bool doGrMgt;
        int16_t doPatchSpraying;
        int tactics;  // simulated, No Control first
        const char* strategies;
        std::vector<std::string> warnings;
    };
    const Case cases[] = {
        {"units with grower tactics", -1, true, 0, 3, "UN UL MU GR", {}},
        {"grower management turned off by the run", -1, false, 0, 3, "UN UL MU", {}},
        {"no units, whatever DoGrMgt says", 0, true, 0, 3, "UN UL", {}},
        // The field has no "PA" polygons: no patch-spraying strategy, and the run goes on.
        {"patch spraying without sprayer cells", 0, true, -1, 3, "UN UL", {noSprayerCells}},
        {"patch spraying without sprayer cells and one tactic", 0, true, -1, 2, "UN UL", {noSprayerCells}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        run.Warnings.clear();
        legendCalls.clear();
        Prepare(HandField(), HandCases(), "D", c.hasMgtUnits);
        run.DoGrMgt = c.doGrMgt;
        run.DoPatchSpraying = c.doPatchSpraying;
        run.DoUniformPatch = -1;
        std::vector<std::vector<db::Value>> tactics = {{"AAAANO"}, {"T1"}, {"T2"}};
        tactics.resize(c.tactics);
        run.SimulationTacticList = db::Recordset({"TacticId"}, tactics);
        Decision_Algorithms::RunDecisionModel(run);
        EXPECT_EQ(Codes(), std::string(c.strategies) + "\n");
        EXPECT_EQ(run.Warnings, c.warnings);
        // The legends come last, once.
        EXPECT_EQ(legendCalls, std::vector<std::string>{c.strategies});
        EXPECT_EQ(run.PressureClasses.RecordCount(), 0);
    }
}

TEST_F(Decisions, TacticNamesJoinedInTextOrderAndCutBeyondTheirColumn) {
    struct Case {
        const char* name;
        std::string t1, t2;  // UL sprays T1 on X and T2 on Y
        std::string joined;
    };
    const std::string a124(124, 'a'), b125(125, 'B'), b126(126, 'B');
    const Case cases[] = {
        {"250 characters stay whole", a124, b125, a124 + "/" + b125},
        {"251 are cut to 240", a124, b126, a124 + "/" + b126.substr(0, 115) + " . . . "},
        {"letter case does not order", "broadleaf", "Grass", "broadleaf/Grass"},
        {"one name", "Same", "Same", "Same"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<CaseRow> rows = HandCases();
        for (const char* population : {"2", "3"}) {
            Find(rows, "T1", population).name = c.t1;
            Find(rows, "T2", population).name = c.t2;
        }
        Prepare(HandField(), rows);
        DecisionState d(run);
        UniformAndUltimate(d);
        EXPECT_EQ(Scenario("SELECT TacticName FROM ResOptimalStrategy WHERE strategyid = 'UL'"), c.joined + "\n");
    }
}

TEST_F(Decisions, UntreatedShareIsThePercentOfTheFieldUnderNoControl) {
    Prepare(HandField(), HandCases());
    DecisionState d(run);
    UniformAndUltimate(d);
    Decision_Algorithms::EvaluateUniformPatchTactic(d, "AAAANO");
    EXPECT_EQ(Scenario("SELECT strategyid, PercentNotTrt, ROUND(NetGain, 9) FROM ResOptimalStrategy ORDER BY Id"),
              "UN|0.0|0.0\nUL|0.0|8.0\nUP|100.0|-68.0\n");
    EXPECT_EQ(Scenario("SELECT * FROM ResOptimalStrategyTactics WHERE strategyid = 'UP'"),
              "UP|AAAANO|No Control|100.0\n");
}

TEST_F(Decisions, DensityEscapesNameEverySpeciesInSpeciesOrder) {
    // Under T1 A escapes nowhere; B 1.5 on X and Y, or 0.12345 (A stays 0).
    struct Case {
        double b;
        const char* name;
        const char* columns;
    };
    const auto check = [&] {
        for (const Case& c :
             {Case{1.5, "Aa 0.0/Bb 1.5", "UN|0|1.5\n"}, Case{0.12345, "Aa 0.0/Bb 0.123", "UN|0|0.12\n"}}) {
            SCOPED_TRACE(c.name);
            std::vector<CaseRow> rows = HandCases();
            for (const char* population : {"2", "3"}) {
                Find(rows, "T1", population).a = 0;
                Find(rows, "T1", population).b = c.b;
            }
            Prepare(HandField(), rows);
            DecisionState d(run);
            UniformAndUltimate(d);
            EXPECT_EQ(Scenario("SELECT EscapesName FROM ResOptimalStrategy WHERE strategyid = 'UN'"),
                      std::string(c.name) + "\n");
            EXPECT_EQ(Scenario("SELECT * FROM ResOptimalStrategyEsc WHERE strategyid = 'UN'"), c.columns);
        }
    };
    check();
    testsupport::ScopedDecimalCommaLocale comma;
    if (!comma.ok()) GTEST_SKIP() << "no decimal-comma locale";
    check();
}

TEST_F(Decisions, PressureEscapesAreClassesAndClassZeroIsNotNamed) {
    // Under T1: A and B survivors on X and Y, and the escaped load of each population. The
    // species' load is its escapes times its ci (A 1, B 2).
    struct Case {
        const char* name;
        double aX, aY, bX, bY, loadX, loadY;
        const char* escapesName;
        const char* columns;  // the class of A and of B
        const char* escapes;  // the class of the escaped load
    };
    const Case cases[] = {
        // A 0.6 Low, B 1.4 x 2 Low, load 3.4 Low.
        {"both species named", 1, 0, 2, 0.5, 5, 1, "Aa Low/Bb Low", "UN|1|1\n", "1.0|3.4\n"},
        {"a species in class 0 left out", 0, 0, 2, 0.5, 5, 1, "Bb Low", "UN|0|1\n", "1.0|3.4\n"},
        {"every species in class 0", 0, 0, 0, 0, 0, 0, "No weeds", "UN|0|0\n", "0.0|0.0\n"},
        // B 24.2 x 2 and the load 0.6 x 80 + 0.4 = 48.4 lie above every class: the last one.
        {"above every class", 1, 0, 40, 0.5, 80, 1, "Aa Low/Bb High", "UN|1|3\n", "3.0|48.4\n"},
        {"in the middle class", 1, 0, 10, 0.5, 20, 1, "Aa Low/Bb Mod", "UN|1|2\n", "2.0|12.4\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<CaseRow> rows = HandCases();
        CaseRow& x = Find(rows, "T1", "2");
        CaseRow& y = Find(rows, "T1", "3");
        x.a = c.aX, y.a = c.aY, x.b = c.bX, y.b = c.bY, x.load = c.loadX, y.load = c.loadY;
        Prepare(HandField(), rows, "P");
        DecisionState d(run);
        UniformAndUltimate(d);
        EXPECT_EQ(Scenario("SELECT EscapesName FROM ResOptimalStrategy WHERE strategyid = 'UN'"),
                  std::string(c.escapesName) + "\n");
        EXPECT_EQ(Scenario("SELECT * FROM ResOptimalStrategyEsc WHERE strategyid = 'UN'"), c.columns);
        EXPECT_EQ(Scenario("SELECT Escapes, EscapesCload FROM ResOptimalStrategy WHERE strategyid = 'UN'"), c.escapes);
    }
}

TEST_F(Decisions, NetGainOfAPopulationWithoutAUniformTacticRowStays) {
    std::vector<CaseRow> rows = HandCases();
    rows.erase(rows.begin() + 3);  // T1 on Y
    Prepare(HandField(), rows);
    run.ScenarioConnection.Execute("UPDATE ResTacticWeedPop SET NetGain = 7");
    DecisionState d(run);
    Decision_Algorithms::CalculateNetGain(d, "T1");
    EXPECT_EQ(run.CurrentRoutine, "Calculate Net Gain");
    EXPECT_EQ(Scenario("SELECT Tacticid, weedpopid, NetGain FROM ResTacticWeedPop ORDER BY rowid"),
              "AAAANO|2|-120.0\nAAAANO|3|7.0\nT1|2|0.0\nT2|2|-40.0\nT2|3|7.0\n");
}

TEST_F(Decisions, UnitsAndGrowerTactics) {
    struct Case {
        const char* name;
        std::function<void(modelfixture::Scenario&)> change;
        const char* unitRows;  // ResOptimalStrategy: MU, then GR
        const char* tactics;   // ResOptimalStrategyTactics of MU and GR
    };
    const Case cases[] = {
        // Unit 2 has no grower tactic: GR covers unit 1 only, 0.5 x 380 + 0.05 x 410.
        {"a unit without a grower tactic",
         [](modelfixture::Scenario& s) {
             s.GrowerMgt = {{1, "T2"}};
         },
         "MU|411.0|3.0\nGR|210.5|-197.5\n", "MU|T1|55.0\nMU|T2|45.0\nGR|T2|55.0\n"},
        // A field inside one unit: MU chooses as UN does.
        {"a field inside one unit",
         [](modelfixture::Scenario& s) {
             for (modelfixture::Polygon& p : s.Polygons) p.MUid = 1;
             s.GrowerMgt = {{1, "T2"}};
         },
         "MU|408.0|0.0\nGR|392.0|-16.0\n", "MU|T1|100.0\nGR|T2|100.0\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        modelfixture::Scenario field = HandField();
        c.change(field);
        Prepare(field, HandCases());
        Decision_Algorithms::RunDecisionModel(run);
        EXPECT_EQ(
            Scenario("SELECT strategyid, Margin, ROUND(NetGain, 9) FROM ResOptimalStrategy WHERE Id > 2 ORDER BY Id"),
            c.unitRows);
        EXPECT_EQ(
            Scenario(
                "SELECT strategyid, tacticid, PctArea FROM ResOptimalStrategyTactics WHERE strategyid IN ('MU', 'GR')"),
            c.tactics);
    }
}

TEST_F(Decisions, DebugKeepsTheUnitWorkTables) {
    const char* const workObjects =
        "SELECT type, name FROM sqlite_master WHERE name LIKE 'ModelMU%' OR type = 'view' ORDER BY name";
    for (int debug : {0, -1}) {
        SCOPED_TRACE(debug);
        Prepare(HandField(), HandCases());
        run.Debug = static_cast<int16_t>(debug);
        Decision_Algorithms::RunDecisionModel(run);
        EXPECT_EQ(Scenario(workObjects), debug ? "table|ModelMUPolyTactics\ntable|ModelMUpolygons\n" : "");
    }
    // One row per unit, and one per unit polygon and tactic with its share of the unit.
    EXPECT_EQ(Scenario("SELECT * FROM ModelMUpolygons"), "1|2|0.55\n2|2|0.45\n");
    EXPECT_EQ(
        Scenario("SELECT MUid, ROUND(Per_MU, 9), weedpopid, tacticid, Margin FROM ModelMUPolyTactics "
                 "WHERE tacticid = 'T1' ORDER BY rowid"),
        "1|0.909090909|2|T1|420.0\n1|0.090909091|3|T1|390.0\n2|0.222222222|2|T1|420.0\n2|0.777777778|3|T1|390.0\n");
}

TEST_F(Decisions, CancelInTheEconomicsRunsNoLaterStrategy) {
    // The first yield of UL's economics.
    int economics = 0;
    forms::SetYieldHook([&] {
        if (run.CurrentRoutine == "Calculate economics for the field" && run.LastSql == " " && ++economics == 2)
            cancel.AbortRun = true;
    });
    Prepare(HandField(), HandCases());
    Decision_Algorithms::RunDecisionModel(run);
    EXPECT_EQ(Codes(), "UN\n");
    EXPECT_EQ(Scenario("SELECT strategyid FROM ResOptimalStrategyEsc"), "UN\n");
    EXPECT_EQ(
        Scenario("SELECT strategyid, COUNT(*) FROM ResOptimalCaseTactics GROUP BY strategyid ORDER BY MIN(rowid)"),
        "UN|3\nUL|3\n");
    EXPECT_TRUE(legendCalls.empty());
}

// Whole runs of the fixture's scenario through the decision step.
class DecisionRun : public ModelRunTest {};

TEST_F(DecisionRun, EveryStrategyInRunOrderAndTheTablesTheShellReads) {
    // The scenario database's tables and views beyond the template's (an index of the result
    // tables aside), the working model database's beyond the shipped model's.
    const auto added = [](const std::filesystem::path& database, const std::filesystem::path& original) {
        return modelfixture::ReadBack(database, "ATTACH '" + original.string() +
                                                    "' AS original; SELECT type, name FROM main.sqlite_master WHERE "
                                                    "type IN ('table', 'view') AND name NOT IN (SELECT name FROM original.sqlite_master) ORDER BY name;");
    };
    for (bool pressure : {false, true}) {
        SCOPED_TRACE(pressure ? "pressure" : "density");
        legendCalls.clear();
        fixture.RenewModelDatabase();
        fixture.WriteScenario(modelfixture::SmallScenario(pressure));
        ModelRunOutcome outcome = Run();
        ASSERT_EQ(outcome.kind, Kind::Ok) << outcome.text;
        ExpectReleased();
        EXPECT_TRUE(warnings.empty());
        EXPECT_EQ(Scenario("SELECT Id, strategyid FROM ResOptimalStrategy ORDER BY Id"),
                  "1|UN\n2|UL\n3|MU\n4|GR\n5|P1\n6|P2\n7|UP\n");
        EXPECT_EQ(legendCalls, std::vector<std::string>{"UN UL MU GR P1 P2 UP"});
        EXPECT_EQ(modelfixture::ResultTableFaults(fixture.ScenarioDatabase()), "");
        // Each strategy's tactics cover the field (GR too: every unit has a grower tactic).
        EXPECT_EQ(
            Scenario("SELECT strategyid, ROUND(SUM(PctArea), 9) FROM ResOptimalStrategyTactics GROUP BY strategyid "
                     "ORDER BY MIN(rowid)"),
            "UN|100.0\nUL|100.0\nMU|100.0\nGR|100.0\nP1|100.0\nP2|100.0\nUP|100.0\n");
        EXPECT_EQ(Scenario("SELECT name FROM pragma_table_info('ResOptimalStrategyEsc')"), "strategyid\nBRG\nRSB\n");
        EXPECT_EQ(Scenario("SELECT group_concat(strategyid, ' ') FROM ResOptimalStrategyEsc"), "UN UL MU GR P1 P2 UP\n");
        EXPECT_EQ(Scenario("SELECT COUNT(*) FROM ResOptimalCaseTactics WHERE tacticid IS NULL"), "0\n");
        EXPECT_EQ(Scenario("SELECT COUNT(*) FROM ResTacticWeedPop WHERE NetGain IS NULL"), "0\n");
        // The sprayer cells 1, 4 and 5 hold two populations each: their polygons carry the cell.
        EXPECT_EQ(Scenario("SELECT Strategyid, Polygonid, Cell_Type FROM UserWeedPolygons WHERE Cell_Type <> 0"),
                  "PA|1|1\nPA|2|1\nPA|5|4\nPA|6|4\nPA|7|5\nPA|8|5\n");
        EXPECT_EQ(Scenario("SELECT strategyid, group_concat(cell_Type, ' ') FROM ResOptimalCaseTactics WHERE "
                           "strategyid IN ('P1', 'P2') GROUP BY strategyid ORDER BY strategyid"),
                  "P1|1 1 4 4 5 5 0 0\nP2|0 0 1 1 4 4 5 5\n");
        // No strategy does better than the best tactic on every population; two tactics do no
        // worse than one; the uniform strategies carry the same margin with the same tactic.
        EXPECT_EQ(Scenario("SELECT (SELECT Margin FROM ResOptimalStrategy WHERE strategyid = 'UL') >= MAX(Margin), "
                           "(SELECT Margin FROM ResOptimalStrategy WHERE strategyid = 'P2') >= "
                           "(SELECT Margin FROM ResOptimalStrategy WHERE strategyid = 'P1'), "
                           "ROUND((SELECT NetGain FROM ResOptimalStrategy WHERE strategyid = 'UN'), 6) = 0 "
                           "FROM ResOptimalStrategy"),
                  "1|1|1\n");
        EXPECT_EQ(Scenario("SELECT COUNT(DISTINCT tacticid) FROM ResOptimalCaseTactics WHERE strategyid = 'UP'"),
                  "1\n");
        // Without Debug the run leaves no work table or view; the legend double leaves the
        // builder's table alone.
        EXPECT_EQ(added(fixture.ScenarioDatabase(), fixture.ScenarioTemplate()), "");
        EXPECT_EQ(Scenario("SELECT name FROM sqlite_master WHERE name LIKE 'Model%' ORDER BY name"), "ModelLegends\n");
        EXPECT_EQ(added(fixture.ModelDatabase(), fixture.DataFolder() / "TessarynDemoCorn.mdb"),
                  "table|SimulationSpeciesFieldModeldb\n");

        // The shell's readers of these tables take every row.
        modWorkspace::WorkspaceState state;
        modWorkspace::WorkspaceState& shell = state;
        shell.ScenarioDbConnection = std::make_shared<db::Connection>();
        shell.ScenarioDbConnection->Open(fixture.ScenarioDatabase());
        EXPECT_TRUE(ShowOutcome(modScenario::Load_OptimalStrategy(state)));
        EXPECT_TRUE(ShowOutcome(modScenario::Load_OptimalStrategyTactics(state)));
        EXPECT_TRUE(ShowOutcome(modScenario::Load_OptimalCaseTactics(state)));
        EXPECT_TRUE(ShowOutcome(modScenario::Load_OptimalStrategyEsc(state)));
        EXPECT_TRUE(ShowOutcome(modScenario::Load_PatchCellId(state)));
        shell.ScenarioDbConnection.reset();
        EXPECT_EQ(shell.StrategyResultCount, 7);
        EXPECT_EQ(shell.ScenarioWeedIdCount, 2);
        EXPECT_EQ(modScenario::GetPatchCellType(state, 4, "1,2,3"), 4);
        EXPECT_TRUE(messages.calls().empty());
    }
}

TEST_F(DecisionRun, AFailureKeepsTheStrategiesWrittenBefore) {
    struct Case {
        const char* name;
        std::function<void(DecisionRun&)> change;  // after the scenario is written
        const char* routine;
        const char* number;
        const char* strategies;  // the rows left in ResOptimalStrategy
    };
    const Case cases[] = {
        // Management units without MU polygons: the list of units is empty.
        {"no unit polygons",
         [](DecisionRun& t) { t.ChangeScenario("DELETE FROM UserWeedPolygons WHERE Strategyid = 'MU'"); },
         "Management Units", "3021", "UN UL"},
        // P1's table of the scenario template is missing.
        {"a patch-spraying table missing",
         [](DecisionRun& t) { t.ChangeScenario("DROP TABLE ModelCellUseTactic"); },
         "Identify optimal management for Patch Spraying One", "-2147217900", "UN UL MU GR"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fixture.RenewModelDatabase();
        fixture.WriteScenario(scenario);
        c.change(*this);
        ModelRunOutcome outcome = Run();
        EXPECT_EQ(KindName(outcome.kind), KindName(Kind::Failed));
        EXPECT_EQ(outcome.text.substr(0, outcome.text.find("Last strSQL")),
                  std::string("Error in Subroutine ") + c.routine + "\r\n");
        EXPECT_NE(outcome.text.find(std::string("\r\nNumber ") + c.number + "\r\n"), std::string::npos)
            << outcome.text;
        ExpectReleased();
        EXPECT_EQ(Scenario("SELECT group_concat(strategyid, ' ') FROM (SELECT strategyid FROM ResOptimalStrategy "
                           "ORDER BY Id)"),
                  std::string(c.strategies) + "\n");
        EXPECT_TRUE(legendCalls.empty());
    }
}
