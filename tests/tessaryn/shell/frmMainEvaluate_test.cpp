/*
 * Drives the scenario window's Evaluate command from the button press to the results window, with
 * real workspace files in a temporary home and doubles for the slow or modal parts. A test
 * arranges flags and files, calls Evaluate(), which returns once the whole run is over, and then
 * checks message boxes, counters, databases and control states. During the press, control passes
 * through the yield hook, then Run() in the model's place, then the results double. These share
 * the fixture's counters and flags, so a test with several presses has to clear or account for
 * what earlier ones left. Whatever belongs to the window is installed again after a Restart().
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QPainter>
#include <QPixmap>
#include <QTest>
#include <cstdlib>

#include "FaultInjection.h"
#include "ScenarioWindowFixture.h"
#include "ScenarioWorkspace.h"
#include "SmallRunResults.h"
#include "platform/db/db.h"
#include "platform/forms/EventQueue.h"
#include "tessaryn/model/SetUp_ScenarioAndTactics.h"
#include "tessaryn/results/frmResults.h"
#include "tessaryn/shell/frmProgress.h"

namespace {

namespace fs = std::filesystem;
using namespace shelltest;
using testsupport::ReadFile;
using testsupport::Sqlite3;
using testsupport::WriteFile;

// Counts the map window's openings, so a test sees that an Edit did not start.
class CountingMap : public MapWindow {
public:
    // Counts the call before anything could be shown, so an Edit is noticed even if its window
    // never opens. The outcome returned is a default one.
    MapOutcome setEditType(modWorkspace::WorkspaceState&, int16_t, bool, const ScenarioListPositions&) override {
        ++prepared;
        return {};
    }
    bool ShowModal(QWidget&) override { return false; }
    int prepared = 0;
};

// The scenario window over the small workspace of the scenario writer's tests (a field of 24
// grid cells of 10 ft, its second weed map and a 20 by 30 ft sprayer grid chosen), with the
// model run and the results window played by the test. The model double writes the small
// run's result tables into the scenario database, so that reading them back succeeds.
class EvaluateCommand : public ScenarioWindow {
protected:
    // The workspace must be on disk before Start(), and the doubles go into the window that
    // Start() makes. A fatal failure here makes GoogleTest skip the test body, so no test runs on
    // a window whose Evaluate is disabled.
    void SetUp() override {
        ScenarioWindow::SetUp();
        WriteSmallWorkspace();
        Start();
        ASSERT_TRUE(Enabled("RunCommand"));
        ASSERT_TRUE(recorder.calls().empty()) << recorder.last();
        InstallDoubles();
        // The increment stands left of the ||, so each yield is counted even when
        // cancelWhileWriting decides. With cancelAt 1 the first yield takes yields from 0 to 1 and
        // matches; with cancelAt 0 no yield matches, as the count is at least 1 by then.
        // Progress() is tested because Cancel() needs the dialog.
        forms::SetYieldHook([this] {
            // Cancel pressed at that yield, or once the scenario's tables are being written.
            if ((++yields == cancelAt || (cancelWhileWriting && S().ScenarioDbConnection)) && Progress()) Cancel();
        });
    }
    void TearDown() override {
        ScenarioWindow::TearDown();
    }

    // The model run and the results window played by the test.
    void InstallDoubles() {
        // Tests that press Evaluate or Last Results after a Restart() call this again first, so
        // that results and the model run belong to the window now in use.
        results = &InstallResults();
        window->SetModelRun([this](const CancelToken& cancel, const fs::path& scenarioDb) { return Run(cancel, scenarioDb); });
    }

    // Stands in for the model. What the run was given is recorded on entry, before whileRunning
    // may press Cancel or overwrite the databases, so modelFresh and scenarioRows describe the
    // start of the run. The result tables are written even after a cancel or for a failed outcome;
    // a window that then shows nothing does so by its own decision, not for want of results.
    ModelRunOutcome Run(const CancelToken& cancel, const fs::path& scenarioDb) {
        ++runs;
        // The address of the caller's token, not a copy, so a Cancel pressed during the run can be
        // seen through it. It is read only from whileRunning, while that run is still on the
        // stack.
        runCancel = &cancel;
        EXPECT_EQ(scenarioDb, home.data() / "TessarynScenarioRun.mdb") << "the run's own copy";
        modelFresh = ReadFile(ModelDb()) == ReadFile(home.data() / "TessarynDemoCorn.mdb");
        // Kept as the text the query prints, so one row reads "1\n".
        scenarioRows = Sqlite3(scenarioDb, "SELECT count(*) FROM UserScenario");
        if (whileRunning) whileRunning();
        if (writeResults) scenariotest::WriteSmallRunResults(scenarioDb);
        return outcome;
    }

    // Resets yields so that cancelAt counts from this press; runs is left to add up over a test's
    // presses. The click is handled before click() returns, so checks can follow directly. A
    // disabled button ignores click(), and then nothing runs at all.
    void Evaluate() {
        yields = 0;
        Command("RunCommand")->click();
    }
    fs::path ModelDb() const { return home.data() / "TessarynModel.mdb"; }
    fs::path ScenarioDb() const { return home.data() / "TessarynScenario.mdb"; }
    // Looked up by object name at each call, since the dialog exists only for the length of a run;
    // null means that no progress window is there.
    QDialog* Progress() const { return window->findChild<QDialog*>("frmProgress"); }
    // Needs an existing progress window, so it is called from within a run or after a test of
    // Progress().
    void Cancel() const { Progress()->findChild<QPushButton*>("CancelCommand")->click(); }
    // In the order the boxes were shown, so comparing with a list checks number and order at once.
    std::vector<std::string> Titles() const {
        std::vector<std::string> titles;
        for (const forms::MessageBoxCall& call : recorder.calls()) titles.push_back(call.title);
        return titles;
    }

    const CancelToken* runCancel = nullptr;  // the token the last model run was given
    ResultsDouble* results = nullptr;
    int runs = 0;
    int yields = 0;
    // Counted from 1 within one press of Evaluate; 0 lets the run go on uncancelled. It stays set
    // for later presses until a test changes it.
    int cancelAt = 0;
    bool cancelWhileWriting = false;
    bool modelFresh = false;
    std::string scenarioRows;
    // When false the run still returns its outcome, but the scenario database lacks the result
    // tables, so reading them back fails.
    bool writeResults = true;
    ModelRunOutcome outcome;
    // Called in the middle of Run(), while the window is still inside the click: the place to look
    // at or act on a run in progress. It stays set for later runs until it is cleared.
    std::function<void()> whileRunning;
};

// A whole run without trouble, watched at three points: during the model, while the results are
// shown, and after the return. A second run then checks that the first left nothing that hinders
// it.
TEST_F(EvaluateCommand, RunsThroughTheScenarioTheModelAndTheResults) {
    window->show();
    Box("ScenarioText")->setText("Evaluated");
    // Bytes that are no database: if Evaluate did not copy the model's database anew, modelFresh
    // would come out false.
    WriteFile(ModelDb(), "left by an earlier run");
    const std::vector<std::string> controls = {"RunCommand", "EditFieldCommand", "EditWeedCommand", "PopCombo",
                                               "FieldCombo", "QuitCommand", "CommandOptions", "PriceText"};
    // Captures the test's locals by reference, which holds because it runs only inside the
    // Evaluate() calls below. The ASSERT in it leaves just this lambda, not the test.
    whileRunning = [&] {
        ASSERT_NE(Progress(), nullptr);
        EXPECT_TRUE(Progress()->isVisible());
        EXPECT_TRUE(Progress()->isEnabled()) << "its Cancel stays usable";
        EXPECT_EQ(Progress()->parentWidget(), window.get());
        EXPECT_TRUE(window->Running());
        EXPECT_TRUE(window->isEnabled());
        for (const std::string& name : controls) EXPECT_FALSE(Enabled(name.c_str())) << name;
        // Only when the environment names a folder. Grabbing the window does not include the
        // separate dialog, so its picture is painted over the centre: a 300 pixel wide dialog on
        // an 800 pixel wide window starts at x = 250. The painter has to end before the pixmap is
        // saved.
        if (const char* folder = std::getenv("SCREENSHOT_DIR")) {
            QPixmap shot = window->grab();
            QPainter painter(&shot);
            const QPixmap progress = Progress()->grab();
            painter.drawPixmap((shot.width() - progress.width()) / 2, (shot.height() - progress.height()) / 2, progress);
            painter.end();
            EXPECT_TRUE(shot.save(QString::fromLocal8Bit(folder) + "/frmMain_running.png"));
        }
    };
    // Spoils the model's database while the results are open. The later comparison with
    // TessarynDemoCorn.mdb can then hold only if the copy is made again after the results window
    // has closed, not merely before the run.
    results->whileShown = [&] {
        EXPECT_FALSE(Progress()->isVisible()) << "hidden before the results window opens";
        EXPECT_TRUE(window->Running());
        WriteFile(ModelDb(), "used by the run");
    };
    // Disabled before the first run, so finding it enabled afterwards is the work of this run.
    ASSERT_FALSE(Enabled("CommandLast"));

    Evaluate();
    EXPECT_TRUE(recorder.calls().empty()) << recorder.last();
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(modelFresh) << "the run starts on a fresh copy of the model's database";
    EXPECT_EQ(scenarioRows, "1\n") << "the scenario was written before the run";
    EXPECT_EQ(results->calls, (std::vector<std::string>{"Initialize with 2 strategies", "ShowModal"}));
    EXPECT_EQ(S().LoadedScenario.ScenarioName, "Evaluated");
    EXPECT_TRUE(ReadFile(ModelDb()) == ReadFile(home.data() / "TessarynDemoCorn.mdb")) << "renewed after the results";
    EXPECT_NE(ReadFile(Ini()).find("ScenarioName=Evaluated\n"), std::string::npos);
    EXPECT_EQ(Progress(), nullptr);
    EXPECT_FALSE(window->Running());
    for (const std::string& name : controls) EXPECT_TRUE(Enabled(name.c_str())) << name;
    EXPECT_TRUE(Enabled("CommandLast")) << "the results are there, whichever way their window was left";

    // The first run left the results double at its default answer; this one answers with a new
    // scenario, and Last Results has to be enabled either way.
    results->newScenario = true;
    Evaluate();
    EXPECT_EQ(runs, 2);
    EXPECT_TRUE(Enabled("CommandLast"));
    EXPECT_TRUE(recorder.calls().empty()) << recorder.last();
}

// A working set file changed by anyone since the start, after Evaluate placed it: Last Results,
// pressed, shows nothing, says in one box which file is not the one the run placed, and stays
// withdrawn with its tip saying why until Evaluate has run again.
TEST_F(EvaluateCommand, LastResultsPressedAfterAWorkingSetFileChangedSaysWhyAndIsWithdrawn) {
    results->newScenario = true;
    Evaluate();
    ASSERT_TRUE(recorder.calls().empty()) << recorder.last();
    // The change is made between two sessions' uses of the results: the button is enabled at the
    // start and the damage is found only on the press.
    Restart();
    InstallDoubles();
    ASSERT_TRUE(Enabled("CommandLast"));
    const fs::path grid = home.shape() / "Grid.dbf";
    std::string bytes = ReadFile(grid);
    // Flips the lowest bit of the middle byte, 0x20 becoming 0x21 for instance. The length stays
    // the same, so a comparison of file sizes would not notice the change.
    bytes[bytes.size() / 2] ^= 1;
    WriteFile(grid, bytes);

    Command("CommandLast")->click();
    const std::string notWhole =
        "The last results are not whole: " + grid.string() + " is not the file their evaluation put in place. Run Evaluate again.";
    ASSERT_EQ(recorder.calls().size(), 1u) << recorder.last();
    EXPECT_EQ(recorder.calls()[0].text, notWhole);
    EXPECT_EQ(recorder.calls()[0].title, "Scenario Error");
    EXPECT_EQ(recorder.calls()[0].icon, forms::Icon::Exclamation);
    EXPECT_TRUE(results->calls.empty()) << "nothing shown";
    EXPECT_FALSE(Enabled("CommandLast"));
    EXPECT_EQ(Command("CommandLast")->toolTip().toStdString(), notWhole);
    // Moving the field selection away and back makes the window refresh its controls with the same
    // field chosen. The refusal must outlast that, or the button would come back with the damaged
    // set still in place.
    const int field = List("FieldCombo")->currentIndex();
    List("FieldCombo")->setCurrentIndex(0);
    List("FieldCombo")->setCurrentIndex(field);
    EXPECT_FALSE(Enabled("CommandLast")) << "at the next refresh";

    recorder.clear();
    Evaluate();
    EXPECT_TRUE(recorder.calls().empty()) << recorder.last();
    EXPECT_TRUE(Enabled("CommandLast"));
    EXPECT_EQ(Command("CommandLast")->toolTip(), "");
}

// One Return key must start one run, not one for the focused button and another for the window's
// handling of the key.
TEST_F(EvaluateCommand, EnterOnTheFocusedEvaluateRunsOnce) {
    window->show();
    // Qt reports a focus widget only for the active window, so the window is shown and made active
    // before the focus is set and checked.
    QApplication::setActiveWindow(window.get());
    Command("RunCommand")->setFocus(Qt::TabFocusReason);
    ASSERT_EQ(QApplication::focusWidget(), Command("RunCommand"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_TRUE(recorder.calls().empty()) << recorder.last();
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(results->calls, (std::vector<std::string>{"Initialize with 2 strategies", "ShowModal"}));
}

// Reads the results back through the real results window instead of the double, to check that the
// tables written by the run reach its grid.
TEST_F(EvaluateCommand, TheResultsWindowShowsTheRunsResults) {
    // Takes the double's place in the window; results is not used in this test from here on.
    window->SetResultsWindow(std::make_unique<ScenarioResultsWindow>(window->Workspace()));
    std::string summary;
    // Plays the user in place of the modal loop. The grid is read before New Scenario is clicked,
    // while the window is sure to be there, and the value is checked after Evaluate() has
    // returned.
    forms::SetModalHandler([&](QWidget& shown) {
        modals.push_back(shown.objectName().toStdString());
        EXPECT_EQ(shown.parentWidget(), window.get());
        EXPECT_EQ(Progress()->isVisible(), false);
        summary = shown.findChild<ResultGrid*>("ResultsGrid")->TextMatrix(0, 1);
        shown.findChild<QPushButton*>("NewCommand")->click();
        return 0;
    });
    ASSERT_FALSE(Enabled("CommandLast"));
    Evaluate();
    EXPECT_TRUE(recorder.calls().empty()) << recorder.last();
    EXPECT_EQ(modals.back(), "frmResults");
    EXPECT_EQ(summary, "Uniform");
    EXPECT_TRUE(Enabled("CommandLast")) << "New Scenario";
}

// The close box gives no answer by a button, yet the results exist all the same and can be opened
// again. The handler stays installed, so the window that Last Results opens is closed in the same
// way.
TEST_F(EvaluateCommand, ClosingTheResultsWindowByItsCloseBoxLeavesLastResultsEnabled) {
    window->SetResultsWindow(std::make_unique<ScenarioResultsWindow>(window->Workspace()));
    forms::SetModalHandler([&](QWidget& shown) {
        modals.push_back(shown.objectName().toStdString());
        EXPECT_TRUE(shown.close());
        return 0;
    });
    ASSERT_FALSE(Enabled("CommandLast"));
    Evaluate();
    EXPECT_TRUE(recorder.calls().empty()) << recorder.last();
    EXPECT_EQ(modals.back(), "frmResults");
    EXPECT_TRUE(Enabled("CommandLast"));
    Command("CommandLast")->click();
    EXPECT_EQ(modals.back(), "frmResults");
    EXPECT_TRUE(Enabled("CommandLast"));
    EXPECT_TRUE(recorder.calls().empty()) << recorder.last();
}

// Until a run has completed and its results were read back, Last Results shows the run before:
// its rows, over the working sets of that run.
TEST_F(EvaluateCommand, ARunThatDoesNotCompleteKeepsTheLastResults) {
    Box("ScenarioText")->setText("Completed");
    results->newScenario = true;
    Evaluate();
    ASSERT_EQ(results->calls.size(), 2u);
    ASSERT_TRUE(recorder.calls().empty()) << recorder.last();
    const std::string rows = LastResultRows();
    const auto sets = WorkingSets();
    ASSERT_NE(rows.find("|Completed|"), std::string::npos) << rows;
    // Without this an empty listing would compare equal to another empty one, and the checks for
    // unchanged sets below would prove nothing.
    ASSERT_TRUE(sets.count("Grid.shp"));
    const auto names = testsupport::FileNames(home.path());

    // The runs below would write other rows and another model grid.
    Box("ScenarioText")->setText("Interrupted");
    S().CurrentScenario.GridDivide = 5;
    const fs::path templateDb = home.data() / "TessarynScenarioTemplate.mdb";
    const std::string templateBytes = ReadFile(templateDb);
    // field and unit refer into the window's own state. They hold for the whole test because it
    // never restarts the window, and the tactic case writes through unit.
    FieldRecord& field = S().Fields[0];
    // The index is signed and is cast to size_t below; a negative one would turn into a huge
    // subscript.
    ASSERT_GE(field.Units_Selected, 0);
    UnitPolyRecord& unit = field.Units[static_cast<size_t>(field.Units_Selected)].Polys[1];
    const int16_t tactic = unit.TacticId;
    struct Case {
        const char* name;
        std::function<void()> arrange;
        std::vector<std::string> titles;  // of the boxes the run shows
        int ends = 0;                     // the program's end after a model error
    };
    // The cases set only what the end of the loop puts back: a new case that touches another flag
    // or file needs its own undo there. The titles list the boxes in order; a cancel expects none.
    // The cut template is the first half of the real file, so it exists but is not a whole
    // database.
    const Case cases[] = {
        {"Cancel during the model run", [&] { whileRunning = [&] { Cancel(); }; }, {}},
        {"the progress window's close box during the model run",
         [&] { whileRunning = [&] { EXPECT_FALSE(Progress()->close()); }; }, {}},
        {"Cancel while the scenario's tables are written", [&] { cancelWhileWriting = true; }, {}},
        {"a model error", [&] { outcome = {ModelRunOutcome::Kind::Failed, "Error in Subroutine Run Tessaryn\r\n"}; },
         {QCoreApplication::applicationName().toStdString()}, 1},
        {"results that cannot be read", [&] { writeResults = false; }, {"Database Error", "Scenario Error"}},
        // Refused before anything is written, as the tactic dialog offers only the model's tactics.
        {"a unit whose tactic the model does not have",
         [&] { unit.TacticId = S().TacticTableCount; },
         {"Management Units Error"}},
        {"a cut template", [&] { WriteFile(templateDb, templateBytes.substr(0, templateBytes.size() / 2)); },
         {"Database Error", "Database Error"}},
        {"a model database that cannot be renewed",
         [&] { fs::rename(home.data() / "TessarynDemoCorn.mdb", home.data() / "moved.mdb"); }, {"Database Error"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        recorder.clear();
        results->calls.clear();
        ends = 0;
        c.arrange();
        Evaluate();
        EXPECT_EQ(Titles(), c.titles) << recorder.last();
        EXPECT_TRUE(results->calls.empty());
        EXPECT_EQ(ends, c.ends);

        // Compared before Last Results is pressed, so that the press cannot have repaired or
        // changed anything first.
        EXPECT_EQ(LastResultRows(), rows);
        EXPECT_EQ(testsupport::Changed(sets, WorkingSets()), std::vector<std::string>{});
        ASSERT_TRUE(Enabled("CommandLast"));
        Command("CommandLast")->click();
        EXPECT_EQ(results->calls, (std::vector<std::string>{"Initialize with 2 strategies", "ShowModal"}));
        // The scenario text still says Interrupted, so this name can only come from the database
        // of the completed run.
        EXPECT_EQ(S().LoadedScenario.ScenarioName, "Completed");

        // Undoes each possible arrangement, whichever case ran, so the cases do not depend on
        // their order.
        whileRunning = nullptr;
        cancelWhileWriting = false;
        outcome = {};
        writeResults = true;
        WriteFile(templateDb, templateBytes);
        // Has to come before the file names are compared: moved.mdb would count as an extra file
        // and TessarynDemoCorn.mdb as a missing one.
        if (fs::exists(home.data() / "moved.mdb")) fs::rename(home.data() / "moved.mdb", home.data() / "TessarynDemoCorn.mdb");
        unit.TacticId = tactic;
        EXPECT_EQ(testsupport::FileNames(home.path()), names) << "no file of the run left";
    }

    // A run that completes takes their place.
    recorder.clear();
    // Runs with the same changed text and grid size as the cases did. That rows and grid now
    // differ shows that those runs would have been noticed, had they replaced anything.
    Evaluate();
    EXPECT_TRUE(recorder.calls().empty()) << recorder.last();
    EXPECT_NE(LastResultRows().find("|Interrupted|"), std::string::npos);
    EXPECT_NE(WorkingSets().at("Grid.shp"), sets.at("Grid.shp"));
    EXPECT_EQ(testsupport::FileNames(home.path()), names);
}

// What a run cut short by a crash left under the run's names is never read as results, and the
// next run writes its own in their place.
TEST_F(EvaluateCommand, WhatACrashedRunLeftIsNeverTakenForResults) {
    Box("ScenarioText")->setText("Completed");
    Evaluate();
    ASSERT_TRUE(recorder.calls().empty()) << recorder.last();
    const std::string rows = LastResultRows();
    const auto sets = WorkingSets();
    const auto names = testsupport::FileNames(home.path());
    const fs::path run = home.data() / "TessarynScenarioRun.mdb";
    // A readable database with another scenario name is harder to tell from real results than a
    // damaged one: if it were ever opened, the name Crashed would show up.
    fs::copy_file(ScenarioDb(), run);
    {
        // The inner scope ends the connection before the journal file is placed beside the
        // database. SQLite takes a file of that name for the database's rollback journal.
        db::Connection crashed;
        crashed.Open(run);
        crashed.Execute("UPDATE UserScenario SET ScenarioName = 'Crashed'");
    }
    WriteFile(run.string() + "-journal", "cut short");
    for (const char* name : {"RunGrid.shp", "RunGrid.dbf", "RunUnit.shp", "RunGridTmp.shx"})
        WriteFile(home.shape() / name, "cut short");

    Restart();
    InstallDoubles();
    ASSERT_TRUE(Enabled("CommandLast"));
    Command("CommandLast")->click();
    EXPECT_TRUE(recorder.calls().empty()) << recorder.last();
    EXPECT_EQ(S().LoadedScenario.ScenarioName, "Completed");
    EXPECT_EQ(LastResultRows(), rows);
    // The only differences are the four files planted above; Last Results neither used nor removed
    // them, and the sets it shows are not in the list.
    EXPECT_EQ(testsupport::Changed(sets, WorkingSets()),
              (std::vector<std::string>{"RunGrid.dbf", "RunGrid.shp", "RunGridTmp.shx", "RunUnit.shp"}))
        << "the last results' sets as they were";

    Box("ScenarioText")->setText("Next");
    Evaluate();
    EXPECT_TRUE(recorder.calls().empty()) << recorder.last();
    EXPECT_NE(LastResultRows().find("|Next|"), std::string::npos);
    // An empty list means two things here: the planted Run files are gone, and the same scenario
    // data gives the same sets byte for byte.
    EXPECT_EQ(testsupport::Changed(sets, WorkingSets()), std::vector<std::string>{}) << "the same sets, written anew";
    EXPECT_EQ(testsupport::FileNames(home.path()), names);
}

TEST_F(EvaluateCommand, TheGridChecksStopTheRunWithTheirMessage) {
    // A run that passes the checks is cancelled at once, before the scenario is written.
    cancelAt = 1;
    // width and length are the sprayer cell's sides in feet, g the grid cell's side in feet, acres
    // the field's size and maximum the largest number of grid cells allowed.
    struct Case {
        const char* name;
        double width, length;
        int16_t g;
        double acres;
        int32_t maximum;
        const char* title;  // nullptr: the run starts
    };
    // Sides must be whole multiples of the grid cell: 35 by 75 fails with 10 but is 7 by 15 cells
    // of 5. Halves round to the even number, so 34.5 gives 34 and 35.5 gives 36, both multiples of
    // 2. 9.5 would round to 10, yet is refused as smaller than the cell. The number of cells is
    // acres times 43560 over g squared: 10 acres at 10 ft make 4356. The 2 ft rows use 0.1 acre
    // (1089 cells), as 0.5 acre would make 5445 and break the other limit.
    const Case cases[] = {
        {"35 by 75 ft, 10 ft cells", 35, 75, 10, 0.5, 4356, "Sprayer Cell Size Error"},
        {"35 by 75 ft, 5 ft cells", 35, 75, 5, 0.5, 4356, nullptr},
        {"sides equal to the cell", 10, 10, 10, 0.5, 4356, nullptr},
        {"width below the cell", 9.5, 30, 10, 0.5, 4356, "Sprayer Cell Size Error"},
        {"34.5 rounds to 34", 34.5, 76, 2, 0.1, 4356, nullptr},
        {"35.5 rounds to 36", 35.5, 76, 2, 0.1, 4356, nullptr},
        {"35 is odd", 35, 76, 2, 0.1, 4356, "Sprayer Cell Size Error"},
        {"4356 cells of at most 4356", 20, 30, 10, 10, 4356, nullptr},
        {"4356 cells of at most 3000", 20, 30, 10, 10, 3000, "Grid Cell Size Error"},
        {"cell size 0", 20, 30, 0, 0.5, 4356, "Grid Cell Size Error"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        recorder.clear();
        FieldRecord& field = S().Fields[0];
        field.Size = c.acres;
        field.Sprayers[0].CellWidth = c.width;
        field.Sprayers[0].CellLength = c.length;
        // Each grid is saved as the map window saves it (under the grid settings it was drawn
        // with), its set then holding its cells: only the grid settings refuse it.
        S().CurrentScenario.GridDivide = 10;
        ASSERT_TRUE(ShowOutcome(
            modGrids::WriteSprayerGrid(S(), "Sprayer_0_0", c.width, c.length, 0, map::Rectangle(0.5, 39.5, 59.5, 0.5))));
        // Set only after the sprayer grid has been saved under 10 ft cells; set earlier, they
        // would also change the conditions under which the grid is written.
        S().CurrentScenario.GridDivide = c.g;
        S().CurrentScenario.PatchGridMax = c.maximum;
        // Removed so that finding it again proves that this press wrote it, even when the checks
        // then refuse the run.
        fs::remove(Ini());
        Evaluate();
        EXPECT_TRUE(fs::exists(Ini())) << "the workspace is written first";
        if (c.title) {
            ASSERT_EQ(recorder.calls().size(), 1u);
            EXPECT_EQ(recorder.calls()[0].title, c.title);
            EXPECT_EQ(recorder.calls()[0].icon, forms::Icon::Exclamation);
            EXPECT_EQ(yields, 0) << "no progress window";
        } else {
            EXPECT_TRUE(recorder.calls().empty()) << recorder.last();
            EXPECT_EQ(yields, 1);
        }
        EXPECT_EQ(runs, 0);
        EXPECT_FALSE(fs::exists(ScenarioDb()));
    }
    // The recorder is cleared at the top of each pass, so it still holds the box of the last case.
    // The row with cell size 0 must therefore stay last in the table.
    EXPECT_EQ(recorder.calls()[0].text, "Grid cell size must be at least 1 ft");
}

// With the real model run. A weed map without species reached the model, whose own message
// then ended the program; a patch holding a species in two rows ran with the first row's
// density replaced by the second's. Both are refused with the grid checks, from what the
// workspace file holds, before the progress window or the scenario database.
TEST_F(EvaluateCommand, AWeedMapWithoutSpeciesOrWithASpeciesTwiceInAPatchIsRefusedBeforeTheRun) {
    // Used in place of InstallDoubles(), and again after each Restart(). It still counts runs, so
    // a refusal shows as runs staying 0.
    const auto installModel = [this] {
        results = &InstallResults();
        window->SetModelRun([this](const CancelToken& cancel, const std::filesystem::path& scenario) {
            ++runs;
            return SetUp_ScenarioAndTactics::RunTessaryn(cancel, scenario);
        });
    };
    // A copy, not a reference: the state it comes from is changed by each case and reloaded by
    // Restart(), and the copy is what puts it right again.
    const std::vector<WeedPatchRecord> entered = S().Fields[0].Weeds[1].Patches;
    struct Case {
        const char* name;
        std::function<void(std::vector<WeedPatchRecord>&)> enter;
        std::string text;
    };
    // The first case keeps the number of patches and empties their records, so only the species
    // are missing. In the second, index 2 is reported as patch 2 of 3 drawn, which means that
    // index 0 is not one of the drawn patches.
    const Case cases[] = {
        {"no species in any patch", [](std::vector<WeedPatchRecord>& patches) { patches.assign(patches.size(), {}); },
         "No weed species in the weed map.  Enter weed species in a weed patch or in the uniform weed distributions."
         "\n\nWeed map = Weed 1\n\n"},
        {"a species in rows 1 and 2 of the second drawn patch",
         [](std::vector<WeedPatchRecord>& patches) {
             // Copying the row gives both the same species. The density text and value are then
             // made different and unusable, so the refusal has to come from the repeated species,
             // even where the second row holds no usable number.
             patches[2].Weed2 = patches[2].Weed1;
             patches[2].Weed2.Density = "abc";
             patches[2].Weed2.Value = 0;
         },
         "A weed species is entered twice in one weed patch.  Enter each weed species once in a patch.\n\n"
         "Weed map = Weed 1\n\nWeed patch = 2 of 3 drawn\n\nWeed species = " +
             S().WeedSpeciesList[static_cast<size_t>(entered[2].Weed1.WeedIndex)].WeedName + "\n\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.enter(S().Fields[0].Weeds[1].Patches);
        // Written and loaded again, so Evaluate judges what the file gives back rather than the
        // values just set in memory.
        ASSERT_TRUE(modINI::WriteINI(S(), false).ok);
        Restart();
        installModel();
        recorder.clear();
        fs::remove(Ini());
        Evaluate();
        EXPECT_TRUE(fs::exists(Ini())) << "the workspace is written first";
        ASSERT_EQ(recorder.calls().size(), 1u) << recorder.last();
        EXPECT_EQ(recorder.last(), c.text);
        EXPECT_EQ(recorder.calls()[0].title, "Weed Map Error");
        EXPECT_EQ(recorder.calls()[0].icon, forms::Icon::Exclamation);
        EXPECT_EQ(recorder.calls()[0].buttons, forms::Buttons::OK);
        EXPECT_EQ(yields, 0) << "no progress window";
        EXPECT_EQ(runs, 0);
        EXPECT_EQ(ends, 0) << "the program stays open";
        EXPECT_FALSE(fs::exists(ScenarioDb()));
        EXPECT_TRUE(Enabled("RunCommand"));
        // Mends the state in memory only. The next case changes it and writes it out; after the
        // last case the final Evaluate runs on it directly.
        S().Fields[0].Weeds[1].Patches = entered;
    }

    // The map mended, the next Evaluate runs through.
    recorder.clear();
    Evaluate();
    EXPECT_TRUE(recorder.calls().empty()) << recorder.last();
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(results->calls.size(), 2u);
    EXPECT_EQ(ends, 0);
}

// A workspace file edited by hand, or left behind by a set saved without it, is refused with one
// box before the progress window or the scenario database, and the program stays usable. A field
// size of 0 reached the scenario writer, whose three polygon writers showed the same box each.
TEST_F(EvaluateCommand, AWorkspaceFileApartFromTheDialogsOrTheSetsIsRefusedInOneBox) {
    struct Case {
        const char* name;
        std::function<void()> change;
        const char* title;
    };
    // The first two cases change the workspace's records and leave the shapes alone; the other two
    // rewrite a shapefile set and leave the records alone. In each, file and sets no longer fit
    // together or hold a value that cannot be used.
    const Case cases[] = {
        {"a field size of 0", [this] { S().Fields[0].Size = 0; }, "Field Error"},
        {"a density of -25", [this] { S().Fields[0].Weeds[1].Patches[2].Weed1.Value = -25; }, "Weed Map Error"},
        {"a drawn patch gone from the set",
         [this] {
             // Keeps two of the drawn shapes, while the weed map's records still describe the
             // patches as before.
             ShapeCollection kept;
             kept.Add(S().Fields[0].Weeds[1].Shapes.Item(2));
             kept.Add(S().Fields[0].Weeds[1].Shapes.Item(3));
             ASSERT_TRUE(ShowOutcome(modModel::WritePolygonShapes(S(), "Weed_0_1", kept, modModel::EditTypeWeedMap)));
         },
         "Weed Map Error"},
        {"a field boundary crossing itself",
         [this] {
             // The corners are taken in crossed order: the edge from (0.5, 0.5) to (59.5, 39.5)
             // and the one from (59.5, 0.5) to (0.5, 39.5) meet at (30, 20), in the middle of
             // both.
             ShapeCollection bowTie;
             bowTie.Add(std::make_shared<map::Polygon>(
                 std::vector<std::vector<map::XY>>{{{0.5, 0.5}, {59.5, 39.5}, {59.5, 0.5}, {0.5, 39.5}}}));
             ASSERT_TRUE(ShowOutcome(modModel::WritePolygonShapes(S(), "Field_0", bowTie, modModel::EditTypeField)));
         },
         "Field Error"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.change();
        ASSERT_TRUE(modINI::WriteINI(S(), false).ok);
        Restart();
        InstallDoubles();
        recorder.clear();
        Evaluate();
        ASSERT_EQ(recorder.calls().size(), 1u) << recorder.last();
        EXPECT_EQ(recorder.calls()[0].title, c.title) << recorder.last();
        EXPECT_EQ(recorder.calls()[0].icon, forms::Icon::Exclamation);
        EXPECT_EQ(yields, 0) << "no progress window";
        EXPECT_EQ(runs, 0);
        EXPECT_FALSE(fs::exists(ScenarioDb()));
        EXPECT_TRUE(Enabled("RunCommand")) << "the program stays usable";

        // The workspace and its sets as saved again (the window writes its own at its end).
        modWorkspace::WorkspaceState built;
        // Builds the small workspace into a separate state and takes over just its fields; writing
        // and restarting then gives the next case an undamaged start. Without this the faults
        // would pile up and a later case could be refused for an earlier reason.
        scenariotest::BuildWorkspace(built);
        S().Fields = built.Fields;
        ASSERT_TRUE(modINI::WriteINI(S(), false).ok);
        Restart();
        InstallDoubles();
    }
    recorder.clear();
    Evaluate();
    EXPECT_TRUE(recorder.calls().empty()) << recorder.last();
    EXPECT_EQ(runs, 1);
}

TEST_F(EvaluateCommand, CancelBeforeOrDuringScenarioWritingEndsWithoutAWord) {
    // Where the yields of a whole run fall: the first is Evaluate's own, the others the writing's.
    Evaluate();
    ASSERT_EQ(runs, 1);
    // Measured on a full run, as the number of yields depends on the amount written. Being over
    // 100 keeps the four points below apart: a total of 240 would give 1, 2, 120 and 240.
    const int total = yields;
    ASSERT_GT(total, 100);
    for (int at : {1, 2, total / 2, total}) {
        SCOPED_TRACE("cancelled at yield " + std::to_string(at) + " of " + std::to_string(total));
        cancelAt = at;
        // Left by the run before, it would hide whether a cancel at the first yield wrote
        // anything.
        fs::remove(ScenarioDb());
        results->calls.clear();
        Evaluate();
        EXPECT_TRUE(recorder.calls().empty()) << recorder.last();
        // Still the measuring run alone. Even a cancel at the very last yield comes in time to
        // keep the model from starting.
        EXPECT_EQ(runs, 1);
        EXPECT_TRUE(results->calls.empty());
        if (at == 1) {
            EXPECT_FALSE(fs::exists(ScenarioDb())) << "a cancel before the writing writes nothing";
        }
        EXPECT_EQ(Progress(), nullptr);
        EXPECT_TRUE(Enabled("RunCommand"));
    }
    // The next Evaluate clears the cancel and runs through.
    cancelAt = 0;
    // Spoiled so that the next run's modelFresh shows a new copy, and not one still lying there
    // from before.
    WriteFile(ModelDb(), "left by the cancelled runs");
    Evaluate();
    EXPECT_EQ(runs, 2);
    EXPECT_TRUE(modelFresh);
    EXPECT_EQ(results->calls.size(), 2u);
    EXPECT_TRUE(recorder.calls().empty()) << recorder.last();
}

// Tries each way of starting or ending something from inside a run, and then cancels it. The
// counters and selections checked afterwards show that none of the attempts was queued up to act
// once the run was over.
TEST_F(EvaluateCommand, NothingElseStartsWhileARunIsInProgressAndCancelSkipsTheResults) {
    window->show();
    auto map = std::make_unique<CountingMap>();
    // Taken before the pointer moves into the window, which owns the map from then on; the count
    // is read through this reference while the window still holds it.
    CountingMap& opened = *map;
    window->SetMapWindow(std::move(map));
    const int16_t model = S().SelectedModel;
    whileRunning = [&] {
        for (const char* edit : {"RunCommand", "EditFieldCommand", "EditWeedCommand", "EditSprayerCommand", "CommandOptions",
                                 "CommandLast", "QuitCommand"})
            Command(edit)->click();
        // A combo box that accepted keys would move its selection here, which the index checks
        // after the run would show.
        QTest::keyClick(List("PopCombo"), Qt::Key_Down);
        QTest::keyClick(List("FieldCombo"), Qt::Key_Up);
        EXPECT_FALSE(window->close()) << "the window stays while the run is on the stack";
        EXPECT_TRUE(window->isVisible());
        Progress()->findChild<QPushButton*>("CancelCommand")->click();
        EXPECT_TRUE(runCancel->AbortRun) << "the run's token";
    };
    Evaluate();
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(opened.prepared, 0);
    EXPECT_EQ(ends, 0);
    EXPECT_EQ(S().SelectedModel, model);
    EXPECT_EQ(List("PopCombo")->currentIndex(), model);
    EXPECT_EQ(List("FieldCombo")->currentIndex(), 1);
    EXPECT_TRUE(modals.size() == 2) << "no window but the start-up's was shown";
    // Cancelled during the model: the results are not read and nothing is said.
    EXPECT_TRUE(results->calls.empty());
    EXPECT_TRUE(recorder.calls().empty()) << recorder.last();
    EXPECT_TRUE(Enabled("RunCommand"));
    // The refusal during the run must not stick: with the run over, the same close is accepted.
    EXPECT_TRUE(window->close());
}

TEST_F(EvaluateCommand, UnreadableResultsAreReportedAndLeaveTheModelDatabaseAsTheRunLeftIt) {
    writeResults = false;
    // A marker in the model's database. If Evaluate renewed the copy after failing to read the
    // results, the marker would be gone. It is written again in the second run below, as
    // whileRunning stays set.
    whileRunning = [&] { WriteFile(ModelDb(), "as the run left it"); };
    Evaluate();
    EXPECT_EQ(runs, 1);
    ASSERT_FALSE(recorder.calls().empty());
    // Looks at the last box because the failed read puts up one of its own before it. The
    // reference points into the recorder's list and is not used after the clear() further down.
    const forms::MessageBoxCall& last = recorder.calls().back();
    EXPECT_EQ(last.text, "Error : Could not open scenario !");
    EXPECT_EQ(last.title, "Scenario Error");
    EXPECT_EQ(last.icon, forms::Icon::None);
    EXPECT_EQ(last.buttons, forms::Buttons::OK);
    EXPECT_TRUE(results->calls.empty());
    EXPECT_EQ(ReadFile(ModelDb()), "as the run left it");
    EXPECT_EQ(Progress(), nullptr);

    // A window that cannot be built: the same message with the reason, and no window.
    recorder.clear();
    writeResults = true;
    // Now the tables can be read but the window fails to build: Initialize is recorded and
    // ShowModal is not, and the reason is added to the message on a new line.
    results->failure = "The working shapefile Grid cannot be read.";
    Evaluate();
    EXPECT_EQ(Titles(), std::vector<std::string>{"Scenario Error"});
    EXPECT_EQ(recorder.last(), "Error : Could not open scenario !\nThe working shapefile Grid cannot be read.");
    EXPECT_EQ(results->calls, std::vector<std::string>{"Initialize with 2 strategies"});
    EXPECT_EQ(ReadFile(ModelDb()), "as the run left it");
}

// The run's warnings come first, each in its own box, then a failure's text.
TEST_F(EvaluateCommand, AFailedModelRunIsShownAndEndsTheProgramAReportedOneGoesOn) {
    const std::string report = "Error in Subroutine Run Tessaryn\r\nLast strSQL  \r\n";
    const std::vector<std::string> twoWarnings = {" Patch spraying is not possible: the field has no sprayer cells.",
                                                  "Don't know how to calculate cost of an adjuvant of TGR1"};
    struct Case {
        const char* name;
        ModelRunOutcome::Kind kind;
        std::vector<std::string> warnings;
        int ends;
        size_t shown;
    };
    // ends and shown exclude each other: a Failed outcome ends the program and shows no results,
    // while Reported and Ok go on to both calls on the results window. Warnings do not change
    // that.
    const Case cases[] = {{"failed", ModelRunOutcome::Kind::Failed, {}, 1, 0},
                          {"reported", ModelRunOutcome::Kind::Reported, {}, 0, 2},
                          {"warned, then failed", ModelRunOutcome::Kind::Failed, {twoWarnings[1]}, 1, 0},
                          {"warned twice, then done", ModelRunOutcome::Kind::Ok, twoWarnings, 0, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        recorder.clear();
        results->calls.clear();
        ends = 0;
        outcome = {c.kind, c.kind == ModelRunOutcome::Kind::Ok ? "" : report, c.warnings};
        Evaluate();
        // Builds the expected texts by the same rule for each case: "warned, then failed" gives
        // the warning and then the report, two boxes; "warned twice, then done" gives just its two
        // warnings.
        std::vector<std::string> expected = c.warnings;
        if (c.kind != ModelRunOutcome::Kind::Ok) expected.push_back(report);
        std::vector<std::string> texts;
        for (const forms::MessageBoxCall& call : recorder.calls()) {
            texts.push_back(call.text);
            EXPECT_EQ(call.title, QCoreApplication::applicationName().toStdString()) << "the application's title";
            EXPECT_EQ(call.icon, forms::Icon::None);
            EXPECT_EQ(call.buttons, forms::Buttons::OK);
        }
        EXPECT_EQ(texts, expected);
        EXPECT_EQ(ends, c.ends);
        EXPECT_EQ(results->calls.size(), c.shown);
    }
}

// A model failure ends the program with a failure status, so a script or a desktop session sees
// it; Quit, in the scenario window or in the results window, ends it with success.
TEST_F(EvaluateCommand, TheProgramsExitStatusTellsAModelFailureFromAQuit) {
    // This style starts the test program afresh for each exit check instead of only forking, which
    // suits a process in which Qt may have threads running.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    modProgramEnd::SetProgramEnd(nullptr);
    outcome = {ModelRunOutcome::Kind::Failed, "Error in Subroutine Run Tessaryn\r\n"};
    // The statement runs in a child process, so the exit ends only that one. This process goes on
    // with its window unchanged, which allows three exits in one test.
    EXPECT_EXIT(Evaluate(), ::testing::ExitedWithCode(1), "");
    EXPECT_EXIT(Command("QuitCommand")->click(), ::testing::ExitedWithCode(0), "");
    // A run without failure, so that it gets as far as the results window, whose Quit is pressed
    // by the handler below.
    outcome = {};
    window->SetResultsWindow(std::make_unique<ScenarioResultsWindow>(window->Workspace()));
    forms::SetModalHandler([](QWidget& shown) {
        shown.findChild<QPushButton*>("QuitCommand")->click();
        return 0;
    });
    EXPECT_EXIT(Evaluate(), ::testing::ExitedWithCode(0), "");
}

TEST_F(EvaluateCommand, AModelDatabaseThatCannotBeRenewedSkipsTheRun) {
    // With its source moved away, the copy made before the run fails. Evaluate has to stop there
    // without a second message and still close the progress window and give the controls back.
    fs::rename(home.data() / "TessarynDemoCorn.mdb", home.data() / "moved.mdb");
    Evaluate();
    EXPECT_EQ(runs, 0);
    EXPECT_EQ(Titles(), std::vector<std::string>{"Database Error"}) << "the copy's own message only";
    EXPECT_NE(recorder.last().find("Could not copy"), std::string::npos) << recorder.last();
    EXPECT_TRUE(results->calls.empty());
    EXPECT_EQ(Progress(), nullptr);
    EXPECT_TRUE(Enabled("RunCommand"));
}

TEST_F(EvaluateCommand, AScenarioThatCannotBeWrittenIsReported) {
    // Without the template no scenario database can be made, so the failure comes while writing,
    // before the model is called.
    fs::remove(home.data() / "TessarynScenarioTemplate.mdb");
    Evaluate();
    EXPECT_EQ(runs, 0);
    ASSERT_GE(recorder.calls().size(), 2u) << "the writer's own report, then Evaluate's";
    const forms::MessageBoxCall& last = recorder.calls().back();
    EXPECT_EQ(last.text, "Could not write scenario!");
    EXPECT_EQ(last.title, "Database Error");
    EXPECT_EQ(last.icon, forms::Icon::Exclamation);
    EXPECT_TRUE(results->calls.empty());
}

}  // namespace
