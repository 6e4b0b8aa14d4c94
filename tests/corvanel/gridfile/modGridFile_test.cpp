/*
 * Checks how an extent and spacings become a grid and how points are sorted into its cells.
 * ComputeGridGeometry turns degrees and feet into counts, BinningFor derives the scale for IndexEW
 * and IndexNS, and AccumulatePoints reads a text file of points through such a scale into counts
 * and means per cell. The remaining tests cover the text around this: prepared lines, export
 * names, the list of cell centres and the replacing write. Expected values are mostly worked out
 * by hand, so a change in rounding or cell order shows as a definite wrong number. Tests that
 * write files use temporary folders.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "TestSupport.h"
#include "platform/files/StagingNames.h"
#include "corvanel/gridfile/modGridFile.h"

using namespace modGridFile;

namespace {

// A grid of 0..10 degrees east-west and 0..4 north-south with one cell per degree: the index
// of a point is its distance from the edge in degrees + 1, so cases are computed by hand.
Binning DegreeGrid() { return {{0, 10, 0, 4}, 10, 4, 11, 5}; }

// Runs points given as text through the real file reader. The folder object ends with this call,
// so the returned outcome has to hold its results itself.
BinOutcome BinText(const std::string& text, int zColumns, const Binning& binning) {
    testsupport::TempDir dir;
    testsupport::WriteFile(dir / "points.csv", text);
    return AccumulatePoints(dir / "points.csv", zColumns, binning);
}

}  // namespace

TEST(GridGeometry, FeetPerDegreeAtFortyDegrees) {
    // The scale is taken at the middle latitude, (39.99 + 40.01) / 2 = 40. There a degree of
    // longitude is about 0.77 of a degree of latitude in feet, so exchanging the two factors could
    // not pass.
    const auto out = ComputeGridGeometry({-96.01, -96, 39.99, 40.01}, 30, 30);
    ASSERT_TRUE(out.ok) << out.message;
    EXPECT_NEAR(out.grid.feetPerDegreeLong, 280178.3394, 1e-3);
    EXPECT_NEAR(out.grid.feetPerDegreeLat, 364315.6063, 1e-3);
    EXPECT_DOUBLE_EQ(out.grid.midLatitude, 40);
}

TEST(GridGeometry, CountsAreExtentOverSpacingPlusOneRoundedHalfToEven) {
    const double fpdLong = 280178.3394, fpdLat = 364315.6063;  // at latitude 40
    struct Case {
        const char* name;
        double spacingsEW, spacingsNS;  // extent width and height in spacings of 100 ft
        int ew, ns;
    };
    const Case cases[] = {
        {"one spacing each way gives 2 x 2", 1, 1, 2, 2},
        {"1.4 spacings round down", 1.4, 3, 2, 4},
        {"1.6 spacings round up", 1.6, 3.4, 3, 4},
        {"a thin strip of one row", 10, 0.2, 11, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The extent is laid evenly about latitude 40 because the two factors above hold only
        // there; 3.4 spacings reach 170 ft to each side.
        const double halfLat = c.spacingsNS * 100 / fpdLat / 2;
        const Extent extent{-96, -96 + c.spacingsEW * 100 / fpdLong, 40 - halfLat, 40 + halfLat};
        const auto out = ComputeGridGeometry(extent, 100, 100);
        ASSERT_TRUE(out.ok) << out.message;
        // The unrounded count is kept beside the whole one because binning scales by it.
        EXPECT_NEAR(out.grid.ewCountExact, c.spacingsEW + 1, 1e-6);
        EXPECT_NEAR(out.grid.nsCountExact, c.spacingsNS + 1, 1e-6);
        EXPECT_EQ(out.grid.ewCount, c.ew);
        EXPECT_EQ(out.grid.nsCount, c.ns);
        EXPECT_EQ(out.grid.cellCount, long(c.ew) * c.ns);
    }
}

TEST(GridGeometry, RefusesGridsItCannotHold) {
    struct Case {
        const char* name;
        Extent extent;
        double ew, ns;
        const char* mentions = nullptr;  // what the message must name
    };
    // At 100 ft a square degree near latitude 40 needs roughly 2,800 x 3,600 cells, about 10
    // million. Neither side passes 32767, so it is the product that has to be held against the
    // 1,048,576 rows of a worksheet.
    const Case cases[] = {
        {"minimum longitude equal to maximum", {-96, -96, 40, 41}, 30, 30},
        {"minimum latitude above maximum", {-96, -95, 41, 40}, 30, 30},
        {"spacing of 0", {-96, -95, 40, 41}, 0, 30},
        {"negative spacing", {-96, -95, 40, 41}, 30, -1},
        {"more than 32767 cells east-west", {-96, -95, 40, 40.0001}, 1, 1000},
        {"more than a worksheet of rows", {-96, -95, 40, 41}, 100, 100},
        {"metre coordinates taken for degrees", {500000, 500300, 4600000, 4600300}, 30, 30, "latitude 4600150"},
        {"latitudes near the pole", {-96, -95, 87, 88}, 30, 30, "latitude 87.5"},
        {"latitudes beyond any number of feet", {-96, -95, 1e200, 1e201}, 30, 30, "latitude"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto out = ComputeGridGeometry(c.extent, c.ew, c.ns);
        EXPECT_FALSE(out.ok);
        EXPECT_FALSE(out.message.empty());
        // The latitude named is the middle one: 4600150 for 4600000 to 4600300, 87.5 for 87 to 88.
        // The case at 1e200 expects just the word, which leaves open how such a number is printed.
        if (c.mentions) {
            EXPECT_NE(out.message.find(c.mentions), std::string::npos) << out.message;
        }
    }
}

TEST(GridGeometry, MeterSpacingsBecomeFeetAndCentreOffsetsMeters) {
    EXPECT_DOUBLE_EQ(SpacingInFeet(10, true), 32.80833);
    EXPECT_DOUBLE_EQ(SpacingInFeet(10, false), 10);
    const auto out = ComputeGridGeometry({-96.01, -96, 39.99, 40.01}, SpacingInFeet(10, true), SpacingInFeet(10, true));
    ASSERT_TRUE(out.ok) << out.message;
    // Cell 1 is centred on the edge itself, so cell (2,3) lies one spacing east and two north.
    const CellCentre second = CentreOfCell(out.grid, 2, 3);
    EXPECT_NEAR(second.eastFeet, 32.80833, 1e-6);
    EXPECT_NEAR(second.northFeet, 2 * 32.80833, 1e-6);
    // Two factors are in play: 10 m becomes 32.80833 ft, but offsets go back to metres by 3.2808,
    // so this centre is reported at about 10.0001 m. One factor for both ways would miss the
    // tolerance.
    EXPECT_NEAR(second.eastMeter, 32.80833 / 3.2808, 1e-6);
    EXPECT_NEAR(second.northMeter, 2 * 32.80833 / 3.2808, 1e-6);
}

// A centre fed back into the index functions must return its own cell, which ties CentreOfCell and
// BinningFor to the same scale. The extent is about 48.6 spacings high, giving 49.6 and so 50
// rows: the last centre lies beyond the northern edge and must still index to 50.
TEST(GridGeometry, ReportedCentreOfEveryCellLiesInThatCell) {
    const auto out = ComputeGridGeometry({-93.2785, -93.2705, 41.5340, 41.5400}, 60, 45);
    ASSERT_TRUE(out.ok) << out.message;
    const Binning binning = BinningFor(out.grid);
    const CellCentre first = CentreOfCell(out.grid, 1, 1);
    EXPECT_DOUBLE_EQ(first.longitude, -93.2785);
    EXPECT_DOUBLE_EQ(first.latitude, 41.5340);
    EXPECT_EQ(first.eastFeet, 0);
    for (int a = 1; a <= out.grid.ewCount; ++a)
        for (int b = 1; b <= out.grid.nsCount; ++b) {
            const CellCentre c = CentreOfCell(out.grid, a, b);
            // ASSERT ends the test at the first wrong cell, so one scaling error does not print a
            // message for each cell of the grid.
            ASSERT_EQ(IndexEW(binning, c.longitude), a) << a << "," << b;
            ASSERT_EQ(IndexNS(binning, c.latitude), b) << a << "," << b;
            ASSERT_NEAR(c.eastFeet, (a - 1) * 60.0, 1e-6);
            ASSERT_NEAR(c.northFeet, (b - 1) * 45.0, 1e-6);
        }
}

TEST(Binning, IndexesRoundHalfToEvenAndStayInsideTheGrid) {
    struct Case {
        const char* name;
        Binning binning;
        double longitude;
        int index;
    };
    // At the eastern edge the index comes to 10.6 + 1 = 11.6 and would round to 12, one column
    // more than the grid has, so it must be held at 11.
    const Binning wide{{0, 10, 0, 4}, 10.6, 4, 11, 5};   // whole count below the exact count
    // Here 0.95 x 33.33 + 1 = 32.67 rounds to 33, whereas scaling by the whole count less one
    // would give 0.95 x 33 + 1 = 32.35 and column 32.
    const Binning thirty{{0, 1, 0, 1}, 1000.0 / 30, 1, 34, 2};  // 1000 ft at 30 ft: 34.33 nodes
    const Case cases[] = {
        {"western edge gives 1", DegreeGrid(), 0, 1},
        {"0.4 east gives 1.4, so 1", DegreeGrid(), 0.4, 1},
        {"exactly 2.5 gives 2", DegreeGrid(), 1.5, 2},
        {"exactly 3.5 gives 4", DegreeGrid(), 2.5, 4},
        {"eastern edge gives the east-west count", DegreeGrid(), 10, 11},
        {"eastern edge clamped to the whole count", wide, 10, 11},
        {"95 % across 34.33 nodes gives 33", thirty, 0.95, 33},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(IndexEW(c.binning, c.longitude), c.index);
    }
    EXPECT_EQ(IndexNS(DegreeGrid(), 4), 5);
    EXPECT_EQ(IndexNS(DegreeGrid(), 0), 1);
    // Numbers run north within a column before moving east: (2 - 1) x 4 + 3 = 7, the third
    // argument being the north-south count.
    EXPECT_EQ(CellNumber(2, 3, 4), 7);
}

TEST(Binning, AGridOfUnroundedCountPlacesPointsWhereItsCentresLie) {
    // 1000 ft at 30 ft spacing: 34.33 nodes, 34 cells. A point 95 % of the way east lies
    // 0.95 x 33.33 = 31.67 spacings from the western edge, nearest to node 33.
    const double fpdLong = 280178.3394;
    const auto out = ComputeGridGeometry({-96, -96 + 1000 / fpdLong, 39.999, 40.001}, 30, 30);
    ASSERT_TRUE(out.ok) << out.message;
    EXPECT_NEAR(out.grid.ewCountExact, 34.333, 1e-3);
    ASSERT_EQ(out.grid.ewCount, 34);
    const double lon = -96 + 0.95 * 1000 / fpdLong;
    EXPECT_EQ(IndexEW(BinningFor(out.grid), lon), 33);
    // Passing the grid's own counts must not switch the scale from the exact count to the whole
    // one.
    EXPECT_EQ(IndexEW(BinningFor(out.grid, 34, out.grid.nsCount), lon), 33);
    // With a count of 30 the eastern edge has to land in column 30, though the grid itself goes on
    // to 34.
    EXPECT_EQ(IndexEW(BinningFor(out.grid, 30, out.grid.nsCount), -96 + 1000 / fpdLong), 30);
}

TEST(Binning, CountsAndMeansPerCellFromHandComputedPoints) {
    // Cells: (1,1) is cell 1, (2,1) cell 6, (11,5) cell 55.
    const std::string points =
        "0,0,10,1\n"          // cell 1
        "0.4,0.4,20,-999\n"   // cell 1; Z2 missing
        "1,0,5,7\n"           // cell 6
        "1.5,0.2,-998.5,3\n"  // 2.5 -> index 2, cell 6; -998.5 counts
        "10,4,1,1\n"          // north-east corner: cell 55
        "10.0000001,2,9,9\n"  // a hair east of the grid
        "-999,-999,9,9\n"     // blank longitude and latitude
        "5,-0.0000001,9,9\n"; // a hair south
    // The edges belong to the grid but nothing beyond them does: 10.0000001 would still round to
    // index 11, so the decision has to rest on the coordinate and not on the index. Blank
    // coordinates count as outside, not as malformed.
    const auto out = BinText(points, 2, DegreeGrid());
    ASSERT_TRUE(out.ok) << out.message;
    EXPECT_EQ(out.lines, 8);
    EXPECT_EQ(out.binned, 5);
    EXPECT_EQ(out.outside, 3);
    EXPECT_EQ(out.malformed, 0);
    EXPECT_EQ(out.stats.cells(), 55);
    EXPECT_EQ(out.stats.Count(1, 1), 2u);
    EXPECT_DOUBLE_EQ(out.stats.Mean(1, 1), 15);
    // A missing Z2 drops that one value and not the point, so cell 1 holds two values of Z1 and
    // one of Z2.
    EXPECT_EQ(out.stats.Count(1, 2), 1u);
    EXPECT_DOUBLE_EQ(out.stats.Mean(1, 2), 1);
    // -998.5 lies close to the mark for a missing value but is data, so the sum is -993.5.
    EXPECT_EQ(out.stats.Count(6, 1), 2u);
    EXPECT_DOUBLE_EQ(out.stats.Sum(6, 1), 5 - 998.5);
    EXPECT_DOUBLE_EQ(out.stats.Mean(6, 2), 5);
    EXPECT_EQ(out.stats.Count(55, 1), 1u);
    EXPECT_EQ(out.stats.Count(2, 1), 0u);
}

TEST(Binning, MalformedLinesAreCountedAndSkipped) {
    const std::string points =
        "1,1,5\n"
        "2,2\n"              // too few fields
        "3,x,5\n"            // a field that is no number
        "\n"                 // empty line
        "4,1,,\n"            // empty Z field
        "1,1,7,99,text\r\n"  // further fields are ignored; CRLF line end
        " 2 ,1, .5 \n"       // print-form numbers with blanks
        "3,1,1";             // last line without a line end
    const auto out = BinText(points, 1, DegreeGrid());
    ASSERT_TRUE(out.ok) << out.message;
    // The empty line and the last one without a line end count too; 4 malformed and 4 binned
    // account for all 8.
    EXPECT_EQ(out.lines, 8);
    EXPECT_EQ(out.malformed, 4);
    EXPECT_EQ(out.binned, 4);
    // One degree from each edge is index 2 both ways. The values 5 and 7, the latter from the CRLF
    // line with further fields, average to 6.
    const long cell = CellNumber(2, 2, 5);
    EXPECT_EQ(out.stats.Count(cell, 1), 2u);
    EXPECT_DOUBLE_EQ(out.stats.Mean(cell, 1), 6);
    EXPECT_DOUBLE_EQ(out.stats.Sum(CellNumber(3, 2, 5), 1), 0.5);
}

TEST(Binning, TenZColumnsReadTwelveFieldsAndLongLinesCrossBufferEnds) {
    std::string points;
    // Each line is 51 bytes, about 10 MB in all, so a reader working in blocks must join lines cut
    // at a block's end. As 51 is odd, the cut moves through the line for blocks of a power of two.
    for (int i = 0; i < 200000; ++i) points += "5.000000000000,2.000000000000,1,2,3,4,5,6,7,8,9,10\n";
    const auto out = BinText(points, 10, DegreeGrid());
    ASSERT_TRUE(out.ok) << out.message;
    EXPECT_EQ(out.malformed, 0);
    const long cell = CellNumber(6, 3, 5);
    // Column k holds the value k, so a field lost or shifted at a cut changes a count or a mean.
    for (int k = 1; k <= 10; ++k) {
        EXPECT_EQ(out.stats.Count(cell, k), 200000u);
        EXPECT_DOUBLE_EQ(out.stats.Mean(cell, k), k);
    }
}

TEST(Binning, RefusesAMissingFileAndZCountsOutsideOneToTen) {
    testsupport::TempDir dir;
    const auto missing = AccumulatePoints(dir / "none.csv", 1, DegreeGrid());
    EXPECT_FALSE(missing.ok);
    EXPECT_NE(missing.message.find("none.csv"), std::string::npos);
    // This file exists, so the refusals below cannot come from a missing input.
    testsupport::WriteFile(dir / "p.csv", "1,1,1\n");
    EXPECT_FALSE(AccumulatePoints(dir / "p.csv", 0, DegreeGrid()).ok);
    EXPECT_FALSE(AccumulatePoints(dir / "p.csv", 11, DegreeGrid()).ok);
}

TEST(PreparedFile, KeepsFullPrecisionAndMarksBlanks) {
    std::string out;
    PreparedField lon{false, true, -93.27720412345678, ""}, lat{false, true, 41.5, ""};
    // A default field is written as -999. The comma inside the text becomes a blank, because it
    // would otherwise split the field in two when the line is read.
    PreparedField blank{}, text{false, false, 0, "n/a, none"};
    AppendPreparedLine(out, {lon, lat, blank});
    AppendPreparedLine(out, {lon, lat, text});
    EXPECT_EQ(out, "-93.27720412345678,41.5,-999\n-93.27720412345678,41.5,n/a  none\n");
    // Read back, the first line is a point without a Z value: it is binned, yet no cell's count
    // rises. The second fails on its text.
    const auto binned = BinText(out, 1, {{-94, -93, 41, 42}, 1, 1, 2, 2});
    EXPECT_EQ(binned.binned, 1);  // a point whose only Z value is missing
    EXPECT_EQ(binned.malformed, 1);
    for (long cell = 1; cell <= 4; ++cell) EXPECT_EQ(binned.stats.Count(cell, 1), 0u);
}

TEST(ExportName, TrimsTheNameAndReplacesItsExtension) {
    struct Case {
        std::string grid, extension, expected;
    };
    // Only the last extension is replaced, so field.2012.xlsx keeps its .2012, and a name without
    // one has it appended.
    const Case cases[] = {
        {"/data/grid.xlsx", ".dbf", "/data/grid.dbf"},
        {"/data/grid.xls ", ".csv", "/data/grid.csv"},
        {"  /data/field.2012.xlsx", ".dbf", "/data/field.2012.dbf"},
        {"/data/grid", ".csv", "/data/grid.csv"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.grid);
        EXPECT_EQ(ExportName(c.grid, c.extension).string(), c.expected);
    }
}

TEST(GridCentreFile, OneLinePerCellInCellNumberOrderWithTheCentresTheSheetTakes) {
    const double fpdLong = 280178.3394, fpdLat = 364315.6063;
    const double halfLat = 2 * 100 / fpdLat / 2;
    // The extent is 1 spacing wide and 2 high, hence 2 x 3 cells. Half the height is 100 ft or
    // 0.00027449 degrees, which puts the southern edge at 39.99972551.
    const auto out = ComputeGridGeometry({-96, -96 + 100 / fpdLong, 40 - halfLat, 40 + halfLat}, 100, 100);
    ASSERT_TRUE(out.ok) << out.message;
    ASSERT_EQ(out.grid.ewCount, 2);
    ASSERT_EQ(out.grid.nsCount, 3);
    testsupport::TempDir dir;
    ASSERT_TRUE(WriteGridCentreFile(out.grid, dir / "centres.csv").ok);
    const std::string text = testsupport::ReadFile(dir / "centres.csv");
    std::vector<std::string> lines;
    // Only text closed by CRLF becomes a line here, so the count of six checks the line ends as
    // well and leaves no room for a header.
    for (size_t start = 0, end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
        lines.push_back(text.substr(start, end - start));
    ASSERT_EQ(lines.size(), 6u);
    // The north-south index runs fastest, as in CellNumber, so a line's place in the file is its
    // cell number.
    const char* indexes[] = {" 1 , 1 ,", " 1 , 2 ,", " 1 , 3 ,", " 2 , 1 ,", " 2 , 2 ,", " 2 , 3 ,"};
    for (size_t i = 0; i < 6; ++i) EXPECT_EQ(lines[i].rfind(indexes[i], 0), 0u) << lines[i];
    EXPECT_EQ(lines[0].rfind(" 1 , 1 ,-96 , 39.99972551", 0), 0u) << lines[0];
    // Cell (1,1) is the origin of the offsets, so all four are 0; the expected tail is 16
    // characters long.
    EXPECT_EQ(lines[0].substr(lines[0].size() - 16), ", 0 , 0 , 0 , 0 ") << lines[0];
    // The expected value takes the same rounding and print form as the file, or the text search
    // could miss on the last digits.
    const CellCentre last = RoundedCentre(CentreOfCell(out.grid, 2, 3));
    EXPECT_NE(lines[5].find(forms::PrintForm(last.eastFeet)), std::string::npos);
    EXPECT_NEAR(last.northMeter, 200 / 3.2808, 1e-9);
}

// A link left under the temporary name is removed, never written through.
TEST(WriteFileReplacing, NeverWritesThroughALinkUnderItsTemporaryName) {
    testsupport::TempDir dir, elsewhere;
    testsupport::WriteFile(elsewhere / "notes.txt", "someone else's file");
    // The temporary name follows from the target's name, so the link can be planted exactly where
    // the write will stage its output.
    const std::filesystem::path staging = files::StagingName(files::Staging::Output, dir / "grid.csv");
    std::filesystem::create_symlink(elsewhere / "notes.txt", staging);
    testsupport::WriteFile(dir / "grid.csv", "older");
    ASSERT_TRUE(WriteFileReplacing(dir / "grid.csv", "1,2\n").ok);
    EXPECT_TRUE(testsupport::ReadFile(elsewhere / "notes.txt") == "someone else's file") << "written through the link";
    // A planted link renamed into place would also read back the new content, so the target must
    // be shown to be a file of its own.
    EXPECT_FALSE(std::filesystem::is_symlink(dir / "grid.csv"));
    EXPECT_EQ(testsupport::ReadFile(dir / "grid.csv"), "1,2\n");
    // symlink_status looks at the name without following it, so a leftover link is noticed even if
    // it points nowhere.
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(staging)));
}
