#pragma once
#include "platform/forms/Message.h"

namespace forms {

// Shows the real message box the call describes over the active window and waits for its answer.
Answer ShowMessageBox(const MessageBoxCall& call);

// Makes MsgBox show a real message box over the active window. Each program's main calls it
// once; until then (and in engines' tests) boxes go to the installed handler or stderr.
void InstallMessageBoxes();

// Installs handlers that answer every box and dialog without a person: message boxes with their
// first button (printed to standard error), modal windows and file dialogs with Cancel; the next
// file dialog opens in the working folder again.
void SetDefaultTestHandlers();

}  // namespace forms
