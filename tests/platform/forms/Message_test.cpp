#include "platform/forms/Message.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<std::string> Numbered(int count) {
    std::vector<std::string> lines;
    for (int i = 1; i <= count; ++i) lines.push_back("field " + std::to_string(i));
    return lines;
}

}  // namespace

// A list never takes more lines than it is given, the last of them saying how many were left out.
TEST(ShortList, CutsALongListToItsFirstLinesAndSaysHowManyMore) {
    struct Case {
        int items;
        std::size_t shown;
        std::string text;
    };
    const Case cases[] = {
        {0, 10, ""},
        {1, 10, "field 1"},
        {3, 3, "field 1\nfield 2\nfield 3"},
        {4, 3, "field 1\nfield 2\nand 2 more"},
        {40, 10, "field 1\nfield 2\nfield 3\nfield 4\nfield 5\nfield 6\nfield 7\nfield 8\nfield 9\nand 31 more"},
        {2, 1, "and 2 more"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.items) + " items, " + std::to_string(c.shown) + " shown");
        EXPECT_EQ(forms::ShortList(Numbered(c.items), c.shown), c.text);
    }
}

// A text of a file in a message: short, on one line, without control bytes, whole characters.
TEST(Quoted, QuotesAtMostFortyCharactersWithoutControlBytes) {
    const std::string forty(40, 'x');
    struct Case {
        std::string text, quoted;
    };
    const Case cases[] = {
        {"12.5a", "\"12.5a\""},
        {"", "\"\""},
        {forty, "\"" + forty + "\""},
        {forty + "y", "\"" + forty + "...\""},
        {std::string("a\0b\tc\x1b\x7f", 7), "\"a?b?c??\""},
        {std::string(39, 'x') + "\u00FC\u00FC", "\"" + std::string(39, 'x') + "\u00FC...\""},
        {std::string(500, '\xB0'), "\"" + std::string(160, '\xB0') + "...\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.substr(0, 50));
        EXPECT_EQ(forms::Quoted(c.text), c.quoted);
    }
}
