/*
 * Tests the pipeline that turns a grid workbook into a map workbook whose year values are rescaled
 * onto a band around each year's mean. The plain functions that transform a value, parse the
 * column count and name the output are checked against tables of cases. The build tests run
 * BuildSDMap in one sheet application and reopen the saved file in a second one, so they see what
 * reached the disk and not what is still in memory. The last tests cover the scratch workbook and
 * the formatting pass, which needs a map that BuildSDMap has already saved.
 */
#include "corvanel/maps/modSDMap.h"

#include <gtest/gtest.h>

#include <cmath>

#include "TestSupport.h"
#include "modSDMap_fixture.h"

namespace {

namespace fs = std::filesystem;
using sdmaptest::Grid;
using sheet::Variant;

const modSDMap::StepFeedback kQuiet = [](const std::string&, long, long) {};

Variant CellOf(const sheet::Worksheet& ws, int r, int c) { return ws.Cells(r, c).Value().value_or({}); }

TEST(SDMapTransform, PlacesValuesOnTheBandOfKDeviations) {
    struct Case {
        const char* name;
        double x, mean, sd, k;
        std::optional<double> expected;
    };
    // The expected value is (x - (mean - k * sd)) / (2 * k * sd). With mean 40, sd 5 and k 3 the
    // band runs from 25 to 55, so 60 gives 35 / 30, above 1 and not clamped, while 24.999 falls
    // under the lower edge and gives no value. A yield of 0 is ordinary data: with mean 10 the
    // band starts at -5, and 0 lands at 5 / 30.
    const Case cases[] = {
        {"lower edge is 0", 25, 40, 5, 3, 0.0},
        {"upper edge is 1", 55, 40, 5, 3, 1.0},
        {"above the band stays above 1", 60, 40, 5, 3, 35.0 / 30.0},
        {"below the band is blank", 20, 40, 5, 3, std::nullopt},
        {"mean is the middle", 40, 40, 5, 0.5, 0.5},
        {"zero yield inside a wide band", 0, 10, 5, 3, 5.0 / 30.0},
        {"just below the lower edge", 24.999, 40, 5, 3, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto v = modSDMap::TransformValue(c.x, c.mean, c.sd, c.k);
        ASSERT_EQ(v.has_value(), c.expected.has_value());
        if (v) {
            EXPECT_NEAR(*v, *c.expected, 1e-12);
        }
    }
}

TEST(SDMapNames, ZColumnsAreWholeNumbersFromOneTo96) {
    // Surrounding blanks and a whole number written as 3.0 are accepted; a fraction, trailing
    // letters or a number outside the range gives no value rather than the nearest match.
    const std::pair<const char*, std::optional<int>> cases[] = {
        {"1", 1}, {"96", 96}, {" 3 ", 3}, {"3.0", 3}, {"0", std::nullopt}, {"97", std::nullopt},
        {"2.5", std::nullopt}, {"-1", std::nullopt}, {"three", std::nullopt}, {"", std::nullopt}, {"3x", std::nullopt},
    };
    for (const auto& [text, expected] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(modSDMap::ReadZColumns(text), expected);
    }
}

TEST(SDMapNames, ProposesInputNameWithSDMapWorkbookSuffix) {
    // The folder is dropped and only the last extension is replaced, with either slash as
    // separator. The dot in v1.2 belongs to a folder, so grid keeps its whole name.
    const std::pair<const char*, const char*> cases[] = {
        {"C:\\data\\farm.xls", "farm_SDMap.xlsx"},
        {"D:\\maps\\plot7 2004.xls", "plot7 2004_SDMap.xlsx"},
        {"D:\\x\\grid.csv", "grid_SDMap.xlsx"},
        {"/home/ann/fields/north.xlsx", "north_SDMap.xlsx"},
        {"/home/ann/v1.2/grid", "grid_SDMap.xlsx"},
        {"ab", "ab_SDMap.xlsx"},
        {"", "_SDMap.xlsx"},
    };
    for (const auto& [input, expected] : cases) {
        SCOPED_TRACE(input);
        EXPECT_EQ(modSDMap::ProposedOutputName(input), expected);
    }
}

TEST(SDMapNames, WorkbookNeverWrittenUnderCommaDelimitedName) {
    // Only a final .csv is swapped, in upper or lower case; map.csv.bak passes through unchanged.
    const std::pair<const char*, const char*> cases[] = {
        {"/t/map.csv", "/t/map.xlsx"}, {"/t/MAP.CSV", "/t/MAP.xlsx"}, {"/t/map.xlsx", "/t/map.xlsx"},
        {"/t/map.xls", "/t/map.xls"},  {"/t/map", "/t/map"},           {"/t/map.csv.bak", "/t/map.csv.bak"},
    };
    for (const auto& [output, expected] : cases) {
        SCOPED_TRACE(output);
        EXPECT_EQ(modSDMap::MapWorkbookPath(output), fs::path(expected));
    }
}

// Sample mean and standard deviation of the numbers of a year.
std::pair<double, double> MeanSD(const Grid& g, size_t year) {
    // Blank cells are left out of both the sum and the count, so a gap does not pull the mean
    // towards 0. The year must hold at least two numbers, since the deviation divides by n - 1.
    double sum = 0, n = 0;
    for (const auto& row : g.rows)
        if (row[year]) sum += *row[year], ++n;
    const double mean = sum / n;
    double ss = 0;
    for (const auto& row : g.rows)
        if (row[year]) ss += (*row[year] - mean) * (*row[year] - mean);
    // The first year of kTwoYears has mean 40 and squared deviations adding to 850, so this gives
    // sqrt(850 / 5), about 13.04.
    return {mean, std::sqrt(ss / (n - 1))};
}

class SDMapBuild : public ::testing::Test {
protected:
    // Has to stay declared before input and output, which are initialised from it.
    testsupport::TempDir dir;
    sheet::Application app;
    fs::path input = dir / "grid.xlsx";
    fs::path output = dir / "grid_SDMap.xlsx";

    // The active sheet of a saved map, read in an instance of its own.
    sheet::Worksheet Saved(const fs::path& path) {
        const sheet::Workbook book = reader.Workbooks().Open(path);
        EXPECT_TRUE(book) << book.Error();
        return book.ActiveSheet();
    }
    // A member and not a local of Saved, so the application stays alive while the test uses the
    // sheets it returned.
    sheet::Application reader;

    modSDMap::BuildOutcome Build(int n, double k, const fs::path& out) {
        return modSDMap::BuildSDMap(app, {input, out, n, k}, kQuiet);
    }
};

// Two years over six cells: an empty cell in a year whose band reaches below 0, a cell below
// the band, and a cell above it.
const Grid kTwoYears{{"Yld2019", "Yld2020"},
                     {{40, 10}, {45, 12}, {35, std::nullopt}, {60, 11}, {20, 30}, {40, 9}}};

// With n years the transformed columns start at column 9 + n, right after the year columns; the
// row average follows at 9 + 2n and the row deviation at 10 + 2n. Two years therefore give columns
// 11 and 12 (K, L), then 13 and 14 (M, N).
TEST_F(SDMapBuild, WritesTransformedColumnsAndRowFormulas) {
    sdmaptest::WriteGrid(input, kTwoYears);
    const auto out = Build(2, 1.0, output);
    ASSERT_TRUE(out.ok) << out.message;
    EXPECT_EQ(out.dataRows, 6);
    EXPECT_EQ(out.written, output);

    const sheet::Worksheet ws = Saved(output);
    EXPECT_EQ(ws.Name(), "Summary File");
    EXPECT_TRUE(ws.Parent().Sheets("MinMaxLatLong"));
    EXPECT_EQ(CellOf(ws, 1, 11), Variant("Trans_Yld2019"));
    EXPECT_EQ(CellOf(ws, 1, 12), Variant("Trans_Yld2020"));
    EXPECT_EQ(CellOf(ws, 1, 13), Variant("Average_TransData"));
    EXPECT_EQ(CellOf(ws, 1, 14), Variant("SD_TransData"));
    EXPECT_EQ(sdmaptest::FormulaOf(output, "M2"), "=AVERAGE(K2:L2)");
    EXPECT_EQ(sdmaptest::FormulaOf(output, "N7"), "=STDEV(K7:L7)");

    for (size_t y = 0; y < 2; ++y) {
        const auto [mean, sd] = MeanSD(kTwoYears, y);
        EXPECT_NEAR(out.yearMean[y], mean, 1e-12);
        EXPECT_NEAR(out.yearSD[y], sd, 1e-12);
        for (size_t i = 0; i < kTwoYears.rows.size(); ++i) {
            SCOPED_TRACE("year " + std::to_string(y + 1) + " row " + std::to_string(i + 2));
            const Variant got = CellOf(ws, int(i) + 2, int(11 + y));
            const auto x = kTwoYears.rows[i][y];
            // With k = 1 the band is 2 * sd wide. In the first year it runs from about 26.96 to
            // 53.04: 60 gives about 1.27 and is kept, while 20 lies below and must be blank. The
            // -1 only marks a blank source cell, which must stay blank too.
            const double v = x ? (*x - (mean - sd)) / (2 * sd) : -1;
            if (!x || v < 0) {
                EXPECT_TRUE(got.IsEmpty());
            } else {
                ASSERT_TRUE(got.IsNumber());
                EXPECT_NEAR(got.Number(), v, 1e-12);
            }
        }
    }
    // Row 4 has one transformed value (year 2 is empty): its average is that value, its SD undefined.
    EXPECT_NEAR(CellOf(ws, 4, 13).Number(), CellOf(ws, 4, 11).Number(), 1e-12);
    EXPECT_TRUE(CellOf(ws, 4, 14).IsError());
    // The input keeps its columns.
    EXPECT_EQ(CellOf(ws, 5, 9), Variant(60.0));
    EXPECT_EQ(CellOf(ws, 1, 8), Variant("Lat_Meter"));
}

TEST_F(SDMapBuild, EmptyYearCellStaysEmptyWhenTheBandReachesBelowZero) {
    // Year 2: mean 8, SD ~7.6, so mean - 3 SD < 0 and a 0 yield would land inside the band.
    sdmaptest::WriteGrid(input, {{"A", "B"}, {{40, 1}, {45, 2}, {35, std::nullopt}, {50, 20}, {38, 9}}});
    const auto out = Build(2, 3.0, output);
    ASSERT_TRUE(out.ok) << out.message;
    // Guards the premise: if the band began above 0, a blank taken for 0 would fall below it and
    // come out blank anyway, so the check on row 4 would prove nothing.
    ASSERT_LT(out.yearMean[1] - 3 * out.yearSD[1], 0);
    const sheet::Worksheet ws = Saved(output);
    EXPECT_TRUE(CellOf(ws, 4, 12).IsEmpty());
    EXPECT_TRUE(CellOf(ws, 3, 12).IsNumber());
    // A real 0 yield in the same band is transformed.
    EXPECT_GT(*modSDMap::TransformValue(0, out.yearMean[1], out.yearSD[1], 3.0), 0);
}

TEST_F(SDMapBuild, YearNamedByANumberIsNotCountedAsAValue) {
    sdmaptest::WriteGrid(input, {{"2019"}, {{10}, {20}, {30}}});
    // Confirms that the header text is really stored as a number. Were row 1 included in the
    // statistics, the mean would be 519.75 instead of 20.
    ASSERT_TRUE(sheet::Application().Workbooks().Open(input).ActiveSheet().Cells(1, 9).Value()->IsNumber());
    const auto out = Build(1, 1.0, output);
    ASSERT_TRUE(out.ok) << out.message;
    EXPECT_EQ(out.yearMean[0], 20.0);
    EXPECT_EQ(out.yearSD[0], 10.0);
    EXPECT_EQ(CellOf(Saved(output), 1, 10), Variant("Trans_2019"));
}

TEST_F(SDMapBuild, OneYearLeavesTheRowDeviationUndefined) {
    sdmaptest::WriteGrid(input, {{"Only"}, {{10}, {20}, {30}}});
    const auto out = Build(1, 3.0, output);
    ASSERT_TRUE(out.ok) << out.message;
    const sheet::Worksheet ws = Saved(output);
    EXPECT_EQ(CellOf(ws, 1, 10), Variant("Trans_Only"));
    EXPECT_EQ(sdmaptest::FormulaOf(output, "K2"), "=AVERAGE(J2:J2)");
    EXPECT_EQ(sdmaptest::FormulaOf(output, "L4"), "=STDEV(J4:J4)");
    for (int r = 2; r <= 4; ++r) {
        EXPECT_EQ(CellOf(ws, r, 11), CellOf(ws, r, 10));
        EXPECT_EQ(CellOf(ws, r, 12), Variant(sheet::CellError::Div0));
    }
}

TEST_F(SDMapBuild, FortyEightYearsPutTheAverageInColumnDA) {
    Grid g;
    // The years fill columns 9 to 56 and the transformed ones 57 to 104 (BE to CZ), so the average
    // lands in 105, just where the column letters change from CZ to DA.
    for (int y = 0; y < 48; ++y) g.years.push_back("Y" + std::to_string(y + 1));
    for (int i = 0; i < 3; ++i) {
        g.rows.emplace_back();
        for (int y = 0; y < 48; ++y) g.rows.back().push_back(10.0 * (i + 1) + y);
    }
    sdmaptest::WriteGrid(input, g);
    const auto out = Build(48, 1.0, output);
    ASSERT_TRUE(out.ok) << out.message;
    const sheet::Worksheet ws = Saved(output);
    EXPECT_EQ(CellOf(ws, 1, 105), Variant("Average_TransData"));
    EXPECT_EQ(sdmaptest::FormulaOf(output, "DA3"), "=AVERAGE(BE3:CZ3)");
    EXPECT_EQ(CellOf(ws, 1, 106), Variant("SD_TransData"));
}

TEST_F(SDMapBuild, CommaDelimitedInputAndOutputNameGiveAWorkbook) {
    testsupport::WriteFile(dir / "grid.csv",
                           "Row_No,Column_No,Longitude,Latitude,Long_Feet,Lat_Feet,Long_Meter,Lat_Meter,Y1\n"
                           "1,1,-96.6,44.2,25.00,25.00,7.62,7.62,10.000\n"
                           "1,2,-96.6,44.3,25.00,75.00,7.62,22.86,\n"
                           "2,1,-96.5,44.2,75.00,25.00,22.86,7.62,30.000\n");
    input = dir / "grid.csv";
    const auto out = Build(1, 1.0, dir / "map.csv");
    ASSERT_TRUE(out.ok) << out.message;
    EXPECT_EQ(out.written, dir / "map.xlsx");
    EXPECT_FALSE(fs::exists(dir / "map.csv"));
    EXPECT_EQ(sheet::DetectFormat(dir / "map.xlsx").value_or(0), sheet::xlWorkbookNormal);
    const sheet::Worksheet ws = Saved(dir / "map.xlsx");
    EXPECT_EQ(out.dataRows, 3);
    EXPECT_TRUE(CellOf(ws, 3, 10).IsEmpty());
    // The row ending in a comma has no Y1 value, so 10 and 30 give mean 20 and deviation
    // sqrt(200). The band starts near 5.86 and is about 28.28 wide, which puts 30 at about 0.854.
    EXPECT_NEAR(CellOf(ws, 4, 10).Number(), (30 - (20 - std::sqrt(200.0))) / (2 * std::sqrt(200.0)), 1e-12);
}

TEST_F(SDMapBuild, LeavesTheInputAsItWas) {
    sdmaptest::WriteGrid(input, kTwoYears);
    const std::string before = testsupport::ReadFile(input);
    ASSERT_TRUE(Build(2, 3.0, output).ok);
    EXPECT_EQ(testsupport::ReadFile(input), before);
}

TEST_F(SDMapBuild, FailureNamesTheStepAndWritesNothing) {
    struct Case {
        const char* name;
        Grid grid;
        int n;
        fs::path output;  // empty: the fixture's output
        const char* step;
        const char* fault;
        long dataRows;
    };
    // A dataRows of -1 means that the build stopped before the rows were counted. Using the input
    // as output is caught that early although its message names the saving step, while a missing
    // output folder only shows up once 2 rows have been counted. An empty fault text matches any
    // message.
    const Case cases[] = {
        {"all values equal", {{"A", "B"}, {{1, 5}, {2, 5}, {3, 5}}}, 2, {},
         "Calculating average and SD for each year failed", "column J (\"B\") of grid.xlsx are all equal", 3},
        {"one number in a year", {{"A"}, {{7}, {std::nullopt}, {std::nullopt}}}, 1, {},
         "Calculating average and SD for each year failed", "fewer than two numbers", 3},
        {"no number in a year", {{"A", "B"}, {{1, std::nullopt}, {2, std::nullopt}}}, 2, {},
         "Calculating average and SD for each year failed", "column J (\"B\") of grid.xlsx holds no numbers", 2},
        {"more Z columns than the input has", {{"A", "B"}, {{1, 2}, {3, 4}}}, 3, {},
         "Reading the number of Z columns failed", "grid.xlsx has 2 columns right of column 8", 2},
        {"header row only", {{"A"}, {}}, 1, {}, "Counting the data rows failed", "holds no data rows", -1},
        {"output folder missing", {{"A"}, {{1}, {2}}}, 1, "/nonexistent-folder/map.xlsx",
         "Saving the map workbook failed", "", 2},
        {"output is the input", {{"A"}, {{1}, {2}}}, 1, "grid.xlsx", "Saving the map workbook failed",
         "is the input workbook", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sdmaptest::WriteGrid(input, c.grid);
        const std::string before = testsupport::ReadFile(input);
        // An older map stands at the fixture's output path, so a failed build that deleted or
        // replaced it on the way would be noticed.
        testsupport::WriteFile(output, "earlier map");
        // An empty path means the fixture's output, an absolute one is used as given, and a
        // relative one is placed in the test folder, which makes grid.xlsx the input itself.
        const fs::path out = c.output.empty() ? output : c.output.is_absolute() ? c.output : dir / c.output;
        const auto result = Build(c.n, 3.0, out);
        EXPECT_FALSE(result.ok);
        EXPECT_EQ(result.message.rfind(c.step, 0), 0u) << result.message;
        EXPECT_NE(result.message.find(c.fault), std::string::npos) << result.message;
        EXPECT_EQ(result.dataRows, c.dataRows);
        EXPECT_EQ(testsupport::ReadFile(output), "earlier map");
        EXPECT_EQ(testsupport::ReadFile(input), before);
        // Each failure has to close what it opened; a workbook left in app would also be carried
        // into the next case.
        EXPECT_EQ(app.Workbooks().Count(), 0);
    }
}

TEST_F(SDMapBuild, TextInAYearCellStopsTheTransform) {
    sdmaptest::WriteGrid(input, kTwoYears);
    {
        sheet::Application editor;
        const sheet::Workbook book = editor.Workbooks().Open(input);
        book.ActiveSheet().Cells(5, 10).SetValue("n/a");
        book.Save();
    }
    const auto out = Build(2, 3.0, output);
    EXPECT_FALSE(out.ok);
    // The statistics step passes, and the text is only reported when the transform of the second
    // year reaches it. That year is column 10, hence J5.
    EXPECT_EQ(out.message, "Calculate transform value for column 2 failed: cell J5 of grid.xlsx holds \"n/a\", which is "
                           "not a number.");
    EXPECT_FALSE(fs::exists(output));
}

TEST_F(SDMapBuild, MissingInputFailsAtOpening) {
    const auto out = Build(1, 3.0, output);
    EXPECT_FALSE(out.ok);
    EXPECT_EQ(out.message.rfind("Opening the input workbook failed: ", 0), 0u) << out.message;
    EXPECT_NE(out.message.find("grid.xlsx"), std::string::npos);
}

TEST_F(SDMapBuild, ReportsEveryStepInOrder) {
    sdmaptest::WriteGrid(input, kTwoYears);
    std::vector<std::string> steps;
    modSDMap::BuildSDMap(app, {input, output, 2, 3.0}, [&](const std::string& s, long, long) {
        // Consecutive reports of the same step count once. Comparing with the last entry alone
        // keeps a step that comes back later, which is why Ready is expected twice.
        if (steps.empty() || steps.back() != s) steps.push_back(s);
    });
    const std::vector<std::string> expected = {
        "Calculating average and SD for each year", "Calculate transform value for column 1",
        "Calculate transform value for column 2",   "Ready",
        "Calculating average and SD for transform data", "Ready"};
    EXPECT_EQ(steps, expected);
}

TEST_F(SDMapBuild, AnEmptyProgressCallbackIsAllowedAndGivesTheSameMap) {
    sdmaptest::WriteGrid(input, kTwoYears);
    const fs::path quiet = dir / "quiet_SDMap.xlsx";
    const auto shown = Build(2, 3.0, output);
    const auto out = modSDMap::BuildSDMap(app, {input, quiet, 2, 3.0}, {});
    ASSERT_TRUE(shown.ok) << shown.message;
    ASSERT_TRUE(out.ok) << out.message;
    EXPECT_EQ(out.yearMean, shown.yearMean);
    EXPECT_EQ(out.yearSD, shown.yearSD);
    const sheet::Worksheet a = Saved(output), b = Saved(quiet);
    for (int32_t row = 1; row <= 7; ++row)
        for (int32_t column = 9; column <= 14; ++column)
            EXPECT_EQ(CellOf(a, row, column), CellOf(b, row, column)) << row << "," << column;
}

TEST(SDMapScratch, MadeOnceWithItsTwoSheets) {
    testsupport::TempDir dir;
    sheet::Application app;
    ASSERT_TRUE(modSDMap::EnsureSDScratchWorkbook(app, dir.path()).ok);
    const fs::path path = dir / "SDMapFile.xlsx";
    {
        sheet::Application reader;
        const sheet::Workbook book = reader.Workbooks().Open(path);
        ASSERT_TRUE(book) << book.Error();
        EXPECT_EQ(book.Sheets(1).Name(), "SD Mapping");
        EXPECT_EQ(book.Sheets(2).Name(), "Meta Data");
    }
    EXPECT_EQ(app.Workbooks().Count(), 0);
    // Plain text takes the place of the workbook, so a second call that rebuilt the file would be
    // noticed.
    testsupport::WriteFile(path, "kept");
    ASSERT_TRUE(modSDMap::EnsureSDScratchWorkbook(app, dir.path()).ok);
    EXPECT_EQ(testsupport::ReadFile(path), "kept");

    const auto refused = modSDMap::EnsureSDScratchWorkbook(app, {});
    EXPECT_FALSE(refused.ok);
    EXPECT_EQ(refused.message, "Making the scratch workbook failed: the scratch folder cannot be created.");
}

TEST_F(SDMapBuild, OpeningFormatsTheWholeTransformedBlockAndSavesIt) {
    sdmaptest::WriteGrid(input, kTwoYears);
    ASSERT_TRUE(Build(2, 1.0, output).ok);
    sheet::Application viewer;
    const auto out = modSDMap::OpenSDMapping(viewer, output, 2);
    ASSERT_TRUE(out.ok) << out.message;
    EXPECT_TRUE(viewer.ActiveWorkbook().Saved());

    const sheet::Worksheet ws = Saved(output);
    EXPECT_TRUE(ws.Cells(1, 1).Font().Bold());
    EXPECT_EQ(ws.Cells(1, 3).HorizontalAlignment(), sheet::xlCenter);
    // The first transformed column has empty cells; the rows below them are formatted too.
    for (int r : {2, 4, 7})
        for (int c : {11, 12, 13, 14}) {
            SCOPED_TRACE("row " + std::to_string(r) + " column " + std::to_string(c));
            EXPECT_EQ(ws.Cells(r, c).NumberFormat().value_or(""), "0.00");
            EXPECT_EQ(ws.Cells(r, c).HorizontalAlignment(), sheet::xlCenter);
        }
    // These cells lie just outside the block: column 10 is the last untransformed year, and row 8
    // is below the last data row.
    EXPECT_NE(ws.Cells(2, 10).NumberFormat().value_or(""), "0.00");
    EXPECT_NE(ws.Cells(8, 11).NumberFormat().value_or(""), "0.00");
}

TEST(SDMapOpening, RefusesAMissingOrUnsuitableMap) {
    testsupport::TempDir dir;
    sheet::Application app;
    // The .csv name is turned into .xlsx before the lookup, so the message names none.xlsx.
    const auto missing = modSDMap::OpenSDMapping(app, dir / "none.csv", 2);
    EXPECT_FALSE(missing.ok);
    EXPECT_EQ(missing.message, "Opening the map workbook failed: the map workbook " + (dir / "none.xlsx").string() +
                                   " does not exist; make the map first.");

    sdmaptest::WriteGrid(dir / "grid.xlsx", kTwoYears);
    const auto notMap = modSDMap::OpenSDMapping(app, dir / "grid.xlsx", 2);
    EXPECT_FALSE(notMap.ok);
    EXPECT_NE(notMap.message.find("has no transformed columns for 2 Z columns"), std::string::npos) << notMap.message;
}

}  // namespace
