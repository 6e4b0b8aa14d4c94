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

// The real box is shown by the windows part of this library (InstallMessageBoxes, called by
// each program's main), so that engines can report without linking widgets. Without a
// presenter and without a handler a box is printed to standard error and answered with its
// first button.
void SetMessagePresenter(MessageHandler presenter);

// The answer of a box's first button (OK, Abort, Yes or Retry).
Answer FirstAnswer(Buttons buttons);

// Installs a handler that answers every box with its first button, printing it to standard
// error (the test programs' default).
void SetDefaultTestMessageHandler();

}  // namespace forms
