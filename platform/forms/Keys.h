#pragma once

class QAbstractButton;
class QWidget;

namespace forms {

// Installs the keys that every window of the application shares, in one filter that sees each
// key before its receiver, the focused control. Each program's main calls it once, after making
// its application.
// - Enter (Return, or Enter on the keypad) presses the focused push or tool button, as Space
//   does. Qt presses a default button and a dialog's auto-default buttons itself; those are left
//   to it, so that no button is pressed twice. Check and option boxes keep Space: Enter on them,
//   as in a text box, goes on to the window, which presses its default button where it has one.
// - Escape pressed anywhere in a window that names its Escape button (SetEscapeButton) clicks
//   that button as a mouse click does: a question the button asks is still asked, and a disabled
//   or hidden button is not pressed. Such a window leaves Escape to nothing else, so a dialog
//   does not also reject itself; a window that names none keeps what Escape does there.
// - A held Enter or Escape acts on its press alone (KeyRepeats): its repeats reach no window,
//   neither a question the press asked nor the window under one it closed, until the key is
//   pressed anew.
void InstallKeys();

// Names the window's Escape button: its Cancel, Exit, or the only OK of an information box.
void SetEscapeButton(QWidget& window, QAbstractButton& button);

}  // namespace forms
