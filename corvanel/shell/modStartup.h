#pragma once
#include <chrono>
#include <functional>

class QApplication;
class frmMain;

// Corvanel's start-up: splash, main window, event loop.
namespace modStartup {

using Clock = std::function<std::chrono::steady_clock::time_point()>;

// The monotonic clock the start-up wait reads; nullptr restores the steady clock.
void SetClock(Clock clock);

// How long the splash stays up while the main window loads.
inline constexpr std::chrono::seconds SplashWait{4};

// Lets the event queue run until SplashWait has passed on the clock. Elapsed time, not a
// time of day, so a wait that starts just before midnight still ends on time.
void StartupWait();

// Shows the splash centred, creates and loads the main window (the wait), shows it centred
// and unloads the splash. Returns the main window, which deletes itself when closed.
frmMain* Start();

// The main window while it is open, else nullptr.
frmMain* MainWindow();

// With the scratch folder held by no other copy (else a box says so and 1 is returned): the
// outputs a step left half in place are completed (modPlacing, with its boxes), then Start, then
// the event loop runs until the last visible window closes.
int Main(QApplication& app);

}  // namespace modStartup
