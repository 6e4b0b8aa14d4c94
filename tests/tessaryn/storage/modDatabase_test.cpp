/*
 * Checks how the general database and a model's database are read into a WorkspaceState, and what
 * the user is told when that fails. A test edits, replaces or removes database files in the home's
 * data folder, calls modDatabase, and then looks at the state, the recorded message boxes and the
 * bytes of the working copy. The general database has to be opened first, because a model is
 * selected by its position among the rows that opening loads. Selecting then copies the model's
 * file to TessarynModel.mdb and fills the lists from that copy.
 */
#include "tessaryn/common/ShowOutcome.h"
#include "tessaryn/storage/modDatabase.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <functional>
#include <system_error>

#include "tests/tessaryn/shell/TessarynHome.h"
#include "FaultInjection.h"
#include "TestSupport.h"
#include "platform/db/db.h"
#include "tessaryn/storage/modReferenceTables.h"
#include "tessaryn/workspace/modWorkspace.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testsupport::MessageRecorder;

namespace {

// The names of the models at positions 0 and 1, the numbers that SelectModel is given. They appear
// both in the state and in the text of message boxes.
const std::string kCorn = "Demo corn - annual weeds";
const std::string kSoybean = "Demo soybean - post-emergence only";

// GoogleTest builds a new fixture for each test, so home and state start afresh there. The cases
// looped over inside one test share them, which is why those loops put files back and, where it
// matters, assign a new state.
class ModelDatabases : public ::testing::Test {
protected:

    // Runs statements on one of the folder's databases, as a damaged or edited file would hold.
    void Edit(const std::string& database, const std::vector<std::string>& statements) {
        // In the case of a missing file the list is empty and the file has already been removed,
        // so the function must return before it touches the path.
        if (statements.empty()) return;
        db::Connection connection;
        connection.Open(home.data() / (database + ".mdb"));
        // The commit comes after the last statement, so the edits of one call take effect
        // together. The connection is local and is gone before the code under test opens the same
        // file.
        db::Transaction transaction(connection);
        for (const std::string& sql : statements) connection.Execute(sql);
        transaction.Commit();
    }

    // Takes the name as the Models table gives it in MDBName, without the extension. The path lies
    // in the home's data folder, so a test may damage the file.
    fs::path Shipped(const std::string& name) const { return home.data() / (name + ".mdb"); }
    // The one file to which whichever model is selected gets copied. Comparing its bytes with a
    // Shipped file tells which model it holds.
    fs::path Working() const { return home.data() / "TessarynModel.mdb"; }

    // Keeps the order of the state's list, so a comparison with the result checks the order of the
    // rows as well as their names.
    std::vector<std::string> HybridNames() const {
        std::vector<std::string> names;
        for (const CropHybridRecord& h : state.CropHybrids) names.push_back(h.CropHybridName);
        return names;
    }

    // Opens the general database and selects the first model, as the start-up does.
    void StartWithCorn() {
        ASSERT_TRUE(ShowOutcome(modDatabase::OpenGeneralDatabase(state)));
        // The outcome is not tested here; the hybrid name on the next line shows that the corn
        // lists were loaded.
        ShowOutcome(modDatabase::SelectModel(state, 0));
        ASSERT_EQ(state.CropHybrids.front().CropHybridName, "Demo Conventional 108");
    }

    shelltest::TessarynHome home;
    modWorkspace::WorkspaceState state;
};

// Opening the general database fills three lists: the models, their defaults and the set-up row.
// It selects no model, so the lists that come from a model's database are not looked at here.
TEST_F(ModelDatabases, TheGeneralDatabaseFillsModelsDefaultsAndSetup) {
    MessageRecorder recorder;
    ASSERT_TRUE(ShowOutcome(modDatabase::OpenGeneralDatabase(state)));
    EXPECT_TRUE(recorder.calls().empty());
    const auto& s = state;
    ASSERT_EQ(s.ModelCount, 2);
    ASSERT_EQ(s.ModelRows.size(), 2u);
    EXPECT_EQ(modDatabase::DisplayText(s.ModelRows[0].ModelName), kCorn);
    EXPECT_EQ(modDatabase::DisplayText(s.ModelRows[1].MDBName), "TessarynDemoSoybean");
    // The fields of a model row are kept as database values. A Null stays distinct from an empty
    // text, and an id keeps the type it was stored with, while the defaults row below holds the
    // same id as the text "1".
    EXPECT_TRUE(s.ModelRows[0].DLLName.IsNull());
    EXPECT_EQ(s.ModelRows[0].ModelID.kind(), db::Value::Kind::Integer);

    ASSERT_EQ(s.ModelDefaultCount, 2);
    const ScenarioParams& corn = s.ModelDefaultRows[0];
    EXPECT_EQ(corn.ModelID, "1");
    EXPECT_EQ(corn.ModelName, kCorn);
    EXPECT_EQ(corn.CropHybridId, "CN-CONV1");
    EXPECT_EQ(corn.PlantingDate, std::chrono::year_month_day(2026y / 5 / 1));
    EXPECT_EQ(corn.WeedFreeYield, 160);
    EXPECT_EQ(corn.CropSellingPrice, 4.0);
    EXPECT_EQ(corn.POSTSprayRate, 15);
    EXPECT_EQ(corn.POSTCost, 6.0);
    EXPECT_EQ(corn.PRECost, 5.5);
    EXPECT_EQ(corn.PPICost, 8.0);
    EXPECT_EQ(corn.SiteSpecificCost, 3.0);
    EXPECT_TRUE(corn.Tactics);
    // From here on the fields are ones that the defaults row leaves empty or zero. The grid values
    // exist in the set-up row, 10 and 32767, but opening the database does not copy them into the
    // model's defaults.
    EXPECT_TRUE(corn.ScenarioName.empty());
    EXPECT_EQ(corn.TacticCount, 0);
    EXPECT_EQ(corn.GridDivide, 0);
    EXPECT_EQ(corn.PatchGridMax, 0);

    ASSERT_EQ(s.SetupCount, 1);
    // 32767 is the largest value a signed 16-bit field can hold; the failure test below goes
    // beyond it with 40000.
    EXPECT_EQ(s.SetupRows[0].PatchGridMax, 32767);
    EXPECT_EQ(s.SetupRows[0].GridDivide, 10);
    EXPECT_FALSE(s.SetupRows[0].Debug);

    // The database is closed again once its rows are in the state: the connection is gone and the
    // file is no longer held open.
    EXPECT_EQ(s.GeneralDbConnection, nullptr);
    EXPECT_FALSE(db::IsHeldOpen(modDatabase::GeneralDatabasePath()));
}

// Each case changes one column of the first defaults row and expects the others to keep the
// shipped 5.5, 8 and true. For Tactics just the exact text "A" gives true, so "a", "S", "A " and
// Null all give false.
TEST_F(ModelDatabases, ModelDefaultsReadEmptyCostsAsZeroAndOnlyAnUpperCaseAAsAllTactics) {
    struct Case { const char* name; std::string update; double preCost; double ppiCost; bool tactics; };
    const Case cases[] = {
        {"Null PRECost", "UPDATE ModelDefaults SET PRECost = NULL", 0, 8, true},
        {"Null PPICost", "UPDATE ModelDefaults SET PPICost = NULL", 5.5, 0, true},
        {"Tactics a", "UPDATE ModelDefaults SET Tactics = 'a'", 5.5, 8, false},
        {"Tactics S", "UPDATE ModelDefaults SET Tactics = 'S'", 5.5, 8, false},
        {"Tactics A with a blank", "UPDATE ModelDefaults SET Tactics = 'A '", 5.5, 8, false},
        {"Tactics Null", "UPDATE ModelDefaults SET Tactics = NULL", 5.5, 8, false},
    };
    const std::string original = testsupport::ReadFile(Shipped("TessarynGeneral"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Puts the shipped bytes back first, so that the edits of one case do not add to those of
        // the next.
        testsupport::WriteFile(Shipped("TessarynGeneral"), original);
        // The way of editing is picked by the word "Tactics" in the case's name, so a new case for
        // that column must carry the word. CREATE TABLE AS SELECT takes over the rows but not the
        // constraints, which is what lets the column hold Null.
        if (std::string(c.name).find("Tactics") != std::string::npos) {
            // The shipped column refuses Null: the test's copy gets a table that allows it.
            Edit("TessarynGeneral", {"CREATE TABLE Copy AS SELECT * FROM ModelDefaults", "DROP TABLE ModelDefaults",
                                     "ALTER TABLE Copy RENAME TO ModelDefaults", c.update + " WHERE Id = 1"});
        } else {
            Edit("TessarynGeneral", {c.update + " WHERE Id = 1"});
        }
        MessageRecorder recorder;
        ASSERT_TRUE(ShowOutcome(modDatabase::OpenGeneralDatabase(state)));
        // The state is carried over from case to case, so row 0 shows the new value because each
        // opening replaces the rows read before instead of adding to them.
        const ScenarioParams& row = state.ModelDefaultRows[0];
        EXPECT_EQ(row.PRECost, c.preCost);
        EXPECT_EQ(row.PPICost, c.ppiCost);
        EXPECT_EQ(row.Tactics, c.tactics);
        EXPECT_TRUE(state.ModelDefaultRows[1].Tactics) << "the other row as shipped";
    }
}

// However the reading fails, the result is the same: false, a single box naming the file and the
// reason, and no connection left open. Tables without rows count as a failure too, for Models as
// well as for Setup.
TEST_F(ModelDatabases, AGeneralDatabaseThatCannotBeReadIsReportedAndGivesFalse) {
    // An empty list of edits stands for the missing file: the loop removes the file in that case
    // and Edit then does nothing.
    struct Case { const char* name; std::vector<std::string> edits; std::string error; };
    const std::string path = modDatabase::GeneralDatabasePath().string();
    const Case cases[] = {
        {"missing file", {}, "Could not find file '" + path + "'."},
        {"no models", {"DELETE FROM Models"},
         "Either BOF or EOF is True, or the current record has been deleted. Requested operation requires a "
         "current record."},
        {"no set-up row", {"DELETE FROM Setup"},
         "Either BOF or EOF is True, or the current record has been deleted. Requested operation requires a "
         "current record."},
        {"a grid maximum beyond 16 bits", {"UPDATE Setup SET PatchGridMax = 40000"}, "Overflow in field PatchGridMax"},
        {"a table missing", {"DROP TABLE ModelDefaults"},
         "no such table: ModelDefaults"},
        {"a column missing", {"ALTER TABLE Models DROP COLUMN Developers"},
         "Item Developers cannot be found in the collection corresponding to the requested name or ordinal."},
    };
    const std::string original = testsupport::ReadFile(Shipped("TessarynGeneral"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::WriteFile(Shipped("TessarynGeneral"), original);
        if (c.edits.empty()) fs::remove(Shipped("TessarynGeneral"));
        Edit("TessarynGeneral", c.edits);
        MessageRecorder recorder;
        EXPECT_FALSE(ShowOutcome(modDatabase::OpenGeneralDatabase(state)));
        // An ASSERT, because the next line reads the first call and there would be none to read if
        // no box had been shown.
        ASSERT_EQ(recorder.calls().size(), 1u);
        const forms::MessageBoxCall& box = recorder.calls()[0];
        EXPECT_EQ(box.text, "Could not open General Database : " + path + "\nError = " + c.error);
        EXPECT_EQ(box.title, "Database Error");
        EXPECT_EQ(box.icon, forms::Icon::Exclamation);
        EXPECT_EQ(state.GeneralDbConnection, nullptr);
        EXPECT_FALSE(db::IsHeldOpen(path));
    }
}

// Follows a selection that succeeds from start to end: the file copy, the lists loaded from it,
// the closed connection and the scenario built from the model's defaults and tactics.
TEST_F(ModelDatabases, SelectingAModelCopiesItsDatabaseAndLoadsEveryList) {
    ASSERT_TRUE(ShowOutcome(modDatabase::OpenGeneralDatabase(state)));
    MessageRecorder recorder;
    EXPECT_TRUE(ShowOutcome(modDatabase::SelectModel(state, 1)));
    EXPECT_TRUE(recorder.calls().empty());
    // The scenario window shows the new defaults with the new tactics in place.
    EXPECT_EQ(state.CurrentScenario.ModelName, kSoybean);
    EXPECT_EQ(state.CurrentScenario.TacticCount, 4);

    const auto& s = state;
    EXPECT_EQ(s.SelectedModel, 1);
    // The working copy equals the model's file byte for byte even after the lists were read, so
    // loading them writes nothing to it.
    EXPECT_EQ(testsupport::ReadFile(Working()), testsupport::ReadFile(Shipped("TessarynDemoSoybean")));
    EXPECT_EQ(s.ModelDbConnection, nullptr);
    EXPECT_FALSE(db::IsHeldOpen(Working()));

    ASSERT_EQ(s.CropCount, 1);
    EXPECT_EQ(s.Crops[0].CropID, "SOY");
    EXPECT_EQ(HybridNames(), (std::vector<std::string>{"Demo Conventional 2.8", "Demo Conventional 3.1",
                                                       "Demo Tolerant 3.4 HR"}));
    EXPECT_EQ(s.CropHybridCount, 3);
    EXPECT_EQ(s.CropHybrids[0].CropHybridID, "SB-CONV5");
    ASSERT_GT(s.SoilTextureCount, 0);
    // Each count is kept beside its vector as a 16-bit number, and the two have to agree. The cast
    // brings the size to the type of the count.
    EXPECT_EQ(s.SoilTextureCount, static_cast<int16_t>(s.SoilTextures.size()));
    EXPECT_TRUE(std::is_sorted(s.SoilTextures.begin(), s.SoilTextures.end(),
                               [](const auto& a, const auto& b) { return a.SoilTypeID < b.SoilTypeID; }));
    ASSERT_GT(s.WeedSpeciesCount, 1);
    // The row NOSP and, below, the pressure class "0" named "No Weeds" must come first in their
    // lists. The checks for a count above 1 make sure that other rows follow them.
    EXPECT_EQ(s.WeedSpeciesList[0].WeedId, "NOSP");
    ASSERT_GT(s.PressureClassCount, 1);
    EXPECT_EQ(s.PressureClassList[0].pressureid, "0");
    EXPECT_EQ(s.PressureClassList[0].PressureName, "No Weeds");
    EXPECT_EQ(s.DecisionTypeCount, 7);
    ASSERT_EQ(s.TacticTableCount, 4);
    EXPECT_EQ(s.TacticTable[0].TacticId, "AAAANO");
    EXPECT_EQ(s.TacticTable[3].Tactic, "Tolerant variety post *");

    // The scenario gets its own copies of the table's rows, matched by position. Selected is set
    // in the copies and stays false in the table, so choosing tactics in a scenario leaves the
    // table as it was loaded.
    ASSERT_EQ(s.CurrentScenario.ScenarioTactics.size(), 4u);
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(s.CurrentScenario.ScenarioTactics[i].TacticId, s.TacticTable[i].TacticId);
        EXPECT_TRUE(s.CurrentScenario.ScenarioTactics[i].Selected);
        EXPECT_FALSE(s.TacticTable[i].Selected);
    }
}

// A new model brings its own defaults, which replace the scenario except for GridDivide and
// PatchGridMax. Each field is first set to a value that the new defaults do not hold, so a value
// left over would show.
TEST_F(ModelDatabases, ChangingTheModelKeepsTheGridSettingsAndResetsTheRest) {
    StartWithCorn();
    ScenarioParams& scenario = state.CurrentScenario;
    scenario.GridDivide = 12;
    // Beyond the 16-bit limit that applies to the set-up row, yet the scenario has to carry it
    // over unchanged.
    scenario.PatchGridMax = 50000;
    scenario.ScenarioName = "North field";
    scenario.WeedFreeYield = 1;
    scenario.CropHybridId = "CN-HR2";
    // One tactic of the old model is switched off; after the change all four tactics of the new
    // model must be on, so the choice is not carried over by position.
    scenario.ScenarioTactics[2].Selected = false;
    scenario.Tactics = false;

    ShowOutcome(modDatabase::SelectModel(state, 1));
    const ScenarioParams& now = state.CurrentScenario;
    EXPECT_EQ(now.GridDivide, 12);
    EXPECT_EQ(now.PatchGridMax, 50000);
    EXPECT_EQ(now.ScenarioName, "");
    EXPECT_EQ(now.ModelName, kSoybean);
    EXPECT_EQ(now.WeedFreeYield, 50);
    EXPECT_EQ(now.CropHybridId, "SB-CONV3");
    EXPECT_TRUE(now.Tactics);
    EXPECT_EQ(now.TacticCount, 4);
    EXPECT_TRUE(std::all_of(now.ScenarioTactics.begin(), now.ScenarioTactics.end(),
                            [](const TacticRecord& t) { return t.Selected; }));

    // Going back copies the corn file again over the soybean one, and the scenario returns to the
    // six corn tactics.
    ShowOutcome(modDatabase::SelectModel(state, 0));
    EXPECT_EQ(testsupport::ReadFile(Working()), testsupport::ReadFile(Shipped("TessarynDemoCorn")));
    EXPECT_EQ(state.CurrentScenario.TacticCount, 6);
}

TEST_F(ModelDatabases, AnIndexThatNamesNoModelChangesNothing) {
    StartWithCorn();
    const std::string before = testsupport::ReadFile(Working());
    // With two models the valid positions are 0 and 1, so these are the value just below, the
    // value just past the end and the largest the type can hold.
    for (int16_t index : {int16_t(-1), int16_t(2), int16_t(32767)}) {
        SCOPED_TRACE(index);
        EXPECT_FALSE(ShowOutcome(modDatabase::SelectModel(state, index)));
        EXPECT_EQ(state.SelectedModel, 0);
        EXPECT_EQ(state.CurrentScenario.ModelName, kCorn);
    }
    // OpenModelDatabase takes the position from the state, so here a bad one is set directly. The
    // working copy is removed beforehand, so that a copy made before the position is checked would
    // show as a new file.
    fs::remove(Working());
    state.SelectedModel = 5;
    EXPECT_FALSE(ShowOutcome(modDatabase::OpenModelDatabase(state)));
    EXPECT_FALSE(fs::exists(Working()));
}

// When the copying step fails, nothing of the model in use is lost: the lists and the working copy
// stay those of corn, and one box tells the reason.
TEST_F(ModelDatabases, ACopyThatFailsIsReportedAndLeavesTheListsAsTheyWere) {
    // The damage is a function because it has to run inside the loop, after the files are restored
    // and corn is loaded.
    struct Case { const char* name; std::function<void()> damage; std::string message; };
    const std::string source = Shipped("TessarynDemoSoybean").string();
    const std::string copyFailure = "Could not copy General Model  " + source + " to TessarynModel.mdb\nError = ";
    // Declared outside the cases so that the connection opened by the last one stays open while
    // OpenModelDatabase runs. The loop releases it at the end of each pass.
    std::unique_ptr<db::Connection> holder;
    const Case cases[] = {
        {"no MDBName",
         [&] {
             // MDBName is taken from the rows already in the state, so the edit has no effect
             // until the general database is opened again.
             Edit("TessarynGeneral", {"UPDATE Models SET MDBName = NULL WHERE Id = 2"});
             ASSERT_TRUE(ShowOutcome(modDatabase::OpenGeneralDatabase(state)));
         },
         "Selected model MDBName is blank, Model is " + kSoybean},
        {"model database missing", [&] { fs::remove(source); }, copyFailure + "Could not find file '" + source + "'."},
        {"working copy held open by the program",
         [&] {
             holder = std::make_unique<db::Connection>();
             holder->Open(Working());
         },
         copyFailure + "Could not use '" + Working().string() + "'; file already in use."},
    };
    const std::string soybean = testsupport::ReadFile(source);
    const std::string general = testsupport::ReadFile(Shipped("TessarynGeneral"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Begins each case with an empty state and whole files, so that the corn lists checked at
        // the end come from this pass.
        state = modWorkspace::WorkspaceState();
        testsupport::WriteFile(source, soybean);
        testsupport::WriteFile(Shipped("TessarynGeneral"), general);
        StartWithCorn();
        const std::string working = testsupport::ReadFile(Working());
        c.damage();
        // Sets the position by hand and calls the opening directly, which tests that step apart
        // from the change of defaults that SelectModel also makes.
        state.SelectedModel = 1;
        MessageRecorder recorder;
        EXPECT_FALSE(ShowOutcome(modDatabase::OpenModelDatabase(state)));
        ASSERT_EQ(recorder.calls().size(), 1u);
        EXPECT_EQ(recorder.calls()[0].text, c.message);
        EXPECT_EQ(recorder.calls()[0].title, "Database Error");
        EXPECT_EQ(recorder.calls()[0].icon, forms::Icon::Exclamation);
        // The first hybrid and the count of 6 are corn's; soybean would give "Demo Conventional
        // 2.8" and 4.
        EXPECT_EQ(HybridNames().front(), "Demo Conventional 108");
        EXPECT_EQ(state.TacticTableCount, 6);
        EXPECT_EQ(testsupport::ReadFile(Working()), working);
        holder.reset();
    }
}

// The lists are loaded one after another, and a failure stops the loading where it occurs. Lists
// before that point hold the new model's rows, while the failing one and those after it keep the
// old model's.
TEST_F(ModelDatabases, AModelDatabaseThatCannotBeReadRenewsOnlyTheListsBeforeTheFailure) {
    // The message names the model's own file, the one to mend; the working copy holds its bytes.
    const std::string source = Shipped("TessarynDemoSoybean").string();
    const std::string noRecord =
        "Either BOF or EOF is True, or the current record has been deleted. Requested operation requires a current "
        "record.";
    struct Case {
        const char* name;
        std::vector<std::string> edits;
        std::string error;
        int renewed;  // how many of the seven lists, in loading order, hold the new model's rows
    };
    // As an example, without decision types the first five lists are renewed, and the decision
    // types and tactics stay corn's, so renewed is 5. With the tactics table dropped six are
    // renewed. SQLite matches table names without regard to case, and its message repeats the
    // spelling of the query, hence "Ptactic" beside "PTactic".
    const Case cases[] = {
        {"an empty first crop hybrid name", {"INSERT INTO CropHybrid VALUES ('SB-X', '', 'SOY')"},
         "Application-defined or object-defined error", 1},
        {"no crop rows", {"DELETE FROM Cbio"}, noRecord, 0},
        {"a soil texture without a name",
         {"DROP TABLE SoilTexture", "CREATE TABLE SoilTexture (SoilTypeID INTEGER, SoilTypeName TEXT)",
          "INSERT INTO SoilTexture VALUES (1, 'Loam')", "INSERT INTO SoilTexture VALUES (2, NULL)"},
         "Invalid use of Null in field SoilTypeName", 2},
        {"no decision types", {"DELETE FROM DecisionTypes"}, noRecord, 5},
        {"no tactics table", {"DROP TABLE PTactic"}, "no such table: Ptactic", 6},
    };
    // Every list of the soybean copy is marked, so that the test sees which lists it renewed.
    const std::vector<std::string> marks = {
        "UPDATE Cbio SET CropName = CropName || ' (soy)'",
        "UPDATE CropHybrid SET CropHybridName = CropHybridName || ' (soy)'",
        "UPDATE SoilTexture SET SoilTypeName = SoilTypeName || ' (soy)'",
        "UPDATE Wbio SET WeedName = WeedName || ' (soy)'",
        "UPDATE Cload SET PressureName = PressureName || ' (soy)'",
        "UPDATE DecisionTypes SET TypeName = TypeName || ' (soy)'",
        "UPDATE PTactic SET tactic = tactic || ' (soy)'"};
    const std::string soybean = testsupport::ReadFile(Shipped("TessarynDemoSoybean"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        state = modWorkspace::WorkspaceState();
        testsupport::WriteFile(Shipped("TessarynDemoSoybean"), soybean);
        // The marks go in before the damage, because an UPDATE on a table that the case has
        // dropped would fail.
        Edit("TessarynDemoSoybean", marks);
        Edit("TessarynDemoSoybean", c.edits);
        StartWithCorn();

        MessageRecorder recorder;
        ShowOutcome(modDatabase::SelectModel(state, 1));
        ASSERT_EQ(recorder.calls().size(), 1u);
        EXPECT_EQ(recorder.calls()[0].text, "Could not open Model Database " + source + "\nError = " + c.error);
        EXPECT_EQ(recorder.calls()[0].title, "Database Error");
        EXPECT_EQ(state.ModelDbConnection, nullptr);
        EXPECT_FALSE(db::IsHeldOpen(Working()));

        const auto& s = state;
        // The suffix exists just in the edited soybean file, so one marked row is enough to tell
        // that a list came from it. The last row of each list is the one examined.
        const auto soy = [](const std::string& name) { return name.ends_with(" (soy)"); };
        // The entries must stand in the order in which the lists are loaded, since the loop below
        // compares each position with the number renewed.
        const bool renewed[] = {
            soy(s.Crops.back().CropName),           soy(s.CropHybrids.back().CropHybridName),
            soy(s.SoilTextures.back().SoilTypeName), soy(s.WeedSpeciesList.back().WeedName),
            soy(s.PressureClassList.back().PressureName), soy(s.DecisionTypeList.back().TypeName),
            soy(s.TacticTable.back().Tactic)};
        // For renewed = 2 this asks for true at positions 0 and 1 and false at 2 to 6, so it
        // checks both that the early lists changed and that the late ones did not.
        for (int i = 0; i < 7; ++i) EXPECT_EQ(renewed[i], i < c.renewed) << "list " << i;

        // The model change goes on: the new defaults, with the tactics the table still holds.
        EXPECT_EQ(s.SelectedModel, 1);
        EXPECT_EQ(s.CurrentScenario.ModelName, kSoybean);
        // The tactics are loaded last and none of these cases reaches them, so the soybean
        // defaults are combined here with the corn tactics still in the table.
        EXPECT_EQ(s.CurrentScenario.TacticCount, s.TacticTableCount);
        EXPECT_EQ(s.CurrentScenario.ScenarioTactics.size(), s.TacticTable.size());
    }
}

// A model's database that is no database, a folder, or a file the user may not read: the box
// names the model's file and says why in words. It ended "in: PRAGMA journal_mode=DELETE".
TEST_F(ModelDatabases, AModelDatabaseThatCannotBeOpenedIsNamedWithTheReasonInWords) {
    const std::string source = Shipped("TessarynDemoSoybean").string();
    const std::string working = Working().string();
    // Fills 300 bytes from a small generator with a fixed seed, so each run of the test writes the
    // same bytes. The unsigned arithmetic wraps by definition, and the shift by 24 keeps the top
    // eight of the 32 bits.
    std::string noise(300, '\0');
    uint32_t seed = 7;
    for (char& byte : noise) byte = static_cast<char>((seed = seed * 1664525u + 1013904223u) >> 24);
    struct Case {
        const char* name;
        std::function<void()> make;
        // File permissions do not stop a user such as root, who would read the file in spite of
        // them. Such a case therefore makes its selection in a child that runs without those
        // rights.
        bool unprivileged;  // chosen by a user who may not read the model's file
        std::string box;
    };
    // The cases fail at different steps. Random bytes can be copied like any file and are refused
    // when the copy is opened, so the reason names the working copy. The folder and the unreadable
    // file already fail at the copying, so the box speaks of that and names the source.
    const Case cases[] = {
        {"random bytes", [&] { testsupport::WriteFile(source, noise); }, false,
         "Could not open Model Database " + source + "\nError = Could not open '" + working + "': file is not a database"},
        {"a folder",
         [&] {
             fs::remove(source);
             fs::create_directories(fs::path(source) / "inside");
         },
         false,
         "Could not copy General Model  " + source + " to TessarynModel.mdb\nError = Could not open '" + source +
             "': it is a folder, not a file"},
        {"a file the user may not read", [&] { fs::permissions(source, fs::perms::none); }, true,
         "Could not copy General Model  " + source + " to TessarynModel.mdb\nError = Could not copy '" + source +
             "' to '" + working + "': " + std::generic_category().message(EACCES)},
    };
    const std::string soybean = testsupport::ReadFile(source);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        state = modWorkspace::WorkspaceState();
        // An earlier case may have left a folder with content under this name, which has to go
        // before a file can be written there.
        fs::remove_all(source);
        testsupport::WriteFile(source, soybean);
        StartWithCorn();
        c.make();

        std::string told;
        if (c.unprivileged) {
            testsupport::OpenToOthers(home.path(), {home.data()});
            // Taken away once more after OpenToOthers, so that whatever that call grants, the
            // model's own file stays unreadable.
            fs::permissions(source, fs::perms::none);
            // The boxes of the child come back as text in the outcome's message, which is why this
            // case compares text and not the recorder's calls.
            const testsupport::ChildOutcome outcome = testsupport::RunRecordingBoxes({std::nullopt, true}, [&] {
                ShowOutcome(modDatabase::SelectModel(state, 1));
                return true;
            });
            ASSERT_TRUE(outcome.finished);
            told = outcome.step.message;
        } else {
            MessageRecorder recorder;
            ShowOutcome(modDatabase::SelectModel(state, 1));
            // Joins title and text in the form in which the child's boxes are reported, so that
            // one expected text serves both ways. A second box would add a line and fail the
            // comparison.
            for (const forms::MessageBoxCall& call : recorder.calls()) told += call.title + ": " + call.text + "\n";
        }
        EXPECT_EQ(told, "Database Error: " + c.box + "\n");
        // Gives the owner full rights on the data folder, which the next case needs in order to
        // remove and rewrite files there.
        fs::permissions(home.data(), fs::perms::owner_all, fs::perm_options::add);
    }
}

// The start-up selects one model several times; Evaluate renews the working copy before a run.
TEST_F(ModelDatabases, ASelectionDoesNotRepeatTheFailureShownLastAndEvaluatesRenewalAlwaysReports) {
    const fs::path soybean = Shipped("TessarynDemoSoybean");
    // These 4096 bytes can be copied but are no database, so each attempt fails when the working
    // copy is opened, and with the same message.
    testsupport::WriteFile(soybean, std::string(4096, 'x'));
    StartWithCorn();
    MessageRecorder recorder;
    ShowOutcome(modDatabase::SelectModel(state, 1));
    ASSERT_EQ(recorder.calls().size(), 1u);
    const std::string message = recorder.calls()[0].text;
    // Searching backwards from position 0 can match just at the start, so this tests for a prefix
    // and leaves the reason itself open.
    EXPECT_EQ(message.rfind("Could not open Model Database " + soybean.string() + "\nError = ", 0), 0u) << message;
    // The state keeps the text of the failure shown last, and this is what allows the next
    // selection to recognise the same failure and stay silent.
    EXPECT_EQ(state.ModelDatabaseFault, message);

    ShowOutcome(modDatabase::SelectModel(state, 1));
    EXPECT_EQ(recorder.calls().size(), 1u) << "the same failure again";
    // Opening directly, without SelectModel, shows the box although the fault in the state is the
    // same, which brings the count from 1 to 2.
    EXPECT_FALSE(ShowOutcome(modDatabase::OpenModelDatabase(state)));
    EXPECT_EQ(recorder.calls().size(), 2u) << "a renewal for a run is always reported";

    // Corn opens without a failure, which shows no box and empties the remembered text. The
    // soybean failure after it is therefore reported again, as the third box.
    ShowOutcome(modDatabase::SelectModel(state, 0));
    EXPECT_EQ(recorder.calls().size(), 2u);
    EXPECT_EQ(state.ModelDatabaseFault, "");
    ShowOutcome(modDatabase::SelectModel(state, 1));
    EXPECT_EQ(recorder.calls().size(), 3u) << "after a model that opened, the failure is new";
}

// An id is given as text but compared with the stored value by its meaning: as a number where the
// column holds a number, and as exact text where it holds text. No match gives an empty name.
TEST_F(ModelDatabases, ModelNamesAreFoundByTheirIdAsAValue) {
    // Row 2 now shares the id 1 with row 1, row 3 has a text as its id and row 4 a fraction.
    // ModelDefaults receives two rows as well, so both tables end with four.
    Edit("TessarynGeneral", {"UPDATE Models SET ModelID = 1 WHERE Id = 2",
                             "INSERT INTO Models (Id, ModelID, ModelName, MDBName, CropId, PopTypeID) "
                             "VALUES (3, 'W7', 'Text id', 'TessarynDemoCorn', 'CORN', 'A')",
                             "INSERT INTO Models (Id, ModelID, ModelName, MDBName, CropId, PopTypeID) "
                             "VALUES (4, 5.5, 'Real id', 'TessarynDemoCorn', 'CORN', 'A')",
                             "INSERT INTO ModelDefaults SELECT 3, ModelID, ModelName, CropHybridId, PlantingDate, "
                             "WeedFreeYield, CropSellingPrice, POSTSprayRate, POSTCost, PRECost, PPICost, "
                             "SiteSpecificCost, Tactics FROM ModelDefaults WHERE Id = 1",
                             "INSERT INTO ModelDefaults SELECT 4, ModelID, ModelName, CropHybridId, PlantingDate, "
                             "WeedFreeYield, CropSellingPrice, POSTSprayRate, POSTCost, PRECost, PPICost, "
                             "SiteSpecificCost, Tactics FROM ModelDefaults WHERE Id = 1"});
    ASSERT_TRUE(ShowOutcome(modDatabase::OpenGeneralDatabase(state)));
    struct Case { const char* id; std::string name; };
    // "1.0" and " 1 " both equal the number 1 and so find corn, while "w7" differs from "W7" by
    // its case and finds nothing. "2" finds nothing either, because the edit gave that row the id
    // 1.
    const Case cases[] = {
        {"1", kCorn},  // the first of two rows with that id
        {"1.0", kCorn}, {" 1 ", kCorn}, {"W7", "Text id"}, {"w7", ""}, {"5.5", "Real id"},
        {"2", ""}, {"", ""}, {"x", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("id \"") + c.id + "\"");
        EXPECT_EQ(modDatabase::GetModelName(state, c.id), c.name);
    }
}

// Looks for an id among the hybrids of the selected model and gives its position, or no value.
// Unlike the model ids above, the text must match in full: another case or a trailing blank finds
// nothing, and neither does SB-CONV3, which belongs to the soybean model.
TEST_F(ModelDatabases, CropHybridsAreFoundByTheirExactId) {
    StartWithCorn();
    struct Case { const char* id; std::optional<int16_t> position; };
    const Case cases[] = {
        {"CN-CONV1", 0}, {"CN-HR2", 1}, {"cn-hr2", std::nullopt}, {"CN-HR2 ", std::nullopt},
        {"", std::nullopt}, {"SB-CONV3", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("id \"") + c.id + "\"");
        EXPECT_EQ(modDatabase::FindCropHybridIndex(state, c.id), c.position);
    }
}

// Nothing but the state is set up before the selection, so the new defaults and the new working
// copy have to come from SelectModel by itself, without a box.
TEST_F(ModelDatabases, WithoutTheScenarioWindowsHookTheModelIsStillSelected) {
    ASSERT_TRUE(ShowOutcome(modDatabase::OpenGeneralDatabase(state)));
    MessageRecorder recorder;
    ShowOutcome(modDatabase::SelectModel(state, 1));
    EXPECT_TRUE(recorder.calls().empty());
    EXPECT_EQ(state.CurrentScenario.ModelName, kSoybean);
    EXPECT_EQ(testsupport::ReadFile(Working()), testsupport::ReadFile(Shipped("TessarynDemoSoybean")));
}

}  // namespace
