#include "platform/forms/Paths.h"

#include <gtest/gtest.h>

#include <string>

// A name typed or pasted into a box is the file it names: blanks around it and a file manager's
// address give the path, an address of another computer is refused with a sentence that says so.
TEST(TypedPaths, APastedNameIsTakenAsTheFileItNamesOrRefusedWithTheReason) {
    const std::string elsewhere = " is an address on another computer, not a file of this one; copy the file to this "
                                  "computer and browse it, or type its path.";
    struct Case {
        const char* text;
        std::string path;     // as taken
        std::string refusal;  // empty when taken
    };
    const Case cases[] = {
        {"/data/field 7.txt", "/data/field 7.txt", ""},
        {"/data/field7.txt  ", "/data/field7.txt", ""},
        {" \t/data/field7.txt\n", "/data/field7.txt", ""},
        {"   ", "", ""},
        {"field7.txt", "field7.txt", ""},
        {"file:///data/field%207.txt", "/data/field 7.txt", ""},
        {" file:///data/M%C3%BCller/Feld%20S%C3%BCd.csv\r\n", "/data/M\u00FCller/Feld S\u00FCd.csv", ""},
        {"FILE:///data/field7.txt", "/data/field7.txt", ""},
        {"file://localhost/data/field7.txt", "/data/field7.txt", ""},
        {"file:/data/field7.txt", "/data/field7.txt", ""},
        {"file:///data/100%25 yield#2.csv", "/data/100% yield#2.csv", ""},
        {"file:///data/50%.csv", "/data/50%.csv", ""},
        {"C:field7.txt", "C:field7.txt", ""},
        {"notes:2024.csv", "notes:2024.csv", ""},
        {"/data/run:2/field7.txt", "/data/run:2/field7.txt", ""},
        {"https://example.com/field7.csv", "", "The name https://example.com/field7.csv" + elsewhere},
        {" smb://server/share/field7.csv ", "", "The name smb://server/share/field7.csv" + elsewhere},
        {"file://server/share/field7.csv", "", "The name file://server/share/field7.csv" + elsewhere},
        {"file:///data/field7.csv%00.txt", "",
         "The name file:///data/field7.csv%00.txt holds %00, which no file name can hold; browse the file, or type "
         "its path."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const forms::TypedPath read = forms::ReadTypedPath(c.text);
        EXPECT_EQ(read.path, c.path);
        EXPECT_EQ(read.refusal, c.refusal);
        EXPECT_EQ(read.ok(), c.refusal.empty());
    }
}
