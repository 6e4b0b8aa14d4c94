/*
 * Drives the reading, measuring and appending of grid workbooks on real files in a temporary
 * folder. A grid file is first made from scratch; LoadOldGridFile then reads its description,
 * RetrieveMinMaxLatLong measures the inputs, and AppendGridFileForInput adds one input's columns
 * and report row per call. The order matters, as an append is refused unless its request carries
 * the headers and extents that the measuring yields. Failing retrievals and appends are checked by
 * comparing the grid file's bytes before and after, successful appends by reading the saved
 * workbook back with openpyxl.
 */
#include <gtest/gtest.h>

#include <functional>

#include "OldGridFixture.h"
#include "TestSupport.h"
#include "corvanel/common/modGeodesy.h"
#include "corvanel/gridfile/modMakeSummaryFileYes.h"
#include "platform/forms/Numbers.h"

using namespace modMakeSummaryFileYes;

namespace {

// Points over -96.001..-96 and 40..40.001: with 100 ft cells a grid of 4 x 5 cells.
const gridtest::GridBounds SmallBounds{"-96.001", "-96", "40", "40.001"};

// The two points sit on opposite corners of SmallBounds, so the grid starts with 100 in cell
// (1,1), row 2, and 50 in cell (4,5), row 21, while the 18 cells between stay without a yield. In
// the workbook text a bar separates rows and a semicolon cells.
void MakeSmallGrid(const testsupport::TempDir& dir, const std::filesystem::path& grid) {
    gridtest::WriteWorkbook(dir / "year1.xlsx", "Longitude;Latitude;Yield|-96.001;40;100|-96;40.001;50");
    gridtest::MakeOldGridFile(dir / "year1.xlsx", 1, SmallBounds, "100", false, dir / "scratch", grid);
}

// Opens the grid file, changes it and saves it under another name.
void SaveChanged(const std::filesystem::path& from, const std::filesystem::path& to,
                 const std::function<void(const sheet::Workbook&)>& change) {
    sheet::Application app;
    const sheet::Workbook book = app.Workbooks().Open(from);
    ASSERT_TRUE(book) << book.Error();
    change(book);
    ASSERT_TRUE(book.SaveAs(to));
    book.Close(false);
}

// A request for the inputs as Retrieve takes them: measured, their Z headers collected.
AppendRequest Retrieved(sheet::Application& app, const std::filesystem::path& grid, const std::vector<InputFile>& inputs) {
    const RetrieveOutcome retrieved = RetrieveMinMaxLatLong(app, grid, inputs);
    EXPECT_TRUE(retrieved.ok) << retrieved.message;
    AppendRequest request;
    request.gridName = grid.string();
    request.inputs = inputs;
    request.extents = retrieved.files;
    request.zHeaders = retrieved.zHeaders;
    return request;
}

// The label in column A of the report's rows 19 on, up to the first empty one.
std::vector<std::string> ReportLabels(const std::filesystem::path& grid) {
    sheet::Application app;
    const sheet::Workbook book = app.Workbooks().Open(grid);
    EXPECT_TRUE(book) << book.Error();
    std::vector<std::string> labels;
    // No last row is set: the loop ends only at a cell without text, so labels below a gap would
    // not be seen.
    for (int row = 19;; ++row) {
        const std::string label = book.Sheets("MinMaxLatLong").Cells(row, 1).ValueAsText().value_or("");
        if (label.empty()) break;
        labels.push_back(label);
    }
    book.Close(false);
    return labels;
}

}  // namespace

TEST(OldGridFile, ReadsTheGridItsReportAndIndexColumnsDescribeAndLeavesTheFileAsItWas) {
    struct Case {
        const char* name;
        gridtest::GridBounds bounds;
        const char* length;
        bool meter;
        int ew, ns;
    };
    // At 40 degrees north 0.001 degrees is about 280 ft east-west and 364 ft north-south. With 100
    // ft cells that is 2.8 and 3.6 spacings, nearest to 3 and 4, which makes 4 x 5 nodes. On the
    // equator the east-west distance is about 365 ft, hence 5 x 5. The last case also has edges of
    // 0, which must be read as numbers and not taken for empty cells.
    const Case cases[] = {
        {"feet", SmallBounds, "100", false, 4, 5},
        {"meters", SmallBounds, "30", true, 4, 5},
        {"edges on the equator and the prime meridian", {"-0.001", "0", "0", "0.001"}, "100", false, 5, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::TempDir dir;
        gridtest::WriteWorkbook(dir / "in.xlsx", "Long;Lat;Z|" + c.bounds.minLong + ";" + c.bounds.minLat + ";1|" +
                                                     c.bounds.maxLong + ";" + c.bounds.maxLat + ";2");
        gridtest::MakeOldGridFile(dir / "in.xlsx", 1, c.bounds, c.length, c.meter, dir / "scratch", dir / "grid.xlsx");
        const std::string before = testsupport::ReadFile(dir / "grid.xlsx");
        sheet::Application app;
        const OldGridOutcome out = LoadOldGridFile(app, dir / "grid.xlsx");
        ASSERT_TRUE(out.ok) << out.message;
        EXPECT_EQ(out.grid.unit, c.meter ? "Meter" : "Feet");
        // Lengths and edges are compared without a tolerance: the report has to give back the very
        // double that the text in the case stands for.
        EXPECT_EQ(out.grid.lengthEW, std::stod(c.length));
        EXPECT_EQ(out.grid.extent.minLong, std::stod(c.bounds.minLong));
        EXPECT_EQ(out.grid.extent.maxLat, std::stod(c.bounds.maxLat));
        EXPECT_EQ(out.grid.ewCount, c.ew);
        EXPECT_EQ(out.grid.nsCount, c.ns);
        EXPECT_EQ(out.grid.cellCount, long(c.ew) * c.ns);
        EXPECT_EQ(testsupport::ReadFile(dir / "grid.xlsx"), before);
        EXPECT_EQ(app.Workbooks().Count(), 0);
    }
}

TEST(OldGridFile, RefusesAGridFileThatDescribesNoGrid) {
    testsupport::TempDir dir;
    MakeSmallGrid(dir, dir / "grid.xlsx");
    using Change = std::function<void(const sheet::Workbook&)>;
    // Both helpers capture cell and value by copy, because the change they return runs later in
    // the loop, when their own arguments are gone.
    auto report = [](const char* cell, sheet::Variant value) -> Change {
        return [=](const sheet::Workbook& b) { b.Sheets("MinMaxLatLong").Range(cell).SetValue(value); };
    };
    auto grid = [](const char* cell, sheet::Variant value) -> Change {
        return [=](const sheet::Workbook& b) { b.Sheets("Summary File").Range(cell).SetValue(value); };
    };
    // Each case spoils one thing in a good file. C15 set to the minimum longitude -96.001 leaves
    // no width, and C13 set to the minimum latitude 40 no height. A21 belongs to cell (4,5) and
    // held 4, so 4.5 is near the right value but not whole. With 200 in C4 the width of about 280
    // ft holds 1.4 spacings, which cannot give the 4 columns listed in the sheet.
    const struct {
        const char* name;
        Change change;
    } cases[] = {
        {"empty minimum latitude", [](const sheet::Workbook& b) { b.Sheets("MinMaxLatLong").Range("C12").ClearContents(); }},
        {"maximum latitude that is no number", report("C13", "north")},
        {"extent without width", report("C15", -96.001)},
        {"extent without height", report("C13", 40)},
        {"cell length 0", report("C4", 0)},
        {"cell length that is no number", report("C5", "wide")},
        {"unit neither Feet nor Meter", report("C7", "Yard")},
        {"Row_No column without numbers", [](const sheet::Workbook& b) { b.Sheets("Summary File").Columns("A:A").ClearContents(); }},
        {"count beyond a grid's side", grid("A3", 40000)},
        {"count that is not whole", grid("A21", 4.5)},
        {"counts the cell lengths do not give", report("C4", 200)},
        {"no report sheet", [](const sheet::Workbook& b) { b.Sheets("MinMaxLatLong").SetName("Report"); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each round starts from the untouched grid.xlsx and overwrites changed.xlsx, so the
        // changes do not add up.
        SaveChanged(dir / "grid.xlsx", dir / "changed.xlsx", c.change);
        sheet::Application app;
        const OldGridOutcome out = LoadOldGridFile(app, dir / "changed.xlsx");
        EXPECT_FALSE(out.ok);
        EXPECT_FALSE(out.legacy);
        EXPECT_NE(out.message.find("changed.xlsx"), std::string::npos) << out.message;
    }

    sheet::Application app;
    // The 8 given bytes and 504 zeros make a file of 512 bytes. It must be reported as legacy,
    // with a message that mentions .xlsx, whereas the damaged workbooks above must not be.
    testsupport::WriteFile(dir / "old.xls", std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + std::string(504, '\0'));
    const OldGridOutcome legacy = LoadOldGridFile(app, dir / "old.xls");
    EXPECT_FALSE(legacy.ok);
    EXPECT_TRUE(legacy.legacy);
    EXPECT_NE(legacy.message.find(".xlsx"), std::string::npos) << legacy.message;
    EXPECT_FALSE(LoadOldGridFile(app, dir / "none.xlsx").ok);
}

TEST(RetrieveMinMaxLatLong, MeasuresEveryInputAndLeavesTheGridFileAsItWas) {
    testsupport::TempDir dir;
    MakeSmallGrid(dir, dir / "grid.xlsx");
    gridtest::WriteWorkbook(dir / "year2.xlsx", "Longitude;Latitude;Yield|-96.0008;40.0002;90|-96.0001;40.0009;60");
    gridtest::WriteWorkbook(dir / "soil.xlsx", "Longitude;Latitude;pH;OM|-96.002;39.999;6.5;3|-96.0004;40.0005;7;2");
    const std::string before = testsupport::ReadFile(dir / "grid.xlsx");
    sheet::Application app;
    // The number beside each path is the input's count of Z columns: 1 for Yield, 2 for pH and OM.
    // The headers come back as one flat list in input order, so an input's own headers start after
    // those of the inputs before it.
    const RetrieveOutcome out =
        RetrieveMinMaxLatLong(app, dir / "grid.xlsx", {{dir / "year2.xlsx", 1}, {dir / "soil.xlsx", 2}});
    ASSERT_TRUE(out.ok) << out.message;
    EXPECT_EQ(out.zHeaders, (std::vector<std::string>{"Yield", "pH", "OM"}));
    ASSERT_EQ(out.files.size(), 2u);
    // The first soil point, at 39.999 and -96.002, lies outside the grid. The extent therefore
    // covers the input's own points and is not cut to the grid's bounds.
    const modGridFile::Extent& soil = out.files[1];
    EXPECT_EQ(std::vector<double>({soil.minLat, soil.maxLat, soil.minLong, soil.maxLong}),
              std::vector<double>({39.999, 40.0005, -96.002, -96.0004}));
    EXPECT_EQ(testsupport::ReadFile(dir / "grid.xlsx"), before);
    EXPECT_EQ(app.Workbooks().Count(), 0);
}

TEST(RetrieveMinMaxLatLong, WritesNothingWhenAnInputOrTheGridFileCannotBeRead) {
    testsupport::TempDir dir;
    MakeSmallGrid(dir, dir / "grid.xlsx");
    gridtest::WriteWorkbook(dir / "good.xlsx", "Longitude;Latitude;Yield|-96.0008;40.0002;90");
    gridtest::WriteWorkbook(dir / "nolat.xlsx", "Longitude;Latitude;Yield|-96.0008;;90");
    const std::string before = testsupport::ReadFile(dir / "grid.xlsx");
    sheet::Application app;
    // The last field is text the message must contain, so that the user learns which file stopped
    // the step. In the first case good.xlsx can be read, and the second input alone has to make
    // the whole outcome fail.
    const struct {
        const char* name;
        std::filesystem::path grid;
        std::vector<InputFile> inputs;
        const char* named;
    } cases[] = {
        {"input without latitudes", dir / "grid.xlsx", {{dir / "good.xlsx", 1}, {dir / "nolat.xlsx", 1}}, "nolat.xlsx"},
        {"missing input", dir / "grid.xlsx", {{dir / "gone.xlsx", 1}}, "gone.xlsx"},
        {"missing grid file", dir / "lost.xlsx", {{dir / "good.xlsx", 1}}, "lost.xlsx"},
        {"no grid file chosen", {}, {{dir / "good.xlsx", 1}}, "grid file"},
        {"grid file that describes no grid", dir / "nogrid.xlsx", {{dir / "good.xlsx", 1}}, "nogrid.xlsx"},
    };
    SaveChanged(dir / "grid.xlsx", dir / "nogrid.xlsx",
                [](const sheet::Workbook& b) { b.Sheets("MinMaxLatLong").Range("C7").SetValue("Yard"); });
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const RetrieveOutcome out = RetrieveMinMaxLatLong(app, c.grid, c.inputs);
        EXPECT_FALSE(out.ok);
        EXPECT_NE(out.message.find(c.named), std::string::npos) << out.message;
        EXPECT_EQ(testsupport::ReadFile(dir / "grid.xlsx"), before);
    }
}

// Each input's report row lands with its columns, below the last file row, labelled by the
// input's place in its run; the first row of a run is grey across the sheet.
TEST(AppendGridFileForInput, AnInputsReportRowIsWrittenWithItsColumns) {
    testsupport::TempDir dir;
    MakeSmallGrid(dir, dir / "grid.xlsx");
    gridtest::WriteWorkbook(dir / "year2.xlsx", "Longitude;Latitude;Yield|-96.0008;40.0002;90|-96.0001;40.0009;60");
    gridtest::WriteWorkbook(dir / "soil.xlsx", "Longitude;Latitude;pH;OM|-96.002;39.999;6.5;3|-96.0004;40.0005;7;2");
    sheet::Application app;
    AppendRequest run = Retrieved(app, dir / "grid.xlsx", {{dir / "year2.xlsx", 1}, {dir / "soil.xlsx", 2}});
    run.fileIndex = 1;
    const AppendOutcome year2 = AppendGridFileForInput(app, dir / "scratch", run, {}, {});
    ASSERT_TRUE(year2.ok) << year2.message;
    EXPECT_EQ(year2.reportRow, 20);  // the from-scratch road wrote File 1 in row 19
    EXPECT_EQ(ReportLabels(dir / "grid.xlsx"), (std::vector<std::string>{"File 1", "File 2"}))
        << "the soil file's row waits for its columns";
    run.fileIndex = 2;
    const AppendOutcome soil = AppendGridFileForInput(app, dir / "scratch", run, {}, {});
    ASSERT_TRUE(soil.ok) << soil.message;
    EXPECT_EQ(soil.reportRow, 21);

    // This is a new run with a file that was appended before: its columns and its row are added
    // again and replace nothing. The labels carry on from the rows already there, so the run's
    // first file becomes File 4.
    AppendRequest again = Retrieved(app, dir / "grid.xlsx", {{dir / "soil.xlsx", 2}});
    const AppendOutcome second = AppendGridFileForInput(app, dir / "scratch", again, {}, {});
    ASSERT_TRUE(second.ok) << second.message;
    EXPECT_EQ(second.reportRow, 22);
    EXPECT_EQ(app.Workbooks().Count(), 0);

    const std::string checked = testsupport::RunPython(R"py(
import sys, openpyxl
wb = openpyxl.load_workbook(sys.argv[1])
rep, ws = wb["MinMaxLatLong"], wb["Summary File"]
rows = [[c.value for c in rep[r]][:6] for r in range(19, 24)]
assert [r[0] for r in rows] == ["File 1", "File 2", "File 3", "File 4", None], rows
assert rows[2][1] == sys.argv[2] and rows[2][2:] == [39.999, 40.0005, -96.002, -96.0004], rows[2]
grey = [r for r in range(19, 23) if rep.cell(row=r, column=1).fill.fill_type == "solid"]
assert grey == [20, 22], grey
assert rep.row_dimensions[20].fill.fill_type == "solid" and rep.row_dimensions[21].fill.fill_type is None, "whole rows"
assert rep["D21"].number_format == "0.000000" and rep["F50"].number_format == "0.000000"
assert rep["C4"].value == 100 and rep["C7"].value == "Feet"
heads = [c.value for c in ws[1]][8:21]
assert heads == ["Counts", "Yield", "Counts", "Yield", "Counts", "pH", "Counts", "OM", "Counts", "pH", "Counts", "OM", None], heads
print("ok")
)py",
                                                       {(dir / "grid.xlsx").string(), (dir / "soil.xlsx").string()});
    EXPECT_EQ(checked, "ok\n");
}

TEST(AppendGridFileForInput, EachInputsColumnsFollowTheTableAsItStandsAndOutsidePointsAreCounted) {
    testsupport::TempDir dir;
    MakeSmallGrid(dir, dir / "grid.xlsx");
    // Cell (1,1) is row 2, (4,5) row 21; two points lie outside, one of them without a longitude.
    gridtest::WriteWorkbook(dir / "year2.xlsx",
                            "Longitude;Latitude;Yield|-96.001;40;80|-96.001;40;90|-96;40.001;70|-95.9;40;1|;40;5");
    // Both points fall in cell (4,5) and the first has no OM. The blank must stay out of the count
    // and the mean: OM gives 1 and 4, where a blank taken as 0 would give 2 and 2. The pH gives 2
    // and (6.5 + 7.5) / 2 = 7.
    gridtest::WriteWorkbook(dir / "soil.xlsx", "Longitude;Latitude;pH;OM|-96;40.001;6.5;|-96;40.001;7.5;4");
    AppendRequest request;
    request.gridName = (dir / "grid.xlsx").string();
    request.inputs = {{dir / "year2.xlsx", 1}, {dir / "soil.xlsx", 2}};
    // A request needs an extent for each input to be accepted. Default ones are enough here, since
    // this test does not look at the report rows.
    request.extents.resize(2);
    request.zHeaders = {"Yield 2", "pH", "OM"};
    sheet::Application app;
    request.fileIndex = 1;
    const AppendOutcome first = AppendGridFileForInput(app, dir / "scratch", request, {}, {});
    ASSERT_TRUE(first.ok) << first.message;
    // Columns 9 and 10 hold year1's count and mean. An input takes two columns per Z value, so
    // year2 fills 11 and 12 and soil starts at 13.
    EXPECT_EQ(first.firstColumn, 11);
    EXPECT_EQ(first.points, 5);
    EXPECT_EQ(first.counts.outside, 2);
    request.fileIndex = 2;
    const AppendOutcome second = AppendGridFileForInput(app, dir / "scratch", request, {}, {});
    ASSERT_TRUE(second.ok) << second.message;
    EXPECT_EQ(second.firstColumn, 13);
    EXPECT_EQ(app.Workbooks().Count(), 0);
    // The five entries are year1.xlsx, year2.xlsx, soil.xlsx, grid.xlsx and the scratch folder.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 5) << "no copy is left beside";

    const std::string checked = testsupport::RunPython(R"py(
import sys, openpyxl
ws = openpyxl.load_workbook(sys.argv[1])["Summary File"]
assert [c.value for c in ws[1]][8:16] == ["Counts", "Yield", "Counts", "Yield 2", "Counts", "pH", "Counts", "OM"], [c.value for c in ws[1]]
assert [c.value for c in ws[2]][8:16] == [1, 100, 2, 85, None, None, None, None], [c.value for c in ws[2]]
assert [c.value for c in ws[21]][8:16] == [1, 50, 1, 70, 2, 7, 1, 4], [c.value for c in ws[21]]
assert all(ws.cell(row=r, column=11).value is None for r in range(3, 21))
print("ok")
)py",
                                                       {(dir / "grid.xlsx").string()});
    EXPECT_EQ(checked, "ok\n");
}

TEST(AppendGridFileForInput, AFailingStepLeavesTheGridFileAsItWas) {
    testsupport::TempDir dir;
    MakeSmallGrid(dir, dir / "grid.xlsx");
    gridtest::WriteWorkbook(dir / "year2.xlsx", "Longitude;Latitude;Yield|-96.001;40;80");
    const std::string before = testsupport::ReadFile(dir / "grid.xlsx");
    std::filesystem::create_directory(dir / "grid.csv");  // an export name that cannot be written
    // Two cases spoil the request itself, as one input with one Z column needs one header and one
    // extent. The last case asks for the csv export, whose name is taken by a folder; the workbook
    // must then stay unchanged too, although only the export failed.
    const struct {
        const char* name;
        std::filesystem::path input;
        std::vector<std::string> headers;
        size_t measured;  // inputs whose extent Retrieve measured
        bool csv;
        const char* named;
    } cases[] = {
        {"missing input", dir / "gone.xlsx", {"Yield"}, 1, false, "gone.xlsx"},
        {"Z headers not collected", dir / "year2.xlsx", {}, 1, false, "headers"},
        {"extents not measured", dir / "year2.xlsx", {"Yield"}, 0, false, "extents"},
        {"export that cannot be written", dir / "year2.xlsx", {"Yield"}, 1, true, "grid.csv"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AppendRequest request;
        request.gridName = (dir / "grid.xlsx").string();
        request.inputs = {{c.input, 1}};
        request.extents.resize(c.measured);
        request.zHeaders = c.headers;
        request.csv = c.csv;
        sheet::Application app;
        const AppendOutcome out = AppendGridFileForInput(app, dir / "scratch", request, {}, [](const auto&) { return true; });
        EXPECT_FALSE(out.ok);
        EXPECT_NE(out.message.find(c.named), std::string::npos) << out.message;
        EXPECT_EQ(testsupport::ReadFile(dir / "grid.xlsx"), before);
        EXPECT_FALSE(std::filesystem::exists(dir / ".grid.xlsx.appending"));
    }
}

// 1000 ft at 30 ft cells: 34.33 lattice nodes, 34 cells east-west. A point 95 % of the way east
// lies nearest to node 33; scaling by the whole count (33 spacings) would give 32.
TEST(AppendBinning, PutsAPointInTheCellTheFromScratchBinningGivesIt) {
    testsupport::TempDir dir;
    const double width = 1000 / modGeodesy::FeetPerDegreeLong(40);
    const gridtest::GridBounds bounds{"-96", modGridFile::FullPrecision(-96 + width), "39.999", "40.001"};
    // The point lies 950 ft east of the edge, which is 31.67 spacings of 30 ft. Counted from node
    // 1 that is 32.67, nearest to 33, while 0.95 * 33 + 1 = 32.35 would be nearest to 32.
    const std::string point = modGridFile::FullPrecision(-96 + 0.95 * width) + ";40;7";
    gridtest::WriteWorkbook(dir / "point.xlsx", "Longitude;Latitude;Z|" + point);
    gridtest::MakeOldGridFile(dir / "point.xlsx", 1, bounds, "30", false, dir / "scratch", dir / "grid.xlsx");
    AppendRequest request;
    request.gridName = (dir / "grid.xlsx").string();
    request.inputs = {{dir / "point.xlsx", 1}};
    request.extents.resize(1);
    request.zHeaders = {"Z again"};
    sheet::Application app;
    const AppendOutcome out = AppendGridFileForInput(app, dir / "scratch", request, {}, {});
    ASSERT_TRUE(out.ok) << out.message;
    // Lists column A, the east-west number, with the count for the rows that have one, first for
    // the from-scratch columns and then for the appended ones.
    const std::string cells = testsupport::RunPython(R"py(
import sys, openpyxl
ws = openpyxl.load_workbook(sys.argv[1])["Summary File"]
print([(r[0], r[8]) for r in ws.iter_rows(min_row=2, values_only=True) if r[8] is not None],
      [(r[0], r[10]) for r in ws.iter_rows(min_row=2, values_only=True) if r[10] is not None])
)py",
                                                     {(dir / "grid.xlsx").string()});
    EXPECT_EQ(cells, "[(33, 1)] [(33, 1)]\n");
}

// The real corn field's yield points binned from scratch into 30 ft cells, then appended to that
// grid file once more: the new columns hold the same counts and means in the same rows.
TEST(AppendBinning, TheSamePointsAppendedGiveTheCountsAndMeansOfTheFromScratchGrid) {
    testsupport::TempDir dir;
    const std::string dbf = std::string(TEST_DATA_DIR) + "/yield/pacu_2012-basswood.dbf";
    testsupport::RunPython(R"(
import sys, openpyxl, dbfread
wb = openpyxl.Workbook()
ws = wb.active
ws.append(["Longitude", "Latitude", "Yield"])
for rec in dbfread.DBF(sys.argv[1]):
    ws.append([rec["LONGITUDE"], rec["LATITUDE"], rec["DRY_BU_AC"]])
wb.save(sys.argv[2])
)",
                           {dbf, (dir / "corn.xlsx").string()});
    // These bounds do not take in the whole field, so the outside count checked below must be
    // above 0.
    gridtest::MakeOldGridFile(dir / "corn.xlsx", 1, {"-93.2765", "-93.2715", "41.5355", "41.5395"}, "30", false,
                              dir / "scratch", dir / "grid.xlsx");
    AppendRequest request;
    request.gridName = (dir / "grid.xlsx").string();
    request.inputs = {{dir / "corn.xlsx", 1}};
    request.extents.resize(1);
    request.zHeaders = {"Yield"};
    sheet::Application app;
    const AppendOutcome out = AppendGridFileForInput(app, dir / "scratch", request, {}, {});
    ASSERT_TRUE(out.ok) << out.message;
    EXPECT_EQ(out.points, 4240);
    EXPECT_GT(out.counts.outside, 0);
    // Counts and means must be exactly equal, and two empty cells also pass as equal. Because two
    // wholly empty pairs of columns would match as well, the sum of the counts has to be above 0.
    // The first three differing rows are printed to help find a cause.
    const std::string compared = testsupport::RunPython(R"py(
import sys, openpyxl
ws = openpyxl.load_workbook(sys.argv[1])["Summary File"]
rows = list(ws.iter_rows(min_row=2, values_only=True))
differ = [r[:2] for r in rows if r[8] != r[10] or r[9] != r[11]]
print(len(differ), sum(r[8] or 0 for r in rows) > 0, differ[:3])
)py",
                                                        {(dir / "grid.xlsx").string()});
    EXPECT_EQ(compared, "0 True []\n");
}
