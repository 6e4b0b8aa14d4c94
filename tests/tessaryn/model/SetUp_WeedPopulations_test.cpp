/*
 * Each scenario test shapes a field in memory, writes it to a database, performs a model run and
 * compares the resulting tables as plain text. Edits to the scenario object must come before
 * WriteScenario, while direct edits to the written scenario tables come after it, and both precede
 * Run. The queries then follow the data from weeds per patch, through one density column per
 * species, to population ids and their densities. The last test needs no database: it calls the
 * pressure look-ups on a hand-built run state and also checks what they leave in it.
 */
#include <functional>

#include "ModelRunTest.h"
#include "tessaryn/model/Database_Actions.h"
#include "tessaryn/model/SetUp_WeedPopulations.h"

// Step 12 of the model run: the field's weed species, their densities per patch and per weed
// population, and the population ids of the polygons, read back with the sqlite3 shell from
// runs that keep their work tables (Debug).

using Kind = ModelRunOutcome::Kind;
using modelfixture::Polygon;
using modelfixture::WeedEntry;

namespace {

const char* const kPatchDensities = "SELECT * FROM ModelSpeciesPatchDensity ORDER BY patchid";
// Reading by rowid keeps insertion order, so the order in which the run writes populations is
// checked too.
const char* const kPopulations = "SELECT * FROM ModelWeedPopulations ORDER BY rowid";

// Returns the query, not the names; pass it to Model or Scenario. The table name goes straight
// into an SQL literal, so it must hold no single quote. The answer is one comma-joined line, which
// makes column order part of the check.
std::string ColumnNames(const std::string& table) {
    return "SELECT group_concat(name, ',') FROM pragma_table_info('" + table + "')";
}

}  // namespace

class WeedPopulations : public ModelRunTest {
protected:
    // GoogleTest builds a new object for every TEST_F, so this setting is in place before each
    // test body starts.
    WeedPopulations() { fixture.SetSetup("Debug", -1); }
};

TEST_F(WeedPopulations, FixtureFieldGivesSpeciesDensitiesAndPopulations) {
    fixture.WriteScenario(scenario);
    ModelRunOutcome outcome = Run();
    ASSERT_EQ(outcome.kind, Kind::Ok) << outcome.text;

    // The biology of the map's species, in weedid order, without Notes, with ci.
    EXPECT_EQ(Model(ColumnNames("SimulationSpeciesFieldModeldb")), "Id,weedid,WeedName,WeedNameAbb,LifeCycle,ci\n");
    // Rowid order shows the sorting by weedid: BRG with Id 3 comes before RSB with Id 2.
    EXPECT_EQ(Model("SELECT * FROM SimulationSpeciesFieldModeldb ORDER BY rowid"),
              "3|BRG|Bristle grass|Brg|Annual|0.3\n2|RSB|Redstem broadleaf|Rsb|Annual|1.0\n");
    EXPECT_EQ(Scenario("SELECT Id, weedid, WeedName, WeedNameAbb, LifeCycle, ci FROM ModelSpeciesField ORDER BY rowid"),
              "3|BRG|Bristle grass|Brg|Annual|0.3\n2|RSB|Redstem broadleaf|Rsb|Annual|1.0\n");
    // Patch 1 holds only the no-weed marker: a row of zeros.
    EXPECT_EQ(Scenario(ColumnNames("ModelSpeciesPatchDensity")), "patchid,BRG,RSB\n");
    // Whole numbers appear without ".0" because a DECIMAL column has numeric affinity in SQLite,
    // which stores 20.0 as the integer 20.
    EXPECT_EQ(Scenario(kPatchDensities), "1|0|0\n2|0|20\n3|60|0\n4|0|2\n");
    // A population's density of a species is its largest over the population's patches.
    EXPECT_EQ(Scenario(kPopulations), "1|0|0\n1,2|0|20\n1,2,3|60|20\n1,3|60|0\n1,4|0|2\n");
    // The same densities in long form, one row per species and population, zeros included: 2
    // species times 5 populations give 10 rows.
    EXPECT_EQ(Scenario("SELECT weedpopid, weedid, density FROM ModelSpeciesWeedPopulations ORDER BY weedid, weedpopid"),
              "1|BRG|0.0\n1,2|BRG|0.0\n1,2,3|BRG|60.0\n1,3|BRG|60.0\n1,4|BRG|0.0\n"
              "1|RSB|0.0\n1,2|RSB|20.0\n1,2,3|RSB|20.0\n1,3|RSB|0.0\n1,4|RSB|2.0\n");
    // Polygons of any set over the same patches share their population.
    EXPECT_EQ(Scenario("SELECT Weedpopid, group_concat(Strategyid || Polygonid, ' ') FROM UserWeedPolygons "
                       "GROUP BY Weedpopid ORDER BY Weedpopid"),
              "1|UX1 MU1 MU4 PA1 PA6 PA7\n1,2|UX2 MU2 PA2 PA3\n1,2,3|UX4 MU3 MU6 PA5\n1,3|UX3 MU5 PA4\n1,4|UX5 MU7 PA8\n");
}

// Two rows of one species in a patch: the later row's density replaces the earlier one's,
// without a word. Evaluate refuses such a weed map before it reaches the model.
TEST_F(WeedPopulations, TheLaterRowOfASpeciesInAPatchReplacesTheEarlier) {
    // Patch 2 already holds RSB at 20. The largest value counts only between patches of a
    // population; within one patch the last row read wins, so 20 becomes 0.
    scenario.Weeds.push_back({2, "RSB", 0});
    fixture.WriteScenario(scenario);
    ModelRunOutcome outcome = Run();
    ASSERT_EQ(outcome.kind, Kind::Ok) << outcome.text;
    EXPECT_EQ(Scenario(kPatchDensities), "1|0|0\n2|0|0\n3|60|0\n4|0|2\n") << "patch 2's RSB 20 is gone";
    EXPECT_TRUE(warnings.empty());
}

TEST_F(WeedPopulations, IdsListPatchesAsNumbersAndPopulationsComeInTextOrder) {
    // "Order" is an SQL keyword, so it works as a column name only when quoted, and the apostrophe
    // in its abbreviation must survive being written through SQL. NOCI gets no cwbio row, so the
    // join on weedid drops it.
    for (const char* sql : {"INSERT INTO Wbio VALUES (6, 'Order', 'Keyword weed', 'O''rd', 'Annual', NULL)",
                            "INSERT INTO cwbio VALUES ('Order', 0.5)",
                            "INSERT INTO Wbio VALUES (7, 'NOCI', 'No competitive index', 'Noc', 'Annual', NULL)"})
        ChangeModel(sql);
    scenario.Tactics = {"AAAANO", "BLPOST"};
    scenario.GrowerMgt.clear();
    scenario.Set("DoGrMgt", 0);
    // ZZZ has no biology, NOCI no competitive index: both take no part.
    scenario.Weeds = {{1, "NoWds", 0}, {1, "RSB", 4}, {2, "NOCI", 7}, {2, "RSB", 1},  {3, "RSB", 10},
                      {3, "ZZZ", 5},   {10, "Order", 8}, {12, "BRG", 6}};
    // The patch lists are deliberately unsorted. {2, 10, 1} must become "1,2,10", where sorting as
    // text would give "1,10,2", and {1, 3} and {3, 1} must meet in one population.
    scenario.Polygons = {{"UX", 1, 0.4, 1, 1, {2, 10, 1}}, {"UX", 2, 0.3, 1, 2, {1, 3}}, {"UX", 3, 0.2, 1, 3, {12}},
                         {"MU", 1, 0.3, 1, 2, {3, 1}},      {"PA", 1, 0.1, 1, 4, {2}}};
    fixture.WriteScenario(scenario);
    ModelRunOutcome outcome = Run();
    ASSERT_EQ(outcome.kind, Kind::Ok) << outcome.text;

    EXPECT_EQ(Scenario("SELECT Strategyid, Polygonid, Weedpopid FROM UserWeedPolygons ORDER BY rowid"),
              "UX|1|1,2,10\nUX|2|1,3\nUX|3|12\nMU|1|1,3\nPA|1|2\n");
    EXPECT_EQ(Model("SELECT weedid FROM SimulationSpeciesFieldModeldb ORDER BY rowid"), "BRG\nOrder\nRSB\n");
    EXPECT_EQ(Scenario(ColumnNames("ModelSpeciesPatchDensity")), "patchid,BRG,Order,RSB\n");
    // Patches 2 and 3 keep their rows with RSB alone, since the NOCI and ZZZ entries add neither a
    // column nor a value.
    EXPECT_EQ(Scenario(kPatchDensities), "1|0|0|4\n2|0|0|1\n3|0|0|10\n10|0|8|0\n12|6|0|0\n");
    // "1,3" before "12" before "2"; RSB 4 and 10 give 10 in "1,3".
    EXPECT_EQ(Scenario(kPopulations), "1,2,10|0|8|4\n1,3|0|0|10\n12|6|0|0\n2|0|0|1\n");
    // cid counts from 0, so this skips the 13 leading columns and leaves the species columns, in
    // the same order as in the density table.
    EXPECT_EQ(Scenario("SELECT name FROM pragma_table_info('ResTacticWeedPop') WHERE cid >= 13"), "BRG\nOrder\nRSB\n");
    // Both rows belong to the first population, one per tactic. BRG has density 0 there and is
    // left out of the text; BLPOST takes RSB from 4 to 0.2 and leaves Order at 8.
    EXPECT_EQ(Scenario("SELECT Tacticid, weedpopid, EscapesName FROM ResTacticWeedPop ORDER BY rowid LIMIT 2"),
              "AAAANO|1,2,10|O'rd 8./Rsb 4.\nBLPOST|1,2,10|O'rd 8./Rsb 0.2\n");
}

TEST_F(WeedPopulations, PressureClassesGiveTheirLoadOverTheCompetitiveIndex) {
    // This replaces the whole scenario, so it must come before the weeds are assigned.
    scenario = modelfixture::SmallScenario(true);
    // TMV: class 4 (load 60) over ci 2; RSB: a class Cload lacks; BRG: class 1 (load 3) over
    // ci 0.3; CSG: class 3 (load 25) over ci 0.5.
    scenario.Weeds = {{1, "TMV", 4}, {2, "RSB", 9}, {2, "BRG", 1}, {3, "CSG", 3}, {4, "NoWds", 0}};
    fixture.WriteScenario(scenario);
    ModelRunOutcome outcome = Run();
    ASSERT_EQ(outcome.kind, Kind::Ok) << outcome.text;
    EXPECT_EQ(Scenario(ColumnNames("ModelSpeciesPatchDensity")), "patchid,BRG,CSG,RSB,TMV\n");
    // Density is load divided by ci: 60 / 2 = 30, 3 / 0.3 = 10 and 25 / 0.5 = 50. RSB's unknown
    // class gives load 0, yet the species keeps its column.
    EXPECT_EQ(Scenario(kPatchDensities), "1|0|0|0|30\n2|10|0|0|0\n3|0|50|0|0\n4|0|0|0|0\n");
}

TEST_F(WeedPopulations, FailuresEndTheRunWithTheirMessageOrReport) {
    // The reports quote the last statement and are compared whole, so a change of spacing in the
    // model's SQL also changes the expected text here.
    const std::string create =
        "CREATE TABLE SimulationSpeciesFieldModeldb AS SELECT wbio.*, cwbio.ci FROM wbio, cwbio "
        "WHERE wbio.weedid = cwbio.weedid AND wbio.weedid IN (";
    const std::string alter = "ALTER TABLE ModelSpeciesPatchDensity ADD \"RSB\" DECIMAL(10,2);";
    struct Case {
        const char* name;
        std::function<void(WeedPopulations&)> prepare;
        std::string text;
    };
    // The last case must stay last, because the row count after the loop reads what its run left
    // behind. Its second ci makes the join return RSB twice, so adding the RSB column fails the
    // second time.
    const Case cases[] = {
        {"Cload without rows", [](WeedPopulations& t) { t.ChangeModel("DELETE FROM Cload"); },
         "Table to convert pressure to density was not found."},
        {"a weed map without species", [](WeedPopulations& t) { t.ChangeScenario("DELETE FROM UserWeedsInPatches WHERE WeedID <> 'NoWds'"); },
         "No Weed Species found in this field."},
        {"no species of the map with biology",
         [](WeedPopulations& t) { t.ChangeScenario("UPDATE UserWeedsInPatches SET WeedID = 'ZZZ' WHERE WeedID <> 'NoWds'"); },
         "No Weed Species found in this field."},
        {"a polygon without patches",
         [](WeedPopulations& t) { t.ChangeScenario("DELETE FROM UserWeedPolygonPatches WHERE Strategyid = 'UX' AND Polygonid = 3"); },
         "No patches in polygon UX 3"},
        {"a copy of the biology left by an earlier run",
         [](WeedPopulations& t) { t.ChangeModel("CREATE TABLE SimulationSpeciesFieldModeldb (weedid TEXT)"); },
         "Error in Subroutine Weed Species and Biology\r\nLast strSQL " + create +
             "'BRG', 'RSB') ORDER BY wbio.weedid;\r\nNumber -2147217900\r\n"
             "table SimulationSpeciesFieldModeldb already exists\r\nError Source Tessaryn\r\n"},
        {"a second competitive index of a species", [](WeedPopulations& t) { t.ChangeModel("INSERT INTO cwbio VALUES ('RSB', 2)"); },
         "Error in Subroutine Calculate Species Patch Densities\r\nLast strSQL " + alter +
             "\r\nNumber -2147217900\r\nduplicate column name: RSB\r\nError Source Tessaryn\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Several cases alter the model database, so it is renewed each time; otherwise one case's
        // damage would decide the next one's failure. The preparation follows both writes, which
        // would otherwise undo it.
        fixture.RenewModelDatabase();
        fixture.WriteScenario(scenario);
        c.prepare(*this);
        ModelRunOutcome outcome = Run();
        EXPECT_EQ(KindName(outcome.kind), KindName(Kind::Failed));
        EXPECT_EQ(outcome.text, c.text);
        ExpectReleased();
    }
    // What the failing step wrote before its failure stays.
    EXPECT_EQ(Scenario("SELECT COUNT(*) FROM ModelSpeciesField"), "3\n");
    fixture.RenewModelDatabase();
    fixture.WriteScenario(scenario);
    ChangeScenario("DELETE FROM UserWeedPolygonPatches WHERE Strategyid = 'UX' AND Polygonid = 3");
    ASSERT_EQ(Run().kind, Kind::Failed);
    // UX 3 still shows "1,3" although its patch rows were deleted before the run, so the failure
    // does not blank the id.
    EXPECT_EQ(Scenario("SELECT Weedpopid FROM UserWeedPolygons WHERE Strategyid = 'UX' ORDER BY Polygonid"),
              "1\n1,2\n1,3\n1,2,3\n1,4\n");
    // All four patches have their densities, so that table is filled before the polygon without
    // patches stops the run.
    EXPECT_EQ(Scenario("SELECT COUNT(*) FROM ModelSpeciesPatchDensity"), "4\n");
    EXPECT_TRUE(messages.calls().empty());
}

TEST(PressureLookUps, ClassesHoldLoadsUpToTheirHighValue) {
    CancelToken cancel;
    SetUp_ScenarioAndTactics::RunState run(cancel);
    // A class reaches up to and including its HighClassValue: 5 is still Low, 5.0001 is Moderate.
    // The Cload column plays no part in choosing the class, only in the conversion back to a load.
    run.PressureClasses = db::Recordset({"pressureid", "PressureName", "pressureAbb", "Cload", "HighClassValue"},
                                        {{0, "No Weeds", "None", 0.0, 0.0},
                                         {1, "Low", "Low", 3.0, 5.0},
                                         {2, "Moderate", "Mod", 10.0, 15.0},
                                         {3, "High", "High", 25.0, 40.0}});
    struct Case {
        float load;
        const char* classId;
        const char* abbreviation;
        // Holds the abbreviation, as in "Mod" rather than "Moderate", and is empty above the
        // highest class.
        const char* name;  // CloadToPressureName
    };
    const Case cases[] = {
        {0, "0", "None", "None"},       {0.001f, "1", "Low", "Low"},    {5, "1", "Low", "Low"},
        {5.0001f, "2", "Mod", "Mod"},   {40, "3", "High", "High"},
        // Above every class: the last class, but no name.
        {40.5f, "3", "High", ""},       {1e9f, "3", "High", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.load);
        // Both fields are set anew for each load, so the checks below can tell a restored value
        // from an overwritten one.
        run.CurrentRoutine = "Caller";
        run.LastSql = "caller's statement";
        EXPECT_EQ(SetUp_WeedPopulations::FindPressureClassId(run, c.load), c.classId);
        EXPECT_EQ(run.CurrentRoutine, "Caller");
        EXPECT_EQ(run.LastSql, " ");
        EXPECT_EQ(SetUp_WeedPopulations::FindPressureAbbreviation(run, c.load), c.abbreviation);
        EXPECT_EQ(run.CurrentRoutine, "Caller");
        // Called last because it leaves its own routine name in the state, where the two look-ups
        // before it put the caller's back.
        EXPECT_EQ(SetUp_WeedPopulations::CloadToPressureName(run, c.load), c.name);
        EXPECT_EQ(run.CurrentRoutine, "Function to find pressure rating name from cload");
    }
    struct Load {
        int16_t pressureId;
        float load;
    };
    // Classes 9 and -1 are not in the table and give 0, the same load as class 0, so a caller
    // cannot tell them apart by the result.
    for (const Load& l : {Load{2, 10}, Load{3, 25}, Load{0, 0}, Load{9, 0}, Load{-1, 0}}) {
        SCOPED_TRACE(l.pressureId);
        EXPECT_EQ(SetUp_WeedPopulations::PressureToCload(run, l.pressureId), l.load);
        EXPECT_EQ(run.CurrentRoutine, "Function to find Cload from Pressure rating/ Convert Pressure to Cload");
        EXPECT_EQ(run.LastSql, " In Covert to Cload");
    }
}
