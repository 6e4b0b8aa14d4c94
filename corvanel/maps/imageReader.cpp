/*
 * Turns a picture and four control points into a comma-delimited file with one line per pixel and,
 * if the lines fit a sheet, a formatted workbook. The points are parsed and tested, then a
 * spreadsheet instance solves for the coefficients that map pixel x and y to longitude and
 * latitude. The pixels inside the points' bounding box are written through that mapping. Both
 * outputs are first made under staging names, and MakeDataFile puts them in place together at the
 * end. Throughout, y counts upward from the picture's bottom edge.
 */
#include "corvanel/maps/imageReader.h"

#include <QImageReader>
#include <algorithm>
#include <cmath>
#include <optional>

#include "corvanel/common/modPlacing.h"
#include "platform/forms/Numbers.h"
#include "platform/files/SaveFiles.h"
#include "platform/sheet/sheet.h"

namespace imageReader {

namespace fs = std::filesystem;

namespace {

QString ToQt(const fs::path& path) { return QString::fromStdString(path.string()); }
std::string Name(const fs::path& path) { return path.filename().string(); }

// Qt refuses to allocate a decoded picture above this many megabytes: a 32-bit picture of
// kMaxPicturePixels, rounded up.
constexpr int kAllocationLimitMB = int((kMaxPicturePixels * 4 + (1 << 20) - 1) >> 20);

// The limit is global to QImageReader, so it is set once, on the first load; a static initializer
// runs a single time even with several threads.
void SetAllocationLimit() {
    static const bool done = [] {
        QImageReader::setAllocationLimit(kAllocationLimitMB);
        return true;
    }();
    (void)done;
}

// Both limits are needed: a picture of 20000 by 20000 passes the side test but has 400 million
// pixels. The product is formed in 64 bits.
bool Oversize(const QSize& size) {
    return size.width() > kMaxPictureSide || size.height() > kMaxPictureSide ||
           int64_t(size.width()) * size.height() > kMaxPicturePixels;
}

// Largest pivot a near-singular point set may leave, relative to the columns' own scale.
constexpr double kPivotTolerance = 1e-12;
// Largest distance, in degrees, between a typed coordinate and the fitted one at its point.
constexpr double kMissTolerance = 1e-6;

// Gaussian elimination with partial pivoting on the columns 1, x, y, x·y, each scaled to a
// largest entry of 1; false when a pivot falls below kPivotTolerance.
bool DeterminesTransform(const std::array<std::array<double, 2>, 4>& pixels) {
    // One row per point, one column per term. Two equal points give two equal rows, and points on
    // the line y = x give equal x and y columns, so a pivot vanishes. The same happens for a
    // diamond such as (0,5), (5,0), (10,5), (5,10), although no three of its points lie on a line:
    // there x·y = 5x + 5y - 25 at every point.
    double m[4][4];
    for (int i = 0; i < 4; ++i) {
        const double x = pixels[i][0], y = pixels[i][1];
        m[i][0] = 1, m[i][1] = x, m[i][2] = y, m[i][3] = x * y;
    }
    // Without scaling, x·y could be in the millions beside a column of ones, and one tolerance
    // could not serve all pivots. A column of zeros, such as y when all points lie on y = 0, is
    // refused before the division.
    for (int c = 0; c < 4; ++c) {
        double scale = 0;
        for (int r = 0; r < 4; ++r) scale = std::max(scale, std::fabs(m[r][c]));
        if (scale == 0) return false;
        for (int r = 0; r < 4; ++r) m[r][c] /= scale;
    }
    for (int c = 0; c < 4; ++c) {
        // The largest remaining entry becomes the pivot, which limits rounding error; if even that
        // is below the tolerance, the columns depend on one another.
        int pivot = c;
        for (int r = c + 1; r < 4; ++r)
            if (std::fabs(m[r][c]) > std::fabs(m[pivot][c])) pivot = r;
        if (std::fabs(m[pivot][c]) < kPivotTolerance) return false;
        std::swap(m[pivot], m[c]);
        for (int r = c + 1; r < 4; ++r) {
            const double f = m[r][c] / m[c][c];
            // Columns left of c are already eliminated, so the subtraction starts at c.
            for (int k = c; k < 4; ++k) m[r][k] -= f * m[c][k];
        }
    }
    return true;
}

// Holds the points in their table order; in each pixel pair, index 0 is x and index 1 is y.
struct ParsedPoints {
    std::array<std::array<double, 2>, 4> pixels{};
    std::array<double, 4> longitude{}, latitude{};
};

// The points as numbers, or the sentence naming the first text that is not one.
std::optional<std::string> Parse(const ControlPoints& points, ParsedPoints& parsed) {
    // Each field pairs a text with a reference into parsed, so storing the value fills the result
    // directly. A failure leaves parsed partly filled, and callers must not use it then. Points
    // are named from 1: a bad second pixel Y is reported as pixel Y of point 2.
    for (int i = 0; i < 4; ++i) {
        const ControlPoint& p = points[i];
        const struct {
            const std::string& text;
            double& value;
            const char* what;
        } fields[] = {{p.pixelX, parsed.pixels[i][0], "pixel X"},
                      {p.pixelY, parsed.pixels[i][1], "pixel Y"},
                      {p.longitude, parsed.longitude[i], "longitude"},
                      {p.latitude, parsed.latitude[i], "latitude"}};
        for (const auto& field : fields) {
            const std::optional<double> value = forms::ParseNumber(field.text);
            if (!value)
                return "The " + std::string(field.what) + " of point " + std::to_string(i + 1) + ", \"" +
                       field.text + "\", is not a number.";
            field.value = *value;
        }
    }
    return std::nullopt;
}

// Shared by the pivot test, the sheet's failed solution and the final check of the fitted points.
const char* kNotDetermined =
    "The four control points do not determine the transform (points on one line or a point "
    "entered twice); choose four points that span the area.";

// Fills the fit sheet and reads the coefficients back; the instance is quit whatever happens.
FitOutcome FitGeoTransform(const ParsedPoints& p) {
    // Solves the four equations with matrix formulas in a separate spreadsheet instance, so the
    // workbooks in the caller's instance are not touched.
    sheet::Application fitExcelApp;
    fitExcelApp.SetVisible(true);
    FitOutcome outcome;
    const sheet::Workbook book = fitExcelApp.Workbooks().Add();
    const sheet::Worksheet fitSheet = book.Sheets(1);
    for (int i = 0; i < 4; ++i) {
        const int row = i + 1;
        const double x = p.pixels[i][0], y = p.pixels[i][1];
        // Columns A and B take longitude and latitude, C to F the terms 1, x, y and x·y. The order
        // of the terms fixes the order of the coefficients, which GeoTransform relies on.
        const sheet::Variant values[] = {p.longitude[i], p.latitude[i], 1, x, y, y * x};
        for (int c = 0; c < 6; ++c) fitSheet.Cells(row, c + 1).SetValue(values[c]);
    }
    // The references are relative to the first cell. From G1, RC[-4]:R[3]C[-1] is C1:F4 and
    // RC[-6]:R[3]C[-6] is A1:A4, so G holds the longitude coefficients. From H1 the offsets reach
    // the same matrix and B1:B4 for latitude.
    fitSheet.Range("G1:G4").SetFormulaArray("=MMULT(MINVERSE(RC[-4]:R[3]C[-1]),RC[-6]:R[3]C[-6])");
    fitSheet.Range("H1:H4").SetFormulaArray("=MMULT(MINVERSE(RC[-5]:R[3]C[-2]),RC[-6]:R[3]C[-6])");
    outcome.ok = true;
    for (int i = 0; i < 4 && outcome.ok; ++i) {
        const sheet::Result<double> g = fitSheet.Cells(i + 1, 7).ValueAsDouble();
        const sheet::Result<double> h = fitSheet.Cells(i + 1, 8).ValueAsDouble();
        // A cell without a finite number means the matrix could not be inverted. The loop stops
        // through outcome.ok and not by a return, so the book is still closed and the instance
        // quit below.
        if (!g || !h || !std::isfinite(*g) || !std::isfinite(*h)) {
            outcome.ok = false;
            outcome.message = kNotDetermined;
        } else {
            outcome.transform.longitude[i] = *g;
            outcome.transform.latitude[i] = *h;
        }
    }
    book.Close(false);
    fitExcelApp.Quit();
    return outcome;
}

}  // namespace

// Reads a picture in steps that refuse early: the size is checked before any pixels are decoded,
// so an oversize file costs little memory. On failure, message holds the reason and ok stays
// false.
Picture LoadPicture(const fs::path& path, bool* oversize) {
    SetAllocationLimit();
    // The flag is optional and is cleared first, so the caller finds a defined value on every
    // return.
    if (oversize) *oversize = false;
    Picture picture;
    QImageReader reader(ToQt(path));
    const QSize size = reader.size();
    if (!size.isValid()) {
        picture.message = "The file " + Name(path) + " is not a picture that can be read.";
        return picture;
    }
    if (Oversize(size)) {
        if (oversize) *oversize = true;
        picture.message = "The picture " + Name(path) + " is " + std::to_string(size.width()) + " by " +
                          std::to_string(size.height()) +
                          " pixels; pictures wider or higher than 20000 pixels or of more than "
                          "64 million pixels are not read.";
        return picture;
    }
    QImage image = reader.read();
    if (image.isNull()) {
        picture.message = "The picture " + Name(path) + " cannot be read: " +
                          reader.errorString().toStdString() + ".";
        return picture;
    }
    // WritePixelDataFile reads scan lines as QRgb values, which needs this 32-bit format whatever
    // the file's own depth was.
    picture.image = image.convertToFormat(QImage::Format_RGB32);
    picture.ok = !picture.image.isNull();
    if (!picture.ok) picture.message = "The picture " + Name(path) + " is too large to convert.";
    return picture;
}

// Evaluates the four terms in the order 1, x, y, x·y. With coefficients -96, 0.001, 0 and 0, x =
// 100 gives -95.9. The y given must count from the bottom edge, as it did in the fit.
double GeoTransform::Longitude(double x, double y) const {
    return longitude[0] + longitude[1] * x + longitude[2] * y + longitude[3] * x * y;
}

double GeoTransform::Latitude(double x, double y) const {
    return latitude[0] + latitude[1] * x + latitude[2] * y + latitude[3] * x * y;
}

// Goes from the cheap tests to the costly one: texts that are not numbers and points that cannot
// determine the mapping are refused before a spreadsheet instance is started.
FitOutcome ComputeGeoTransform(const ControlPoints& points) {
    ParsedPoints parsed;
    if (std::optional<std::string> error = Parse(points, parsed)) return {false, *error, {}};
    if (!DeterminesTransform(parsed.pixels)) return {false, kNotDetermined, {}};
    FitOutcome outcome = FitGeoTransform(parsed);
    if (!outcome.ok) return outcome;
    // Four coefficients through four points should reproduce the typed coordinates but for
    // rounding. A larger miss shows that the inversion lost its precision, as nearly dependent
    // points can cause.
    for (int i = 0; i < 4; ++i) {
        const double x = parsed.pixels[i][0], y = parsed.pixels[i][1];
        if (std::fabs(outcome.transform.Longitude(x, y) - parsed.longitude[i]) > kMissTolerance ||
            std::fabs(outcome.transform.Latitude(x, y) - parsed.latitude[i]) > kMissTolerance)
            return {false, kNotDetermined, {}};
    }
    return outcome;
}

// A text that is not a number counts as 0 here. WriteDataFile calls this after the fit has parsed
// the same points, so the fallback does not come into play there.
Box BoundingBox(const ControlPoints& points) {
    Box box;
    for (size_t i = 0; i < points.size(); ++i) {
        const double x = forms::ParseNumber(points[i].pixelX).value_or(0);
        const double y = forms::ParseNumber(points[i].pixelY).value_or(0);
        // The first point seeds the box; starting from zeros would stretch it to the origin.
        if (i == 0) {
            box = {x, y, x, y};
            continue;
        }
        box.minX = std::min(box.minX, x), box.maxX = std::max(box.maxX, x);
        box.minY = std::min(box.minY, y), box.maxY = std::max(box.maxY, y);
    }
    return box;
}

// Builds one data line: x, y, longitude, latitude, then the colour as blue, green, red. The colour
// order is the reverse of QRgb's usual naming and must agree with the file's header.
std::string PixelLine(int64_t x, int64_t y, double longitude, double latitude, QRgb colour) {
    const double numbers[] = {double(x), double(y), longitude, latitude,
                              double(qBlue(colour)), double(qGreen(colour)), double(qRed(colour))};
    std::string line;
    for (double number : numbers) {
        if (!line.empty()) line += ',';
        line += forms::PrintForm(number);
    }
    // Pads with spaces to the next multiple of 14: 30 characters get 12 more and become 42. A line
    // already at a multiple gets a full 14.
    line.append(14 - line.size() % 14, ' ');
    return line;
}

WriteOutcome WritePixelDataFile(const fs::path& destination, const QImage& picture, const Box& box,
                                const GeoTransform& transform) {
    WriteOutcome outcome;
    const int64_t width = picture.width(), height = picture.height();
    // Rounding inward keeps to whole pixels inside the box, and the limits are then cut to the
    // picture. A box from 10.2 to 20.7 gives columns 11 to 20.
    const int64_t fromX = std::max<int64_t>(0, int64_t(std::ceil(box.minX)));
    const int64_t toX = std::min<int64_t>(width - 1, int64_t(std::floor(box.maxX)));
    // Row r from the top has y = height - r.
    const int64_t fromRow = std::max<int64_t>(0, height - int64_t(std::floor(box.maxY)));
    // The largest y is the topmost row. With height 100 and y from 20 to 60, the rows run from 40
    // to 80. A y of 0 would mean row 100, which is cut to 99.
    const int64_t toRow = std::min<int64_t>(height - 1, height - int64_t(std::ceil(box.minY)));
    // Each extent is held at zero by itself; otherwise two negative extents would multiply to a
    // positive count.
    const int64_t lines = std::max<int64_t>(0, toX - fromX + 1) * std::max<int64_t>(0, toRow - fromRow + 1);
    // Counted before the staged file is made, so a refused request writes nothing.
    if (lines > kMaxDataLines) {
        outcome.message = "The data file " + destination.string() + " would hold " + std::to_string(lines) +
                          " pixel lines; files of more than " + std::to_string(kMaxDataLines) +
                          " lines are not written. Choose control points that span a smaller box.";
        return outcome;
    }
    files::StagedFile file(files::StagedOutput(destination));
    std::string buffer = std::string(kPixelDataHeader) + "\r\n";
    // Stops at the first write error, which the check after the loop reports.
    for (int64_t r = fromRow; r <= toRow && file.error() == 0; ++r) {
        const int64_t y = height - r;
        const auto* row = reinterpret_cast<const QRgb*>(picture.constScanLine(int(r)));
        for (int64_t x = fromX; x <= toX; ++x) {
            const double longitude = forms::RoundHalfEven(transform.Longitude(double(x), double(y)), 8);
            const double latitude = forms::RoundHalfEven(transform.Latitude(double(x), double(y)), 8);
            buffer += PixelLine(x, y, longitude, latitude, row[x]);
            buffer += "\r\n";
            ++outcome.lines;
        }
        // Text is gathered to about a megabyte before it is written, which saves many small
        // writes. The test runs after a whole row, so the buffer can pass that size by up to one
        // row.
        if (buffer.size() >= (1 << 20)) {
            file.Write(buffer);
            buffer.clear();
        }
    }
    // Writes what is left in the buffer. Close is tested too, as an error may show only when the
    // last data goes out.
    if (!file.Write(buffer) || !file.Close()) {
        outcome.lines = 0;
        outcome.message = "The destination " + destination.string() + " could not be written: " + file.Reason() + ".";
        return outcome;
    }
    // Reached only when everything was written. The caller needs the staged file after this object
    // is gone, and finds it by the path returned.
    file.Keep();
    outcome.staged = file.path();
    outcome.ok = true;
    return outcome;
}

namespace {

// The refusals of Make Data File, the fit and the pixel data file under its staging name.
WriteOutcome WriteDataFile(const MakeRequest& request) {
    // The refusals come before the fit, so no spreadsheet is started for a request that cannot
    // succeed.
    WriteOutcome outcome;
    if (request.pointCount != "4") {
        outcome.message = "The number of sampling points must be 4.";
        return outcome;
    }
    if (request.picture.isNull()) {
        outcome.message = "Choose a picture before making the data file.";
        return outcome;
    }
    std::error_code ec;
    // Compares the files themselves, so another spelling of the picture's path is caught too. A
    // destination that does not exist yet sets the error code and counts as different.
    if (!request.picturePath.empty() && fs::equivalent(request.destination, request.picturePath, ec)) {
        outcome.message = "The destination " + request.destination.string() +
                          " is the picture itself; choose another destination file.";
        return outcome;
    }
    // A destination ending in .xlsx maps to itself, and the text file and the workbook would then
    // claim the same name.
    if (WorkbookPathFor(request.destination) == request.destination) {
        outcome.message = "The destination " + request.destination.string() +
                          " is the name of the workbook made beside the pixel data file; choose a name "
                          "with another extension, such as .csv.";
        return outcome;
    }
    const FitOutcome fit = ComputeGeoTransform(request.points);
    if (!fit.ok) {
        outcome.message = fit.message;
        return outcome;
    }
    return WritePixelDataFile(request.destination, request.picture, BoundingBox(request.points), fit.transform);
}

}  // namespace

// Runs the whole job: the staged data file, the staged workbook made from it, then both moved to
// their final names. Until the placing step, nothing is written under the destination's name, so a
// failure before it leaves earlier outputs alone.
MakeOutcome MakeDataFile(sheet::Application& excel, const MakeRequest& request, const files::JournalHook& placing) {
    MakeOutcome outcome;
    const WriteOutcome written = WriteDataFile(request);
    outcome.message = written.message;
    if (!written.ok) return outcome;
    std::vector<modPlacing::StagedFile> staged{{written.staged, request.destination}};
    // With too many lines the data file goes on alone, and the empty workbook path tells the
    // caller so.
    if (FitsWorkbook(written.lines)) {
        const FormatOutcome formatted = FormatPixelDataInExcel(excel, written.staged, request.destination);
        if (!formatted.ok) {
            std::error_code ec;
            // Nothing will place the staged data file now, so it is removed. The error code is
            // ignored so that the formatting failure stays the one reported.
            fs::remove(written.staged, ec);
            outcome.message = formatted.message;
            return outcome;
        }
        staged.push_back({formatted.staged, formatted.workbook});
        outcome.workbook = formatted.workbook;
    }
    // The workbook is made from the data file: the two land together or not at all.
    const modPlacing::Outcome placed = modPlacing::PlaceTogether(request.scratch, kDataFilesStep, staged, placing);
    if (!placed.ok) {
        // The path was set before placing; it is cleared so that a failed outcome names no
        // workbook.
        outcome.workbook.clear();
        outcome.message = "The pixel data file was not saved: " + placed.message;
        return outcome;
    }
    outcome.ok = true;
    outcome.lines = written.lines;
    return outcome;
}

// The added 1 is the header line, so a sheet of n rows takes at most n - 1 pixel lines.
bool FitsWorkbook(int64_t lines) { return lines + 1 <= sheet::kMaxRows; }

// Exchanges the last extension, so "field.csv" gives "field.xlsx"; a name without an extension
// gets one added.
fs::path WorkbookPathFor(const fs::path& pixelFile) {
    fs::path workbook = pixelFile;
    return workbook.replace_extension(".xlsx");
}

// Opens the staged data file, formats it and saves it as a staged workbook. destination supplies
// the names of the workbook and the sheet and the path shown in messages, since the staging name
// means nothing to the user.
FormatOutcome FormatPixelDataInExcel(sheet::Application& excel, const fs::path& pixelFile,
                                     const fs::path& destination) {
    FormatOutcome outcome;
    outcome.workbook = WorkbookPathFor(destination);
    // The workbook of an earlier run is only the in-memory copy of a saved file: it gives way.
    const sheet::Workbooks books = excel.Workbooks();
    // Runs downward because closing a book shifts the later ones: after book 2 of 3 is closed,
    // index 1 still names the same book.
    for (int i = books.Count(); i >= 1; --i) {
        std::error_code ec;
        const sheet::Workbook earlier = books.Item(i);
        if (fs::equivalent(earlier.FullName(), outcome.workbook, ec)) earlier.Close(false);
    }
    const sheet::Workbook book = excel.Workbooks().Open(pixelFile);
    if (!book) {
        outcome.message = "The pixel data file " + destination.string() +
                          " could not be opened as a workbook: " + book.Error();
        return outcome;
    }
    const sheet::Worksheet data = book.Sheets(1);
    const sheet::Range all = data.Cells();
    // The stand-in refuses nothing of the plain settings, so their outcomes carry no news.
    data.SetName(sheet::SheetNameOf(destination));
    data.Rows("1:1").Font().SetBold(true);
    all.SetHorizontalAlignment(sheet::xlCenter);
    all.SetVerticalAlignment(sheet::xlBottom);
    all.SetWrapText(false);
    all.SetOrientation(0);
    all.SetAddIndent(false);
    all.SetShrinkToFit(false);
    all.SetMergeCells(false);
    all.SetColumnWidth(11.5);
    // Columns C and D are longitude and latitude. The format shows six decimals, while the cells
    // keep the eight that were written.
    data.Columns("C:D").SetNumberFormat("0.000000");
    data.Range("A1").Select();
    const sheet::Result<fs::path> saved = book.SaveAsStaged(outcome.workbook, sheet::xlWorkbookNormal);
    // Comes before the test of the save, so screen updating is on again whether or not the save
    // succeeded.
    excel.SetScreenUpdating(true);
    if (!saved) {
        outcome.message = saved.error();
        return outcome;
    }
    // The workbook still has its staging name here; MakeDataFile places it together with the data
    // file.
    outcome.staged = *saved;
    outcome.ok = true;
    return outcome;
}

}  // namespace imageReader
