#pragma once

class QApplication;

namespace modTessarynMain {

// Starts Tessaryn: the scenario window runs the start-up (which may end the program), is shown,
// and the event loop runs until it closes.
int Main(QApplication& app);

}  // namespace modTessarynMain
