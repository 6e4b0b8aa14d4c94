/*
 * Checks the way from the text of the settings to a finished grid workbook. The reading functions
 * turn text into values or refuse it, mostly with a message; CalculateMinMaxLatLong then goes
 * through the input workbooks and returns their Z headers, and MakeGridFileForInput bins the
 * points with those headers and the grid boxes. The last test follows this order on real data and
 * compares the result with counts taken separately in Python.
 */
#include <gtest/gtest.h>

#include "GridTestSupport.h"
#include "TestSupport.h"
#include "corvanel/gridfile/modMakeSummaryFileNo.h"

using namespace modMakeSummaryFileNo;

// Blanks around a number are accepted, but a fraction is refused and not rounded: 2.5 gives no
// value instead of 2 or 3.
TEST(GridSettings, ZCountsAreWholeNumbersFromOneToTen) {
    const struct {
        const char* text;
        std::optional<int> expected;
    } cases[] = {{"1", 1}, {"10", 10}, {" 3 ", 3}, {"0", std::nullopt}, {"11", std::nullopt},
                 {"2.5", std::nullopt}, {"two", std::nullopt}, {"", std::nullopt}, {"-1", std::nullopt}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ReadZCount(c.text), c.expected);
    }
    EXPECT_EQ(ReadCellLength("30"), 30.0);
    EXPECT_EQ(ReadCellLength("0"), std::nullopt);
    EXPECT_EQ(ReadCellLength("-5"), std::nullopt);
    // The whole text has to be a number; reading just the leading 30 would hide a unit the user
    // typed.
    EXPECT_EQ(ReadCellLength("30 ft"), std::nullopt);
}

// An input counts only if it has both a path and a Z count, and the first one lacking either ends
// the list. With files 1, 2 and 4 the result is 2, so callers can use the result as a length from
// the front.
TEST(GridSettings, InputFilesAreTakenUpToTheFirstGap) {
    const struct {
        const char* name;
        std::vector<std::string> paths, zCounts;
        int expected;
    } cases[] = {
        {"all five", {"a", "b", "c", "d", "e"}, {"1", "1", "1", "1", "1"}, 5},
        {"file 2 missing: file 3 ignored", {"a", "", "c", "", ""}, {"1", "", "1", "", ""}, 1},
        {"file 2 without Z count", {"a", "b", "", "", ""}, {"1", "", "", "", ""}, 1},
        {"files 1, 2 and 4", {"a", "b", "", "d", ""}, {"1", "2", "", "1", ""}, 2},
        {"nothing", {"", "", "", "", ""}, {"", "", "", "", ""}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CountInputFiles(c.paths, c.zCounts), c.expected);
    }
}

// Each case spoils one aspect of otherwise usable boxes, so a refusal points to that aspect. In
// the last one every box is valid alone, but a square degree at 10 ft comes to hundreds of
// millions of cells.
TEST(GridSettings, GridBoxesThatCannotMakeAGridAreRefused) {
    const struct {
        const char* name;
        const char *minLong, *maxLong, *minLat, *maxLat, *ew, *ns;
    } cases[] = {
        {"empty extent box", "", "-93.27", "41.53", "41.54", "30", "30"},
        {"extent box not a number", "-93.28", "east", "41.53", "41.54", "30", "30"},
        {"minimum longitude not below maximum", "-93.27", "-93.27", "41.53", "41.54", "30", "30"},
        {"minimum latitude above maximum", "-93.28", "-93.27", "41.54", "41.53", "30", "30"},
        {"empty spacing box", "-93.28", "-93.27", "41.53", "41.54", "", "30"},
        {"spacing of 0", "-93.28", "-93.27", "41.53", "41.54", "30", "0"},
        {"more cells than a worksheet has rows", "-94", "-93", "41", "42", "10", "10"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const GridBoxes boxes = ReadGridBoxes(c.minLong, c.maxLong, c.minLat, c.maxLat, c.ew, c.ns, false);
        EXPECT_FALSE(boxes.ok);
        EXPECT_FALSE(boxes.message.empty());
    }
    // The grid is computed in feet, 10 m becoming 32.80833 ft, while spacingNS keeps the 20 as
    // entered in metres. Mixing the two would scale the grid by more than three.
    const GridBoxes meters = ReadGridBoxes("-93.28", "-93.27", "41.53", "41.54", "10", "20", true);
    ASSERT_TRUE(meters.ok) << meters.message;
    EXPECT_DOUBLE_EQ(meters.grid.spacingEWFeet, 32.80833);
    EXPECT_DOUBLE_EQ(meters.spacingNS, 20);
}

TEST(GridSettings, OutputNamesTheGridFileCannotTakeAreRefused) {
    testsupport::TempDir dir;
    std::filesystem::create_directory(dir / "fields");
    // This workbook is named but not created, so the clash with an output name has to be found
    // from the paths. The refused spelling through fields/../fields checks that they are brought
    // to one form before comparison.
    const std::vector<InputFile> inputs{{dir / "fields" / "yield.xlsx", 1}};
    const struct {
        const char* name;
        std::string output;
    } refused[] = {
        {"empty", ""},
        {"blanks only", "   "},
        {"not a full path", "grid.xlsx"},
        {"a folder", (dir / "fields").string() + "/"},
        {"folder missing", (dir / "missing" / "grid.xlsx").string()},
        {"an input workbook", (dir / "fields" / ".." / "fields" / "yield.xlsx").string()},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.name);
        const OutputName out = ReadOutputName(c.output, inputs);
        EXPECT_FALSE(out.ok);
        EXPECT_FALSE(out.message.empty());
    }
    // Outer blanks are dropped before the path is judged; with the leading one kept it would not
    // count as a full path.
    const OutputName good = ReadOutputName(" " + (dir / "fields" / "grid.xlsx").string() + "  ", inputs);
    ASSERT_TRUE(good.ok) << good.message;
    EXPECT_EQ(good.path, dir / "fields" / "grid.xlsx");
}

TEST(ExtentStep, InputWithoutLongitudesIsNamedAndNothingIsWritten) {
    testsupport::TempDir dir;
    gridtest::WriteWorkbook(dir / "good.xlsx", "Long;Lat;Yield|-93.1;41.5;100|-93.2;41.6;120");
    // One longitude is a text and the other is empty, so no number is left to take a minimum or
    // maximum from.
    gridtest::WriteWorkbook(dir / "nolong.xlsx", "Long;Lat;Yield|x;41.5;100|;41.6;120");
    sheet::Application app;
    ExtentRequest request{{{dir / "good.xlsx", 1}, {dir / "nolong.xlsx", 1}}, 30, 30, false};
    const ExtentOutcome out = CalculateMinMaxLatLong(app, dir.path(), request);
    EXPECT_FALSE(out.ok);
    EXPECT_NE(out.message.find("nolong.xlsx"), std::string::npos) << out.message;
    EXPECT_NE(out.message.find("longitude"), std::string::npos) << out.message;
    // The first input is good, so a summary written before all inputs had been read would show up
    // here.
    EXPECT_FALSE(std::filesystem::exists(dir / "SummaryFile.xlsx"));

    const ExtentOutcome missing = CalculateMinMaxLatLong(app, dir.path(), {{{dir / "none.xlsx", 1}}, 30, 30, false});
    EXPECT_FALSE(missing.ok);
    EXPECT_NE(missing.message.find("none.xlsx"), std::string::npos) << missing.message;
}

// The real corn field's clean yield workbook (longitude, latitude, dry yield) binned into 30 ft
// cells over a smaller extent than the field's: the counts add up to the points inside it, and
// the grid of one input file has its formats.
TEST(GridFromScratch, CornFieldCountsAddUpToThePointsInsideTheExtent) {
    testsupport::TempDir dir;
    const std::string dbf = std::string(TEST_DATA_DIR) + "/yield/pacu_2012-basswood.dbf";
    // The expected number is counted straight from the source table, independently of the binning.
    // Both bounds are inclusive, as the grid's edges are, and the four limits must stay equal to
    // those given to ReadGridBoxes below.
    const std::string inside = testsupport::RunPython(R"(
import sys, openpyxl, dbfread
wb = openpyxl.Workbook()
ws = wb.active
ws.append(["Longitude", "Latitude", "Yield"])
inside = 0
for rec in dbfread.DBF(sys.argv[1]):
    lon, lat = rec["LONGITUDE"], rec["LATITUDE"]
    ws.append([lon, lat, rec["DRY_BU_AC"]])
    if -93.2765 <= lon <= -93.2715 and 41.5355 <= lat <= 41.5395:
        inside += 1
wb.save(sys.argv[2])
print(inside)
)",
                                                      {dbf, (dir / "corn.xlsx").string()});
    sheet::Application app;
    const ExtentOutcome extent = CalculateMinMaxLatLong(app, dir.path(), {{{dir / "corn.xlsx", 1}}, 30, 30, false});
    ASSERT_TRUE(extent.ok) << extent.message;
    ASSERT_EQ(extent.zHeaders, std::vector<std::string>{"Yield"});

    GridRequest request;
    request.inputs = {{dir / "corn.xlsx", 1}};
    // The headers found in the extent step are handed on, so that step has to come first.
    request.zHeaders = extent.zHeaders;
    request.boxes = ReadGridBoxes("-93.2765", "-93.2715", "41.5355", "41.5395", "30", "30", false);
    ASSERT_TRUE(request.boxes.ok) << request.boxes.message;
    // An empty scratch path must end in a refusal with its own message and not fall back to some
    // other folder.
    const GridOutcome noScratch = MakeGridFileForInput(app, {}, request, {}, {});
    EXPECT_FALSE(noScratch.ok);
    EXPECT_EQ(noScratch.message, "The scratch folder cannot be created.");
    const GridOutcome out = MakeGridFileForInput(app, dir.path(), request, {}, {});
    ASSERT_TRUE(out.ok) << out.message;
    EXPECT_EQ(out.counts.lines, 4240);
    // The script's output still ends in a line feed, at which stol stops.
    EXPECT_EQ(out.counts.binned, std::stol(inside));
    // Inside and outside together make up all 4240 lines, which leaves none to be malformed or
    // lost.
    EXPECT_EQ(out.counts.binned + out.counts.outside, 4240);

    // Column 9 holds the counts and column 10 the means. Cells without points may have no count,
    // so an empty value is added as 0, and the format is checked on the first row that has a mean.
    const std::string summed = testsupport::RunPython(R"(
import sys, openpyxl
ws = openpyxl.load_workbook(sys.argv[1])["Summary File"]
# one input file: means with three decimals, header bold but not centred, panes frozen
assert [c.value for c in ws[1]][8:11] == ["Counts", "Yield", None], [c.value for c in ws[1]][8:11]
mean = next(r[0] for r in ws.iter_rows(min_row=2, min_col=10, max_col=10) if r[0].value is not None)
assert mean.number_format == "0.000" and ws["A1"].font.b, mean.number_format
assert ws["A1"].alignment.horizontal in (None, "general") and ws.freeze_panes == "A2"
print(int(sum(r[0] or 0 for r in ws.iter_rows(min_row=2, min_col=9, max_col=9, values_only=True))), ws.max_row - 1)
)",
                                                      {(dir / "SummaryFile.xlsx").string()});
    // The last character of the first script's output is its line feed, removed so that the cell
    // count can follow on the same line. The sheet must have one row per cell, empty cells
    // included, below its header.
    EXPECT_EQ(summed, inside.substr(0, inside.size() - 1) + " " +
                          std::to_string(request.boxes.grid.cellCount) + "\n");
}
