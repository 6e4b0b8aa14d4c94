/*
 * Runs the whole model on a small scenario and compares the tables, the outcome and its warnings
 * with worked values. A test changes the model, scenario or general database first, calls Run and
 * then reads the files through a separate sqlite3 process, so what it sees has been written to
 * disk. A run writes into its databases, which is why tests that loop over cases renew the copies
 * before each pass. Errors, cancelling and the release of the files are checked the same way as
 * normal results.
 */
#include <functional>

#include "ModelRunTest.h"

// Steps 1 to 11 of the model run on the fixture's small scenario and variants of it, every
// table read back with the sqlite3 shell. The demo corn model prices its treatments with the
// scenario's application costs (post 6.00, pre 5.50, ppi 8.00) and a spray volume of 15:
// TBL1 = 6 + 12 + 15 x 0.25 x 0.10 = 18.375; TGR1 = 6 + 14 + 0.375 + 2 x 0.30 = 20.975;
// TPRE1 = 5.50 + 1.5 x 18 = 32.50; TPPI1 = 8 + 1.2 x 10 = 20.00 (with 1.2 in single precision).

namespace fs = std::filesystem;
using Kind = ModelRunOutcome::Kind;
using modelfixture::ReadBack;

namespace {

// Ordering by rowid shows the rows in the order the run wrote them, so the expected texts check
// that order as well.
const char* const kTactics = "SELECT TacticId, TacticName, TotalCost, HerbCost, HerbAI FROM SimulationTactics ORDER BY rowid";
const char* const kEvents =
    "SELECT EventTacticid, Event, EventTrtid, EventDap, EventDate FROM SimulationTreatmentEvents ORDER BY rowid";

}  // namespace

class SetUpSteps : public ModelRunTest {};

// The full picture of a normal run, against which the later tests vary one thing at a time. Dates
// are the planting date plus the days after planting: 1 May plus 40 gives 10 June, plus 150 gives
// 28 September.
TEST_F(SetUpSteps, FixtureScenarioGivesCalendarCostsTacticsAndGrowerRows) {
    fixture.WriteScenario(scenario);
    ModelRunOutcome outcome = Run();
    EXPECT_EQ(outcome.kind, Kind::Ok) << outcome.text;
    EXPECT_EQ(outcome.text, "");
    ExpectReleased();

    // Written in this order, not in date order.
    EXPECT_EQ(Model("SELECT Event, EventDate, EventDAP, EventTrtid, EventTacticid FROM SimulationBiologicalEvents "
                    "ORDER BY rowid"),
              "PLANTG|2026-05-01|0|CrpBio|\n"
              "EMERGE|2026-05-08|7|CrpBio|\n"
              "CANOPY|2026-06-10|40|CrpBio|\n"
              "COHRT2|2026-05-22|21|CrpBio|\n"
              "ROWSCL|2026-06-20|50|CrpBio|\n"
              "HARVST|2026-09-28|150|CrpBio|\n");
    // The first three costs are the scenario's POSTCost, PRECost and PPICost; the 9.0 of CULT is
    // none of the scenario's costs.
    EXPECT_EQ(Model("SELECT MECHID, Cost FROM MechanicalOperations ORDER BY rowid"),
              "POSTA|6.0\nSAPRE|5.5\nSAPPI|8.0\nCULT|9.0\n");
    // THR1 belongs to the tolerant hybrid only.
    EXPECT_EQ(Model("SELECT treatment, trtid, reshybrid, soilAct, TotalCost, HerbCost, TotalAI "
                    "FROM SimulationFeasibleTreatments ORDER BY rowid"),
              "Broadleaf post|TBL1|NotHerbRes|N|18.375|12.0|0.5\n"
              "Grass post|TGR1|NotHerbRes|N|20.975|14.0|0.6\n"
              "Soil-applied pre|TPRE1|NotHerbRes|Y|32.5|27.0|1.5\n"
              "Incorporated grass|TPPI1|NotHerbRes|Y|20.0|12.0|0.96\n");
    // HRPOST is still listed here although its only treatment, THR1, is not feasible for this
    // hybrid. It drops out one table later, in SimulationTactics. The rows do not follow the order
    // in which the scenario chose the tactics.
    EXPECT_EQ(Model("SELECT tacticid, tactic FROM SimulationUserTactics ORDER BY rowid"),
              "AAAANO|No Control\nBLPOST|Broadleaf post\nGRPOST|Grass post\nHRPOST|Tolerant hybrid post *\n"
              "PPIGR|Incorporated grass\nPREBL|Pre then broadleaf post\n");
    EXPECT_EQ(Model("SELECT tacticid, trtid, trtDap FROM SimulationUserTacticTreatments ORDER BY rowid"),
              "BLPOST|TBL1|21\nGRPOST|TGR1|21\nHRPOST|THR1|21\nPPIGR|TPPI1|1\nPREBL|TPRE1|2\nPREBL|TBL1|28\n");
    // A tactic's figures are the sums over its treatments: PREBL costs 32.50 + 18.375 = 50.875, of
    // which 27 + 12 = 39 is herbicide, with 1.5 + 0.5 = 2.0 of active ingredient. AAAANO has no
    // treatments and stays at zero.
    EXPECT_EQ(Model(kTactics),
              "AAAANO|No Control|0.0|0.0|0.0\n"
              "BLPOST|Broadleaf post|18.375|12.0|0.5\n"
              "GRPOST|Grass post|20.975|14.0|0.6\n"
              "PPIGR|Incorporated grass|20.0|12.0|0.96\n"
              "PREBL|Pre then broadleaf post|50.875|39.0|2.0\n");
    // Soil-active treatments (soilAct Y) give POSTB and the others POSTH. PREBL has one of each
    // and so two rows; AAAANO has none.
    EXPECT_EQ(Model(kEvents),
              "BLPOST|POSTH|TBL1|21|2026-05-22\n"
              "GRPOST|POSTH|TGR1|21|2026-05-22\n"
              "PPIGR|POSTB|TPPI1|1|2026-05-02\n"
              "PREBL|POSTB|TPRE1|2|2026-05-03\n"
              "PREBL|POSTH|TBL1|28|2026-05-29\n");
    EXPECT_EQ(Model("SELECT MUid, tacticid FROM SimulationUserGrowerMgt ORDER BY rowid"), "1|BLPOST\n2|GRPOST\n");
    // Yes is stored as -1. It stays so because both grower tactics, BLPOST and GRPOST, were
    // simulated.
    EXPECT_EQ(Scenario("SELECT DoGrMgt FROM UserScenario"), "-1\n");
    // Without Debug the run's work tables of the scenario database are gone.
    EXPECT_EQ(Scenario("SELECT COUNT(*) FROM sqlite_master WHERE name LIKE 'ModelSpecies%' "
                       "OR name IN ('ModelResTacticWeedPopDen', 'ModelWeedPopulations')"),
              "0\n");
    // Run gathers the warnings of its outcomes, and the recorder catches message boxes; a normal
    // run produces neither.
    EXPECT_TRUE(warnings.empty());
    EXPECT_TRUE(messages.calls().empty());
}

// Each added treatment isolates one part of the cost sum. TRD needs its herbicide twice to show
// that rounding to four decimals happens after every addition: 0.00015 becomes 0.0002, plus
// 0.00015 is 0.00035 and becomes 0.0004, while one rounding at the end would give 0.0003.
TEST_F(SetUpSteps, TreatmentCostsAreFixedPointSumsOfOperationsHerbicidesAndAdjuvants) {
    for (const char* sql : {
             "INSERT INTO Ptreatments VALUES ('Worked', 'TWK', 'NotHerbRes', 'N')",
             "INSERT INTO Ptreatments VALUES ('Spray volume', 'TSV', 'NotHerbRes', 'N')",
             "INSERT INTO Ptreatments VALUES ('Area in lower case', 'TAR', 'NotHerbRes', 'N')",
             "INSERT INTO Ptreatments VALUES ('Operation twice', 'TTW', 'NotHerbRes', 'N')",
             "INSERT INTO Ptreatments VALUES ('Nothing', 'TNO', 'NotHerbRes', 'N')",
             "INSERT INTO Ptreatments VALUES ('Rounding', 'TRD', 'NotHerbRes', 'N')",
             "INSERT INTO Herbicides VALUES ('HWK', 'Worked herbicide', 10.00, 0.5)",
             "INSERT INTO Herbicides VALUES ('HRD', 'Cheap herbicide', 0.00015, 0)",
             "INSERT INTO PtrtmntHerb VALUES ('TWK', 'HWK', 1.5)",
             "INSERT INTO PtrtmntHerb VALUES ('TRD', 'HRD', 1)",
             "INSERT INTO PtrtmntHerb VALUES ('TRD', 'HRD', 1)",
             "INSERT INTO PtrtmntMech VALUES ('TWK', 'POSTA')",
             "INSERT INTO PtrtmntMech VALUES ('TTW', 'POSTA')",
             "INSERT INTO PtrtmntMech VALUES ('TTW', 'POSTA')",
             "INSERT INTO Adjuvants VALUES ('ADJ2', 'Two-dollar adjuvant', 2.00)",
             "INSERT INTO PtrtmntAdj VALUES ('TSV', 'ADJ2', 'SpVol', 0.25)",
             "INSERT INTO PtrtmntAdj VALUES ('TAR', 'ADJ2', 'area_', 1)",
         })
        ChangeModel(sql);
    // The operation cost and the spray volume differ from the fixture's 6.00 and 15, so the
    // results also show that the scenario's own figures are used.
    scenario.Set("POSTCost", 5.0);
    scenario.Set("POSTSprayRate", 20.0);
    fixture.WriteScenario(scenario);
    ASSERT_EQ(Run().kind, Kind::Ok);

    // TWK: 5.00 + 1.5 x 10.00; TSV: 20 x 0.25 x 2.00 in the total only; TAR: warned, nothing;
    // TTW: the operation counts twice; TRD: 0.00015 stored as 0.0002, then 0.00035 as 0.0004.
    EXPECT_EQ(Model("SELECT trtid, TotalCost, HerbCost, TotalAI FROM SimulationFeasibleTreatments "
                    "WHERE trtid IN ('TWK', 'TSV', 'TAR', 'TTW', 'TNO', 'TRD') ORDER BY rowid"),
              "TWK|20.0|15.0|0.75\n"
              "TSV|10.0|0.0|0.0\n"
              "TAR|0.0|0.0|0.0\n"
              "TTW|10.0|0.0|0.0\n"
              "TNO|0.0|0.0|0.0\n"
              "TRD|0.0004|0.0004|0.0\n");
    EXPECT_EQ(Model("SELECT Cost FROM MechanicalOperations WHERE MECHID = 'POSTA'"), "5.0\n");
    // The whole list is compared, so a second warning, or one about another treatment, fails the
    // test too. An adjuvant that cannot be priced adds nothing to the cost but does not stop the
    // run.
    EXPECT_EQ(warnings, std::vector<std::string>{"Don't know how to calculate cost of an adjuvant of TAR"});
    EXPECT_TRUE(messages.calls().empty());
}

// The changed adjuvant had contributed 2 x 0.30 = 0.60 to TGR1. It is left out with a warning, so
// GRPOST falls from 20.975 to 20.375 and the outcome is still Ok.
TEST_F(SetUpSteps, AWarningComesBackInTheOutcomeAndTheRunGoesOn) {
    ChangeModel("UPDATE PtrtmntAdj SET RateCalc = 'Area' WHERE Trtid = 'TGR1' AND Adjid = 'AMS'");
    fixture.WriteScenario(scenario);
    const ModelRunOutcome outcome = Run();
    ASSERT_EQ(outcome.kind, Kind::Ok);
    EXPECT_EQ(outcome.warnings, std::vector<std::string>{"Don't know how to calculate cost of an adjuvant of TGR1"});
    EXPECT_TRUE(messages.calls().empty());
    EXPECT_EQ(Model("SELECT TotalCost FROM SimulationTactics WHERE TacticId = 'GRPOST'"), "20.375\n");
}

TEST_F(SetUpSteps, SimulatedTacticsAndTheirEvents) {
    struct Case {
        const char* name;
        std::vector<std::string> tactics;
        std::vector<std::string> modelChanges;
        const char* simulated;  // TacticId|TotalCost|HerbCost|HerbAI
        const char* events;
    };
    // AAAANO heads every expected result, whether the scenario chose it or not, and never has
    // costs or events. A tactic loses only its infeasible treatments: MIX3 drops THR1 and costs
    // 18.375 + 20.975 = 39.35. If none is left, as for HRPOST, the tactic itself is missing. A
    // Null soil activity gives POSTH like an N, and negative days count back from planting, so -3
    // is 28 April.
    const Case cases[] = {
        {"a tactic chosen twice is copied once",
         {"BLPOST", "BLPOST"}, {},
         "AAAANO|0.0|0.0|0.0\nBLPOST|18.375|12.0|0.5\n",
         "BLPOST|POSTH|TBL1|21|2026-05-22\n"},
        {"No Control is simulated once, whatever treatments the model gives it",
         {"AAAANO", "GRPOST"}, {"INSERT INTO PTacticTreatments VALUES ('AAAANO', 'TBL1', 5)"},
         "AAAANO|0.0|0.0|0.0\nGRPOST|20.975|14.0|0.6\n",
         "GRPOST|POSTH|TGR1|21|2026-05-22\n"},
        {"No Control alone", {"AAAANO"}, {}, "AAAANO|0.0|0.0|0.0\n", ""},
        {"no feasible treatment for the hybrid", {"HRPOST"}, {}, "AAAANO|0.0|0.0|0.0\n", ""},
        {"one infeasible treatment of three",
         {"MIX3"},
         {"INSERT INTO PTactic (Id, tacticid, tactic) VALUES (7, 'MIX3', 'Three treatments')",
          "INSERT INTO PTacticTreatments VALUES ('MIX3', 'TBL1', 21)",
          "INSERT INTO PTacticTreatments VALUES ('MIX3', 'THR1', 25)",
          "INSERT INTO PTacticTreatments VALUES ('MIX3', 'TGR1', 30)"},
         "AAAANO|0.0|0.0|0.0\nMIX3|39.35|26.0|1.1\n",
         "MIX3|POSTH|TBL1|21|2026-05-22\nMIX3|POSTH|TGR1|30|2026-05-31\n"},
        {"soil activity at planting and before it, Null soil activity",
         {"PREBL", "PPIGR"},
         {"UPDATE PTacticTreatments SET trtDap = 0 WHERE tacticid = 'PREBL' AND trtid = 'TPRE1'",
          "UPDATE PTacticTreatments SET trtDap = -3 WHERE tacticid = 'PPIGR'",
          "UPDATE Ptreatments SET soilAct = NULL WHERE trtid = 'TBL1'"},
         "AAAANO|0.0|0.0|0.0\nPPIGR|20.0|12.0|0.96\nPREBL|50.875|39.0|2.0\n",
         "PPIGR|POSTB|TPPI1|-3|2026-04-28\nPREBL|POSTB|TPRE1|0|2026-05-01\nPREBL|POSTH|TBL1|28|2026-05-29\n"},
        {"ids and names with apostrophes",
         {"O'NEIL"},
         {"INSERT INTO PTactic (Id, tacticid, tactic) VALUES (7, 'O''NEIL', 'Neil''s post')",
          "INSERT INTO PTacticTreatments VALUES ('O''NEIL', 'TBL1', 21)"},
         "AAAANO|0.0|0.0|0.0\nO'NEIL|18.375|12.0|0.5\n",
         "O'NEIL|POSTH|TBL1|21|2026-05-22\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The changes of the case before would otherwise remain in the model, and PTactic would
        // get a second row with Id 7.
        fixture.RenewModelDatabase();
        for (const std::string& sql : c.modelChanges) ChangeModel(sql);
        scenario.Tactics = c.tactics;
        // The fixture's grower rows name BLPOST and GRPOST, which several cases do not choose.
        scenario.GrowerMgt.clear();
        fixture.WriteScenario(scenario);
        ModelRunOutcome outcome = Run();
        EXPECT_EQ(outcome.kind, Kind::Ok) << outcome.text;
        EXPECT_EQ(Model("SELECT TacticId, TotalCost, HerbCost, HerbAI FROM SimulationTactics ORDER BY rowid"), c.simulated);
        EXPECT_EQ(Model(kEvents), c.events);
    }
    // The databases still hold the last case here, the one with the apostrophes.
    EXPECT_EQ(Model("SELECT TacticName FROM SimulationTactics ORDER BY rowid"), "No Control\nNeil's post\n");
}

// A Null hybrid is treated like the conventional one: both get the four NotHerbRes treatments. The
// tolerant hybrid gets THR1 in addition, which is what lets HRPOST into SimulationTactics.
TEST_F(SetUpSteps, FeasibleTreatmentsFollowTheHybrid) {
    struct Case {
        const char* name;
        db::Value hybrid;
        const char* feasible;
        // Stays an empty text where HRPOST is not simulated, because the query then finds no row.
        const char* tolerantTactic;
    };
    const Case cases[] = {
        {"conventional hybrid", "CN-CONV1", "TBL1\nTGR1\nTPRE1\nTPPI1\n", ""},
        {"Null hybrid", db::Value(), "TBL1\nTGR1\nTPRE1\nTPPI1\n", ""},
        {"tolerant hybrid", "CN-HR2", "TBL1\nTGR1\nTPRE1\nTPPI1\nTHR1\n", "HRPOST|24.6|18.0|1.5\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fixture.RenewModelDatabase();
        scenario.Set("CropHybridID", c.hybrid);
        fixture.WriteScenario(scenario);
        ASSERT_EQ(Run().kind, Kind::Ok);
        EXPECT_EQ(Model("SELECT trtid FROM SimulationFeasibleTreatments ORDER BY rowid"), c.feasible);
        EXPECT_EQ(Model("SELECT TacticId, TotalCost, HerbCost, HerbAI FROM SimulationTactics WHERE TacticId = 'HRPOST'"),
                  c.tolerantTactic);
    }
}

// The run writes its decision back into UserScenario. One grower tactic missing from the simulated
// ones is enough to set DoGrMgt to 0, yet the grower rows have been copied by then and stay. When
// grower management is off from the start, nothing is copied.
TEST_F(SetUpSteps, GrowerManagementStaysOnlyWhenEveryGrowerTacticIsSimulated) {
    struct Case {
        const char* name;
        int storedDoGrMgt;
        std::vector<modelfixture::GrowerTactic> growers;
        std::vector<std::string> tactics;
        const char* effective;  // DoGrMgt of UserScenario after the run
        const char* copied;     // SimulationUserGrowerMgt
    };
    const std::vector<std::string> all = {"AAAANO", "BLPOST", "GRPOST", "PREBL", "PPIGR", "HRPOST"};
    // HRPOST is in the list of chosen tactics but has no feasible treatment for this hybrid, so
    // being chosen is not enough. AAAANO counts as simulated like any other tactic.
    const Case cases[] = {
        {"every grower tactic simulated", -1, {{1, "BLPOST"}, {2, "GRPOST"}}, all, "-1\n", "1|BLPOST\n2|GRPOST\n"},
        {"No Control as a grower tactic", -1, {{1, "AAAANO"}, {2, "GRPOST"}}, all, "-1\n", "1|AAAANO\n2|GRPOST\n"},
        {"a grower tactic not chosen", -1, {{1, "BLPOST"}, {2, "PPIGR"}}, {"AAAANO", "BLPOST", "GRPOST"}, "0\n",
         "1|BLPOST\n2|PPIGR\n"},
        {"a grower tactic without a feasible treatment", -1, {{1, "BLPOST"}, {2, "HRPOST"}}, all, "0\n",
         "1|BLPOST\n2|HRPOST\n"},
        {"no grower rows", -1, {}, all, "0\n", ""},
        {"grower management off", 0, {{1, "BLPOST"}}, all, "0\n", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fixture.RenewModelDatabase();
        scenario.Set("DoGrMgt", c.storedDoGrMgt);
        scenario.GrowerMgt = c.growers;
        scenario.Tactics = c.tactics;
        // Written again for each case because the run before may have changed DoGrMgt in the file.
        fixture.WriteScenario(scenario);
        ModelRunOutcome outcome = Run();
        EXPECT_EQ(outcome.kind, Kind::Ok) << outcome.text;
        EXPECT_EQ(Scenario("SELECT DoGrMgt FROM UserScenario"), c.effective);
        EXPECT_EQ(Model("SELECT MUid, tacticid FROM SimulationUserGrowerMgt ORDER BY rowid"), c.copied);
    }
}

// Conditions the model foresees end the run as Failed with the bare message. There is no routine
// name, statement or error number around it, unlike the reports of the next test.
TEST_F(SetUpSteps, ExpectedFailuresEndTheRunWithTheirMessage) {
    struct Case {
        const char* name;
        // Receives the test object, so a lambda in the table can use its fixture and helpers
        // without a capture.
        std::function<void(SetUpSteps&)> prepare;
        const char* message;
    };
    const Case cases[] = {
        {"Setup without rows",
         [](SetUpSteps& t) { modelfixture::ModelFixture::Execute(t.fixture.GeneralDatabase(), "DELETE FROM Setup"); },
         "No interface: Could not find model information"},
        {"UserScenario without rows", [](SetUpSteps& t) { t.ChangeScenario("DELETE FROM UserScenario"); },
         "No Scenario information found."},
        {"Cbio without rows", [](SetUpSteps& t) { t.ChangeModel("DELETE FROM Cbio"); }, " Crop not found."},
        {"no treatment for the hybrid", [](SetUpSteps& t) { t.ChangeModel("UPDATE Ptreatments SET reshybrid = 'OTHER'"); },
         "There are no feasible treatments to evaluate."},
        {"no tactic chosen", [](SetUpSteps& t) { t.ChangeScenario("DELETE FROM UserPtacticList"); },
         "No tactics to simulate."},
        {"no chosen tactic in PTactic",
         [](SetUpSteps& t) { t.ChangeScenario("UPDATE UserPtacticList SET TacticId = 'NOSUCH'"); },
         "No tactics to simulate."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Needed because the first case empties Setup in the general database, which no other
        // renewal puts back.
        fixture.RestoreGeneralDatabase();
        fixture.RenewModelDatabase();
        fixture.WriteScenario(scenario);
        // Must follow the three fresh copies, which would overwrite the damage it does.
        c.prepare(*this);
        ModelRunOutcome outcome = Run();
        EXPECT_EQ(outcome.kind, Kind::Failed);
        EXPECT_EQ(outcome.text, c.message);
        ExpectReleased();
    }
    EXPECT_TRUE(messages.calls().empty());
    EXPECT_TRUE(warnings.empty());
}

// Compares the complete report: the routine, the last recorded statement, the number, the text and
// the source, each line ended by a carriage return and line feed. Most errors end as Failed; the
// one raised in the driver's own code after the steps' tables are filled ends as Reported.
TEST_F(SetUpSteps, ErrorsGiveTheReportWithRoutineAndStatement) {
    const std::string data = fixture.DataFolder().string();
    // The start of the statement that fails when the herbicide table is gone. TBL1 completes it as
    // the first treatment to be priced.
    const std::string herbs =
        "SELECT Hb.Herbid, Hb.HerbCost, Hb.AI, Pth.trtid, Pth.rate FROM Herbicides AS Hb, PtrtmntHerb AS Pth "
        "WHERE Pth.Herbid = Hb.herbid AND Pth.trtid = ";
    struct Case {
        const char* name;
        std::function<void(SetUpSteps&)> prepare;
        Kind kind;
        std::string report;
    };
    const Case cases[] = {
        {"a table missing in a step", [](SetUpSteps& t) { t.ChangeModel("DROP TABLE PtrtmntHerb"); }, Kind::Failed,
         "Error in Subroutine Calculate Treatment Costs\r\nLast strSQL " + herbs + "'TBL1';\r\nNumber -2147217900\r\n"
         "no such table: PtrtmntHerb\r\nError Source Tessaryn\r\n"},
        {"a Null planting date",
         [](SetUpSteps& t) {
             // Setting the value changes only the scenario in memory, so the case has to write the
             // database a second time.
             t.scenario.Set("PlantingDate", db::Value());
             t.fixture.WriteScenario(t.scenario);
         },
         Kind::Failed,
         "Error in Subroutine Crop Biology and Add BIological Events\r\nLast strSQL SELECT * FROM Cbio ORDER BY rowid;\r\n"
         "Number 94\r\nInvalid use of Null in field PlantingDate\r\nError Source Tessaryn\r\n"},
        {"the copy of a missing model file",
         [](SetUpSteps& t) {
             // With the interface off the run copies the database files named in Setup itself,
             // which is how a wrong ModelMDB can make it fail.
             t.fixture.SetSetup("RunWithInterface", 0);
             t.fixture.SetSetup("ModelMDB", "Missing");
         },
         Kind::Failed,
         "Error in Subroutine Program Set Up\r\nLast strSQL Copying database files\r\nNumber -2147467259\r\n"
         "Could not find file '" + data + "/Missing.mdb'.\r\nError Source Tessaryn\r\n"},
        {"a missing scenario database", [](SetUpSteps& t) { fs::remove(t.fixture.ScenarioDatabase()); }, Kind::Failed,
         "Error in Subroutine MakeConnection\r\nLast strSQL " + data + "/TessarynScenario.mdb\r\nNumber -2147467259\r\n"
         "Could not find file '" + data + "/TessarynScenario.mdb'.\r\nError Source Tessaryn\r\n"},
        {"a missing grower table", [](SetUpSteps& t) { t.ChangeScenario("DROP TABLE UserGrowerMgt"); }, Kind::Failed,
         "Error in Subroutine Open RecordSet\r\nLast strSQL \r\nNumber -2147217900\r\n"
         "no such table: UserGrowerMgt\r\nError Source Tessaryn\r\n"},
        {"the driver's own test of DoGrMgt",
         [](SetUpSteps& t) {
             // A text where Yes or No belongs. The check of DoGrMgt runs no statement of its own,
             // so the report shows the text recorded last, the opening of
             // SimulationTreatmentEvents.
             t.scenario.Set("DoGrMgt", "x");
             t.fixture.WriteScenario(t.scenario);
         },
         Kind::Reported,
         "Error in Subroutine The Tactics To Simulate\r\nLast strSQL Open Table SimulationTreatmentEvents\r\n"
         "Number 13\r\nType mismatch in field DoGrMgt\r\nError Source Tessaryn\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fixture.RestoreGeneralDatabase();
        fixture.RenewModelDatabase();
        // Some cases change the scenario in memory, so it is rebuilt as well as the files.
        scenario = modelfixture::SmallScenario();
        fixture.WriteScenario(scenario);
        c.prepare(*this);
        ModelRunOutcome outcome = Run();
        // Comparing the names makes a failed check print "Failed" or "Reported" instead of a raw
        // enum value.
        EXPECT_EQ(KindName(outcome.kind), KindName(c.kind));
        EXPECT_EQ(outcome.text, c.report);
        ExpectReleased();
    }
    EXPECT_TRUE(messages.calls().empty());
}

// The steps do not share one transaction that is undone at a failure. A caller who finds rows in
// these tables can therefore not conclude that the run succeeded.
TEST_F(SetUpSteps, RowsWrittenBeforeAFailureStay) {
    ChangeModel("DROP TABLE PtrtmntAdj");
    // 7.0 differs from the fixture's 6.0, so finding it below proves that the failing step had
    // already stored the operation costs when it met the missing table.
    scenario.Set("POSTCost", 7.0);
    fixture.WriteScenario(scenario);
    ASSERT_EQ(Run().kind, Kind::Failed);
    // The earlier steps and the statements of the failing step before its failure are kept.
    EXPECT_EQ(Model("SELECT COUNT(*) FROM SimulationBiologicalEvents"), "6\n");
    EXPECT_EQ(Model("SELECT COUNT(*) FROM SimulationFeasibleTreatments"), "4\n");
    EXPECT_EQ(Model("SELECT Cost FROM MechanicalOperations WHERE MECHID = 'POSTA'"), "7.0\n");
    EXPECT_EQ(Model("PRAGMA integrity_check"), "ok\n");
    // SQLite keeps its rollback journal beside the database under this name; a file left there
    // would point to a transaction that was never finished.
    EXPECT_FALSE(fs::exists(fixture.ModelDatabase().string() + "-journal"));
}

// The counts show how far each exit let the run get. A complete run leaves 6 events, 4 treatments
// and 5 tactics, the six chosen less the infeasible HRPOST. The driver's error comes after all of
// these, the missing operations table before the tactics, and the empty Cbio before anything is
// written. A cancelled run counts as Ok.
TEST_F(SetUpSteps, EveryKindOfExitReleasesTheDatabases) {
    struct Case {
        const char* name;
        std::function<void(SetUpSteps&)> prepare;
        Kind kind;
        const char* kept;  // rows of SimulationBiologicalEvents, SimulationFeasibleTreatments, SimulationTactics
    };
    const Case cases[] = {
        {"normal", [](SetUpSteps&) {}, Kind::Ok, "6|4|5\n"},
        {"cancelled", [](SetUpSteps& t) { forms::SetYieldHook([w = &t.cancel] { w->AbortRun = true; }); }, Kind::Ok,
         "6|4|0\n"},
        {"top-level error",
         [](SetUpSteps& t) {
             t.scenario.Set("DoGrMgt", "x");
             t.fixture.WriteScenario(t.scenario);
         },
         Kind::Reported, "6|4|5\n"},
        {"model error", [](SetUpSteps& t) { t.ChangeModel("DROP TABLE PtrtmntMech"); }, Kind::Failed, "6|4|0\n"},
        {"expected failure", [](SetUpSteps& t) { t.ChangeModel("DELETE FROM Cbio"); }, Kind::Failed, "0|0|0\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cancelled case leaves the token set and its hook installed, and either would cancel
        // the cases after it.
        cancel.AbortRun = false;
        forms::SetYieldHook(nullptr);
        fixture.RenewModelDatabase();
        scenario = modelfixture::SmallScenario();
        fixture.WriteScenario(scenario);
        c.prepare(*this);
        EXPECT_EQ(KindName(Run().kind), KindName(c.kind));
        ExpectReleased();
        // What the steps wrote before the exit was committed.
        EXPECT_EQ(Model("SELECT (SELECT COUNT(*) FROM SimulationBiologicalEvents), "
                        "(SELECT COUNT(*) FROM SimulationFeasibleTreatments), (SELECT COUNT(*) FROM SimulationTactics)"),
                  c.kept);
        // The shell's copies before the next run meet no open file.
        EXPECT_NO_THROW(fixture.RenewModelDatabase());
        EXPECT_NO_THROW(fixture.WriteScenario(scenario));
    }
}

// Cancelling takes effect between steps, not inside one, and leaves tables partly filled. Renewing
// the two databases must be enough to recover, so after each cancelled run a new one is compared
// with a clean run in full.
TEST_F(SetUpSteps, CancelStopsAfterTheStepThenAFreshRunGivesTheTablesOfACleanRun) {
    fixture.WriteScenario(scenario);
    ASSERT_EQ(Run().kind, Kind::Ok);
    // The shell's .dump writes the whole database as SQL text, so one comparison covers every
    // table and row.
    const std::string cleanModel = Model(".dump");
    const std::string cleanScenario = Scenario(".dump");

    // The demo hybrid has 4 feasible treatments and the scenario 6 tactics: step 8 yields 4
    // times, step 9 6 times, then step 10.
    struct Case {
        const char* name;
        int yieldsBeforeCancel;  // -1: AbortRun already set when the run starts
        const char* userTactics;
        const char* tactics;
        const char* pricedTreatments;
    };
    // A cancel at the very first yield still leaves all 4 treatments priced, because step 8
    // finishes before the run stops. After 4 yields the next one belongs to step 9, so the 6 user
    // tactics are written but no simulated ones; after 4 + 6 = 10 it belongs to step 10, which
    // completes its 5 tactics.
    const Case cases[] = {
        {"before the run", -1, "0\n", "0\n", "0\n"},
        {"in the treatment costs", 0, "0\n", "0\n", "4\n"},
        {"in the user tactics", 4, "6\n", "0\n", "4\n"},
        {"in the simulated tactics", 10, "6\n", "5\n", "4\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fixture.RenewModelDatabase();
        fixture.WriteScenario(scenario);
        cancel.AbortRun = c.yieldsBeforeCancel < 0;
        int yields = 0;
        forms::SetYieldHook([&] {
            // The count is compared before it is raised, so 0 cancels at the first yield. With -1
            // it never matches, and the token set above does the work alone.
            if (yields++ == c.yieldsBeforeCancel) cancel.AbortRun = true;
        });
        EXPECT_EQ(Run().kind, Kind::Ok);
        // The hook holds references to the local variables yields and c and must not outlive this
        // pass.
        forms::SetYieldHook(nullptr);
        // The run leaves the token set, so the caller has to clear it before the next run, as is
        // done below.
        EXPECT_TRUE(cancel.AbortRun);
        ExpectReleased();
        EXPECT_EQ(Model("SELECT COUNT(*) FROM SimulationUserTactics"), c.userTactics);
        EXPECT_EQ(Model("SELECT COUNT(*) FROM SimulationTactics"), c.tactics);
        EXPECT_EQ(Model("SELECT COUNT(*) FROM SimulationFeasibleTreatments WHERE TotalCost > 0"), c.pricedTreatments);
        // The grower rows are copied after the simulated tactics, so even the latest cancel gets
        // there first.
        EXPECT_EQ(Model("SELECT COUNT(*) FROM SimulationUserGrowerMgt"), "0\n");
        // A cancelled run drops nothing.
        EXPECT_EQ(Scenario("SELECT COUNT(*) FROM sqlite_master WHERE name = 'ModelSpeciesField'"), "1\n");

        cancel.AbortRun = false;
        fixture.RenewModelDatabase();
        fixture.WriteScenario(scenario);
        ASSERT_EQ(Run().kind, Kind::Ok);
        EXPECT_EQ(Model(".dump"), cleanModel);
        EXPECT_EQ(Scenario(".dump"), cleanScenario);
    }
}

// Debug 0 drops all five work tables at the end of the run, and -1 keeps them for inspection. The
// last part calls the dropping routine directly, because within a normal run the tables are there.
TEST_F(SetUpSteps, DebugKeepsTheWorkTablesAndAMissingOneStopsNoDrop) {
    const char* const kept =
        "SELECT name FROM sqlite_master WHERE name IN ('ModelResTacticWeedPopDen', 'ModelSpeciesField', "
        "'ModelSpeciesPatchDensity', 'ModelSpeciesWeedPopulations', 'ModelWeedPopulations') ORDER BY name";
    const char* const all =
        "ModelResTacticWeedPopDen\nModelSpeciesField\nModelSpeciesPatchDensity\nModelSpeciesWeedPopulations\n"
        "ModelWeedPopulations\n";
    struct Case {
        int debug;
        const char* left;
    };
    // The case with Debug on has to come last: the part after the loop needs its tables still in
    // the scenario database.
    const Case cases[] = {{0, ""}, {-1, all}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.debug);
        fixture.RenewModelDatabase();
        fixture.WriteScenario(scenario);
        fixture.SetSetup("Debug", c.debug);
        ModelRunOutcome outcome = Run();
        EXPECT_EQ(outcome.kind, Kind::Ok) << outcome.text;
        EXPECT_EQ(Scenario(kept), c.left);
    }

    // The drops of a run whose work table went missing: the others still go.
    ChangeScenario("DROP TABLE ModelSpeciesField");
    // A bare run state with just the scenario connection opened is all the dropping needs. It is
    // released before the result is read back.
    SetUp_ScenarioAndTactics::RunState run(cancel);
    run.ScenarioConnection.Open(fixture.ScenarioDatabase());
    SetUp_ScenarioAndTactics::DropTemporaryTables(run);
    run.Release();
    EXPECT_EQ(Scenario(kept), "");
}

// The stored scenario chooses GRPOST alone, while the working scenario database holds six tactics.
// The results therefore tell which of the two was used.
TEST_F(SetUpSteps, WithoutInterfaceTheRunCopiesTheDatabasesSetupNames) {
    modelfixture::Scenario stored = modelfixture::SmallScenario();
    stored.Tactics = {"GRPOST"};
    stored.GrowerMgt.clear();
    fixture.WriteScenario(stored, fixture.DataFolder() / "StoredScenario.mdb");
    fixture.WriteScenario(scenario);
    // A working model database left over from an earlier run is replaced too.
    ChangeModel("INSERT INTO SimulationTactics (TacticId, TacticName) VALUES ('OLD', 'Left over')");
    fixture.SetSetup("RunWithInterface", 0);
    fixture.SetSetup("ModelMDB", "TessarynDemoCorn");
    fixture.SetSetup("ScenarioMDB", "StoredScenario");

    ModelRunOutcome outcome = Run();
    EXPECT_EQ(outcome.kind, Kind::Ok) << outcome.text;
    ExpectReleased();
    EXPECT_EQ(Model("SELECT TacticId FROM SimulationTactics ORDER BY rowid"), "AAAANO\nGRPOST\n");
    EXPECT_EQ(Scenario("SELECT TacticId FROM UserPtacticList"), "GRPOST\n");
    // The stored scenario asks for grower management but has no grower rows, so the run turns it
    // off in its working copy. The stored file itself keeps its -1, as the next check shows.
    EXPECT_EQ(Scenario("SELECT DoGrMgt FROM UserScenario"), "0\n");
    EXPECT_EQ(ReadBack(fixture.DataFolder() / "StoredScenario.mdb", "SELECT DoGrMgt FROM UserScenario"), "-1\n");
}

// The run works on the scenario database it is given, with or without the interface; the
// program folder's TessarynScenario.mdb is never touched.
TEST_F(SetUpSteps, TheRunWorksOnTheScenarioDatabaseItIsGiven) {
    const std::filesystem::path given = fixture.DataFolder() / "GivenScenario.mdb";
    modelfixture::Scenario stored = modelfixture::SmallScenario();
    stored.Tactics = {"GRPOST"};
    stored.GrowerMgt.clear();
    fixture.WriteScenario(stored, fixture.DataFolder() / "StoredScenario.mdb");
    fixture.SetSetup("ModelMDB", "TessarynDemoCorn");
    fixture.SetSetup("ScenarioMDB", "StoredScenario");
    for (const int16_t withInterface : {-1, 0}) {
        SCOPED_TRACE(withInterface ? "with the interface" : "without it");
        fixture.RenewModelDatabase();
        fixture.WriteScenario(scenario, given);
        const std::string written = modelfixture::ReadBack(given, "SELECT TacticId FROM UserPtacticList");
        // Plain text in place of a database: a run that opened this file would fail, and one that
        // copied over it would change the text compared at the end.
        testsupport::WriteFile(fixture.ScenarioDatabase(), "another run's results");
        fixture.SetSetup("RunWithInterface", withInterface);

        // Calls the model directly because the Run helper passes the program folder's scenario
        // database.
        const ModelRunOutcome outcome = SetUp_ScenarioAndTactics::RunTessaryn(cancel, given);
        EXPECT_EQ(outcome.kind, Kind::Ok) << outcome.text;
        EXPECT_FALSE(db::IsHeldOpen(given));
        EXPECT_EQ(modelfixture::ReadBack(given, "SELECT TacticId FROM UserPtacticList"),
                  withInterface ? written : "GRPOST\n");
        // A run that worked on some other file would leave this table empty, so finding rows
        // proves the results went into the given one.
        EXPECT_NE(modelfixture::ReadBack(given, "SELECT count(*) FROM ResOptimalStrategy"), "0\n");
        EXPECT_EQ(testsupport::ReadFile(fixture.ScenarioDatabase()), "another run's results");
    }
}

// The changed locale stays in force to the end of the test and so covers both the writing and the
// run. A number formatted with it would read 15,5, which inside a statement is two values.
TEST_F(SetUpSteps, NumbersStayInTheCLocaleUnderADecimalComma) {
    testsupport::ScopedDecimalCommaLocale comma;
    // The test needs such a locale installed on the machine and is skipped, not failed, without
    // one.
    if (!comma.ok()) GTEST_SKIP() << "no decimal-comma locale";
    // A spray volume with a fraction is used so that a number cut off at the decimal sign would
    // show: 15 would give 18.375 instead of 18.3875.
    scenario.Set("POSTSprayRate", 15.5);
    fixture.WriteScenario(scenario);
    ASSERT_EQ(Run().kind, Kind::Ok);
    // TBL1: 6 + 12 + 15.5 x 0.25 x 0.10
    EXPECT_EQ(Model("SELECT TotalCost, HerbAI FROM SimulationTactics WHERE TacticId = 'BLPOST'"), "18.3875|0.5\n");
}
