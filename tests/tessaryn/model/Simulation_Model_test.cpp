#include "ModelRunTest.h"
#include "tessaryn/model/Database_Actions.h"
#include "tessaryn/model/Simulation_Model.h"

// Step 13 of the model run: one season per weed population and simulated tactic, and one row
// of ResTacticWeedPop and ModelResTacticWeedPopDen per case, read back with the sqlite3 shell.
// The demo corn model's yield loss is linear, 0 + 0.004 x load, at most 60 percent; plants,
// loads, loss and margin are single precision, stored as the double of their 7-digit text.

using Kind = ModelRunOutcome::Kind;
using Simulation_Model::PopulationSpecies;

namespace {

const char* const kResults = "SELECT * FROM ResTacticWeedPop ORDER BY rowid";
// The case rows of a whole run without NetGain, which the decision step writes.
std::string CaseRows(const std::string& species) {
    return "SELECT Tacticid, weedpopid, TacticName, Margin, TotalCost, HerbCost, HerbAI, PercentYieldLoss, Escapes, "
           "EscapesCload, EscapesName, EscapesDensity, " + species + " FROM ResTacticWeedPop ORDER BY rowid";
}
const char* const kSurvivors = "SELECT * FROM ModelResTacticWeedPopDen ORDER BY rowid";

// Species A (ci 1, abbreviation "A") and treatment TP1 (efficacy 0.9 on A, the post
// application alone: 20.00 with the scenario's post cost) in tactic T1 at 21 days.
const char* const kOneCellModelRows[] = {
    "INSERT INTO Wbio VALUES (6, 'A', 'Species A', 'A', 'Annual', NULL)",
    "INSERT INTO cwbio VALUES ('A', 1)",
    "INSERT INTO Ptreatments VALUES ('One post', 'TP1', 'NotHerbRes', 'N')",
    "INSERT INTO PtrtmntMech VALUES ('TP1', 'POSTA')",
    "INSERT INTO PstEff VALUES ('TP1', 'A', 0.9)",
    "INSERT INTO PTactic VALUES (7, 'T1', 'One post')",
    "INSERT INTO PTacticTreatments VALUES ('T1', 'TP1', 21)",
};

// A field of one grid cell with 20 plants of A; weed-free yield 150, price 3.
modelfixture::Scenario OneCellScenario() {
    modelfixture::Scenario s = modelfixture::SmallScenario();
    s.Set("WeedFreeYield", 150.0);
    s.Set("CropSellingPrice", 3.0);
    s.Set("POSTCost", 20.0);
    s.Set("DoGrMgt", 0);
    s.Set("HasMgtUnits", 0);
    s.Tactics = {"AAAANO", "T1"};
    s.GrowerMgt.clear();
    s.Weeds = {{1, "A", 20}};
    s.Polygons = {{"UX", 1, 1.0, 1, 1, {1}}, {"PA", 1, 1.0, 1, 1, {1}}};
    return s;
}

// Three cells: patch 1 (the field) without weeds, patch 2 with RSB and BRG, patch 3 with BRG
// inside patch 2, so the populations "1", "1,2" and "1,2,3"; tactics No Control, BLPOST
// (18.375, TBL1: RSB 0.95, BRG 0.10) and GRPOST (20.975, TGR1: RSB 0.05, BRG 0.95); weed-free
// yield 160, price 4. Densities RSB 20 and BRG 10 in patch 2, BRG 60 in patch 3; as pressure
// classes RSB 2 (load 10: 10 plants) and BRG 1 (load 3 over ci 0.3: 10 plants) in patch 2,
// BRG 4 (load 60: 200 plants) in patch 3.
modelfixture::Scenario ThreeCellScenario(bool pressure) {
    modelfixture::Scenario s = modelfixture::SmallScenario(pressure);
    s.Set("DoGrMgt", 0);
    s.Set("HasMgtUnits", 0);
    s.Tactics = {"AAAANO", "BLPOST", "GRPOST"};
    s.GrowerMgt.clear();
    s.Weeds = {{1, "NoWds", 0},
               {2, "RSB", pressure ? 2.0 : 20.0},
               {2, "BRG", pressure ? 1.0 : 10.0},
               {3, "BRG", pressure ? 4.0 : 60.0}};
    const double third = 1.0 / 3;
    s.Polygons = {{"UX", 1, third, 1, 1, {1}}, {"UX", 2, third, 1, 2, {1, 2}}, {"UX", 3, third, 1, 3, {1, 2, 3}},
                  {"PA", 1, third, 1, 1, {1}}, {"PA", 2, third, 1, 2, {1, 2}}, {"PA", 3, third, 1, 3, {1, 2, 3}}};
    return s;
}

}  // namespace

class Simulation : public ModelRunTest {
protected:
    Simulation() { fixture.SetSetup("Debug", -1); }

    void RunOneCellField() {
        fixture.RenewModelDatabase();
        for (const char* sql : kOneCellModelRows) ChangeModel(sql);
        fixture.WriteScenario(OneCellScenario());
        ModelRunOutcome outcome = Run();
        ASSERT_EQ(outcome.kind, Kind::Ok) << outcome.text;
    }
};

TEST_F(Simulation, OneCellFieldWorkedByHand) {
    // No Control: load 20, loss 0.004 x 20 = 8 %, 150 x 0.92 x 3 = 414. T1: 20 - 20 x 0.9 = 2
    // plants, loss 0.8 %, 150 x 0.992 x 3 - 20 = 426.40.
    const char* const results =
        "AAAANO|1|No Control|414.0|0.0|0.0|0.0|8.0|20.0|20.0|A 20.|20.0|20\n"
        "T1|1|One post|426.4|20.0|0.0|0.0|0.8|2.0|2.0|A 2.|2.0|2\n";
    RunOneCellField();
    EXPECT_EQ(Scenario(CaseRows("A")), results);
    EXPECT_EQ(Scenario(kSurvivors), "AAAANO|1|20\nT1|1|2\n");
    // The state columns hold the last case's season.
    EXPECT_EQ(Scenario("SELECT weedid, emerged, CoHort1, Weeds FROM ModelSpeciesField"), "A|20.0|20.0|2.0\n");

    testsupport::ScopedDecimalCommaLocale comma;
    if (!comma.ok()) GTEST_SKIP() << "no decimal-comma locale";
    RunOneCellField();
    EXPECT_EQ(Scenario(CaseRows("A")), results);
}

TEST_F(Simulation, ThreeCellFieldInDensityAndPressureMode) {
    // Density: on "1,2" No Control leaves BRG 10 and RSB 20 (load 3 + 20 = 23, loss 9.2 %,
    // 160 x 0.908 x 4 = 581.12); BLPOST 9 and 1 (load 3.7, loss 1.48 %, 630.528 - 18.375);
    // GRPOST 0.5 and 19 (load 19.15, loss 7.66 %, 590.976 - 20.975). On "1,2,3" BRG starts at
    // 60, the larger of its patches: No Control load 38, loss 15.2 %; BLPOST 54 and 1, load
    // 17.2, loss 6.88 %; GRPOST 3 and 19, load 19.9, loss 7.96 %, where the single-precision
    // yield 147.264 makes 568.081 come out as 568.0811.
    const char* const density =
        "AAAANO|1|No Control|640.0|0.0|0.0|0.0|0.0|0.0|0.0|No Weeds|0.0|0|0\n"
        "BLPOST|1|Broadleaf post|621.625|18.375|12.0|0.5|0.0|0.0|0.0|No Weeds|0.0|0|0\n"
        "GRPOST|1|Grass post|619.025|20.975|14.0|0.6|0.0|0.0|0.0|No Weeds|0.0|0|0\n"
        "AAAANO|1,2|No Control|581.12|0.0|0.0|0.0|9.2|30.0|23.0|Brg 10./Rsb 20.|30.0|10|20\n"
        "BLPOST|1,2|Broadleaf post|612.153|18.375|12.0|0.5|1.48|10.0|3.7|Brg 9./Rsb 1.|10.0|9|1\n"
        "GRPOST|1,2|Grass post|570.001|20.975|14.0|0.6|7.66|19.5|19.15|Brg 0.5/Rsb 19.|19.5|0.5|19\n"
        "AAAANO|1,2,3|No Control|542.72|0.0|0.0|0.0|15.2|80.0|38.0|Brg 60./Rsb 20.|80.0|60|20\n"
        "BLPOST|1,2,3|Broadleaf post|577.593|18.375|12.0|0.5|6.88|55.0|17.2|Brg 54./Rsb 1.|55.0|54|1\n"
        "GRPOST|1,2,3|Grass post|568.0811|20.975|14.0|0.6|7.96|22.0|19.9|Brg 3./Rsb 19.|22.0|3|19\n";
    const char* const densitySurvivors =
        "AAAANO|1|0|0\nAAAANO|1,2|10|20\nAAAANO|1,2,3|60|20\n"
        "BLPOST|1|0|0\nBLPOST|1,2|9|1\nBLPOST|1,2,3|54|1\n"
        "GRPOST|1|0|0\nGRPOST|1,2|0.5|19\nGRPOST|1,2,3|3|19\n";
    // Pressure: classes Low up to a load of 5, Mod 15, High 40, VHigh above. Escapes is the
    // class of the total load, each species column the class of its own load. On "1,2" No
    // Control: BRG 10 (load 3, Low), RSB 10 (Mod), total 13 (Mod), loss 5.2 %; BLPOST: 9 and
    // 0.5, load 3.2 (Low), loss 1.28 %; GRPOST: 0.5 and 9.5, load 9.65 (Mod), loss 3.86 %. On
    // "1,2,3" BRG 200: No Control load 70 (VHigh), loss 28 %; BLPOST 180 and 0.5, load 54.5,
    // loss 21.8 %; GRPOST 10 and 9.5, load 12.5 (Mod), loss 5 %.
    const char* const pressure =
        "AAAANO|1|No Control|640.0|0.0|0.0|0.0|0.0|0.0|0.0|No Weeds|0.0|0|0\n"
        "BLPOST|1|Broadleaf post|621.625|18.375|12.0|0.5|0.0|0.0|0.0|No Weeds|0.0|0|0\n"
        "GRPOST|1|Grass post|619.025|20.975|14.0|0.6|0.0|0.0|0.0|No Weeds|0.0|0|0\n"
        "AAAANO|1,2|No Control|606.72|0.0|0.0|0.0|5.2|2.0|13.0|Brg Low/Rsb Mod|20.0|1|2\n"
        "BLPOST|1,2|Broadleaf post|613.433|18.375|12.0|0.5|1.28|1.0|3.2|Brg Low/Rsb Low|9.5|1|1\n"
        "GRPOST|1,2|Grass post|594.321|20.975|14.0|0.6|3.86|2.0|9.65|Brg Low/Rsb Mod|10.0|1|2\n"
        "AAAANO|1,2,3|No Control|460.8|0.0|0.0|0.0|28.0|4.0|70.0|Brg VHigh/Rsb Mod|210.0|4|2\n"
        "BLPOST|1,2,3|Broadleaf post|482.105|18.375|12.0|0.5|21.8|4.0|54.5|Brg VHigh/Rsb Low|180.5|4|1\n"
        "GRPOST|1,2,3|Grass post|587.025|20.975|14.0|0.6|5.0|2.0|12.5|Brg Low/Rsb Mod|19.5|1|2\n";
    const char* const pressureSurvivors =
        "AAAANO|1|0|0\nAAAANO|1,2|10|10\nAAAANO|1,2,3|200|10\n"
        "BLPOST|1|0|0\nBLPOST|1,2|9|0.5\nBLPOST|1,2,3|180|0.5\n"
        "GRPOST|1|0|0\nGRPOST|1,2|0.5|9.5\nGRPOST|1,2,3|10|9.5\n";
    struct Case {
        bool pressure;
        const char* results;
        const char* survivors;
    };
    for (const Case& c : {Case{false, density, densitySurvivors}, Case{true, pressure, pressureSurvivors}}) {
        SCOPED_TRACE(c.pressure ? "pressure" : "density");
        fixture.RenewModelDatabase();
        fixture.WriteScenario(ThreeCellScenario(c.pressure));
        ModelRunOutcome outcome = Run();
        ASSERT_EQ(outcome.kind, Kind::Ok) << outcome.text;
        EXPECT_EQ(Scenario(CaseRows("BRG, RSB")), c.results);
        EXPECT_EQ(Scenario(kSurvivors), c.survivors);
    }
}

TEST_F(Simulation, CasesRunPopulationByPopulationWithTheTacticsInTableOrder) {
    modelfixture::Scenario s = ThreeCellScenario(false);
    s.Tactics = {"PPIGR", "GRPOST", "AAAANO", "BLPOST"};
    fixture.WriteScenario(s);
    ASSERT_EQ(Run().kind, Kind::Ok);
    EXPECT_EQ(Scenario("SELECT group_concat(Tacticid, ' ') FROM ResTacticWeedPop GROUP BY weedpopid ORDER BY MIN(rowid)"),
              "AAAANO BLPOST GRPOST PPIGR\nAAAANO BLPOST GRPOST PPIGR\nAAAANO BLPOST GRPOST PPIGR\n");
    EXPECT_EQ(Scenario("SELECT group_concat(weedpopid, ' ') FROM ResTacticWeedPop GROUP BY Tacticid"),
              "1 1,2 1,2,3\n1 1,2 1,2,3\n1 1,2 1,2,3\n1 1,2 1,2,3\n");
    EXPECT_EQ(Scenario("SELECT COUNT(*) FROM ModelResTacticWeedPopDen"), "12\n");
}

TEST_F(Simulation, TreatmentsKillTheirFractionOfTheSurvivingPlants) {
    for (const char* sql : {
             "INSERT INTO Ptreatments VALUES ('Ninety', 'T90', 'NotHerbRes', 'N')",
             "INSERT INTO Ptreatments VALUES ('Half', 'T50', 'NotHerbRes', 'N')",
             "INSERT INTO PtrtmntMech VALUES ('T90', 'POSTA')",
             "INSERT INTO PtrtmntMech VALUES ('T50', 'POSTA')",
             // The first row of a treatment and species counts; TMV has no row for T90.
             "INSERT INTO PstEff VALUES ('T90', 'RSB', 0.9)",
             "INSERT INTO PstEff VALUES ('T90', 'BRG', 1)",
             "INSERT INTO PstEff VALUES ('T90', 'RSB', 0.5)",
             "INSERT INTO PstEff VALUES ('T50', 'RSB', 0.5)",
             "INSERT INTO PstEff VALUES ('T50', 'BRG', 0.5)",
             "INSERT INTO PstEff VALUES ('T50', 'TMV', 0.5)",
             "INSERT INTO PTactic VALUES (7, 'K90', 'Ninety')",
             "INSERT INTO PTactic VALUES (8, 'K50TWICE', 'Half twice')",
             "INSERT INTO PTactic VALUES (9, 'KBEFORE', 'Before planting')",
             "INSERT INTO PTactic VALUES (10, 'KSAME', 'One event listed twice')",
             "INSERT INTO PTactic VALUES (11, 'KPLANTING', 'On the planting date')",
             "INSERT INTO PTacticTreatments VALUES ('K90', 'T90', 21)",
             "INSERT INTO PTacticTreatments VALUES ('K50TWICE', 'T50', 10)",
             "INSERT INTO PTacticTreatments VALUES ('K50TWICE', 'T50', 20)",
             "INSERT INTO PTacticTreatments VALUES ('KBEFORE', 'T90', -3)",
             "INSERT INTO PTacticTreatments VALUES ('KSAME', 'T90', 21)",
             "INSERT INTO PTacticTreatments VALUES ('KSAME', 'T90', 21)",
             "INSERT INTO PTacticTreatments VALUES ('KPLANTING', 'T90', 0)",
         })
        ChangeModel(sql);
    scenario.Set("DoGrMgt", 0);
    scenario.Set("HasMgtUnits", 0);
    scenario.GrowerMgt.clear();
    scenario.Tactics = {"AAAANO", "K90", "K50TWICE", "KBEFORE", "KSAME", "KPLANTING"};
    scenario.Weeds = {{1, "RSB", 50}, {1, "BRG", 100}, {1, "TMV", 50}};
    scenario.Polygons = {{"UX", 1, 1.0, 1, 1, {1}}, {"PA", 1, 1.0, 1, 1, {1}}};
    fixture.WriteScenario(scenario);
    ModelRunOutcome outcome = Run();
    ASSERT_EQ(outcome.kind, Kind::Ok) << outcome.text;

    // Survivors of BRG, RSB, TMV. Efficacy 1 leaves none, 0.9 on 50 leaves 5, no row keeps 50;
    // two treatments of 0.5 on 100 leave 25; a treatment before planting is overwritten by the
    // planting; two identical events act once; a treatment on the planting date follows it.
    EXPECT_EQ(Scenario(kSurvivors),
              "AAAANO|1|100|50|50\n"
              "K50TWICE|1|25|12.5|12.5\n"
              "K90|1|0|5|50\n"
              "KBEFORE|1|100|50|50\n"
              "KPLANTING|1|0|5|50\n"
              "KSAME|1|0|5|50\n");
    // The costs count every treatment of the tactic (post application 6.00 each). No Control:
    // load 30 + 50 + 100, loss capped at 60 %, 160 x 0.4 x 4 = 256; K50TWICE: load 7.5 + 12.5
    // + 25, loss 18 %; K90: load 5 + 100, loss 42 %, 160 x 0.58 x 4 - 6.
    EXPECT_EQ(Scenario("SELECT Tacticid, TotalCost, PercentYieldLoss, Margin FROM ResTacticWeedPop ORDER BY rowid"),
              "AAAANO|0.0|60.0|256.0\n"
              "K50TWICE|12.0|18.0|512.8\n"
              "K90|6.0|42.0|365.2\n"
              "KBEFORE|6.0|60.0|250.0\n"
              "KPLANTING|6.0|42.0|365.2\n"
              "KSAME|12.0|42.0|359.2\n");
}

TEST_F(Simulation, CancelInsideASeasonLeavesTheCaseUnwrittenAndRunsNoLaterCase) {
    fixture.SetSetup("Debug", 0);
    fixture.WriteScenario(ThreeCellScenario(false));
    // Yields before the season of BLPOST on "1,2": 4 priced treatments, 3 chosen and 3
    // simulated tactics, 2 species, 6 polygons, 2 populations after the first; then population
    // "1" (1 + 6 + 7 + 7 events), population "1,2" (1) and No Control's 6 events. BLPOST's
    // fourth event is its treatment (planting, emergence, the second cohort, then the
    // treatment of the same day).
    const int cancelAt = 4 + 3 + 3 + 2 + 6 + 2 + 21 + 1 + 6 + 4;
    int yields = 0;
    forms::SetYieldHook([&] {
        if (++yields == cancelAt) cancel.AbortRun = true;
    });
    ModelRunOutcome outcome = Run();
    EXPECT_EQ(outcome.kind, Kind::Ok) << outcome.text;
    EXPECT_TRUE(cancel.AbortRun);
    ExpectReleased();
    EXPECT_EQ(Scenario("SELECT Tacticid, weedpopid FROM ResTacticWeedPop ORDER BY rowid"),
              "AAAANO|1\nBLPOST|1\nGRPOST|1\nAAAANO|1,2\n");
    EXPECT_EQ(Scenario(kSurvivors),
              "AAAANO|1|0|0\nAAAANO|1,2|10|20\nAAAANO|1,2,3|0|0\n"
              "BLPOST|1|0|0\nBLPOST|1,2|0|0\nBLPOST|1,2,3|0|0\n"
              "GRPOST|1|0|0\nGRPOST|1,2|0|0\nGRPOST|1,2,3|0|0\n");
    // The interrupted season got as far as its treatment; a cancelled run drops nothing.
    EXPECT_EQ(Scenario("SELECT weedid, Weeds FROM ModelSpeciesField ORDER BY weedid"), "BRG|9.0\nRSB|1.0\n");
}

TEST_F(Simulation, ErrorsInTheSimulationGiveTheReport) {
    modelfixture::Scenario s = ThreeCellScenario(false);
    s.Set("WeedFreeYield", db::Value());
    fixture.WriteScenario(s);
    ModelRunOutcome outcome = Run();
    EXPECT_EQ(KindName(outcome.kind), KindName(Kind::Failed));
    EXPECT_EQ(outcome.text,
              "Error in Subroutine  Write results of simulations\r\n"
              "Last strSQL UPDATE ResTacticWeedPop SET \"RSB\" = 0 WHERE tacticid = 'AAAANO' AND weedpopid = '1';\r\n"
              "Number 94\r\nInvalid use of Null in field WeedFreeYield\r\nError Source Tessaryn\r\n");
    ExpectReleased();
    EXPECT_EQ(Scenario(kResults), "AAAANO|1||||||||||||0|0\n");
}

TEST_F(Simulation, NoSimulatedTacticEndsTheRun) {
    SetUp_ScenarioAndTactics::RunState run(cancel);
    Database_Actions::MakeConnection(run, fixture.ModelDatabase(), run.ModelConnection);
    try {
        Simulation_Model::OpenSimulationTactics(run);
        ADD_FAILURE() << "no failure";
    } catch (const Database_Actions::ModelFailure& failure) {
        EXPECT_EQ(failure.text(), "No Tactics to Simulate.");
    }
    EXPECT_EQ(run.CurrentRoutine, "Set up SimulationTactics");
}

// WriteSimulationResults on a population given by hand, after SetUpResultTables on a fresh
// scenario database: tactic T1 costing 40, weed-free yield 150, price 3, and a linear yield
// loss of 10 % for any load (intercept 0.1, slope 0).
class CaseResults : public ModelRunTest {
protected:
    struct Species {
        const char* abbreviation;
        double ci;
        double plants;
    };

    std::string Write(const char* measure, const char* yltype, const std::vector<Species>& species) {
        fixture.WriteScenario(scenario);
        SetUp_ScenarioAndTactics::RunState run(cancel);
        Database_Actions::MakeConnection(run, fixture.ScenarioDatabase(), run.ScenarioConnection);
        run.ScenarioRecord = db::Recordset({"WeedMeasure", "WeedFreeYield", "CropSellingPrice"}, {{measure, 150.0, 3.0}});
        run.CropBiology = db::Recordset({"yltype", "ylpar1", "ylpar2", "maxyl"}, {{yltype, 0.1, 0.0, 60.0}});
        run.SimulationTacticList = db::Recordset({"TacticId", "TacticName", "TotalCost", "HerbCost", "HerbAI"},
                                                 {{"T1", "Neil's post", 40.0, 12.0, 0.5}});
        run.WeedPopulationList = db::Recordset({"weedpopid"}, {{"1"}});
        run.PressureClasses = db::Recordset({"pressureid", "pressureAbb", "Cload", "HighClassValue"},
                                            {{0, "None", 0.0, 0.0}, {1, "Low", 3.0, 5.0}, {2, "Mod", 10.0, 15.0},
                                             {3, "High", 25.0, 40.0}});
        PopulationSpecies population;
        for (const Species& s : species) {
            run.SpeciesIds.push_back(s.abbreviation);
            population.push_back({s.abbreviation, s.abbreviation, s.ci, s.plants, s.plants, s.plants, s.plants});
        }
        Simulation_Model::SetUpResultTables(run);
        run.SimulationTacticList.MoveFirst();
        Simulation_Model::WriteSimulationResults(run, population, "T1", "1");
        run.Release();
        return Scenario(kResults) + Scenario(kSurvivors);
    }
};

TEST_F(CaseResults, EconomicsAndEscapesOfOneCase) {
    struct Case {
        const char* name;
        const char* measure;
        const char* yltype;
        std::vector<Species> species;
        const char* rows;  // ResTacticWeedPop, then ModelResTacticWeedPopDen
    };
    const Case cases[] = {
        {"two species: 150 x 0.9 x 3 - 40", "D", "LINEA", {{"AB", 1, 5}, {"CD", 1, 2.456}},
         "T1|1|Neil's post|365.0|40.0|12.0|0.5|10.0|7.46|7.456|AB 5./CD 2.46|7.46||5|2.46\nT1|1|5|2.46\n"},
        {"a species without plants is not named", "D", "LINEA", {{"AB", 1, 0}, {"CD", 1, 3}},
         "T1|1|Neil's post|365.0|40.0|12.0|0.5|10.0|3.0|3.0|CD 3.|3.0||0|3\nT1|1|0|3\n"},
        {"every plant killed", "D", "LINEA", {{"AB", 1, 0}, {"CD", 1, 0}},
         "T1|1|Neil's post|410.0|40.0|12.0|0.5|0.0|0.0|0.0|No Weeds|0.0||0|0\nT1|1|0|0\n"},
        {"a total below 0.00001 names no weeds", "D", "LINEA", {{"AB", 1, 0.000004}, {"CD", 1, 0.000004}},
         "T1|1|Neil's post|410.0|40.0|12.0|0.5|0.0|0.0|8.0e-06|No Weeds|0.0||0|0\nT1|1|0|0\n"},
        {"any load destroys the yield", "D", "STEP", {{"AB", 1, 5}, {"CD", 1, 0}},
         "T1|1|Neil's post|-40.0|40.0|12.0|0.5|100.0|5.0|5.0|AB 5.|5.0||5|0\nT1|1|5|0\n"},
        {"pressure classes of each load and of the total", "P", "LINEA", {{"AB", 1, 3}, {"CD", 2, 10}},
         "T1|1|Neil's post|365.0|40.0|12.0|0.5|10.0|3.0|23.0|AB Low/CD High|13.0||1|3\nT1|1|3|10\n"},
        {"a load above every class takes the last", "P", "LINEA", {{"AB", 1, 45}, {"CD", 2, 10}},
         "T1|1|Neil's post|365.0|40.0|12.0|0.5|10.0|3.0|65.0|AB /CD High|55.0||3|3\nT1|1|45|10\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Write(c.measure, c.yltype, c.species), c.rows);
    }
}

TEST(YieldLoss, LinearUpToTheLargestLossOrTheWholeYield) {
    struct Case {
        const char* name;
        db::Value yltype;
        double intercept, slope, largest;
        float load;
        float loss;
    };
    const Case cases[] = {
        {"linear", "LINEA", 0, 0.01, 60, 5, 5},
        {"capped by maxyl", "LINEA", 0, 0.01, 3, 5, 3},
        {"negative", "LINEA", -0.1, 0.01, 60, 5, 0},
        {"below 0.00001 percent", "LINEA", 0, 1e-9, 60, 5, 0},
        {"no load, whatever the intercept", "LINEA", 0.1, 0, 60, 0, 0},
        {"another function", "STEP", 0, 0, 0, 0.001f, 100},
        {"another function without load", "STEP", 0, 0, 0, 0, 0},
        {"no function named", db::Value(), 0, 0, 0, 5, 100},
    };
    CancelToken cancel;
    SetUp_ScenarioAndTactics::RunState run(cancel);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        run.CropBiology = db::Recordset({"yltype", "ylpar1", "ylpar2", "maxyl"}, {{c.yltype, c.intercept, c.slope, c.largest}});
        EXPECT_EQ(Simulation_Model::CalculateYieldLoss(run, c.load), c.loss);
        EXPECT_EQ(run.CurrentRoutine, " Calculate Yield Loss");
    }
}
