/*
 * Exercises saving and opening of workbooks, comma-delimited text and dBASE files through real
 * files on disk. Every test works in a TempDir of its own, builds or writes its input there, then
 * checks the result by raw bytes, by opening it again through the sheet API, or by a Python script
 * using openpyxl or dbfread, so a mistake shared by writer and reader still shows. MakeGridBook
 * supplies the formatted workbook for several tests. The sheet selected last matters: it is the
 * one that comma-delimited and dBASE saves write, and the one active when a workbook is reopened.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "TestSupport.h"
#include "platform/files/StagingNames.h"
#include "platform/sheet/sheet.h"

using namespace sheet;
using testsupport::ReadFile;
using testsupport::RunPython;
using testsupport::TempDir;
using testsupport::WriteFile;

namespace {

// Returns the names of the direct entries of dir, subfolders included, without their paths.
// directory_iterator gives no fixed order, so the names are sorted to let callers compare the
// whole list; a leftover temporary file then shows up as an extra name.
std::vector<std::string> FilesIn(const std::filesystem::path& dir) {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// A small grid workbook as the grid tool leaves it.
Workbook MakeGridBook(Application& app) {
    Workbook book = app.Workbooks().Add();
    book.Sheets("Sheet1").SetName("Summary File");
    book.Sheets("Sheet2").SetName("MinMaxLatLong");
    Worksheet grid = book.Sheets("Summary File");
    const char* heads[] = {"Row_No", "Column_No", "Longitude", "Latitude", "Counts", "Yield"};
    for (int c = 1; c <= 6; ++c) grid.Cells(1, c).SetValue(heads[c - 1]);
    grid.Range("A2").SetValue(1);
    grid.Range("B2").SetValue(1);
    grid.Range("C2").SetValue(-93.123456789);
    grid.Range("D2").SetValue(42.000001);
    grid.Range("E2").SetValue(3);
    grid.Range("F2").SetValue(151.23456);
    grid.Range("A3").SetValue(1);
    grid.Range("B3").SetValue(2);
    grid.Range("C3").SetValue(-93.1);
    grid.Range("D3").SetValue(42.1);
    grid.Rows("1:1").Font().SetBold(true);
    grid.Rows("1:1").SetHorizontalAlignment(xlCenter);
    // The number formats go on before AutoFit because the widths checked later follow the text
    // shown, not the value stored: C2 shows -93.123457, ten characters, and its column comes out
    // at 10.71, while the nine characters of 42.000001 give 9.71.
    grid.Columns("C:D").SetNumberFormat("0.000000");
    grid.Columns("F:F").SetNumberFormat("0.000");
    grid.Cells().Columns().AutoFit();
    grid.Select();
    // Freezing takes its place from the selected cell, so the sheet and then A2 must be selected
    // first. A2 freezes row 1 and no column, which reads back as freeze_panes A2 and
    // FrozenAt().row1 equal to 2.
    grid.Range("A2").Select();
    app.ActiveWindow().SetFreezePanes(true);
    Worksheet report = book.Sheets("MinMaxLatLong");
    report.Range("C1").SetValue("Report on Summary File");
    report.Range("C1").Font().SetName("Arial");
    report.Range("C1").Font().SetSize(16);
    // Text that looks like a number is stored as a number: MIN in C12 counts this cell and yields
    // 30, where real text in a referenced cell would be ignored.
    report.Range("C4").SetValue("30");
    report.Range("C4").SetNumberFormat("0.00");
    report.Range("B3").SetValue(Variant::DateTime(2026, 12, 12, 9, 30));
    report.Rows(22).Interior().SetColorIndex(15);
    report.Columns("B:B").SetColumnWidth(40);
    // The offsets are relative to the cell that holds the formula: from C12, R[-8]C is row 12 - 8
    // = 4 in the same column, so the file holds =MIN(C4:C4).
    report.Range("C12").SetFormulaR1C1("=MIN(R[-8]C:R[-8]C)");
    // Leaves the report as the active sheet. Tests that save to dBASE or comma-delimited text get
    // this sheet unless they select another one first.
    report.Select();
    return book;
}

}  // namespace

// The format code, not the extension, decides the content: a file named .xls starts with the zip
// signature PK. The directory listing also proves that the writer's temporary file is gone after a
// successful save.
TEST(SheetFiles, WorkbookSavedUnderAnXlsNameIsXlsxThatOpenpyxlReads) {
    TempDir dir;
    Application app;
    Workbook book = MakeGridBook(app);
    const auto path = dir / "field.xls";
    ASSERT_TRUE(book.SaveAs(path, xlWorkbookNormal, false, xlNoChange));
    EXPECT_EQ(ReadFile(path).substr(0, 2), "PK");
    EXPECT_EQ(book.Name(), "field.xls");
    EXPECT_EQ(FilesIn(dir.path()), std::vector<std::string>{"field.xls"});  // no temporary left

    // The script passes open file objects because openpyxl refuses a path ending in .xls by its
    // name alone. It loads the file twice: the plain load gives the text of formulas,
    // data_only=True the results stored beside them. The width expression takes off the 5/7 that
    // the file adds to each column width: 40 is stored as about 40.71, and (40.71 * 7 - 5) / 7 is
    // 40 again.
    const std::string out = RunPython(R"(
import sys, openpyxl
wb = openpyxl.load_workbook(open(sys.argv[1], 'rb'))
values = openpyxl.load_workbook(open(sys.argv[1], 'rb'), data_only=True)
g = wb['Summary File']; r = wb['MinMaxLatLong']
print(wb.sheetnames, wb.active.title)
print(g['A1'].value, g['A1'].font.b, g['A1'].alignment.horizontal, g['C2'].value, g['C2'].number_format)
print(g['F2'].number_format, g['E2'].value, g['A2'].font.b, g.freeze_panes)
print([round((g.column_dimensions[c].width * 7 - 5) / 7, 2) for c in 'ABCDEF'])
print(r['C1'].font.name, r['C1'].font.sz, r['C4'].value, r['C4'].number_format, round((r.column_dimensions['B'].width * 7 - 5) / 7, 2))
print(r.row_dimensions[22].fill.fgColor.rgb, r['B3'].value, r['C12'].value, values['MinMaxLatLong']['C12'].value)
)", {path.string()});
    // The False in the third line is the font of A2 and shows that bold stayed within row 1. The
    // last line ends with C12 twice, first as a formula and then as its stored result, so the
    // writer has to calculate before it saves.
    EXPECT_EQ(out,
              "['Summary File', 'MinMaxLatLong'] MinMaxLatLong\n"
              "Row_No True center -93.123456789 0.000000\n"
              "0.000 3 False A2\n"
              "[7.29, 10.71, 10.71, 9.71, 7.29, 7.71]\n"
              "Arial 16.0 30 0.00 40.0\n"
              "FFC0C0C0 2026-12-12 09:30:00 =MIN(C4:C4) 30\n");
}

TEST(SheetFiles, SavedWorkbookOpensBackWithValuesAndFormats) {
    TempDir dir;
    Application app;
    ASSERT_TRUE(MakeGridBook(app).SaveAs(dir / "grid.xls"));
    // Quit leaves no workbook open, so the Open that follows has to read the file. With the
    // workbook still open, Open would only activate it and the round trip would prove nothing.
    app.Quit();
    Workbook book = app.Workbooks().Open(dir / "grid.xls");
    ASSERT_TRUE(book) << book.Error();
    EXPECT_EQ(book.FileFormat(), xlWorkbookNormal);
    EXPECT_EQ(app.ActiveSheet().Name(), "MinMaxLatLong");
    Worksheet grid = book.Sheets("Summary File");
    EXPECT_EQ(*grid.Range("C2").Value(), Variant(-93.123456789));
    // Text is the value as its format shows it: 151.23456 under 0.000 gives 151.235. The stored
    // value keeps its digits, as C2 shows by returning -93.123456789 in full although its column
    // shows six decimals.
    EXPECT_EQ(*grid.Range("F2").Text(), "151.235");
    EXPECT_TRUE(grid.Range("B1").Font().Bold());
    EXPECT_EQ(grid.Range("A1").HorizontalAlignment(), xlCenter);
    EXPECT_EQ(*grid.Range("D9").NumberFormat(), "0.000000");  // the column's format
    EXPECT_EQ(grid.FrozenAt().row1, 2);
    EXPECT_EQ(grid.Range("A1").CurrentRegion().Address(), "$A$1:$F$3");
    Worksheet report = book.Sheets("MinMaxLatLong");
    EXPECT_DOUBLE_EQ(report.Range("B1").ColumnWidth(), 40);
    EXPECT_EQ(report.Range("F22").Interior().ColorIndex(), 15);
    EXPECT_EQ(*report.Range("C12").ValueAsDouble(), 30);
}

// Each cell is written as shown. Without a format, numbers keep 15 significant digits, so 0.1 +
// 0.2 becomes 0.3, and very large or small ones turn to exponents; A3 follows its 0.00 format.
// Each row is padded to the widest one, here four fields because of D2 and D4. Fields with a
// comma, a quote or a line break are quoted, with inner quotes doubled, and a break inside a field
// stays a bare \n while rows end in \r\n.
TEST(SheetFiles, CommaDelimitedSaveWritesWhatTheCellsShow) {
    TempDir dir;
    Application app;
    Worksheet ws = app.Workbooks().Add().Sheets("Sheet1");
    ws.Range("A1").SetValue("Longitude");
    ws.Range("B1").SetValue("Name, with comma");
    ws.Range("C1").SetValue("say \"hi\"");
    ws.Range("A2").SetValue(-93.2772041234567891);
    ws.Range("B2").SetValue(0.1 + 0.2);
    ws.Range("C2").SetValue(1e20);
    ws.Range("D2").SetValue(-0.00001);
    ws.Range("A3").SetValue(151.23456);
    ws.Range("A3").SetNumberFormat("0.00");
    ws.Range("C3").SetValue("two\nlines");
    ws.Range("D4").SetValue(1);
    ASSERT_TRUE(app.ActiveWorkbook().SaveAs(dir / "out.csv", xlCSV, false));
    EXPECT_EQ(ReadFile(dir / "out.csv"),
              "Longitude,\"Name, with comma\",\"say \"\"hi\"\"\",\r\n"
              "-93.2772041234568,0.3,1E+20,-1E-05\r\n"
              "151.23,,\"two\nlines\",\r\n"
              ",,,1\r\n");
    EXPECT_EQ(app.ActiveWorkbook().FileFormat(), xlCSV);
}

// Unquoted fields lose the spaces around them and become numbers where they read as such,
// including -.5 and 1E+3; a quoted field stays text even if it holds only digits. The blank line
// is kept as an empty row 4, so the last line lands in row 5.
TEST(SheetFiles, CommaDelimitedOpenTypesFieldsAndSavesBackAsText) {
    TempDir dir;
    const auto path = dir / "combCleanYieldData.csv";
    WriteFile(path,
              "Longitude,Latitude,Crop,Yield_Bu/Ac15.5\r\n"
              "-93.277204 , 42.0001 ,Corn, 49.1 \r\n"
              "\"12\",\"a, b\",,1E+3\r\n"
              "\r\n"
              "-.5,,Soy,\r\n");
    Application app;
    Workbook book = app.Workbooks().Open(path);
    ASSERT_TRUE(book) << book.Error();
    EXPECT_EQ(book.FileFormat(), xlCSV);
    Worksheet ws = app.ActiveSheet();
    EXPECT_EQ(ws.Name(), "combCleanYieldData");
    EXPECT_EQ(*ws.Range("A2").Value(), Variant(-93.277204));
    EXPECT_EQ(*ws.Range("B2").Value(), Variant(42.0001));
    EXPECT_EQ(*ws.Range("C2").Value(), Variant("Corn"));
    EXPECT_EQ(*ws.Range("A3").Value(), Variant("12"));  // quoted: text
    EXPECT_EQ(*ws.Range("B3").Value(), Variant("a, b"));
    EXPECT_EQ(*ws.Range("D3").Value(), Variant(1000.0));
    EXPECT_TRUE(ws.Range("A4").Value()->IsEmpty());
    EXPECT_EQ(*ws.Range("A5").Value(), Variant(-0.5));
    // The region around A1 ends at the blank row 4, so it has three rows although row 5 holds
    // data.
    EXPECT_EQ(ws.Range("A1").CurrentRegion().Rows().Count(), 3);

    // Saving back writes shown values, so this format costs digits: -93.277204 goes to the file as
    // -93.3. The quotes around 12 go too, since only content that needs them is quoted, and the
    // blank line comes back as three commas.
    ws.Range("A2").SetNumberFormat("0.0");
    ASSERT_TRUE(book.Save());
    EXPECT_EQ(ReadFile(path),
              "Longitude,Latitude,Crop,Yield_Bu/Ac15.5\r\n-93.3,42.0001,Corn,49.1\r\n12,\"a, b\",,1000\r\n"
              ",,,\r\n-0.5,,Soy,\r\n");
}

// Each header becomes a field name of at most ten characters, with the slash turned into an
// underscore and F standing in for an empty header. Names are compared without regard to case, and
// a repeat gets a number, for which the name is cut shorter if it would pass ten: Yield_Bu/Ac13
// first gives Yield_Bu_A, which is taken, and so becomes Yield_Bu_2.
TEST(SheetFiles, DbaseFieldNamesStayUniqueOverAFullRowOfEqualHeaders) {
    TempDir dir;
    Application app;
    Workbook book = app.Workbooks().Add();
    Worksheet sheet = book.Sheets(1);
    // 255 fields: empty headers, names that differ in case only, and names cut to ten letters.
    const std::vector<std::string> heads = {"", "", "yield", "Yield", "YIELD", "Yield_Bu/Ac15.5", "Yield_Bu/Ac13", ""};
    for (int32_t c = 1; c <= 255; ++c) {
        const std::string& head = heads[size_t(c - 1) % heads.size()];
        if (!head.empty()) sheet.Cells(1, c).SetValue(head);
        sheet.Cells(2, c).SetValue(c);
    }
    ASSERT_TRUE(book.SaveAs(dir / "wide.dbf", xlDBF4, false));
    // The second count folds names to upper case, so two names that differ only in case would
    // bring it below 255.
    const std::string out = RunPython(R"(
import sys, dbfread
names = [f.name for f in dbfread.DBF(sys.argv[1]).fields]
print(len(names), len({n.upper() for n in names}), names[:9], names[-3:])
)", {(dir / "wide.dbf").string()});
    // The eight headers repeat, so columns 253 to 255 are the fifth to seventh of the 32nd round.
    // After 31 full rounds, column 253 is yield name 31 * 3 + 3 = 96, and the two after it are the
    // 63rd and 64th of the Yield_Bu/Ac names, cut by one more letter to fit two digits.
    EXPECT_EQ(out, "255 255 ['F', 'F_2', 'yield', 'Yield_2', 'YIELD_3', 'Yield_Bu_A', 'Yield_Bu_2', 'F_3', 'F_4'] "
                   "['YIELD_96', 'Yield_B_63', 'Yield_B_64']\n");
}

TEST(SheetFiles, DbaseSaveOfTheActiveSheetReadsBackInDbfread) {
    TempDir dir;
    Application app;
    Workbook book = MakeGridBook(app);
    Worksheet grid = book.Sheets("Summary File");
    grid.Range("G1").SetValue("Counts");
    grid.Range("H1").SetValue("Yield_Bu/Ac15.5 mean");
    grid.Range("G2").SetValue(2);
    grid.Range("H2").SetValue(150.5);
    grid.Range("H3").SetValue(-7.25);
    // MakeGridBook leaves the report selected, and a dBASE file holds only the active sheet, so
    // the grid has to be selected before the save.
    grid.Select();
    ASSERT_TRUE(book.SaveAs(dir / "field.dbf", xlDBF4, false));
    EXPECT_EQ(book.FileFormat(), xlDBF4);
    const std::string out = RunPython(R"(
import sys, dbfread
t = dbfread.DBF(sys.argv[1])
print([(f.name, f.type, f.length, f.decimal_count) for f in t.fields])
for r in t: print(list(r.values()))
)", {(dir / "field.dbf").string()});
    // The expected lengths are one place for a sign, the most whole digits, and, if there are
    // decimals, the point and the most decimals in the column. For 150.5 and -7.25 that is 1 + 3 +
    // 1 + 2 = 7 with 2 decimals; for the single digits in Row_No it is 1 + 1 = 2. Empty cells come
    // back as None, not as zero.
    EXPECT_EQ(out,
              "[('Row_No', 'N', 2, 0), ('Column_No', 'N', 2, 0), ('Longitude', 'N', 10, 6), "
              "('Latitude', 'N', 10, 6), ('Counts', 'N', 2, 0), ('Yield', 'N', 8, 3), "
              "('Counts_2', 'N', 2, 0), ('Yield_Bu_A', 'N', 7, 2)]\n"
              "[1, 1, -93.123457, 42.000001, 3, 151.235, 2, 150.5]\n"
              "[1, 2, -93.1, 42.1, None, None, None, -7.25]\n");
}

TEST(SheetFiles, AFileThatIsNotAWorkbookFailsAndNothingIsWritten) {
    TempDir dir;
    // The first two contents start with bytes that DetectFormat takes for a workbook, so they get
    // past detection and must fail in reading. The third holds a zero byte, which is why its
    // length is given: a string built from the bare literal would end before it.
    struct Case {
        const char* name;
        std::string content;
    } cases[] = {
        {"broken.xlsx", std::string("PK\x03\x04", 4) + "not really a zip archive"},
        {"image.xls", std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + std::string(600, '\0')},
        {"binary.csv", std::string("1,2\0,3\r\n", 8)},
    };
    Application app;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFile(dir / c.name, c.content);
        Workbook book = app.Workbooks().Open(dir / c.name);
        EXPECT_FALSE(book);
        EXPECT_NE(book.Error().find(c.name), std::string::npos) << book.Error();
        EXPECT_EQ(ReadFile(dir / c.name), c.content);
    }
    // A failed Open returns a workbook that tests false but still carries an error, and it must
    // not stay in the application's list. The count of three files below shows that opening a
    // missing file does not create it.
    EXPECT_EQ(app.Workbooks().Count(), 0);
    EXPECT_FALSE(app.Workbooks().Open(dir / "missing.xls"));
    EXPECT_EQ(FilesIn(dir.path()).size(), 3u);
}

// Each writer works in a temporary file beside its target; a link left under that name is
// removed, never written through, so a file outside the folder stays as it was.
TEST(SheetFiles, SavingNeverWritesThroughALinkUnderTheTemporaryName) {
    TempDir dir, elsewhere;
    const std::filesystem::path outside = elsewhere / "notes.txt";
    Application app;
    Workbook book = MakeGridBook(app);
    // The comma-delimited start has two empty fields because the active sheet is the report, whose
    // first row has nothing before C1.
    const struct {
        const char* name;
        int format;
        const char* start;  // the first bytes of the file written
    } formats[] = {{"grid.xlsx", xlWorkbookNormal, "PK"}, {"grid.csv", xlCSV, ",,Report on Summary File"}, {"grid.dbf", xlDBF4, "\x03"}};
    for (const auto& f : formats) {
        SCOPED_TRACE(f.name);
        WriteFile(outside, "someone else's file");
        // The name comes from the same function that names staging files, with the same target. If
        // it differed from the one the writer uses, the link would not stand in the way and the
        // test would pass without testing anything.
        const std::filesystem::path staging = files::StagingName(files::Staging::Output, dir / f.name);
        std::filesystem::create_symlink(outside, staging);
        ASSERT_TRUE(book.SaveAs(dir / f.name, f.format, false)) << book.Error();
        EXPECT_TRUE(ReadFile(outside) == "someone else's file") << "written through the link";
        EXPECT_FALSE(std::filesystem::is_symlink(dir / f.name));
        EXPECT_EQ(ReadFile(dir / f.name).rfind(f.start, 0), 0u);
        // symlink_status looks at the link itself. A plain exists(staging) follows links, so it
        // would miss one whose target is gone.
        EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(staging)));
    }
}

// A workbook is saved under the name it is given: a link at that name (to a file, a folder or
// nothing) is replaced by the workbook, and what it named stays as it was.
TEST(SheetFiles, SavingUnderANameALinkHoldsReplacesTheLink) {
    TempDir dir, elsewhere;
    Application app;
    Workbook book = MakeGridBook(app);
    std::filesystem::create_directory(elsewhere / "folder");
    const struct {
        const char* name;
        std::filesystem::path to;
    } links[] = {{"a file", elsewhere / "notes.txt"}, {"a folder", elsewhere / "folder"}, {"nothing", elsewhere / "gone.xlsx"}};
    for (const auto& link : links) {
        SCOPED_TRACE(link.name);
        WriteFile(elsewhere / "notes.txt", "someone else's file");
        // From the second round on, the workbook saved in the round before holds this name, and
        // create_symlink fails on a name that exists. In the first round there is nothing to
        // remove, which is no error.
        std::filesystem::remove(dir / "copy.xlsx");
        std::filesystem::create_symlink(link.to, dir / "copy.xlsx");
        ASSERT_TRUE(book.SaveAs(dir / "copy.xlsx")) << book.Error();
        // The folder is resolved to its canonical path but the last part of the name is not.
        // Resolving the whole path would have followed the link and named the file elsewhere.
        EXPECT_EQ(book.FullName(), std::filesystem::canonical(dir.path()) / "copy.xlsx");
        EXPECT_FALSE(std::filesystem::is_symlink(dir / "copy.xlsx"));
        EXPECT_EQ(ReadFile(dir / "copy.xlsx").rfind("PK", 0), 0u);
        EXPECT_TRUE(ReadFile(elsewhere / "notes.txt") == "someone else's file") << "written through the link";
        EXPECT_TRUE(std::filesystem::is_empty(elsewhere / "folder"));
        // The last link points to a file that does not exist; writing through it would have
        // created gone.xlsx.
        EXPECT_FALSE(std::filesystem::exists(elsewhere / "gone.xlsx"));
    }
}

// Covers a missing folder, a workbook without a name, an unsupported format code and a folder that
// holds the target name. The failures must leave no file behind, must not create the missing
// folder and must not rename the workbook, which is still Book1 at the end.
TEST(SheetFiles, FailedSaveLeavesTheTargetAsItWas) {
    TempDir dir;
    Application app;
    Workbook book = app.Workbooks().Add();
    book.Sheets(1).Range("A1").SetValue(1);
    EXPECT_FALSE(book.SaveAs(dir / "no such folder" / "x.xls"));
    EXPECT_FALSE(book.Save());  // no name yet
    EXPECT_FALSE(book.SaveAs(dir / "x.xls", 51));  // a format the stand-in does not write
    std::filesystem::create_directory(dir / "taken.csv");
    EXPECT_FALSE(book.SaveAs(dir / "taken.csv", xlCSV));
    EXPECT_TRUE(std::filesystem::is_directory(dir / "taken.csv"));
    EXPECT_EQ(FilesIn(dir.path()), std::vector<std::string>{"taken.csv"});
    EXPECT_EQ(book.Name(), "Book1");
}

TEST(SheetFiles, NewWorkbookClosedWithAFileNameIsSavedThere) {
    TempDir dir;
    Application app;
    app.Workbooks().Add();
    app.Sheets("Sheet1").Select();
    app.ActiveSheet().SetName("SD Mapping");
    app.Sheets("Sheet2").Select();
    app.ActiveSheet().SetName("Meta Data");
    // Close with true and a path saves a workbook that never had a name and then takes it off the
    // list. The sheet selected last, Meta Data, is stored as the active one and comes back so.
    ASSERT_TRUE(app.ActiveWorkbook().Close(true, dir / "SDMapFile.xls"));
    EXPECT_EQ(app.Workbooks().Count(), 0);

    Workbook again = app.Workbooks().Open(dir / "SDMapFile.xls");
    ASSERT_TRUE(again) << again.Error();
    EXPECT_EQ(again.Sheets(1).Name(), "SD Mapping");
    EXPECT_EQ(again.Sheets(2).Name(), "Meta Data");
    EXPECT_EQ(again.ActiveSheet().Name(), "Meta Data");
    // Opening it again only activates it.
    app.Workbooks().Add();
    // The workbook added just before is now the active one. Opening the path again must make the
    // first workbook active without a second copy, so the count is 2, not 3.
    Workbook same = app.Workbooks().Open(dir / "SDMapFile.xls");
    EXPECT_EQ(app.Workbooks().Count(), 2);
    EXPECT_EQ(app.ActiveWorkbook().Name(), "SDMapFile.xls");
    EXPECT_TRUE(same);
}

// The extension plays no part: a zip start under .csv is a workbook, and plain text under .xlsx is
// comma-delimited. A file that cannot be read gives an empty result, so callers must test it
// before they dereference it.
TEST(SheetFiles, DetectFormatLooksAtTheFirstBytes) {
    TempDir dir;
    WriteFile(dir / "a.csv", std::string("PK\x03\x04", 4));
    WriteFile(dir / "b.xlsx", "1,2\r\n");
    WriteFile(dir / "c.txt", std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8));
    EXPECT_EQ(*DetectFormat(dir / "a.csv"), xlWorkbookNormal);
    EXPECT_EQ(*DetectFormat(dir / "b.xlsx"), xlCSV);
    EXPECT_EQ(*DetectFormat(dir / "c.txt"), xlWorkbookNormal);
    EXPECT_FALSE(DetectFormat(dir / "none"));
}

TEST(SheetFiles, LegacyWorkbookIsReadAndSavedBackAsXlsxContent) {
    TempDir dir;
    const auto path = dir / "legacy.xls";
    // The test works on a copy because Save below overwrites the file it was opened from.
    std::filesystem::copy_file(std::filesystem::path(TEST_DATA_DIR) / "sheet" / "legacy.xls", path);
    Application app;
    Workbook book = app.Workbooks().Open(path);
    ASSERT_TRUE(book) << book.Error();
    EXPECT_EQ(book.SheetCount(), 2);
    EXPECT_EQ(book.Sheets(2).Name(), "Notes");
    Worksheet ws = app.ActiveSheet();
    EXPECT_EQ(ws.Name(), "Yield");
    EXPECT_EQ(*ws.Range("C1").Value(), Variant("Yield_Bu/Ac15.5"));
    EXPECT_EQ(*ws.Range("A2").Value(), Variant(-93.277204));
    EXPECT_EQ(*ws.Range("C4").Value(), Variant(140.0));
    EXPECT_TRUE(ws.Range("C3").Value()->IsEmpty());
    EXPECT_EQ(ws.Range("A1").CurrentRegion().Address(), "$A$1:$C$4");
    // DA is column 4 * 26 + 1 = 105, so C[-104] is the whole of column A. MIN passes over the
    // header text there. The cell is cleared again before the save, otherwise the width that
    // openpyxl reports would be 105 instead of 3.
    ws.Range("DA1").SetFormulaR1C1("=MIN(C[-104])");
    EXPECT_DOUBLE_EQ(*ws.Range("DA1").ValueAsDouble(), -93.2774);
    ws.Range("DA1").Clear();
    ASSERT_TRUE(book.Save());
    EXPECT_EQ(ReadFile(path).substr(0, 2), "PK");
    EXPECT_EQ(RunPython("import sys, openpyxl\n"
                        "wb = openpyxl.load_workbook(open(sys.argv[1], 'rb'))\n"
                        "print(wb.sheetnames, wb['Yield']['A2'].value, wb['Yield'].max_column)\n",
                        {path.string()}),
              "['Yield', 'Notes'] -93.277204 3\n");
}

TEST(SheetFiles, NumbersKeepTheDecimalPointUnderADecimalCommaLocale) {
    // The locale has to be in force before the file is read, since both parsing and writing are
    // under test. A number parsed by the locale's rules would stop at the point and turn -93.25
    // into -93.
    testsupport::ScopedDecimalCommaLocale locale;
    if (!locale.ok()) GTEST_SKIP() << "no decimal-comma locale on this system";
    TempDir dir;
    WriteFile(dir / "in.csv", "Long,Yield\r\n-93.25,151.5\r\n");
    Application app;
    Workbook book = app.Workbooks().Open(dir / "in.csv");
    ASSERT_TRUE(book) << book.Error();
    Worksheet ws = book.ActiveSheet();
    EXPECT_EQ(*ws.Range("A2").Value(), Variant(-93.25));
    ws.Range("B3").SetValue("0.125");
    EXPECT_EQ(*ws.Range("B3").Value(), Variant(0.125));
    // C[-1] from C2 is column B, so the average is (151.5 + 0.125) / 2 = 75.8125, with the header
    // text left out. All three formats below must store this result.
    ws.Range("C2").SetFormulaR1C1("=AVERAGE(C[-1])");
    ASSERT_TRUE(book.SaveAs(dir / "out.csv", xlCSV));
    EXPECT_EQ(ReadFile(dir / "out.csv"), "Long,Yield,\r\n-93.25,151.5,75.8125\r\n,0.125,\r\n");
    ASSERT_TRUE(book.SaveAs(dir / "out.xls", xlWorkbookNormal));
    ASSERT_TRUE(book.SaveAs(dir / "out.dbf", xlDBF4));
    EXPECT_EQ(RunPython("import sys, openpyxl, dbfread\n"
                        "ws = openpyxl.load_workbook(open(sys.argv[1], 'rb'), data_only=True).active\n"
                        "print(ws['A2'].value, ws['B3'].value, ws['C2'].value)\n"
                        "print([list(r.values()) for r in dbfread.DBF(sys.argv[2])])\n",
                        {(dir / "out.xls").string(), (dir / "out.dbf").string()}),
              "-93.25 0.125 75.8125\n[[-93.25, 151.5, 75.8125], [None, 0.125, None]]\n");
}

TEST(SheetFiles, WorkbookWrittenByAnotherProgramOpensWithItsSheetsAndFormats) {
    TempDir dir;
    const auto path = dir / "input.xlsx";
    RunPython(R"(
import sys, openpyxl
from openpyxl.styles import Font, Alignment, PatternFill
wb = openpyxl.Workbook()
ws = wb.active
ws.title = 'Points'
ws.append(['Longitude', 'Latitude', 'Yield'])
ws.append([-93.25, 42.5, 150])
ws.append([-93.26, None, 'n/a'])
ws['A1'].font = Font(bold=True, name='Verdana', size=12)
ws['B1'].alignment = Alignment(horizontal='center')
ws['C2'].number_format = '0.000'
ws['A3'].fill = PatternFill('solid', fgColor='FFC0C0C0')
ws.column_dimensions['A'].width = 20
ws.freeze_panes = 'A2'
other = wb.create_sheet('Other')
other['A1'] = 'x'
wb.active = 1
wb.save(sys.argv[1])
)", {path.string()});
    Application app;
    Workbook book = app.Workbooks().Open(path);
    ASSERT_TRUE(book) << book.Error();
    EXPECT_EQ(app.ActiveSheet().Name(), "Other");
    Worksheet ws = book.Sheets("Points");
    EXPECT_EQ(*ws.Range("A1").Value(), Variant("Longitude"));
    EXPECT_EQ(*ws.Range("B2").Value(), Variant(42.5));
    EXPECT_TRUE(ws.Range("B3").Value()->IsEmpty());
    EXPECT_EQ(*ws.Range("C3").Value(), Variant("n/a"));
    EXPECT_TRUE(ws.Range("A1").Font().Bold());
    EXPECT_EQ(ws.Range("A1").Font().Name(), "Verdana");
    EXPECT_DOUBLE_EQ(ws.Range("A1").Font().Size(), 12);
    EXPECT_EQ(ws.Range("B1").HorizontalAlignment(), xlCenter);
    EXPECT_EQ(*ws.Range("C2").Text(), "150.000");
    EXPECT_EQ(ws.Range("A3").Interior().ColorIndex(), 15);
    // The file's width includes the 5/7 of padding that the API leaves out, so 20 is read as about
    // 19.29. The tolerance of 0.75 covers that difference.
    EXPECT_NEAR(ws.Range("A1").ColumnWidth(), 20, 0.75);
    EXPECT_EQ(ws.FrozenAt().row1, 2);
    EXPECT_EQ(ws.Range("A1").CurrentRegion().Address(), "$A$1:$C$3");
}

TEST(SheetFiles, OpeningAnOpenWorkbookWhoseFileChangedTakesTheFileAfresh) {
    TempDir dir;
    const auto path = dir / "pixels.csv";
    WriteFile(path, "X-Coordinate,Y-Coordinate\r\n 1 , 2 \r\n");
    Application app;
    Workbook first = app.Workbooks().Open(path);
    ASSERT_TRUE(first);
    // Stores workbook content under the .csv name. When the file is later rewritten as text, a
    // correct reopening therefore has to change the format back to xlCSV as well.
    ASSERT_TRUE(first.SaveAs(path, xlWorkbookNormal));
    EXPECT_TRUE(app.Workbooks().Open(path));  // unchanged on disk: the open one
    EXPECT_EQ(app.Workbooks().Count(), 1);

    // The next run writes the file again while the workbook is still open.
    WriteFile(path, "X-Coordinate,Y-Coordinate\r\n 7 , 8 \r\n 9 , 10 \r\n");
    // Two writes close together can carry the same time on a coarse file system. Moving the time
    // on by a second makes the change certain to be visible.
    std::filesystem::last_write_time(path, std::filesystem::last_write_time(path) + std::chrono::seconds(1));
    Workbook again = app.Workbooks().Open(path);
    ASSERT_TRUE(again) << again.Error();
    EXPECT_EQ(app.Workbooks().Count(), 1);
    EXPECT_EQ(again.FileFormat(), xlCSV);
    EXPECT_EQ(*app.ActiveSheet().Range("A3").Value(), Variant(9.0));
    // The earlier handle sees the new content too: the open workbook was reloaded in place rather
    // than replaced beside the old one, so the count stays at 1.
    EXPECT_EQ(*first.ActiveSheet().Range("B2").Value(), Variant(8.0));
}

// The variants cover a byte order mark, which must not end up in A1, tabs as separators, lines
// ended by \n or \r alone, a last line without an end, and brackets in the file name.
TEST(SheetFiles, DelimitedTextVariantsOpenAsTheSameSheet) {
    struct Case {
        const char* name;
        std::string content;
    } cases[] = {
        {"plain.csv", "Long,Yield\r\n-93.5,150\r\n"},
        {"mark.csv", "\xEF\xBB\xBFLong,Yield\n-93.5,150\n"},
        {"tabs.txt", "Long\tYield\r\n-93.5\t150\r\n"},
        {"old mac.csv", "Long,Yield\r-93.5,150\r"},
        {"no end.csv", "Long,Yield\r\n-93.5,150"},
        {"odd [name].csv", "Long,Yield\r\n-93.5,150\r\n"},
    };
    TempDir dir;
    Application app;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFile(dir / c.name, c.content);
        Workbook book = app.Workbooks().Open(dir / c.name);
        ASSERT_TRUE(book) << book.Error();
        Worksheet ws = book.ActiveSheet();
        EXPECT_EQ(*ws.Range("A1").Value(), Variant("Long"));
        EXPECT_EQ(*ws.Range("B2").Value(), Variant(150.0));
        EXPECT_EQ(ws.Range("A1").CurrentRegion().Address(), "$A$1:$B$2");
        // The sheet is named after the file, and a workbook does not allow brackets in sheet
        // names. Saving as a workbook shows that the name was made fit for that format.
        EXPECT_TRUE(book.SaveAs(dir / "copy.xlsx")) << ws.Name();
        book.Close(false);
    }
}

TEST(SheetFiles, DamagedWorkbookFilesAreRefusedWithTheirName) {
    TempDir dir;
    Application app;
    ASSERT_TRUE(MakeGridBook(app).SaveAs(dir / "good.xlsx"));
    app.Quit();
    const std::string good = ReadFile(dir / "good.xlsx");
    // The directory of a zip archive stands at its end, so half the file still begins like a
    // workbook but has no list of its parts.
    WriteFile(dir / "cut.xlsx", good.substr(0, good.size() / 2));
    // Each archive fails one step further on: nobook.xlsx has no workbook part, badxml.xlsx has
    // one whose closing tag is cut off, and nosheet.xlsx names a sheet part that the archive does
    // not hold.
    RunPython(R"(
import sys, zipfile
with zipfile.ZipFile(sys.argv[1] + '/nobook.xlsx', 'w') as z:
    z.writestr('readme.txt', 'not a workbook')
with zipfile.ZipFile(sys.argv[1] + '/badxml.xlsx', 'w') as z:
    z.writestr('xl/workbook.xml', '<workbook><sheets><sheet name="A" r:id="rId1"/></sheets')
    z.writestr('xl/_rels/workbook.xml.rels', '<Relationships/>')
with zipfile.ZipFile(sys.argv[1] + '/nosheet.xlsx', 'w') as z:
    z.writestr('xl/workbook.xml', '<workbook><sheets><sheet name="A" r:id="rId1"/></sheets></workbook>')
    z.writestr('xl/_rels/workbook.xml.rels',
               '<Relationships><Relationship Id="rId1" Target="worksheets/sheet1.xml"/></Relationships>')
)", {dir.path().string()});
    for (const char* name : {"cut.xlsx", "nobook.xlsx", "badxml.xlsx", "nosheet.xlsx"}) {
        SCOPED_TRACE(name);
        const std::string before = ReadFile(dir / name);
        Workbook book = app.Workbooks().Open(dir / name);
        EXPECT_FALSE(book);
        EXPECT_NE(book.Error().find(name), std::string::npos) << book.Error();
        EXPECT_EQ(ReadFile(dir / name), before);
    }
    EXPECT_EQ(app.Workbooks().Count(), 0);
}

TEST(SheetFiles, WidthsAndFontSizesReadTheSameUnderADecimalCommaLocale) {
    TempDir dir;
    const auto path = dir / "pixels.xlsx";
    RunPython(R"(
import sys, openpyxl
from openpyxl.styles import Font
wb = openpyxl.Workbook()
ws = wb.active
ws['A1'] = 'Longitude'
ws['A1'].font = Font(size=10.5)
ws.column_dimensions['A'].width = 12.21
wb.save(sys.argv[1])
)", {path.string()});
    testsupport::ScopedDecimalCommaLocale locale;
    if (!locale.ok()) GTEST_SKIP() << "no decimal-comma locale on this system";
    Application app;
    Workbook book = app.Workbooks().Open(path);
    ASSERT_TRUE(book) << book.Error();
    Worksheet ws = book.ActiveSheet();
    EXPECT_DOUBLE_EQ(ws.Range("A1").Font().Size(), 10.5);
    // The file holds 12.21, which less the padding of about 0.71 is 11.5. Read by the locale's
    // rules, 12.21 would have ended at the point and given about 11.29. On saving, 11.5 * 7 = 80.5
    // pixels is rounded to 81, hence the 11.57 below.
    EXPECT_DOUBLE_EQ(ws.Range("A1").ColumnWidth(), 11.5);
    ASSERT_TRUE(book.Save());
    EXPECT_EQ(RunPython("import sys, openpyxl\n"
                        "ws = openpyxl.load_workbook(open(sys.argv[1], 'rb')).active\n"
                        "print(ws['A1'].font.sz, round((ws.column_dimensions['A'].width * 7 - 5) / 7, 2))\n",
                        {path.string()}),
              "10.5 11.57\n");  // the writer keeps widths in whole pixels, as the spreadsheet does
}

// The field has to be measured after rounding. -9.9996 has one whole digit, but under 0.000 it is
// written as -10.000, seven characters where the unrounded value would suggest six. The 1 in A3 is
// narrower, so the value in A2 alone sets the width.
TEST(SheetFiles, DbaseNumericFieldsHoldValuesThatRoundUpToAnotherDigit) {
    struct Case {
        const char* name;
        double value;
        const char* format;
        const char* shown;
    } cases[] = {
        {"negative rounding up", -9.9996, "0.000", "-10.0"},
        {"positive rounding up", 99.9996, "0.000", "100.0"},
        {"negative whole rounding up", -99.5, "0", "-100.0"},
        {"negative fraction under one", -0.96, "0.0", "-1.0"},
    };
    TempDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Application app;
        Worksheet ws = app.Workbooks().Add().Sheets(1);
        ws.Range("A1").SetValue("Yield");
        ws.Range("A2").SetValue(c.value);
        ws.Range("A3").SetValue(1);
        ws.Columns("A:A").SetNumberFormat(c.format);
        ASSERT_TRUE(app.ActiveWorkbook().SaveAs(dir / "t.dbf", xlDBF4));
        EXPECT_EQ(RunPython("import sys, dbfread\n"
                            "print([float(r['Yield']) for r in dbfread.DBF(sys.argv[1])][0])\n",
                            {(dir / "t.dbf").string()}),
                  std::string(c.shown) + "\n");
    }
}

// The sheet takes its name from the file, and sheet names are limited to 31 characters. A cut
// after 31 bytes would split the letter and leave invalid text in the workbook's XML; an
// apostrophe at either end of a sheet name is not allowed either. Reading the copy with openpyxl
// shows that the saved workbook is well formed.
TEST(SheetFiles, DelimitedTextWithAnyFileNameSavesAsAWorkbook) {
    const char* names[] = {
        "Ertragsdaten Überfahrt Nord Süd 2019.csv",  // byte 31 lies inside "ü"
        "'quoted'.csv",
    };
    TempDir dir;
    Application app;
    for (const char* name : names) {
        SCOPED_TRACE(name);
        WriteFile(dir / name, "Long,Yield\r\n-93.5,150\r\n");
        Workbook book = app.Workbooks().Open(dir / name);
        ASSERT_TRUE(book) << book.Error();
        ASSERT_TRUE(book.SaveAs(dir / "copy.xlsx")) << book.Error();
        EXPECT_EQ(RunPython("import sys, openpyxl\n"
                            "print(openpyxl.load_workbook(open(sys.argv[1], 'rb')).active['B2'].value)\n",
                            {(dir / "copy.xlsx").string()}),
                  "150\n");
        book.Close(false);
    }
}
