/*
 * Takes the chart code through its stages: counting records and reading column names, finding
 * extents, splitting Z into five classes, fitting a view to the picture and drawing circles. The
 * reading tests feed it small files in a temporary folder and expect the same faults from each
 * stage that reads them. The class and view tests work on plain numbers, and the drawing tests
 * join the stages by scanning pixels of a 600 by 600 image.
 */
#include "corvanel/maps/modChart.h"

#include <gtest/gtest.h>

#include <QImage>
#include <cerrno>
#include <cmath>
#include <random>

#include "TestSupport.h"
#include "corvanel/common/modGeodesy.h"

namespace {

using testsupport::TempDir;
using testsupport::WriteFile;

// Pairs fill the array in order, so there must be no more than five of them, one for each class.
std::array<modChart::ChartRange, 5> Ranges(std::initializer_list<std::pair<double, double>> bounds) {
    std::array<modChart::ChartRange, 5> ranges;
    int k = 0;
    for (auto [low, high] : bounds) ranges[k++] = {low, high};
    return ranges;
}

TEST(ChartReading, CountsRecordsAndTakesColumnNamesWithoutQuotes) {
    struct Case {
        const char* name;
        std::string content;
        long long rows;
        std::array<std::string, 3> names = {"X", "Y", "Z"};
    };
    // Fields are read as one stream, three for the names and then three for each record, wherever
    // the lines break. In the fourth case Z stands on the second line and still completes the
    // names; 1, 2, 3 then form a record across two lines and 4, 5, 6 the next. The byte order mark
    // has to go before quotes are looked for, or the first name would keep its quotes.
    const Case cases[] = {
        {"one record a line", "X,Y,Z\n1,2,3\n4,5,6\n", 2},
        {"quoted names and CRLF", "\"Long\", \"Lat, N\",\"Yield\"\r\n1,2,3\r\n", 1, {"Long", "Lat, N", "Yield"}},
        {"byte order mark before quoted names", "\xEF\xBB\xBF\"Lon\",\"Lat\",\"Z\"\n1,2,3\n", 1, {"Lon", "Lat", "Z"}},
        {"commas and line ends both end a field", "X,Y\nZ,1,2\n3\n4,5,6\n", 2},
        {"blank lines are skipped", "X,Y,Z\n\n1,2,3\n\n", 1},
        {"blanks around fields", " X , Y ,Z\n 1 , 2,3 \n", 1},
        {"header only", "X,Y,Z\n", 0},
    };
    TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFile(dir / "points.csv", c.content);
        const modChart::CountOutcome counted = modChart::CountChartRows(dir / "points.csv");
        EXPECT_TRUE(counted.ok) << counted.message;
        // A file with nothing but names counts as a success with 0 rows here. It is the search for
        // extents that rejects it.
        EXPECT_EQ(counted.rows, c.rows);
        EXPECT_EQ(counted.names, c.names);
    }
}

TEST(ChartReading, FailsOnCutShortOrNonNumericInput) {
    struct Case {
        const char* name;
        std::string content;
        std::string message;
    };
    const Case cases[] = {
        {"empty file", "", "points.csv is empty."},
        {"header cut short", "X,Y\n", "points.csv ends inside its column names."},
        {"last record with two fields", "X,Y,Z\n1,2,3\n4,5\n",
         "The last record of points.csv (line 3) has 2 of its 3 fields."},
        {"text where a number belongs", "X,Y,Z\n1,2,3\n4,abc,6\n",
         "Line 3 of points.csv holds \"abc\" where a number was expected."},
        {"empty field", "X,Y,Z\n1,,3\n", "Line 2 of points.csv holds \"\" where a number was expected."},
        {"last record before blank lines", "X,Y,Z\n1,2,3\n4,5\n\n\n",
         "The last record of points.csv (line 3) has 2 of its 3 fields."},
        {"last record over two lines", "X,Y,Z\n1,2,3\n4\n\n5\n",
         "The last record of points.csv (line 3) has 2 of its 3 fields."},
        {"a long text where a number belongs", "X,Y,Z\n1,2," + std::string(300, 'y') + "\n",
         "Line 2 of points.csv holds \"" + std::string(40, 'y') + "...\" where a number was expected."},
        {"a UTF-16 file", std::string("\xFF\xFEX\0,\0Y\0,\0Z\0\n\0", 14),
         "points.csv is not a comma-delimited text file: line 1 holds bytes that are not text."},
        {"control bytes after good records", "X,Y,Z\n1,2,3\n4,5,\x01\x02\n",
         "points.csv is not a comma-delimited text file: line 3 holds bytes that are not text."},
    };
    TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFile(dir / "points.csv", c.content);
        const modChart::CountOutcome counted = modChart::CountChartRows(dir / "points.csv");
        EXPECT_FALSE(counted.ok);
        EXPECT_EQ(counted.message, c.message);
        // Extents are found by reading the same file, so whatever stops the count has to stop this
        // too.
        EXPECT_FALSE(modChart::FindChartExtents(dir / "points.csv").ok);
    }
    std::filesystem::create_directory(dir / "folder.csv");
    // On some systems a folder opens like a file and fails only when read, so it needs a message
    // of its own.
    EXPECT_EQ(modChart::CountChartRows(dir / "folder.csv").message, (dir / "folder.csv").string() + " is a folder, not a file.");
    EXPECT_EQ(modChart::CountChartRows(dir / "missing.csv").message,
              "The file " + (dir / "missing.csv").string() + " cannot be opened: " +
                  testsupport::SystemErrorText(ENOENT) + ".");
}

// A file of random bytes (a picture, a workbook taken for CSV) names no columns and is refused as
// no text, its bytes never quoted; the count, extents and drawing all stop at it.
TEST(ChartReading, RandomBytesAreNoTextAndNameNoColumns) {
    // The fixed seed makes the same bytes on every run, so a failure can be repeated.
    std::mt19937 random(20261214);
    std::string bytes(4096, '\0');
    for (char& byte : bytes) byte = static_cast<char>(random() & 0xFF);
    TempDir dir;
    WriteFile(dir / "random.csv", bytes);
    const modChart::CountOutcome counted = modChart::CountChartRows(dir / "random.csv");
    EXPECT_FALSE(counted.ok);
    EXPECT_FALSE(counted.namesRead);
    // Only the two ends of the message are compared, since the line number between them depends on
    // where the random bytes hold line ends.
    EXPECT_TRUE(counted.message.starts_with("random.csv is not a comma-delimited text file: line ")) << counted.message;
    EXPECT_TRUE(counted.message.ends_with(" holds bytes that are not text.")) << counted.message;
    EXPECT_EQ(modChart::FindChartExtents(dir / "random.csv").message, counted.message);
}

TEST(ChartExtents, StartFromTheFirstRecordOnEitherSideOfZero) {
    struct Case {
        const char* name;
        std::string records;
        modChart::ChartExtents expected;
    };
    // Extents that started from 0 would give a smallest X of 0 for the first case and a largest X
    // of 0 for the second. The last case does the same for Z with values too large for any fixed
    // starting bound of ordinary size.
    const Case cases[] = {
        {"east of 0", "10,45,1\n20,46,2\n15,47,3\n", {10, 20, 45, 47, 1, 3}},
        {"south of the equator", "-60,-30,5\n-61,-20,4\n", {-61, -60, -30, -20, 4, 5}},
        {"one record", "-93.5,41.5,180\n", {-93.5, -93.5, 41.5, 41.5, 180, 180}},
        {"Z beyond the old start values", "0,0,-200000000\n1,1,300000000\n", {0, 1, 0, 1, -2e8, 3e8}},
    };
    TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFile(dir / "points.csv", "X,Y,Z\n" + c.records);
        int calls = 0;
        const modChart::ExtentsOutcome found = modChart::FindChartExtents(dir / "points.csv", [&] { ++calls; });
        ASSERT_TRUE(found.ok) << found.message;
        const modChart::ChartExtents& e = found.extents;
        EXPECT_EQ(std::vector<double>({e.xmin, e.xmax, e.ymin, e.ymax, e.zmin, e.zmax}),
                  std::vector<double>({c.expected.xmin, c.expected.xmax, c.expected.ymin, c.expected.ymax,
                                       c.expected.zmin, c.expected.zmax}));
        // The callback has to run once for each record. The records text leaves out the heading,
        // so its line ends count exactly the records.
        EXPECT_EQ(calls, std::count(c.records.begin(), c.records.end(), '\n'));
    }
}

TEST(ChartExtents, FileWithoutRecordsFails) {
    TempDir dir;
    WriteFile(dir / "header.csv", "X,Y,Z\n");
    const modChart::ExtentsOutcome found = modChart::FindChartExtents(dir / "header.csv");
    EXPECT_FALSE(found.ok);
    EXPECT_EQ(found.message, "header.csv holds no data records.");
}

TEST(ChartRanges, ShownValuesRoundHalfToEvenWithoutTrailingZeros) {
    EXPECT_EQ(modChart::ShownValue(1.234, 2), "1.23");
    EXPECT_EQ(modChart::ShownValue(9.876, 2), "9.88");
    EXPECT_EQ(modChart::ShownValue(20.0, 2), "20");
    // The seventh decimal is a 5 with nothing after it, so the even digit 4 is kept; rounding
    // halves away from zero would show -93.277205.
    EXPECT_EQ(modChart::ShownValue(-93.2772045, 6), "-93.277204");
    // Rounding gives a negative zero, whose sign must not be shown.
    EXPECT_EQ(modChart::ShownValue(-0.001, 2), "0");
}

TEST(ChartRanges, FiveEqualClassesFromTheShownExtents) {
    struct Case {
        double zmin, zmax;
        std::array<const char*, 5> labels;
    };
    // Each class is a fifth of the extent wide: (9.88 - 1.23) / 5 = 1.73, so the first ends at
    // 1.23 + 1.73 = 2.96. Equal bounds give a width of zero and five identical classes instead of
    // an error.
    const Case cases[] = {
        {0, 100, {"0 - 20", "20 - 40", "40 - 60", "60 - 80", "80 - 100"}},
        {1.23, 9.88, {"1.23 - 2.96", "2.96 - 4.69", "4.69 - 6.42", "6.42 - 8.15", "8.15 - 9.88"}},
        {-10, -5, {"-10 - -9", "-9 - -8", "-8 - -7", "-7 - -6", "-6 - -5"}},
        {7, 7, {"7 - 7", "7 - 7", "7 - 7", "7 - 7", "7 - 7"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.labels[0]);
        const auto texts = modChart::MakeChartRanges(c.zmin, c.zmax);
        for (int k = 0; k < 5; ++k) {
            EXPECT_EQ(texts[k].label, c.labels[k]);
            EXPECT_EQ(texts[k].label, texts[k].low + " - " + texts[k].high);
            // Neighbours must show the same text for their common bound, or rounding could open a
            // gap between them. The fifth class has no neighbour above.
            if (k < 4) {
                EXPECT_EQ(texts[k].high, texts[k + 1].low);
            }
        }
    }
}

TEST(ChartRanges, ClassOfAValue) {
    const auto shown = Ranges({{1.24, 2.96}, {2.96, 4.69}, {4.69, 6.42}, {6.42, 8.15}, {8.15, 9.87}});
    const auto edited = Ranges({{0, 10}, {5, 20}, {30, 40}, {40, 50}, {50, 60}});
    struct Case {
        const char* name;
        double z;
        const std::array<modChart::ChartRange, 5>& ranges;
        int expected;
    };
    // Classes count from 1, and 0 means none. A value on an upper bound belongs to the next class,
    // except in class 5. The outer ends reach half a shown decimal further, 0.005, because
    // rounding can put the shown bounds inside the data: 1.236 is shown as 1.24 and has to stay in
    // class 1, which therefore accepts values from 1.235.
    const Case cases[] = {
        {"smallest value raised by rounding", 1.236, shown, 1},
        {"half a shown decimal below class 1", 1.235, shown, 1},
        {"further below class 1", 1.234, shown, 0},
        {"largest value lowered by rounding", 9.874, shown, 5},
        {"upper bound of class 5", 9.87, shown, 5},
        {"half a shown decimal above class 5", 9.875, shown, 5},
        {"further above class 5", 9.876, shown, 0},
        {"upper bound of class 2 goes to class 3", 4.69, shown, 3},
        {"overlapping classes take the lowest", 7, edited, 1},
        {"gap between edited classes", 25, edited, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(modChart::ChartClass(c.z, c.ranges), c.expected);
    }
}

TEST(ChartView, EqualGroundDistanceNorthUpAndCentred) {
    // Both scales are taken at 41.5, the middle latitude of the two views below.
    const double feetX = modGeodesy::FeetPerDegreeLong(41.5), feetY = modGeodesy::FeetPerDegreeLat(41.5);
    // Both extents are 0.04 degrees, but at this latitude a degree of longitude covers less ground
    // than one of latitude. The height therefore fills the 600 pixels, and the narrower width is
    // centred on 300.
    const auto view = modChart::MakeChartView(-93.52, -93.48, 41.48, 41.52, QSize(600, 600));
    ASSERT_TRUE(view);
    EXPECT_NEAR(view->pixelsPerDegreeX / view->pixelsPerDegreeY, feetX / feetY, 1e-12);
    // Picture Y grows downwards, so the northern edge has to land on 0 and the southern one on
    // 600.
    const QPointF north = view->ToPicture(-93.50, 41.52), south = view->ToPicture(-93.50, 41.48);
    EXPECT_NEAR(north.y(), 0, 1e-9);
    EXPECT_NEAR(south.y(), 600, 1e-9);
    const QPointF west = view->ToPicture(-93.52, 41.50), east = view->ToPicture(-93.48, 41.50);
    const double width = 600 * (0.04 * feetX) / (0.04 * feetY);
    EXPECT_NEAR(west.x(), 300 - width / 2, 1e-9);
    EXPECT_NEAR(east.x(), 300 + width / 2, 1e-9);

    // Here X spans 1 degree and Y only 0.02, so the width sets the scale. The middle latitude
    // falls on row 300, and the northern edge lies 0.01 degree above it.
    const auto wide = modChart::MakeChartView(-94, -93, 41.49, 41.51, QSize(600, 600));
    ASSERT_TRUE(wide);
    EXPECT_NEAR(wide->ToPicture(-94, 41.51).x(), 0, 1e-9);
    EXPECT_NEAR(wide->ToPicture(-93, 41.51).y(), 300 - 0.01 * feetY * 600 / feetX, 1e-9);
}

// The two areas mirror each other across the equator, so the sign of the middle latitude, 30.5 or
// -30.5, must not change the scale.
TEST(ChartView, SouthernLatitudeMeasuresAsTheNorthernOne) {
    const auto north = modChart::MakeChartView(-60, -59, 30, 31, QSize(600, 600));
    const auto south = modChart::MakeChartView(-60, -59, -31, -30, QSize(600, 600));
    ASSERT_TRUE(north && south);
    EXPECT_DOUBLE_EQ(north->pixelsPerDegreeX, south->pixelsPerDegreeX);
    EXPECT_DOUBLE_EQ(north->pixelsPerDegreeY, south->pixelsPerDegreeY);
}

TEST(ChartView, NoAreaToDrawOn) {
    struct Case {
        const char* name;
        double xmin, xmax, ymin, ymax;
        bool drawable;
    };
    // One extent of zero is acceptable because the other still sets the scale; with both at zero
    // there is nothing to scale by. Reversed bounds are refused, not swapped.
    const Case cases[] = {
        {"one point", -93, -93, 41, 41, false},
        {"X extent reversed", -92, -93, 41, 42, false},
        {"Y extent reversed", -93, -92, 42, 41, false},
        {"near the pole", -93, -92, 89, 90, false},
        {"points along one meridian", -93, -93, 41, 42, true},
        {"points along one parallel", -93, -92, 41, 41, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(modChart::MakeChartView(c.xmin, c.xmax, c.ymin, c.ymax, QSize(600, 600)).has_value(), c.drawable);
    }
}

class ChartDrawingTest : public ::testing::Test {
protected:
    // Writes the records under a fixed heading and returns a drawing of them over one square
    // degree, with classes 20 wide from 0 to 100. The file name is the same each time, so a second
    // call in a test would replace the data of the first.
    modChart::ChartDrawing Drawing(const std::string& records) {
        WriteFile(dir / "points.csv", "X,Y,Z\n" + records);
        modChart::ChartDrawing d;
        d.input = dir / "points.csv";
        d.xmin = 0, d.xmax = 1, d.ymin = 0, d.ymax = 1;
        d.ranges = Ranges({{0, 20}, {20, 40}, {40, 60}, {60, 80}, {80, 100}});
        d.colours = {QColor(Qt::red), QColor(Qt::green), QColor(Qt::blue), QColor(Qt::cyan), QColor(Qt::magenta)};
        return d;
    }
    // The fixed size and format let whole pictures be compared with ==, which is how the tests
    // show that nothing was drawn.
    QImage Blank() {
        QImage image(600, 600, QImage::Format_RGB32);
        image.fill(Qt::white);
        return image;
    }
    TempDir dir;
};

TEST_F(ChartDrawingTest, DrawsOutlinesInTheClassColour) {
    QImage picture = Blank();
    int calls = 0;
    const modChart::Outcome drawn = modChart::DrawChart(Drawing("0.5,0.5,50\n"), picture, [&] { ++calls; });
    ASSERT_TRUE(drawn.ok) << drawn.message;
    EXPECT_EQ(calls, 1);
    // The view of a square extent fills the picture; the radius is a fiftieth of the Y extent.
    const double feetX = modGeodesy::FeetPerDegreeLong(0.5), feetY = modGeodesy::FeetPerDegreeLat(0.5);
    // The longer side in feet fills the 600 pixels, and multiplying by the feet in a degree of
    // latitude turns that scale into pixels per degree. The Y extent is 1 degree, so a fiftieth of
    // this is the radius.
    const double ppd = 600 / std::max(feetX, feetY) * feetY;
    const double radius = ppd / 50;
    // Along the row through the centre: blank inside, the class colour on the outline at the radius.
    std::vector<int> blue;
    for (int x = 0; x < 600; ++x)
        if (picture.pixelColor(x, 300) == QColor(Qt::blue)) blue.push_back(x);
    // Exactly two pixels match only if the outline is one pixel wide and drawn without smoothing,
    // since blended edge colours would not equal pure blue.
    ASSERT_EQ(blue.size(), 2u);
    EXPECT_NEAR(blue[0], 300 - radius, 1);
    EXPECT_NEAR(blue[1], 300 + radius, 1);
    for (int x = blue[0] + 1; x < blue[1]; ++x) EXPECT_EQ(picture.pixelColor(x, 300), QColor(Qt::white));
}

TEST_F(ChartDrawingTest, RecordsOutsideEveryClassAreNotDrawn) {
    QImage picture = Blank();
    // Both values lie 0.006 beyond the classes, just past the 0.005 allowed at the outer ends.
    // Such records are passed over and the drawing still succeeds.
    modChart::ChartDrawing d = Drawing("0.5,0.5,100.006\n0.5,0.5,-0.006\n");
    ASSERT_TRUE(modChart::DrawChart(d, picture).ok);
    EXPECT_EQ(picture, Blank());
}

TEST_F(ChartDrawingTest, CirclesBeforeAFaultStay) {
    QImage picture = Blank();
    // Circles are drawn as the records are read, so the first is already in the picture when the
    // second turns out to lack its Z. The failure is reported without wiping what was drawn.
    const modChart::Outcome drawn = modChart::DrawChart(Drawing("0.5,0.5,10\n0.2,0.2\n"), picture);
    EXPECT_FALSE(drawn.ok);
    EXPECT_EQ(drawn.message, "The last record of points.csv (line 3) has 2 of its 3 fields.");
    EXPECT_NE(picture, Blank());
}

TEST_F(ChartDrawingTest, PointsAlongOneParallelAreDrawnAsCircles) {
    QImage picture = Blank();
    modChart::ChartDrawing d = Drawing("0,0.5,10\n0.5,0.5,50\n1,0.5,90\n");
    // With no Y extent, the usual measure for the radius would be zero, and the X extent has to
    // take its place.
    d.ymin = d.ymax = 0.5;
    ASSERT_TRUE(modChart::DrawChart(d, picture).ok);
    // The X extent spans the picture's width; each circle's radius is a fiftieth of it. Along the
    // row through the points: the outlines of the west, middle and east circles.
    const double radius = 600.0 / 50;
    // The radius is 12 pixels. The west circle is centred on X 0 and the east one on 600, so each
    // has only its inner outline in the picture, at 12 and 588, while the middle one shows both,
    // at 288 and 312. Values 10, 50 and 90 fall in classes 1, 3 and 5, hence the colours.
    const std::pair<QColor, std::vector<double>> outlines[] = {
        {Qt::red, {radius}}, {Qt::blue, {300 - radius, 300 + radius}}, {Qt::magenta, {600 - radius}}};
    for (const auto& [colour, expected] : outlines) {
        std::vector<int> found;
        for (int x = 0; x < 600; ++x)
            if (picture.pixelColor(x, 300) == colour) found.push_back(x);
        ASSERT_EQ(found.size(), expected.size()) << colour.name().toStdString();
        for (size_t i = 0; i < found.size(); ++i) EXPECT_NEAR(found[i], expected[i], 1);
    }
}

TEST_F(ChartDrawingTest, ExtentsWithoutAreaFailBeforeReading) {
    QImage picture = Blank();
    modChart::ChartDrawing d = Drawing("0.5,0.5,10\n");
    // Both extents become zero. The record itself is good and would be drawn, so the blank picture
    // shows that the drawing stopped at the extents.
    d.xmax = d.xmin, d.ymax = d.ymin;
    const modChart::Outcome drawn = modChart::DrawChart(d, picture);
    EXPECT_FALSE(drawn.ok);
    EXPECT_EQ(drawn.message, "The extents of points.csv give no area to draw the map on.");
    EXPECT_EQ(picture, Blank());
}

}  // namespace
