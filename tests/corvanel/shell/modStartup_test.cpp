#include <gtest/gtest.h>

#include <QLabel>
#include <QMetaObject>

#include "ShellTestSupport.h"
#include "TestSupport.h"
#include "corvanel/shell/frmSplash.h"

using namespace std::chrono_literals;

namespace {

class Startup : public ::testing::Test {
protected:
    void TearDown() override { shelltest::CloseAllWindows(); }
};

}  // namespace

TEST_F(Startup, WaitLastsFourSecondsOfClockTimeWhileEventsRun) {
    using TimePoint = std::chrono::steady_clock::time_point;
    struct Case { const char* name; TimePoint start; };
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
        EXPECT_EQ(clock.now - clock.step - c.start, 4s);
        EXPECT_EQ(eventsRun, 1);
    }
}

TEST_F(Startup, SplashIsCentredDuringTheWaitThenTheMainWindowReplacesIt) {
    bool splashUpThroughout = true, mainHiddenThroughout = true;
    int readings = 0;
    std::chrono::steady_clock::time_point now{};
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
