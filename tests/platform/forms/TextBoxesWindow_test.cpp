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
    testsupport::ScopedDecimalCommaLocale locale;
    if (!locale.ok()) GTEST_SKIP() << "no decimal-comma locale installed (scripts/setup generates de_DE.UTF-8)";
    QLineEdit box;
    box.setText("0.5");
    EXPECT_EQ(forms::ReadNumber(box), 0.5);
}

TEST(TextBoxes, FolderOfNamesTheFolderOfAnAbsolutePathOnly) {
    struct Case { const char* text; const char* folder; };
    const Case cases[] = {
        {"/data/fields/field7.txt", "/data/fields"},
        {"  /data/grid.xlsx ", "/data"},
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
