// The record a run keeps in its database of the working set files it placed: Last Results is
// offered only while the working sets are those files, whatever a placing cut short left and
// whatever its journal lets be guessed, and every box of the start says what is found.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "RunPlacingFixture.h"
#include "platform/db/db.h"
#include "tests/tessaryn/shell/DamagedFiles.h"

namespace {

namespace fs = std::filesystem;
using runplacing::Files;

class RunRecord : public runplacing::RunPlacing {
protected:
    // The program folder once a placing failed before the step (from 0), its journal left.
    Files StoppedBefore(size_t step) {
        Restore();
        size_t at = 0;
        EXPECT_FALSE(ShowOutcome(modScenario::PutRunInPlace([&](const fs::path&) { return at++ == step ? EIO : 0; })));
        boxes.clear();
        return testsupport::Snapshot(home.path());
    }

    // A file of a working set or of a run's set in Shape, or the run's database.
    static bool SetOrRunFile(const std::string& name) {
        if (name == "data/TessarynScenarioRun.mdb") return true;
        for (const char* set : modScenario::WorkingSetNames)
            for (const std::string& base : {std::string(set), modScenario::RunSetName(set)})
                if (name.starts_with("Shape/" + base + ".")) return true;
        return false;
    }

    // The boxes the start showed, one text.
    std::string Told() const {
        std::string told;
        for (const forms::MessageBoxCall& call : boxes.calls()) told += call.text + "\n---\n";
        return told;
    }

    // The working sets hold no file but those of the run whose scenario the database holds (a
    // file every run has may be missing: that is told on its own); the database's bytes aside, as
    // a record may have been added to them.
    bool OfOneRun() const {
        std::string name;
        try {
            db::Connection connection;
            connection.OpenReadOnly(Last());
            name = connection.OpenRecordset("SELECT ScenarioName FROM UserScenario").GetText("ScenarioName");
        } catch (const db::Error&) {
            return false;
        }
        if (name != "Older" && name != "Newer") return false;
        const Files& run = name == "Older" ? older : newer;
        for (const auto& [file, bytes] : Working()) {
            const auto found = run.find(file);
            if (file != "data/TessarynScenario.mdb" && (found == run.end() || found->second != bytes)) return false;
        }
        return true;
    }

    static size_t Count(const std::string& text, const std::string& part) {
        size_t found = 0;
        for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++found;
        return found;
    }

    // Last Results offered only on one whole run, the working sets and the database of the same
    // run; a start that says the last results were left as they were left one whole run offered
    // (the older, or the newer when only the journal's removal was left), and one that withdraws
    // Last Results says so once.
    void ExpectOneRunOfferedAndTrueBoxes() {
        EXPECT_FALSE(modScenario::PlacingPending());
        const bool offered = modScenarioControls::ScenarioDatabaseExists();
        const Files working = Working();
        const std::string told = Told();
        if (offered) {
            EXPECT_TRUE(working == older || working == newer) << "Last Results offered on a mix of two runs";
        }
        if (told.find("The last results were left as they were") != std::string::npos) {
            EXPECT_TRUE(offered) << told;
        }
        EXPECT_EQ(Count(told, "Last Results is offered again once Evaluate has run"), offered ? 0u : 1u) << told;
        EXPECT_EQ(Count(told, "The last results are not whole"), 0u + (!offered && told.find("partly") == std::string::npos))
            << told;
    }
};

// A placing stopped before each of its renames and removals, then a file of a set or the run's
// database removed by anyone (or none), its journal whole or damaged: the start completes what
// it can or keeps the journal aside, and Last Results is never offered on a mix.
TEST_F(RunRecord, APlacingStoppedAndAFileRemovedNeverOffersAMix) {
    const fs::path mark = modScenario::PlacingMarkPath();
    size_t offered = 0, withdrawn = 0;
    for (size_t step = kFirstRename; step < steps.size(); ++step) {
        const Files stopped = StoppedBefore(step);
        ASSERT_TRUE(modScenario::PlacingPending()) << steps[step];
        std::vector<std::string> removals = {""};
        for (const auto& [name, bytes] : stopped)
            if (SetOrRunFile(name)) removals.push_back(name);
        for (const std::string& removed : removals) {
            for (const bool damaged : {false, true}) {
                SCOPED_TRACE("stopped before " + steps[step].string() + (removed.empty() ? "" : ", " + removed + " removed") +
                             (damaged ? ", the journal damaged" : ""));
                RestoreTo(stopped);
                if (!removed.empty()) fs::remove(home.path() / removed);
                if (damaged) testsupport::WriteFile(mark, std::string("\x8f\x01\xfe\n\t\x00zz\x7f", 9));
                EXPECT_TRUE(ShowOutcome(modCutShortWrites::CompleteCutShortWrites()));
                ExpectOneRunOfferedAndTrueBoxes();
                ++(modScenarioControls::ScenarioDatabaseExists() ? offered : withdrawn);
                for (const fs::path& aside : {fs::path(mark.string() + ".damaged"), fs::path(mark.string() + ".damaged-2")})
                    fs::remove(aside);
                boxes.clear();
            }
        }
    }
    EXPECT_GT(offered, 0u);
    EXPECT_GT(withdrawn, 0u);
}

// The last results of a run from before the record, and the next placing over them killed
// before each of its steps; then its journal left whole, cut or removed, the code page file of a
// set or the run's staged database removed. Whatever the start completes or keeps aside, Last
// Results is offered only on one whole run, and the start's boxes say so: the placing gives the
// database in place a record of the sets as they lie before anything of its own is written.
TEST_F(RunRecord, APlacingOverResultsFromBeforeTheRecordNeverOffersAMix) {
    {
        db::Connection connection;
        connection.Open(Last());
        connection.Execute(std::string("DROP TABLE ") + modScenario::PlacedFilesTable);
    }
    older = Working();
    ready = testsupport::Snapshot(home.path());
    steps = Steps();
    ASSERT_EQ(steps.front(), Last()) << "the record comes first";

    // A record that cannot be written stops the placing before anything moved.
    const StepOutcome refused = modScenario::PutRunInPlace([&](const fs::path& file) { return file == Last() ? EIO : 0; });
    EXPECT_FALSE(refused.ok);
    ASSERT_EQ(refused.messages.size(), 1u);
    EXPECT_NE(refused.messages[0].text.find(Last().string()), std::string::npos) << refused.messages[0].text;
    EXPECT_EQ(testsupport::Snapshot(home.path()), ready);
    EXPECT_TRUE(modScenarioControls::ScenarioDatabaseExists());
    const fs::path mark = modScenario::PlacingMarkPath(), run = modScenario::RunDatabasePath();
    const auto cut = [](const fs::path& file) {
        if (fs::exists(file)) testsupport::WriteFile(file, testsupport::ReadFile(file).substr(0, fs::file_size(file) / 2));
    };
    struct Disturbance {
        const char* name;
        std::function<void()> apply;
    };
    const Disturbance disturbances[] = {
        {"the journal whole", [] {}},
        {"the journal removed", [&] { fs::remove(mark); }},
        {"the journal cut", [&] { cut(mark); }},
        {"the journal cut and the staged database removed",
         [&] {
             cut(mark);
             fs::remove(run);
         }},
        {"Field.cpg removed", [&] { fs::remove(home.shape() / "Field.cpg"); }},
        {"the staged database removed", [&] { fs::remove(run); }},
    };
    size_t offered = 0, withdrawn = 0;
    for (size_t step = 0; step < steps.size(); ++step) {
        Restore();
        ASSERT_TRUE(PlacingKilledAt(steps[step])) << steps[step];
        const Files killed = testsupport::Snapshot(home.path());
        for (const Disturbance& disturbance : disturbances) {
            SCOPED_TRACE("killed before " + steps[step].string() + ", " + disturbance.name);
            RestoreTo(killed);
            disturbance.apply();
            EXPECT_TRUE(ShowOutcome(modCutShortWrites::CompleteCutShortWrites()));
            EXPECT_FALSE(modScenario::PlacingPending());
            const bool shown = modScenarioControls::ScenarioDatabaseExists();
            const std::string told = Told();
            ++(shown ? offered : withdrawn);
            if (shown) { EXPECT_TRUE(OfOneRun()) << "Last Results offered on a mix of two runs\n" << told; }
            // The start's boxes say what it left: Last Results withdrawn, once, or the results kept.
            if (told.find("The last results were left as they were") != std::string::npos) { EXPECT_TRUE(shown) << told; }
            EXPECT_EQ(Count(told, "Last Results is offered again once Evaluate has run"), shown ? 0u : 1u) << told;
        }
    }
    EXPECT_GT(offered, 0u);
    EXPECT_GT(withdrawn, 0u);
}

// A working set file changed after its run placed it, by anyone: the start says so in one box,
// naming the file, Last Results is not offered and its tip says why, pressing it reads nothing,
// and nothing is changed by looking. Evaluate brings the results back.
TEST_F(RunRecord, AWorkingSetFileChangedAfterItsPlacingWithdrawsLastResults) {
    ASSERT_TRUE(ShowOutcome(modScenario::PutRunInPlace()));
    ASSERT_EQ(Working(), newer);
    testsupport::TempDir outside;
    struct Case {
        const char* name;
        const char* file;
        std::function<void(const fs::path&)> change;
        const char* found;
    };
    const Case cases[] = {
        {"a byte changed", "Grid.dbf",
         [](const fs::path& file) {
             std::string bytes = testsupport::ReadFile(file);
             bytes[bytes.size() / 2] ^= 1;
             testsupport::WriteFile(file, bytes);
         },
         "is not the file their evaluation put in place"},
        {"a code page file removed", "Field.cpg", [](const fs::path& file) { fs::remove(file); }, "is missing"},
        {"a set file the run did not place", "Unit.shp",
         [&](const fs::path& file) { testsupport::WriteFile(file, older.at("Shape/Unit.shp")); },
         "is not one of the files their evaluation put in place"},
        {"a link to the same bytes", "Weed.shp",
         [&](const fs::path& file) {
             fs::rename(file, outside / "Weed.shp");
             fs::create_symlink(outside / "Weed.shp", file);
         },
         "is not the file their evaluation put in place"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path file = home.shape() / c.file;
        const Files placed = testsupport::Snapshot(home.path());
        c.change(file);
        const Files changed = testsupport::Snapshot(home.path());
        const std::string notWhole = "The last results are not whole: " + file.string() + " " + c.found;

        EXPECT_TRUE(ShowOutcome(modCutShortWrites::CompleteCutShortWrites()));
        ASSERT_EQ(boxes.calls().size(), 1u) << Told();
        EXPECT_EQ(boxes.last(), notWhole + ".\n\nLast Results is offered again once Evaluate has run.");
        EXPECT_FALSE(modScenarioControls::ScenarioDatabaseExists());
        EXPECT_EQ(modScenarioControls::LastResultsNotWhole(), notWhole + ". Run Evaluate again.");
        boxes.clear();

        const StepOutcome pressed = modScenario::LoadScenarioResults(state);
        EXPECT_FALSE(pressed.ok);
        ASSERT_EQ(pressed.messages.size(), 1u);
        EXPECT_EQ(pressed.messages[0].text, notWhole + ". Run Evaluate again.");
        EXPECT_EQ(testsupport::Snapshot(home.path()), changed) << "looking changes nothing";

        fs::remove(file);
        RestoreTo(placed);
        EXPECT_TRUE(modScenarioControls::ScenarioDatabaseExists()) << "the placed files back";
        EXPECT_TRUE(ShowOutcome(modCutShortWrites::CompleteCutShortWrites()));
        EXPECT_TRUE(boxes.calls().empty()) << Told();
    }
    testsupport::WriteFile(home.shape() / "Grid.dbf", "not the grid");
    EXPECT_FALSE(modScenarioControls::ScenarioDatabaseExists());
    ExpectNextEvaluateWorks();
    EXPECT_TRUE(modScenarioControls::ScenarioDatabaseExists()) << "Evaluate brings Last Results back";
}

// The last results of a run made before the record was kept: offered as they always were,
// whatever their files hold, while the files every run has are there.
TEST_F(RunRecord, ResultsOfARunFromBeforeTheRecordAreOfferedAsBefore) {
    ASSERT_TRUE(ShowOutcome(modScenario::PutRunInPlace()));
    const std::string table = modScenario::PlacedFilesTable;
    ASSERT_EQ(testsupport::Sqlite3(Last(), "SELECT count(*) > 0 FROM " + table), "1\n") << "the record is kept";
    {
        db::Connection connection;
        connection.Open(Last());
        connection.Execute("DROP TABLE " + table);
    }
    std::string grid = testsupport::ReadFile(home.shape() / "Grid.dbf");
    grid[grid.size() / 2] ^= 1;
    testsupport::WriteFile(home.shape() / "Grid.dbf", grid);
    fs::remove(home.shape() / "Field.cpg");
    testsupport::WriteFile(home.shape() / "Unit.shp", older.at("Shape/Unit.shp"));

    EXPECT_TRUE(ShowOutcome(modCutShortWrites::CompleteCutShortWrites()));
    EXPECT_TRUE(boxes.calls().empty()) << boxes.last();
    EXPECT_TRUE(modScenarioControls::ScenarioDatabaseExists());
    EXPECT_EQ(modScenarioControls::LastResultsNotWhole(), "");
    EXPECT_TRUE(ShowOutcome(modScenario::LoadScenarioResults(state)));
    EXPECT_TRUE(boxes.calls().empty()) << boxes.last();
    EXPECT_EQ(state.LoadedScenario.ScenarioName, "Newer");

    fs::remove(home.shape() / "Grid.shp");
    EXPECT_FALSE(modScenarioControls::ScenarioDatabaseExists()) << "a file every run has is missing";
}

// A scenario database in place that cannot give its results (it opens as no database, is
// damaged, or lacks the results the readers read): Last Results is withdrawn with a tip that
// says why, the start adds no box of its own, and looking changes nothing.
TEST_F(RunRecord, ADatabaseThatCannotGiveItsResultsWithdrawsLastResults) {
    ASSERT_TRUE(ShowOutcome(modScenario::PutRunInPlace()));
    const std::string placed = testsupport::ReadFile(Last());
    const std::string path = Last().string();
    const auto change = [&](const char* sql) {
        return [&, sql] {
            db::Connection connection;
            connection.Open(Last());
            connection.Execute(sql);
        };
    };
    struct Case {
        const char* name;
        std::function<void()> damage;
        std::string why;  // after "The last results cannot be read: "
    };
    const Case cases[] = {
        {"0 bytes", [&] { testsupport::WriteFile(Last(), ""); }, path + " is empty"},
        {"bytes of no database", [&] { testsupport::WriteFile(Last(), scenariotest::OtherBytes()); },
         "Could not open '" + path + "': file is not a database"},
        {"a damaged header",
         [&] {
             std::string bytes = placed;
             bytes.replace(0, 6, "SQLITE");
             testsupport::WriteFile(Last(), bytes);
         },
         "Could not open '" + path + "': file is not a database"},
        {"cut short", [&] { testsupport::WriteFile(Last(), placed.substr(0, placed.size() / 2)); },
         "Could not open '" + path + "': database disk image is malformed"},
        {"a page overwritten",
         [&] {
             std::string bytes = placed;
             bytes.replace(bytes.size() / 2 / 4096 * 4096, 1024, scenariotest::OtherBytes().substr(0, 1024));
             testsupport::WriteFile(Last(), bytes);
         },
         path + " is damaged"},
        {"no table of results", change("DROP TABLE ResOptimalCaseLegend"),
         path + " holds no table ResOptimalCaseLegend"},
        {"a table of results without rows", change("DELETE FROM Legends"),
         "the table Legends of " + path + " is empty"},
        {"no cells of patch spraying", change("DELETE FROM UserWeedPolygons WHERE Strategyid = 'PA'"),
         "the table UserWeedPolygons of " + path + " holds no cells of patch spraying"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::WriteFile(Last(), placed);
        ASSERT_TRUE(modScenarioControls::ScenarioDatabaseExists());
        c.damage();
        const Files damaged = testsupport::Snapshot(home.path());
        EXPECT_FALSE(modScenarioControls::ScenarioDatabaseExists());
        EXPECT_EQ(modScenarioControls::LastResultsNotWhole(),
                  "The last results cannot be read: " + c.why + ". Run Evaluate again.");
        EXPECT_TRUE(ShowOutcome(modCutShortWrites::CompleteCutShortWrites()));
        EXPECT_TRUE(boxes.calls().empty()) << Told();
        EXPECT_EQ(testsupport::Snapshot(home.path()), damaged) << "looking changes nothing";
    }
}

// The reads kept between two checks: a working set file, or the database, is read again only
// once its size, times or identity changed, or when it was read within the clock tick of its
// last change; Last Results follows every change.
TEST_F(RunRecord, TheChecksReadAFileAgainOnlyOnceItHasChanged) {
    ASSERT_TRUE(ShowOutcome(modScenario::PutRunInPlace()));
    int files = 1;  // the database
    for (const auto& [name, bytes] : Working()) files += name.starts_with("Shape/");
    const auto changed = [](const fs::path& file) {
        struct stat st {};
        EXPECT_EQ(::lstat(file.c_str(), &st), 0) << file;
        return std::int64_t(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
    };
    // Every change lies in a tick before the clock's.
    std::int64_t now = std::numeric_limits<std::int64_t>::max();
    modScenario::LastResultsReads reads([&] { return now; });
    const auto ask = [&] { return modScenarioControls::AskLastResults(reads); };
    EXPECT_TRUE(ask().offered);
    EXPECT_EQ(reads.FilesRead(), files);
    EXPECT_TRUE(ask().offered);
    EXPECT_EQ(reads.FilesRead(), files) << "nothing changed, nothing read";

    const fs::path grid = home.shape() / "Grid.dbf";
    const std::string bytes = testsupport::ReadFile(grid);
    std::string other = bytes;
    other[other.size() / 2] ^= 1;
    struct Change {
        const char* name;
        std::function<void()> make;
        bool offered;
    };
    const Change changes[] = {
        {"the same bytes under another identity",
         [&] {
             testsupport::WriteFile(home.shape() / "copy", bytes);
             fs::rename(home.shape() / "copy", grid);
         },
         true},
        {"other bytes of the same size and times under another identity",
         [&] {
             struct stat st {};
             ::lstat(grid.c_str(), &st);
             testsupport::WriteFile(home.shape() / "copy", other);
             const timespec times[] = {st.st_atim, st.st_mtim};
             ::utimensat(AT_FDCWD, (home.shape() / "copy").c_str(), times, 0);
             fs::rename(home.shape() / "copy", grid);
         },
         false},
        {"the bytes back", [&] { testsupport::WriteFile(grid, bytes); }, true},
    };
    for (const Change& c : changes) {
        SCOPED_TRACE(c.name);
        const int before = reads.FilesRead();
        c.make();
        const modScenarioControls::LastResultsAnswer answer = ask();
        EXPECT_EQ(answer.offered, c.offered) << answer.why;
        EXPECT_EQ(reads.FilesRead(), before + 1) << "the file changed alone is read";
    }
    const int before = reads.FilesRead();
    {
        db::Connection connection;
        connection.Open(Last());
        connection.Execute("DELETE FROM Legends");
    }
    EXPECT_FALSE(ask().offered);
    EXPECT_EQ(reads.FilesRead(), before + 1) << "the database changed alone is read";

    // Read within the tick of its last change, the database is read again at each check until it
    // is read after that tick.
    {
        db::Connection connection;
        connection.Open(Last());
        connection.Execute("DELETE FROM LegendColors");
    }
    now = changed(Last());
    for (const int read : {2, 3}) {
        EXPECT_FALSE(ask().offered);
        EXPECT_EQ(reads.FilesRead(), before + read);
    }
    now = changed(Last()) + 1;
    for (const int read : {4, 4}) {
        EXPECT_FALSE(ask().offered);
        EXPECT_EQ(reads.FilesRead(), before + read);
    }
}

}  // namespace
