#pragma once

class QAbstractButton;
class QWidget;

namespace forms {

// Escape pressed anywhere in the window clicks its Escape button (its Cancel, Exit, or the only
// OK of an information box) as a mouse click does: a question the button asks is still asked, a
// disabled or hidden button is not pressed, and a held key presses once (its repeats reach no
// window until the key is pressed anew). A window that names its button leaves Escape to nothing
// else, so a dialog does not also reject itself. A window that names none keeps what Escape did
// there. Naming a window's button the first time installs the application's Escape filter.
void SetEscapeButton(QWidget& window, QAbstractButton& button);

}  // namespace forms
