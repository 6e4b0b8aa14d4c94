#pragma once

class QScrollArea;
class QWidget;

// Windows larger than the screen they open on: every control can still be reached.
namespace forms {

// A scroll area holding a window's controls, laid out in `body`: it asks for the whole of the
// body's size, and where the window is smaller the body scrolls, so that every control can be
// reached. It draws no frame of its own.
QScrollArea* ScreenScroller(QWidget* body);

// Keeps the window within its screen when it is shown: at its first showing it takes its size
// hint, and whenever it is larger than the screen's available area (less the frame the window
// system draws around it) it is made that size. A window of a fixed size stays fixed.
void FitToScreen(QWidget& window);

}  // namespace forms
