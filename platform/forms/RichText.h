#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace forms {

// Turns rich text (RTF) into the HTML that a Qt rich-text box shows, as the old rich text box
// showed the file: paragraphs with their alignment and spacing, line breaks and tabs; bold,
// italic, underline, font, size and colour; characters written as \'hh (Windows-1252) or \uN.
// Pictures, objects, headers, footers, the document information and the instructions of fields
// are passed over (a field shows its result). Nothing when the text is not rich text, that is
// when it does not begin with "{\rtf".
std::optional<std::string> RtfToHtml(std::string_view rtf);

}  // namespace forms
