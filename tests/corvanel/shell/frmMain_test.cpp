/*
 * Drives the main window by shortcut, menu, toolbar and direct calls, and checks which tool window
 * comes up, by its caption among the visible top-level widgets and by whether its form is loaded.
 * The fixture starts the program on a fake clock for each test and closes all windows afterwards.
 * Within a test the windows pile up, so loops that send shortcuts make the main window active
 * again first. Message boxes go to a recorder, which also supplies queued answers.
 */
#include <gtest/gtest.h>

#include <QEnterEvent>
#include <QLabel>
#include <QMenu>
#include <QMetaObject>
#include <QPushButton>
#include <QStatusBar>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

#include "ShellTestSupport.h"
#include "TestSupport.h"
#include "corvanel/cleaning/frmCleanYieldDataMed.h"
#include "corvanel/gridfile/frmWarning.h"
#include "corvanel/maps/frmChartInfo.h"
#include "corvanel/maps/frmViewer.h"
#include "corvanel/maps/frmWarningMSDM.h"
#include "corvanel/shell/frmAbout.h"
#include "corvanel/shell/frmHelp.h"

namespace {

// The visible top-level window with this caption, or nullptr.
QWidget* VisibleWindow(const QString& caption) {
    // The list also holds hidden widgets, so a form that is loaded but not shown gives nullptr
    // here.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->windowTitle() == caption) return w;
    return nullptr;
}

// The main window is counted too, so a test compares the count before and after instead of
// expecting a fixed number.
int VisibleWindowCount() {
    int count = 0;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->isWindow()) ++count;
    return count;
}

class MainWindow : public ::testing::Test {
protected:
    void SetUp() override { main = shelltest::StartWithoutWaiting(); }
    void TearDown() override { shelltest::CloseAllWindows(); }

    // Qt matches a shortcut only in the active window, so this runs before each key press that
    // should reach the main window. The assertion needs a void function, and a failure returns
    // from this helper only.
    void Activate() {
        QApplication::setActiveWindow(main);
        main->activateWindow();
        QCoreApplication::processEvents();
        ASSERT_EQ(QApplication::activeWindow(), main);
    }

    // Finds a button by the key in its action's data, not by its caption: the button that reads
    // "Calculate SD" has the key "Make SD Map". Gives nullptr when no action has the key.
    QToolButton* ToolbarButton(const QString& key) {
        for (QAction* action : main->findChild<QToolBar*>("Toolbar1")->actions())
            if (action->data().toString() == key)
                return qobject_cast<QToolButton*>(main->Toolbar1->widgetForAction(action));
        return nullptr;
    }

    frmMain* main = nullptr;
};

// Pairs a window's caption with its loaded check. The check is a plain function pointer to a
// template instance, which lets one table hold forms of different types.
struct Tool {
    const char* caption;
    bool (*isLoaded)();
};
const Tool kCleanYieldData{"Information Clean Yield Monitor Data", forms::IsLoaded<frmCleanYieldDataMed>};
const Tool kViewer{"Viewer []", forms::IsLoaded<frmViewer>};
const Tool kGridNote{"Warning Message !!!", forms::IsLoaded<frmWarning>};
const Tool kChartInfo{"Chart Information", forms::IsLoaded<frmChartInfo>};
const Tool kSDNote{"Message !!!", forms::IsLoaded<frmWarningMSDM>};
const Tool kHelp{"Help Vantrel 1.0.1", forms::IsLoaded<frmHelp>};
const Tool kAbout{"About Corvanel 1.1", forms::IsLoaded<frmAbout>};

}  // namespace

TEST_F(MainWindow, ShortcutsOpenTheirToolWindowCentred) {
    struct Case { Qt::Key key; Tool tool; };
    const Case cases[] = {
        {Qt::Key_Y, kCleanYieldData}, {Qt::Key_I, kViewer}, {Qt::Key_G, kGridNote},
        {Qt::Key_M, kChartInfo}, {Qt::Key_S, kSDNote},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tool.caption);
        // The tool window opened by the case before is still up and may be active.
        Activate();
        QTest::keyClick(main, c.key, Qt::ControlModifier);
        QWidget* window = VisibleWindow(c.tool.caption);
        ASSERT_NE(window, nullptr);
        EXPECT_TRUE(c.tool.isLoaded());
        EXPECT_TRUE(shelltest::IsCentred(*window));
    }
}

// Opens each tool by shortcut, moves the focus to one button and presses Enter. For the grid note,
// Enter on cmdOK closes it and shows "Make Grid File" without a question; for the other two, Enter
// on the cancel button asks once, closes the window and opens nothing.
TEST_F(MainWindow, EnterPressesTheFocusedButtonOfAToolWindow) {
    struct Case {
        Qt::Key key;
        Tool tool;
        const char* button;
        const char* opened;  // the window the button opens; nullptr: none
        std::vector<std::string> asked;
    };
    const std::vector<std::string> closeQuestion{"Do you want to close the window?"};
    const Case cases[] = {
        {Qt::Key_G, kGridNote, "cmdOK", "Make Grid File", {}},
        {Qt::Key_Y, kCleanYieldData, "cmdCancelCYMD", nullptr, closeQuestion},
        {Qt::Key_M, kChartInfo, "cmdCancelCI", nullptr, closeQuestion},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tool.caption);
        testsupport::MessageRecorder recorder;
        Activate();
        QTest::keyClick(main, c.key, Qt::ControlModifier);
        QWidget* window = VisibleWindow(c.tool.caption);
        ASSERT_NE(window, nullptr);
        QApplication::setActiveWindow(window);
        window->findChild<QPushButton*>(c.button)->setFocus(Qt::TabFocusReason);
        // Confirms that the button took the focus; otherwise the key would go to some other
        // control and the case would test nothing.
        ASSERT_EQ(QApplication::focusWidget()->objectName(), c.button);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        shelltest::DeliverDeferredDeletes();
        // Gathering the texts in one list checks their number, order and wording together, and an
        // empty list means that nothing was asked.
        std::vector<std::string> asked;
        for (const forms::MessageBoxCall& call : recorder.calls()) asked.push_back(call.text);
        EXPECT_EQ(asked, c.asked);
        EXPECT_EQ(VisibleWindow(c.tool.caption), nullptr) << "the button closed its window";
        if (c.opened) {
            EXPECT_NE(VisibleWindow(c.opened), nullptr);
        }
    }
}

TEST_F(MainWindow, MenuEntriesOpenTheirWindows) {
    struct Case { const char* entry; const char* caption; Tool tool; };
    const Case cases[] = {
        {"mnuCleanYieldData", "Clean &Yield Data", kCleanYieldData},
        {"mnuImageReader", "Read &Image", kViewer},
        {"mnuMakeSummaryFile", "Making &Grid File", kGridNote},
        {"mnuMakeChart", "Make &Map", kChartInfo},
        {"mnuTransformData", "Calculate &SD", kSDNote},
        {"mnuContents", "&Contents", kHelp},
        {"mnuVantrel", "&About Corvanel ", kAbout},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry);
        QAction* entry = main->findChild<QAction*>(c.entry);
        ASSERT_NE(entry, nullptr);
        // The comparison is exact: the ampersand that marks the mnemonic and trailing spaces, as
        // in "&About Corvanel ", count.
        EXPECT_EQ(entry->text(), c.caption);
        entry->trigger();
        EXPECT_NE(VisibleWindow(c.tool.caption), nullptr);
    }
    EXPECT_EQ(main->findChild<QMenu*>("mnuFile")->title(), "&File    ");
}

TEST_F(MainWindow, ToolbarButtonsOpenTheWindowOfTheirKey) {
    struct Case { const char* key; const char* caption; Tool tool; };
    const Case cases[] = {
        {"Clean Yield Data", "Clean Yield Data", kCleanYieldData},
        {"Read Image", "Read Image", kViewer},
        {"Make Grid File", "Make Grid File", kGridNote},
        {"Make Map", "Make Map", kChartInfo},
        {"Make SD Map", "Calculate SD", kSDNote},
        {"Help", "Help", kHelp},
    };
    // With six actions and six different keys in the table, a button added without a case here
    // fails the test.
    ASSERT_EQ(main->Toolbar1->actions().size(), 6);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        QToolButton* button = ToolbarButton(c.key);
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->text(), c.caption);
        EXPECT_FALSE(button->icon().isNull());
        button->click();
        QWidget* window = VisibleWindow(c.tool.caption);
        ASSERT_NE(window, nullptr);
        EXPECT_TRUE(shelltest::IsCentred(*window));
    }
    EXPECT_EQ(ToolbarButton("Read Image")->toolTip(), "Image Reader");
}

// Keys are matched exactly: "Calculate SD" is only the caption of the button with the key "Make SD
// Map", and "make map" differs from a real key in case alone.
TEST_F(MainWindow, UnknownOrMiscasedToolbarKeyOpensNothing) {
    const int before = VisibleWindowCount();
    main->Toolbar1_ButtonClick("Calculate SD");
    main->Toolbar1_ButtonClick("make map");
    main->Toolbar1_ButtonClick("");
    EXPECT_EQ(VisibleWindowCount(), before);
}

TEST_F(MainWindow, ReopeningAnOpenToolBringsTheSameWindowBackCentred) {
    main->mnuMakeChart->trigger();
    QWidget* first = VisibleWindow("Chart Information");
    ASSERT_NE(first, nullptr);
    // The property marks this very object, so a window created anew would not carry it. The move
    // to the corner then shows that reopening centres the window again, not that it merely stayed
    // centred.
    first->setProperty("entered", "field 7");
    first->move(0, 0);
    ToolbarButton("Make Map")->click();
    QWidget* second = VisibleWindow("Chart Information");
    EXPECT_EQ(second, first);
    EXPECT_EQ(second->property("entered").toString(), "field 7");
    EXPECT_TRUE(shelltest::IsCentred(*second));
}

TEST_F(MainWindow, StatusBarShowsReadyDateAndTime) {
    QStatusBar* bar = main->findChild<QStatusBar*>("StatusBar1");
    ASSERT_NE(bar, nullptr);
    main->mnuImageReader->trigger();
    EXPECT_EQ(bar->findChild<QLabel*>("Panel1")->text(), "Ready");
    EXPECT_FALSE(bar->findChild<QLabel*>("Panel2")->text().isEmpty());
    EXPECT_FALSE(bar->findChild<QLabel*>("Panel3")->text().isEmpty());
    // Date and time change from run to run, so only their presence and their difference from each
    // other can be checked.
    EXPECT_NE(bar->findChild<QLabel*>("Panel2")->text(), bar->findChild<QLabel*>("Panel3")->text());
}

TEST_F(MainWindow, PanelOneStillReadsReadyWhileTheMouseIsOverAToolbarButton) {
    QStatusBar* bar = main->StatusBar1;
    for (QAction* action : main->Toolbar1->actions()) {
        SCOPED_TRACE(action->text().toStdString());
        QWidget* button = main->Toolbar1->widgetForAction(action);
        // Sent straight to the button, the event needs no real pointer. In Qt a status tip shown
        // on hover is a temporary message that hides the bar's ordinary widgets, which is why both
        // the message and the panel's visibility are checked.
        QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
        QCoreApplication::sendEvent(button, &enter);
        EXPECT_EQ(bar->currentMessage(), "");
        EXPECT_TRUE(main->Panel1->isVisibleTo(bar));
        EXPECT_EQ(main->Panel1->text(), "Ready");
    }
}

TEST_F(MainWindow, ExitAsksAndNoLeavesEverythingAsItWas) {
    testsupport::MessageRecorder recorder;
    // The answer is queued before the shortcut, because the question is asked while the key press
    // is being handled.
    recorder.Queue(forms::Answer::No);
    Activate();
    QTest::keyClick(main, Qt::Key_X, Qt::ControlModifier);
    ASSERT_EQ(recorder.calls().size(), 1u);
    const forms::MessageBoxCall& box = recorder.calls()[0];
    EXPECT_EQ(box.text, "Do you want to close the window?");
    EXPECT_EQ(box.title, "Exit Form");
    EXPECT_EQ(box.icon, forms::Icon::Question);
    EXPECT_EQ(box.buttons, forms::Buttons::YesNo);
    // Had the window been marked for deletion, it would go here, so the checks below cannot pass
    // just because a deletion is still pending.
    shelltest::DeliverDeferredDeletes();
    ASSERT_NE(modStartup::MainWindow(), nullptr);
    EXPECT_TRUE(main->isVisible());
}

// Exit removes the main window while the chart window stays open, and the last-window signal must
// wait until that one closes too. The form that was loaded but never shown must neither hold the
// signal back nor be unloaded.
TEST_F(MainWindow, ExitYesClosesOnlyTheMainWindowAndTheProgramEndsWithItsLastWindow) {
    testsupport::MessageRecorder recorder;
    recorder.Queue(forms::Answer::Yes);
    main->mnuMakeChart->trigger();
    forms::Form<frmCleanYieldDataMed>();  // loaded by another tool, never shown
    bool lastWindowClosed = false;
    const auto connection = QObject::connect(qApp, &QGuiApplication::lastWindowClosed,
                                             [&] { lastWindowClosed = true; });
    bool closedWithToolOpen = true;
    testsupport::RunInEventLoop([&] {
        main->mnuExit->trigger();
        shelltest::DeliverDeferredDeletes();
        // Taken between the two closings, as this state is gone by the time the event loop
        // returns: main window deleted, signal not yet sent, chart window still visible.
        closedWithToolOpen = modStartup::MainWindow() == nullptr && !lastWindowClosed &&
                             VisibleWindow("Chart Information") != nullptr;
        forms::Form<frmChartInfo>().close();
    });
    // The slot writes to a local variable, so it must be cut off before teardown closes more
    // windows.
    QObject::disconnect(connection);
    EXPECT_EQ(recorder.calls().size(), 1u);
    EXPECT_TRUE(closedWithToolOpen);
    EXPECT_TRUE(lastWindowClosed);
    EXPECT_TRUE(forms::IsLoaded<frmCleanYieldDataMed>());
}

TEST_F(MainWindow, PictureSitsWhollyInsideTheWindow) {
    // Lets pending layout work finish, so that the sizes read below are settled.
    QCoreApplication::processEvents();
    // A widget's own position is relative to its parent, so the picture's corner is mapped into
    // the main window's coordinates before the rectangles are compared.
    const QRect picture(main->Picture1->mapTo(main, QPoint(0, 0)), main->Picture1->size());
    EXPECT_TRUE(main->rect().contains(picture));
    EXPECT_GE(main->Picture1->width(), main->Picture1->pixmap().width());
    EXPECT_GE(main->Picture1->height(), main->Picture1->pixmap().height());
    for (QAction* action : main->Toolbar1->actions()) {
        QWidget* button = main->Toolbar1->widgetForAction(action);
        SCOPED_TRACE(action->text().toStdString());
        EXPECT_GE(button->width(), button->sizeHint().width()) << "caption not clipped";
    }
}

// Only the Exit entry asks; closing the window directly goes through without a question and still
// leaves MainWindow() null once the deletion is delivered.
TEST_F(MainWindow, ClosingTheMainWindowItselfAsksNothing) {
    testsupport::MessageRecorder recorder;
    main->close();
    shelltest::DeliverDeferredDeletes();
    EXPECT_TRUE(recorder.calls().empty());
    EXPECT_EQ(modStartup::MainWindow(), nullptr);
}
