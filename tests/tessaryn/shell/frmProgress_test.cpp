/*
 * Checks the progress window as it is built, as its timer drives the bar, and as the user asks the
 * run to stop. Every test hands the window a CancelToken of its own and keeps hold of it, because
 * the window reports a stop by setting AbortRun in that shared token and not by closing.
 */
#include "tessaryn/shell/frmProgress.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>
#include <utility>

#include "TestSupport.h"
#include "tessaryn/workspace/CancelToken.h"

namespace {

TEST(ProgressWindow, ShowsItsControlsWithACloseBox) {
    CancelToken cancel;
    frmProgress progress(cancel);
    EXPECT_EQ(progress.windowTitle(), "Tessaryn");
    EXPECT_EQ(progress.findChild<QLabel*>("Label1")->text(), "Managing Weeds...");
    auto* bar = progress.findChild<QProgressBar*>("ProgressBar1");
    EXPECT_EQ(bar->minimum(), 0);
    EXPECT_EQ(bar->maximum(), 100);
    EXPECT_EQ(bar->value(), 0);
    EXPECT_EQ(progress.findChild<QPushButton*>("CancelCommand")->text(), "Cancel");
    auto* timer = progress.findChild<QTimer*>("Timer1");
    EXPECT_EQ(timer->interval(), 100);
    EXPECT_TRUE(timer->isActive());
    EXPECT_TRUE(progress.windowFlags() & Qt::WindowCloseButtonHint);
    EXPECT_EQ(progress.cursor().shape(), Qt::WaitCursor);
}

TEST(ProgressWindow, EachTimerTickMovesTheBarOnByTwoAndBackToZero) {
    CancelToken cancel;
    frmProgress progress(cancel);
    std::vector<int> values;
    // The handler is called directly, and no event loop runs here, so the active timer adds no
    // ticks of its own. From 0, ticks 1 to 49 give 2 to 98, the 50th gives 0 and never 100, and
    // the 51st gives 2 again.
    for (int tick = 0; tick < 51; ++tick) {
        progress.Timer1_Timer();
        values.push_back(progress.ProgressBar1->value());
    }
    std::vector<int> expected;
    for (int v = 2; v <= 98; v += 2) expected.push_back(v);
    expected.insert(expected.end(), {0, 2});
    EXPECT_EQ(values, expected);
}

TEST(ProgressWindow, CancelEscAndTheCloseBoxAskTheRunToStopAndLeaveTheWindowUp) {
    const std::pair<const char*, std::function<void(frmProgress&)>> ways[] = {
        {"Cancel", [](frmProgress& p) { p.findChild<QPushButton*>("CancelCommand")->click(); }},
        {"Esc", [](frmProgress& p) { QTest::keyClick(&p, Qt::Key_Escape); }},
        {"close box", [](frmProgress& p) { EXPECT_FALSE(p.close()) << "the window stays until the run has stopped"; }},
    };
    for (const auto& [way, act] : ways) {
        SCOPED_TRACE(way);
        // A new token for each way: one left with AbortRun set by the way before would let the
        // next pass without doing anything.
        CancelToken cancel;
        frmProgress progress(cancel);
        int cancels = 0;
        // Counting the button's clicks shows that Esc and the close box go through the Cancel
        // button, and do so exactly once.
        QObject::connect(progress.CancelCommand, &QPushButton::clicked, [&] { ++cancels; });
        progress.show();
        act(progress);
        EXPECT_TRUE(cancel.AbortRun);
        EXPECT_EQ(cancels, 1) << "the way Cancel goes";
        EXPECT_TRUE(progress.isVisible());
    }
}

}  // namespace
