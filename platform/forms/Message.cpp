/*
 * Builds the wording of message boxes from plain strings, without any widgets.
 */
#include "platform/forms/Message.h"

namespace forms {

std::string ShortList(const std::vector<std::string>& lines, std::size_t shown) {
    // The count takes one of the places: 12 lines with 10 shown give 9 lines and "and 3 more".
    const std::size_t listed = lines.size() <= shown ? lines.size() : (shown > 0 ? shown - 1 : 0);
    std::string text;
    for (std::size_t i = 0; i < listed; ++i) text += (i ? "\n" : "") + lines[i];
    if (listed < lines.size()) text += (listed ? "\n" : "") + ("and " + std::to_string(lines.size() - listed) + " more");
    return text;
}

std::string InSentence(const std::vector<std::string>& items) {
    std::string text;
    for (std::size_t i = 0; i < items.size(); ++i)
        text += (i == 0 ? "" : i + 1 == items.size() ? " and " : ", ") + items[i];
    return text;
}

std::string Quoted(std::string_view text) {
    // A character of UTF-8 takes up to four bytes; bytes of another encoding count as they come.
    constexpr std::size_t kCharacters = 40, kBytes = 4 * kCharacters;
    std::string quoted = "\"";
    std::size_t characters = 0, at = 0;
    for (; at < text.size(); ++at) {
        // Unsigned, since a negative char would pass the test for control characters below.
        const auto byte = static_cast<unsigned char>(text[at]);
        const bool continuation = (byte & 0xC0) == 0x80;
        // The 41st character stops the loop at its first byte, so none is split; the byte limit
        // ends a run of continuation bytes, which the count ignores.
        if ((!continuation && characters++ == kCharacters) || at == kBytes) break;
        quoted += byte < 0x20 || byte == 0x7F ? '?' : text[at];
    }
    if (at < text.size()) quoted += "...";
    return quoted + "\"";
}

}  // namespace forms
