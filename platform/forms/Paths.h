#pragma once
#include <string>
#include <string_view>

// File names as a user types or pastes them into a box of a window.
namespace forms {

struct TypedPath {
    std::string path;     // the file's path as taken; empty for a box of blanks alone
    std::string refusal;  // why the text names no file of this computer; empty when it was taken
    bool ok() const { return refusal.empty(); }
};

// The text of a file name box as the file it names. Blanks (spaces, tabs, line breaks) are
// trimmed at both ends: a paste often carries one, while a name that really ends with a blank is
// rare enough to give up. A file:// address, as file managers paste a file, gives its local path
// with its %-escapes decoded; one holding %00 is refused, as no file name holds a NUL. Any other
// address (https://, a file:// address of another computer) names no file here and is refused with
// a sentence that says so.
TypedPath ReadTypedPath(std::string_view text);

}  // namespace forms
