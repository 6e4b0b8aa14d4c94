/*
 * Drives the program's main scenario window through a test fixture and checks what the user sees,
 * what the shared state holds and what reaches the workspace file. Tests usually write a workspace
 * file or damage a database first, then call Start or Restart, because the window reads its data
 * while it starts. They then set boxes and lists or click commands, and compare the widgets with
 * S(), the state behind them. The fixture's modals, ends and recorder collect the modal windows
 * opened, the program ends requested and the message boxes shown, so nothing waits for a user.
 * Quitting, closing and destroying the window differ in when they write the file, so the order of
 * these steps matters in the loops that reuse a window.
 */
#include "tessaryn/shell/frmMain.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <functional>
#include <optional>

#include "DamagedFiles.h"
#include "FaultInjection.h"
#include "ScenarioWindowFixture.h"
#include "SmallRunResults.h"
#include "tessaryn/results/frmResults.h"
#include "tests/tessaryn/results/ResultsFixture.h"
#include "TessarynHome.h"
#include "TestSupport.h"
#include "WindowChecks.h"
#include "platform/db/db.h"
#include "platform/files/SaveFiles.h"
#include "tessaryn/gis/HiddenMap.h"
#include "tessaryn/shell/frmOptions.h"
#include "tessaryn/storage/modDatabase.h"
#include "tessaryn/storage/modINI.h"
#include "tessaryn/storage/modKeptAside.h"
#include "tessaryn/common/modProgramEnd.h"
#include "tessaryn/workspace/modWorkspace.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace shelltest;
using testsupport::ReadFile;
using testsupport::WriteFile;

// Start-up with no workspace file on disk. The state comes from the first model's defaults, so the
// entity lists hold just their fixed entries, and the checks at the end show that starting by
// itself writes nothing.
TEST_F(ScenarioWindow, StartsUpToTheFilledWindow) {
    frmMain& w = Start();
    EXPECT_EQ(modals, (std::vector<std::string>{"frmIntro", "frmSelectDB"}));
    EXPECT_EQ(ends, 0);
    EXPECT_TRUE(recorder.calls().empty());
    EXPECT_EQ(w.windowTitle(), "Tessaryn");
    EXPECT_EQ(Find<QGroupBox>("Frame1")->title(), "Scenario");
    EXPECT_EQ(Find<QGroupBox>("Frame2")->title(), "Application Costs");
    EXPECT_EQ(Command("RunCommand")->text(), "&Evaluate");
    EXPECT_TRUE(Command("RunCommand")->font().bold());
    EXPECT_EQ(Find<QLabel>("Label21")->text(), "Site-specific technology cost");

    EXPECT_EQ(Items(List("PopCombo")), QStringList({"Demo corn - annual weeds", "Demo soybean - post-emergence only"}));
    EXPECT_EQ(List("PopCombo")->currentIndex(), 0);
    ASSERT_GT(List("HybridCombo")->count(), 1);
    EXPECT_EQ(List("HybridCombo")->currentIndex(), modDatabase::FindCropHybridIndex(S(), "CN-CONV1").value());
    EXPECT_EQ(Items(List("FieldCombo")), QStringList({"<New>"}));
    EXPECT_EQ(Items(List("WeedCombo")), QStringList({"<New>"}));
    EXPECT_EQ(Items(List("SprayerCombo")), QStringList({"<New>"}));
    // The unit list has two fixed entries where the field, weed and sprayer lists have one. Its
    // positions are therefore shifted by two against the stored indices, and those of the weed and
    // sprayer lists by one.
    EXPECT_EQ(Items(List("UnitsCombo")), QStringList({"<New>", "<None>"}));
    EXPECT_EQ(Items(List("TacticsCombo")), QStringList({"All", "Selected..."}));
    EXPECT_EQ(List("TacticsCombo")->currentIndex(), 0);

    // The first model's defaults, in the boxes' formats.
    EXPECT_EQ(Box("ScenarioText")->text(), "My Scenario");
    EXPECT_EQ(Box("PriceText")->text(), "4.00");
    EXPECT_EQ(Box("YieldText")->text(), "160");
    EXPECT_EQ(Box("PostGalText")->text(), "15");
    EXPECT_EQ(Box("PostCostText")->text(), "6.00");
    EXPECT_EQ(Box("SiteSpecificCostText")->text(), "3.00");
    EXPECT_EQ(Find<QDateEdit>("PlantingDTPicker")->date(), QDate(2026, 5, 1));
    // isHidden tests the widget's own hidden flag. isVisible would be false for every control
    // here, because the window itself has not been shown yet.
    EXPECT_TRUE(Find<QDateEdit>("PlantingDTPicker")->isHidden());
    EXPECT_TRUE(Box("PreCostText")->isHidden());

    // Without a current field just the field controls, Options and Quit can be used. The weed,
    // sprayer and unit controls wait for a field, and Evaluate and Last Results have nothing to
    // work on.
    for (const char* name : {"FieldCombo", "EditFieldCommand", "QuitCommand", "CommandOptions"}) EXPECT_TRUE(Enabled(name)) << name;
    for (const char* name : {"WeedCombo", "EditWeedCommand", "SprayerCombo", "EditSprayerCommand", "UnitsCombo",
                             "EditUnitsCommand", "RunCommand", "CommandLast", "PreCostText", "PpiCostText"})
        EXPECT_FALSE(Enabled(name)) << name;
    EXPECT_TRUE(fs::is_directory(home.shape()));
    EXPECT_FALSE(fs::exists(Ini())) << "the start-up only reads the workspace file";
}

// Shows which source decides the model. In the first case the model choice says 1 but no file
// exists, so model 0 is selected; in the second the choice says 0 and the file says 1, so model 1
// is selected. The entry stored in the file counts, and without a file the first model does.
TEST_F(ScenarioWindow, TheStoredModelWinsOverTheModelChoiceAndBringsItsHybrids) {
    struct Case {
        const char* name;
        const char* ini;  // nullptr: no file
        int chosen;
        int model;
    };
    const Case cases[] = {
        {"no file: the first model", nullptr, 1, 0},
        {"stored second model", "[Main]\nSelected_Model=1\n", 0, 1},
        {"stored second model, also chosen", "[Main]\nSelected_Model=1\n", 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        window.reset();  // its closing writes the file
        fs::remove(Ini());
        // The file must be written after the old window is gone and before Restart, since
        // destroying a window that was not quit writes the workspace file and would replace this
        // one.
        if (c.ini) WriteFile(Ini(), c.ini);
        modelChoice = c.chosen;
        Restart();
        EXPECT_EQ(S().SelectedModel, c.model);
        EXPECT_EQ(List("PopCombo")->currentIndex(), c.model);
        // The working copy TessarynModel.mdb must match the selected model's own file byte for
        // byte. The comparison sits inside EXPECT_TRUE so that a mismatch prints a plain false and
        // not the bytes of two databases.
        EXPECT_TRUE(ReadFile(home.data() / "TessarynModel.mdb") ==
                    ReadFile(home.data() / (c.model == 0 ? "TessarynDemoCorn.mdb" : "TessarynDemoSoybean.mdb")));
        const std::string hybrid = c.model == 0 ? "CN-CONV1" : "SB-CONV3";
        EXPECT_EQ(S().CurrentScenario.CropHybridId, hybrid);
        // The list is filled from the same hybrids as the state, so an index found in
        // S().CropHybrids can be used as a list position. The check on the count guards that
        // before the names are compared.
        ASSERT_EQ(List("HybridCombo")->count(), S().CropHybridCount);
        EXPECT_EQ(List("HybridCombo")->currentText().toStdString(),
                  S().CropHybrids[static_cast<size_t>(modDatabase::FindCropHybridIndex(S(), hybrid).value())].CropHybridName);
        EXPECT_EQ(Enabled("PreCostText"), c.model == 1) << "the second model's population type is S";
    }
}

// The model list must be at least as wide as its size hint, both when the window opens and when it
// is shrunk as far as it goes. An 80-character name is far longer than the shipped ones and so
// tests the layout harder.
TEST_F(ScenarioWindow, TheWindowHoldsTheLongestModelNameWholeAtEverySize) {
    const std::string longName = "Demo soybean - post-emergence only, late sowing on heavy clay after a wet spring";
    ASSERT_EQ(longName.size(), 80u);
    struct Case {
        const char* name;
        std::string renamed;  // the second model's new name; empty: the shipped names
    };
    // The shipped names come first because the renaming changes the general database on disk and
    // stays there for the rest of the test.
    const Case cases[] = {{"shipped names", ""}, {"an 80-character name", longName}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (!c.renamed.empty()) {
            // The connection lives in this block, so it is gone before Restart opens the general
            // database again and reads the new name. Id 2 in the Models table is the entry at list
            // position 1.
            db::Connection general;
            general.Open(modDatabase::GeneralDatabasePath());
            general.Execute("UPDATE Models SET ModelName = '" + c.renamed + "' WHERE Id = 2");
        }
        frmMain& w = Restart();
        QComboBox* models = List("PopCombo");
        models->setCurrentIndex(1);
        if (!c.renamed.empty()) {
            EXPECT_EQ(models->currentText().toStdString(), c.renamed);
        }
        w.show();
        // Layouts are applied through events. Until these have been processed, the widths may
        // still be those from before the window was shown.
        QApplication::processEvents();
        EXPECT_GE(models->width(), models->sizeHint().width()) << "the list is cut at the start";
        const testsupport::SizeCheck sizes = testsupport::CheckSizes(w);
        EXPECT_EQ(sizes.cutAtStart, std::vector<std::string>{});
        EXPECT_EQ(sizes.cutSmallest, std::vector<std::string>{});
        EXPECT_TRUE(sizes.resizable);
        // Qt does not make a window smaller than its minimum size, so asking for 1 by 1 gives the
        // smallest size a user can reach by dragging.
        w.resize(1, 1);
        QApplication::processEvents();
        EXPECT_GE(models->width(), models->sizeHint().width()) << "the list is cut at the window's smallest";
        EXPECT_GE(w.width(), w.layout()->sizeHint().width());
    }
}

TEST_F(ScenarioWindow, EnterPressesTheFocusedCommand) {
    struct Case {
        const char* command;
        std::vector<std::string> opened;  // the modal windows it opened
        int ends;
    };
    const Case cases[] = {
        {"EditFieldCommand", {"frmField"}, 0},
        {"CommandOptions", {"frmOptions"}, 0},
        {"QuitCommand", {}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        frmMain& w = Restart();
        // Restart has just recorded the start-up windows in modals. Both records are emptied so
        // that what follows counts the key press alone.
        modals.clear();
        ends = 0;
        w.show();
        // The window is made active first, since a widget gets the application's keyboard focus
        // when its window is active. The ASSERT below stops the test if the focus did not arrive,
        // as the key would then go to another widget or to none.
        QApplication::setActiveWindow(&w);
        Command(c.command)->setFocus(Qt::TabFocusReason);
        ASSERT_EQ(QApplication::focusWidget(), Command(c.command));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        EXPECT_EQ(modals, c.opened);
        EXPECT_EQ(ends, c.ends);
    }
}

// Enter held on the introduction, and on the Delete Data of the options over the scenario
// window, each event coming to the window on top as X11 sends it: the press acts once, and its
// repeats neither press the next window's Continue nor answer the question.
TEST_F(ScenarioWindow, AHeldEnterActsOnceOnTheIntroductionAndTheOptions) {
    using testsupport::HeldKeySteps;
    using testsupport::KeySteps;
    // Real message boxes are used here in place of recorded ones, since the test is about which
    // window receives a key event while another is closing.
    testsupport::RealMessageBoxes real;
    std::vector<std::string> seen;
    // Notes what is on top at this moment: the text of a message box, the object name of another
    // modal window, or an empty string when no modal window is open.
    auto look = [&] {
        QWidget* top = QApplication::activeModalWidget();
        auto* box = qobject_cast<QMessageBox*>(top);
        seen.push_back(box ? box->text().toStdString() : top ? top->objectName().toStdString() : "");
    };

    // Without a handler the modal windows really run and block their caller. The keys must
    // therefore come from steps queued beforehand, which is why startUp.Start() precedes Start()
    // and Finish() follows it.
    forms::SetModalHandler(nullptr);
    testsupport::QueuedSteps startUp;
    // The held Enter may leave the introduction but nothing more, so the first look finds
    // frmSelectDB. A separate Enter then leaves that window, and the second look finds no modal
    // window and adds an empty string.
    startUp.Then(HeldKeySteps(Qt::Key_Return)).Then(look).Then(KeySteps(Qt::Key_Return)).Then(look);
    startUp.Start();
    frmMain& w = Start();
    startUp.Finish();
    EXPECT_EQ(seen, (std::vector<std::string>{"frmSelectDB", ""})) << "the databases window waited for its own Enter";
    EXPECT_EQ(ends, 0);
    EXPECT_GT(List("PopCombo")->count(), 0) << "the start-up went on";

    seen.clear();
    w.show();
    QApplication::setActiveWindow(&w);
    testsupport::QueuedSteps options;
    // The focus is put on Delete Data by a step, because the options window exists only once the
    // click on CommandOptions has opened it, and that click does not return until the window
    // closes.
    options.Then([] { QApplication::activeModalWidget()->findChild<QWidget*>("CommandDeleteData")->setFocus(); });
    // After the held Enter the question must still be open, which shows that no repeat answered
    // it. The first Escape leaves the question and uncovers frmOptions, and the second leaves the
    // options, so the three looks give the question's text, "frmOptions" and an empty string.
    options.Then(HeldKeySteps(Qt::Key_Return)).Then(look).Then(KeySteps(Qt::Key_Escape)).Then(look);
    options.Then(KeySteps(Qt::Key_Escape)).Then(look);
    options.Start();
    Command("CommandOptions")->click();
    options.Finish();
    EXPECT_EQ(seen, (std::vector<std::string>{"Are you sure you want to delete all your data?", "frmOptions", ""}));
    EXPECT_EQ(ends, 0);
}

// Leaving either start-up window without continuing ends the program once. Refusing at the
// introduction means the databases window is not opened at all, so the first case expects one name
// and the second two.
TEST_F(ScenarioWindow, TheProgramEndsWhenAStartUpWindowIsLeftWithoutContinue) {
    struct Case {
        bool intro, choice;
        std::vector<std::string> shown;
    };
    const Case cases[] = {{false, true, {"frmIntro"}}, {true, false, {"frmIntro", "frmSelectDB"}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown.size());
        introContinues = c.intro;
        choiceContinues = c.choice;
        ends = 0;
        Restart();
        EXPECT_EQ(modals, c.shown);
        EXPECT_EQ(ends, 1);
        // An empty model list shows that the window was not filled after the refusal.
        EXPECT_EQ(List("PopCombo")->count(), 0);
        window.reset();
        EXPECT_FALSE(fs::exists(Ini())) << "the workspace was never read, so it is not written";
    }
    EXPECT_TRUE(recorder.calls().empty());
}

// Without the general database the start stops before the introduction, hence no modal windows and
// one message box. The file is removed before Start because the window looks for it while
// starting.
TEST_F(ScenarioWindow, AGeneralDatabaseThatCannotBeReadLeavesOnlyQuit) {
    fs::remove(home.data() / "TessarynGeneral.mdb");
    frmMain& w = Start();
    EXPECT_TRUE(modals.empty());
    ASSERT_EQ(recorder.calls().size(), 1u);
    EXPECT_EQ(recorder.calls()[0].text.rfind("Could not open General Database : ", 0), 0u);
    // Walks all nested child widgets, not just the named controls. A Qt widget counts as disabled
    // when any of its parents is, so this also shows that Quit does not sit inside a disabled
    // container.
    for (QWidget* control : w.findChildren<QWidget*>())
        EXPECT_EQ(control->isEnabled(), control->objectName() == "QuitCommand") << control->objectName().toStdString();
    // The design contents stay.
    EXPECT_EQ(List("PopCombo")->count(), 0);
    EXPECT_EQ(List("FieldCombo")->count(), 0);
    // These are the texts the boxes carry before a model's defaults replace them. The price, for
    // instance, reads 2.50 here and 4.00 after a normal start with the first model.
    const std::pair<const char*, const char*> design[] = {{"ScenarioText", "My Scenario"}, {"PriceText", "2.50"},
        {"YieldText", "150"}, {"PostCostText", "5.00"}, {"PostGalText", "20"}, {"SiteSpecificCostText", "20.00"},
        {"PreCostText", "5.00"}, {"PpiCostText", "20.00"}};
    for (const auto& [box, text] : design) EXPECT_EQ(Box(box)->text(), text) << box;
    Command("QuitCommand")->click();
    EXPECT_EQ(ends, 1);
    window.reset();
    EXPECT_FALSE(fs::exists(Ini()));
}

// Follows the conversion between list positions and stored indices in both directions. For weed
// maps and sprayer grids stored = position - 1, so position 0, "<New>", is stored as -1. For unit
// sets stored = position - 2, so "<New>" is -2, "<None>" is -1 and the first real set is 0.
TEST_F(ScenarioWindow, ListPositionsAreStoredAndShownAgain) {
    WriteFile(Ini(), kTwoFields);
    Start();
    EXPECT_EQ(Items(List("FieldCombo")), QStringList({"<New>", "North", "South"}));
    EXPECT_EQ(List("FieldCombo")->currentIndex(), 1);
    EXPECT_EQ(Items(List("WeedCombo")), QStringList({"<New>", "Foxtail", "Pigweed"}));
    EXPECT_EQ(List("WeedCombo")->currentIndex(), 2);
    EXPECT_EQ(List("SprayerCombo")->currentIndex(), 1);
    EXPECT_EQ(Items(List("UnitsCombo")), QStringList({"<New>", "<None>", "Zones"}));
    EXPECT_EQ(List("UnitsCombo")->currentIndex(), 1);

    struct Step {
        const char* list;
        int position;
        // A pointer to member lets one loop check three different selections of the same field
        // record; S().Fields[0].*step.member reads the one the step names.
        int16_t FieldRecord::*member;
        int16_t stored;
    };
    // Each step moves its list to a position it does not already show, because QComboBox signals
    // an index change only when the index really changes. The unit list passes through "<New>"
    // twice, so the -2 it ends with was reached from "<None>" as well as from a real set.
    const Step steps[] = {
        {"WeedCombo", 1, &FieldRecord::Weeds_Selected, 0},     {"WeedCombo", 0, &FieldRecord::Weeds_Selected, -1},
        {"SprayerCombo", 2, &FieldRecord::Sprayers_Selected, 1}, {"UnitsCombo", 2, &FieldRecord::Units_Selected, 0},
        {"UnitsCombo", 0, &FieldRecord::Units_Selected, -2},    {"UnitsCombo", 1, &FieldRecord::Units_Selected, -1},
        {"UnitsCombo", 0, &FieldRecord::Units_Selected, -2},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(std::string(step.list) + " " + std::to_string(step.position));
        List(step.list)->setCurrentIndex(step.position);
        EXPECT_EQ(S().Fields[0].*step.member, step.stored);
    }

    // Another field and back: the lists follow the field and show its stored entries again.
    List("FieldCombo")->setCurrentIndex(2);
    // The field list has one fixed entry, so position 2 is field index 1, South. Its own
    // selections are shown now, and those of field 0 must stay untouched in the state.
    EXPECT_EQ(S().CurrentField, 1);
    EXPECT_EQ(Items(List("WeedCombo")), QStringList({"<New>", "Lambsquarters"}));
    EXPECT_EQ(List("WeedCombo")->currentIndex(), 1);
    EXPECT_EQ(Items(List("UnitsCombo")), QStringList({"<New>", "<None>"}));
    EXPECT_EQ(List("UnitsCombo")->currentIndex(), 0);
    List("FieldCombo")->setCurrentIndex(1);
    // Back on North the lists show where the steps left them: weed -1 at position 0, sprayer 1 at
    // position 2 and units -2 at position 0.
    EXPECT_EQ(List("WeedCombo")->currentIndex(), 0);
    EXPECT_EQ(List("SprayerCombo")->currentIndex(), 2);
    EXPECT_EQ(List("UnitsCombo")->currentIndex(), 0);

    // Quit writes the file and Restart reads it, so the checks that follow cover the way through
    // the disk. The value -2 has to survive it, or "<New>" would come back as "<None>".
    Command("QuitCommand")->click();
    Restart();
    EXPECT_EQ(List("FieldCombo")->currentIndex(), 1);
    EXPECT_EQ(List("WeedCombo")->currentIndex(), 0);
    EXPECT_EQ(List("SprayerCombo")->currentIndex(), 2);
    EXPECT_EQ(List("UnitsCombo")->currentIndex(), 0);
    EXPECT_EQ(S().Fields[0].Units_Selected, -2);

    // "<New>" in the field list: no field is current, and none is stored as current.
    List("FieldCombo")->setCurrentIndex(0);
    EXPECT_EQ(S().CurrentField, -1);
    Command("QuitCommand")->click();
    Restart();
    EXPECT_EQ(List("FieldCombo")->currentIndex(), 0);
    EXPECT_TRUE(recorder.calls().empty());
}

// Evaluate needs a field, a weed map and a sprayer grid, each at a position above 0. The unit list
// has no say: the cases with weed 2 and sprayer 1 run with units at 0, 1 and 2 alike.
TEST_F(ScenarioWindow, EvaluateNeedsAFieldAWeedMapAndASprayerGrid) {
    WriteFile(Ini(), kTwoFields);
    Start();
    struct Case {
        int field, weed, sprayer, units;
        bool lists, run;
    };
    const Case cases[] = {
        {0, 0, 0, 0, false, false}, {1, 2, 1, 1, true, true}, {1, 2, 1, 2, true, true}, {1, 2, 1, 0, true, true},
        {1, 0, 1, 1, true, false},  {1, 2, 0, 1, true, false}, {2, 1, 0, 0, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.field) + std::to_string(c.weed) + std::to_string(c.sprayer) + std::to_string(c.units));
        List("FieldCombo")->setCurrentIndex(c.field);
        // With no field chosen the other three lists are disabled and there is no field record to
        // take a selection, so they are left alone.
        if (c.field > 0) {
            List("WeedCombo")->setCurrentIndex(c.weed);
            List("SprayerCombo")->setCurrentIndex(c.sprayer);
            List("UnitsCombo")->setCurrentIndex(c.units);
        }
        for (const char* name : {"WeedCombo", "EditWeedCommand", "SprayerCombo", "EditSprayerCommand", "UnitsCombo"})
            EXPECT_EQ(Enabled(name), c.lists) << name;
        // Editing is open at "<New>" (0), which makes a set, and at a real set (2), but not at
        // "<None>" (1).
        EXPECT_EQ(Enabled("EditUnitsCommand"), c.lists && c.units != 1) << "\"<None>\" names no unit set to edit";
        EXPECT_TRUE(Enabled("FieldCombo"));
        EXPECT_TRUE(Enabled("EditFieldCommand"));
        EXPECT_EQ(Enabled("RunCommand"), c.run);
    }

    // Last Results follows the scenario database at every refresh.
    EXPECT_FALSE(Enabled("CommandLast"));
    // Last Results needs both the working shapefiles and the scenario database, and the window
    // looks for them when it refreshes. Writing them changes nothing by itself; the move from
    // field 2 to field 1 brings the refresh that finds them.
    resultstest::WriteWorkingShapefiles(S());
    scenariotest::WriteSmallRunDatabase(home.data() / "TessarynScenario.mdb");
    List("FieldCombo")->setCurrentIndex(1);
    EXPECT_TRUE(Enabled("CommandLast"));
    fs::remove(home.data() / "TessarynScenario.mdb");
    // The weed list of North was left at position 2 by the cases above, so position 1 is a real
    // change and causes the refresh that notices the missing database.
    List("WeedCombo")->setCurrentIndex(1);
    EXPECT_FALSE(Enabled("CommandLast"));
}

// Covers the ways out of the tactics dialog. The double's answer stands for the user: a vector of
// marks means OK, and nullopt means Cancel. The double also counts how often it was shown and how
// often its whole list was checked, which tells whether the handler for "All" ran.
TEST_F(ScenarioWindow, TacticsAllAndSelectedWithOkAndCancel) {
    Start();
    TacticsDouble& tactics = InstallTactics();
    QComboBox* list = List("TacticsCombo");
    // Copies the Selected flags out of the state, so the test can compare them as one vector and
    // hand the same vector back as the dialog's answer.
    auto marks = [&] {
        std::vector<bool> selected;
        for (const TacticRecord& t : S().CurrentScenario.ScenarioTactics) selected.push_back(t.Selected);
        return selected;
    };
    ASSERT_EQ(S().CurrentScenario.TacticCount, 6);

    // OK with tactic 3 unchecked: the window leaves the list at "Selected...".
    tactics.answer = [&] {
        S().CurrentScenario.ScenarioTactics[3].Selected = false;
        return std::optional(marks());
    };
    // The price is typed but not saved explicitly. The change of the tactics list has to bring it
    // into the state, or the 7.5 would be missing below.
    Box("PriceText")->setText("7.5");
    list->setCurrentIndex(1);
    EXPECT_EQ(tactics.shown, 1);
    EXPECT_EQ(list->currentIndex(), 1);
    EXPECT_FALSE(S().CurrentScenario.Tactics);
    EXPECT_EQ(marks(), (std::vector<bool>{true, true, true, false, true, true}));
    EXPECT_EQ(S().CurrentScenario.CropSellingPrice, 7.5) << "the economics are taken as the list changes";

    // "All": every entry of the dialog's list checked, the flags themselves left.
    list->setCurrentIndex(0);
    EXPECT_EQ(tactics.checkedAll, 1);
    // Tactics alone says that all tactics are used. The flag of tactic 3 stays false, so the
    // user's own choice is still there when "Selected..." is chosen again.
    EXPECT_TRUE(S().CurrentScenario.Tactics);
    EXPECT_EQ(marks(), (std::vector<bool>{true, true, true, false, true, true}));

    // Cancel: back to the entry shown before, nothing stored, the reset running nothing.
    tactics.answer = [] { return std::nullopt; };
    list->setCurrentIndex(1);
    EXPECT_EQ(tactics.shown, 2);
    EXPECT_EQ(list->currentIndex(), 0);
    EXPECT_TRUE(S().CurrentScenario.Tactics);
    EXPECT_EQ(tactics.checkedAll, 1);
    EXPECT_EQ(marks(), (std::vector<bool>{true, true, true, false, true, true}));

    // OK with every tactic checked: the window turns the list to "All", whose handler runs.
    tactics.answer = [&] {
        for (TacticRecord& t : S().CurrentScenario.ScenarioTactics) t.Selected = true;
        return std::optional(marks());
    };
    // The handler runs twice here: once for the move to "Selected...", which shows the dialog for
    // the third time, and once for the window's own move back to "All", which raises checkedAll
    // from 1 to 2.
    list->setCurrentIndex(1);
    EXPECT_EQ(tactics.shown, 3);
    EXPECT_EQ(tactics.checkedAll, 2) << "the list's handler ran again for \"All\"";
    EXPECT_EQ(list->currentIndex(), 0);
    EXPECT_TRUE(S().CurrentScenario.Tactics);
    EXPECT_EQ(marks(), std::vector<bool>(6, true));

    // The program's tactics dialog, left without OK, cancels.
    Restart();
    List("TacticsCombo")->setCurrentIndex(1);
    EXPECT_EQ(List("TacticsCombo")->currentIndex(), 0);
}

// The default name belongs to the display. Reading an empty entry leaves the state empty while the
// box shows "My Scenario", and the name enters the state when SaveModelDefaults takes it from the
// box.
TEST_F(ScenarioWindow, AnEmptyScenarioNameIsShownAndStoredAsMyScenario) {
    WriteFile(Ini(), "[Params]\nScenarioName=\n");
    Start();
    EXPECT_EQ(S().CurrentScenario.ScenarioName, "");
    EXPECT_EQ(Box("ScenarioText")->text(), "My Scenario");
    window->SaveModelDefaults();
    EXPECT_EQ(S().CurrentScenario.ScenarioName, "My Scenario");

    // Leading and trailing blanks and quotation marks must reach the file unchanged, with nothing
    // trimmed or escaped.
    Box("ScenarioText")->setText("  Trial \"B\" ");
    Command("QuitCommand")->click();
    EXPECT_NE(ReadFile(Ini()).find("ScenarioName=  Trial \"B\" \n"), std::string::npos);
    EXPECT_EQ(Box("ScenarioText")->maxLength(), 50);
}

// Saving reads the number a text begins with and ignores the rest, so "12 acres" gives 12. A text
// that starts with no number, or is empty, gives 0 and no error.
TEST_F(ScenarioWindow, BoxesAreReadAsLeadingNumbersAndShownInTheirFormats) {
    Start();
    struct Case {
        const char* typed;
        double read;
    };
    // "1,5" gives 1 because the comma ends the number, in a decimal-comma locale too. "-2.5e1"
    // shows that a sign and an exponent are understood: -2.5 times 10 is -25.
    const Case cases[] = {{"12 acres", 12}, {"abc", 0}, {" 3.75", 3.75}, {"1,5", 1}, {"", 0}, {"-2.5e1", -25}};
    // The plain C locale comes first, so its checks have already run when a system without a
    // decimal-comma locale makes the test skip.
    for (bool comma : {false, true}) {
        SCOPED_TRACE(comma ? "decimal-comma locale" : "C locale");
        // The locale object is made only for the second pass and lives until the end of that pass;
        // in the first pass the optional stays empty.
        std::optional<testsupport::ScopedDecimalCommaLocale> locale;
        if (comma && !locale.emplace().ok()) GTEST_SKIP() << "no decimal-comma locale on this system";
        for (const Case& c : cases) {
            SCOPED_TRACE(c.typed);
            for (const char* box : {"PriceText", "YieldText", "PostCostText", "PostGalText", "SiteSpecificCostText"})
                Box(box)->setText(c.typed);
            window->SaveModelDefaults();
            const ScenarioParams& p = S().CurrentScenario;
            for (double value : {p.CropSellingPrice, p.WeedFreeYield, p.POSTCost, p.POSTSprayRate, p.SiteSpecificCost})
                EXPECT_EQ(value, c.read);
        }

        ScenarioParams& p = S().CurrentScenario;
        p.CropSellingPrice = 2.5;
        p.WeedFreeYield = 162.5;
        p.POSTSprayRate = 12.25;
        // The binary value nearest to 2.675 lies slightly below it, so plain rounding of the
        // stored double would show 2.67. The expected 2.68 asks for the decimal value to be
        // rounded half up. The same holds for 1234567.125, which is exact in binary and would
        // become .12 if halves went to the even digit.
        p.POSTCost = 2.675;
        p.SiteSpecificCost = 1234567.125;
        window->DisplayModelDefaults();
        EXPECT_EQ(Box("PriceText")->text(), "2.50");
        EXPECT_EQ(Box("YieldText")->text(), "162.5");
        EXPECT_EQ(Box("PostGalText")->text(), "12.25");
        EXPECT_EQ(Box("PostCostText")->text(), "2.68");
        EXPECT_EQ(Box("SiteSpecificCostText")->text(), "1234567.13");
    }
}

// The date picker has to show some date, so an empty one is displayed as today. Saving then takes
// what the picker shows, which turns "none" into today's date in the state.
TEST_F(ScenarioWindow, APlantingDateOfNoneShowsAndStoresToday) {
    Start();
    S().CurrentScenario.PlantingDate = {};
    window->DisplayModelDefaults();
    EXPECT_EQ(Find<QDateEdit>("PlantingDTPicker")->date(), QDate::currentDate());
    window->SaveModelDefaults();
    const QDate today = QDate::currentDate();
    EXPECT_EQ(S().CurrentScenario.PlantingDate,
              std::chrono::year_month_day(std::chrono::year(today.year()), std::chrono::month(today.month()),
                                          std::chrono::day(today.day())));
}

// Tells the two ways out apart. Quit writes the file once and ends the program, after which
// destroying the window writes nothing. Closing writes on close and again on destruction, and
// requests no program end.
TEST_F(ScenarioWindow, QuitWritesTheFileOnceAndClosingWritesItOnUnloadAndTerminate) {
    Start();
    Box("ScenarioText")->setText("Quit");
    Command("QuitCommand")->click();
    EXPECT_EQ(ends, 1);
    EXPECT_NE(ReadFile(Ini()).find("ScenarioName=Quit\n"), std::string::npos);
    // Removing the file makes a later writing visible: if it exists after the reset, the
    // destruction wrote it. The same is done after close further down, with the opposite result
    // expected.
    fs::remove(Ini());
    window.reset();
    EXPECT_FALSE(fs::exists(Ini())) << "the program ended at once";

    ends = 0;
    Restart();
    window->show();
    Box("ScenarioText")->setText("Closed");
    window->close();
    EXPECT_NE(ReadFile(Ini()).find("ScenarioName=Closed\n"), std::string::npos);
    fs::remove(Ini());
    window.reset();
    EXPECT_NE(ReadFile(Ini()).find("ScenarioName=Closed\n"), std::string::npos) << "written again on terminate";
    EXPECT_EQ(ends, 0);
    EXPECT_TRUE(recorder.calls().empty());
}

// The box names the workspace file and why it could not be written, so that the user can mend it.
TEST_F(ScenarioWindow, AFileThatCannotBeWrittenIsReportedWithTheFileAndTheReason) {
    WriteFile(Ini(), kTwoFields);
    Start();
    window->WriteINI();  // whole now: no older copy is kept beside it
    ASSERT_TRUE(recorder.calls().empty()) << recorder.last();
    ASSERT_TRUE(Enabled("RunCommand"));
    const std::string failed = " Could not save this information as Last Results.\nCould not write " + Ini().string() + ": ";

    // A folder in the file's place, at Quit.
    fs::remove(Ini());
    // A directory under the file's name cannot be opened for writing, which fails with EISDIR
    // whatever rights the user has.
    fs::create_directories(Ini());
    Command("QuitCommand")->click();
    ASSERT_EQ(recorder.calls().size(), 1u);
    EXPECT_EQ(recorder.calls()[0].text, failed + files::DescribeWriteError(EISDIR) + ".");
    EXPECT_EQ(recorder.calls()[0].title, "Tessaryn");
    EXPECT_EQ(recorder.calls()[0].icon, forms::Icon::None);
    EXPECT_EQ(ends, 1);
    // The empty folder goes and a proper file takes its place, so that the full disk is the sole
    // reason for failure in the next part.
    fs::remove(Ini());
    WriteFile(Ini(), kTwoFields);

    // A full disk, at Quit and at Evaluate (which goes on after the box).
    for (const char* command : {"QuitCommand", "RunCommand"}) {
        SCOPED_TRACE(command);
        // The commands run in a child over a 16 KiB file system in place of the shape folder. What
        // the child saw comes back as the message of its StepOutcome, and the comparison is made
        // out here.
        const testsupport::ChildOutcome outcome = testsupport::RunOnSmallDisk({home.shape(), 16 * 1024}, [&] {
            std::ofstream filler(home.shape() / "filler", std::ios::binary);
            const std::string block(1024, 'x');
            // Fills the disk in blocks of 1 KiB until one fails. The flush after each block
            // matters, because without it the data could sit in the stream's buffer and the loop
            // would notice the full disk late.
            while (filler.write(block.data(), std::streamsize(block.size())) && filler.flush()) {
            }
            // The box about the folder is still in the recorder. It is cleared so that the first
            // entry is the one this command causes.
            recorder.clear();
            Command(command)->click();
            return testsupport::StepOutcome{true, recorder.calls().empty() ? std::string() : recorder.calls()[0].text};
        });
        if (outcome.unavailable) GTEST_SKIP() << "no small file system can be mounted here";
        ASSERT_TRUE(outcome.finished);
        EXPECT_EQ(outcome.step.message, failed + "the disk is full.");
    }
}

TEST_F(ScenarioWindow, AReadingThatStopsIsToldAtTheStartAndKeepsTheOldFileBeside) {
    // Field 1 chooses a weed map it does not have: the start-up reading stops there, and says so.
    std::string broken = kTwoFields;
    // Both texts are 16 characters long, so the replacement changes one digit and shifts nothing.
    // South has a single weed map, whose stored index is 0, so 4 lies outside its list.
    broken.replace(broken.find("Weeds_Selected=0"), 16, "Weeds_Selected=4");
    WriteFile(Ini(), broken);
    Start();
    ASSERT_EQ(recorder.calls().size(), 1u);
    const std::string told = recorder.calls()[0].text;
    EXPECT_TRUE(told.starts_with("The workspace file " + Ini().string() +
                                 " could not be read whole. Field_1 Weeds_Selected = 4 names no entry of its list."))
        << told;
    EXPECT_NE(told.find((home.shape() / "Kept" / "Workspace").string()), std::string::npos) << told;
    EXPECT_EQ(told.find("did not read"), std::string::npos) << "every field and entity was read: " << told;
    EXPECT_EQ(ReadFile(home.shape() / "Kept" / "Workspace" / Ini().filename()), broken);
    EXPECT_EQ(Items(List("FieldCombo")), QStringList({"<New>", "North", "South"})) << "what was read stays";
    // Read whole, this workspace starts on North at position 1. The reading that stops inside
    // Field_1 leaves South, position 2, on show.
    EXPECT_EQ(List("FieldCombo")->currentIndex(), 2);

    // The next writing keeps the old file beside it, once.
    fs::path copy = Ini();
    copy += ".bak";
    window->WriteINI();
    EXPECT_EQ(ReadFile(copy), broken);
    // The text "older" marks the copy. The first WriteINI has already replaced the broken file
    // with a whole one, so the second has nothing to preserve and must not touch the copy; a fresh
    // copy would lose the marker.
    WriteFile(copy, "older");
    window->WriteINI();
    EXPECT_EQ(ReadFile(copy), "older");

    // Every reading that stops is told; the same file beside the same sets names the folder they
    // were kept in, and another is kept anew.
    recorder.clear();
    WriteFile(Ini(), broken);
    window->ClearData();
    window->ReadINI();
    ASSERT_EQ(recorder.calls().size(), 1u);
    EXPECT_NE(recorder.calls()[0].text.find("Tessaryn had kept the workspace file and the shape files of every field, "
                                            "weed map, sprayer grid and management unit set at an earlier start in\n" +
                                            (home.shape() / "Kept" / "Workspace").string() + "\n"),
              std::string::npos)
        << recorder.calls()[0].text;
    EXPECT_EQ(recorder.calls()[0].title, "Tessaryn");
    EXPECT_FALSE(fs::exists(home.shape() / "Kept" / "Workspace-2"));

    recorder.clear();
    // One added newline leaves the entries as they were but makes the bytes differ. That is enough
    // for the file to count as another one and to get its own folder, Workspace-2, while the
    // identical file above was matched with the folder it already had.
    broken += "\n";
    WriteFile(Ini(), broken);
    window->ClearData();
    window->ReadINI();
    ASSERT_EQ(recorder.calls().size(), 1u);
    EXPECT_NE(recorder.calls()[0].text.find((home.shape() / "Kept" / "Workspace-2").string()), std::string::npos)
        << recorder.calls()[0].text;
    EXPECT_EQ(ReadFile(home.shape() / "Kept" / "Workspace-2" / Ini().filename()), broken);
}

// Workspace files as they can reach the program: the rich workspace saved as UTF-16 by an editor,
// bytes of another kind, the file cut in half, cut just after "PatchGridMax=", and one whose
// reading stops on a fault before the grid settings. None is read whole: the start-up says so
// in one box, the grid settings it did not read are the set-up values, and Quit keeps the
// original.
TEST_F(ScenarioWindow, AFileNotReadWholeIsKeptAsBakAndTheGridSettingsItDidNotGiveAreTheSetupValues) {
    const std::string rich = ReadFile(fs::path(TEST_DATA_DIR) / "tessaryn/shell/rich_workspace.ini");
    const std::string utf16 = scenariotest::AsUtf16(rich), junk = scenariotest::OtherBytes();
    std::string stopped = rich;
    // The replaced text has 23 characters, 13 for "PlantingDate=" and 10 for the date, and the new
    // date is as long. Only the order and separators of the date change, so the reading stops at
    // this entry and does not reach the grid settings.
    stopped.replace(stopped.find("PlantingDate=2026-04-20"), 23, "PlantingDate=20.04.2026");

    struct Case {
        const char* name;
        std::string bytes;
        bool gridSettingsRead;  // else the set-up values
        bool kept;
    };
    // Two cuts with different results: half of the file still contains both grid settings, so they
    // are taken. The other cut keeps the 13 characters of "PatchGridMax=" and nothing after them,
    // so that entry has no value and GridDivide is missing altogether.
    const Case cases[] = {
        {"saved as UTF-16", utf16, false, true},
        {"bytes of another kind", junk, false, true},
        {"cut in half", rich.substr(0, rich.size() / 2), true, true},
        {"cut after PatchGridMax's equals sign", rich.substr(0, rich.find("PatchGridMax=") + 13), false, true},
        {"stopped on a fault before the grid settings", stopped, false, true},
        {"whole", rich, true, false},
    };
    fs::path copy = Ini();
    copy += ".bak";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A copy from the case before must go, because the "whole" case expects none and the
        // others compare the copy with their own bytes.
        fs::remove(copy);
        // The file can be written while the previous window still exists, as that window was left
        // through Quit and writes nothing more when Restart destroys it.
        WriteFile(Ini(), c.bytes);
        recorder.clear();
        Restart();
        if (c.kept) {
            ASSERT_EQ(recorder.calls().size(), 1u);
            EXPECT_TRUE(recorder.last().starts_with("The workspace file " + Ini().string() + " could not be read whole."))
                << recorder.last();
        } else {
            EXPECT_TRUE(recorder.calls().empty()) << recorder.last();
        }
        // 2500000 and 5 are the values in the rich workspace file. Where they were not read, the
        // first set-up row supplies both settings.
        const int32_t patchGridMax = c.gridSettingsRead ? 2500000 : S().SetupRows[0].PatchGridMax;
        const int16_t gridDivide = c.gridSettingsRead ? 5 : S().SetupRows[0].GridDivide;
        EXPECT_EQ(S().CurrentScenario.PatchGridMax, patchGridMax);
        EXPECT_EQ(S().CurrentScenario.GridDivide, gridDivide);

        Command("QuitCommand")->click();
        if (c.kept)
            EXPECT_TRUE(fs::exists(copy) && ReadFile(copy) == c.bytes) << "the original, byte for byte";
        else
            EXPECT_FALSE(fs::exists(copy));
        // Quit must write the values now in force. The two lines are searched for as a pair, with
        // the newlines around them, so a number that merely begins with the same digits does not
        // match.
        const std::string written = ReadFile(Ini());
        EXPECT_NE(written.find("\nPatchGridMax=" + std::to_string(patchGridMax) + "\nGridDivide=" +
                               std::to_string(gridDivide) + "\n"),
                  std::string::npos)
            << written;
    }
}

// A workspace of 40 fields, each with a weed map, a sprayer grid and a unit set in Shape: the
// start's box over its file not read whole (a value in every field not taken, or bytes of another
// kind), or gone, names the first few of what it lists and how many more, and fits a screen of
// 1024 by 768.
TEST_F(ScenarioWindow, TheStartsBoxesOverALargeWorkspaceFitTheScreen) {
    // Builds the file for 40 fields. "PctOM=2,5" has a decimal comma and is the one value per
    // field that the reading does not take, which gives exactly 40 complaints.
    std::string text = "[Main]\nFields_Count=40\nFields_Selected=0\n[Params]\nScenarioName=Forty\n";
    for (int i = 0; i < 40; ++i) {
        const std::string f = std::to_string(i);
        text += "[Field_" + f + "]\nName=Field " + f + "\nWeeds_Count=1\nSprayers_Count=1\nUnits_Count=1\nPctOM=2,5\n[Weed_" +
                f + "_0]\nName=Weeds\n[Sprayer_" + f + "_0]\nName=Boom\n[Unit_" + f + "_0]\nName=Zones\n";
    }
    struct Case {
        const char* name;
        std::optional<std::string> bytes;  // nothing: the file gone
        const char* more;                  // the last line of the list cut short
    };
    // The box names nine items and counts the others. With one bad value per field that leaves 40
    // - 9 = 31. In the other two cases it lists the sets found on disk, a field, a weed map, a
    // sprayer grid and a unit set for each field, so 160 - 9 = 151.
    const Case cases[] = {
        {"a value of every field not taken", text, "and 31 more"},
        {"bytes of another kind", scenariotest::OtherBytes(), "and 151 more"},
        {"the file gone", std::nullopt, "and 151 more"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The whole shape folder is emptied, with the workspace file and anything kept aside by
        // the case before, so that each start sees just the files made here.
        fs::remove_all(home.shape());
        fs::create_directories(home.shape());
        for (int i = 0; i < 40; ++i)
            for (const std::string& set : {"Field_" + std::to_string(i), "Weed_" + std::to_string(i) + "_0",
                                          "Sprayer_" + std::to_string(i) + "_0", "Unit_" + std::to_string(i) + "_0"})
                WriteFile(home.shape() / (set + ".dbf"), "a table");
        if (c.bytes) WriteFile(Ini(), *c.bytes);
        recorder.clear();
        Restart();
        ASSERT_EQ(recorder.calls().size(), 1u);
        const forms::MessageBoxCall& told = recorder.calls()[0];
        EXPECT_NE(told.text.find("\n" + std::string(c.more) + "\n"), std::string::npos) << told.text;

        // The recorded call was never drawn, so the same text is put into a real box to measure
        // it. frameGeometry includes the window frame where there is one.
        QMessageBox box(QMessageBox::Warning, QString::fromStdString(told.title), QString::fromStdString(told.text),
                        QMessageBox::Ok);
        box.show();
        QApplication::processEvents();
        EXPECT_LE(box.frameGeometry().width(), 1024) << told.text;
        EXPECT_LE(box.frameGeometry().height(), 768) << told.text;
        box.hide();
        // The window was not quit, so its destruction writes the workspace file. Doing that now
        // lets the next case remove the file with the folder; left to Restart, it would overwrite
        // the bytes just prepared.
        window.reset();
    }
}

TEST_F(ScenarioWindow, OptionsKeepTheGridSettingsAndDeleteDataEmptiesTheWorkspace) {
    WriteFile(Ini(), kTwoFields);
    Start();
    // The callback plays the user inside the options window. It runs when CommandOptions opens
    // that window, so it must be set before the click.
    options = [](frmOptions& o) {
        o.TextCellSize->setText("20");
        o.OKButton->click();
    };
    Command("CommandOptions")->click();
    EXPECT_EQ(S().CurrentScenario.GridDivide, 20);
    EXPECT_EQ(Items(List("FieldCombo")), QStringList({"<New>", "North", "South"}));

    scenariotest::WriteSmallRunDatabase(home.data() / "TessarynScenario.mdb");
    resultstest::WriteWorkingShapefiles(S());
    // Moving to another field makes the window refresh and find the results just written. Last
    // Results has to be enabled here, or finding it disabled after Delete Data would prove
    // nothing.
    List("FieldCombo")->setCurrentIndex(2);
    ASSERT_TRUE(Enabled("CommandLast"));
    options = [](frmOptions& o) { o.CommandDeleteData->click(); };
    // Answers the question that Delete Data asks. The answer is queued before the click because
    // the question comes up in the middle of it.
    recorder.Queue(forms::Answer::Yes);
    Command("CommandOptions")->click();
    EXPECT_FALSE(fs::exists(Ini()));
    EXPECT_EQ(S().Fields_Count, 0);
    EXPECT_EQ(Items(List("FieldCombo")), QStringList({"<New>"}));
    EXPECT_EQ(Items(List("WeedCombo")), QStringList({"<New>"}));
    EXPECT_EQ(Items(List("UnitsCombo")), QStringList({"<New>", "<None>"}));
    EXPECT_FALSE(Enabled("CommandLast"));
    EXPECT_FALSE(Enabled("WeedCombo"));
    // The 20 stored earlier goes together with the file, and the set-up value takes its place.
    EXPECT_EQ(S().CurrentScenario.GridDivide, S().SetupRows[0].GridDivide) << "no file: the set-up value";
    ASSERT_EQ(recorder.calls().size(), 1u) << "only the question";
}

// Delete Data stopped by a set's file that cannot be deleted (Shape lets the user nobody remove
// only the files it owns: the workspace file, not the sets): the box names that file and why,
// and the workspace file went first with the fields, so that the one Quit writes names no set
// rather than the sets the user asked to delete. Grid settings stored by OK after it stay.
TEST_F(ScenarioWindow, ADeleteDataThatStopsOnASetFileLeavesAWorkspaceNamingNoSetForQuit) {
    WriteSmallWorkspace();
    Start();
    ASSERT_EQ(Items(List("FieldCombo")), QStringList({"<New>", "Field"}));
    const fs::path kept = home.shape() / "Kept";
    // Puts a copy of one weed set under Kept beforehand, so that the comparison at the end also
    // covers the kept folder. An empty result means that nothing went wrong.
    ASSERT_EQ(modKeptAside::KeepFiles(kept / "Weed_0_1", SetFiles(home.shape(), "Weed_0_1")), "");
    testsupport::OpenToOthers(home.path(), {home.data(), kept / "Weed_0_1"});
    // Everyone may write in the folder, but with the sticky bit a user may remove only files they
    // own, unless they own the folder or are privileged. The chown gives the workspace file and
    // Kept to the child's user and leaves the sets with their owner, so deletion works for the
    // first and fails for the others.
    fs::permissions(home.shape(), fs::perms::all | fs::perms::sticky_bit);
    for (const fs::path& own : {Ini(), kept}) ASSERT_EQ(::chown(own.c_str(), 65534, 65534), 0);
    const auto sets = testsupport::Snapshot(home.shape());

    // The steps run in a child, so the text in seen is the only way its view of the window gets
    // back. It is built in a fixed order: the deletion flag, the field list, the grid setting,
    // then the recorded boxes.
    const testsupport::ChildOutcome outcome = testsupport::RunInChild({std::nullopt, true}, [&] {
        std::string seen;
        options = [&](frmOptions& o) {
            recorder.Queue(forms::Answer::Yes);
            o.CommandDeleteData->click();
            // The flag is set although the deletion stopped part way, because the fields are gone
            // from the state and the main window has to refill its lists.
            seen += o.DeletedData ? "deleted\n" : "not deleted\n";
            o.TextCellSize->setText("20");
            o.OKButton->click();
        };
        Command("CommandOptions")->click();
        seen += Items(List("FieldCombo")).join(",").toStdString() + "\n" + std::to_string(S().CurrentScenario.GridDivide) + "\n";
        Command("QuitCommand")->click();
        for (const forms::MessageBoxCall& call : recorder.calls()) seen += call.title + ": " + call.text + "\n";
        return testsupport::StepOutcome{true, seen};
    });
    fs::permissions(home.shape(), fs::perms::sticky_bit, fs::perm_options::remove);
    ASSERT_TRUE(outcome.finished);
    const std::string told = outcome.step.message;
    EXPECT_TRUE(told.starts_with("deleted\n<New>\n20\nDelete Data confirm: Are you sure")) << told;
    const std::string box = "Tessaryn: Error occurred\n\nCould not delete " + home.shape().string() + "/";
    ASSERT_NE(told.find(box), std::string::npos) << told;
    // Takes the file name that follows the folder in the message. Which set file is tried first is
    // left open, so any of the four kinds is accepted.
    const std::string named = told.substr(told.find(box) + box.size());
    EXPECT_TRUE(named.starts_with("Weed_") || named.starts_with("Field_") || named.starts_with("Sprayer_") ||
                named.starts_with("Unit_"))
        << named;
    // Removing another user's file from a sticky folder fails with EPERM, so that is the reason
    // the box must give.
    EXPECT_NE(named.find(std::string(": ") + std::strerror(EPERM) + ".\n\nThe workspace file was deleted first, so "
                                                                    "Tessaryn now holds no field."),
              std::string::npos)
        << named;

    EXPECT_TRUE(fs::exists(Ini())) << "Quit wrote it";
    // Quit wrote a workspace file again, but it must list no field or set. Were the old entries
    // still there, the next start would bring back what the user asked to delete.
    EXPECT_TRUE(modINI::StoredEntities().empty()) << ReadFile(Ini());
    auto left = testsupport::Snapshot(home.shape());
    // The workspace file is taken out of both snapshots, as it was deleted and written anew. All
    // the rest of the folder must be unchanged.
    left.erase(Ini().filename().string());
    auto before = sets;
    before.erase(Ini().filename().string());
    EXPECT_EQ(left, before) << "the sets and the kept folder as they were";
}

// A new model replaces the economic values and the name with its own defaults, so "Kept?" gives
// way to "My Scenario". The grid settings do not belong to a model, and the 15 from the file
// stays.
TEST_F(ScenarioWindow, AModelChangeBringsItsDefaultsAndHybridsAndKeepsTheGridSettings) {
    WriteFile(Ini(), "[Params]\nGridDivide=15\nScenarioName=Kept?\n");
    Start();
    EXPECT_EQ(Box("ScenarioText")->text(), "Kept?");
    List("PopCombo")->setCurrentIndex(1);
    EXPECT_EQ(S().SelectedModel, 1);
    EXPECT_EQ(S().CurrentScenario.GridDivide, 15);
    EXPECT_EQ(Box("ScenarioText")->text(), "My Scenario");
    EXPECT_EQ(Box("PriceText")->text(), "11.00");
    EXPECT_EQ(Box("YieldText")->text(), "50");
    ASSERT_EQ(List("HybridCombo")->count(), S().CropHybridCount);
    for (int i = 0; i < S().CropHybridCount; ++i)
        EXPECT_EQ(List("HybridCombo")->itemText(i).toStdString(), S().CropHybrids[static_cast<size_t>(i)].CropHybridName);
    EXPECT_EQ(List("HybridCombo")->currentIndex(), modDatabase::FindCropHybridIndex(S(), "SB-CONV3").value());

    // The hybrid shown is the one stored.
    List("HybridCombo")->setCurrentIndex(0);
    // Picking a hybrid in the list is followed by a save, which must store the id of the entry
    // shown and not the model's default hybrid.
    window->SaveModelDefaults();
    EXPECT_EQ(S().CurrentScenario.CropHybridId, S().CropHybrids[0].CropHybridID);
}

// The chosen model's database damaged: its file in data holds bytes of no database. The model
// choice selects it twice and the scenario window once more.
TEST_F(ScenarioWindow, ADamagedModelDatabaseIsReportedOnceAndEvaluateWaitsForAModelThatOpens) {
    const fs::path corn = home.data() / "TessarynDemoCorn.mdb";
    WriteFile(corn, std::string(4096, 'x'));
    // Three selections, the middle one off. This mixed pattern would be lost if the program wrote
    // defaults or dropped entries it cannot check.
    const std::string tactics = "[Tactics]\nSelected_0=1\nSelected_1=0\nSelected_2=1\n";
    WriteFile(Ini(), kTwoFields + tactics);
    Start();
    ASSERT_EQ(recorder.calls().size(), 1u) << recorder.last();
    const forms::MessageBoxCall shown = recorder.calls()[0];
    // rfind with start position 0 can match only at the beginning, so this is a test for a prefix.
    // The database's own error text follows and is left open.
    EXPECT_EQ(shown.text.rfind("Could not open Model Database " + corn.string() + "\nError = ", 0), 0u) << shown.text;
    EXPECT_EQ(shown.title, "Database Error");
    EXPECT_EQ(shown.icon, forms::Icon::Exclamation);
    // North with its weed map and sprayer grid is chosen: only the model keeps Evaluate back.
    EXPECT_EQ(List("WeedCombo")->currentIndex(), 2);
    EXPECT_EQ(List("SprayerCombo")->currentIndex(), 1);
    EXPECT_FALSE(Enabled("RunCommand"));

    // No tactics were loaded to check the choices against: they are written back as read.
    window->WriteINI();
    EXPECT_NE(ReadFile(Ini()).find(tactics + "[Field_0]"), std::string::npos) << ReadFile(Ini());

    // A model that opens brings Evaluate back, with its own tactics, all selected.
    List("PopCombo")->setCurrentIndex(1);
    EXPECT_EQ(recorder.calls().size(), 1u) << recorder.last();
    EXPECT_TRUE(Enabled("RunCommand"));
    window->WriteINI();
    EXPECT_NE(ReadFile(Ini()).find("[Tactics]\nSelected_0=1\nSelected_1=1\nSelected_2=1\nSelected_3=1\n[Field_0]"),
              std::string::npos)
        << ReadFile(Ini());

    // Choosing the damaged model again is a new selection: reported again, Evaluate held back.
    List("PopCombo")->setCurrentIndex(0);
    ASSERT_EQ(recorder.calls().size(), 2u);
    EXPECT_EQ(recorder.calls()[1].text, shown.text);
    EXPECT_FALSE(Enabled("RunCommand"));
}

// Takes Last Results through a database without rows, a good run, a results window that cannot be
// filled, and rows that cannot be read. Each failure withdraws the button, and the next refresh
// offers it again if the files look usable.
TEST_F(ScenarioWindow, LastResultsShowsTheResultsWindowOrSaysTheyCannotBeRead) {
    const fs::path scenario = home.data() / "TessarynScenario.mdb";
    fs::copy_file(home.data() / "TessarynScenarioTemplate.mdb", scenario);
    WriteFile(Ini(), kTwoFields);
    Start();
    // The shapefiles are made from the loaded state, so a first start is needed. The second start
    // then finds them in place, which leaves the empty table as the only reason to withhold the
    // results.
    resultstest::WriteWorkingShapefiles(S());
    Restart();
    ResultsDouble& shown = InstallResults();

    // A scenario database without results is not offered; its tip says why.
    EXPECT_FALSE(Enabled("CommandLast"));
    EXPECT_EQ(Command("CommandLast")->toolTip().toStdString(),
              "The last results cannot be read: the table UserScenario of " + scenario.string() +
                  " is empty. Run Evaluate again.");

    // The results of a run: the window is built, shown, and Last Results stays.
    {
        // The inner block ends the connection before the window opens the same database.
        db::Connection connection;
        connection.Open(scenario);
        for (const char* sql : scenariotest::kSmallRunResults) connection.Execute(sql);
    }
    List("FieldCombo")->setCurrentIndex(2);
    ASSERT_TRUE(Enabled("CommandLast")) << "found again at the next refresh";
    Command("CommandLast")->click();
    // Initialize must come before ShowModal. When it reports a failure, as it does next, the
    // second call must not follow.
    EXPECT_EQ(shown.calls, (std::vector<std::string>{"Initialize with 2 strategies", "ShowModal"}));
    EXPECT_TRUE(Enabled("CommandLast"));
    EXPECT_EQ(S().LoadedScenario.ScenarioName, "Field \"A\" 'east'");
    EXPECT_TRUE(recorder.calls().empty()) << recorder.last();

    // A window that cannot be filled is not shown: its reason follows the message.
    shown.calls.clear();
    shown.failure = "The shapefile set Field was not found.";
    Command("CommandLast")->click();
    EXPECT_EQ(shown.calls, (std::vector<std::string>{"Initialize with 2 strategies"}));
    ASSERT_EQ(recorder.calls().size(), 1u);
    EXPECT_EQ(recorder.calls()[0].text, "Error : Could not open last scenario !\nThe shapefile set Field was not found.");
    EXPECT_EQ(recorder.calls()[0].title, "Scenario Error");
    EXPECT_FALSE(Enabled("CommandLast"));

    // Results the readers cannot read in a database that holds them: the reader's box, then Last
    // Results says it.
    shown.calls.clear();
    shown.failure.clear();
    recorder.clear();
    {
        db::Connection connection;
        connection.Open(scenario);
        connection.Execute("UPDATE ResOptimalStrategy SET NetGain = NULL WHERE Id = 2");
    }
    // The refresh finds the files and tables in place and offers the results; it does not notice
    // the NULL in one row. That comes out when the strategies are read, so the press gives two
    // boxes, first the reader's and then that of Last Results.
    List("FieldCombo")->setCurrentIndex(1);
    ASSERT_TRUE(Enabled("CommandLast"));
    Command("CommandLast")->click();
    ASSERT_EQ(recorder.calls().size(), 2u);
    EXPECT_EQ(recorder.calls()[0].text, "Could not Read ResOptimalStrategy\nError = Invalid use of Null in field NetGain");
    EXPECT_EQ(recorder.calls()[0].title, "Database Error");
    EXPECT_EQ(recorder.calls()[1].text, "Error : Could not open last scenario !");
    EXPECT_EQ(recorder.calls()[1].title, "Scenario Error");
    EXPECT_EQ(recorder.calls()[1].icon, forms::Icon::None);
    EXPECT_EQ(recorder.calls()[1].buttons, forms::Buttons::OK);
    EXPECT_FALSE(Enabled("CommandLast"));
    EXPECT_TRUE(shown.calls.empty());
}

// A scenario database that cannot be opened: Last Results is withdrawn at the start with a tip
// that says why, and one damaged after a refresh is refused when pressed, in one box.
TEST_F(ScenarioWindow, LastResultsIsWithdrawnOnADatabaseThatCannotBeOpened) {
    const fs::path scenario = home.data() / "TessarynScenario.mdb";
    scenariotest::WriteSmallRunDatabase(scenario);
    const std::string whole = ReadFile(scenario);
    std::string header = whole;
    // An SQLite file begins with the text "SQLite format 3". Changing the case of its first six
    // characters keeps the length and spoils nothing but that mark.
    header.replace(0, 6, "SQLITE");
    WriteFile(Ini(), kTwoFields);
    Start();
    resultstest::WriteWorkingShapefiles(S());
    const std::string notADatabase = "Could not open '" + scenario.string() + "': file is not a database";
    struct Case {
        const char* name;
        std::string bytes;
        std::string why;  // after "The last results cannot be read: "
    };
    // Zero bytes is a case of its own because SQLite accepts an empty file as a new database
    // without an error, so the text names the file as empty. The file cut in half still has a good
    // header and fails later, as malformed.
    const Case cases[] = {
        {"0 bytes", "", scenario.string() + " is empty"},
        {"bytes of no database", scenariotest::OtherBytes(), notADatabase},
        {"a damaged header", header, notADatabase},
        {"cut short", whole.substr(0, whole.size() / 2),
         "Could not open '" + scenario.string() + "': database disk image is malformed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string why = "The last results cannot be read: " + c.why + ". Run Evaluate again.";
        // The whole file is put back before Restart so that the button is enabled, and the damage
        // comes after that refresh. The press therefore has to find the damage by itself.
        WriteFile(scenario, whole);
        Restart();
        ResultsDouble& shown = InstallResults();
        ASSERT_TRUE(Enabled("CommandLast"));
        WriteFile(scenario, c.bytes);
        recorder.clear();
        Command("CommandLast")->click();
        ASSERT_EQ(recorder.calls().size(), 1u) << recorder.last();
        EXPECT_EQ(recorder.calls()[0].text, why);
        EXPECT_EQ(recorder.calls()[0].title, "Scenario Error");
        EXPECT_EQ(recorder.calls()[0].icon, forms::Icon::Exclamation);
        EXPECT_TRUE(shown.calls.empty());
        EXPECT_FALSE(Enabled("CommandLast"));
        EXPECT_EQ(Command("CommandLast")->toolTip().toStdString(), why);

        recorder.clear();
        // The same damage met at the start gives no box, just a disabled button whose tip carries
        // the text that the press showed.
        Restart();
        EXPECT_TRUE(recorder.calls().empty()) << recorder.last();
        EXPECT_FALSE(Enabled("CommandLast"));
        EXPECT_EQ(Command("CommandLast")->toolTip().toStdString(), why);
        EXPECT_EQ(ReadFile(scenario), c.bytes) << "looking changes nothing";
    }
}

// The program's own results window, over the working shapefiles of the results.
TEST_F(ScenarioWindow, LastResultsOpensTheResultsWindow) {
    scenariotest::WriteSmallRunDatabase(home.data() / "TessarynScenario.mdb");
    WriteFile(Ini(), kTwoFields);
    Start();

    // Without the working shapefiles the results are not whole: Last Results is not offered, and
    // its tip says which file is missing.
    EXPECT_FALSE(Enabled("CommandLast"));
    EXPECT_EQ(Command("CommandLast")->toolTip().toStdString(),
              "The last results are not whole: " + (home.shape() / "Field.shp").string() + " is missing. Run Evaluate again.");

    // Written after the start, so the window learns of them through the change of field that
    // follows.
    resultstest::WriteWorkingShapefiles(S());
    List("FieldCombo")->setCurrentIndex(2);
    ASSERT_TRUE(Enabled("CommandLast"));
    std::string summary;
    // This handler replaces the fixture's, so it has to record the window name itself. It reads
    // the grid while the window still exists and then leaves it through NewCommand, the way a user
    // would.
    forms::SetModalHandler([&](QWidget& shown) {
        modals.push_back(shown.objectName().toStdString());
        EXPECT_EQ(shown.parentWidget(), window.get());
        summary = shown.findChild<ResultGrid*>("ResultsGrid")->TextMatrix(0, 1);
        shown.findChild<QPushButton*>("NewCommand")->click();
        return 0;
    });
    Command("CommandLast")->click();
    EXPECT_EQ(modals.back(), "frmResults");
    EXPECT_EQ(summary, "Uniform");
    EXPECT_TRUE(Enabled("CommandLast"));
    EXPECT_EQ(Command("CommandLast")->toolTip(), "");
    EXPECT_TRUE(recorder.calls().empty()) << recorder.last();
}

// The strategies' names come from the model's database: while it cannot be opened or copied, Last
// Results says so, naming the model's own file, and stays for the results, which are whole.
TEST_F(ScenarioWindow, LastResultsWaitsForAModelDatabaseThatOpens) {
    const fs::path corn = home.data() / "TessarynDemoCorn.mdb";
    scenariotest::WriteSmallRunDatabase(home.data() / "TessarynScenario.mdb");
    WriteFile(Ini(), kTwoFields);
    // Read before any damage, since each case ends by writing these bytes back and the next one
    // damages the restored file.
    const std::string model = ReadFile(corn);
    struct Case {
        const char* name;
        std::function<void()> damage;
        std::string told;  // the start of the model database's failure
    };
    const Case cases[] = {
        {"bytes of no database", [&] { WriteFile(corn, std::string(4096, 'x')); },
         "Could not open Model Database " + corn.string() + "\nError = "},
        {"cut short", [&] { WriteFile(corn, model.substr(0, model.size() / 2)); },
         "Could not open Model Database " + corn.string() + "\nError = "},
        {"gone", [&] { fs::remove(corn); }, "Could not copy General Model  " + corn.string() + " to "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The damage precedes Restart, so the start already reports it. The recorder is cleared
        // further down to leave just what Last Results says.
        c.damage();
        Restart();
        resultstest::WriteWorkingShapefiles(S());
        List("FieldCombo")->setCurrentIndex(2);
        // A record of the stored result rows before the press. Comparing it afterwards shows that
        // the refused display changed none of them.
        const std::string rows = LastResultRows();
        recorder.clear();

        ASSERT_TRUE(Enabled("CommandLast"));
        Command("CommandLast")->click();
        ASSERT_EQ(recorder.calls().size(), 1u) << recorder.last();
        const forms::MessageBoxCall& told = recorder.calls()[0];
        EXPECT_EQ(told.text.rfind("The last results are kept, but cannot be shown while the model's database cannot be "
                                  "opened.\n" + c.told, 0),
                  0u)
            << told.text;
        EXPECT_EQ(told.title, "Database Error");
        // The button stays enabled, unlike after a damaged scenario database, because the results
        // themselves are usable as soon as the model opens again.
        EXPECT_TRUE(Enabled("CommandLast"));
        EXPECT_NE(modals.back(), "frmResults");
        EXPECT_EQ(LastResultRows(), rows);

        // The model's file mended: the next start shows the same results.
        WriteFile(corn, model);
        Restart();
        recorder.clear();
        Command("CommandLast")->click();
        EXPECT_TRUE(recorder.calls().empty()) << recorder.last();
        EXPECT_EQ(modals.back(), "frmResults");
    }
}

// The positions taken from the lists and those computed from the stored selections must agree.
// After the two changes North has sprayer index 1, shown at 1 + 1 = 2, and units -2, shown at -2 +
// 2 = 0.
TEST_F(ScenarioWindow, TheLayersAreChosenAsTheListsShowThem) {
    WriteFile(Ini(), kTwoFields);
    Start();
    List("SprayerCombo")->setCurrentIndex(2);
    List("UnitsCombo")->setCurrentIndex(0);
    const ScenarioListPositions shown = window->ListPositions();
    EXPECT_EQ(shown.FieldCombo, 1);
    EXPECT_EQ(shown.WeedCombo, 2);
    EXPECT_EQ(shown.SprayerCombo, 2);
    EXPECT_EQ(shown.UnitsCombo, 0);
    const ScenarioListPositions stored = ScenarioListPositions::FromSelections(S());
    EXPECT_EQ(stored.SprayerCombo, S().Fields[0].Sprayers_Selected + 1);
    EXPECT_EQ(stored.UnitsCombo, 0);
}

}  // namespace
