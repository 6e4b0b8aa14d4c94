/*
 * Exercises the spreadsheet model through its handles: an Application gives workbooks, these give
 * sheets, and sheets give ranges to read, write, format or select. Tests build a small grid with
 * known contents and compare reads with values worked out by hand. Many steps go through shared
 * state, namely the active workbook, the active sheet and the selection, so the order of Select,
 * Activate, Copy and Paste matters. Calls report failure in their result, which is why many steps
 * are wrapped in ASSERT_TRUE.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "TestSupport.h"

#include "platform/sheet/sheet.h"

using namespace sheet;

namespace {

// A new workbook's first sheet, active.
Worksheet NewSheet(Application& app) {
    // The local handle ends with this function, but the workbook stays open in the application, so
    // the returned sheet remains usable.
    Workbook book = app.Workbooks().Add();
    return book.Sheets("Sheet1");
}

// Dereferences the result unchecked, so it is only for addresses whose read is expected to
// succeed.
Variant ValueAt(const Worksheet& ws, const char* address) { return *ws.Range(address).Value(); }

}  // namespace

TEST(SheetCellTyping, PutValuesAreTypedAsTheSpreadsheetDoes) {
    struct Case {
        const char* name;
        Variant put;
        Variant::Type type;
        double number;
        std::string text;
    } cases[] = {
        {"numeric text becomes a number", Variant("12.5"), Variant::Type::Number, 12.5, ""},
        {"print form with blanks becomes a number", Variant(" -93.277204 "), Variant::Type::Number, -93.277204, ""},
        {"exponent form becomes a number", Variant("1.5E+3"), Variant::Type::Number, 1500, ""},
        {"empty text empties the cell", Variant(""), Variant::Type::Empty, 0, ""},
        {"other text stays text", Variant("Yield_Bu/Ac15.5"), Variant::Type::Text, 0, "Yield_Bu/Ac15.5"},
        {"infinity is not a number", Variant("inf"), Variant::Type::Text, 0, "inf"},
        {"number stays a number", Variant(-999), Variant::Type::Number, -999, ""},
    };
    Application app;
    Worksheet ws = NewSheet(app);
    // The cases share B2 and start from a filled cell, so each put must replace what the one
    // before left. The empty text, for instance, has to clear the 1500 of the exponent case.
    ws.Range("B2").SetValue(7);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(ws.Range("B2").SetValue(c.put));
        const Variant v = ValueAt(ws, "B2");
        EXPECT_EQ(v.type(), c.type);
        if (c.type == Variant::Type::Number) {
            EXPECT_DOUBLE_EQ(v.Number(), c.number);
        }
        if (c.type == Variant::Type::Text) {
            EXPECT_EQ(v.Text(), c.text);
        }
    }
}

TEST(SheetCellTyping, FormulaOfAConstantStoresTheConstant) {
    Application app;
    Worksheet ws = NewSheet(app);
    // Without a leading equals sign the text is a constant and is typed as a put value is: "30" is
    // stored as the number 30, and reading the formula back gives the text "30".
    ASSERT_TRUE(ws.Range("A1").SetFormulaR1C1("Row_No"));
    ASSERT_TRUE(ws.Range("C4").SetFormulaR1C1("30"));
    EXPECT_EQ(ValueAt(ws, "A1"), Variant("Row_No"));
    EXPECT_EQ(ValueAt(ws, "C4"), Variant(30.0));
    EXPECT_EQ(*ws.Range("C4").FormulaR1C1(), "30");
}

TEST(SheetCellTyping, NumericReadsFailOnTextAndErrorValues) {
    Application app;
    Worksheet ws = NewSheet(app);
    ws.Range("A1").SetValue("Longitude");
    ws.Range("A2").SetFormulaR1C1("=AVERAGE(C[1])");  // no numbers: #DIV/0!
    // The failed read names the offending content, here the cell's text and below its error value,
    // so a caller can tell the user what was found.
    auto text = ws.Range("A1").ValueAsDouble();
    EXPECT_FALSE(text);
    EXPECT_NE(text.error().find("Longitude"), std::string::npos);
    auto error = ws.Range("A2").ValueAsDouble();
    EXPECT_FALSE(error);
    EXPECT_NE(error.error().find("#DIV/0!"), std::string::npos);
    EXPECT_DOUBLE_EQ(*ws.Range("A3").ValueAsDouble(), 0.0);  // an empty cell reads as 0
    EXPECT_EQ(*ws.Range("A2").ValueAsText(), "#DIV/0!");
}

TEST(SheetFormulas, WorksheetFunctionsGiveTheHandComputedValues) {
    Application app;
    Worksheet ws = NewSheet(app);
    // Column A: a header, then 3, -1.5, (empty), 10, a text; column B: 2,4,4,4,5,5,7,9.
    ws.Range("A1").SetValue("Longitude");
    ws.Range("A2").SetValue(3);
    ws.Range("A3").SetValue(-1.5);
    ws.Range("A5").SetValue(10);
    ws.Range("A6").SetValue("n/a");
    const double b[] = {2, 4, 4, 4, 5, 5, 7, 9};
    // Cells takes the row first and counts from 1, so this fills B1 to B8.
    for (int i = 0; i < 8; ++i) ws.Cells(i + 1, 2).SetValue(b[i]);
    ws.Range("E1").SetValue("only text");
    // References are relative to the formula's cell. DA is column 105, so C[-104] is column A,
    // C[-103] is B and C[-100] is E. The deviations of column B from its mean 5 have squares
    // adding up to 32, and STDEV divides by n - 1: sqrt(32 / 7) = 2.138. J3 reads A3:B3, that is
    // -1.5 and 4, which both lie 2.75 from their mean 1.25.
    struct Case {
        const char* cell;
        const char* formula;
        double expected;
    } cases[] = {
        {"DA1", "=MIN(C[-104])", -1.5},
        {"DA1", "=MAX(C[-104])", 10},
        {"DA1", "=MIN(C[-100])", 0},  // column E holds no number
        {"DA1", "=MAX(C[-100])", 0},
        {"DA1", "=AVERAGE(C[-103])", 5},
        {"DA1", "=STDEV(C[-103])", 2.1380899352993952},
        {"DA1", "=AVERAGE(C[-104])", 11.5 / 3},
        {"DA1", "=COUNTBLANK(RC[-104]:R[5]C[-103])", 1},  // A4 only, among A1:B6
        {"DA1", "=COUNTBLANK(RC[-104]:R[9]C[-102])", 30 - 13},  // A1:C10: 13 filled
        {"C12", "=MIN(R[-11]C[-2]:R[-6]C[-1])", -1.5},
        {"C13", "=MAX(R[-12]C[-2]:R[-5]C[-1])", 10},
        {"J2", "=AVERAGE(RC[-9]:RC[-8])", 3.5},
        {"J3", "=STDEV(RC[-9]:RC[-8])", std::sqrt(2 * 2.75 * 2.75)},
    };
    // Formulas stay in their cells while later cases run, so they must sit outside the ranges that
    // those cases read; DA1 is simply overwritten.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.formula);
        ASSERT_TRUE(ws.Range(c.cell).SetFormulaR1C1(c.formula));
        auto v = ws.Range(c.cell).ValueAsDouble();
        ASSERT_TRUE(v) << v.error();
        EXPECT_NEAR(*v, c.expected, 1e-12);
    }
}

TEST(SheetFormulas, UndefinedResultsAreErrorValues) {
    Application app;
    Worksheet ws = NewSheet(app);
    ws.Range("A1").SetValue(4);
    ws.Range("A2").SetValue("text");
    struct Case {
        const char* formula;
        CellError expected;
    } cases[] = {
        {"=STDEV(C[-1])", CellError::Div0},             // one number
        {"=AVERAGE(C[1])", CellError::Div0},            // none
        {"=MINVERSE(RC[-1]:R[1]C[-1])", CellError::Value},  // not square
        {"=NOSUCH(C[-1])", CellError::Name},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.formula);
        // A result that is undefined is no failure of the call: the formula is accepted and the
        // cell holds the error. Only a formula that cannot be parsed, like the one after the loop,
        // is refused here.
        ASSERT_TRUE(ws.Range("B1").SetFormulaR1C1(c.formula));
        const Variant v = ValueAt(ws, "B1");
        ASSERT_TRUE(v.IsError());
        EXPECT_EQ(v.Error(), c.expected);
    }
    EXPECT_FALSE(ws.Range("B1").SetFormulaR1C1("=MIN(C[-1]"));  // unreadable formula
}

TEST(SheetFormulas, ArrayFormulaSolvesTheFourPointFit) {
    Application app;
    Worksheet ws = NewSheet(app);
    // value = c1 + c2 x + c3 y + c4 x y, the bilinear fit of four control points.
    const double c[] = {-93.5, 0.001, -0.002, 0.00001};
    // The points must not make the system singular. For the first, x = 10 and y = 20 give -93.5 +
    // 0.01 - 0.04 + 0.002 = -93.528.
    const double px[] = {10, 200, 15, 220}, py[] = {20, 30, 300, 310};
    for (int i = 1; i <= 4; ++i) {
        const double x = px[i - 1], y = py[i - 1];
        const double lon = c[0] + c[1] * x + c[2] * y + c[3] * x * y;
        char text[64];
        std::snprintf(text, sizeof text, "%.10f", lon);
        ws.Cells(i, 1).SetValue(std::string(text));  // texts as the labels hold them
        ws.Cells(i, 2).SetValue(std::to_string(i));
        // Columns C to F hold 1, x, y and x times y, one row a point: the matrix whose inverse
        // times column A gives the coefficients.
        ws.Cells(i, 3).SetValue(1);
        ws.Cells(i, 4).SetValue(std::to_string(int(x)));
        ws.Cells(i, 5).SetValue(std::to_string(int(y)));
        // Stored as a plain product, not as a formula, so column F does not follow later changes
        // of D or E.
        ws.Cells(i, 6).SetValue(*ws.Cells(i, 5).ValueAsDouble() * *ws.Cells(i, 4).ValueAsDouble());
    }
    // The array result has four rows and one column, so the target needs the same shape. Seen from
    // G1, the references are C1:F4 for the matrix and A1:A4 for the values.
    ASSERT_TRUE(ws.Range("G1:G4").Select());
    ASSERT_TRUE(app.Selection().SetFormulaArray("=MMULT(MINVERSE(RC[-4]:R[3]C[-1]),RC[-6]:R[3]C[-6])"));
    for (int i = 0; i < 4; ++i) {
        auto v = ws.Cells(i + 1, 7).ValueAsDouble();
        ASSERT_TRUE(v) << v.error();
        // The tolerance is relative for the large first coefficient, about 9.35e-8 for -93.5, and
        // an absolute 1e-9 for the small ones.
        EXPECT_NEAR(*v, c[i], 1e-9 * std::max(1.0, std::fabs(c[i])));
    }
    // Two equal control points make the system singular.
    ws.Range("D2").SetValue(10);
    ws.Range("E2").SetValue(20);
    ws.Range("F2").SetValue(200);
    // From H1 the matrix is still C1:F4, while the second operand is now B1:B4. That does not
    // matter, as the inverse already fails and its error reaches all four cells.
    ws.Range("H1:H4").SetFormulaArray("=MMULT(MINVERSE(RC[-5]:R[3]C[-2]),RC[-6]:R[3]C[-6])");
    for (int i = 1; i <= 4; ++i) {
        const Variant v = *ws.Cells(i, 8).Value();
        ASSERT_TRUE(v.IsError());
        EXPECT_EQ(v.Error(), CellError::Num);
    }
}

TEST(SheetFormulas, FormulaValuesFollowLaterChanges) {
    Application app;
    Worksheet ws = NewSheet(app);
    ws.Range("A1").SetValue(5);
    ws.Range("DA1").SetFormulaR1C1("=MAX(C[-104])");
    // Read once before the change, so that a result remembered from this read would show up as a
    // stale 5 below.
    EXPECT_DOUBLE_EQ(*ws.Range("DA1").ValueAsDouble(), 5);
    // A7 lies below the cells filled so far; the whole-column reference has to take it in.
    ws.Range("A7").SetValue(42);
    EXPECT_DOUBLE_EQ(*ws.Range("DA1").ValueAsDouble(), 42);
}

TEST(SheetRanges, CurrentRegionStopsAtFullyEmptyRowsAndColumns) {
    Application app;
    Worksheet ws = NewSheet(app);
    // Block A1:C4 with a hole at B3, touching D5 diagonally; G1 apart.
    for (const char* a : {"A1", "B1", "C1", "A2", "B2", "C2", "A3", "C3", "A4", "B4", "C4", "D5", "G1"})
        ws.Range(a).SetValue(1);
    const Range region = ws.Range("A1").CurrentRegion();
    // D5 touches C4 only at a corner, yet it belongs to the region, which therefore spans A1:D5.
    // The empty column E keeps G1 out. A cell with no filled neighbours is a region of its own,
    // even when empty like J9.
    EXPECT_EQ(region.Rows().Count(), 5);
    EXPECT_EQ(region.Columns().Count(), 4);
    EXPECT_EQ(ws.Range("G1").CurrentRegion().Count(), 1);
    EXPECT_EQ(ws.Range("J9").CurrentRegion().Count(), 1);
}

TEST(SheetRanges, EndMovesAsControlArrowDoes) {
    Application app;
    Worksheet ws = NewSheet(app);
    for (const char* a : {"J1", "K1", "L1", "J2", "J3", "J4", "N1"}) ws.Range(a).SetValue(1);
    // Inside a filled run the move ends at the run's last cell, J1 to L1. From the end of a run it
    // jumps over the gap to the next filled cell, L1 to N1. With nothing further on it goes to the
    // edge of the sheet, column XFD or row 1048576.
    struct Case {
        const char* from;
        int direction;
        const char* to;
    } cases[] = {
        {"J1", xlToRight, "$L$1"}, {"L1", xlToRight, "$N$1"}, {"N1", xlToRight, "$XFD$1"},
        {"J1", xlDown, "$J$4"},    {"J4", xlDown, "$J$1048576"}, {"K1", xlDown, "$K$1048576"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.from);
        EXPECT_EQ(ws.Range(c.from).End(c.direction).Address(), c.to);
    }
    // Selection extended to the right, then down, as the viewing step does.
    ws.Range("J1").Select();
    // Ranges between two corners: J1 and L1 give J1:L1. The next move down must start from J1, the
    // selection's first cell, and stops at J4; starting from K1 it would run to the last row.
    app.Range(app.Selection(), app.Selection().End(xlToRight)).Select();
    app.Range(app.Selection(), app.Selection().End(xlDown)).Select();
    EXPECT_EQ(app.Selection().Address(), "$J$1:$L$4");
}

TEST(SheetRanges, BlanksOfTheRegionAreReplacedAndTheHeaderRowDeleted) {
    Application app;
    Worksheet ws = NewSheet(app);
    ws.Range("A1").SetValue("Long");
    ws.Range("B1").SetValue("Lat");
    ws.Range("C1").SetValue("Yield");
    ws.Range("A2").SetValue(-93.1);
    ws.Range("B2").SetValue(42.1);
    ws.Range("C2").SetValue(150);
    ws.Range("A3").SetValue(-93.2);
    ws.Range("C3").SetValue(151);   // B3 empty
    ws.Range("A4").SetValue(-93.3);
    ws.Range("B4").SetValue(42.3);  // C4 empty
    // Covers A1:C4 from far outside the data, so the formula does not become part of the current
    // region. It sits in row 1 and so is deleted together with the header.
    ws.Range("DA1").SetFormulaR1C1("=COUNTBLANK(RC[-104]:R[3]C[-102])");
    EXPECT_DOUBLE_EQ(*ws.Range("DA1").ValueAsDouble(), 2);
    ws.Range("A1").Select();
    app.Selection().CurrentRegion().Select();
    // Narrows the selection to the blanks B3 and C4, so the replacement below cannot touch filled
    // cells.
    ASSERT_TRUE(app.Selection().SpecialCells(xlCellTypeBlanks).Select());
    EXPECT_EQ(app.Selection().Count(), 2);
    // An empty search text matches the empty cells, and the replacement is typed like any put
    // value: the cells then hold the number -999, not a text.
    ASSERT_TRUE(app.Selection().Replace("", "-999", xlPart, xlByRows, false));
    EXPECT_EQ(ValueAt(ws, "B3"), Variant(-999.0));
    EXPECT_EQ(ValueAt(ws, "C4"), Variant(-999.0));
    // Moves the data up one row, so the former A2 is read at A1 and three of the four rows remain.
    ASSERT_TRUE(ws.Rows("1:1").Delete(xlShiftUp));
    EXPECT_EQ(ValueAt(ws, "A1"), Variant(-93.1));
    EXPECT_TRUE(ValueAt(ws, "DA1").IsEmpty());  // the scratch formula went with its row
    EXPECT_EQ(ws.Range("A1").CurrentRegion().Rows().Count(), 3);
    EXPECT_FALSE(ws.Range("A1:C3").SpecialCells(xlCellTypeBlanks));  // none left
}

TEST(SheetRanges, DeletedColumnsShiftLeftWithTheirFormats) {
    Application app;
    Worksheet ws = NewSheet(app);
    const char* heads[] = {"Longitude", "Latitude", "Flow", "Distance", "Swath", "Moisture", "Crop", "Elevation", "Yield"};
    for (int c = 1; c <= 9; ++c) ws.Cells(1, c).SetValue(heads[c - 1]);
    ws.Range("I2").SetValue(49.1);
    ws.Range("C:C,H:H,I:I").SetNumberFormat("0.00");
    ws.Columns("C:H").Select();
    ws.Range("H1").Activate();
    EXPECT_EQ(app.ActiveCell().Address(), "$H$1");
    EXPECT_EQ(app.Selection().Address(), "$C:$H");  // activating inside keeps the selection
    ASSERT_TRUE(app.Selection().Delete(xlShiftToLeft));
    EXPECT_EQ(ValueAt(ws, "C1"), Variant("Yield"));
    EXPECT_EQ(*ws.Range("C2").Text(), "49.10");
    EXPECT_TRUE(ValueAt(ws, "D1").IsEmpty());
}

TEST(SheetRanges, InsertedRowMovesCellsFormulasAndFormatsDown) {
    Application app;
    Worksheet ws = NewSheet(app);
    ws.Range("A1").SetValue(1);
    ws.Range("A2").SetValue(2);
    // Reads A1:A2 from B1. After the insertion the formula stands in B2 with the same relative
    // text and reads A2:A3, giving 2. Had it kept looking at A1:A2, it would give 1.
    ws.Range("B1").SetFormulaR1C1("=MAX(RC[-1]:R[1]C[-1])");
    ws.Range("A2").Font().SetBold(true);
    ASSERT_TRUE(ws.Rows("1:1").Insert(xlShiftDown));
    EXPECT_TRUE(ValueAt(ws, "A1").IsEmpty());
    EXPECT_EQ(ValueAt(ws, "A2"), Variant(1.0));
    EXPECT_TRUE(ws.Range("A3").Font().Bold());
    EXPECT_EQ(*ws.Range("B2").FormulaR1C1(), "=MAX(RC[-1]:R[1]C[-1])");
    EXPECT_DOUBLE_EQ(*ws.Range("B2").ValueAsDouble(), 2);
}

TEST(SheetRanges, WholeSheetPasteReplacesCellsAndFormats) {
    Application app;
    Workbook target = app.Workbooks().Add();
    Worksheet summary = target.Sheets("Sheet1");
    // Fills far more than the source holds, so cells that survive the paste would show in the last
    // row and column, expected at 2 and 3.
    summary.Range("A1:Z30").SetValue(7);
    summary.Columns("A:B").SetNumberFormat("0.000");
    summary.Range("A1").Font().SetBold(true);

    Workbook centres = app.Workbooks().Add();
    Worksheet src = centres.Sheets("Sheet1");
    src.Range("A1").SetValue(1);
    src.Range("C1").SetValue(-93.123456789);
    src.Range("C2").SetValue(-93.2);
    // Without a sheet named, this means the active one: the first sheet of the workbook added
    // last.
    ASSERT_TRUE(app.Cells().Select());
    ASSERT_TRUE(app.Selection().Copy());

    // Paste goes to the active sheet at its selection, so the target sheet has to be selected
    // before its cell A1.
    summary.Select();
    summary.Range("A1").Select();
    ASSERT_TRUE(app.ActiveSheet().Paste());
    EXPECT_EQ(summary.LastRow(), 2);
    EXPECT_EQ(summary.LastColumn(), 3);
    EXPECT_EQ(*summary.Range("A1").NumberFormat(), "General");
    EXPECT_FALSE(summary.Range("A1").Font().Bold());
    EXPECT_EQ(ValueAt(summary, "C1"), Variant(-93.123456789));
    EXPECT_EQ(summary.Name(), "Sheet1");
}

TEST(SheetRanges, PasteValuesTurnsFormulasIntoValues) {
    Application app;
    Worksheet ws = NewSheet(app);
    ws.Range("C19").SetValue(42.5);
    ws.Range("D19").SetValue(42.7);
    // Reads C19:D23, whose smallest number is 42.5.
    ws.Range("C12").SetFormulaR1C1("=MIN(R[7]C:R[11]C[1])");
    ws.Range("A1").Select();
    ws.Cells().Select();
    ASSERT_TRUE(app.Selection().Copy());
    // Copies the sheet onto itself, keeping results only.
    ASSERT_TRUE(app.Selection().PasteSpecial(xlPasteValues, xlPasteSpecialOperationNone, false, false));
    EXPECT_EQ(*ws.Range("C12").FormulaR1C1(), "42.5");
    // A live formula would now give 1; the unchanged 42.5 shows that the link to C19 is gone.
    ws.Range("C19").SetValue(1);
    EXPECT_DOUBLE_EQ(*ws.Range("C12").ValueAsDouble(), 42.5);
}

TEST(SheetFormats, WholeRowAndColumnFormatsReachLaterValues) {
    Application app;
    Worksheet ws = NewSheet(app);
    // Formats are set while the sheet is still empty, so they have to be kept for whole rows and
    // columns and found again by values put later.
    ws.Rows("1:1").Font().SetBold(true);
    ws.Rows("1:1").SetHorizontalAlignment(xlCenter);
    ws.Columns("A:B").SetNumberFormat("0.000000");
    // The blanks before BB:BB belong to the address; BB2 below checks that the parts after them
    // are still read. K and CA are not listed and keep their plain display.
    ws.Range("J1,J:J,L:L,N:N,P:P,R:R,T:T,V:V,X:X,Z:Z,AB:AB,AD:AD,AF:AF,AH:AH,AJ:AJ,AL:AL,AN:AN,AP:AP,AR:AR,AT:AT,"
             "AV:AV,AX:AX,AZ:AZ,    BB:BB,BD:BD,BF:BF,BH:BH,BJ:BJ,BL:BL,BN:BN,BP:BP,BR:BR,BT:BT,BV:BV,BX:BX,BZ:BZ")
        .SetNumberFormat("0.000");
    ws.Range("A1").SetValue("Longitude");
    ws.Range("A2").SetValue(-93.5);
    ws.Range("BB2").SetValue(2.5);
    ws.Range("CA2").SetValue(2.5);
    ws.Range("K2").SetValue(3);
    EXPECT_TRUE(ws.Range("A1").Font().Bold());
    EXPECT_EQ(ws.Range("A1").HorizontalAlignment(), xlCenter);
    EXPECT_EQ(*ws.Range("A1").NumberFormat(), "0.000000");  // the crossing takes both
    EXPECT_FALSE(ws.Range("A2").Font().Bold());
    EXPECT_EQ(*ws.Range("A2").Text(), "-93.500000");
    EXPECT_EQ(*ws.Range("BB2").Text(), "2.500");
    EXPECT_EQ(*ws.Range("CA2").Text(), "2.5");
    EXPECT_EQ(*ws.Range("K2").Text(), "3");
    EXPECT_TRUE(ws.Range("C1").Font().Bold());
}

TEST(SheetFormats, AutoFitFollowsTheShownText) {
    Application app;
    Worksheet ws = NewSheet(app);
    ws.Range("A1").SetValue("Longitude");
    ws.Range("A2").SetValue(-93.277204123);
    ws.Range("B1").SetValue("x");
    // Set before the fit, because the width follows the displayed text: A2 shows as -93.277204
    // rather than with all its digits.
    ws.Columns("A:A").SetNumberFormat("0.000000");
    ASSERT_TRUE(ws.Cells().Columns().AutoFit());
    EXPECT_GT(ws.Range("A1").ColumnWidth(), ws.Range("B1").ColumnWidth());
    EXPECT_DOUBLE_EQ(ws.Range("C1").ColumnWidth(), 8.43);  // empty columns keep theirs
    EXPECT_FALSE(ws.Range("A1").AutoFit());  // fits columns only
}

TEST(SheetWorkbooks, SheetsByNameAndIndexAndInvalidHandles) {
    Application app;
    Workbook book = app.Workbooks().Add();
    EXPECT_EQ(book.SheetCount(), 2);
    ASSERT_TRUE(app.Sheets("Sheet1").Select());
    ASSERT_TRUE(app.ActiveSheet().SetName("Summary File"));
    // The lookup ignores case: "sheet2" finds Sheet2, the second of the two sheets a new workbook
    // has.
    ASSERT_TRUE(app.Sheets("sheet2").Select());
    ASSERT_TRUE(app.ActiveSheet().SetName("MinMaxLatLong"));
    EXPECT_EQ(book.Sheets(1).Name(), "Summary File");
    EXPECT_EQ(book.ActiveSheet().Name(), "MinMaxLatLong");
    EXPECT_FALSE(book.Sheets(2).SetName("summary file"));  // names are unique, any case

    // A failed lookup still returns a handle, which carries the reason, so a chain of calls can be
    // written without checking each link.
    const Worksheet missing = book.Sheets("Sheet3");
    EXPECT_FALSE(missing);
    EXPECT_NE(missing.Error().find("Sheet3"), std::string::npos);
    EXPECT_FALSE(missing.Range("A1").SetValue(1));  // every call on it fails with the reason
    EXPECT_FALSE(app.Range("A1:").SetValue(1));
    // Rows count from 1, so row 0 is no cell.
    EXPECT_FALSE(app.Cells(0, 1).Value());

    // Taken before the workbook closes, to show that a range handle outliving its workbook reports
    // this instead of reaching into it.
    const Range cell = book.Sheets(1).Range("A1");
    ASSERT_TRUE(book.Close(false));
    EXPECT_FALSE(book.Close(false));
    EXPECT_FALSE(cell);
    EXPECT_NE(cell.SetValue(1).error.find("closed"), std::string::npos);
    EXPECT_FALSE(app.ActiveWorkbook());
}

TEST(SheetWorkbooks, QuitClosesEveryWorkbookAndLeavesAUsableInstance) {
    Application app;
    Workbook a = app.Workbooks().Add();
    Workbook b = app.Workbooks().Add();
    // The workbook added last is the active one.
    EXPECT_EQ(app.ActiveWorkbook().Name(), b.Name());
    app.Quit();
    EXPECT_TRUE(app.HasQuit());
    EXPECT_FALSE(a.IsOpen());
    EXPECT_EQ(app.Workbooks().Count(), 0);
    EXPECT_TRUE(app.Workbooks().Add());
}

TEST(SheetWorkbooks, ClosingTheActiveWorkbookActivatesTheOneActiveBeforeIt) {
    Application app;
    Workbook prepared = app.Workbooks().Add();
    Workbook centres = app.Workbooks().Add();
    Workbook summary = app.Workbooks().Add();
    // After these two calls the order of activation, latest first, is summary, prepared, centres.
    // Closing summary must therefore return to prepared; by order of creation it would be centres.
    prepared.Activate();
    summary.Activate();
    ASSERT_TRUE(app.ActiveWorkbook().Close(false));
    EXPECT_EQ(app.ActiveWorkbook().Name(), prepared.Name());
    ASSERT_TRUE(app.ActiveWorkbook().Close(false));
    EXPECT_EQ(app.ActiveWorkbook().Name(), centres.Name());
}

TEST(SheetWorkbooks, EveryChangeOfCellsOrFormatsMarksTheWorkbookUnsaved) {
    struct Case {
        const char* name;
        // Returns the status, so a change that was refused fails the test instead of passing for
        // one that left no mark.
        std::function<Status(const Worksheet&)> change;
    } cases[] = {
        {"value", [](const Worksheet& ws) { return ws.Range("B2").SetValue(3); }},
        {"number format", [](const Worksheet& ws) { return ws.Columns("C:D").SetNumberFormat("0.000000"); }},
        {"bold row", [](const Worksheet& ws) { return ws.Rows("1:1").Font().SetBold(true); }},
        {"font name", [](const Worksheet& ws) { return ws.Range("C1").Font().SetName("Arial"); }},
        {"font size", [](const Worksheet& ws) { return ws.Range("C1").Font().SetSize(16); }},
        {"fill", [](const Worksheet& ws) { return ws.Rows(22).Interior().SetColorIndex(15); }},
        {"alignment", [](const Worksheet& ws) { return ws.Cells().SetHorizontalAlignment(xlCenter); }},
        {"column width", [](const Worksheet& ws) { return ws.Cells().SetColumnWidth(11.5); }},
    };
    testsupport::TempDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Application app;
        Workbook book = app.Workbooks().Add();
        // Saving first makes Saved true, the state the change has to undo. Each case has a new
        // workbook, so a mark left by another case cannot count.
        ASSERT_TRUE(book.SaveAs(dir / "book.xlsx"));
        ASSERT_TRUE(book.Saved());
        ASSERT_TRUE(c.change(book.Sheets(1)));
        EXPECT_FALSE(book.Saved());
    }
}

TEST(SheetWorkbooks, SheetNamesAreJudgedByCharactersAsTheSpreadsheetJudgesThem) {
    // The first name has 31 characters but 33 bytes in UTF-8, as its two umlauts take two bytes
    // each, so a limit on bytes would refuse it. One more digit makes 32 characters and is
    // refused. Apostrophes around a name are refused, while one inside is accepted.
    struct Case {
        const char* name;
        bool accepted;
    } cases[] = {
        {"Überfahrt Süd Ertragsdaten 2019", true},  // 31 characters, more bytes
        {"Überfahrt Süd Ertragsdaten 20190", false},
        {"'quoted'", false},
        {"it's", true},
        {"a/b", false},
    };
    Application app;
    Worksheet ws = NewSheet(app);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(bool(ws.SetName(c.name)), c.accepted);
    }
}
