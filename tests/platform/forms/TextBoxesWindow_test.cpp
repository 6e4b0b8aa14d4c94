/*
 * Checks how forms functions read what was typed into line edits: as a number, as the folder of a
 * path, and as a list of paths. A test sets the text, calls the function on the box and compares
 * what comes back; ReadPathBoxes also writes to its boxes, so there the texts are compared
 * afterwards too.
 */
#include <gtest/gtest.h>

#include <QLineEdit>
#include <cstdio>

#include "TestSupport.h"

TEST(TextBoxes, ReadNumberReadsTheTextBox) {
    QLineEdit box;
    box.setText("  2.5 ");
    EXPECT_EQ(forms::ReadNumber(box), 2.5);
    box.setText("2,5");
    EXPECT_EQ(forms::ReadNumber(box), std::nullopt);
    box.clear();
    EXPECT_EQ(forms::ReadNumber(box), std::nullopt);
}

TEST(TextBoxes, ReadNumberStaysInTheCLocaleUnderADecimalCommaLocale) {
    // Holds for the rest of the test, so the box is read while the decimal comma is in force.
    testsupport::ScopedDecimalCommaLocale locale;
    if (!locale.ok()) GTEST_SKIP() << "no decimal-comma locale installed (scripts/setup generates de_DE.UTF-8)";
    QLineEdit box;
    box.setText("0.5");
    EXPECT_EQ(forms::ReadNumber(box), 0.5);
}

TEST(TextBoxes, FolderOfNamesTheFolderOfAnAbsolutePathOnly) {
    struct Case { const char* text; const char* folder; };
    // Blanks around the path are dropped and a file URL is decoded, %20 to a blank; a bare file
    // name has no folder to give, so it yields an empty text.
    const Case cases[] = {
        {"/data/fields/field7.txt", "/data/fields"},
        {"  /data/grid.xlsx ", "/data"},
        {"file:///data/my%20fields/grid.xlsx", "/data/my fields"},
        {"field7.txt", ""},
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        QLineEdit box;
        box.setText(c.text);
        EXPECT_EQ(forms::FolderOf(box), c.folder);
    }
}

// The boxes show the paths as taken; a refusal stops the reading there and leaves that box and
// those after it as typed.
TEST(TextBoxes, ReadPathBoxesShowsEachPathAsTakenUpToARefusal) {
    QLineEdit input, output, last;
    input.setText(" file:///data/field%207.txt ");
    output.setText("/data/out.xlsx\t");
    last.setText(" /data/last.csv");
    EXPECT_EQ(forms::ReadPathBoxes({&input, &output}), "");
    EXPECT_EQ(input.text().toStdString(), "/data/field 7.txt");
    EXPECT_EQ(output.text().toStdString(), "/data/out.xlsx");

    output.setText("https://example.com/out.xlsx");
    // The input box already shows its cleaned path from the first call, and is read again without
    // harm before the refusal at the output box.
    const std::string refusal = forms::ReadPathBoxes({&input, &output, &last});
    EXPECT_EQ(refusal, forms::ReadTypedPath("https://example.com/out.xlsx").refusal);
    EXPECT_FALSE(refusal.empty());
    EXPECT_EQ(output.text().toStdString(), "https://example.com/out.xlsx") << "nothing typed is lost";
    EXPECT_EQ(last.text().toStdString(), " /data/last.csv");
}
