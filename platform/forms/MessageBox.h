#pragma once
#include <functional>
#include <string>

namespace forms {

enum class Buttons { OK, OKCancel, AbortRetryIgnore, YesNoCancel, YesNo, RetryCancel };
enum class Icon { None, Critical, Question, Exclamation, Information };
// The old runtime's answer codes, so stored comparisons keep their meaning.
enum class Answer { OK = 1, Cancel = 2, Abort = 3, Retry = 4, Ignore = 5, Yes = 6, No = 7 };

struct MessageBoxCall {
    std::string text;
    std::string title;
    Buttons buttons = Buttons::OK;
    Icon icon = Icon::None;
};

using MessageHandler = std::function<Answer(const MessageBoxCall&)>;

// Shows every message box of both programs. An empty title carries the application's name.
Answer MsgBox(const std::string& text, Buttons buttons = Buttons::OK, Icon icon = Icon::None,
              const std::string& title = {});

// A handler answers every box in place of a person; nullptr restores the real box.
void SetMessageHandler(MessageHandler handler);

// The answer of a box's first button (OK, Abort, Yes or Retry).
Answer FirstAnswer(Buttons buttons);

// Installs handlers that answer every box and dialog without a person: message boxes with their
// first button (printed to standard error), modal windows and file dialogs with Cancel.
void SetDefaultTestHandlers();

}  // namespace forms
