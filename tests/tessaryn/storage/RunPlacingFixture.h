#pragma once
// The fixture of the tests of a run put in place of the last results: an older run placed, a
// newer one staged under the run's names, and the steps of its placing.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "FaultInjection.h"
#include "tests/tessaryn/shell/ScenarioWorkspace.h"
#include "tests/tessaryn/shell/SmallRunResults.h"
#include "tests/tessaryn/shell/TessarynHome.h"
#include "TestSupport.h"
#include "tessaryn/common/ShowOutcome.h"
#include "tessaryn/gis/PolygonSetWriter.h"
#include "tessaryn/storage/modCutShortWrites.h"
#include "tessaryn/storage/modScenario.h"
#include "tessaryn/storage/modScenarioControls.h"

namespace runplacing {

namespace fs = std::filesystem;
using Files = std::map<std::string, std::string>;

// An evaluation placed as the last results (with units, and a journal of its database that a
// program stopped inside a transaction would leave), and a newer run written under the run's
// names (other cells, another name, no units) ready to take their place; each with the small
// run's results, as a model run leaves them.
class RunPlacing : public ::testing::Test {
protected:
    void SetUp() override {
        scenariotest::BuildWorkspace(state);
        state.CurrentScenario.ScenarioName = "Older";
        state.CurrentScenario.GridDivide = 5;
        ASSERT_TRUE(ShowOutcome(modScenario::SaveScenario(state, scenariotest::StoredLists(state), CancelToken{})));
        scenariotest::WriteSmallRunResults(modScenario::RunDatabasePath());
        ASSERT_TRUE(ShowOutcome(modScenario::PutRunInPlace()));
        testsupport::WriteFile(Journal(), "the older database's journal");
        older = Working();

        state.CurrentScenario.ScenarioName = "Newer";
        state.CurrentScenario.GridDivide = 10;
        state.Fields[0].Units_Selected = -1;
        ASSERT_TRUE(ShowOutcome(modScenario::SaveScenario(state, scenariotest::StoredLists(state), CancelToken{})));
        scenariotest::WriteSmallRunResults(modScenario::RunDatabasePath());
        for (const auto& [name, bytes] : testsupport::Snapshot(home.path())) {
            if (name == "data/TessarynScenarioRun.mdb") newer["data/TessarynScenario.mdb"] = bytes;
            for (const char* set : modScenario::WorkingSetNames)
                if (name.starts_with(std::string("Shape/Run") + set + "."))
                    newer["Shape/" + name.substr(9)] = bytes;
        }
        ASSERT_NE(older.count("Shape/Unit.shp"), 0u);
        ASSERT_EQ(newer.count("Shape/Unit.shp"), 0u);
        ASSERT_NE(older["Shape/Grid.shp"], newer["Shape/Grid.shp"]);
        ASSERT_NE(older["data/TessarynScenario.mdb"], newer["data/TessarynScenario.mdb"]);
        ASSERT_TRUE(boxes.calls().empty()) << boxes.last();
        ready = testsupport::Snapshot(home.path());
        steps = Steps();
    }

    fs::path Last() const { return home.data() / "TessarynScenario.mdb"; }
    // A file of the program folder as the start's boxes name it: "data/TessarynScenario.mdb".
    std::string Shown(const fs::path& file) const { return fs::relative(file, home.path()).string(); }
    fs::path Journal() const { return home.data() / "TessarynScenario.mdb-journal"; }

    // The last results on disk: the scenario database and the files of the working sets.
    Files Working() const {
        Files files;
        for (const auto& [name, bytes] : testsupport::Snapshot(home.path())) {
            bool working = name == "data/TessarynScenario.mdb";
            for (const char* set : modScenario::WorkingSetNames)
                working = working || name.starts_with(std::string("Shape/") + set + ".");
            if (working) files[name] = bytes;
        }
        return files;
    }

    // The program folder as SetUp left it, the run ready to be placed.
    void Restore() { RestoreTo(ready); }

    // The program folder as a snapshot of it holds it.
    void RestoreTo(const Files& files) {
        const Files now = testsupport::Snapshot(home.path());
        for (const auto& [name, bytes] : now)
            if (!files.count(name)) fs::remove(home.path() / name);
        for (const auto& [name, bytes] : files) {
            const auto found = now.find(name);
            if (found == now.end() || found->second != bytes) testsupport::WriteFile(home.path() / name, bytes);
        }
        boxes.clear();
    }

    // The files a whole placing changes, one a step, in order; the folder is restored after.
    std::vector<fs::path> Steps() {
        std::vector<fs::path> files;
        EXPECT_TRUE(ShowOutcome(modScenario::PutRunInPlace([&](const fs::path& file) {
            files.push_back(file);
            return 0;
        })));
        // The run's database placed holds the record of its sets, written by the placing.
        newer["data/TessarynScenario.mdb"] = testsupport::ReadFile(Last());
        EXPECT_EQ(Working(), newer);
        Restore();
        return files;
    }

    // The program folder with the journal kept aside as "<journal>.damaged" back at its name, so
    // that it compares with the folder before the journal was met.
    Files WithJournalPutBack(const std::string& journal) const {
        Files files = testsupport::Snapshot(home.path());
        files[journal] = files[journal + ".damaged"];
        EXPECT_EQ(files.erase(journal + ".damaged"), 1u) << journal << " kept aside";
        return files;
    }

    // A placing in a child process killed before it changes the file; false when it was not.
    bool PlacingKilledAt(const fs::path& file) {
        return !testsupport::RunInChild({}, [&] {
                    modScenario::PutRunInPlace([&](const fs::path& changed) {
                        if (changed == file) ::raise(SIGKILL);
                        return 0;
                    });
                    return testsupport::StepOutcome{false, ""};
                }).finished;
    }

    // The program folder as SetUp left it, and a placing killed before it changes the file of the
    // program folder named (as "Shape/RunGrid.shp"); the step it was killed at.
    std::vector<fs::path>::const_iterator RestoredAndKilledAt(const std::string& name) {
        Restore();
        const auto killed = std::find(steps.begin(), steps.end(), home.path() / name);
        EXPECT_NE(killed, steps.end()) << name << " is no step";
        EXPECT_TRUE(killed != steps.end() && PlacingKilledAt(*killed));
        return killed;
    }

    // A copy of the set from over the set to in a child process killed before it changes the
    // file; false when it was not.
    bool CopyKilledAt(const fs::path& from, const fs::path& to, const fs::path& file) {
        return !testsupport::RunInChild({}, [&] {
                    CopyPolygonSet(from, to, [&](const fs::path& changed) {
                        if (changed == file) ::raise(SIGKILL);
                        return 0;
                    });
                    return testsupport::StepOutcome{false, ""};
                }).finished;
    }

    // The first steps write the record into the run's database, then the journal under its
    // staging name and at its own; once it is there the placing is completed, not undone.
    static constexpr size_t kFirstRename = 3;
    bool MarkWrittenBefore(size_t step) const { return step > kFirstRename; }

    // What a new start sees: the pending placing completed, one whole run, Last Results on.
    void ExpectOneWholeRunAtStart(bool newerExpected) {
        EXPECT_TRUE(ShowOutcome(modScenario::CompletePlacing())) << boxes.last();
        EXPECT_FALSE(modScenario::PlacingPending());
        EXPECT_TRUE(modScenarioControls::ScenarioDatabaseExists());
        const Files working = Working();
        EXPECT_TRUE(working == older || working == newer) << "a mix of two runs";
        EXPECT_EQ(working == newer, newerExpected);
        if (working == newer) {
            EXPECT_FALSE(fs::exists(Journal())) << "the older database's journal would be rolled into the newer";
            testsupport::ExpectSoundDatabase(Last());
            EXPECT_EQ(testsupport::Sqlite3(Last(), "SELECT ScenarioName FROM UserScenario"), "Newer\n");
        }
    }

    // The next Evaluate writes its run and puts it in place.
    void ExpectNextEvaluateWorks() {
        state.CurrentScenario.ScenarioName = "Newest";
        EXPECT_TRUE(ShowOutcome(modScenario::SaveScenario(state, scenariotest::StoredLists(state), CancelToken{})));
        scenariotest::WriteSmallRunResults(modScenario::RunDatabasePath());
        EXPECT_TRUE(ShowOutcome(modScenario::PutRunInPlace()));
        EXPECT_TRUE(boxes.calls().empty()) << boxes.last();
        EXPECT_EQ(testsupport::Sqlite3(Last(), "SELECT ScenarioName FROM UserScenario"), "Newest\n");
        state.CurrentScenario.ScenarioName = "Newer";
    }

    shelltest::TessarynHome home;
    testsupport::MessageRecorder boxes;
    modWorkspace::WorkspaceState state;
    Files older, newer, ready;
    std::vector<fs::path> steps;
};

}  // namespace runplacing
