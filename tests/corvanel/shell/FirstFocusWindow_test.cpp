#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <functional>

#include "ShellTestSupport.h"
#include "TestSupport.h"
#include "WindowChecks.h"
#include "corvanel/cleaning/frmCleanYieldData.h"
#include "corvanel/cleaning/frmHeaderWidth.h"
#include "corvanel/cleaning/frmMsgBoxBigFile.h"
#include "corvanel/common/modCommon.h"
#include "corvanel/gridfile/frmMakeSummaryFileMain.h"
#include "corvanel/gridfile/frmMakeSummaryFileNo.h"
#include "corvanel/gridfile/frmMakeSummaryFileYes.h"
#include "corvanel/maps/frmChartColor.h"
#include "corvanel/maps/frmChartOutput.h"
#include "corvanel/maps/frmMakeSDMap.h"
#include "corvanel/shell/frmAbout.h"

namespace {

// Every window of Corvanel: how it opens, and what has the focus then ("": nothing in it takes the
// focus).
struct Opening {
    const char* window;
    std::function<void()> open;
    const char* focus;
};

template <class W>
std::function<void()> ShownByItsStep() {
    return [] { modCommon::ShowAndCenter<W>(); };
}

// Corvanel started as its main starts it; its windows opened by the main window's menus, the
// others by the step their window's button runs (each loads the window and shows it centred).
class FirstFocus : public ::testing::Test {
protected:
    void SetUp() override {
        main = shelltest::StartWithoutWaiting();
        QApplication::processEvents();
    }
    void TearDown() override { shelltest::CloseAllWindows(); }

    void Menu(const char* entry) { main->findChild<QAction*>(entry)->trigger(); }

    // The window that opened and the control with the focus once its showing is handled.
    static std::pair<QWidget*, QWidget*> Opened(const std::function<void()>& open) {
        open();
        QApplication::processEvents();
        return {QApplication::activeWindow(), QApplication::focusWidget()};
    }

    // The windows in the order a user meets them, each opened by its menu or by the step of its
    // window's button.
    std::vector<Opening> Openings() {
        return {
            {"About", [&] { Menu("mnuVantrel"); }, "cmdOKAbout"},
            {"Help", [&] { Menu("mnuContents"); }, "cmdOKAbout"},
            {"Clean Yield Data: combine type", [&] { Menu("mnuCleanYieldData"); }, "optAgLeader"},
            {"Clean Yield Data", ShownByItsStep<frmCleanYieldData>(), "txtInputFileCYD"},
            {"Header Width", ShownByItsStep<frmHeaderWidth>(), "txtHeaderWidth"},
            {"Big File", ShownByItsStep<frmMsgBoxBigFile>(), "cmdOKMBF"},
            {"Make Grid File: note", [&] { Menu("mnuMakeSummaryFile"); }, "cmdOK"},
            {"Make Grid File: road", ShownByItsStep<frmMakeSummaryFileMain>(), "optNoMSFM"},
            // The first file box is read-only, filled by its browse button.
            {"Make Grid File: from scratch", ShownByItsStep<frmMakeSummaryFileNo>(), "imgBrowse01MSFN"},
            {"Make Grid File: to an old grid", ShownByItsStep<frmMakeSummaryFileYes>(), "imgInputSummaryFileMGFY"},
            {"Calculate SD: note", [&] { Menu("mnuTransformData"); }, "cmdOK"},
            {"Calculate SD", ShownByItsStep<frmMakeSDMap>(), "txtInputFileMSDM"},
            {"Make Map", [&] { Menu("mnuMakeChart"); }, "txtInputFileCI"},
            {"Chart Color", ShownByItsStep<frmChartColor>(), "lblArea1CC_0"},
            {"Chart", ShownByItsStep<frmChartOutput>(), ""},
            {"Read Image", [&] { Menu("mnuImageReader"); }, "drvDrives"},
        };
    }

    frmMain* main = nullptr;
    testsupport::TempDir scratch;
    testsupport::ScopedEnv scratchEnv{"CORVANEL_SCRATCH", scratch.path().string()};
    testsupport::MessageRecorder recorder;
};

TEST_F(FirstFocus, EveryWindowOpensWithTheFocusOnWhatTheUserFillsFirst) {
    EXPECT_EQ(QApplication::focusWidget(), nullptr) << "the main window has nothing to fill";
    for (const Opening& c : Openings()) {
        SCOPED_TRACE(c.window);
        const auto [window, focus] = Opened(c.open);
        ASSERT_NE(window, nullptr);
        ASSERT_NE(window, main);
        if (*c.focus) {
            ASSERT_NE(focus, nullptr);
            EXPECT_EQ(focus->objectName().toStdString(), c.focus);
            EXPECT_EQ(focus->window(), window);
        } else {
            EXPECT_EQ(focus, nullptr);
        }
        forms::UnloadAll();
        shelltest::DeliverDeferredDeletes();
    }
    EXPECT_TRUE(recorder.calls().empty()) << recorder.last();
}

// Every window opens within the screen, and one larger than the screen (Clean Yield Data and Read
// Image are on the test's screen of 800 pixels) scrolls to each of its controls.
TEST_F(FirstFocus, EveryWindowFitsTheScreenAndScrollsToEachOfItsControls) {
    for (const Opening& c : Openings()) {
        SCOPED_TRACE(c.window);
        const auto [window, focus] = Opened(c.open);
        ASSERT_NE(window, nullptr);
        const testsupport::ScreenCheck check = testsupport::CheckScreen(*window);
        EXPECT_TRUE(check.onTheScreen);
        EXPECT_EQ(check.unreachable, std::vector<std::string>{});
        forms::UnloadAll();
        shelltest::DeliverDeferredDeletes();
    }
}

// Enter in the About box just opened presses OK, the button drawn as its default.
TEST_F(FirstFocus, EnterInTheAboutBoxPressesOK) {
    const auto [window, focus] = Opened([&] { Menu("mnuVantrel"); });
    ASSERT_NE(focus, nullptr);
    EXPECT_TRUE(window->findChild<QPushButton*>("cmdOKAbout")->isDefault());
    QTest::keyClick(focus, Qt::Key_Return);
    shelltest::DeliverDeferredDeletes();
    EXPECT_FALSE(forms::IsLoaded<frmAbout>());
    EXPECT_TRUE(recorder.calls().empty()) << recorder.last();
}

}  // namespace
