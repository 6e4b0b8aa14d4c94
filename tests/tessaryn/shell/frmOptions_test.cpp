/*
 * Drives the options window through its real widgets, found by object name, and checks what it
 * leaves behind in three places: the scenario held in memory, the files on disk and the messages
 * shown. A test puts the scenario or the folders in a known state, builds a window on the shared
 * workspace state, types and clicks, then compares. Message answers have to be queued, and modal
 * handlers installed, before the click that needs them, because the click runs its handler before
 * it returns.
 */
#include "tessaryn/shell/frmOptions.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <set>

#include "TessarynHome.h"
#include "TestSupport.h"
#include "platform/db/db.h"
#include "tessaryn/workspace/modWorkspace.h"

namespace fs = std::filesystem;
using testsupport::MessageRecorder;

namespace {

// Each test gets a new instance, so folders and scenario values don't leak from one test to the
// next. Tests that loop over cases do share them between rounds.
class OptionsWindow : public ::testing::Test {
protected:
    void SetUp() override {
        // These are the old values that the refusal, cancel and Enter tests expect to find
        // unchanged.
        scenario().GridDivide = 10;
        scenario().PatchGridMax = 3000;
    }
    // The modal handler is global and outlives the fixture. Putting back one that returns 0
    // without showing anything keeps a later test from running the steps of an earlier one.
    void TearDown() override { forms::SetModalHandler([](QWidget&) { return 0; }); }

    ScenarioParams& scenario() { return state.CurrentScenario; }

    // Sets the text in one go, without key events. Static, as is Click, so that a modal handler
    // that captures nothing can call it. A wrong object name makes findChild return null and the
    // test crash.
    static void Type(frmOptions& options, const char* cellSize, const char* maxRes) {
        options.findChild<QLineEdit*>("TextCellSize")->setText(cellSize);
        options.findChild<QLineEdit*>("TextMaxRes")->setText(maxRes);
    }
    static void Click(frmOptions& options, const char* button) { options.findChild<QPushButton*>(button)->click(); }

    // Lists the top level of the shape folder only: a subfolder appears by its name, its contents
    // don't. The set makes comparison independent of directory order.
    std::set<std::string> ShapeFiles() const {
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(home.shape())) names.insert(entry.path().filename().string());
        return names;
    }

    void MakeUserData(bool withScenario) {
        // copy_file throws if the target exists, so this can run again with true only after the
        // database has been deleted.
        if (withScenario) fs::copy_file(home.data() / "TessarynScenarioTemplate.mdb", home.data() / "TessarynScenario.mdb");
        for (const char* name : {"tessaryn.ini", "Field_0.shp", "Field_0.shx", "Field_0.dbf", "Grid.dbf"})
            testsupport::WriteFile(home.shape() / name, "x");
    }

    shelltest::TessarynHome home;
    modWorkspace::WorkspaceState state;
};

// What the shape folder must hold after a successful delete. MakeUserData writes none of these
// names, so nothing it adds may be left over.
const std::set<std::string> kCanvasOnly = {"blank.cpg", "blank.dbf", "blank.shp", "blank.shx"};

TEST_F(OptionsWindow, LoadShowsTheGridSettingsAndTheTexts) {
    // Both differ from the SetUp values, so the boxes can match only if the window read this
    // state. 2000000 also shows that large numbers appear without grouping or an exponent.
    scenario().GridDivide = 25;
    scenario().PatchGridMax = 2000000;
    frmOptions options(state);
    EXPECT_EQ(options.windowTitle(), "Tessaryn Options");
    EXPECT_EQ(options.findChild<QLineEdit*>("TextCellSize")->text(), "25");
    EXPECT_EQ(options.findChild<QLineEdit*>("TextMaxRes")->text(), "2000000");
    EXPECT_FALSE(options.DeletedData);
    EXPECT_EQ(options.findChild<QGroupBox*>("Frame1")->title(), "Databases");
    EXPECT_EQ(options.findChild<QGroupBox*>("Frame2")->title(), "Speed of Program");
    EXPECT_EQ(options.findChild<QLabel*>("Label1")->text(),
              "Choose \"Delete data\" to remove your fields, weed maps, sprayer grids and management units from "
              "the databases.");
    EXPECT_EQ(options.findChild<QLabel*>("Label6")->text(), "Cell Size: ");
    EXPECT_EQ(options.findChild<QLabel*>("Label8")->text(), "Maximum Resolution: ");
    EXPECT_EQ(options.findChild<QLabel*>("Label10")->text(),
              "Note:  Sprayer grid width and length can only be a multiple of cell size.");
    EXPECT_EQ(options.findChild<QPushButton*>("CommandDeleteData")->text(), "Delete Data");
    EXPECT_FALSE(options.windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
}

// Parsing takes the number at the start and ignores the rest, then a tie goes to the even
// neighbour: 12.5 gives 12, 13.5 gives 14 and 2.5 gives 2.
TEST_F(OptionsWindow, OkStoresTheLeadingNumbersRoundedHalfToEven) {
    struct Case { const char* cell; const char* max; int16_t gridDivide; int32_t patchGridMax; };
    // " 20 ft" gives 20 despite the leading space and the unit, "4,500" stops at the comma and
    // gives 4, and "7.5e1" is read with its exponent as 75. The last row holds the largest values
    // that int16_t and int32_t can store.
    const Case cases[] = {
        {"12.5", "3000", 12, 3000}, {"13.5", "3000", 14, 3000}, {" 20 ft", "4,500", 20, 4},
        {"7.5e1", "2.5", 75, 2}, {"32767", "2147483647", 32767, 2147483647},
    };
    // The scenario isn't reset between rounds, but each cell size differs from the one before it,
    // so a round that stored nothing would fail.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.cell) + " / " + c.max);
        MessageRecorder recorder;
        frmOptions options(state);
        options.show();
        Type(options, c.cell, c.max);
        Click(options, "OKButton");
        EXPECT_FALSE(options.isVisible());
        EXPECT_EQ(scenario().GridDivide, c.gridDivide);
        EXPECT_EQ(scenario().PatchGridMax, c.patchGridMax);
        EXPECT_TRUE(recorder.calls().empty());
    }
}

TEST_F(OptionsWindow, OkRefusesValuesOutsideTheirRangesAndKeepsTheWindowOpen) {
    struct Case { const char* cell; const char* max; const char* message; const char* focus; };
    // The range applies after rounding: 0.5 is a tie that goes to 0, below the minimum of 1. "abc"
    // and the empty text have no leading number, while 40000 and 3e9 exceed what the fields can
    // hold. Each row has one bad box, the one that must get the focus.
    const Case cases[] = {
        {"0.5", "3000", "The cell size must be a whole number from 1 to 32767 ft.", "TextCellSize"},
        {"abc", "3000", "The cell size must be a whole number from 1 to 32767 ft.", "TextCellSize"},
        {"40000", "3000", "The cell size must be a whole number from 1 to 32767 ft.", "TextCellSize"},
        {"10", "", "The maximum resolution must be a whole number from 1 to 2147483647 cells.", "TextMaxRes"},
        {"10", "3e9", "The maximum resolution must be a whole number from 1 to 2147483647 cells.", "TextMaxRes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.cell) + " / " + c.max);
        MessageRecorder recorder;
        frmOptions options(state);
        options.show();
        // focusWidget() reports a widget only while its window is active, so the focus check below
        // depends on this.
        QApplication::setActiveWindow(&options);
        Type(options, c.cell, c.max);
        Click(options, "OKButton");
        // ASSERT rather than EXPECT, since the next lines index into the list.
        ASSERT_EQ(recorder.calls().size(), 1u);
        EXPECT_EQ(recorder.calls()[0].text, c.message);
        EXPECT_EQ(recorder.calls()[0].title, "Tessaryn Options");
        EXPECT_EQ(recorder.calls()[0].icon, forms::Icon::Exclamation);
        EXPECT_TRUE(options.isVisible());
        EXPECT_EQ(QApplication::focusWidget(), options.findChild<QWidget*>(c.focus));
        EXPECT_EQ(scenario().GridDivide, 10);
        EXPECT_EQ(scenario().PatchGridMax, 3000);
    }
}

TEST_F(OptionsWindow, CancelAndEscKeepTheOldValues) {
    for (const bool esc : {false, true}) {
        SCOPED_TRACE(esc ? "Esc" : "Cancel");
        frmOptions options(state);
        options.show();
        Type(options, "55", "99");
        if (esc) {
            // The key is sent to the text box, not the window, so this covers Esc pressed while
            // typing.
            QTest::keyClick(options.findChild<QLineEdit*>("TextCellSize"), Qt::Key_Escape);
        } else {
            Click(options, "CommandCancel");
        }
        EXPECT_FALSE(options.isVisible());
        EXPECT_FALSE(options.DeletedData);
        EXPECT_EQ(scenario().GridDivide, 10);
        EXPECT_EQ(scenario().PatchGridMax, 3000);
    }
}

// In a Qt dialog, Enter in a text box can press a default button. The empty recorder shows that
// Delete Data didn't run, and the cell size still being 10 rather than 20 shows that OK didn't.
TEST_F(OptionsWindow, EnterInABoxPressesNoButton) {
    MessageRecorder recorder;
    frmOptions options(state);
    options.show();
    Type(options, "20", "4000");
    QTest::keyClick(options.findChild<QLineEdit*>("TextCellSize"), Qt::Key_Return);
    EXPECT_TRUE(recorder.calls().empty()) << "Delete Data was not asked";
    EXPECT_TRUE(options.isVisible());
    EXPECT_EQ(scenario().GridDivide, 10);
}

TEST_F(OptionsWindow, ShownModallyTheCallerReadsTheOutcomeAfterItClosed) {
    // Stands in for the modal loop: the handler plays the user and returns once OK has closed the
    // window. The window object belongs to the test, so its fields can still be read after
    // ShowModal.
    forms::SetModalHandler([](QWidget& window) {
        window.show();
        auto& options = static_cast<frmOptions&>(window);
        Type(options, "13.5", "5000");
        Click(options, "OKButton");
        return 0;
    });
    frmOptions options(state);
    forms::ShowModal(options);
    EXPECT_FALSE(options.DeletedData);
    EXPECT_EQ(scenario().GridDivide, 14);
    EXPECT_EQ(scenario().PatchGridMax, 5000);
}

TEST_F(OptionsWindow, DeleteDataLeavesOnlyTheCanvasWithOrWithoutAScenarioDatabase) {
    // The round with the database comes first. Its delete removes the copy, which leaves the
    // second round starting without one.
    for (const bool withScenario : {true, false}) {
        SCOPED_TRACE(withScenario ? "with a scenario database" : "without one");
        MakeUserData(withScenario);
        MessageRecorder recorder;
        recorder.Queue(forms::Answer::Yes);
        frmOptions options(state);
        options.show();
        Click(options, "CommandDeleteData");
        ASSERT_EQ(recorder.calls().size(), 1u);
        EXPECT_EQ(recorder.calls()[0].text, "Are you sure you want to delete all your data?");
        EXPECT_EQ(recorder.calls()[0].title, "Delete Data confirm");
        EXPECT_EQ(recorder.calls()[0].buttons, forms::Buttons::YesNo);
        EXPECT_EQ(recorder.calls()[0].icon, forms::Icon::Exclamation);
        EXPECT_EQ(recorder.calls()[0].defaultAnswer, forms::Answer::No);
        // tessaryn.ini and Grid.dbf have to go along with the field files, not just the shapes.
        EXPECT_EQ(ShapeFiles(), kCanvasOnly);
        EXPECT_FALSE(fs::exists(home.data() / "TessarynScenario.mdb"));
        EXPECT_TRUE(options.DeletedData);
        EXPECT_FALSE(options.isVisible());
    }
}

TEST_F(OptionsWindow, DeleteDataAnsweredNoDeletesNothing) {
    MakeUserData(true);
    const std::set<std::string> before = ShapeFiles();
    MessageRecorder recorder;
    recorder.Queue(forms::Answer::No);
    frmOptions options(state);
    options.show();
    Click(options, "CommandDeleteData");
    EXPECT_EQ(recorder.calls().size(), 1u);
    EXPECT_EQ(ShapeFiles(), before);
    EXPECT_TRUE(fs::exists(home.data() / "TessarynScenario.mdb"));
    EXPECT_FALSE(options.DeletedData);
    EXPECT_TRUE(options.isVisible());
}

TEST_F(OptionsWindow, DeleteDataThatFailsSaysErrorOccurredAndKeepsTheWindowOpen) {
    MakeUserData(true);
    db::Connection held;
    // An open connection makes the database count as in use, which forces the failure. It must be
    // open before the click and stays so until the test ends.
    held.Open(home.data() / "TessarynScenario.mdb");
    MessageRecorder recorder;
    recorder.Queue(forms::Answer::Yes);
    frmOptions options(state);
    options.show();
    Click(options, "CommandDeleteData");
    // The first call is the confirmation question, the second the error.
    ASSERT_EQ(recorder.calls().size(), 2u);
    EXPECT_EQ(recorder.calls()[1].text, "Error occurred\n\n" + (home.data() / "TessarynScenario.mdb").string() +
                                            " is in use.\n\nNothing in " + home.shape().string() +
                                            " was deleted: your fields, weed maps, sprayer grids and management "
                                            "units are as they were.");
    EXPECT_EQ(recorder.calls()[1].title, "Tessaryn");
    EXPECT_EQ(recorder.calls()[1].icon, forms::Icon::Critical);
    EXPECT_FALSE(options.DeletedData);
    EXPECT_TRUE(options.isVisible());
    // The message promises that nothing in the shape folder was deleted, so the database has to be
    // found in use before any shape file is removed.
    EXPECT_TRUE(fs::exists(home.shape() / "Field_0.shp"));
}

// Enter on the question, as a person answers the real box, keeps everything: No is its default.
// The folders of files kept aside are named in it as going too.
TEST_F(OptionsWindow, EnterOnTheQuestionKeepsTheDataAndTheKeptFolders) {
    using testsupport::KeySteps;
    MakeUserData(true);
    fs::create_directories(home.shape() / "Kept" / "Weed_0_1");
    testsupport::WriteFile(home.shape() / "Kept" / "Weed_0_1" / "Weed_0_1.shp", "kept");
    // Taken after the Kept folder is made, so its name is part of the comparison.
    const std::set<std::string> before = ShapeFiles();
    testsupport::RealMessageBoxes real;
    frmOptions options(state);
    options.show();
    QApplication::setActiveWindow(&options);
    std::string asked;
    // The box opened by the first Return blocks its caller until it is answered, so the later
    // steps are queued to run while it is open.
    testsupport::QueuedSteps steps;
    // With the focus on the button, Return presses it, unlike Return in a text box.
    steps.Then([&] { options.findChild<QWidget*>("CommandDeleteData")->setFocus(); });
    steps.Then(KeySteps(Qt::Key_Return)).Then([&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        // If no message box is up, the text stays empty and the checks below fail with a readable
        // message instead of a null pointer crash.
        asked = box ? box->text().toStdString() : "";
    });
    steps.Then(KeySteps(Qt::Key_Return));
    steps.Start();
    // The steps refer to locals of this test, so they have to be done before it goes on to read
    // the results.
    steps.Finish();
    EXPECT_TRUE(asked.starts_with("Are you sure you want to delete all your data?")) << asked;
    EXPECT_NE(asked.find((home.shape() / "Kept").string() + ":\nWeed_0_1"), std::string::npos) << asked;
    EXPECT_EQ(ShapeFiles(), before);
    // Checked by itself because ShapeFiles doesn't look inside Kept.
    EXPECT_TRUE(fs::exists(home.shape() / "Kept" / "Weed_0_1" / "Weed_0_1.shp"));
    EXPECT_TRUE(fs::exists(home.data() / "TessarynScenario.mdb"));
    EXPECT_FALSE(options.DeletedData);
    EXPECT_TRUE(options.isVisible());
}

// The point stays the decimal sign and the comma ends the number. "13.5" gives 14 by rounding;
// read by the comma locale it would stop at the point and give 13. "12,5" stops at the comma and
// gives 12.
TEST_F(OptionsWindow, NumbersStayInTheCLocaleUnderADecimalCommaLocale) {
    testsupport::ScopedDecimalCommaLocale locale;
    if (!locale.ok()) GTEST_SKIP() << "no decimal-comma locale installed (scripts/setup generates de_DE.UTF-8)";
    frmOptions options(state);
    options.show();
    Type(options, "12,5", "13.5");
    Click(options, "OKButton");
    EXPECT_EQ(scenario().GridDivide, 12);
    EXPECT_EQ(scenario().PatchGridMax, 14);
}

}  // namespace
