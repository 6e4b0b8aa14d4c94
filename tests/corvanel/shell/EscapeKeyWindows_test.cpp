/*
 * Opens the application's windows one after another, presses Escape in each and checks which
 * button was clicked, which question was asked and whether the window closed. The expectations sit
 * in the kWindows table, and a single test walks through it. The application is started once for
 * the whole walk, so each round has to clear away its own windows before the next one opens.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QPointer>
#include <QTest>

#include "ShellTestSupport.h"
#include "TestSupport.h"
#include "corvanel/cleaning/frmCleanYieldData.h"
#include "corvanel/cleaning/frmCleanYieldDataMed.h"
#include "corvanel/cleaning/frmHeaderWidth.h"
#include "corvanel/cleaning/frmMsgBoxBigFile.h"
#include "corvanel/common/modCommon.h"
#include "corvanel/gridfile/frmMakeSummaryFileMain.h"
#include "corvanel/gridfile/frmMakeSummaryFileNo.h"
#include "corvanel/gridfile/frmMakeSummaryFileYes.h"
#include "corvanel/gridfile/frmWarning.h"
#include "corvanel/maps/frmChartColor.h"
#include "corvanel/maps/frmChartInfo.h"
#include "corvanel/maps/frmChartOutput.h"
#include "corvanel/maps/frmMakeSDMap.h"
#include "corvanel/maps/frmViewer.h"
#include "corvanel/maps/frmWarningMSDM.h"
#include "corvanel/shell/frmAbout.h"
#include "corvanel/shell/frmHelp.h"
#include "corvanel/shell/frmSplash.h"

namespace {

// AsksFirst windows also press their button, but stay open until the question that follows is
// answered with Yes.
enum class Escape { Closes, AsksFirst, Ignored };

struct WindowCase {
    const char* window;
    QWidget* (*open)();
    const char* button;  // the window's Escape button; none where Escape is ignored
    Escape escape;
    bool (*opensNext)();  // the window its button goes on to, if any
};

template <class W>
QWidget* Open() {
    // Each instantiation is a plain function without arguments, so the table can hold windows of
    // different classes as one pointer type.
    return &modCommon::ShowAndCenter<W>();
}

QWidget* MainWindow() { return modStartup::MainWindow(); }

// A new window needs a row here to be covered. The two warnings also name a following window,
// because their button closes them and loads another form.
const WindowCase kWindows[] = {
    {"main window", MainWindow, nullptr, Escape::Ignored, nullptr},
    {"splash", Open<frmSplash>, nullptr, Escape::Ignored, nullptr},
    {"About", Open<frmAbout>, "cmdOKAbout", Escape::Closes, nullptr},
    {"Help", Open<frmHelp>, "cmdOKAbout", Escape::Closes, nullptr},
    {"Clean Yield Data, combine type", Open<frmCleanYieldDataMed>, "cmdCancelCYMD", Escape::AsksFirst, nullptr},
    {"Clean Yield Data", Open<frmCleanYieldData>, "cmdCancelCYD", Escape::AsksFirst, nullptr},
    {"Header Width", Open<frmHeaderWidth>, "CancelButton", Escape::Closes, nullptr},
    {"Big File message", Open<frmMsgBoxBigFile>, "cmdOKMBF", Escape::Closes, nullptr},
    {"grid file warning", Open<frmWarning>, "cmdOK", Escape::Closes, forms::IsLoaded<frmMakeSummaryFileMain>},
    {"Make Grid File", Open<frmMakeSummaryFileMain>, "cmdCancelMSF", Escape::AsksFirst, nullptr},
    {"Make Grid File, from scratch", Open<frmMakeSummaryFileNo>, "cmdCancelMSFN", Escape::AsksFirst, nullptr},
    {"Make Grid File, adding records", Open<frmMakeSummaryFileYes>, "cmdCancelMGFY", Escape::AsksFirst, nullptr},
    {"Make Map", Open<frmChartInfo>, "cmdCancelCI", Escape::AsksFirst, nullptr},
    {"Chart Color", Open<frmChartColor>, "cmdCancelCC", Escape::Closes, nullptr},
    {"Chart", Open<frmChartOutput>, nullptr, Escape::Ignored, nullptr},
    {"SD map warning", Open<frmWarningMSDM>, "cmdOK", Escape::Closes, forms::IsLoaded<frmMakeSDMap>},
    {"SD map", Open<frmMakeSDMap>, "cmdCancelMSDM", Escape::AsksFirst, nullptr},
    {"Read Image", Open<frmViewer>, nullptr, Escape::Ignored, nullptr},
};

class EscapeInCorvanel : public ::testing::Test {
protected:
    void SetUp() override {
        shelltest::FakeClock clock;
        clock.Install();
        modStartup::Start();
        // The clock is a local of this function, so it is detached before it goes out of scope.
        modStartup::SetClock(nullptr);
    }
    void TearDown() override { shelltest::CloseAllWindows(); }

    testsupport::TempDir scratch;
    testsupport::ScopedEnv env{"CORVANEL_SCRATCH", scratch.path().string()};
};

// Presses Escape in the window as a person does: on the control that has the focus in it.
void PressEscape(QWidget& window) {
    // The focus widget belongs to the active window, so this window is activated first. If the
    // focus is still elsewhere, the key goes to the window itself.
    QApplication::setActiveWindow(&window);
    QWidget* focused = QApplication::focusWidget();
    QTest::keyClick(focused && focused->window() == &window ? focused : &window, Qt::Key_Escape);
}

bool Shown(const QPointer<QWidget>& window) { return window && window->isVisible(); }

TEST_F(EscapeInCorvanel, EveryWindowPressesItsEscapeButtonOrIgnoresTheKey) {
    for (const WindowCase& c : kWindows) {
        SCOPED_TRACE(c.window);
        testsupport::MessageRecorder boxes;
        // The pointer turns null if closing deletes the window, and Shown counts that as not
        // shown.
        QPointer<QWidget> window = c.open();
        ASSERT_TRUE(Shown(window));
        std::vector<QString> clicked;
        // Listening to every button, not just the expected one, also reveals a click on a wrong
        // button or a second click.
        for (QAbstractButton* button : window->findChildren<QAbstractButton*>())
            QObject::connect(button, &QAbstractButton::clicked, [&clicked, button] {
                clicked.push_back(button->objectName());
            });
        const std::vector<QString> pressedOnce =
            c.button ? std::vector<QString>{c.button} : std::vector<QString>{};

        if (c.escape == Escape::AsksFirst) {
            // The answer is queued before the key press, because the question comes up while the
            // press is being handled.
            boxes.Queue(forms::Answer::No);
            PressEscape(*window);
            EXPECT_EQ(boxes.calls().size(), 1u);
            EXPECT_EQ(boxes.last(), "Do you want to close the window?");
            if (!boxes.calls().empty()) {
                EXPECT_EQ(boxes.calls().back().buttons, forms::Buttons::YesNo);
            }
            EXPECT_TRUE(Shown(window)) << "answered No";
            boxes.Queue(forms::Answer::Yes);
        }
        PressEscape(*window);
        // A window that asks has by now been asked twice, once answered No and once Yes, and its
        // button was clicked both times.
        const size_t asked = c.escape == Escape::AsksFirst ? 2 : 0;
        EXPECT_EQ(boxes.calls().size(), asked);
        EXPECT_EQ(Shown(window), c.escape == Escape::Ignored);
        if (c.escape == Escape::AsksFirst) {
            EXPECT_EQ(clicked, std::vector<QString>(2, c.button));
        } else {
            EXPECT_EQ(clicked, pressedOnce);
        }
        if (c.opensNext) {
            EXPECT_TRUE(c.opensNext());
        }
        if (Shown(window) && window != MainWindow()) window->close();
        // Forms left loaded, such as the one a warning goes on to, are unloaded and pending
        // deletions carried out, so that the next case starts without them.
        forms::UnloadAll();
        shelltest::DeliverDeferredDeletes();
    }
    EXPECT_TRUE(Shown(MainWindow()));
}

}  // namespace
