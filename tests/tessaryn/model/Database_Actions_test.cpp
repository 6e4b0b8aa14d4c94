/*
 * Checks the helpers that turn statements, errors and numbers into text or stored values, and then
 * the database calls that record what they are doing in a run state. The text tests are pure
 * function calls. The fixture tests work on a three-row table in a temporary directory and read
 * back LastSql, CurrentTable or the text of a thrown ModelFailure. Calls within one test share the
 * run state, so each call sees the labels left by the one before.
 */
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "tessaryn/model/Database_Actions.h"
#include "tessaryn/model/SetUp_ScenarioAndTactics.h"

namespace fs = std::filesystem;
using namespace Database_Actions;

namespace {

// A run state over one small database of the test's own.
class DatabaseActions : public ::testing::Test {
protected:
    void SetUp() override {
        testsupport::WriteFile(file_, "");
        connection_.Open(file_);
        connection_.Execute("CREATE TABLE Treatments (trtid TEXT, cost REAL)");
        // T1 is there twice so that a lookup can return more than one row, and the apostrophe in
        // O'Neil would break a statement that pasted the value in unquoted.
        for (const char* id : {"T1", "O'Neil", "T1"}) connection_.Execute("INSERT INTO Treatments VALUES (?, 1.5)", {id});
    }

    // Order matters: file_ is built from dir_ and run_ from cancel_, and destruction runs in
    // reverse, so the connection goes before the directory.
    testsupport::TempDir dir_;
    fs::path file_ = dir_ / "actions.mdb";
    db::Connection connection_;
    CancelToken cancel_;
    SetUp_ScenarioAndTactics::RunState run_{cancel_};
};

}  // namespace

TEST(DatabaseActionsText, StatementsShowTheirValues) {
    struct Case {
        const char* sql;
        db::Params params;
        const char* shown;
    };
    // A question mark inside single or double quotes is text and takes no value, a default
    // db::Value shows as Null, and a placeholder with no value left stays as it is.
    const Case cases[] = {
        {"UPDATE t SET a = ? WHERE b = ?;", {"O'Brien", 2.5}, "UPDATE t SET a = 'O''Brien' WHERE b = 2.5;"},
        {"INSERT INTO t VALUES (?, ?, ?)", {db::Value(), 7, 0.1}, "INSERT INTO t VALUES (Null, 7, 0.1)"},
        {"SELECT '?', \"a?\" FROM t WHERE x = ?", {-3}, "SELECT '?', \"a?\" FROM t WHERE x = -3"},
        {"SELECT 1 WHERE 'it''s' = ?", {"it's"}, "SELECT 1 WHERE 'it''s' = 'it''s'"},
        {"x = ? AND y = ?", {1}, "x = 1 AND y = ?"},
        {"DROP TABLE t;", {}, "DROP TABLE t;"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sql);
        EXPECT_EQ(SqlWithValues(c.sql, c.params), c.shown);
    }
}

TEST(DatabaseActionsText, ReportEndsEveryPieceWithCarriageReturnLineFeed) {
    EXPECT_EQ(ReportModelError("Read Scenario", "Open Table UserScenario", 3021, "No current record."),
              "Error in Subroutine Read Scenario\r\nLast strSQL Open Table UserScenario\r\nNumber 3021\r\n"
              "No current record.\r\nError Source Tessaryn\r\n");
    EXPECT_EQ(ReportModelError("", "", 0, ""), "Error in Subroutine \r\nLast strSQL \r\nNumber 0\r\n\r\nError Source Tessaryn\r\n");
}

TEST(DatabaseActionsText, SingleValuesAreStoredAsTheDoubleOfTheirSevenDigitText) {
    struct Case {
        float value;
        double stored;
        double decimal;  // the same single in a DECIMAL(10,2) column
    };
    // Seven significant digits decide the result: 25 / 0.3 as a single is about 83.333336, so its
    // text is 83.33334, and 12345678 becomes 12345680.
    const Case cases[] = {
        {0.6f, 0.6, 0.6},
        {1.1f, 1.1, 1.1},
        {1.2f * 0.8f, 0.96, 0.96},
        {0.75f, 0.75, 0.75},
        {1e-5f, 1e-5, 0},
        {1.0f / 3, 0.3333333, 0.33},
        {static_cast<float>(25 / 0.3), 83.33334, 83.33},
        {12345678.0f, 12345680, 12345680},
        // The single 2.455 lies below 2.455; its 7-digit text is a half, rounded away from zero.
        {2.455f, 2.455, 2.46},
        {0.005f, 0.005, 0.01},
        {-1.005f, -1.005, -1.01},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        // The comparison is exact. Merely widening 0.6f to double gives about 0.6000000238 and
        // would fail.
        EXPECT_EQ(SingleNumber(c.value), c.stored);
        EXPECT_EQ(SingleValue(c.value).real(), c.stored);
        EXPECT_EQ(DecimalValue(SingleNumber(c.value)).real(), c.decimal);
    }
    EXPECT_EQ(DecimalValue(2.456).real(), 2.46);
    EXPECT_EQ(DecimalValue(-0.001).real(), 0.0);
    EXPECT_EQ(QuoteIdentifier("a\"b"), "\"a\"\"b\"");
    EXPECT_EQ(Placeholders(0), "");
    EXPECT_EQ(Placeholders(3), "?, ?, ?");
}

TEST_F(DatabaseActions, FilterFieldIsABoundLookUp) {
    db::Recordset found = FilterField(run_, connection_, "Treatments", "trtid", "O'Neil");
    EXPECT_EQ(found.RecordCount(), 1);
    EXPECT_EQ(run_.LastSql, "SELECT * FROM \"Treatments\" WHERE \"trtid\" = 'O''Neil' ORDER BY rowid;");
    EXPECT_EQ(FilterField(run_, connection_, "Treatments", "trtid", "T1").RecordCount(), 2);
    // A value without a match yields a recordset at its end, not a failure.
    EXPECT_TRUE(FilterField(run_, connection_, "Treatments", "trtid", "T9").IsEOF());
}

TEST_F(DatabaseActions, AccessFailuresCarryTheirOwnLabels) {
    const std::string filter = "SELECT * FROM \"Missing\" WHERE \"trtid\" = 'T1' ORDER BY rowid;";
    const std::string filterError = "no such table: Missing";
    struct Case {
        const char* name;
        std::function<void()> call;
        std::string text;
    };
    // OpenRecordSet runs after FilterField has left its statement in the run state, so its empty
    // strSQL shows that the old label is not carried over. MakeConnection reports the path there
    // instead.
    const Case cases[] = {
        {"FilterField", [&] { FilterField(run_, connection_, "Missing", "trtid", "T1"); },
         "Error in Subroutine Filter Field Function\r\nLast strSQL " + filter + "\r\nNumber -2147217900\r\n" + filterError +
             "\r\nError Source Tessaryn\r\n" + filterError + "\r\nTessaryn\r\nFilter Field Function\r\n" + filter},
        {"OpenRecordSet", [&] { OpenRecordSet(run_, connection_, "Missing"); },
         "Error in Subroutine Open RecordSet\r\nLast strSQL \r\nNumber -2147217900\r\nno such table: Missing\r\n"
         "Error Source Tessaryn\r\n"},
        {"MakeConnection", [&] { MakeConnection(run_, dir_ / "none.mdb", connection_); },
         "Error in Subroutine MakeConnection\r\nLast strSQL " + (dir_ / "none.mdb").string() +
             "\r\nNumber -2147467259\r\nCould not find file '" + (dir_ / "none.mdb").string() + "'.\r\nError Source Tessaryn\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            c.call();
            // Without this, a call that throws nothing would pass unnoticed.
            ADD_FAILURE() << "no failure";
        } catch (const ModelFailure& failure) {
            EXPECT_EQ(failure.text(), c.text);
        }
    }
}

TEST_F(DatabaseActions, TableOpensSetTheLabels) {
    db::Recordset all = OpenTable(run_, connection_, "Treatments", true);
    EXPECT_EQ(run_.CurrentTable, "Treatments");
    EXPECT_EQ(run_.LastSql, "Open Table Treatments");
    EXPECT_EQ(all.FieldName(0), "rowid");
    EXPECT_EQ(all.GetText("trtid"), "T1");
    all.MoveNext();
    EXPECT_EQ(all.GetText("trtid"), "O'Neil");

    // OpenTable has just set LastSql, so the empty text checked next comes from this call.
    EXPECT_EQ(OpenRecordSet(run_, connection_, "Treatments").RecordCount(), 3);
    EXPECT_EQ(run_.LastSql, "");
    Execute(run_, connection_, "UPDATE Treatments SET cost = ? WHERE trtid = ?;", {2.25, "T1"});
    EXPECT_EQ(run_.LastSql, "UPDATE Treatments SET cost = 2.25 WHERE trtid = 'T1';");
}

TEST_F(DatabaseActions, ReleaseCommitsTheOpenStepAndClosesTheConnections) {
    // The fixture's own connection must go first, or it would still hold the file when IsHeldOpen
    // is asked below.
    connection_.Close();
    MakeConnection(run_, file_, run_.ScenarioConnection);
    run_.BeginStep();
    Execute(run_, run_.ScenarioConnection, "INSERT INTO Treatments VALUES ('T2', 3)");
    run_.Release();
    // Asked before connection_ reopens the file, which would make it held again.
    EXPECT_FALSE(db::IsHeldOpen(file_));
    connection_.Open(file_);
    // Counting through a new connection shows the row was committed; a rollback on release would
    // give 0.
    EXPECT_EQ(connection_.OpenRecordset("SELECT COUNT(*) FROM Treatments WHERE trtid = 'T2'").Field(0).AsInt32(), 1);
}
