#pragma once
#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <chrono>
#include <cstdlib>

#include "corvanel/shell/frmMain.h"
#include "corvanel/shell/modStartup.h"
#include "platform/forms/forms.h"

namespace shelltest {

// A monotonic clock that moves on by `step` at every reading.
struct FakeClock {
    std::chrono::steady_clock::time_point now{};
    std::chrono::milliseconds step{1000};
    int readings = 0;

    void Install() {
        modStartup::SetClock([this] {
            ++readings;
            const auto t = now;
            now += step;
            return t;
        });
    }
};

// Corvanel started as its main starts it, the splash's wait passed on a clock that moves on.
inline frmMain* StartWithoutWaiting() {
    FakeClock clock;
    clock.Install();
    frmMain* main = modStartup::Start();
    modStartup::SetClock(nullptr);
    return main;
}

inline void DeliverDeferredDeletes() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

// True when the window's frame is centred on its screen (within a pixel of rounding).
inline bool IsCentred(const QWidget& window) {
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    const QRect frame = window.frameGeometry();
    return std::abs(frame.center().x() - screen.center().x()) <= 1 &&
           std::abs(frame.center().y() - screen.center().y()) <= 1;
}

// Closes the main window and unloads every other window, so each test starts clean.
inline void CloseAllWindows() {
    if (frmMain* main = modStartup::MainWindow()) delete main;
    forms::UnloadAll();
    DeliverDeferredDeletes();
    modStartup::SetClock(nullptr);
}

}  // namespace shelltest
