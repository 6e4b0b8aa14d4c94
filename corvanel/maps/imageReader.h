#pragma once
#include <QImage>
#include <array>
#include <cstdint>
#include <filesystem>
#include <string>

#include "platform/files/FileJournal.h"
#include "platform/sheet/sheet.h"

// Georeferencing a bitmap by four control points: loading the picture within the size limits,
// fitting the bilinear transform in a workbook, writing the pixel data file and formatting it
// as a workbook beside it.
namespace imageReader {

inline constexpr int kMaxPictureSide = 20000;
inline constexpr int64_t kMaxPicturePixels = 64'000'000;
// A pixel data file of more lines is refused before anything is written.
inline constexpr int64_t kMaxDataLines = 10'000'000;

struct Picture {
    bool ok = false;
    std::string message;
    QImage image;  // 32 bits per pixel
};

// Reads the picture's size from its header and refuses one wider or higher than
// kMaxPictureSide or of more than kMaxPicturePixels before decoding anything; the decoded
// picture is converted to 32 bits per pixel. oversize is set when the size was the reason.
Picture LoadPicture(const std::filesystem::path& path, bool* oversize = nullptr);

// One row of the window's point table, the texts as shown.
struct ControlPoint {
    std::string pixelX, pixelY, longitude, latitude;
};
using ControlPoints = std::array<ControlPoint, 4>;

// longitude = G1 + G2·x + G3·y + G4·x·y, latitude likewise with H1..H4; y counts from the
// bottom of the picture (the bottom row is 1).
struct GeoTransform {
    std::array<double, 4> longitude{};
    std::array<double, 4> latitude{};
    double Longitude(double x, double y) const;
    double Latitude(double x, double y) const;
};

struct FitOutcome {
    bool ok = false;
    std::string message;
    GeoTransform transform;
};

// Checks that the points are numbers and determine the transform, then fits it through the
// four points with MMULT(MINVERSE(...)) array formulas in a workbook of a spreadsheet instance
// of its own, which is quit afterwards.
FitOutcome ComputeGeoTransform(const ControlPoints& points);

// The box the points span, bounds included, in pixel coordinates.
struct Box {
    double minX = 0, minY = 0, maxX = 0, maxY = 0;
};
// The points' pixel texts must be numbers.
Box BoundingBox(const ControlPoints& points);

// One data line of the pixel data file, without its line end: the seven numbers in print
// form joined by commas, padded with blanks to the next 14-character print zone.
std::string PixelLine(int64_t x, int64_t y, double longitude, double latitude, QRgb colour);
inline constexpr const char* kPixelDataHeader =
    "X-Coordinate,Y-Coordinate,Longitude,Latitude,Blue,Green,Red";

struct WriteOutcome {
    bool ok = false;
    std::string message;
    int64_t lines = 0;  // data lines written
    std::filesystem::path staged;  // where the file lies until it is put in place
};

// Writes the header and one line per pixel of the picture inside the box, rows from the top,
// columns from the left; longitude and latitude rounded to 8 decimals. The file is left whole
// under the destination's staging name for the caller to put in place; a failure leaves nothing
// there and the destination as it was.
WriteOutcome WritePixelDataFile(const std::filesystem::path& destination, const QImage& picture,
                                const Box& box, const GeoTransform& transform);

// The name of the journal by which the pixel data file and its workbook are put in place together.
inline constexpr const char* kDataFilesStep = "PixelDataFiles";

struct MakeRequest {
    std::string pointCount;  // the text of the points box
    ControlPoints points;
    std::filesystem::path destination;
    std::filesystem::path picturePath;
    QImage picture;
    std::filesystem::path scratch;  // where the journal of the step's files lies
};

struct MakeOutcome : WriteOutcome {
    std::filesystem::path workbook;  // the workbook made beside the data file; empty when none fits
};

// The Make Data File step: refuses a point count other than "4", texts that are not numbers,
// points that do not determine the transform, a destination that cannot be written, that is
// the picture itself or that is the name of the workbook made beside it, each before anything is
// written; then fits and writes the pixel data file and, when its lines fit a sheet, formats it
// as a workbook in `excel`. The two are put in place together (modPlacing) or, on any failure,
// neither: the destination and the workbook beside it stay as they were.
MakeOutcome MakeDataFile(sheet::Application& excel, const MakeRequest& request, const files::JournalHook& placing = {});

// True when a pixel data file of that many data lines fits on one workbook sheet.
bool FitsWorkbook(int64_t lines);

// The formatted workbook's name beside the pixel data file: its extension replaced by .xlsx.
std::filesystem::path WorkbookPathFor(const std::filesystem::path& pixelFile);

struct FormatOutcome {
    bool ok = false;
    std::string message;
    std::filesystem::path workbook;  // the workbook beside the destination
    std::filesystem::path staged;    // where the workbook lies until it is put in place
};

// Opens the pixel data file written for `destination` (at `pixelFile`) in the spreadsheet
// instance `excel` (the shared one the window started), formats it (bold header, centred cells,
// columns 11.5 wide, longitude and latitude shown with 6 decimals; the sheet named after the
// destination) and saves it under the staging name of the workbook beside the destination. The
// text file is left as it is; the workbook stays open under the workbook's name.
FormatOutcome FormatPixelDataInExcel(sheet::Application& excel, const std::filesystem::path& pixelFile,
                                     const std::filesystem::path& destination);

}  // namespace imageReader
