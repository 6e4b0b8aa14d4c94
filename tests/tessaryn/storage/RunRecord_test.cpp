// The record a run keeps in its database of the working set files it placed: Last Results is
// offered only while the working sets are those files, whatever a placing cut short left and
// whatever its journal lets be guessed, and every box of the start says what is found.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "RunPlacingFixture.h"
#include "platform/db/db.h"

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
    // The run wrote no results of a model: the readers, not the sets, refuse them.
    const StepOutcome pressed = modScenario::LoadScenarioResults(state);
    ASSERT_FALSE(pressed.messages.empty());
    EXPECT_EQ(pressed.messages[0].text.find("not whole"), std::string::npos) << pressed.messages[0].text;
    EXPECT_EQ(state.LoadedScenario.ScenarioName, "Newer");

    fs::remove(home.shape() / "Grid.shp");
    EXPECT_FALSE(modScenarioControls::ScenarioDatabaseExists()) << "a file every run has is missing";
}

}  // namespace
