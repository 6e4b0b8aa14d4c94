#pragma once
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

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

// A list for a box: the lines one under another, at most `shown` of them; where there are more,
// the last of those says how many are left out ("and 31 more"), so that no list pushes the rest
// of its box off the screen.
std::string ShortList(const std::vector<std::string>& lines, std::size_t shown = 10);

// Items written within a sentence: "a", "a and b", "a, b and c".
std::string InSentence(const std::vector<std::string>& items);

// A text read from a file, quoted for a message: at most 40 characters of it (cut at the start of
// a character, "..." added) with control characters shown as '?', so that a box never carries raw
// bytes or a whole line of a file.
std::string Quoted(std::string_view text);

}  // namespace forms
