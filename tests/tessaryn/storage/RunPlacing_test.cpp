// A run put in place of the last results, stopped at each of its steps by a failure or by the
// end of the process: the next start, or the next Evaluate, finds one whole run, the last
// results or the new, and Evaluate goes on working.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <system_error>
#include <vector>

#include "RunPlacingFixture.h"

namespace {

namespace fs = std::filesystem;
using runplacing::Files;
using runplacing::RunPlacing;

TEST_F(RunPlacing, AFailureAtAnyStepLeavesOneWholeRunAfterTheNextStartOrEvaluate) {
    ASSERT_GE(steps.size(), 10u) << "every file the placing changes is a step";
    for (size_t failing = 1; failing <= steps.size(); ++failing) {
        // The step's failure is met once by a new start and once by an Evaluate without one.
        for (const bool restarted : {true, false}) {
            SCOPED_TRACE("failing at step " + std::to_string(failing) + ", " + steps[failing - 1].string() +
                         (restarted ? ", then a new start" : ", then Evaluate"));
            Restore();
            size_t step = 0;
            EXPECT_FALSE(ShowOutcome(modScenario::PutRunInPlace([&](const fs::path&) {
                return ++step == failing ? EIO : 0;
            })));
            ASSERT_EQ(boxes.calls().size(), 1u);
            EXPECT_EQ(boxes.calls()[0].title, "Database Error");
            EXPECT_NE(boxes.last().find(std::generic_category().message(EIO)), std::string::npos) << boxes.last();
            // The scenario window drops what a run that was not placed left.
            modScenario::DiscardRun();
            EXPECT_EQ(modScenario::PlacingPending(), MarkWrittenBefore(failing));
            EXPECT_EQ(modScenarioControls::ScenarioDatabaseExists(), !MarkWrittenBefore(failing))
                << "Last Results is off while the files may be a mix";
            boxes.clear();
            if (restarted) {
                ExpectOneWholeRunAtStart(MarkWrittenBefore(failing));
                ExpectNextEvaluateWorks();
            } else {
                // Evaluate completes the placing before its own run takes the run's names.
                EXPECT_TRUE(ShowOutcome(modScenario::SaveScenario(state, scenariotest::StoredLists(state), CancelToken{})));
                EXPECT_EQ(Working(), MarkWrittenBefore(failing) ? newer : older);
                EXPECT_TRUE(ShowOutcome(modScenario::PutRunInPlace()));
                EXPECT_TRUE(boxes.calls().empty()) << boxes.last();
            }
        }
    }
}

TEST_F(RunPlacing, AProcessEndedAtAnyStepLeavesOneWholeRunAtTheNextStart) {
    for (size_t killed = 1; killed <= steps.size() + 1; ++killed) {
        SCOPED_TRACE(killed <= steps.size() ? "killed before step " + std::to_string(killed) + ", " + steps[killed - 1].string()
                                            : std::string("killed once the placing was done"));
        Restore();
        const testsupport::ChildOutcome outcome = testsupport::RunInChild({}, [&] {
            size_t step = 0;
            const StepOutcome placed = modScenario::PutRunInPlace([&](const fs::path&) {
                if (++step == killed) ::raise(SIGKILL);
                return 0;
            });
            ::raise(SIGKILL);
            return testsupport::StepOutcome{placed.ok, ""};
        });
        EXPECT_FALSE(outcome.finished);
        ExpectOneWholeRunAtStart(MarkWrittenBefore(killed));
        ExpectNextEvaluateWorks();
    }
}

// A journal of the placing that no placing wrote whole: the start-up keeps it aside with one box
// and does nothing from it. The last results stay whole and offered, the run's files stay at
// this start, nothing outside is followed, and Evaluate works at once.
TEST_F(RunPlacing, ADamagedJournalIsKeptAsideAndLosesNothing) {
    const fs::path mark = modScenario::PlacingMarkPath();
    testsupport::TempDir outside;
    testsupport::WriteFile(outside / "elsewhere", "data/TessarynScenarioRun.mdb\n");
    std::string longList;
    while (longList.size() <= (size_t(1) << 20)) longList += "Shape/RunGrid.shp\n";
    struct Case {
        const char* name;
        std::string text;
        bool runDatabaseGone = false;
        bool link = false;
    };
    const Case cases[] = {
        {"empty", ""},
        {"random bytes", std::string("\x8f\x01\xfe\n\t\x00zz\x7f", 9)},
        {"a line outside data and Shape", "Shape/RunGrid.shp\n../TessarynGeneral.mdb\ndata/TessarynScenarioRun.mdb\n"},
        {"only the database line, the run's database gone", "data/TessarynScenarioRun.mdb\n", true},
        {"only the database line", "data/TessarynScenarioRun.mdb\n"},
        {"a list of over 1 MB", longList},
        {"a link", "", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Restore();
        if (c.runDatabaseGone) fs::remove(modScenario::RunDatabasePath());
        if (c.link)
            fs::create_symlink(outside / "elsewhere", mark);
        else
            testsupport::WriteFile(mark, c.text);
        const Files before = testsupport::Snapshot(home.path());
        EXPECT_EQ(ShowOutcome(modCutShortWrites::CompleteCutShortWrites()), true);
        EXPECT_EQ(Working(), older) << "the last results whole";
        EXPECT_TRUE(modScenarioControls::ScenarioDatabaseExists()) << "Last Results offered";
        EXPECT_FALSE(fs::exists(fs::symlink_status(mark)));
        EXPECT_EQ(testsupport::ReadFile(outside / "elsewhere"), "data/TessarynScenarioRun.mdb\n");
        if (c.link) {
            EXPECT_TRUE(boxes.calls().empty()) << boxes.last();
        } else {
            ASSERT_EQ(boxes.calls().size(), 1u);
            const fs::path aside = mark.string() + ".damaged";
            EXPECT_EQ(boxes.calls()[0].title, "Database Error");
            EXPECT_EQ(boxes.last().rfind("The list " + Shown(mark) + " of the files an evaluation was putting in place "
                                         "is damaged, so nothing was done from it. It was kept as " + Shown(aside), 0),
                      0u)
                << boxes.last();
            EXPECT_EQ(testsupport::ReadFile(aside), c.text);
            fs::remove(aside);
            Files after = testsupport::Snapshot(home.path());
            after["data/TessarynScenarioRun.placing"] = c.text;
            EXPECT_EQ(after, before) << "every file kept";
        }
        boxes.clear();
        ExpectNextEvaluateWorks();
    }
}

// A damaged journal of the placing with every name it is kept aside under taken stays where it
// is, and the box says why and what to do; it named a rename of the run's database that was never
// tried.
TEST_F(RunPlacing, AJournalThatCannotBeKeptAsideIsToldWithoutARenameNeverTried) {
    const fs::path mark = modScenario::PlacingMarkPath();
    testsupport::WriteFile(mark, "not a journal");
    for (int n = 1; n <= 999; ++n)
        testsupport::WriteFile(mark.string() + (n == 1 ? std::string(".damaged") : ".damaged-" + std::to_string(n)), "kept");
    EXPECT_FALSE(ShowOutcome(modCutShortWrites::CompleteCutShortWrites()));
    ASSERT_EQ(boxes.calls().size(), 1u) << boxes.last();
    EXPECT_EQ(boxes.calls()[0].title, "Database Error");
    EXPECT_EQ(boxes.last().rfind("The list data/TessarynScenarioRun.placing of the files an evaluation was putting in "
                                 "place is damaged, so nothing was done from it, but it could not be kept aside, as "
                                 "data/TessarynScenarioRun.placing.damaged and every name up to "
                                 "data/TessarynScenarioRun.placing.damaged-999 is taken by a list kept aside before. It "
                                 "stays where it is",
                                 0),
              0u)
        << boxes.last();
    EXPECT_EQ(boxes.last().find("Could not put"), std::string::npos) << boxes.last();
    EXPECT_EQ(testsupport::ReadFile(mark), "not a journal");
    EXPECT_EQ(Working(), older) << "the last results as they were";
}

// The placing killed at each of its renames, and then its journal damaged before the next start:
// the journal no longer says which files moved, but a run set no longer whole beside the run's
// database shows that some had. Last Results is then never offered on a mix of the two runs (the
// older run's tactics paired with the newer run's units, say), and Evaluate works at once.
TEST_F(RunPlacing, ADamagedJournalAfterTheRenamesHadBegunOffersNoMix) {
    const fs::path mark = modScenario::PlacingMarkPath();
    size_t offered = 0, withdrawn = 0;
    for (auto killed = steps.begin() + kFirstRename; killed != steps.end(); ++killed) {
        SCOPED_TRACE("killed before " + killed->string() + ", the journal then damaged");
        Restore();
        ASSERT_TRUE(PlacingKilledAt(*killed));
        testsupport::WriteFile(mark, std::string("\x8f\x01\xfe\n\t\x00zz\x7f", 9));
        EXPECT_TRUE(ShowOutcome(modCutShortWrites::CompleteCutShortWrites()));
        ASSERT_EQ(boxes.calls().size(), 1u);
        EXPECT_EQ(boxes.calls()[0].title, "Database Error");
        EXPECT_FALSE(modScenario::PlacingPending());
        if (modScenarioControls::ScenarioDatabaseExists()) {
            ++offered;
            EXPECT_TRUE(Working() == older) << "Last Results offered on a mix of two runs";
        } else {
            ++withdrawn;
        }
        boxes.clear();
        ExpectNextEvaluateWorks();
    }
    EXPECT_GT(offered, 0u) << "killed before any rename, the last results stay offered";
    EXPECT_GT(withdrawn, 0u);
}

// The placing killed once its journal was whole, before its first rename, and then one of the
// run's files removed by someone else before the next start. A file the journal lists that has
// gone counts as placed only where its working name holds that very file (a set both runs have
// alike, a code page file): then the placing completes. Otherwise nothing moves, the journal is
// kept aside with one box, every file stays as it was and the last results stay whole and offered.
TEST_F(RunPlacing, ARunFileGoneAfterItsJournalIsWholeMovesNothing) {
    ASSERT_GT(steps.size(), kFirstRename);
    const fs::path firstRename = steps[kFirstRename];
    const fs::path mark = modScenario::PlacingMarkPath(), aside = mark.string() + ".damaged";
    size_t stopped = 0, completed = 0;
    for (const fs::path& gone : steps) {
        const std::string name = fs::relative(gone, home.path()).string();
        const bool database = gone == modScenario::RunDatabasePath();
        if (!database && !gone.filename().string().starts_with("Run")) continue;
        const std::string target = database ? "data/TessarynScenario.mdb" : "Shape/" + gone.filename().string().substr(3);
        const bool alike = older.count(target) && older.at(target) == ready.at(name);
        SCOPED_TRACE(name + " removed" + (alike ? ", the same bytes already at " + target : ""));
        Restore();
        ASSERT_TRUE(PlacingKilledAt(firstRename));
        ASSERT_TRUE(modScenario::PlacingPending()) << "the journal is whole";
        fs::remove(gone);
        const Files before = testsupport::Snapshot(home.path());
        EXPECT_TRUE(ShowOutcome(modCutShortWrites::CompleteCutShortWrites()));
        EXPECT_FALSE(modScenario::PlacingPending());
        EXPECT_TRUE(modScenarioControls::ScenarioDatabaseExists()) << "Last Results offered";
        if (alike) {
            ++completed;
            EXPECT_TRUE(Working() == newer) << "completed";
            EXPECT_TRUE(boxes.calls().empty()) << boxes.last();
        } else {
            ++stopped;
            EXPECT_TRUE(Working() == older) << "the last results whole";
            ASSERT_EQ(boxes.calls().size(), 1u);
            EXPECT_EQ(boxes.calls()[0].title, "Database Error");
            EXPECT_EQ(boxes.last().rfind("The list " + Shown(mark) + " of the files an evaluation was putting in place names " +
                                             Shown(gone) + ", which is gone without having become " + target +
                                             ", so nothing was done from it.",
                                         0),
                      0u)
                << boxes.last();
            EXPECT_EQ(testsupport::Changed(before, WithJournalPutBack("data/TessarynScenarioRun.placing")),
                      std::vector<std::string>{})
                << "every file kept";
            fs::remove(aside);
        }
        boxes.clear();
        ExpectNextEvaluateWorks();
    }
    EXPECT_GE(stopped, 4u) << "the database and the grid's files differ between the runs";
    EXPECT_GE(completed, 4u) << "the code page files are alike";
}

// Killed among its renames, a placing whose database then goes cannot make either run whole:
// its journal is kept aside and the working sets it had placed files of (files the two runs do
// not share) are removed, so that Last Results, which would show the older results on the newer
// cells, is not offered at this start or the next until Evaluate has run. The box says so; every
// other file stays as it was.
TEST_F(RunPlacing, AFileGoneAfterThePlacingBegunTakesLastResultsAwayUntilEvaluate) {
    struct Case {
        const char* name;
        std::string killedAt;
    };
    const Case cases[] = {{"killed after the first rename that changed a file", "Shape/RunGrid.shp"},
                          {"killed once the field's and the grid's files were placed", "Shape/RunSprayer.cpg"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto killed = RestoredAndKilledAt(c.killedAt);
        ASSERT_NE(killed, steps.end());
        fs::remove(modScenario::RunDatabasePath());
        const Files before = testsupport::Snapshot(home.path());
        std::set<std::string> sets;
        for (auto step = steps.begin(); step != killed; ++step) {
            const std::string working = "Shape/" + step->filename().string().substr(3);
            if (step->filename().string().starts_with("Run") && !fs::exists(*step) && older.at(working) != newer.at(working))
                sets.insert("Shape/" + step->stem().string().substr(3) + ".");
        }
        ASSERT_EQ(sets, std::set<std::string>{"Shape/Grid."}) << "the field's files are alike in both runs";
        ASSERT_FALSE(sets.empty());
        std::vector<std::string> removed;
        for (const auto& [name, bytes] : before)
            for (const std::string& set : sets)
                if (name.starts_with(set)) removed.push_back(name);

        EXPECT_TRUE(ShowOutcome(modCutShortWrites::CompleteCutShortWrites()));
        ASSERT_EQ(boxes.calls().size(), 1u);
        EXPECT_NE(boxes.last().find("names " + Shown(modScenario::RunDatabasePath()) + ", which is gone"),
                  std::string::npos)
            << boxes.last();
        EXPECT_NE(boxes.last().find("the last results were partly those of that evaluation: the sets they joined were "
                                    "removed, and Last Results is offered again once Evaluate has run."),
                  std::string::npos)
            << boxes.last();
        EXPECT_EQ(testsupport::Changed(before, WithJournalPutBack("data/TessarynScenarioRun.placing")), removed)
            << "only the sets the placing had begun to place went";
        for (const auto& [name, bytes] : Working())
            EXPECT_TRUE(older.count(name) && older.at(name) == bytes) << name << " is not the last results'";
        EXPECT_FALSE(modScenarioControls::ScenarioDatabaseExists()) << "Last Results offered on a mix of two runs";
        boxes.clear();

        EXPECT_TRUE(ShowOutcome(modCutShortWrites::CompleteCutShortWrites()));
        ASSERT_EQ(boxes.calls().size(), 1u) << "the next start says why Last Results is not offered";
        EXPECT_EQ(boxes.last().rfind("The last results are not whole: " + home.shape().string() + "/Grid.", 0), 0u)
            << boxes.last();
        EXPECT_NE(boxes.last().find("Last Results is offered again once Evaluate has run."), std::string::npos)
            << boxes.last();
        EXPECT_FALSE(modScenarioControls::ScenarioDatabaseExists()) << "Last Results offered at the next start";
        boxes.clear();
        ExpectNextEvaluateWorks();
        EXPECT_TRUE(modScenarioControls::ScenarioDatabaseExists());
    }
}

// The placing killed once its journal was whole, and then staged files of the run removed by
// anyone before the next start. A file found at its working name with the bytes it held before
// tells nothing of a rename: where only such files had gone, or the renames had reached only
// files both runs hold alike, nothing can have changed, and the last results stay whole and
// offered with a box that says so. Where only files alike in both runs had gone, the placing
// completes without a word.
TEST_F(RunPlacing, StagedFilesGoneWhereNothingCanHaveMovedLeaveOneWholeRunOffered) {
    struct Case {
        const char* name;
        const char* killedAt;
        std::function<bool(const std::string& runFile)> removed;
        bool completes;
    };
    const auto alike = [&](const std::string& runFile) {
        const std::string working = runFile == "data/TessarynScenarioRun.mdb" ? "data/TessarynScenario.mdb"
                                                                              : "Shape/" + runFile.substr(9);
        return older.count(working) && older.at(working) == ready.at(runFile);
    };
    const Case cases[] = {
        {"every staged file removed before any rename", "Shape/RunField.cpg", [](const std::string&) { return true; },
         false},
        {"only the code page and unchanged sets' files removed", "Shape/RunField.cpg", alike, true},
        {"the files alike in both runs renamed, then the run's database removed", "Shape/RunGrid.dbf",
         [](const std::string& runFile) { return runFile == "data/TessarynScenarioRun.mdb"; }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NE(RestoredAndKilledAt(c.killedAt), steps.end());
        ASSERT_TRUE(modScenario::PlacingPending()) << "the journal is whole";
        size_t gone = 0;
        for (const auto& [name, bytes] : ready)
            if ((name.starts_with("Shape/Run") || name == "data/TessarynScenarioRun.mdb") &&
                fs::exists(home.path() / name) && c.removed(name))
                gone += fs::remove(home.path() / name);
        ASSERT_GE(gone, 1u);
        EXPECT_TRUE(ShowOutcome(modCutShortWrites::CompleteCutShortWrites()));
        EXPECT_TRUE(Working() == (c.completes ? newer : older)) << "one whole run";
        EXPECT_TRUE(modScenarioControls::ScenarioDatabaseExists()) << "Last Results offered";
        if (c.completes) {
            EXPECT_TRUE(boxes.calls().empty()) << boxes.last();
        } else {
            ASSERT_EQ(boxes.calls().size(), 1u);
            EXPECT_NE(boxes.last().find(", so nothing was done from it."), std::string::npos) << boxes.last();
            EXPECT_NE(boxes.last().find("The last results were left as they were"), std::string::npos) << boxes.last();
            EXPECT_EQ(boxes.last().find("partly"), std::string::npos) << boxes.last();
            fs::remove(modScenario::PlacingMarkPath().string() + ".damaged");
        }
        boxes.clear();
        EXPECT_TRUE(ShowOutcome(modCutShortWrites::CompleteCutShortWrites()));
        EXPECT_TRUE(boxes.calls().empty()) << "told once: " << boxes.last();
        EXPECT_TRUE(modScenarioControls::ScenarioDatabaseExists()) << "Last Results offered at the next start";
        ExpectNextEvaluateWorks();
    }
}

// The placing killed before its first rename, and then a whole set of the run removed: its code
// page file, alike in both runs, is found at its working name, yet nothing was renamed. The box
// says the last results were left as they were, not that they are partly the run's.
TEST_F(RunPlacing, ARunSetGoneWholeBeforeThePlacingBegunLeavesTheLastResultsAsTheyWere) {
    ASSERT_GT(steps.size(), kFirstRename);
    ASSERT_TRUE(PlacingKilledAt(steps[kFirstRename]));
    ASSERT_EQ(ready.at("Shape/RunGrid.cpg"), older.at("Shape/Grid.cpg")) << "the code page files are alike";
    for (const char* extension : {".cpg", ".dbf", ".shp", ".shx"})
        fs::remove(home.shape() / ("RunGrid" + std::string(extension)));
    EXPECT_TRUE(ShowOutcome(modCutShortWrites::CompleteCutShortWrites()));
    ASSERT_EQ(boxes.calls().size(), 1u);
    EXPECT_NE(boxes.last().find("The last results were left as they were"), std::string::npos) << boxes.last();
    EXPECT_EQ(boxes.last().find("partly"), std::string::npos) << boxes.last();
    EXPECT_TRUE(Working() == older) << "the last results whole";
    EXPECT_TRUE(modScenarioControls::ScenarioDatabaseExists());
    boxes.clear();
    ExpectNextEvaluateWorks();
}

// The placing killed among its renames, and then a file it had already put in place removed
// from its working name, or the last results' database removed: the box says what is known. A
// file renamed was said to be "gone without having become" its working name; it had become it,
// and a later rename shows that it had. With the database gone the box said the last results were
// left as they were.
TEST_F(RunPlacing, AFileRemovedAfterItsRenameOrTheDatabaseRemovedIsToldAsItHappened) {
    const auto working = [&](const fs::path& run) {
        return run == modScenario::RunDatabasePath() ? Last() : run.parent_path() / run.filename().string().substr(3);
    };
    const auto changes = [&](const fs::path& run) {
        const std::string name = Shown(working(run));
        return !older.count(name) || older.at(name) != ready.at(Shown(run));
    };
    const auto renamed = [&](const fs::path& step) {
        return step == modScenario::RunDatabasePath() || step.filename().string().starts_with("Run");
    };
    size_t proven = 0, open = 0;
    for (size_t killed = kFirstRename + 2; killed <= steps.size(); ++killed) {
        // The renames made before the step the placing was killed at: the first and the last of
        // them removed from their working names.
        std::vector<size_t> made;
        for (size_t j = kFirstRename; j + 1 < killed; ++j)
            if (renamed(steps[j])) made.push_back(j);
        if (made.empty()) continue;
        for (const size_t j : std::set<size_t>{made.front(), made.back()}) {
            const fs::path run = steps[j], removed = working(run);
            SCOPED_TRACE("killed before " + Shown(steps[killed - 1]) + ", then " + Shown(removed) + " removed");
            Restore();
            ASSERT_FALSE(testsupport::RunInChild({}, [&] {
                             size_t step = 0;
                             modScenario::PutRunInPlace([&](const fs::path&) {
                                 if (++step == killed) ::raise(SIGKILL);
                                 return 0;
                             });
                             return testsupport::StepOutcome{false, ""};
                         }).finished);
            ASSERT_TRUE(fs::remove(removed));
            EXPECT_TRUE(ShowOutcome(modCutShortWrites::CompleteCutShortWrites()));
            ASSERT_EQ(boxes.calls().size(), 1u) << boxes.last();
            const std::string told = boxes.last();
            EXPECT_EQ(told.find("which is gone without having become"), std::string::npos) << told;
            const bool later = std::any_of(made.begin(), made.end(), [&](size_t k) { return k > j && changes(steps[k]); });
            const std::string clause = later ? ", which had become " + Shown(removed) + ", which has been removed since"
                                             : ", which is gone, and " + Shown(removed) + ", the name it was to take, is "
                                               "missing as well";
            EXPECT_NE(told.find("names " + Shown(run) + clause), std::string::npos) << told;
            (later ? proven : open) += 1;
            if (!fs::exists(Last())) { EXPECT_EQ(told.find("left as they were"), std::string::npos) << told; }
            EXPECT_FALSE(modScenarioControls::ScenarioDatabaseExists()) << "Last Results offered on a run not whole";
        }
    }
    EXPECT_GT(proven, 0u);
    EXPECT_GT(open, 0u);

    // Killed before its first rename, a run file then removed with the last results' database:
    // there are no last results to leave as they were.
    for (const char* gone : {"Shape/RunGrid.shp", "data/TessarynScenarioRun.mdb"}) {
        SCOPED_TRACE(std::string(gone) + " and the last results' database removed");
        ASSERT_NE(RestoredAndKilledAt("Shape/RunField.cpg"), steps.end());
        ASSERT_TRUE(fs::remove(home.path() / gone));
        ASSERT_TRUE(fs::remove(Last()));
        EXPECT_TRUE(ShowOutcome(modCutShortWrites::CompleteCutShortWrites()));
        ASSERT_EQ(boxes.calls().size(), 1u) << boxes.last();
        EXPECT_EQ(boxes.last().find("left as they were"), std::string::npos) << boxes.last();
        EXPECT_NE(boxes.last().find("There are no last results, as data/TessarynScenario.mdb is missing: Last Results is "
                                    "offered again once Evaluate has run."),
                  std::string::npos)
            << boxes.last();
        boxes.clear();
        ExpectNextEvaluateWorks();
    }
}

// A Save killed once its set's journal was whole, and then one of the files it staged removed
// before the next start: the user's set is never mixed with the new writing. One box says the
// list was kept aside and that the Save had changed no file, so what it staged was removed; the
// user's files stay byte-identical, and the next start has nothing to say.
TEST_F(RunPlacing, ASetFileGoneAfterItsJournalIsWholeMovesNothing) {
    ASSERT_TRUE(ShowOutcome(modScenario::PutRunInPlace()));
    boxes.clear();
    const fs::path set = home.shape() / "Weed_0_1", staging = PolygonSetWriter::TemporaryBase(set);
    for (const char* extension : {".shp", ".shx", ".dbf", ".cpg"}) {
        SCOPED_TRACE(std::string(extension) + " removed");
        const Files user = testsupport::Snapshot(home.path());
        ASSERT_TRUE(CopyKilledAt(home.shape() / "Unit_0_0", set, staging.string() + ".shp")) << "at its first rename";
        ASSERT_TRUE(fs::exists(SetJournalPath(set))) << "the journal is whole";
        const fs::path gone = staging.string() + extension;
        ASSERT_TRUE(fs::remove(gone));
        EXPECT_TRUE(ShowOutcome(modCutShortWrites::CompleteCutShortWrites()));
        if (std::string(extension) == ".cpg") {
            EXPECT_TRUE(boxes.calls().empty()) << "a code page file of the same bytes is there already: " << boxes.last();
            EXPECT_EQ(testsupport::ReadFile(set.string() + ".shp"), user.at("Shape/Unit_0_0.shp"));
            for (const char* back : {".shp", ".shx", ".dbf", ".cpg"})
                testsupport::WriteFile(set.string() + back, user.at("Shape/Weed_0_1" + std::string(back)));
            continue;
        }
        ASSERT_EQ(boxes.calls().size(), 1u);
        EXPECT_EQ(boxes.calls()[0].title, "GIS Error");
        const std::string shown = "Shape/Weed_0_1";
        EXPECT_EQ(boxes.last().rfind("Tessaryn was stopped while it saved the weed map of the set Weed_0_1. The list " + shown +
                                         ".placing of the files that Save was putting in place names " + shown + "~new" +
                                         extension + ", which is gone without having become " + shown + extension +
                                         ", so nothing was done from it. It was kept as " + shown +
                                         ".placing.damaged. The Save had changed no file: its set " + shown +
                                         " holds what its previous Save wrote.",
                                     0),
                  0u)
            << boxes.last();
        EXPECT_NE(boxes.last().find("What it had staged was removed."), std::string::npos) << boxes.last();
        boxes.clear();
        // The list kept aside is the user's to delete.
        EXPECT_TRUE(ShowOutcome(modCutShortWrites::CompleteCutShortWrites()));
        EXPECT_TRUE(boxes.calls().empty()) << boxes.last();
        Files after = testsupport::Snapshot(home.path());
        EXPECT_EQ(after.erase("Shape/Weed_0_1.placing.damaged"), 1u);
        EXPECT_EQ(after, user) << "the user's files byte-identical";
        fs::remove(SetJournalPath(set).string() + ".damaged");
    }
    EXPECT_TRUE(modScenarioControls::ScenarioDatabaseExists());
    ExpectNextEvaluateWorks();
}

// A Save killed once two of its set's files had taken their places, and then a later file it
// staged removed: the set holds files of two writings, and the box says so in place of saying
// it was left as it is. Nothing of the set moves; what the Save staged is the only copy of that
// writing and is kept in Shape/Kept with the list, but for a code page file whose bytes lie at
// its name already.
TEST_F(RunPlacing, ASetFileGoneAfterTheSaveBegunIsToldOf) {
    ASSERT_TRUE(ShowOutcome(modScenario::PutRunInPlace()));
    const fs::path set = home.shape() / "Weed_0_1", staging = PolygonSetWriter::TemporaryBase(set);
    ASSERT_TRUE(CopyKilledAt(home.shape() / "Unit_0_0", set, staging.string() + ".shx"));
    ASSERT_TRUE(fs::remove(staging.string() + ".shx"));
    const Files before = testsupport::Snapshot(home.path());
    EXPECT_TRUE(ShowOutcome(modCutShortWrites::CompleteCutShortWrites()));
    ASSERT_EQ(boxes.calls().size(), 1u);
    EXPECT_EQ(boxes.calls()[0].title, "GIS Error");
    for (const char* told : {"names Shape/Weed_0_1~new.shx, which is gone",
                             "Some of its files had already taken their places, so its set Shape/Weed_0_1 holds files "
                             "of two Saves",
                             "were kept in Shape/Kept/Weed_0_1, with the list: Weed_0_1~new.dbf and "
                             "Weed_0_1.placing.damaged.",
                             "Shape/Weed_0_1~new.cpg was removed, as the name it was to take holds the same bytes."})
        EXPECT_NE(boxes.last().find(told), std::string::npos) << told << "\n" << boxes.last();
    EXPECT_EQ(boxes.last().find("was left as it is"), std::string::npos) << boxes.last();
    Files expected = before;
    expected["Shape/Kept/Weed_0_1/Weed_0_1~new.dbf"] = before.at("Shape/Weed_0_1~new.dbf");
    expected["Shape/Kept/Weed_0_1/Weed_0_1.placing.damaged"] = before.at("Shape/Weed_0_1.placing");
    ASSERT_EQ(before.at("Shape/Weed_0_1~new.cpg"), before.at("Shape/Weed_0_1.cpg"));
    for (const char* moved : {"Shape/Weed_0_1~new.dbf", "Shape/Weed_0_1~new.cpg", "Shape/Weed_0_1.placing"})
        expected.erase(moved);
    EXPECT_EQ(testsupport::Changed(expected, testsupport::Snapshot(home.path())), std::vector<std::string>{});
}

// An Evaluate killed while it copied a set under the run's names leaves that set's journal: the
// run was never placed, so the next start clears it with the rest of the run, and nothing of it
// stays for the session.
TEST_F(RunPlacing, ARunKilledWhileCopyingASetIsClearedAtTheNextStart) {
    ASSERT_TRUE(CopyKilledAt(home.shape() / "Weed_0_1", home.shape() / "RunWeed", home.shape() / "RunWeed~new.shx"))
        << "at its second rename";
    ASSERT_TRUE(fs::exists(SetJournalPath(home.shape() / "RunWeed")));
    ASSERT_EQ(testsupport::ReadFile(home.shape() / "RunWeed.shp"), testsupport::ReadFile(home.shape() / "Weed_0_1.shp"))
        << "killed after the first rename";
    EXPECT_TRUE(ShowOutcome(modCutShortWrites::CompleteCutShortWrites()));
    EXPECT_TRUE(boxes.calls().empty()) << boxes.last();
    for (const auto& [name, bytes] : testsupport::Snapshot(home.path()))
        EXPECT_FALSE(name.starts_with("Shape/Run") || name.starts_with("data/TessarynScenarioRun")) << name << " stayed";
    EXPECT_EQ(Working(), older);
    EXPECT_TRUE(modScenarioControls::ScenarioDatabaseExists());
    ExpectNextEvaluateWorks();
}

// Beside a damaged journal the run's plain files stay for this start, but a folder at a name the
// run stages under is kept aside at once: Evaluate, which writes under that name, works at once.
TEST_F(RunPlacing, AFolderAtARunsStagingNameBesideADamagedJournalDoesNotStopEvaluate) {
    testsupport::WriteFile(modScenario::PlacingMarkPath(), "not a journal");
    const fs::path folder = home.shape() / "RunWeed~new.shp";
    fs::create_directories(folder);
    testsupport::WriteFile(folder / "note.txt", "kept");
    EXPECT_TRUE(ShowOutcome(modCutShortWrites::CompleteCutShortWrites()));
    ASSERT_EQ(boxes.calls().size(), 2u) << "the journal kept aside, the folder kept aside: " << boxes.last();
    EXPECT_EQ(testsupport::ReadFile(folder.string() + ".stray/note.txt"), "kept");
    EXPECT_TRUE(fs::exists(modScenario::RunDatabasePath())) << "the run's own files stay for this start";
    boxes.clear();
    ExpectNextEvaluateWorks();
}

// Last Results is offered only while the last results are whole, and says why not otherwise: a
// working set's file gone (a damaged journal kept aside may have left it so) or a placing pending.
TEST_F(RunPlacing, LastResultsAreOfferedOnlyWhileWhole) {
    EXPECT_TRUE(modScenarioControls::ScenarioDatabaseExists());
    EXPECT_EQ(modScenarioControls::LastResultsNotWhole(), "");
    const fs::path gone = home.shape() / "Field.dbf";
    const std::string bytes = testsupport::ReadFile(gone);
    fs::remove(gone);
    EXPECT_FALSE(modScenarioControls::ScenarioDatabaseExists());
    EXPECT_EQ(modScenarioControls::LastResultsNotWhole(),
              "The last results are not whole: " + gone.string() + " is missing. Run Evaluate again.");
    testsupport::WriteFile(gone, bytes);
    testsupport::WriteFile(modScenario::PlacingMarkPath(), "");
    EXPECT_FALSE(modScenarioControls::ScenarioDatabaseExists());
    EXPECT_NE(modScenarioControls::LastResultsNotWhole().find("being put in place"), std::string::npos);
    fs::remove(modScenario::PlacingMarkPath());
    fs::remove(home.data() / "TessarynScenario.mdb");
    EXPECT_EQ(modScenarioControls::LastResultsNotWhole(), "") << "no results: nothing to explain";
}

// A placing renames its mark into place as a file of its own: a link or a folder left under the
// mark's name is none, and the last results stay shown; a link there is replaced by the next
// placing's mark, never written through.
TEST_F(RunPlacing, ALinkOrAFolderAtTheMarksNameIsNoPlacing) {
    ASSERT_TRUE(ShowOutcome(modScenario::PutRunInPlace()));
    const fs::path mark = modScenario::PlacingMarkPath();
    testsupport::TempDir outside;
    const fs::path victim = outside.path() / "victim";
    testsupport::WriteFile(victim, "someone else's file");
    struct Case {
        const char* name;
        std::function<void()> plant;
        bool placedAfter;
    };
    const Case cases[] = {
        {"a link to a file", [&] { fs::create_symlink(victim, mark); }, true},
        {"a link to nothing", [&] { fs::create_symlink(outside.path() / "nothing", mark); }, true},
        {"a folder", [&] { fs::create_directories(mark / "held"); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.plant();
        EXPECT_FALSE(modScenario::PlacingPending());
        EXPECT_TRUE(modScenarioControls::ScenarioDatabaseExists());
        EXPECT_TRUE(ShowOutcome(modScenario::CompletePlacing())) << boxes.last();
        if (c.placedAfter) ExpectNextEvaluateWorks();
        EXPECT_EQ(testsupport::ReadFile(victim), "someone else's file");
        fs::remove_all(mark);
        boxes.clear();
    }
}

}  // namespace
