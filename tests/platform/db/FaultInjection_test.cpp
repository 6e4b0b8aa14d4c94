// A database copy that fails over a target left in the middle of a transaction: the target
// keeps the journal that undoes that transaction, and opens afterwards with what was committed.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <string>
#include <system_error>

#include "FaultInjection.h"
#include "TestSupport.h"
#include "platform/db/db.h"

namespace {

namespace fs = std::filesystem;
using testsupport::ReadFile;
using testsupport::StepOutcome;

void Exec(sqlite3* raw, const std::string& sql) {
    char* error = nullptr;
    ASSERT_EQ(sqlite3_exec(raw, sql.c_str(), nullptr, nullptr, &error), SQLITE_OK) << (error ? error : "") << sql;
}

// A database of 400 committed rows of about 1 KB each.
void MakeDatabase(const fs::path& path, const std::string& tag) {
    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &raw), SQLITE_OK);
    Exec(raw, "PRAGMA journal_mode=DELETE; CREATE TABLE t (id INTEGER PRIMARY KEY, a TEXT);"
              "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 400) "
              "INSERT INTO t SELECT i, '" + tag + "' || printf('%.1000c', '.') FROM n;");
    sqlite3_close(raw);
}

// What a program leaves when it ends inside a transaction: the pages of an uncommitted update
// already written to the file, their committed content only in the journal beside it. Made on
// a scratch copy whose two files are taken while the transaction is open.
void LeaveUnfinishedTransaction(const fs::path& target) {
    const fs::path scratch = target.parent_path() / "scratch.mdb";
    MakeDatabase(scratch, "committed");
    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open(scratch.c_str(), &raw), SQLITE_OK);
    Exec(raw, "PRAGMA cache_size=10; BEGIN; UPDATE t SET a = 'uncommitted' || a;");
    fs::copy_file(scratch, target, fs::copy_options::overwrite_existing);
    fs::copy_file(scratch.string() + "-journal", target.string() + "-journal", fs::copy_options::overwrite_existing);
    Exec(raw, "ROLLBACK");
    sqlite3_close(raw);
    fs::remove(scratch);
}

struct RenameOrCopyFault {
    const char* name;
    testsupport::ChildLimits limits;
};

}  // namespace

TEST(CopyDatabaseFaults, AFailedCopyKeepsTheJournalOfTheTargetsUnfinishedTransaction) {
    const RenameOrCopyFault faults[] = {
        // Another user's target in a shared (sticky) folder: the copy is made, its rename refused.
        {"rename refused", {std::nullopt, true}},
        {"disk full halfway (file-size limit)", {4096, false}},
    };
    for (const RenameOrCopyFault& fault : faults) {
        SCOPED_TRACE(fault.name);
        testsupport::TempDir dir;
        const fs::path folder = dir / "data";
        fs::create_directories(folder);
        const fs::path source = folder / "Template.mdb", target = folder / "Working.mdb";
        const fs::path journal = target.string() + "-journal";
        MakeDatabase(source, "new");
        LeaveUnfinishedTransaction(target);
        ASSERT_TRUE(fs::exists(journal));
        testsupport::OpenToOthers(dir.path());
        fs::permissions(folder, fs::perms::all | fs::perms::sticky_bit);
        ASSERT_EQ(::chown(journal.c_str(), 65534, 65534), 0);
        const std::string templateBytes = ReadFile(source);

        const testsupport::ChildOutcome outcome = testsupport::RunInChild(fault.limits, [&] {
            try {
                db::CopyDatabase(source, target);
                return StepOutcome{true, {}};
            } catch (const db::Error& e) {
                return StepOutcome{false, std::to_string(e.number()) + " " + e.description()};
            }
        });
        ASSERT_TRUE(outcome.finished);
        EXPECT_FALSE(outcome.step.ok);
        EXPECT_EQ(outcome.step.message.rfind(std::to_string(db::kOpenFailed) + " Could not copy", 0), 0u)
            << outcome.step.message;
        EXPECT_NE(outcome.step.message.find(target.string()), std::string::npos) << outcome.step.message;
        EXPECT_TRUE(fs::exists(journal)) << "what undoes the unfinished transaction";
        EXPECT_FALSE(fs::exists(target.string() + ".copying"));
        EXPECT_EQ(ReadFile(source), templateBytes);

        {
            db::Connection c;
            c.Open(target);
            EXPECT_EQ(c.OpenRecordset("PRAGMA integrity_check").Field(0).text(), "ok");
            EXPECT_EQ(c.OpenRecordset("SELECT count(*) AS n FROM t WHERE a LIKE 'committed%'").GetInt32("n"), 400)
                << "the committed rows, the unfinished update rolled back";
        }
        EXPECT_FALSE(fs::exists(journal));
    }
}

// A copy that fills the disk: the sentence says so (the system's ENOSPC, not the "Input/output
// error" of a copy cut short) and names the files; the older target and its folder stay as they were.
TEST(CopyDatabaseFaults, ACopyThatFillsTheDiskSaysTheDiskIsFull) {
    testsupport::TempDir dir;
    const fs::path source = dir / "Template.mdb", folder = dir / "data", target = folder / "Working.mdb";
    MakeDatabase(source, "new");
    fs::create_directories(folder);
    const testsupport::ChildOutcome outcome = testsupport::RunOnSmallDisk({folder, 64 * 1024}, [&] {
        testsupport::WriteFile(target, "an older database");
        std::string told;
        try {
            db::CopyDatabase(source, target);
        } catch (const db::Error& e) {
            told = e.description();
        }
        const std::vector<std::string> left = testsupport::FileNames(folder);
        const bool kept = left == std::vector<std::string>{"Working.mdb"} && ReadFile(target) == "an older database";
        return StepOutcome{kept, told};
    });
    if (outcome.unavailable) GTEST_SKIP() << "no small file system can be mounted here";
    ASSERT_TRUE(outcome.finished);
    EXPECT_EQ(outcome.step.message,
              "Could not copy '" + source.string() + "' to '" + target.string() + "': the disk is full");
    EXPECT_TRUE(outcome.step.ok) << "the older target alone, as it was";
}

// A write that a full disk refuses half way through a transaction: the engine no longer trusts
// its cache and leaves the journal for the next opener. Once the connection closes the journal
// is gone, rolled back, and the file holds what was committed, whether the program then tried
// to commit (as the model run's steps do) or rolled back.
TEST(ConnectionFaults, AWriteThatFailsOnAFullDiskLeavesNoJournalOnceClosed) {
    for (const bool tryCommit : {true, false}) {
        SCOPED_TRACE(tryCommit ? "commit tried after the failure" : "rolled back after the failure");
        testsupport::TempDir dir;
        const fs::path path = dir / "Scenario.mdb";
        MakeDatabase(path, "committed");
        const testsupport::ChildLimits limits{fs::file_size(path), false};

        const testsupport::ChildOutcome outcome = testsupport::RunInChild(limits, [&] {
            db::Connection c;
            c.Open(path);
            // A cache of two pages makes the statement write to the file as it goes.
            c.Execute("PRAGMA cache_size = 2");
            c.Execute("BEGIN");
            std::string error;
            try {
                c.Execute("INSERT INTO t SELECT id + 400, a FROM t");
            } catch (const db::Error& e) {
                error = e.description();
            }
            try {
                c.Execute(tryCommit ? "COMMIT" : "ROLLBACK");
            } catch (const db::Error&) {
            }
            c.Close();
            return StepOutcome{error.empty(), error};
        });
        ASSERT_TRUE(outcome.finished);
        EXPECT_FALSE(outcome.step.ok);
        // The system's reason for the write that failed, without the statement.
        EXPECT_EQ(outcome.step.message, std::generic_category().message(EFBIG));
        testsupport::ExpectSoundDatabase(path);
        EXPECT_EQ(testsupport::Sqlite3(path, "SELECT count(*) FROM t"), "400\n");
    }
}

// A database the user may not read is named with the system's reason in words by each of the
// three that open one, as the message boxes show it.
TEST(OpenFaults, ADatabaseTheUserMayNotReadIsNamedWithTheSystemsReason) {
    testsupport::TempDir dir;
    const fs::path file = dir / "Locked.mdb", copy = dir / "Copy.mdb";
    MakeDatabase(file, "locked");
    testsupport::OpenToOthers(dir.path(), {dir.path()});
    fs::permissions(file, fs::perms::none);

    const testsupport::ChildOutcome outcome = testsupport::RunInChild({std::nullopt, true}, [&] {
        std::string seen;
        db::Connection c;
        const std::function<void()> opens[] = {[&] { c.Open(file); }, [&] { db::CheckDatabase(file); },
                                               [&] { db::CopyDatabase(file, copy); }};
        for (const std::function<void()>& open : opens) {
            try {
                open();
                seen += "opened\n";
            } catch (const db::Error& e) {
                seen += std::to_string(e.number()) + " " + e.description() + "\n";
            }
        }
        return StepOutcome{true, seen};
    });
    ASSERT_TRUE(outcome.finished);
    const std::string failed = std::to_string(db::kOpenFailed) + " ";
    const std::string denied = std::generic_category().message(EACCES);
    EXPECT_EQ(outcome.step.message, failed + "Could not open '" + file.string() + "': " + denied + "\n" + failed +
                                        "Could not open '" + file.string() + "': " + denied + "\n" + failed +
                                        "Could not copy '" + file.string() + "' to '" + copy.string() + "': " +
                                        denied + "\n");
    EXPECT_FALSE(fs::exists(copy));
}
