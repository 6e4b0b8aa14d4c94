/*
 * Exercises the db layer (connections, recordsets, values, transactions, and file checks and
 * copies) against real SQLite files, with no database mocked. Each test that needs files makes its
 * own temporary folder, usually fills it through NewDatabase, and then looks at both what the
 * calls return and what is left on disk. Expected failures are db::Error exceptions: ErrorNumber
 * reduces one to its number, while tests that also check the wording catch it themselves. Where
 * leftover bytes, journals or holds are checked, the connection is often confined to an inner
 * block, so that its destructor runs before the check.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <clocale>
#include <functional>

#include "TestSupport.h"
#include "platform/db/db.h"

using testsupport::ReadFile;
using testsupport::TempDir;
using testsupport::WriteFile;
namespace fs = std::filesystem;
using namespace std::chrono;

namespace {

// An empty file is an empty SQLite database; the connection opens nothing else.
fs::path NewDatabase(const TempDir& dir, const std::string& name, const std::string& sql = {}) {
    // Execute takes a single statement, so the script is cut at each semicolon and run piece by
    // piece. In "CREATE TABLE t (a INTEGER); INSERT INTO t VALUES (1)" the semicolon is at 26, so
    // the second piece starts at 27. The last piece needs no semicolon: end becomes the size and
    // start passes it, which ends the loop. The cut knows nothing of quotes, so a script must not
    // hold a semicolon inside a text literal.
    fs::path path = dir / name;
    WriteFile(path, "");
    if (!sql.empty()) {
        db::Connection c;
        c.Open(path);
        for (size_t start = 0; start < sql.size();) {
            size_t end = sql.find(';', start);
            if (end == std::string::npos) end = sql.size();
            std::string statement = sql.substr(start, end - start);
            // A piece of nothing but spaces and newlines, as after a trailing semicolon, holds no
            // statement and is skipped.
            if (statement.find_first_not_of(" \n") != std::string::npos) c.Execute(statement);
            start = end + 1;
        }
    }
    // The connection has closed at the end of its block, so a caller gets a path that this
    // function no longer holds open.
    return path;
}

// Zero stands for an action that threw nothing. Exceptions other than db::Error pass through and
// fail the test that called.
long ErrorNumber(const std::function<void()>& action) {
    try {
        action();
    } catch (const db::Error& e) {
        return e.number();
    }
    return 0;
}

std::string JournalMode(db::Connection& c) {
    db::Recordset rs = c.OpenRecordset("PRAGMA journal_mode");
    return rs.GetText("journal_mode");
}

}  // namespace

TEST(Connection, OpensOnlyAnExistingDatabaseFile) {
    TempDir dir;
    db::Connection c;
    // SQLite's plain sqlite3_open creates a file that is missing, so both the error and the
    // absence of the file afterwards have to be checked.
    EXPECT_EQ(ErrorNumber([&] { c.Open(dir / "Missing.mdb"); }), db::kOpenFailed);
    EXPECT_FALSE(fs::exists(dir / "Missing.mdb")) << "a missing database must never be created";
    EXPECT_FALSE(c.IsOpen());

    WriteFile(dir / "Text.mdb", "this is a text file, not a database, and it is long enough to have a header\n");
    // SQLite reads a file's content late, at the first statement and not at sqlite3_open, so Open
    // has to touch the content itself for the error to come from here.
    EXPECT_EQ(ErrorNumber([&] { c.Open(dir / "Text.mdb"); }), db::kOpenFailed);
    EXPECT_FALSE(c.IsOpen());
    // A hold left behind by a failed open would make a later CopyDatabase onto this path fail with
    // kFileInUse.
    EXPECT_FALSE(db::IsHeldOpen(dir / "Text.mdb"));
}

TEST(Connection, KeepsTheFileInRollbackJournalMode) {
    TempDir dir;
    fs::path path = dir / "Wal.mdb";
    // The raw handle bypasses db::Connection, so the file really is in WAL mode when Open meets
    // it. That mode is stored in the file and outlasts the closing of this handle.
    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &raw), SQLITE_OK);
    sqlite3_exec(raw, "PRAGMA journal_mode=WAL; CREATE TABLE t(a);", nullptr, nullptr, nullptr);
    sqlite3_close(raw);

    db::Connection c;
    c.Open(path);
    EXPECT_EQ(JournalMode(c), "delete");
    c.Execute("INSERT INTO t VALUES (1)");
    c.Close();
    // Offset 18 of an SQLite header is the write version: 1 for a rollback journal, 2 for WAL.
    // Reading it after Close shows that the change reached the file and was not just a setting of
    // the connection.
    EXPECT_EQ(static_cast<int>(ReadFile(path).at(18)), 1) << "header must say rollback journal";
}

TEST(Connection, OpensEveryFileWithTheGuardsForFilesFromOutside) {
    TempDir dir;
    fs::path path = NewDatabase(dir, "Carried.mdb", "CREATE TABLE t (a INTEGER); INSERT INTO t VALUES (1)");
    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &raw), SQLITE_OK);
    // Creating the view stores its text without calling load_extension, so the refusal expected
    // further down comes from querying the view.
    ASSERT_EQ(sqlite3_exec(raw, "CREATE VIEW unsafe AS SELECT load_extension('x') AS a", nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(raw);

    db::Connection c;
    c.Open(path);
    EXPECT_EQ(c.OpenRecordset("PRAGMA trusted_schema").Field(0).integer(), 0);
    EXPECT_EQ(c.OpenRecordset("PRAGMA cell_size_check").Field(0).integer(), 1);
    // Defensive mode: the schema cannot be edited into a corrupt file through statements.
    c.Execute("PRAGMA writable_schema=ON");
    EXPECT_EQ(ErrorNumber([&] { c.Execute("UPDATE sqlite_schema SET sql = 'CREATE TABLE t (b)' WHERE name = 't'"); }),
              db::kCommandFailed);
    // A function with side effects in a view of the file is refused, not run.
    EXPECT_EQ(ErrorNumber([&] { c.OpenRecordset("SELECT * FROM unsafe"); }), db::kCommandFailed);
    EXPECT_EQ(c.OpenRecordset("SELECT a FROM t").GetInt32("a"), 1);
}

// A file read as it lies: whatever name it has, a journal beside it is neither rolled back nor
// removed, nothing is written, and the file is held open for nobody.
TEST(Connection, ReadOnlyLeavesTheFileAndItsJournalAsTheyLie) {
    TempDir dir;
    // In an SQLite URI a percent sign starts an escape, a question mark the parameters and a
    // number sign the fragment. A name with all three opens the right file only if it is escaped
    // or not passed as a URI.
    const fs::path path = NewDatabase(dir, "50% done?#1.mdb", "CREATE TABLE t (a INTEGER); INSERT INTO t VALUES (7)");
    const fs::path journal = path.string() + "-journal";
    // SQLite looks for a rollback journal under the database's name plus "-journal", so this is
    // the file an ordinary open would find and act on.
    WriteFile(journal, std::string(1024, 'x'));
    const std::string bytes = ReadFile(path);
    {
        db::Connection c;
        c.OpenReadOnly(path);
        // Open registers a hold that makes CopyDatabase refuse the file; a read-only connection
        // must not, or merely reading a file would block its replacement.
        EXPECT_FALSE(db::IsHeldOpen(path));
        EXPECT_EQ(c.OpenRecordset("SELECT a FROM t").GetInt32("a"), 7);
        EXPECT_EQ(ErrorNumber([&] { c.Execute("INSERT INTO t VALUES (8)"); }), db::kCommandFailed);
    }
    EXPECT_EQ(ReadFile(path), bytes);
    EXPECT_EQ(ReadFile(journal), std::string(1024, 'x'));

    // One connection goes through both failed opens, so the first failure must leave it fit for
    // another attempt.
    db::Connection c;
    WriteFile(dir / "Text.mdb", "this is a text file, not a database, and it is long enough to have a header\n");
    EXPECT_EQ(ErrorNumber([&] { c.OpenReadOnly(dir / "Text.mdb"); }), db::kOpenFailed);
    EXPECT_EQ(ErrorNumber([&] { c.OpenReadOnly(dir / "Missing.mdb"); }), db::kOpenFailed);
    EXPECT_FALSE(fs::exists(dir / "Missing.mdb"));
    EXPECT_FALSE(c.IsOpen());
}

TEST(Connection, BindsParametersWithoutSplicingThemIntoTheText) {
    TempDir dir;
    db::Connection c;
    c.Open(NewDatabase(dir, "P.mdb", "CREATE TABLE t (Name TEXT, Amount REAL, Count INTEGER, Flag INTEGER, Day TEXT)"));
    struct Case {
        const char* label;
        db::Value value;
        const char* column;
    };
    const Case cases[] = {
        {"apostrophe", db::Value("Farmer's field"), "Name"},
        {"double quotes", db::Value("the \"best\" tactic"), "Name"},
        {"statement text", db::Value("x'); DROP TABLE t; --"), "Name"},
        {"real", db::Value(0.0123), "Amount"},
        {"integer", db::Value(150), "Count"},
        {"null", db::Value(), "Amount"},
        {"yes", db::YesNo(true), "Flag"},
        {"no", db::YesNo(false), "Flag"},
        {"date", db::Value(year_month_day{year(2026), May, day(1)}), "Day"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.label);
        // Each case starts from an empty table, so the single record counted below can come from
        // this case alone.
        c.Execute("DELETE FROM t");
        EXPECT_EQ(c.Execute(std::string("INSERT INTO t (") + k.column + ") VALUES (?)", {k.value}), 1);
        // In SQL a comparison with NULL is never true, so "= ?" would find no row for the null
        // case; it asks with IS NULL and binds nothing. The check of the field branches for a like
        // reason: ValuesEqual is false for two Nulls.
        db::Recordset rs = c.OpenRecordset(std::string("SELECT ") + k.column + " FROM t WHERE " + k.column +
                                           (k.value.IsNull() ? " IS NULL" : " = ?"),
                                       k.value.IsNull() ? db::Params{} : db::Params{k.value});
        ASSERT_EQ(rs.RecordCount(), 1);
        EXPECT_TRUE(k.value.IsNull() ? rs.Field(0).IsNull() : db::ValuesEqual(rs.Field(0), k.value));
    }
    // Had the "statement text" case been spliced into the SQL, its DROP TABLE could have taken the
    // table away. The count of 1 shows that it was stored as plain text.
    EXPECT_EQ(c.OpenRecordset("SELECT COUNT(*) AS n FROM sqlite_master WHERE name = 't'").GetInt32("n"), 1);

    // Two placeholders with one value must fail; otherwise Count would silently be stored as NULL.
    EXPECT_EQ(ErrorNumber([&] { c.Execute("INSERT INTO t (Name, Count) VALUES (?, ?)", {"one"}); }),
              db::kCommandFailed);
    EXPECT_EQ(ErrorNumber([&] { c.Execute("INSERT INTO t (Name) VALUES ('a'); DELETE FROM t"); }),
              db::kCommandFailed);
}

// A description is read in message boxes: the reason in words, never the statement's text.
TEST(Connection, ReportsAFailedStatementWithNumberAndTheReasonWithoutItsText) {
    TempDir dir;
    db::Connection c;
    c.Open(NewDatabase(dir, "E.mdb", "CREATE TABLE t (a INTEGER)"));
    struct Case {
        const char* name;
        std::function<void()> run;
        std::string description;
    };
    const Case cases[] = {
        {"a missing table", [&] { c.Execute("SELECT * FROM NoSuchTable"); }, "no such table: NoSuchTable"},
        {"a query of a missing column", [&] { c.OpenRecordset("SELECT Missing FROM t WHERE a = ?", {1}); },
         "no such column: Missing"},
        {"too few parameters", [&] { c.Execute("INSERT INTO t (a) VALUES (?)"); },
         "The statement takes 1 parameters; 0 were given."},
        {"a second statement", [&] { c.Execute("INSERT INTO t (a) VALUES (1); DELETE FROM t"); },
         "Characters found after end of SQL statement."},
    };
    // Descriptions are compared whole and not searched for a part, which is what shows that no
    // statement text is attached.
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        try {
            k.run();
            ADD_FAILURE() << "no error";
        } catch (const db::Error& e) {
            EXPECT_EQ(e.number(), db::kCommandFailed);
            EXPECT_EQ(e.description(), k.description);
        }
    }
}

// A file that cannot be opened is named with the reason in words, by each of the three that open
// one (the database checked or copied too): never a statement the connection runs to open it.
TEST(Connection, NamesAFileThatCannotBeOpenedWithTheReasonInWords) {
    TempDir dir;
    std::string noise(300, '\0');
    uint32_t state = 44;
    // A fixed seed gives the same bytes on every run. Each step multiplies and adds in unsigned
    // 32-bit arithmetic, where overflow wraps, and keeps the top eight bits. The first step gives
    // 44 * 1664525 + 1013904223 = 1087143323, and shifted right by 24 that is 64.
    for (char& byte : noise) byte = static_cast<char>((state = state * 1664525u + 1013904223u) >> 24);
    struct Case {
        const char* name;
        std::function<void(const fs::path&)> make;
        std::string reason;
        bool copied;  // a copy takes the bytes as they are
    };
    const Case cases[] = {
        {"random bytes", [&](const fs::path& p) { WriteFile(p, noise); }, "file is not a database", true},
        {"a text", [](const fs::path& p) { WriteFile(p, std::string(200, 'x') + "\n"); }, "file is not a database", true},
        {"a folder", [](const fs::path& p) { fs::create_directories(p / "inside"); }, "it is a folder, not a file", false},
        {"a FIFO", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }, "it is not a regular file", false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        const fs::path file = dir / (std::string(k.name) + ".mdb");
        k.make(file);
        const std::string expected = "Could not open '" + file.string() + "': " + k.reason;
        // An open that throws nothing yields "opened", which matches no expected text, so a
        // missing error shows up as an ordinary mismatch.
        auto description = [](const std::function<void()>& open) {
            try {
                open();
            } catch (const db::Error& e) {
                EXPECT_EQ(e.number(), db::kOpenFailed);
                return e.description();
            }
            return std::string("opened");
        };
        db::Connection c;
        EXPECT_EQ(description([&] { c.Open(file); }), expected);
        EXPECT_FALSE(c.IsOpen());
        EXPECT_FALSE(db::IsHeldOpen(file));
        EXPECT_EQ(description([&] { db::CheckDatabase(file); }), expected);
        // For the first two cases CopyDatabase is not called: it does not judge content, so it
        // would succeed and leave the Copy.mdb whose absence is checked next.
        if (!k.copied) {
            EXPECT_EQ(description([&] { db::CopyDatabase(file, dir / "Copy.mdb"); }), expected);
        }
        EXPECT_FALSE(fs::exists(dir / "Copy.mdb"));
    }
}

TEST(Recordset, NamesFieldsAsDeclaredInColumnOrderAndFindsThemInAnyCase) {
    TempDir dir;
    db::Connection c;
    c.Open(NewDatabase(dir, "N.mdb",
                       "CREATE TABLE CropHybrid (Zeta INTEGER, CropHybridID TEXT, CropHybridName TEXT COLLATE NOCASE);"
                       "INSERT INTO CropHybrid VALUES (1, 'H1', 'beta');"
                       "INSERT INTO CropHybrid VALUES (2, 'H2', 'Alpha')"));
    // The row with 'beta' is inserted first, so finding H2 and 2 in the first row shows that the
    // recordset keeps the order of the query.
    db::Recordset rs = c.OpenRecordset("SELECT * FROM CropHybrid ORDER BY CropHybridName");
    // Zeta stays in front, which tells column order from alphabetical order.
    EXPECT_EQ(rs.FieldNames(), (std::vector<std::string>{"Zeta", "CropHybridID", "CropHybridName"}));
    EXPECT_EQ(rs.FieldCount(), 3);
    EXPECT_EQ(rs.GetText("crophybridname"), "Alpha") << "sorted without regard to case";
    EXPECT_EQ(rs.GetText("CROPHYBRIDID"), "H2");
    EXPECT_EQ(rs.Field(0).integer(), 2);
    EXPECT_EQ(c.OpenRecordset("SELECT CropHybrid.CropHybridName FROM CropHybrid").FieldName(0), "CropHybridName")
        << "a column named with its table is found by its own name";
    EXPECT_EQ(ErrorNumber([&] { rs.Field("Missing"); }), db::kItemNotFound);
    // Valid positions run from 0 to FieldCount() - 1, here 0 to 2, so 3 is the first one outside.
    EXPECT_EQ(ErrorNumber([&] { rs.Field(3); }), db::kItemNotFound);
}

TEST(Recordset, WalksRowsAndFailsWithoutACurrentRow) {
    TempDir dir;
    db::Connection c;
    c.Open(NewDatabase(dir, "W.mdb", "CREATE TABLE t (a INTEGER); INSERT INTO t VALUES (1); INSERT INTO t VALUES (2)"));

    db::Recordset empty = c.OpenRecordset("SELECT * FROM t WHERE a > 5");
    EXPECT_TRUE(empty.IsEOF());
    // Moving to the first row of an empty result is an error and not a quiet no-op, so code that
    // may get no rows has to ask IsEOF before MoveFirst.
    EXPECT_EQ(ErrorNumber([&] { empty.MoveFirst(); }), db::kNoCurrentRecord);
    EXPECT_EQ(ErrorNumber([&] { empty.Field("a"); }), db::kNoCurrentRecord);
    // The columns come from the query and not from a row, so they are known even when nothing
    // matched.
    EXPECT_EQ(empty.FieldCount(), 1);

    db::Recordset rs = c.OpenRecordset("SELECT a FROM t ORDER BY rowid");
    EXPECT_EQ(rs.RecordCount(), 2);
    std::vector<long long> seen;
    // The MoveNext that leaves the last row succeeds and sets IsEOF; it is the next one, after the
    // loop, that fails.
    for (rs.MoveFirst(); !rs.IsEOF(); rs.MoveNext()) seen.push_back(rs.Field("a").integer());
    EXPECT_EQ(seen, (std::vector<long long>{1, 2}));
    EXPECT_EQ(ErrorNumber([&] { rs.MoveNext(); }), db::kNoCurrentRecord);
    // MoveFirst works again from the end, so a recordset can be walked more than once. It also
    // puts a current row in place, which shows that Close is what brings IsEOF back.
    rs.MoveFirst();
    rs.Close();
    EXPECT_TRUE(rs.IsEOF());
    EXPECT_FALSE(rs.IsOpen());
}

TEST(Value, TypedReadsConvertOrFail) {
    struct Case {
        const char* label;
        db::Value value;
        std::function<std::string(const db::Value&)> read;
        std::string expected;  // empty: the read fails with `error`
        // The loop chooses its branch by this number and not by an empty `expected`; 0 means that
        // the read must succeed.
        long error = 0;
    };
    // Each reader passes "f" as the field's name, and the failing cases look for "field f" in the
    // description.
    auto text = [](const db::Value& v) { return v.AsText("f"); };
    auto i16 = [](const db::Value& v) { return std::to_string(v.AsInt16("f")); };
    auto i32 = [](const db::Value& v) { return std::to_string(v.AsInt32("f")); };
    // The number goes back through Value to become text, because std::to_string would give
    // 0.012300 for 0.0123. The date reader takes the same way back.
    auto real = [](const db::Value& v) { return db::Value(v.AsDouble("f")).AsText(); };
    auto flag = [](const db::Value& v) { return std::string(v.AsBool("f") ? "true" : "false"); };
    auto date = [](const db::Value& v) { return db::Value(v.AsDate("f")).AsText(); };
    // Halves round to the even neighbour: 2.5 gives 2, 3.5 gives 4 and -2.5 gives -2. The range is
    // tested on the rounded number, so 32767.4 fits as 32767 while 32767.5 becomes 32768 and
    // overflows. Null has its own error for every reader, distinct from the type mismatch of
    // unreadable text such as "twelve" or month 13.
    const Case cases[] = {
        {"text of text", db::Value("it's"), text, "it's"},
        {"text of integer", db::Value(150), text, "150"},
        {"text of real", db::Value(2.5), text, "2.5"},
        {"text of small real", db::Value(0.1), text, "0.1"},
        {"text of null", db::Value(), text, "", db::kInvalidUseOfNull},
        {"int16 half to even down", db::Value(2.5), i16, "2"},
        {"int16 half to even up", db::Value(3.5), i16, "4"},
        {"int16 negative half", db::Value(-2.5), i16, "-2"},
        {"int16 top", db::Value(32767.4), i16, "32767"},
        {"int16 rounds past top", db::Value(32767.5), i16, "", db::kOverflow},
        {"int16 integer past top", db::Value(40000), i16, "", db::kOverflow},
        {"int16 bottom", db::Value(-32768), i16, "-32768"},
        {"int16 numeric text", db::Value(" 12 "), i16, "12"},
        {"int16 other text", db::Value("twelve"), i16, "", db::kTypeMismatch},
        {"int16 null", db::Value(), i16, "", db::kInvalidUseOfNull},
        {"int32 large", db::Value(3000000000.0 / 2), i32, "1500000000"},
        {"int32 past top", db::Value(3000000000LL), i32, "", db::kOverflow},
        {"int32 null", db::Value(), i32, "", db::kInvalidUseOfNull},
        {"double of text", db::Value("0.0123"), real, "0.0123"},
        {"double of null", db::Value(), real, "", db::kInvalidUseOfNull},
        {"yes is -1", db::Value(-1), flag, "true"},
        {"no is 0", db::Value(0), flag, "false"},
        {"one is true", db::Value(1), flag, "true"},
        {"bool of null", db::Value(), flag, "", db::kInvalidUseOfNull},
        {"iso date", db::Value("2026-05-01"), date, "2026-05-01"},
        {"iso date and time", db::Value("2026-05-01 00:00:00"), date, "2026-05-01"},
        {"not a date", db::Value("2026-13-01"), date, "", db::kTypeMismatch},
        {"date of null", db::Value(), date, "", db::kInvalidUseOfNull},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.label);
        if (k.error == 0) {
            EXPECT_EQ(k.read(k.value), k.expected);
            continue;
        }
        try {
            k.read(k.value);
            ADD_FAILURE() << "no error";
        } catch (const db::Error& e) {
            EXPECT_EQ(e.number(), k.error);
            EXPECT_NE(e.description().find("field f"), std::string::npos) << e.description();
        }
    }
}

TEST(Value, ComparesAsTheOldRuntimeComparedVariants) {
    struct Case {
        db::Value a, b;
        bool equal;
    };
    // A number meets text as a number if the text can be read as one, spaces around it included;
    // "five" cannot, and the result is unequal, not an error. Two texts must match exactly, in
    // case and trailing spaces. Null equals nothing, not even another Null.
    const Case cases[] = {
        {db::Value(5), db::Value("5"), true},      {db::Value("5"), db::Value(5.0), true},
        {db::Value(5), db::Value(" 5 "), true},    {db::Value(5), db::Value("5.5"), false},
        {db::Value(5), db::Value("five"), false},  {db::Value("H1"), db::Value("H1"), true},
        {db::Value("H1"), db::Value("h1"), false}, {db::Value("H1"), db::Value("H1 "), false},
        {db::Value(), db::Value(), false},         {db::Value(), db::Value(""), false},
    };
    for (const Case& k : cases) {
        // AsText throws on Null, so the trace label needs its own word for it.
        SCOPED_TRACE(k.a.IsNull() ? std::string("Null") : k.a.AsText());
        EXPECT_EQ(db::ValuesEqual(k.a, k.b), k.equal);
        // The same pair the other way round: the answer must not depend on which side is the
        // number and which the text.
        EXPECT_EQ(db::ValuesEqual(k.b, k.a), k.equal);
    }
}

TEST(Value, NumbersStayInTheCLocale) {
    const char* old = std::setlocale(LC_NUMERIC, nullptr);
    // setlocale returns a pointer into storage that a later call may overwrite, so the name is
    // copied before the locale changes.
    std::string saved = old ? old : "C";
    // A failed setlocale returns null and changes nothing, so the skip leaves no locale to
    // restore. The French one is tried only when the German one is not installed.
    if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8") && !std::setlocale(LC_NUMERIC, "fr_FR.UTF-8"))
        GTEST_SKIP() << "no decimal-comma locale installed";
    // Under such a locale printf would write "2,5" and strtod would stop at the point and read 2,
    // so both directions are checked.
    EXPECT_EQ(db::Value(2.5).AsText(), "2.5");
    EXPECT_DOUBLE_EQ(db::Value("2.5").AsDouble(), 2.5);
    // The locale belongs to the whole process, so it is put back for the tests that run after this
    // one.
    std::setlocale(LC_NUMERIC, saved.c_str());
}

TEST(Transaction, RollsBackUnlessCommitted) {
    TempDir dir;
    db::Connection c;
    c.Open(NewDatabase(dir, "T.mdb", "CREATE TABLE t (a INTEGER)"));
    {
        // No Commit follows in this block, so the destructor at its end rolls back. The insert
        // that worked is undone with it, although the failed statement after it was caught: the
        // count is 0.
        db::Transaction t(c);
        c.Execute("INSERT INTO t VALUES (?)", {1});
        EXPECT_EQ(ErrorNumber([&] { c.Execute("INSERT INTO missing VALUES (2)"); }), db::kCommandFailed);
    }
    EXPECT_EQ(c.OpenRecordset("SELECT COUNT(*) AS n FROM t").GetInt32("n"), 0);
    {
        db::Transaction t(c);
        // One command runs twice with new values, so each Execute has to start the statement
        // afresh. Being declared after the transaction, the command is also destroyed before it.
        db::Command insert(c, "INSERT INTO t VALUES (?)");
        insert.Execute({1});
        insert.Execute({2});
        t.Commit();
    }
    EXPECT_EQ(c.OpenRecordset("SELECT COUNT(*) AS n FROM t").GetInt32("n"), 2);
}

// A file is checked as it lies: one that is no whole database fails, naming the file, and the
// check leaves the file and its folder as they were.
TEST(CheckDatabase, PassesAWholeDatabaseAndNamesAnyOtherFile) {
    TempDir dir;
    // Some ten pages: a cut or an overwritten page falls inside the table.
    const fs::path file =
        NewDatabase(dir, "Checked.mdb", "CREATE TABLE t (a TEXT); INSERT INTO t VALUES (hex(zeroblob(20000)))");
    // These bytes are the starting point for the damaged variants below, so they are read while
    // the file is still whole.
    const std::string whole = ReadFile(file);
    EXPECT_NO_THROW(db::CheckDatabase(file));

    struct Case {
        const char* name;
        std::string bytes;
        std::string reason;
    };
    // The first two keep the SQLite header, so they count as databases and fail as malformed. The
    // second replaces bytes 4096 to 8191, the second page at a page size of 4096, and leaves the
    // length as it was. The third lacks the header and is refused as no database at all.
    const Case cases[] = {
        {"cut to half its size", whole.substr(0, whole.size() / 2), "database disk image is malformed"},
        {"a page of its table overwritten", whole.substr(0, 4096) + std::string(4096, '\x7f') + whole.substr(8192),
         "database disk image is malformed"},
        {"bytes of no database", std::string(4096, 'x'), "file is not a database"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFile(file, c.bytes);
        try {
            db::CheckDatabase(file);
            ADD_FAILURE() << "passed";
        } catch (const db::Error& e) {
            EXPECT_EQ(e.number(), db::kOpenFailed);
            EXPECT_EQ(e.description(), "Could not open '" + file.string() + "': " + c.reason);
        }
        // The comparison is wrapped in EXPECT_TRUE, so a mismatch does not print tens of thousands
        // of bytes.
        EXPECT_TRUE(ReadFile(file) == c.bytes);
        std::vector<fs::path> left;
        for (const auto& entry : fs::directory_iterator(dir.path())) left.push_back(entry.path().filename());
        // The folder may hold this one name and no other, so a journal or temporary file left by
        // the check would fail here.
        EXPECT_EQ(left, std::vector<fs::path>{"Checked.mdb"});
    }
    fs::remove(file);
    EXPECT_EQ(ErrorNumber([&] { db::CheckDatabase(file); }), db::kOpenFailed);
    EXPECT_FALSE(fs::exists(file));
}

// The tables asked for must be there; an empty file opens as a database that holds none.
TEST(CheckDatabase, NamesTheFirstTableAskedForThatTheFileLacks) {
    TempDir dir;
    const fs::path file = NewDatabase(dir, "Tables.mdb", "CREATE TABLE a (x); CREATE VIEW b AS SELECT * FROM a");
    EXPECT_NO_THROW(db::CheckDatabase(file, {"a"}));
    // ReadFile runs while this table is built, before the loop writes anything, so the first case
    // puts back the bytes the file already has. There "a" is found, and the error must name "b": a
    // view shares the schema's list of names with tables but does not count as one.
    const struct {
        const char* name;
        std::string bytes;
        std::initializer_list<const char*> tables;
        std::string missing;
    } cases[] = {
        {"a view of the name", ReadFile(file), {"a", "b"}, "b"},
        {"an empty file", "", {"a"}, "a"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFile(file, c.bytes);
        try {
            db::CheckDatabase(file, c.tables);
            ADD_FAILURE() << "passed";
        } catch (const db::Error& e) {
            EXPECT_EQ(e.number(), db::kOpenFailed);
            EXPECT_EQ(e.description(), "Could not open '" + file.string() + "': it holds no table " + c.missing);
        }
        EXPECT_EQ(ReadFile(file), c.bytes);
    }
}

TEST(CopyDatabase, RefusesWhileTheTargetIsHeldOpen) {
    TempDir dir;
    fs::path source = NewDatabase(dir, "Source.mdb", "CREATE TABLE t (a INTEGER); INSERT INTO t VALUES (7)");
    fs::path target = NewDatabase(dir, "Target.mdb", "CREATE TABLE old (a INTEGER)");
    {
        db::Connection holder;
        // The "." makes this path differ from `target` as text while it leads to the same file, so
        // a hold has to be recognised by the file and not by the spelling.
        holder.Open(dir.path() / "." / "Target.mdb");
        EXPECT_TRUE(db::IsHeldOpen(target));
        EXPECT_EQ(ErrorNumber([&] { db::CopyDatabase(source, target); }), db::kFileInUse);
    }
    // The holder closed at the end of its block, and the same copy that was refused now goes
    // through.
    EXPECT_FALSE(db::IsHeldOpen(target));
    db::CopyDatabase(source, target);
    db::Connection c;
    c.Open(target);
    EXPECT_EQ(c.OpenRecordset("SELECT a FROM t").GetInt32("a"), 7);
}

TEST(CopyDatabase, RemovesAStaleJournalOfTheTarget) {
    TempDir dir;
    fs::path source = NewDatabase(dir, "Source.mdb", "CREATE TABLE t (a INTEGER); INSERT INTO t VALUES (7)");
    fs::path target = dir / "Target.mdb";
    // Only the journal exists, not the target. Left in place, it would sit beside the new copy
    // under the name SQLite searches, and could be taken for the copy's own.
    WriteFile(dir / "Target.mdb-journal", std::string(1024, 'x'));
    db::CopyDatabase(source, target);
    EXPECT_FALSE(fs::exists(dir / "Target.mdb-journal"));
    EXPECT_EQ(ReadFile(target), ReadFile(source));
}

// Whatever an earlier copy or someone else left under the staging name, the copy is made in a
// new file there: a link is never written through, so a file outside the folder stays as it was.
TEST(CopyDatabase, MakesItsStagingFileNewWhateverLiesUnderItsName) {
    TempDir dir;
    fs::create_directories(dir / "data");
    const fs::path source = NewDatabase(dir, "data/Source.mdb", "CREATE TABLE t (a INTEGER); INSERT INTO t VALUES (7)");
    const fs::path target = dir / "data" / "Target.mdb", staging = dir / "data" / "Target.mdb.copying";
    const fs::path outside = dir / "outside.txt";
    struct Case {
        const char* name;
        std::function<void()> leave;
    };
    // The old copy of 1048576 bytes is far longer than the source, so writing over it without
    // truncating would leave a tail. The links test the other danger: opening one for writing
    // reaches the file it points to, and creates that file if it is missing.
    const Case cases[] = {
        {"an older, longer copy", [&] { WriteFile(staging, std::string(1 << 20, 'x')); }},
        {"a link to a file outside the folder", [&] { fs::create_symlink(outside, staging); }},
        {"a link to nowhere", [&] { fs::create_symlink(dir / "nowhere", staging); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFile(outside, "someone else's file");
        // The target is removed each round, so a good copy from the case before cannot stand in
        // for one that was not made.
        fs::remove(target);
        c.leave();
        db::CopyDatabase(source, target);
        EXPECT_TRUE(ReadFile(outside) == "someone else's file") << "written through the link";
        EXPECT_FALSE(fs::exists(dir / "nowhere"));
        // Renaming a link moves the link itself, so a staging link that was kept would turn up
        // here as the target.
        EXPECT_FALSE(fs::is_symlink(target));
        EXPECT_TRUE(ReadFile(target) == ReadFile(source)) << "the target is not the source's copy";
        // symlink_status looks at the link itself. A plain exists(staging) follows it and would
        // report false for a dangling link that is still there.
        EXPECT_FALSE(fs::exists(fs::symlink_status(staging)));
    }
}

TEST(CopyDatabase, LeavesTheTargetAloneWhenTheSourceIsMissing) {
    TempDir dir;
    fs::path target = NewDatabase(dir, "Target.mdb", "CREATE TABLE old (a INTEGER)");
    std::string before = ReadFile(target);
    EXPECT_EQ(ErrorNumber([&] { db::CopyDatabase(dir / "Missing.mdb", target); }), db::kOpenFailed);
    EXPECT_EQ(ReadFile(target), before);
    // This time the source is good and the target's folder is missing: the copy fails with the
    // same number. The listing below covers both failures and shows that the folder was not
    // created either.
    EXPECT_EQ(ErrorNumber([&] { db::CopyDatabase(target, dir / "NoFolder" / "Copy.mdb"); }), db::kOpenFailed);
    for (const auto& entry : fs::directory_iterator(dir.path()))
        EXPECT_EQ(entry.path().filename(), "Target.mdb") << "no temporary file may stay behind";
}
