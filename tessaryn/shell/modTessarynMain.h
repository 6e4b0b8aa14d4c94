#pragma once
class QApplication;

namespace modTessarynMain {
// Starts Tessaryn and runs the event loop until the last window closes.
int Main(QApplication& app);
}
