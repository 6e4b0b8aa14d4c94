/*
 * Tests the start of the program: the splash's timed wait, the handover to the main window, the
 * lock that keeps two copies off one scratch folder, and the completion of a step that was cut
 * short. A fake clock replaces real waiting, and a queued call closes the main window so that the
 * program's main function can return its exit code. Other copies and killed steps come from test
 * helpers, and the scratch folder is set through the environment before anything locks it.
 */
#include <gtest/gtest.h>

#include <QLabel>
#include <QMetaObject>

#include "FaultInjection.h"
#include "RunningCopy.h"
#include "ShellTestSupport.h"
#include "TestSupport.h"
#include "corvanel/common/modCommon.h"
#include "corvanel/common/modPlacing.h"
#include "corvanel/shell/frmSplash.h"
#include "platform/files/StagingNames.h"

using namespace std::chrono_literals;

namespace {

class Startup : public ::testing::Test {
protected:
    void TearDown() override {
        shelltest::CloseAllWindows();
        // A quit request left in the queue would end the event loop of a later test at once.
        QCoreApplication::removePostedEvents(qApp, QEvent::Quit);
        QCoreApplication::setApplicationName(name_);
        QCoreApplication::setApplicationVersion(version_);
    }

private:
    // Read when the fixture is constructed, before the test body can start the program, so
    // teardown restores the earlier values.
    QString name_ = QCoreApplication::applicationName(), version_ = QCoreApplication::applicationVersion();
};

QApplication& App() { return *qobject_cast<QApplication*>(QCoreApplication::instance()); }

// Another copy of Corvanel that has started on the scratch folder CORVANEL_SCRATCH names.
testsupport::RunningCopy FirstCopy() {
    return testsupport::RunningCopy([] { return modCommon::LockScratchFolder(); });
}

// Closes the main window once it is shown (the splash's wait runs events before); seen tells
// that it was.
void CloseMainWindowWhenShown(bool& seen) {
    // The call is queued before the start, so it first runs during the splash's wait, when the
    // main window is missing or hidden. It then queues itself again, until it finds the window
    // visible. The flag is held by reference and must outlive the last queued call.
    QMetaObject::invokeMethod(qApp, [&seen] {
        frmMain* main = modStartup::MainWindow();
        if (!main || !main->isVisible()) return CloseMainWindowWhenShown(seen);
        seen = true;
        main->close();
    }, Qt::QueuedConnection);
}

// Starts Corvanel as its main does, the splash's wait passed on a clock that moves on, and closes
// the main window once it is shown; the exit code.
int StartAndClose(bool& seen) {
    shelltest::FakeClock clock;
    clock.Install();
    // Queued first, because Main returns only after the window has been closed.
    CloseMainWindowWhenShown(seen);
    return modStartup::Main(App());
}

}  // namespace

TEST_F(Startup, WaitLastsFourSecondsOfClockTimeWhileEventsRun) {
    using TimePoint = std::chrono::steady_clock::time_point;
    struct Case { const char* name; TimePoint start; };
    // Two cases begin shortly before a whole multiple of 24 hours and cross it during the wait, so
    // a wait that counted from the start of each day would fail them.
    const Case cases[] = {
        {"clock at zero", TimePoint{}},
        {"two seconds before a midnight", TimePoint{24h * 20000 - 2s}},
        {"half a second before a midnight", TimePoint{24h - 500ms}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        shelltest::FakeClock clock{c.start, 250ms};
        clock.Install();
        int eventsRun = 0;
        QMetaObject::invokeMethod(qApp, [&] { ++eventsRun; }, Qt::QueuedConnection);
        modStartup::StartupWait();
        // One reading at the start, then one per turn until 4 s have passed: 4 s / 0.25 s = 16.
        EXPECT_EQ(clock.readings, 1 + 16);
        // The clock has already moved one step past its last reading: 17 readings of 250 ms move
        // it by 4.25 s, and taking one step off leaves the 4 s that the wait saw.
        EXPECT_EQ(clock.now - clock.step - c.start, 4s);
        EXPECT_EQ(eventsRun, 1);
    }
}

TEST_F(Startup, SplashIsCentredDuringTheWaitThenTheMainWindowReplacesIt) {
    bool splashUpThroughout = true, mainHiddenThroughout = true;
    int readings = 0;
    std::chrono::steady_clock::time_point now{};
    // The clock doubles as a probe: each reading during the wait checks that the splash is up and
    // centred and the main window exists but is hidden. The flags are combined with "and", so one
    // bad reading is not covered up by later good ones.
    modStartup::SetClock([&] {
        ++readings;
        const bool splashUp = forms::IsLoaded<frmSplash>() && forms::Form<frmSplash>().isVisible() &&
                              shelltest::IsCentred(forms::Form<frmSplash>());
        splashUpThroughout = splashUpThroughout && splashUp;
        mainHiddenThroughout = mainHiddenThroughout && modStartup::MainWindow() &&
                               !modStartup::MainWindow()->isVisible();
        return now += 1s;
    });
    frmMain* main = modStartup::Start();
    // The readings give 1 s, 2 s, 3 s, 4 s and 5 s; the fifth is the first to lie 4 s after the
    // first.
    EXPECT_EQ(readings, 5);
    EXPECT_TRUE(splashUpThroughout);
    EXPECT_TRUE(mainHiddenThroughout);
    ASSERT_EQ(main, modStartup::MainWindow());
    EXPECT_TRUE(main->isVisible());
    EXPECT_TRUE(shelltest::IsCentred(*main));
    EXPECT_EQ(main->windowTitle(), "Corvanel 1.1");
    EXPECT_FALSE(forms::IsLoaded<frmSplash>());
}

TEST_F(Startup, SplashNamesTheProductAndLinux) {
    frmSplash& splash = forms::Form<frmSplash>();
    EXPECT_EQ(splash.lblProductName->text(), "Corvanel 1.1");
    EXPECT_EQ(splash.lblVersion->text(), "Version: 1.1");
    EXPECT_EQ(splash.lblPlatform->text(), "Platform: Linux");
    EXPECT_TRUE(splash.windowFlags().testFlag(Qt::FramelessWindowHint));
}

TEST_F(Startup, ASecondCopyOnTheScratchFolderEndsWithItsMessageBeforeItTouchesAnyFile) {
    testsupport::TempDir scratch;
    testsupport::ScopedEnv env{"CORVANEL_SCRATCH", scratch.path().string()};
    // The first copy's working files of a cleaning run, one at the name it stages a phase under.
    testsupport::WriteFile(scratch / "combYield.csv", "1,2,3\n");
    testsupport::WriteFile(scratch / "combHeadDownDataNew.csv", "4,5,6\n");
    testsupport::RunningCopy first = FirstCopy();
    ASSERT_TRUE(first.Held());
    // Taken once the first copy holds its lock, so that the lock file is part of the starting
    // state and does not count as a change.
    const auto before = testsupport::Snapshot(scratch.path());
    testsupport::MessageRecorder recorder;

    bool opened = false;
    EXPECT_EQ(StartAndClose(opened), 1);
    EXPECT_FALSE(opened);
    // No window was shown, so the closing call is still in the queue with a reference to `opened`.
    // It is removed to keep it out of the second start below.
    QCoreApplication::removePostedEvents(qApp, QEvent::MetaCall);
    ASSERT_EQ(recorder.calls().size(), 1u);
    EXPECT_EQ(recorder.calls()[0].text, "Corvanel is already running with the scratch folder " +
                                            scratch.path().string() +
                                            ". Close that copy first, or set CORVANEL_SCRATCH to start Corvanel "
                                            "with another folder.");
    EXPECT_EQ(recorder.calls()[0].title, "Corvanel");
    EXPECT_EQ(recorder.calls()[0].icon, forms::Icon::Exclamation);
    EXPECT_FALSE(forms::IsLoaded<frmSplash>()) << "no splash";
    EXPECT_EQ(modStartup::MainWindow(), nullptr);
    EXPECT_EQ(testsupport::Changed(before, testsupport::Snapshot(scratch.path())), std::vector<std::string>{});

    // Killed, the first copy leaves its lock file, which does not stop the next start.
    ASSERT_TRUE(first.Kill());
    ASSERT_TRUE(std::filesystem::exists(scratch / ".corvanel.lock"));
    // Drops the refusal message, so that the empty check at the end covers the second start alone.
    recorder.clear();
    bool seen = false;
    EXPECT_EQ(StartAndClose(seen), 0);
    EXPECT_TRUE(seen);
    EXPECT_TRUE(recorder.calls().empty()) << recorder.last();
}

TEST_F(Startup, CopiesOnTwoScratchFoldersRunSideBySide) {
    testsupport::TempDir scratch, other;
    testsupport::ScopedEnv env{"CORVANEL_SCRATCH", scratch.path().string()};
    testsupport::RunningCopy first([&] {
        // This setting lasts only for the lock call, so the start below uses the outer folder.
        testsupport::ScopedEnv otherEnv{"CORVANEL_SCRATCH", other.path().string()};
        return modCommon::LockScratchFolder();
    });
    ASSERT_TRUE(first.Held());
    // Shows that the lock was taken in the other folder; otherwise the test would not cover two
    // folders.
    ASSERT_TRUE(std::filesystem::exists(other / ".corvanel.lock"));
    testsupport::MessageRecorder recorder;
    bool seen = false;
    EXPECT_EQ(StartAndClose(seen), 0);
    EXPECT_TRUE(seen);
    EXPECT_TRUE(recorder.calls().empty()) << recorder.last();
}

// Killed between the renames that put a step's outputs in place together, the step is completed by
// the next start, which says so before the main window opens.
TEST_F(Startup, AStepKilledBetweenItsRenamesIsCompletedAndToldAtTheStart) {
    testsupport::TempDir scratch, out;
    testsupport::ScopedEnv env{"CORVANEL_SCRATCH", scratch.path().string()};
    std::vector<modPlacing::StagedFile> staged;
    for (const char* name : {"field.csv", "field.xlsx"}) {
        // The old and new contents differ, so reading a file tells whether its rename has
        // happened.
        testsupport::WriteFile(out / name, "earlier");
        const std::filesystem::path file = files::StagingName(files::Staging::Output, out / name);
        testsupport::WriteFile(file, "new");
        staged.push_back({file, out / name});
    }
    const testsupport::ChildOutcome killed = testsupport::RunInChild({}, [&] {
        modPlacing::PlaceTogether(scratch.path(), "PixelDataFiles", staged, testsupport::KillBeforeChange(2, ".corvanel-"));
        // Reached only if the kill did not happen, which the check of `finished` rules out.
        return testsupport::StepOutcome{true, "not killed"};
    });
    ASSERT_FALSE(killed.finished);
    // Confirms the half-done state that the next start has to repair: the second file still has
    // its old content.
    ASSERT_EQ(testsupport::ReadFile(out / "field.xlsx"), "earlier");
    testsupport::MessageRecorder recorder;
    bool seen = false;
    EXPECT_EQ(StartAndClose(seen), 0);
    EXPECT_TRUE(seen);
    ASSERT_EQ(recorder.calls().size(), 1u);
    EXPECT_EQ(recorder.calls()[0].text, "Corvanel ended before it had put the outputs of one step in place together; "
                                        "they are in place now: " + (out / "field.csv").string() + " and " +
                                        (out / "field.xlsx").string() + ".");
    EXPECT_EQ(testsupport::ReadFile(out / "field.csv"), "new");
    EXPECT_EQ(testsupport::ReadFile(out / "field.xlsx"), "new");
}
