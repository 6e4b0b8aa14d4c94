#pragma once

namespace forms {

// Enter (Return, or Enter on the keypad) presses the focused push or tool button in every window,
// as Space does. Qt presses a default button and a dialog's auto-default buttons itself; those
// are left to it, so that no button is pressed twice. Check and option boxes keep Space: Enter on
// them, as in a text box, goes on to the window, which presses its default button where it has
// one. A held key presses once, and its repeats answer no question the button asked. Each
// program's main calls it once, after making its application.
void InstallEnterKey();

}  // namespace forms
