#pragma once
#include <optional>
#include <string>

// A message box as data: what an engine returns for its window to show, and what the message
// hook records. No widgets here, so engines may include it.
namespace forms {

enum class Buttons { OK, OKCancel, AbortRetryIgnore, YesNoCancel, YesNo, RetryCancel };
enum class Icon { None, Critical, Question, Exclamation, Information };
// The old runtime's answer codes, so stored comparisons keep their meaning.
enum class Answer { OK = 1, Cancel = 2, Abort = 3, Retry = 4, Ignore = 5, Yes = 6, No = 7 };

struct MessageBoxCall {
    std::string text;
    std::string title;  // empty: the application's name
    Buttons buttons = Buttons::OK;
    Icon icon = Icon::None;
    // The answer of the button that Enter presses; the first button's where none is given.
    std::optional<Answer> defaultAnswer = std::nullopt;
};

}  // namespace forms
