#pragma once

class QApplication;

namespace modTessarynMain {

// Starts Tessaryn: with the program folder held by no other copy (else a box says so and 1 is
// returned), the scenario window runs the start-up (which may end the program), is shown,
// and the event loop runs until it closes.
int Main(QApplication& app);

}  // namespace modTessarynMain
