#pragma once
#include <memory>

class QApplication;
class QWidget;

namespace modTessarynMain {

// The main window until the scenario window is built: captioned "Tessaryn", saying so.
std::unique_ptr<QWidget> MakePlaceholderWindow();

// Starts Tessaryn (application name, the Shape folder) and runs the event loop until the last
// window closes.
int Main(QApplication& app);

}  // namespace modTessarynMain
