/*
 * Checks the loaders that fill the workspace state's lists of weeds, pressure classes, decision
 * types and tactics from a model database, and the lookups that then find a name by its id. The
 * fixture writes a small database file and opens it as the state's model connection; a loader
 * reads through that connection into a list and its count, and the lookups search only the state.
 * A loader must therefore run before a lookup can find anything. A failing loader throws a
 * db::Error, whose number the tests compare, and must leave list and count untouched.
 */
#include "tessaryn/storage/modReferenceTables.h"

#include <gtest/gtest.h>

#include "TestSupport.h"
#include "platform/db/db.h"
#include "tessaryn/workspace/modWorkspace.h"

namespace {

// A small model database made by the test, opened as the working model connection.
class ReferenceTables : public ::testing::Test {
protected:
    // One test also calls this on each pass of its loop, so it must be able to start over. The
    // fresh state drops the previous connection before the file is rewritten, and emptying the
    // file keeps CREATE TABLE from meeting the tables of the last pass.
    void SetUp() override {
        state = modWorkspace::WorkspaceState();
        testsupport::WriteFile(file_, "");
        // The rows are stored out of order on purpose. Weeds go in as 3, 1, 2, 4, and pressure
        // classes as 10, 2, 0, which sorted as text would be 0, 10, 2. Tactics go in as 7, 1, 4,
        // so that the stored order differs from the order by id.
        Run({"CREATE TABLE Wbio (Id INTEGER, weedid TEXT, WeedName TEXT, WeedNameAbb TEXT)",
             "INSERT INTO Wbio VALUES (3, 'BRG', 'Bristle grass', 'Brg')",
             "INSERT INTO Wbio VALUES (1, 'NOSP', '', '')",
             "INSERT INTO Wbio VALUES (2, 'RSB', 'Redstem broadleaf', 'Rsb')",
             "INSERT INTO Wbio VALUES (4, 'rsb', 'Lower-case twin', 'Rsl')",
             "CREATE TABLE Cload (pressureid INTEGER, PressureName TEXT, pressureAbb TEXT, Cload REAL, "
             "HighClassValue REAL)",
             "INSERT INTO Cload VALUES (10, 'Severe', 'S', 4.5, 99)",
             "INSERT INTO Cload VALUES (2, 'Light', 'L', 0.5, 1)",
             "INSERT INTO Cload VALUES (0, 'No Weeds', 'N', 0, 0)",
             "CREATE TABLE DecisionTypes (Id INTEGER, TypeId TEXT, TypeName TEXT)",
             "INSERT INTO DecisionTypes VALUES (2, 'UL', 'Ultimate')",
             "INSERT INTO DecisionTypes VALUES (1, 'UN', 'Uniform')",
             "CREATE TABLE PTactic (Id INTEGER, tacticid TEXT, tactic TEXT)",
             "INSERT INTO PTactic VALUES (7, 'ZLAST', 'Stored first')",
             "INSERT INTO PTactic VALUES (1, 'AAAANO', 'No Control')",
             "INSERT INTO PTactic VALUES (4, 'BL', '  Broadleaf post ')"});
        state.ModelDbConnection = std::make_shared<db::Connection>();
        state.ModelDbConnection->Open(file_);
    }


    // Uses a connection of its own and commits all the statements together. Callers run it while
    // the state holds no connection, and open the working one afterwards.
    void Run(const std::vector<std::string>& statements) {
        db::Connection connection;
        connection.Open(file_);
        db::Transaction transaction(connection);
        for (const std::string& sql : statements) connection.Execute(sql);
        transaction.Commit();
    }

    // Runs a loader and gives the number of its failure, 0 when it succeeded.
    long Failure(void (*loader)(modWorkspace::WorkspaceState&)) {
        // Only db::Error is turned into a number. Any other exception leaves this method and fails
        // the test, so it cannot pass for an expected failure.
        try {
            loader(state);
        } catch (const db::Error& e) {
            return e.number();
        }
        return 0;
    }

    // The order of these members matters: file_ is built from dir_, so dir_ must come first. The
    // state comes last and is destroyed first, which lets go of its connection before the folder
    // is cleaned up.
    testsupport::TempDir dir_;
    std::filesystem::path file_ = dir_ / "TessarynModel.mdb";
    modWorkspace::WorkspaceState state;
};

// Weeds come by Id and decision types too, so NOSP with Id 1 leads although it was stored second.
// Text is taken as it stands: an empty weed name is accepted, and the spaces around "Broadleaf
// post" stay.
TEST_F(ReferenceTables, LoadersReadTheirTablesInTheirOrder) {
    modReferenceTables::LoadWeedSpecies(state);
    modReferenceTables::LoadPressureClasses(state);
    modReferenceTables::LoadDecisionTypes(state);
    modReferenceTables::LoadTactics(state);
    const auto& s = state;

    ASSERT_EQ(s.WeedSpeciesCount, 4);
    EXPECT_EQ(s.WeedSpeciesList[0].WeedId, "NOSP");
    EXPECT_EQ(s.WeedSpeciesList[1].WeedName, "Redstem broadleaf");
    EXPECT_EQ(s.WeedSpeciesList[1].WeedNameAbb, "Rsb");

    ASSERT_EQ(s.PressureClassCount, 3);  // by number, not by text
    EXPECT_EQ(s.PressureClassList[0].pressureid, "0");
    EXPECT_EQ(s.PressureClassList[1].pressureid, "2");
    EXPECT_EQ(s.PressureClassList[2].pressureid, "10");
    EXPECT_EQ(s.PressureClassList[2].PressureName, "Severe");
    EXPECT_EQ(s.PressureClassList[2].pressureAbb, "S");
    EXPECT_EQ(s.PressureClassList[2].Cload, 4.5);
    EXPECT_EQ(s.PressureClassList[2].HighClassValue, 99);

    ASSERT_EQ(s.DecisionTypeCount, 2);
    EXPECT_EQ(s.DecisionTypeList[0].TypeId, "UN");

    ASSERT_EQ(s.TacticTableCount, 3);  // as stored, not by id
    EXPECT_EQ(s.TacticTable[0].Id, 7);
    EXPECT_EQ(s.TacticTable[0].TacticId, "ZLAST");
    EXPECT_EQ(s.TacticTable[2].Tactic, "  Broadleaf post ");
    for (const TacticRecord& t : s.TacticTable) EXPECT_FALSE(t.Selected);
}

// All four lists are loaded from a good database, then one statement spoils the file and one
// loader runs again. Several of the bad rows follow good ones in reading order, such as weed 9
// after weeds 1 to 4, so a loader that changed its list while still reading would be caught.
TEST_F(ReferenceTables, AFailingLoaderLeavesItsListAsItWas) {
    struct Case { const char* name; void (*loader)(modWorkspace::WorkspaceState&); std::string sql; long number; };
    // Each case pairs a fault with the error number it must give. An empty weed table is an error
    // and not an empty list, a NULL differs from the empty name that loads without trouble, and
    // the tactic id 40000 is above 32767, the largest signed 16-bit number.
    const Case cases[] = {
        {"empty weed table", modReferenceTables::LoadWeedSpecies, "DELETE FROM Wbio", db::kNoCurrentRecord},
        {"a weed without a name", modReferenceTables::LoadWeedSpecies,
         "INSERT INTO Wbio VALUES (9, 'NULLW', NULL, 'N')", db::kInvalidUseOfNull},
        {"a class without a load", modReferenceTables::LoadPressureClasses,
         "INSERT INTO Cload VALUES (5, 'Mid', 'M', NULL, 3)", db::kInvalidUseOfNull},
        {"a class load that is text", modReferenceTables::LoadPressureClasses,
         "INSERT INTO Cload VALUES (5, 'Mid', 'M', 'heavy', 3)", db::kTypeMismatch},
        {"decision types missing", modReferenceTables::LoadDecisionTypes, "DROP TABLE DecisionTypes",
         db::kCommandFailed},
        {"a tactic without an id", modReferenceTables::LoadTactics, "INSERT INTO PTactic VALUES (8, NULL, 'X')",
         db::kInvalidUseOfNull},
        {"a tactic id beyond 16 bits", modReferenceTables::LoadTactics,
         "INSERT INTO PTactic VALUES (40000, 'BIG', 'X')", db::kOverflow},
        {"a tactic table without its name column", modReferenceTables::LoadTactics,
         "ALTER TABLE PTactic DROP COLUMN tactic", db::kItemNotFound},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        modReferenceTables::LoadWeedSpecies(state);
        modReferenceTables::LoadPressureClasses(state);
        modReferenceTables::LoadDecisionTypes(state);
        modReferenceTables::LoadTactics(state);
        const modWorkspace::WorkspaceState& s = state;
        const size_t before[] = {s.WeedSpeciesList.size(), s.PressureClassList.size(), s.DecisionTypeList.size(),
                                 s.TacticTable.size()};
        // The working connection is let go before the file is changed and a new one is opened
        // afterwards, so the loader under test reads the spoiled table through a fresh connection.
        state.ModelDbConnection.reset();
        Run({c.sql});
        state.ModelDbConnection = std::make_shared<db::Connection>();
        state.ModelDbConnection->Open(file_);

        EXPECT_EQ(Failure(c.loader), c.number);
        const size_t after[] = {s.WeedSpeciesList.size(), s.PressureClassList.size(), s.DecisionTypeList.size(),
                                s.TacticTable.size()};
        EXPECT_TRUE(std::equal(std::begin(before), std::end(before), std::begin(after)));
        // The counts are checked apart from the list sizes because the lookups go by the count. A
        // count reset by a failed load would hide entries that are still in the list.
        EXPECT_EQ(s.WeedSpeciesCount, 4);
        EXPECT_EQ(s.PressureClassCount, 3);
        EXPECT_EQ(s.DecisionTypeCount, 2);
        EXPECT_EQ(s.TacticTableCount, 3);
    }
}

// No connection at all and a connection that was never opened must give the same error number, so
// a caller need not tell them apart.
TEST_F(ReferenceTables, LoadersNeedAnOpenConnection) {
    state.ModelDbConnection.reset();
    EXPECT_EQ(Failure(modReferenceTables::LoadWeedSpecies), db::kCommandFailed);
    state.ModelDbConnection = std::make_shared<db::Connection>();
    EXPECT_EQ(Failure(modReferenceTables::LoadTactics), db::kCommandFailed);
}

TEST_F(ReferenceTables, LookupsMatchTheWholeIdExactlyAndGiveEmptyTextOtherwise) {
    modReferenceTables::LoadWeedSpecies(state);
    modReferenceTables::LoadDecisionTypes(state);
    modReferenceTables::LoadTactics(state);
    struct Case { std::string (*lookup)(const modWorkspace::WorkspaceState&,
                               const std::string&); const char* id; const char* name; };
    // RSB and rsb are separate weeds, so a lookup that ignored case would give the first name for
    // both. "Rsb" finds nothing although it is the abbreviation of RSB, since only ids are
    // searched. An empty result does not prove that an id is unknown: NOSP exists, but its name is
    // empty.
    const Case cases[] = {
        {modReferenceTables::GetWeedName, "RSB", "Redstem broadleaf"},
        {modReferenceTables::GetWeedName, "rsb", "Lower-case twin"},
        {modReferenceTables::GetWeedName, "Rsb", ""},
        {modReferenceTables::GetWeedName, "RSB ", ""},
        {modReferenceTables::GetWeedName, "NOSP", ""},  // its name is empty
        {modReferenceTables::GetWeedName, "XYZ", ""},
        {modReferenceTables::GetDecisionTypeName, "UL", "Ultimate"},
        {modReferenceTables::GetDecisionTypeName, "ul", ""},
        {modReferenceTables::GetDecisionTypeName, "", ""},
        {modReferenceTables::GetTacticName, "BL", "  Broadleaf post "},
        {modReferenceTables::GetTacticName, " BL", ""},
        {modReferenceTables::GetTacticName, "AAAANO", "No Control"},
        {modReferenceTables::GetTacticName, "NONE", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("id \"") + c.id + "\"");
        EXPECT_EQ(c.lookup(state, c.id), c.name);
    }
}

TEST_F(ReferenceTables, LookupsSearchOnlyTheCountedEntries) {
    modReferenceTables::LoadTactics(state);
    // The list still holds three tactics, but only the first now counts. ZLAST at index 0 is
    // found, while AAAANO at index 1 is not, which shows that the search stops at the count and
    // not at the end of the list. With a count of 0 even the first entry is out of reach.
    state.TacticTableCount = 1;
    EXPECT_EQ(modReferenceTables::GetTacticName(state, "ZLAST"), "Stored first");
    EXPECT_EQ(modReferenceTables::GetTacticName(state, "AAAANO"), "");
    state.TacticTableCount = 0;
    EXPECT_EQ(modReferenceTables::GetTacticName(state, "ZLAST"), "");
}

}  // namespace
