// Reading a run's results back from the scenario database into the result lists.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "tests/tessaryn/shell/ScenarioWorkspace.h"
#include "tests/tessaryn/shell/SmallRunResults.h"
#include "tests/tessaryn/shell/TessarynHome.h"
#include "TestSupport.h"
#include "platform/db/db.h"
#include "tessaryn/common/ShowOutcome.h"
#include "tessaryn/storage/modScenario.h"

namespace {

namespace fs = std::filesystem;
using modScenario::GetPatchCellType;
using modScenario::LoadScenarioResults;

// Gives a test its own home folder with a scenario database made of the template plus the rows of
// a small finished run, and a state that knows the model. The readers are then run against that
// file, and the boxes they cause are kept in boxes_.
class ResultReading : public ::testing::Test {
protected:
    void SetUp() override {
        scenariotest::SetModel(state);
        // The template has to be in place first, because the statements that follow work on its
        // tables.
        fs::copy_file(home_.data() / "TessarynScenarioTemplate.mdb", Database());
        Execute(std::vector<std::string>(std::begin(scenariotest::kSmallRunResults), std::end(scenariotest::kSmallRunResults)));
    }

    fs::path Database() const { return home_.data() / "TessarynScenario.mdb"; }
    void Execute(const std::vector<std::string>& statements) {
        // The connection is local, so it is gone when the statements are done and a later load or
        // file removal does not meet a database still held open.
        db::Connection c;
        c.Open(Database());
        for (const std::string& sql : statements) c.Execute(sql);
    }

    shelltest::TessarynHome home_;
    testsupport::MessageRecorder boxes_;
    modWorkspace::WorkspaceState state;
};

TEST_F(ResultReading, FillsEveryListFromItsTable) {
    ASSERT_TRUE(ShowOutcome(LoadScenarioResults(state)));
    EXPECT_TRUE(boxes_.calls().empty()) << boxes_.last();
    const modWorkspace::WorkspaceState& s = state;
    // The load opens the connection itself, so it must also give it up, both in the state and on
    // the file.
    EXPECT_FALSE(s.ScenarioDbConnection);
    EXPECT_FALSE(db::IsHeldOpen(Database()));

    const ScenarioParams& loaded = s.LoadedScenario;
    EXPECT_EQ(loaded.ModelID, "3");
    EXPECT_EQ(loaded.ModelName, "Demo corn");
    EXPECT_EQ(loaded.CropID, "CORN");
    EXPECT_EQ(loaded.PopTypeID, "P1");
    EXPECT_FALSE(loaded.WeedMeasure);
    EXPECT_EQ(loaded.FieldSize, 12.5);
    EXPECT_EQ(loaded.SoilTypeId, 2);
    EXPECT_EQ(loaded.PercentOrganic, 3.25);
    EXPECT_EQ(loaded.CropHybridId, "H12");
    EXPECT_EQ(loaded.PlantingDate, std::chrono::year{2024} / 5 / 1);
    // Comparing a group of numbers as one vector prints the whole group when one differs; the
    // order must be the same on both sides.
    EXPECT_EQ(std::vector<double>({loaded.WeedFreeYield, loaded.CropSellingPrice, loaded.POSTSprayRate,
                                   loaded.POSTCost, loaded.PRECost, loaded.PPICost, loaded.SiteSpecificCost}),
              std::vector<double>({180, 2.5, 10, 15.25, 12, 0.5, 3.75}));
    EXPECT_TRUE(loaded.Tactics);
    EXPECT_TRUE(loaded.DoGrMgt);
    EXPECT_FALSE(loaded.HasMgtUnits);
    EXPECT_EQ(loaded.ScenarioName, "Field \"A\" 'east'");
    EXPECT_EQ(loaded.PatchGridMax, 4356);
    EXPECT_EQ(loaded.GridDivide, 10);

    // The counts are asserted, not just expected, because the rows are indexed right after and a
    // short list would be read past its end.
    ASSERT_EQ(s.StrategyResultCount, 2);
    EXPECT_EQ(s.StrategyResultRows[0].StrategyID, "UN");
    const StrategyResultRow& pa = s.StrategyResultRows[1];
    EXPECT_EQ(pa.StrategyID, "PA");
    EXPECT_EQ(pa.TacticName, "Post only");
    EXPECT_EQ(std::vector<double>({pa.TotalCost, pa.HerbCost, pa.HerbAI, pa.PercentYieldLoss, pa.PercentNotTrt,
                                   pa.NetGain, pa.Escapes, pa.EscapesDensity, pa.EscapesCload}),
              std::vector<double>({20.5, 10.25, 0.5, 1.5, 40, 12.75, 4, 0.2, 0.3}));
    EXPECT_EQ(pa.EscapesName, "SETFA");

    ASSERT_EQ(s.StrategyTacticCount, 2);
    EXPECT_EQ(s.StrategyTacticRows[1].StrategyId, "PA");
    EXPECT_EQ(s.StrategyTacticRows[1].TacticName, "Post only");
    EXPECT_EQ(s.StrategyTacticRows[1].TacticId, "T02");
    EXPECT_EQ(s.StrategyTacticRows[1].PctArea, 60);

    // Two species maps after "EscapesName"; a Null class reads as -1.
    EXPECT_EQ(s.WeedIdCount, 2);
    EXPECT_EQ(s.SpeciesMapNames, std::vector<std::string>({"ABUTH", "SETFA"}));
    ASSERT_EQ(s.CaseLegendCount, 2);
    const CaseLegendRow& legend = s.CaseLegendRows[1];
    EXPECT_EQ(legend.TacticId, "T02");
    EXPECT_EQ(legend.WeedPopId, "1,2");
    EXPECT_EQ(std::vector<int>({legend.TacticName, legend.TotalCost, legend.HerbCost, legend.HerbAI,
                                legend.PercentYieldLoss, legend.NetGain, legend.Escapes, legend.EscapesName,
                                legend.WeedMap}),
              std::vector<int>({11, 13, 14, 15, 16, 12, 17, 18, 20}));
    // The slots follow SpeciesMapNames: this row has no class for ABUTH and class 19 for SETFA,
    // while row 0 has 9 for ABUTH and none for SETFA.
    EXPECT_EQ(legend.Species, std::vector<int16_t>({-1, 19}));
    EXPECT_EQ(s.CaseLegendRows[0].Species, std::vector<int16_t>({9, -1}));

    ASSERT_EQ(s.CaseTacticCount, 2);
    EXPECT_EQ(s.CaseTacticRows[0].TacticId, "T01");
    const CaseTacticRow& nullTactic = s.CaseTacticRows[1];
    EXPECT_EQ(nullTactic.StrategyId, "PA");
    EXPECT_EQ(nullTactic.WeedPopId, "1,2");
    // A row without a tactic is kept, with an empty TacticId and its other columns filled.
    EXPECT_EQ(nullTactic.TacticId, "");
    EXPECT_EQ(nullTactic.MUid, 2);
    EXPECT_EQ(nullTactic.Cell_Type, 3);

    // Three species columns, each row with one value more, left 0.
    EXPECT_EQ(s.ScenarioWeedIdCount, 3);
    EXPECT_EQ(s.ScenarioWeedIds, std::vector<std::string>({"ABUTH", "SETFA", "CHEAL", ""}));
    ASSERT_EQ(s.StrategyEscapeCount, 2);
    EXPECT_EQ(s.StrategyEscapeRows[0].StrategyId, "UN");
    // Slot i belongs to ScenarioWeedIds[i], so 1.5 is ABUTH, 2.5 SETFA and 3.5 CHEAL; the fourth
    // value is the spare one.
    EXPECT_EQ(s.StrategyEscapeRows[0].Escapes, std::vector<double>({1.5, 2.5, 3.5, 0}));
    EXPECT_EQ(s.StrategyEscapeRows[1].Escapes, std::vector<double>({0, 0.25, 1, 0}));

    ASSERT_EQ(s.PatchCellCount, 3);
    EXPECT_EQ(s.PatchCellRows[0].CellId, 9);
    EXPECT_EQ(s.PatchCellRows[0].Cell_type, 1);
    EXPECT_EQ(s.PatchCellRows[0].WeedPopId, "1");
    EXPECT_EQ(s.PatchCellRows[1].CellId, 15);
    // Cell 15 comes twice, so a cell number alone does not identify a row; the weed population is
    // needed too.
    EXPECT_EQ(s.PatchCellRows[2].CellId, 15);

    ASSERT_EQ(s.LegendCount, 2);
    const LegendRow& below = s.LegendRows[0];
    EXPECT_EQ(below.Id, 1);
    EXPECT_EQ(below.Map, "NetGain");
    EXPECT_EQ(below.ClassId, "1");
    EXPECT_EQ(std::vector<double>({below.Class_Lower, below.Class_Upper, below.Class_Value}),
              std::vector<double>({-5, 0, -2.5}));
    EXPECT_EQ(below.Class_Label, "below 0");
    EXPECT_EQ(below.Class_LegColorNo, 16);

    // The shipped colours, by LegNo.
    ASSERT_EQ(s.LegendColorCount, 16);
    const LegendColorRow& last = s.LegendColorRows[15];
    EXPECT_EQ(last.Id, 16);
    EXPECT_EQ(last.LegNo, "16");
    // The values are listed as red, blue, green, not in the usual order: 38 is the blue part and 0
    // the green.
    EXPECT_EQ(std::vector<int>({last.Red, last.Blue, last.Green}), std::vector<int>({140, 38, 0}));
}

TEST_F(ResultReading, ThePatchCellTypeMatchesCellAndPopulationExactly) {
    ASSERT_TRUE(ShowOutcome(LoadScenarioResults(state)));
    // Both rows of cell 15 are told apart by their population, giving types 2 and 3. A pair that
    // matches no row gives 0, whether the cell, the population or both are unknown.
    EXPECT_EQ(GetPatchCellType(state, 15, "1,2"), 2);
    EXPECT_EQ(GetPatchCellType(state, 15, "1"), 3);
    EXPECT_EQ(GetPatchCellType(state, 9, "1"), 1);
    EXPECT_EQ(GetPatchCellType(state, 9, "1,2"), 0);
    EXPECT_EQ(GetPatchCellType(state, 16, "1"), 0);
    // The population is compared as text, not as a list of numbers, so the extra space is enough
    // to miss "1,2".
    EXPECT_EQ(GetPatchCellType(state, 15, "1, 2"), 0);
    // The "UX" row of cell 9 is not among them.
    EXPECT_EQ(GetPatchCellType(state, 9, "1"), 1);
    // The list and its count are kept apart in the state, so a test that changes one has to change
    // the other with it.
    state.PatchCellRows.clear();
    state.PatchCellCount = 0;
    EXPECT_EQ(GetPatchCellType(state, 15, "1,2"), 0);

    // Letter case counts.
    state.PatchCellRows = {{4, 2, "a"}};
    state.PatchCellCount = 1;
    EXPECT_EQ(GetPatchCellType(state, 4, "A"), 0);
    EXPECT_EQ(GetPatchCellType(state, 4, "a"), 2);
}

TEST_F(ResultReading, AFaultyTableFailsTheLoadWhileTheOtherReadersRun) {
    struct Case {
        const char* name;
        std::vector<std::string> statements;
        std::string message;  // "" for none
    };
    // The cases with an empty message make the load return false without a box: a table without
    // the needed rows is a failed load but not an error to report. The renamed column shows that
    // EscapesName is looked for in its exact letter case, and 40000 is past 32767, the largest
    // 16-bit unit number.
    const Case cases[] = {
        {"an empty legend table", {"DELETE FROM Legends"}, ""},
        {"an empty scenario row", {"DELETE FROM UserScenario"}, ""},
        {"no PA polygon", {"DELETE FROM UserWeedPolygons WHERE Strategyid = 'PA'"}, ""},
        {"no column named EscapesName",
         {"ALTER TABLE ResOptimalCaseLegend RENAME COLUMN EscapesName TO escapesname"},
         ""},
        {"no species map column",
         {"DROP TABLE ResOptimalCaseLegend",
          "CREATE TABLE ResOptimalCaseLegend (TacticId TEXT, WeedPopId TEXT, TacticName INTEGER, NetGain INTEGER, "
          "TotalCost INTEGER, HerbCost INTEGER, HerbAI INTEGER, PercentYieldLoss INTEGER, Escapes INTEGER, "
          "EscapesName INTEGER, WeedMap INTEGER)",
          "INSERT INTO ResOptimalCaseLegend VALUES ('T01', '1', 1, 2, 3, 4, 5, 6, 7, 8, 10)"},
         "Could not Read ResOptimalCaseLegend\nError = WeedIdCount <= 0"},
        {"a unit beyond 16 bits", {"UPDATE ResOptimalCaseTactics SET muid = 40000 WHERE strategyid = 'PA'"},
         "Could not Read ResOptimalCaseTactics\nError = Overflow in field MUid"},
        {"a Null net gain", {"UPDATE ResOptimalStrategy SET NetGain = NULL WHERE Id = 2"},
         "Could not Read ResOptimalStrategy\nError = Invalid use of Null in field NetGain"},
        {"a missing table", {"DROP TABLE Legends"},
         "Could not Read Legends\nError = no such table: Legends"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new state keeps the lists of the previous case from passing for the result of this
        // load, above all the 16 legend colours checked at the end.
        state = modWorkspace::WorkspaceState();
        scenariotest::SetModel(state);
        // copy_file without an overwrite option fails when the target exists, so the previous
        // case's database is removed first.
        fs::remove(Database());
        fs::copy_file(home_.data() / "TessarynScenarioTemplate.mdb", Database());
        Execute(std::vector<std::string>(std::begin(scenariotest::kSmallRunResults), std::end(scenariotest::kSmallRunResults)));
        // The fault goes in after the good rows, so the case differs from a loadable database in
        // this one respect.
        Execute(c.statements);
        boxes_.clear();

        // The result is false for the silent cases too; a box is not what tells a caller that the
        // load failed.
        EXPECT_FALSE(ShowOutcome(LoadScenarioResults(state)));
        if (c.message.empty()) {
            EXPECT_TRUE(boxes_.calls().empty()) << boxes_.last();
        } else {
            ASSERT_EQ(boxes_.calls().size(), 1u);
            EXPECT_EQ(boxes_.last(), c.message);
            EXPECT_EQ(boxes_.calls()[0].title, "Database Error");
            EXPECT_EQ(boxes_.calls()[0].icon, forms::Icon::Exclamation);
        }
        // The readers after the faulty one ran all the same.
        EXPECT_EQ(state.LegendColorCount, 16);
        EXPECT_FALSE(state.ScenarioDbConnection);
    }
}

// Loads twice: the second time two tables are empty and one has changed, so that kept lists and
// replaced lists can be told apart.
TEST_F(ResultReading, AnEmptyTableKeepsTheListOfTheEarlierLoad) {
    ASSERT_TRUE(ShowOutcome(LoadScenarioResults(state)));
    Execute({"DELETE FROM ResOptimalStrategyTactics", "DELETE FROM ResOptimalStrategyEsc",
             "UPDATE ResOptimalStrategy SET TacticName = 'Changed'"});
    // The two emptied tables make the load fail as a whole, though no message is shown.
    EXPECT_FALSE(ShowOutcome(LoadScenarioResults(state)));
    EXPECT_TRUE(boxes_.calls().empty()) << boxes_.last();
    const modWorkspace::WorkspaceState& s = state;
    EXPECT_EQ(s.StrategyTacticCount, 2);
    EXPECT_EQ(s.StrategyTacticRows[0].TacticId, "T01");
    EXPECT_EQ(s.ScenarioWeedIdCount, 3);
    EXPECT_EQ(s.StrategyEscapeCount, 2);
    // This table still had rows, so its list was replaced; the new name also proves that the
    // second load read the database again.
    EXPECT_EQ(s.StrategyResultRows[0].TacticName, "Changed");

    // A reader that fails part way replaces nothing.
    Execute({"INSERT INTO Legends VALUES (3, 'NetGain', 3, 5, 10, 'above 5', NULL, 2)"});
    // The new third row has a Null Class_Value. The reader meets two good rows before it, yet must
    // not leave them, or part of the third, in the state.
    EXPECT_FALSE(ShowOutcome(modScenario::LoadScenarioResults(state)));
    EXPECT_EQ(boxes_.last(), "Could not Read Legends\nError = Invalid use of Null in field Class_Value");
    EXPECT_EQ(s.LegendCount, 2);
    // Count and list are checked separately, since a reader could restore one and leave the other
    // changed.
    EXPECT_EQ(s.LegendRows.size(), 2u);
}

TEST_F(ResultReading, AMissingDatabaseIsShownWithItsPath) {
    fs::remove(Database());
    EXPECT_FALSE(ShowOutcome(LoadScenarioResults(state)));
    ASSERT_EQ(boxes_.calls().size(), 1u);
    EXPECT_EQ(boxes_.last(), "Could not Open Scenario Database " + Database().string() + "\nError = Could not find file '" +
                                 Database().string() + "'.");
    EXPECT_EQ(boxes_.calls()[0].title, "Database Error");
    EXPECT_FALSE(state.ScenarioDbConnection);
    // Readers without an open database report it.
    EXPECT_FALSE(ShowOutcome(modScenario::Load_Legends(state)));
    EXPECT_EQ(boxes_.last(), "Could not Read Legends\nError = The connection is not open.");
}

// What the scenario writer stores comes back as the loaded scenario.
TEST(ScenarioRoundTrip, TheWrittenScenarioRowIsTheLoadedScenario) {
    modWorkspace::WorkspaceState state;
    shelltest::TessarynHome home;
    testsupport::MessageRecorder boxes;
    scenariotest::BuildWorkspace(state);
    ASSERT_TRUE(ShowOutcome(modScenario::SaveScenario(state, scenariotest::StoredLists(state), CancelToken{})));
    modWorkspace::WorkspaceState& s = state;
    // Load_UserScenario reads through the state's connection and does not open one, so the test
    // supplies it. It points at the run's database, since that is the file SaveScenario writes.
    s.ScenarioDbConnection = std::make_shared<db::Connection>();
    s.ScenarioDbConnection->Open(modScenario::RunDatabasePath());
    EXPECT_TRUE(ShowOutcome(modScenario::Load_UserScenario(state)));
    // The state is declared before home and is destroyed after it, so without this the database
    // would still be open when home goes.
    s.ScenarioDbConnection.reset();
    EXPECT_TRUE(boxes.calls().empty()) << boxes.last();

    // A copy, so that the expected values can be adjusted without touching the scenario in the
    // state.
    ScenarioParams written = s.CurrentScenario;
    // The name is set by hand to the one the model loads with, because the scenario row carries
    // the model's ID and not its name.
    written.ModelName = "Demo corn";
    written.ScenarioTactics = s.LoadedScenario.ScenarioTactics;
    written.TacticCount = s.LoadedScenario.TacticCount;
    const ScenarioParams& loaded = s.LoadedScenario;
    EXPECT_EQ(loaded.ScenarioName, written.ScenarioName);
    EXPECT_EQ(loaded.PlantingDate, written.PlantingDate);
    EXPECT_EQ(loaded.FieldSize, written.FieldSize);
    EXPECT_EQ(loaded.ModelName, written.ModelName);
    EXPECT_EQ(std::vector<bool>({loaded.WeedMeasure, loaded.Tactics, loaded.DoGrMgt, loaded.HasMgtUnits}),
              std::vector<bool>({written.WeedMeasure, written.Tactics, written.DoGrMgt, written.HasMgtUnits}));
    // The casts are needed because a braced list of doubles does not accept integer variables
    // without narrowing.
    EXPECT_EQ(std::vector<double>({loaded.PercentOrganic, loaded.SiteSpecificCost, double(loaded.PatchGridMax),
                                   double(loaded.GridDivide), double(loaded.SoilTypeId)}),
              std::vector<double>({written.PercentOrganic, written.SiteSpecificCost, double(written.PatchGridMax),
                                   double(written.GridDivide), double(written.SoilTypeId)}));
}

}  // namespace
