#include "tessaryn/shell/frmProgress.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "TestSupport.h"
#include "tessaryn/workspace/CancelToken.h"

namespace {

TEST(ProgressWindow, ShowsItsControlsWithoutACloseBox) {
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
    EXPECT_FALSE(progress.windowFlags() & Qt::WindowCloseButtonHint);
    EXPECT_EQ(progress.cursor().shape(), Qt::WaitCursor);
}

TEST(ProgressWindow, EachTimerTickMovesTheBarOnByTwoAndBackToZero) {
    CancelToken cancel;
    frmProgress progress(cancel);
    std::vector<int> values;
    for (int tick = 0; tick < 51; ++tick) {
        progress.Timer1_Timer();
        values.push_back(progress.ProgressBar1->value());
    }
    std::vector<int> expected;
    for (int v = 2; v <= 98; v += 2) expected.push_back(v);
    expected.insert(expected.end(), {0, 2});
    EXPECT_EQ(values, expected);
}

TEST(ProgressWindow, CancelAndEscAskTheRunToStopAndLeaveTheWindowUp) {
    for (const bool esc : {false, true}) {
        SCOPED_TRACE(esc ? "Esc" : "Cancel");
        CancelToken cancel;
        frmProgress progress(cancel);
        progress.show();
        if (esc) {
            QTest::keyClick(&progress, Qt::Key_Escape);
        } else {
            progress.findChild<QPushButton*>("CancelCommand")->click();
        }
        EXPECT_TRUE(cancel.AbortRun);
        EXPECT_TRUE(progress.isVisible());
    }
}

}  // namespace
