/*
 * Follows the reader from loading a picture, through fitting the transform to four control points,
 * to the pixel text file and the workbook beside it. The write and format steps return staged
 * paths, so tests of a single step read out.staged and call PlaceTogether themselves, while
 * MakeDataFile is tested as the whole chain with its final files. Expected values come from
 * outside the reader: bitmaps built byte by byte, a Python solve in exact fractions, and workbooks
 * read back with openpyxl.
 */
#include "corvanel/maps/imageReader.h"

#include <gtest/gtest.h>

#include <QImageReader>
#include <sstream>

#include "FaultInjection.h"
#include "TestSupport.h"
#include "corvanel/common/modPlacing.h"
#include "imageReaderBitmaps.h"
#include "imageReaderSolve.h"

using namespace imageReader;
using testsupport::ReadFile;
using testsupport::TempDir;

namespace {

// Splits on CR LF and drops the terminators. When the search stops, start is just past the last CR
// LF, so it equals the size only if nothing follows: "a\r\nb" stops at 3 with a size of 4 and
// fails the check. Empty text passes and gives no lines.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
        lines.push_back(text.substr(start, end - start));
    EXPECT_EQ(start, text.size()) << "the file does not end with CR LF";
    return lines;
}

// Blanks stay in the fields, so callers compare against texts such as " 0 ", and the padding of a
// line stays with its last field. The numeric conversions used on the fields skip leading blanks
// and stop at trailing ones.
std::vector<std::string> Fields(const std::string& line) {
    std::vector<std::string> fields;
    std::istringstream in(line);
    for (std::string field; std::getline(in, field, ',');) fields.push_back(field);
    return fields;
}

// Control points at the corners of the box (10, 20)-(110, 220), typed as a user would.
const ControlPoints kCorners = {{{"10", "20", "-96.5", "40.25"},
                                 {"110", "20", "-96.4", "40.25"},
                                 {"10", "220", "-96.5", "40.45"},
                                 {"110", "220", "-96.4", "40.45"}}};

// An exact bilinear transform with nothing to round: 0.001 degree per pixel each way.
GeoTransform Grid() {
    GeoTransform t;
    t.longitude = {-96.51, 0.001, 0, 0};
    t.latitude = {40.23, 0, 0.001, 0};
    return t;
}

}  // namespace

// A number that is not negative has a blank where the minus sign would go, and each number is
// followed by a blank. Colours come out as blue, green, red, so qRgb(255, 0, 7) ends the line with
// 7, 0, 255.
TEST(imageReaderPixelLine, NumbersInPrintFormPaddedToTheNextPrintZone) {
    const struct {
        const char* name;
        int64_t x, y;
        double longitude, latitude;
        QRgb colour;
        std::string expected;
    } cases[] = {
        {"negative longitude", 10, 220, -96.5, 40.25, qRgb(255, 0, 7),
         " 10 , 220 ,-96.5 , 40.25 , 7 , 0 , 255 "},
        {"fractions below one lose their leading zero", 0, 1, 0.5, -0.25, qRgb(1, 2, 3),
         " 0 , 1 , .5 ,-.25 , 3 , 2 , 1 "},
        {"eight decimals", 1234, 5678, -96.12345679, 40.98765432, qRgb(200, 100, 50),
         " 1234 , 5678 ,-96.12345679 , 40.98765432 , 50 , 100 , 200 "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string line = PixelLine(c.x, c.y, c.longitude, c.latitude, c.colour);
        ASSERT_EQ(line.substr(0, c.expected.size()), c.expected);
        EXPECT_EQ(line.find_first_not_of(' ', c.expected.size()), std::string::npos);
        // Print zones are 14 characters wide. The second case has 30 characters of text and is
        // therefore filled with 12 blanks to 42.
        EXPECT_EQ(line.size() % 14, 0u);
        // Some padding is required even where the text already ends on a zone boundary, in which
        // case a full zone of 14 follows. The two bounds together allow 1 to 14 blanks.
        EXPECT_GT(line.size(), c.expected.size());
        EXPECT_LE(line.size(), c.expected.size() + 14);
    }
}

TEST(imageReaderPixelFile, BoxOfTheCornerPointsHoldsEveryPixelRowsFromTheTop) {
    TempDir dir;
    QImage picture(120, 240, QImage::Format_RGB32);
    for (int r = 0; r < 240; ++r)
        for (int x = 0; x < 120; ++x) picture.setPixel(x, r, bitmaps::Gradient(x, r));
    const WriteOutcome out = WritePixelDataFile(dir / "plot.csv", picture, BoundingBox(kCorners), Grid());
    ASSERT_TRUE(out.ok) << out.message;
    // Both edges of the box belong to it: X 10 to 110 is 101 columns and Y 20 to 220 is 201 rows,
    // and 101 * 201 = 20301. The heading adds one more line to the file.
    EXPECT_EQ(out.lines, 20301);
    EXPECT_FALSE(std::filesystem::exists(dir / "plot.csv")) << "left staged for its step to put in place";
    const std::vector<std::string> lines = Lines(ReadFile(out.staged));
    ASSERT_EQ(lines.size(), 20302u);
    EXPECT_EQ(lines[0], "X-Coordinate,Y-Coordinate,Longitude,Latitude,Blue,Green,Red");
    long index = 1;
    // The file runs from the highest Y down, and through X from left to right within each row.
    // Index starts at 1 to pass over the heading.
    for (int y = 220; y >= 20; --y) {
        for (int x = 10; x <= 110; ++x, ++index) {
            const std::vector<std::string> f = Fields(lines[index]);
            ASSERT_EQ(f.size(), 7u) << lines[index];
            // Pixel Y counts upwards with the bottom row as 1, while image rows count from 0 at
            // the top, so the row is the height less Y: Y 220 is row 20 and Y 20 is row 220. X
            // needs no such shift.
            const QRgb c = bitmaps::Gradient(x, 240 - y);
            ASSERT_EQ(std::stol(f[0]), x);
            ASSERT_EQ(std::stol(f[1]), y);
            ASSERT_NEAR(std::stod(f[2]), -96.51 + 0.001 * x, 1e-9);
            ASSERT_NEAR(std::stod(f[3]), 40.23 + 0.001 * y, 1e-9);
            ASSERT_EQ(std::stoi(f[4]), qBlue(c));
            ASSERT_EQ(std::stoi(f[5]), qGreen(c));
            ASSERT_EQ(std::stoi(f[6]), qRed(c));
        }
    }
}

TEST(imageReaderPixelFile, BoxReachingPastThePictureWritesOnlyItsPixels) {
    TempDir dir;
    QImage picture(5, 4, QImage::Format_RGB32);
    picture.fill(qRgb(1, 2, 3));
    // Box takes low X, low Y, high X, high Y. This one passes the 5 by 4 picture on the left, at
    // the bottom and at the top, but ends inside it on the right, so both kinds of edge are tried
    // at once: 3 columns by 4 rows remain.
    const WriteOutcome out = WritePixelDataFile(dir / "p.csv", picture, Box{-3, -2, 2, 9}, Grid());
    ASSERT_TRUE(out.ok) << out.message;
    // x from 0 to 2, y from 1 (bottom row) to 4 (top row).
    EXPECT_EQ(out.lines, 12);
    const std::vector<std::string> lines = Lines(ReadFile(out.staged));
    ASSERT_EQ(lines.size(), 13u);
    EXPECT_EQ(Fields(lines[1])[0], " 0 ");
    EXPECT_EQ(Fields(lines[1])[1], " 4 ");
    EXPECT_EQ(Fields(lines[12])[1], " 1 ");
}

TEST(imageReaderPixelFile, DecimalPointStaysUnderADecimalCommaLocale) {
    // A decimal comma would do more than look wrong here: it would split -96.51 into two fields
    // and shift every column after it.
    testsupport::ScopedDecimalCommaLocale comma;
    if (!comma.ok()) GTEST_SKIP() << "no decimal-comma locale on this system";
    TempDir dir;
    QImage picture(2, 2, QImage::Format_RGB32);
    picture.fill(qRgb(0, 0, 0));
    const WriteOutcome out = WritePixelDataFile(dir / "p.csv", picture, Box{0, 1, 1, 2}, Grid());
    ASSERT_TRUE(out.ok) << out.message;
    const std::vector<std::string> lines = Lines(ReadFile(out.staged));
    ASSERT_EQ(lines.size(), 5u);
    // The first data line is the top left pixel, X 0 and Y 2, with latitude 40.23 + 0.002 =
    // 40.232. The 26 characters compared stop just before the colours.
    EXPECT_EQ(lines[1].substr(0, 26), " 0 , 2 ,-96.51 , 40.232 , ");
}

TEST(imageReaderPixelFile, UnwritableDestinationIsReportedAndNothingIsLeft) {
    TempDir dir;
    // Using a plain file as a folder fails with ENOTDIR whatever rights the user has, whereas a
    // folder made read-only would still be writable for an administrator.
    testsupport::WriteFile(dir / "plain", "a file, not a folder");
    QImage picture(2, 2, QImage::Format_RGB32);
    picture.fill(0);
    const WriteOutcome out = WritePixelDataFile(dir / "plain" / "p.csv", picture, Box{0, 1, 1, 2}, Grid());
    EXPECT_FALSE(out.ok);
    // The message has to carry both the path and the system's own reason, so the expected text is
    // built from the same error code.
    EXPECT_NE(out.message.find("plain/p.csv could not be written: " + testsupport::SystemErrorText(ENOTDIR)),
              std::string::npos) << out.message;
    EXPECT_EQ(ReadFile(dir / "plain"), "a file, not a folder");
}

TEST(imageReaderPicture, BitmapsOfEachDepthReadWithTheirOwnColours) {
    TempDir dir;
    const struct {
        int bits;
        bitmaps::Painter paint;
    } cases[] = {{8, bitmaps::Checker}, {24, bitmaps::Gradient}, {32, bitmaps::Gradient}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bits);
        // An odd width makes the 8- and 24-bit rows padded.
        const auto path = dir / ("p" + std::to_string(c.bits) + ".bmp");
        // At 8 bits a row of 13 pixels takes 13 bytes and is stored as 16, and at 24 bits 39 bytes
        // are stored as 40. At 32 bits the 52 bytes need no filling, so that case covers unpadded
        // rows.
        bitmaps::Write(path, 13, 7, c.bits, c.paint);
        const Picture picture = LoadPicture(path);
        ASSERT_TRUE(picture.ok) << picture.message;
        ASSERT_EQ(picture.image.size(), QSize(13, 7));
        // Every depth has to arrive as 32 bits per pixel, whatever the file held.
        EXPECT_EQ(picture.image.depth(), 32);
        // The bitmap stores its rows bottom-up, so a picture left upside down would fail here. The
        // top byte is masked because only the colour counts, and the 32-bit file holds 0 there.
        for (int r = 0; r < 7; ++r)
            for (int x = 0; x < 13; ++x)
                ASSERT_EQ(picture.image.pixel(x, r) & 0xffffff, c.paint(x, r) & 0xffffff) << x << "," << r;
    }
}

TEST(imageReaderPicture, OversizePicturesAreRefusedFromTheirHeader) {
    TempDir dir;
    // Two limits are probed from both sides. A side may be 20000 pixels but not 20001, and the
    // area may be 64,000,000 pixels, reached by both 20000 x 3200 and 8000 x 8000, but not the
    // 64,016,001 of 8001 x 8001.
    const struct {
        int32_t width, height;
        bool refused;
    } cases[] = {{20001, 1, true}, {1, 20001, true}, {8001, 8001, true}, {20000, 3200, false}, {8000, 8000, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        // Only the header: a refused picture is never decoded, an accepted one fails as truncated.
        const auto path = dir / "big.bmp";
        testsupport::WriteFile(path, bitmaps::Header(c.width, c.height, 24, 0, 0));
        bool oversize = false;
        const Picture picture = LoadPicture(path, &oversize);
        EXPECT_FALSE(picture.ok);
        // Every case fails to load, so picture.ok cannot tell a refusal for size from a file
        // without pixel data. The separate flag does.
        EXPECT_EQ(oversize, c.refused) << picture.message;
        if (c.refused) {
            EXPECT_NE(picture.message.find("big.bmp is"), std::string::npos) << picture.message;
        }
    }
    // Qt keeps its allocation limit in whole megabytes, hence the shift to bytes. A picture of the
    // largest size needs 4 bytes a pixel, and the extra megabyte leaves room for rounding that up
    // to a whole number.
    EXPECT_LE(int64_t(QImageReader::allocationLimit()) << 20, int64_t(kMaxPicturePixels) * 4 + (1 << 20));
}

TEST(imageReaderPicture, FilesThatAreNoPictureAreRefused) {
    TempDir dir;
    testsupport::WriteFile(dir / "notes.bmp", "field notes, not a bitmap\n");
    const Picture picture = LoadPicture(dir / "notes.bmp");
    EXPECT_FALSE(picture.ok);
    EXPECT_NE(picture.message.find("notes.bmp"), std::string::npos);
    // A missing file has to come back as a failed result like any other, not as an exception.
    EXPECT_FALSE(LoadPicture(dir / "missing.bmp").ok);
}

TEST(imageReaderFit, TransformPassesThroughTheControlPoints) {
    // No two of these points share an X or a Y, so the fit cannot lean on the zero differences of
    // an upright box such as kCorners.
    const ControlPoints skewed = {{{"3", "5", "-96.123456", "40.1"},
                                   {"250", "17", "-96.0011", "40.1203"},
                                   {"12", "190", "-96.131", "40.2999"},
                                   {"233", "201", "-95.99", "40.31"}}};
    for (const ControlPoints& points : {kCorners, skewed}) {
        const FitOutcome fit = ComputeGeoTransform(points);
        ASSERT_TRUE(fit.ok) << fit.message;
        for (const ControlPoint& p : points) {
            const double x = std::stod(p.pixelX), y = std::stod(p.pixelY);
            // Exact equality is possible because rounding to eight decimals removes the tiny error
            // of the solve, leaving the same double that the typed text parses to.
            EXPECT_EQ(forms::RoundHalfEven(fit.transform.Longitude(x, y), 8), std::stod(p.longitude));
            EXPECT_EQ(forms::RoundHalfEven(fit.transform.Latitude(x, y), 8), std::stod(p.latitude));
        }
    }
}

TEST(imageReaderMakeDataFile, FileMatchesAnExactSolveOfTheFourPoints) {
    TempDir dir;
    MakeRequest request;
    request.pointCount = "4";
    request.points = {{{"2", "3", "-96.7", "40.01"},
                       {"37", "6", "-96.62", "40.02"},
                       {"5", "28", "-96.71", "40.09"},
                       {"33", "30", "-96.6", "40.1"}}};
    bitmaps::Write(dir / "field.bmp", 40, 31, 24, bitmaps::Gradient);
    request.picturePath = dir / "field.bmp";
    request.picture = LoadPicture(request.picturePath).image;
    request.destination = dir / "field.csv";
    TempDir scratch;
    // The journal gets a folder of its own, so the listing of dir below shows just the picture and
    // the two results.
    request.scratch = scratch.path();
    sheet::Application excel;
    const MakeOutcome out = MakeDataFile(excel, request);
    // Excel is closed before the first assertion, since a failed ASSERT returns from the test at
    // once and would skip a later Quit.
    excel.Quit();
    ASSERT_TRUE(out.ok) << out.message;
    // The box spans the extremes of the four points: X 2 to 37 is 36 columns and Y 3 to 30 is 28
    // rows, 1008 lines in all. It lies wholly inside the 40 by 31 picture.
    EXPECT_EQ(out.lines, 36 * 28);
    EXPECT_EQ(out.workbook, dir / "field.xlsx");
    EXPECT_EQ(testsupport::FileNames(dir.path()), (std::vector<std::string>{"field.bmp", "field.csv", "field.xlsx"}));
    EXPECT_TRUE(std::filesystem::is_empty(scratch.path())) << "the journal of the two files is gone";
    const solve::Check check = solve::PixelFile(request.destination, request.points);
    EXPECT_EQ(check.lines, 36 * 28);
    // Rounding to eight decimals can be off by at most half a unit of the last one, 5e-9; the
    // small excess covers the conversion to double in the script. If the script prints nothing
    // usable, the check cannot pass by default.
    EXPECT_LE(check.worst, 5.0000001e-9);
}

TEST(imageReaderMakeDataFile, RefusalsWriteNothing) {
    TempDir dir;
    bitmaps::Write(dir / "field.bmp", 20, 20, 24, bitmaps::Gradient);
    const QImage image = LoadPicture(dir / "field.bmp").image;
    const ControlPoints good = {{{"1", "1", "-96", "40"}, {"9", "1", "-95.9", "40"},
                                 {"1", "9", "-96", "40.1"}, {"9", "9", "-95.9", "40.1"}}};
    // Returns a copy of the good points with one text replaced. Both indexes count from 0, fields
    // in the order pixel X, pixel Y, longitude, latitude, while messages count points from 1:
    // with(2, 3, "forty") is reported as the latitude of point 3.
    auto with = [&](int point, int field, const char* text) {
        ControlPoints points = good;
        std::string* fields[] = {&points[point].pixelX, &points[point].pixelY, &points[point].longitude,
                                 &points[point].latitude};
        *fields[field] = text;
        return points;
    };
    // A repeated point gives two equal rows in the four-equation system, which then has no single
    // solution.
    ControlPoints twice = good;
    twice[3] = twice[0];
    const ControlPoints onALine = {{{"1", "1", "-96", "40"}, {"5", "1", "-95.9", "40"},
                                    {"9", "1", "-96", "40.1"}, {"13", "1", "-95.9", "40.1"}}};
    // Three points at Y 1 are already too many. Their rows 1, X, Y, XY are (1, 1, 1, 1), (1, 5, 1,
    // 5) and (1, 9, 1, 9), and the third is twice the second less the first, so a fourth point
    // elsewhere cannot make up for it.
    const ControlPoints threeOnALine = {{{"1", "1", "-96", "40"}, {"5", "1", "-95.9", "40"},
                                         {"9", "1", "-96", "40.1"}, {"1", "9", "-95.9", "40.1"}}};
    const struct {
        const char* name;
        std::string count;
        ControlPoints points;
        std::string destination;
        std::string expected;
    } cases[] = {
        {"five points", "5", good, "out.csv", "number of sampling points must be 4"},
        {"blank count", "", good, "out.csv", "number of sampling points must be 4"},
        {"latitude text", "4", with(2, 3, "forty"), "out.csv", "latitude of point 3, \"forty\", is not a number"},
        {"longitude with a comma", "4", with(0, 2, "-96,5"), "out.csv", "longitude of point 1"},
        {"point entered twice", "4", twice, "out.csv", "do not determine the transform"},
        {"points on one line", "4", onALine, "out.csv", "do not determine the transform"},
        {"three points on one line", "4", threeOnALine, "out.csv", "do not determine the transform"},
        {"folder missing", "4", good, "no/such/folder/out.csv", "could not be written"},
        {"destination is the picture", "4", good, "field.bmp", "is the picture itself"},
        {"destination is the workbook's name", "4", good, "out.xlsx", "is the name of the workbook"},
    };
    const std::string pictureBytes = ReadFile(dir / "field.bmp");
    TempDir scratch;
    // One instance serves all the cases, so a refusal must also leave it fit for the next request.
    sheet::Application excel;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MakeRequest request{c.count, c.points, dir / c.destination, dir / "field.bmp", image, scratch.path()};
        const MakeOutcome out = MakeDataFile(excel, request);
        EXPECT_FALSE(out.ok);
        EXPECT_NE(out.message.find(c.expected), std::string::npos) << out.message;
        EXPECT_FALSE(std::filesystem::exists(dir / "out.csv"));
    }
    EXPECT_EQ(ReadFile(dir / "field.bmp"), pictureBytes);
    // A count of one entry, the picture, also rules out a workbook or a staged file left behind,
    // which the check for out.csv would not notice.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
}

TEST(imageReaderWorkbook, FormattedWorkbookBesideTheTextFile) {
    TempDir dir;
    QImage picture(3, 2, QImage::Format_RGB32);
    picture.fill(qRgb(9, 8, 7));
    GeoTransform t;
    // The ninth decimal is there to be rounded: -96.123456789 has to appear as -96.12345679.
    t.longitude = {-96.123456789, 0.001, 0, 0};
    t.latitude = {40.5, 0, 0.0001, 0};
    const WriteOutcome written = WritePixelDataFile(dir / "plot.csv", picture, Box{0, 1, 2, 2}, t);
    ASSERT_TRUE(written.ok) << written.message;
    // Kept so that the formatting step can be shown to leave the text file as it was.
    const std::string text = ReadFile(written.staged);
    sheet::Application excel;
    // Data is read from the staged file, but the workbook's name comes from the final path. The
    // staged name must not show up in the workbook or its sheet title.
    const FormatOutcome out = FormatPixelDataInExcel(excel, written.staged, dir / "plot.csv");
    ASSERT_TRUE(out.ok) << out.message;
    EXPECT_EQ(out.workbook, dir / "plot.xlsx");
    EXPECT_EQ(excel.ActiveWorkbook().FullName(), dir / "plot.xlsx") << "the workbook takes its own name";
    EXPECT_EQ(ReadFile(written.staged), text);
    ASSERT_TRUE(modPlacing::PlaceTogether(dir.path(), "plot", {{written.staged, dir / "plot.csv"}, {out.staged, out.workbook}}).ok);
    const std::string read = testsupport::RunPython(R"(
import sys, openpyxl
ws = openpyxl.load_workbook(sys.argv[1]).worksheets[0]
print(ws.title)
print(ws.max_row, ws.max_column)
print(','.join(str(c.value) for c in ws[1]))
print(','.join(repr(c.value) for c in ws[2]))
print(ws['A1'].font.b, ws['A2'].font.b, ws['B2'].alignment.horizontal, ws['C2'].number_format, ws['D3'].number_format)
# Widths as stored carry the file format's padding over the 11.5 characters asked for.
print(ws.column_dimensions['A'].width == ws.column_dimensions['G'].width, 11.5 <= ws.column_dimensions['A'].width < 12.5)
)", {out.workbook.string()});
    // Cells hold the values with up to eight decimals while their format displays six. The first
    // record is X 0, Y 2, hence 40.5 + 0.0002 = 40.5002, and 3 by 2 pixels plus the heading make 7
    // rows.
    EXPECT_EQ(read,
              "plot\n"
              "7 7\n"
              "X-Coordinate,Y-Coordinate,Longitude,Latitude,Blue,Green,Red\n"
              "0,2,-96.12345679,40.5002,7,8,9\n"
              "True False center 0.000000 0.000000\n"
              "True True\n");

    // Made again over the same names, as after the user moves a point, while the first
    // workbook is still open in the instance.
    picture.fill(qRgb(90, 80, 70));
    const WriteOutcome rewritten = WritePixelDataFile(dir / "plot.csv", picture, Box{0, 1, 2, 2}, t);
    ASSERT_TRUE(rewritten.ok) << rewritten.message;
    const FormatOutcome again = FormatPixelDataInExcel(excel, rewritten.staged, dir / "plot.csv");
    ASSERT_TRUE(again.ok) << again.message;
    ASSERT_TRUE(modPlacing::PlaceTogether(dir.path(), "plot", {{rewritten.staged, dir / "plot.csv"}, {again.staged, again.workbook}}).ok);
    // The new colours, blue 70, green 80 and red 90, show that the second workbook really replaced
    // the first on disk.
    EXPECT_EQ(testsupport::RunPython(R"(
import sys, openpyxl
ws = openpyxl.load_workbook(sys.argv[1]).worksheets[0]
print(','.join(repr(c.value) for c in ws[2]))
)", {again.workbook.string()}),
              "0,2,-96.12345679,40.5002,70,80,90\n");
    excel.Quit();
}

TEST(imageReaderWorkbook, SheetRowLimitDecidesWhetherAWorkbookIsMade) {
    // A sheet has 1048576 rows and the heading takes one of them, which leaves 1048575 for pixels.
    EXPECT_TRUE(FitsWorkbook(1048575));
    EXPECT_FALSE(FitsWorkbook(1048576));
    EXPECT_EQ(WorkbookPathFor("/data/plot7.csv"), std::filesystem::path("/data/plot7.xlsx"));
    // A name without an extension gets one added rather than losing part of itself.
    EXPECT_EQ(WorkbookPathFor("/data/plot7"), std::filesystem::path("/data/plot7.xlsx"));
}
