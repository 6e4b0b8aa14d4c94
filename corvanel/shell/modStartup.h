#pragma once
class QApplication;

namespace modStartup {
// Shows the splash, then the main window, and runs the event loop until the last window closes.
int Main(QApplication& app);
}
