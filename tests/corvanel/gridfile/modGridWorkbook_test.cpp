/*
 * Runs PrepareInputFile on a workbook built by a Python script and checks the text file it leaves,
 * then repeats the call with a workbook that does not exist.
 */
#include <gtest/gtest.h>

#include "GridTestSupport.h"
#include "TestSupport.h"
#include "corvanel/gridfile/modGridWorkbook.h"

TEST(PrepareInputFile, KeepsFullPrecisionMarksBlanksAndTakesOnlyTheGridColumns) {
    testsupport::ScopedDecimalCommaLocale comma;  // the prepared file keeps the decimal point
    testsupport::TempDir dir;
    // Coordinates shown with one decimal; an empty Z cell in sheet row 7; an empty row; a column
    // right of the Z columns; a text in a Z cell.
    testsupport::RunPython(R"(
import sys, openpyxl
wb = openpyxl.Workbook()
ws = wb.active
ws.append(["Long", "Lat", "Yield", "Note"])
for i in range(5):
    ws.append([-93.27720412345678, 41.537132 + i, 150.25, "x"])
ws.append([-93.1, 41.6, None, "x"])
ws.append([])
ws.append([-93.2, None, "n/a"])
for row in ws.iter_rows(min_row=2, max_col=2):
    for cell in row:
        cell.number_format = "0.0"
wb.save(sys.argv[1])
)",
                           {(dir / "input.xlsx").string()});
    // The bytes are kept to show later that reading leaves the input unchanged.
    const auto before = testsupport::ReadFile(dir / "input.xlsx");
    sheet::Application app;
    const auto out = modGridWorkbook::PrepareInputFile(app, dir / "input.xlsx", 1, dir / "prepared.csv");
    ASSERT_TRUE(out.ok) << out.message;
    // Five full rows, one without Z and one without latitude make 7; the empty row between them
    // adds none.
    EXPECT_EQ(out.points, 7);
    const std::string prepared = testsupport::ReadFile(dir / "prepared.csv");
    // The cell is shown as -93.3, so these digits can only come from the stored value.
    EXPECT_EQ(prepared.substr(0, prepared.find('\n')), "-93.27720412345678,41.537132,150.25");
    EXPECT_NE(prepared.find("\n-93.1,41.6,-999\n"), std::string::npos) << prepared;
    EXPECT_NE(prepared.find("\n-93.2,-999,n/a\n"), std::string::npos) << prepared;
    // An x occurs only in the Note column, which lies beyond the one Z column asked for.
    EXPECT_EQ(prepared.find("x"), std::string::npos) << prepared;
    EXPECT_EQ(testsupport::ReadFile(dir / "input.xlsx"), before);
    EXPECT_EQ(app.Workbooks().Count(), 0);

    const auto missing = modGridWorkbook::PrepareInputFile(app, dir / "gone.xlsx", 1, dir / "prepared.csv");
    EXPECT_FALSE(missing.ok);
    EXPECT_NE(missing.message.find("gone.xlsx"), std::string::npos);
    // A failed run must leave the earlier prepared file as it was.
    EXPECT_EQ(testsupport::ReadFile(dir / "prepared.csv"), prepared);
}
