// The shell's writers on a disk that refuses them: the workspace file and its copy, the scenario
// writing (working sets, model grid, template copy, user tables) and the renewal of the working
// model database. Each failure is reported, leaves no temporary file, and keeps the user's sets,
// the workspace file and the shipped databases as they were.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "FaultInjection.h"
#include "tests/tessaryn/shell/ScenarioWorkspace.h"
#include "tests/tessaryn/shell/TessarynHome.h"
#include "TestSupport.h"
#include "tessaryn/common/ShowOutcome.h"
#include "tessaryn/storage/modDatabase.h"
#include "tessaryn/storage/modINI.h"
#include "tessaryn/storage/modScenario.h"

namespace {

namespace fs = std::filesystem;
using testsupport::ChildLimits;
using testsupport::ReadFile;
using testsupport::Snapshot;
using testsupport::Sqlite3;


const char* const kShipped[] = {"TessarynGeneral.mdb", "TessarynDemoCorn.mdb", "TessarynDemoSoybean.mdb",
                                "TessarynScenarioTemplate.mdb"};

// The small workspace of the scenario writer's tests saved with its workspace file, and one
// evaluation's scenario database and working sets in place, in a program folder of its own.
class EvaluatedWorkspace {
public:
    EvaluatedWorkspace() {
        scenariotest::BuildWorkspace(state);
        EXPECT_TRUE(modINI::WriteINI(state, false).ok);
        EXPECT_TRUE(ShowOutcome(modScenario::SaveScenario(state, scenariotest::StoredLists(state), CancelToken{})));
        EXPECT_TRUE(ShowOutcome(modScenario::PutRunInPlace()));
        EXPECT_TRUE(boxes_.calls().empty()) << boxes_.last();
    }

    fs::path Root() const { return home_.path(); }
    fs::path Shape() const { return home_.shape(); }
    fs::path Data() const { return home_.data(); }
    fs::path ScenarioDb() const { return Data() / "TessarynScenario.mdb"; }
    fs::path RunDb() const { return Data() / "TessarynScenarioRun.mdb"; }
    fs::path ModelDb() const { return Data() / "TessarynModel.mdb"; }

    // What a failure must leave as it was: the sets the user drew, the canvas, the workspace
    // file and the shipped databases.
    std::map<std::string, std::string> Kept() const {
        std::map<std::string, std::string> kept;
        for (const auto& [name, bytes] : Snapshot(Shape()))
            if (name.find('_') != std::string::npos || name.starts_with("blank") || name.starts_with("tessaryn.ini"))
                kept["Shape/" + name] = bytes;
        for (const char* name : kShipped)
            if (fs::exists(Data() / name)) kept[std::string("data/") + name] = ReadFile(Data() / name);
        return kept;
    }
    // Every file of the program folder: the ones there before, and those a step may write.
    std::vector<std::string> Names() const { return testsupport::FileNames(home_.path()); }

    void OpenToChild(const std::vector<fs::path>& writable) const { testsupport::OpenToOthers(home_.path(), writable); }

    modWorkspace::WorkspaceState state;

private:
    shelltest::TessarynHome home_;
    testsupport::MessageRecorder boxes_;
};

const ChildLimits kUnprivileged{std::nullopt, true};

}  // namespace

TEST(ShellFaults, TheWorkspaceFileAndItsCopyStayWholeWhenWritingFails) {
    for (const bool keepCopy : {false, true}) {
        EvaluatedWorkspace w;
        const fs::path ini = modINI::WorkspaceIniFile();
        testsupport::WriteFile(ini.string() + ".bak", "[Main]\nFields_Count=0\n; an older copy\n");
        const ChildLimits faults[] = {kUnprivileged, {fs::file_size(ini) / 2, false}};
        for (const ChildLimits& limits : faults) {
            SCOPED_TRACE(std::string(keepCopy ? "keeping the old file as .bak, " : "") +
                         (limits.unprivileged ? "folder Shape not writable" : "disk full halfway"));
            w.OpenToChild({w.Data()});
            const auto kept = w.Kept();
            const auto names = w.Names();
            const testsupport::ChildOutcome outcome = testsupport::RunInChild(limits, [&] {
                w.state.CurrentScenario.ScenarioName = "Changed since";
                const modINI::Outcome written = modINI::WriteINI(w.state, keepCopy);
                return testsupport::StepOutcome{written.ok, written.message};
            });
            ASSERT_TRUE(outcome.finished);
            EXPECT_FALSE(outcome.step.ok);
            EXPECT_EQ(outcome.step.message.rfind(keepCopy ? "Could not keep " + ini.string() + " as "
                                                          : "Could not write " + ini.string() + ": ",
                                                 0),
                      0u)
                << outcome.step.message;
            EXPECT_EQ(testsupport::Changed(kept, w.Kept()), std::vector<std::string>{});
            EXPECT_EQ(w.Names(), names) << "no temporary file left";
        }
    }
}

TEST(ShellFaults, ScenarioWritingThatFailsIsReportedAndKeepsTheWorkspaceAndTheShippedFiles) {
    struct Case {
        const char* name;
        std::function<ChildLimits(EvaluatedWorkspace&)> arrange;  // the fault, made ready
        std::string told;                                         // the start of the report
        const char* writing;  // in the program folder: what the scenario was being written to, told next
        std::string naming;   // a file the report names
        bool databaseCopied;  // the run has its copy of the template
    };
    const Case cases[] = {
        {"folder Shape not writable",
         [](EvaluatedWorkspace& w) {
             w.OpenToChild({w.Data()});
             return kUnprivileged;
         },
         "Database Error: Could not write scenario to ", "Shape/RunWeed", "Weed_0_1.shp", false},
        {"folder data not writable",
         [](EvaluatedWorkspace& w) {
             w.OpenToChild({w.Shape()});
             return kUnprivileged;
         },
         "Database Error: Could not write scenario to ", "data/TessarynScenarioRun.mdb", "TessarynScenarioTemplate.mdb",
         false},
        {"disk full at the template's copy",
         [](EvaluatedWorkspace&) { return ChildLimits{32 * 1024, false}; },
         "Database Error: Could not write scenario to ", "data/TessarynScenarioRun.mdb", "TessarynScenarioTemplate.mdb",
         false},
        // Cells of 2 ft, each its own sprayer cell, give the writers some 600 groups of cells:
        // the database outgrows the limit while the grid's sets stay below it.
        {"disk full while the user tables are written",
         [](EvaluatedWorkspace& w) {
             w.state.CurrentScenario.GridDivide = 2;
             w.state.Fields[0].Sprayers[0].CellWidth = w.state.Fields[0].Sprayers[0].CellLength = 2;
             return ChildLimits{fs::file_size(w.Data() / "TessarynScenarioTemplate.mdb") + 8 * 1024, false};
         },
         "Database Error: Could not write ", "", "Error = ", true},
        {"a chosen set gone since it was drawn",
         [](EvaluatedWorkspace& w) {
             fs::remove(w.Shape() / "Sprayer_0_0.dbf");
             return ChildLimits{};
         },
         "Database Error: Could not write scenario to ", "Shape/RunSprayer", "Sprayer_0_0.dbf", false},
        {"the scenario template gone",
         [](EvaluatedWorkspace& w) {
             fs::remove(w.Data() / "TessarynScenarioTemplate.mdb");
             return ChildLimits{};
         },
         "Database Error: Could not write scenario to ", "data/TessarynScenarioRun.mdb", "TessarynScenarioTemplate.mdb",
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EvaluatedWorkspace w;
        const std::string earlier = ReadFile(w.ScenarioDb());
        const auto earlierSets = Snapshot(w.Shape());
        const ChildLimits limits = c.arrange(w);
        const auto kept = w.Kept();
        const auto names = w.Names();

        const testsupport::ChildOutcome outcome = testsupport::RunRecordingBoxes(limits, [&] { return ShowOutcome(modScenario::SaveScenario(w.state, scenariotest::StoredLists(w.state), CancelToken{})); });
        ASSERT_TRUE(outcome.finished);
        EXPECT_FALSE(outcome.step.ok);
        const std::string told = *c.writing ? c.told + (w.Root() / c.writing).string() + "\nError = " : c.told;
        EXPECT_EQ(outcome.step.message.rfind(told, 0), 0u) << outcome.step.message;
        EXPECT_NE(outcome.step.message.find(c.naming), std::string::npos) << outcome.step.message;

        EXPECT_EQ(testsupport::Changed(kept, w.Kept()), std::vector<std::string>{});
        // The last evaluation's database and working sets stay; the run may have left files of
        // its own (Evaluate discards them), nothing else may have come.
        EXPECT_EQ(ReadFile(w.ScenarioDb()), earlier) << "the earlier evaluation's database";
        testsupport::ExpectSoundDatabase(w.ScenarioDb());
        for (const auto& [name, bytes] : earlierSets) {
            if (fs::exists(w.Shape() / name)) {
                EXPECT_EQ(ReadFile(w.Shape() / name), bytes) << name;
            }
        }
        for (const std::string& name : w.Names())
            EXPECT_TRUE(std::find(names.begin(), names.end(), name) != names.end() ||
                        name.starts_with("data/TessarynScenarioRun.mdb") || name.starts_with("Shape/Run"))
                << name << " left behind";
        EXPECT_EQ(fs::exists(w.RunDb()), c.databaseCopied);
        if (c.databaseCopied) {
            // A writer that failed kept what it committed, and so did every writer before it.
            testsupport::ExpectSoundDatabase(w.RunDb());
            const std::string& told = outcome.step.message;
            EXPECT_EQ(told.find("Could not write UserScenario"), std::string::npos) << "the first writer fits";
            EXPECT_EQ(Sqlite3(w.RunDb(), "SELECT count(*) FROM UserScenario"), "1\n");
            EXPECT_EQ(Sqlite3(w.RunDb(), "SELECT count(*) FROM UserPtacticList"), "2\n");
            EXPECT_NE(told.find("Could not write UserWeedPolygons"), std::string::npos) << told;
        }
        modScenario::DiscardRun();
        EXPECT_EQ(w.Names(), names) << "nothing of the run after its discarding";
    }
}

TEST(ShellFaults, ARunThatCannotBePutInPlaceLeavesTheLastResultsWholeAndNothingPending) {
    struct Case {
        const char* name;
        bool shapeWritable;  // else data is the folder the user may write
        std::string from;    // the run's file the report names
    };
    const Case cases[] = {{"folder Shape not writable", false, "Shape/RunField.cpg"},
                          {"folder data not writable", true, "data/TessarynScenarioRun.mdb"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EvaluatedWorkspace w;
        w.state.CurrentScenario.ScenarioName = "Newer";
        ASSERT_TRUE(ShowOutcome(modScenario::SaveScenario(w.state, scenariotest::StoredLists(w.state), CancelToken{})));
        const auto before = Snapshot(w.Data().parent_path());
        w.OpenToChild({c.shapeWritable ? w.Shape() : w.Data()});

        const testsupport::ChildOutcome outcome =
            testsupport::RunRecordingBoxes(kUnprivileged, [] { return ShowOutcome(modScenario::PutRunInPlace()); });
        ASSERT_TRUE(outcome.finished);
        EXPECT_FALSE(outcome.step.ok);
        EXPECT_EQ(outcome.step.message.rfind("Database Error: Could not put " + (w.Data().parent_path() / c.from).string() + " in place of ", 0), 0u)
            << outcome.step.message;
        EXPECT_NE(outcome.step.message.find(std::generic_category().message(EACCES)), std::string::npos)
            << outcome.step.message;
        EXPECT_FALSE(modScenario::PlacingPending()) << "a placing that never began is not completed later";
        EXPECT_EQ(testsupport::Changed(before, Snapshot(w.Data().parent_path())), std::vector<std::string>{});
    }
}

TEST(ShellFaults, AWorkingModelDatabaseThatCannotBeRenewedStaysAsItWas) {
    struct Case {
        const char* name;
        std::function<ChildLimits(EvaluatedWorkspace&)> arrange;
        std::string naming;
    };
    const Case cases[] = {
        {"folder data not writable",
         [](EvaluatedWorkspace& w) {
             w.OpenToChild({w.Shape()});
             return kUnprivileged;
         },
         testsupport::SystemErrorText(EACCES)},
        {"disk full halfway", [](EvaluatedWorkspace&) { return ChildLimits{32 * 1024, false}; }, "TessarynModel.mdb'"},
        {"the model's database gone",
         [](EvaluatedWorkspace& w) {
             fs::remove(w.Data() / "TessarynDemoCorn.mdb");
             return ChildLimits{};
         },
         "TessarynDemoCorn.mdb"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EvaluatedWorkspace w;
        ASSERT_TRUE(ShowOutcome(modDatabase::OpenModelDatabase(w.state)));
        // A working copy that differs from what a renewal makes, so that a change shows.
        testsupport::WriteFile(w.ModelDb(), ReadFile(w.Data() / "TessarynDemoSoybean.mdb"));
        const std::string earlier = ReadFile(w.ModelDb());
        const ChildLimits limits = c.arrange(w);
        const auto kept = w.Kept();
        const auto names = w.Names();

        const testsupport::ChildOutcome outcome = testsupport::RunRecordingBoxes(limits, [&] { return ShowOutcome(modDatabase::OpenModelDatabase(w.state)); });
        ASSERT_TRUE(outcome.finished);
        EXPECT_FALSE(outcome.step.ok);
        EXPECT_EQ(outcome.step.message.rfind("Database Error: Could not copy General Model  " +
                                                 (w.Data() / "TessarynDemoCorn.mdb").string() +
                                                 " to TessarynModel.mdb\nError = ",
                                             0),
                  0u)
            << outcome.step.message;
        EXPECT_NE(outcome.step.message.find(c.naming), std::string::npos) << outcome.step.message;
        EXPECT_EQ(ReadFile(w.ModelDb()), earlier);
        EXPECT_EQ(testsupport::Changed(kept, w.Kept()), std::vector<std::string>{});
        EXPECT_EQ(w.Names(), names) << "no temporary file left";
    }
}
