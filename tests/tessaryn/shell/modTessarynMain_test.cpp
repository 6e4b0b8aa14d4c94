/*
 * Runs the whole program through modTessarynMain::Main in a temporary program folder and checks
 * what it shows, returns and leaves on disk. A test first prepares files there, then queues a call
 * that runs once Main processes events, and that call works the scenario window and closes it so
 * that Main returns. Modal windows are answered by the fixture's handler, which also records their
 * order. The cases cover a plain start, an interrupted placing of results, two copies at once, a
 * refused evaluation and a full evaluation of the demo model.
 */
#include "tessaryn/shell/modTessarynMain.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QImage>
#include <QPushButton>
#include <QTabWidget>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <set>
#include <sstream>

#include "RunningCopy.h"
#include "ScenarioWorkspace.h"
#include "SmallRunResults.h"
#include "TessarynHome.h"
#include "TestSupport.h"
#include "platform/map/MapWidget.h"
#include "tessaryn/mapedit/frmMap.h"
#include "tessaryn/results/frmResults.h"
#include "tessaryn/shell/frmMain.h"
#include "tessaryn/storage/modDatabase.h"
#include "tessaryn/storage/modINI.h"
#include "tessaryn/common/modProgramEnd.h"
#include "tessaryn/storage/modScenario.h"
#include "tessaryn/workspace/modProgramFolder.h"

namespace {

// Thrown in place of the real exit, so that ending the program unwinds out of Main into the test
// instead of killing the test process.
struct ProgramEnded {};

// The program's start in a program folder of its own, the start-up windows answered by the
// test; the application's name is put back afterwards.
class Startup : public ::testing::Test {
protected:
    void SetUp() override {
        name = QApplication::applicationName();
        // The handler looks at stopAt and answer when a window comes up, so a test may set them at
        // any time before that. A window named by stopAt is left unanswered, one with an OKButton
        // has it clicked, and what remains goes to answer if that is set.
        forms::SetModalHandler([this](QWidget& window) {
            shown.push_back(window.objectName().toStdString());
            if (window.objectName() == stopAt) return 0;
            if (auto* ok = window.findChild<QPushButton*>("OKButton"))
                ok->click();
            else if (answer)
                answer(window);
            return 0;
        });
        modProgramEnd::SetProgramEnd([] { throw ProgramEnded{}; });
    }
    void TearDown() override {
        forms::SetModalHandler([](QWidget&) { return 0; });
        modProgramEnd::SetProgramEnd(nullptr);
        QApplication::setApplicationName(name);
        // A quit still queued for the application would end the event loop of the next test's
        // start as soon as it began.
        QCoreApplication::removePostedEvents(qApp, QEvent::Quit);
        // Each test starts the program afresh: the windows its run loaded go with it.
        forms::UnloadAll();
        // Objects handed to deleteLater wait for an event loop, and none runs between tests, so
        // their deletion is carried out here.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    static QApplication& App() { return *qobject_cast<QApplication*>(QCoreApplication::instance()); }

    shelltest::TessarynHome home;
    testsupport::MessageRecorder recorder;
    QString name;
    QString stopAt;
    std::vector<std::string> shown;
    std::function<void(QWidget&)> answer;  // the windows without OK
    // Main does not receive this state. The tests use it to write the workspace and scenario files
    // that the start then reads.
    modWorkspace::WorkspaceState state;
};

frmMain* ShownScenarioWindow() {
    // The cast relies on the object name, so a top-level window of another class must not be
    // called frmMain. A window that exists but is hidden does not count.
    for (QWidget* top : QApplication::topLevelWidgets())
        if (top->objectName() == "frmMain" && top->isVisible()) return static_cast<frmMain*>(top);
    return nullptr;
}

// The program's start with `look` run on the scenario window once it is shown, which is then
// closed; the status the start returns.
int StartAndLook(QApplication& app, const std::function<void(frmMain&)>& look) {
    bool seen = false;
    // Queued and not called at once, because the window does not exist yet: the call waits until
    // Main processes events. The locals it captures by reference stay alive, since Main returns
    // before this function does.
    QMetaObject::invokeMethod(qApp, [&] {
        frmMain* window = ShownScenarioWindow();
        if (!window) return;
        seen = true;
        look(*window);
        window->close();
    }, Qt::QueuedConnection);
    const int status = modTessarynMain::Main(app);
    EXPECT_TRUE(seen) << "the scenario window was shown";
    return status;
}

TEST_F(Startup, ShowsTheFilledScenarioWindowAndWritesTheWorkspaceWhenItCloses) {
    bool seen = false;
    // A failed ASSERT in here leaves just the lambda, so the test also checks seen after Main has
    // returned.
    QMetaObject::invokeMethod(qApp, [&] {
        frmMain* window = nullptr;
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top->objectName() == "frmMain" && top->isVisible()) window = static_cast<frmMain*>(top);
        ASSERT_NE(window, nullptr);
        seen = true;
        EXPECT_EQ(window->PopCombo->count(), 2);
        EXPECT_EQ(window->FieldCombo->currentText(), "<New>");
        window->close();
    }, Qt::QueuedConnection);

    EXPECT_EQ(modTessarynMain::Main(App()), 0);
    EXPECT_TRUE(seen);
    EXPECT_EQ(QApplication::applicationName(), "Tessaryn");
    // The list holds modal windows in the order they came up; the scenario window is not modal and
    // so is missing from it.
    EXPECT_EQ(shown, (std::vector<std::string>{"frmIntro", "frmSelectDB"}));
    EXPECT_TRUE(std::filesystem::exists(modINI::WorkspaceIniFile()));
    EXPECT_TRUE(recorder.calls().empty());
}

TEST_F(Startup, EndsWhenTheModelChoiceIsLeftWithoutContinue) {
    // The handler returns from the model choice without pressing anything, so ContinuePressed
    // stays false and the program ends.
    stopAt = "frmSelectDB";
    EXPECT_THROW(modTessarynMain::Main(App()), ProgramEnded);
    EXPECT_EQ(shown, (std::vector<std::string>{"frmIntro", "frmSelectDB"}));
    // The ending comes before the scenario window opens, and it is the closing of that window that
    // writes the workspace file.
    EXPECT_FALSE(std::filesystem::exists(modINI::WorkspaceIniFile()));
}

TEST_F(Startup, CompletesARunsPlacingThatWasCutShortBeforeLastResultsLooks) {
    scenariotest::BuildWorkspace(state);
    ASSERT_TRUE(modINI::WriteINI(state, false).ok);
    for (const char* name : {"Older", "Newer"}) {
        state.CurrentScenario.ScenarioName = name;
        ASSERT_TRUE(ShowOutcome(modScenario::SaveScenario(state, scenariotest::StoredLists(state), CancelToken{})));
    }
    scenariotest::WriteSmallRunResults(modScenario::RunDatabasePath());
    // The program stopped halfway through the sets; the older run was placed before.
    const std::filesystem::path last = home.data() / "TessarynScenario.mdb";
    std::filesystem::copy_file(home.data() / "TessarynScenarioTemplate.mdb", last);
    // The function passed in is asked about each file and answers with an error number, 0 meaning
    // go on. EIO at RunSprayer.shp breaks the placing off partway and leaves it pending, as a
    // stopped program would.
    ASSERT_FALSE(ShowOutcome(modScenario::PutRunInPlace([](const std::filesystem::path& file) {
        return file.filename() == "RunSprayer.shp" ? EIO : 0;
    })));
    ASSERT_TRUE(modScenario::PlacingPending());
    // Drops what the preparation recorded, the failed placing included, so that the check after
    // the start sees the messages of the start alone.
    recorder.clear();
    // The button for the last results is enabled already when the window is first seen, so the
    // placing must have been completed before the window looked for results.
    EXPECT_EQ(StartAndLook(App(), [](frmMain& window) { EXPECT_TRUE(window.CommandLast->isEnabled()); }), 0);
    EXPECT_TRUE(recorder.calls().empty()) << recorder.last();
    EXPECT_FALSE(modScenario::PlacingPending());
    EXPECT_EQ(testsupport::Sqlite3(last, "SELECT ScenarioName FROM UserScenario"), "Newer\n");
    // Both names are checked for each set: Field.shp must be there and RunField.shp gone, which
    // shows that the files were moved and not just copied.
    for (const char* set : {"Field", "Weed", "Sprayer", "Unit", "Grid"}) {
        EXPECT_TRUE(std::filesystem::exists(home.shape() / (std::string(set) + ".shp"))) << set;
        EXPECT_FALSE(std::filesystem::exists(home.shape() / ("Run" + std::string(set) + ".shp"))) << set;
    }
}

// Another copy of Tessaryn that has started on the program folder TESSARYN_HOME names.
testsupport::RunningCopy FirstCopy() {
    return testsupport::RunningCopy([] { return modProgramFolder::LockProgramFolder(); });
}

// Closes the scenario window once the start-up has shown it; seen tells that it did.
void CloseScenarioWindowWhenShown(bool& seen) {
    QMetaObject::invokeMethod(qApp, [&seen] {
        frmMain* window = ShownScenarioWindow();
        ASSERT_NE(window, nullptr);
        seen = true;
        window->close();
    }, Qt::QueuedConnection);
}

// The start reads each file of the last results' working sets, and their database, once; the
// scenario window's refreshes while it opens and at each field chosen read none of them again.
TEST_F(Startup, ReadsTheLastResultsOnceAndAFieldChosenReadsNone) {
    scenariotest::BuildWorkspace(state);
    ASSERT_TRUE(ShowOutcome(modScenario::SaveScenario(state, scenariotest::StoredLists(state), CancelToken{})));
    scenariotest::WriteSmallRunResults(modScenario::RunDatabasePath());
    ASSERT_TRUE(ShowOutcome(modScenario::PutRunInPlace()));
    ASSERT_TRUE(modINI::WriteINI(state, false).ok);
    int files = 1;  // the database
    // An entry counts when its name without the extension equals a working set's name, so the
    // several files of one set count separately and staged files with the Run prefix are left out.
    for (const auto& entry : std::filesystem::directory_iterator(home.shape()))
        for (const char* set : modScenario::WorkingSetNames)
            files += entry.path().stem() == set;
    // Guards the comparison below: if the sets had not been placed, the count would stay near 1
    // and prove little. 17 stands for the database and at least 16 set files.
    ASSERT_GE(files, 17);
    EXPECT_EQ(StartAndLook(App(),
                           [&](frmMain& window) {
                               EXPECT_TRUE(window.CommandLast->isEnabled());
                               EXPECT_EQ(window.LastResultsReads().FilesRead(), files) << "each file once";
                               // The positions alternate so that the later calls are real changes;
                               // choosing the current position again would refresh nothing.
                               for (const int position : {0, 1, 0, 1}) window.FieldCombo->setCurrentIndex(position);
                               EXPECT_EQ(window.LastResultsReads().FilesRead(), files) << "a field chosen reads none";
                               EXPECT_TRUE(window.CommandLast->isEnabled());
                           }),
              0);
    EXPECT_TRUE(recorder.calls().empty()) << recorder.last();
}

TEST_F(Startup, ASecondCopyOnTheProgramFolderEndsWithItsMessageBeforeItTouchesAnyFile) {
    scenariotest::BuildWorkspace(state);
    ASSERT_TRUE(modINI::WriteINI(state, false).ok);
    // The first copy is putting a run in place (its journal written, its files staged) and saving
    // a weed map's set.
    ASSERT_TRUE(ShowOutcome(modScenario::SaveScenario(state, scenariotest::StoredLists(state), CancelToken{})));
    // Stops the placing at RunSprayer.shp, so the journal and the staged files stay behind for the
    // second copy to find.
    ASSERT_FALSE(ShowOutcome(modScenario::PutRunInPlace([](const std::filesystem::path& file) {
        return file.filename() == "RunSprayer.shp" ? EIO : 0;
    })));
    ASSERT_TRUE(modScenario::PlacingPending());
    const std::filesystem::path staged = home.shape() / "Weed_0_1~new.shp";
    testsupport::WriteFile(staged, "a set being saved");
    recorder.clear();
    testsupport::RunningCopy first = FirstCopy();
    ASSERT_TRUE(first.Held());
    // Taken after the first copy holds its lock, so the lock file is part of the picture and
    // whatever differs later is the second copy's doing.
    const auto before = testsupport::Snapshot(home.path());
    const std::string workspace = "Shape/" + modINI::WorkspaceIniFile().filename().string();
    // Without these files in the snapshot, finding nothing changed would not show that the second
    // copy left pending work alone.
    ASSERT_TRUE(before.count(workspace) && before.count("data/TessarynScenarioRun.placing") &&
                before.count("Shape/RunSprayer.shp") && before.count("Shape/Weed_0_1~new.shp"));

    bool opened = false;
    CloseScenarioWindowWhenShown(opened);
    EXPECT_EQ(modTessarynMain::Main(App()), 1);
    EXPECT_FALSE(opened);
    // Main returned before it processed events, so the call queued above is still waiting. Left
    // there, it would run in the next start, set opened and close the window before that start's
    // own call could find it.
    QCoreApplication::removePostedEvents(qApp, QEvent::MetaCall);
    ASSERT_EQ(recorder.calls().size(), 1u);
    EXPECT_EQ(recorder.calls()[0].text, "Tessaryn is already running with the program folder " + home.path().string() +
                                            ". Close that copy first, or set TESSARYN_HOME to start Tessaryn with "
                                            "another folder.");
    EXPECT_EQ(recorder.calls()[0].title, "Tessaryn");
    EXPECT_EQ(recorder.calls()[0].icon, forms::Icon::Exclamation);
    EXPECT_TRUE(shown.empty()) << "no intro, no model choice";
    EXPECT_EQ(ShownScenarioWindow(), nullptr);
    EXPECT_EQ(testsupport::Changed(before, testsupport::Snapshot(home.path())), std::vector<std::string>{});
    EXPECT_TRUE(modScenario::PlacingPending());

    // Killed, the first copy leaves its lock file; the next start completes its placing and
    // clears what it was staging, telling of the Save it stopped.
    ASSERT_TRUE(first.Kill());
    // The file alone does not count as a running copy: the start below gets past it and returns 0.
    ASSERT_TRUE(std::filesystem::exists(home.path() / ".tessaryn.lock"));
    // Removes the refusal of the second copy, so that the single message expected below is the one
    // about the interrupted Save.
    recorder.clear();
    bool seen = false;
    CloseScenarioWindowWhenShown(seen);
    EXPECT_EQ(modTessarynMain::Main(App()), 0);
    EXPECT_TRUE(seen);
    EXPECT_EQ(shown, (std::vector<std::string>{"frmIntro", "frmSelectDB"}));
    ASSERT_EQ(recorder.calls().size(), 1u) << recorder.last();
    EXPECT_EQ(recorder.last().rfind("Tessaryn was stopped while it saved the weed map \"Weed 1\"", 0), 0u)
        << recorder.last();
    EXPECT_FALSE(modScenario::PlacingPending());
    EXPECT_FALSE(std::filesystem::exists(staged));
}

TEST_F(Startup, CopiesOnTwoProgramFoldersRunSideBySide) {
    testsupport::TempDir other;
    testsupport::RunningCopy first([&] {
        // The variable has to be set before the lock is taken, because it decides which folder is
        // locked. It holds just for this function, so the start in the test process still uses the
        // fixture's folder.
        testsupport::ScopedEnv env("TESSARYN_HOME", other.path().string());
        return modProgramFolder::LockProgramFolder();
    });
    ASSERT_TRUE(first.Held());
    ASSERT_TRUE(std::filesystem::exists(other / ".tessaryn.lock"));
    bool seen = false;
    CloseScenarioWindowWhenShown(seen);
    EXPECT_EQ(modTessarynMain::Main(App()), 0);
    EXPECT_TRUE(seen);
    EXPECT_TRUE(recorder.calls().empty()) << recorder.last();
}

TEST_F(Startup, EvaluateWithoutATacticShowsTheModelsRefusalAndEditOpensTheMapWindow) {
    // No tactic chosen and no unit set to choose one: the model refuses to run, an expected
    // failure that is shown and ends the program.
    scenariotest::BuildWorkspace(state);
    FieldRecord& north = state.Fields[0];
    // The list, its count and the selected position are changed together so that they agree; -1
    // stands for no unit selected.
    north.Units.clear();
    north.Units_Count = 0;
    north.Units_Selected = -1;
    ASSERT_TRUE(modINI::WriteINI(state, false).ok);
    // From here on the program knows the workspace through the written file alone.
    state = modWorkspace::WorkspaceState();
    int ends = 0;
    // The ending now comes inside a button's click, and Qt does not support exceptions thrown
    // through its signal handling. A counter lets click() return, so the test can go on with the
    // same window.
    modProgramEnd::SetProgramEnd([&] { ++ends; });
    const std::filesystem::path field = home.shape() / "Field_0.shp";
    // Read before the start, to compare the file byte for byte after the map window has been
    // cancelled.
    const std::string boundary = testsupport::ReadFile(field);
    bool seen = false;
    QMetaObject::invokeMethod(qApp, [&] {
        frmMain* window = ShownScenarioWindow();
        ASSERT_NE(window, nullptr);
        seen = true;
        ASSERT_TRUE(window->RunCommand->isEnabled());
        ASSERT_EQ(window->TacticsCombo->currentText(), "Selected...");
        // Cleared in the window's own workspace, since that is what the run reads, and after the
        // start, so that loading cannot choose a tactic again.
        for (TacticRecord& tactic : window->Workspace().CurrentScenario.ScenarioTactics) tactic.Selected = false;
        // click() returns once the run has been refused, so the message and the ending can be
        // checked straight away.
        window->RunCommand->click();
        ASSERT_EQ(recorder.calls().size(), 1u);
        EXPECT_EQ(recorder.calls()[0].text, "No tactics to simulate.");
        EXPECT_EQ(recorder.calls()[0].title, "Tessaryn");
        EXPECT_EQ(ends, 1);
        for (const char* database : {"TessarynScenario.mdb", "TessarynScenarioRun.mdb"})
            EXPECT_FALSE(std::filesystem::exists(home.data() / database)) << database << ": a failed run leaves no results";

        // The existing field in the map window, left with Cancel: its boundary stays.
        answer = [&](QWidget& map) {
            EXPECT_EQ(static_cast<frmMap&>(map).EditType(), 2);
            map.findChild<QAction*>("Cancel")->trigger();
        };
        window->EditFieldCommand->click();
        EXPECT_EQ(window->Workspace().Fields[0].Shapes.Count(), 1);
        EXPECT_EQ(testsupport::ReadFile(field), boundary);
        window->close();
    }, Qt::QueuedConnection);

    EXPECT_EQ(modTessarynMain::Main(App()), 0);
    EXPECT_TRUE(seen);
    EXPECT_EQ(shown, (std::vector<std::string>{"frmIntro", "frmSelectDB", "frmMap"}));
    EXPECT_EQ(recorder.calls().size(), 1u);
}

// A final line break adds no empty line: "a\nb\n" gives two lines, and an empty text gives none.
// This suits query output, where each row ends with a break.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// Strips spaces only, not tabs or line breaks. For "  12.50 " first is 2 and last is 6, so 5
// characters are kept; a text of nothing but spaces gives an empty one.
std::string Trimmed(const std::string& text) {
    const size_t first = text.find_first_not_of(' '), last = text.find_last_not_of(' ');
    return first == std::string::npos ? std::string() : text.substr(first, last - first + 1);
}

// Evaluate on the demo model, the whole program as it runs: the scenario written from the
// workspace, the real model with its legend step, the results read back and shown in the real
// results window, and the working model database renewed once the window has closed.
class EvaluateDemoScenario : public Startup, public ::testing::WithParamInterface<bool> {
protected:
    std::filesystem::path Scenario() const { return home.data() / "TessarynScenario.mdb"; }
    std::string Query(const std::string& sql) const { return testsupport::Sqlite3(Scenario(), sql); }

    // The colours of a map's classes as the run stored them; a colour number without a colour
    // is white.
    std::set<QRgb> ClassColors(const std::string& map) const {
        // A set, because classes may share a colour and the check asks just whether a pixel's
        // colour belongs to the map. The left join keeps classes whose colour number has no row,
        // and COALESCE turns those into 255 255 255.
        std::set<QRgb> colors;
        for (const std::string& line :
             Lines(Query("SELECT COALESCE(c.Red, 255) || ' ' || COALESCE(c.Green, 255) || ' ' || COALESCE(c.Blue, 255) "
                         "FROM Legends AS l LEFT JOIN LegendColors AS c ON c.LegNo = l.Class_LegColorNo "
                         "WHERE l.map = '" + map + "'"))) {
            int red = 0, green = 0, blue = 0;
            std::istringstream(line) >> red >> green >> blue;
            colors.insert(qRgb(red, green, blue));
        }
        return colors;
    }

    // A point in each grid cell of the map shown, which must be in one of the map's class
    // colours; the points keep clear of the outlines of the patches, units and sprayer cells.
    void ExpectCellsInClassColors(frmResults& results, const std::string& map) const {
        // An empty set would make every pixel fail without telling why, so a map with no stored
        // classes is reported by its name first.
        const std::set<QRgb> colors = ClassColors(map);
        ASSERT_FALSE(colors.empty()) << map;
        const QImage image = results.MapResults->Image();
        // x runs 3, 13 to 53 and y runs 3, 13 to 33, which makes 24 points, each 3 units in from a
        // multiple of 10.
        for (double x = 3; x < 60; x += 10)
            for (double y = 3; y < 40; y += 10) {
                // ToPixel counts from the widget's corner and the image from the corner of its
                // contents, so the frame's offset is taken off.
                const QPointF pixel =
                    results.MapResults->ToPixel({x, y}) - results.MapResults->contentsRect().topLeft();
                // The colours from qRgb are fully opaque, so the pixel's alpha is set to 255 too;
                // otherwise equal colours could compare as different.
                EXPECT_TRUE(colors.count(image.pixel(pixel.toPoint()) | 0xFF000000u))
                    << map << " at " << x << ", " << y << ": " << QColor(image.pixel(pixel.toPoint())).name().toStdString();
            }
    }

    void CheckTables(frmResults& results, const std::vector<std::string>& strategies) const {
        const ResultGrid& summary = *results.findChild<ResultGrid*>("ResultsGrid");
        // Column 0 holds the row headings, so strategy k stands in column k + 1.
        ASSERT_EQ(summary.Cols(), static_cast<int>(strategies.size()) + 1);
        // The rows come back in Id order, which must match the order of strategies, and are
        // rounded to two decimals as the grid shows them.
        const std::vector<std::string> netGains =
            Lines(Query("SELECT printf('%.2f', NetGain) FROM ResOptimalStrategy ORDER BY Id"));
        ASSERT_EQ(netGains.size(), strategies.size());
        for (size_t k = 0; k < strategies.size(); ++k) {
            SCOPED_TRACE(strategies[k]);
            const int col = static_cast<int>(k) + 1;
            EXPECT_EQ(summary.TextMatrix(0, col), strategies[k]);
            EXPECT_EQ(Trimmed(summary.TextMatrix(1, col)), netGains[k]);
            for (int row = 2; row <= 6; ++row) EXPECT_NE(Trimmed(summary.TextMatrix(row, col)), "") << row;

            // Each strategy shares the field among its tactics.
            const ResultGrid& management = *results.findChild<ResultGrid*>("StrategiesGrid");
            // Row 0 is the heading. atof skips leading spaces and reads a blank cell as 0, so
            // tactics a strategy does not use add nothing. The tolerance takes up the rounding of
            // the shown percentages.
            double share = 0;
            for (int row = 1; row < management.Rows(); ++row)
                share += std::atof(management.TextMatrix(row, col).c_str());
            EXPECT_NEAR(share, 100, 0.05);
        }

        const ResultGrid& weeds = *results.findChild<ResultGrid*>("WeedGrid");
        ASSERT_EQ(weeds.Rows(), 3);
        // Compared as sets, so the two weeds may come in either order.
        EXPECT_EQ((std::set<std::string>{weeds.TextMatrix(1, 0), weeds.TextMatrix(2, 0)}),
                  (std::set<std::string>{"Redstem broadleaf", "Bristle grass"}));
        const bool density = GetParam();
        EXPECT_EQ(weeds.TextMatrix(0, 0), density ? "Density\r\n(plants/sq yd)" : "Pressure");
        const std::set<std::string> classes = {"No Weeds", "Low", "Moderate", "High", "Very High"};
        for (int row = 1; row <= 2; ++row) {
            const std::string escapes = Trimmed(weeds.TextMatrix(row, 1));
            // With densities the cell must hold a number, otherwise the name of one of the
            // pressure classes.
            if (density)
                EXPECT_TRUE(forms::ParseNumber(escapes).has_value()) << escapes;
            else
                EXPECT_TRUE(classes.count(escapes)) << escapes;
        }
    }
};

// The click on RunCommand carries the whole evaluation: it runs the model, opens the results
// window, whose checks sit in answer, and returns after that window is left. Checks on the files
// follow once Main has returned.
TEST_P(EvaluateDemoScenario, ShowsTheModelsResultsInTheResultsWindowAndRenewsTheModelDatabase) {
    const bool density = GetParam();
    scenariotest::WriteDemoWorkspace(density, density);
    std::vector<std::string> strategies = {"Uniform", "Ultimate", "Management Units", "Grower",
                                           "Patch Spraying One Tactic", "Patch Spraying Two Tactics",
                                           "Uniform Patch Tactic"};
    // The range ends before position 4, so it removes positions 2 and 3, "Management Units" and
    // "Grower", and leaves five of the seven strategies.
    if (!density) strategies.erase(strategies.begin() + 2, strategies.begin() + 4);
    frmMain* window = nullptr;
    bool checked = false;
    // The start-up windows have an OKButton and never reach this, so the results window is the one
    // it answers. The variable window is captured by reference, and is filled by the queued call
    // before the run begins.
    answer = [&](QWidget& shown) {
        ASSERT_EQ(shown.objectName(), "frmResults");
        auto& results = static_cast<frmResults&>(shown);
        EXPECT_EQ(results.parentWidget(), window);
        EXPECT_EQ(window->Workspace().LoadedScenario.ScenarioName, "Demo end to end");
        CheckTables(results, strategies);

        results.resize(900, 640);
        // The handler stands in for the modal loop and does not show the window itself. Showing it
        // and processing events lets the map take its real size before its pixels are read.
        results.show();
        results.ResultsTab->setCurrentIndex(3);
        QApplication::processEvents();
        ASSERT_EQ(results.StrategyMapCombo->count(), static_cast<int>(strategies.size()));
        for (int k = 0; k < results.StrategyMapCombo->count(); ++k) {
            SCOPED_TRACE(results.StrategyMapCombo->itemText(k).toStdString());
            results.StrategyMapCombo->setCurrentIndex(k);
            results.TypeMapCombo->setCurrentIndex(0);
            QApplication::processEvents();
            ExpectCellsInClassColors(results, "TacticName");
            results.TypeMapCombo->setCurrentIndex(1);
            QApplication::processEvents();
            ExpectCellsInClassColors(results, "NetGain");
        }
        // Pictures are saved only when the variable names a folder; the checks do not depend on
        // them.
        if (const char* folder = std::getenv("SCREENSHOT_DIR")) {
            const QString name = QString::fromLocal8Bit(folder) + "/frmResults_demo_" + (density ? "density" : "pressure");
            // Counting from the end picks the same strategy in both modes if the list keeps the
            // order of strategies: 7 - 3 = 4 and 5 - 3 = 2 are both "Patch Spraying One Tactic".
            results.StrategyMapCombo->setCurrentIndex(results.StrategyMapCombo->count() - 3);
            results.TypeMapCombo->setCurrentIndex(0);
            QApplication::processEvents();
            EXPECT_TRUE(results.grab().save(name + "_maps.png"));
            results.ResultsTab->setCurrentIndex(0);
            QApplication::processEvents();
            EXPECT_TRUE(results.grab().save(name + "_summary.png"));
        }
        // Set after the checks, so an ASSERT that leaves this function early also shows up as
        // checked being false.
        checked = true;
        results.NewCommand->click();
    };
    QMetaObject::invokeMethod(qApp, [&] {
        window = ShownScenarioWindow();
        ASSERT_NE(window, nullptr);
        ASSERT_TRUE(window->RunCommand->isEnabled());
        // No run has been made in this folder yet, so there are no last results to open; the same
        // button must be enabled after the run.
        EXPECT_FALSE(window->CommandLast->isEnabled());
        window->RunCommand->click();
        EXPECT_TRUE(window->CommandLast->isEnabled()) << "left with New Scenario";
        EXPECT_TRUE(window->RunCommand->isEnabled());
        window->close();
    }, Qt::QueuedConnection);

    EXPECT_EQ(modTessarynMain::Main(App()), 0);
    EXPECT_TRUE(checked);
    EXPECT_EQ(shown, (std::vector<std::string>{"frmIntro", "frmSelectDB", "frmResults"}));
    EXPECT_TRUE(recorder.calls().empty()) << recorder.last();
    EXPECT_EQ(Query("SELECT WeedMeasure FROM UserScenario"), density ? "D\n" : "P\n");
    // Compared inside EXPECT_TRUE, because EXPECT_EQ would print both databases in full when they
    // differ.
    EXPECT_TRUE(testsupport::ReadFile(home.data() / "TessarynModel.mdb") ==
                testsupport::ReadFile(home.data() / "TessarynDemoCorn.mdb"))
        << "the working model database renewed after the results";
}

// Bool() runs the test with false and then true, and the function turns these into the suffixes
// Pressure and Density.
INSTANTIATE_TEST_SUITE_P(Modes, EvaluateDemoScenario, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "Density" : "Pressure"; });

}  // namespace
