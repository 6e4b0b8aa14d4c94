#pragma once
#include <QColor>
#include <QPointF>
#include <QSize>
#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class QImage;

// Make Map's data steps: reading the X, Y, Z point file, its extents, the five equal classes of Z
// and the drawing of every point as a circle in its class colour.
namespace modChart {

// The class (1 to 5) whose colour the palette window is editing; 0 when none.
inline int16_t SelectedRangeIndex = 0;

struct Outcome {
    bool ok = true;
    std::string message;
};

// Reads a point file: three column names, then records of three numbers. Commas and line ends
// both end a field, so the fields are taken three at a time whatever the line breaks; blank
// lines are skipped and double quotes around a field are removed. A line holding control bytes
// other than tabs is no text: the file is refused as a whole, its bytes never quoted.
class ChartReader {
public:
    enum class Step { Record, End, Fault };

    // Opens the file and reads the column names; a folder is refused as such.
    Outcome Open(const std::filesystem::path& path);
    const std::array<std::string, 3>& names() const { return names_; }
    // The next record into x, y, z; End at the end of the file; Fault with message() set when a
    // record is cut short or a field is not a number.
    Step Next(double& x, double& y, double& z);
    const std::string& message() const { return message_; }

private:
    // The next field; false at the end of the file, or with notText_ set at a line that is not text.
    bool NextField(std::string& field);
    bool Fail(const std::string& sentence);

    std::filesystem::path path_;
    std::ifstream in_;
    std::vector<std::string> line_;
    size_t nextInLine_ = 0;
    long long lineNo_ = 0;
    bool notText_ = false;
    std::array<std::string, 3> names_;
    std::string message_;
};

struct CountOutcome {
    bool ok = true;
    std::string message;
    bool namesRead = false;
    std::array<std::string, 3> names;
    long long rows = 0;
};
CountOutcome CountChartRows(const std::filesystem::path& input);

struct ChartExtents {
    double xmin = 0, xmax = 0, ymin = 0, ymax = 0, zmin = 0, zmax = 0;
};
struct ExtentsOutcome {
    bool ok = true;
    std::string message;
    ChartExtents extents;
};
// Smallest and largest X, Y and Z, starting from the first record; a file without records fails.
// perRecord is called once before each record is read.
ExtentsOutcome FindChartExtents(const std::filesystem::path& input,
                                const std::function<void()>& perRecord = {});

// A value rounded half to even to the given decimals, as plain text without trailing zeros.
std::string ShownValue(double value, int decimals);

struct ChartRange {
    double low = 0, high = 0;
};
struct ChartRangeText {
    std::string low, high, label;
};
// Five classes of equal width between the shown Z extents: the bounds as shown (2 decimals) and
// the legend texts "low - high".
std::array<ChartRangeText, 5> MakeChartRanges(double zmin, double zmax);
// The legend text of a class of the bounds as shown: "low - high".
std::string RangeLabel(const std::string& low, const std::string& high);

// The first class k (1 to 5) with low(k) <= z < high(k); class 1 also takes a z down to 0.005
// below its lower bound and class 5 one up to 0.005 above its upper bound, inclusive, so that
// bounds shown to 2 decimals never leave the smallest or largest value out. 0 when none.
int ChartClass(double z, const std::array<ChartRange, 5>& ranges);

// Where the map lies on a picture: equal ground distance per pixel on both axes, north up,
// the extents fitted into the picture and centred.
struct ChartView {
    double midX = 0, midY = 0;
    double pixelsPerDegreeX = 0, pixelsPerDegreeY = 0;
    QSize picture;
    QPointF ToPicture(double x, double y) const;
};
// Nothing when the extents give no area to draw (both spans empty, a span negative, a latitude
// where a degree of longitude has no length).
std::optional<ChartView> MakeChartView(double xmin, double xmax, double ymin, double ymax, QSize picture);

struct ChartDrawing {
    std::filesystem::path input;
    double xmin = 0, xmax = 0, ymin = 0, ymax = 0;
    std::array<ChartRange, 5> ranges;
    std::array<QColor, 5> colours;
};
// Draws every record whose Z falls into a class as a one-pixel circle outline in the class
// colour, radius a fiftieth of the Y extent (of the X extent when the Y extent is empty). What was
// drawn before a failure stays on the picture.
Outcome DrawChart(const ChartDrawing& drawing, QImage& picture, const std::function<void()>& perRecord = {});

}  // namespace modChart
