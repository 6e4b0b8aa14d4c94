#pragma once
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/forms/Message.h"

namespace forms {

using MessageHandler = std::function<Answer(const MessageBoxCall&)>;

// Shows every message box of both programs. An empty title carries the application's name; a
// default answer names the button that Enter presses, the first button where none is given.
Answer MsgBox(const std::string& text, Buttons buttons = Buttons::OK, Icon icon = Icon::None,
              const std::string& title = {}, std::optional<Answer> defaultAnswer = std::nullopt);

// The box the call describes.
Answer MsgBox(const MessageBoxCall& call);
// Shows the boxes in order, each answered before the next (an engine's outcome carries them).
void ShowMessages(const std::vector<MessageBoxCall>& calls);

// A handler answers every box in place of a person; nullptr restores the real box.
void SetMessageHandler(MessageHandler handler);

// The real box is shown by the windows part of this library (InstallMessageBoxes, called by
// each program's main), so that this part links no widgets. Only windows show boxes: an engine
// never includes this header but returns its boxes (Message.h) in its outcome. Without a
// presenter and without a handler a box is printed to standard error and answered with its
// first button.
void SetMessagePresenter(MessageHandler presenter);

// The answer of a box's first button (OK, Abort, Yes or Retry).
Answer FirstAnswer(Buttons buttons);

// Installs a handler that answers every box with its first button, printing it to standard
// error (the test programs' default).
void SetDefaultTestMessageHandler();

}  // namespace forms
