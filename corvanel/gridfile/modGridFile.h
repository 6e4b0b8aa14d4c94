#pragma once
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

// The grid core both grid-file roads share: grid geometry and cell centres, the prepared point
// file, point binning with count and sum per cell, and the export names.
namespace modGridFile {

struct Outcome {
    bool ok = true;
    std::string message;
};

inline constexpr double MissingValue = -999;
inline constexpr double FeetPerMeterSpacing = 3.280833;  // metre cell lengths to feet
inline constexpr double FeetPerMeterOffset = 3.2808;     // feet offsets to metres in the table
inline constexpr int MaxCellsPerSide = 32767;
inline constexpr long MaxGridCells = 1048575;  // worksheet rows below the header row
inline constexpr int MaxZColumns = 10;

// The input paths 1 to 5 as the wizard's browse buttons returned them (slot 0 unused); both grid
// windows write them.
inline std::filesystem::path InputFileNames[6];

// An input workbook of a run and its number of Z columns.
struct InputFile {
    std::filesystem::path path;
    int zColumns = 0;
};

// The Z headers of input file f (from 1) among the headers of every file of the run in file
// order, and the number of Z columns of the files before it; refused when f is no file of the
// run or the headers are missing.
struct FileHeaders : Outcome {
    std::vector<std::string> headers;
    int before = 0;
};
FileHeaders ZHeadersOfFile(const std::vector<InputFile>& inputs, const std::vector<std::string>& all, int f);

struct Extent {
    double minLong = 0, maxLong = 0, minLat = 0, maxLat = 0;
};

struct GridGeometry {
    Extent extent;
    double spacingEWFeet = 0, spacingNSFeet = 0;
    double midLatitude = 0;
    double feetPerDegreeLong = 0, feetPerDegreeLat = 0;
    double ewCountExact = 0, nsCountExact = 0;  // lattice nodes: extent in feet / spacing + 1
    int ewCount = 0, nsCount = 0;              // the exact counts rounded half to even
    long cellCount = 0;
    double cellWidthDeg = 0, cellHeightDeg = 0;
};

struct GeometryOutcome : Outcome {
    GridGeometry grid;
};

// A cell length typed in the given unit ("Meter" or anything else for feet), in feet.
double SpacingInFeet(double length, bool meter);

// Fixes the grid over the extent with the given cell lengths in feet. Refuses an extent whose
// minimum is not below its maximum, a cell length that is not above 0, and a grid of more than
// MaxCellsPerSide cells a side or MaxGridCells cells.
GeometryOutcome ComputeGridGeometry(const Extent& extent, double spacingEWFeet, double spacingNSFeet);

// One row of the centre table. The centre of index a is the lattice node the binning gathers
// its points around: the western edge + (a - 1) cell widths (north-south likewise).
struct CellCentre {
    int a = 0, b = 0;
    double longitude = 0, latitude = 0;
    double eastFeet = 0, northFeet = 0, eastMeter = 0, northMeter = 0;
};
CellCentre CentreOfCell(const GridGeometry& grid, int a, int b);

// Cell number of indexes (a, b): (a - 1) x nsCount + b, from 1.
inline long CellNumber(int a, int b, int nsCount) { return long(a - 1) * nsCount + b; }

// Writes the centre table, one line per cell in cell-number order, eight numbers in the
// sequential-file print form; the values the grid sheet takes over are read back from it.
Outcome WriteGridCentreFile(const GridGeometry& grid, const std::filesystem::path& path);
// The centres as the sheet receives them: each value as written in the centre file.
CellCentre RoundedCentre(const CellCentre& centre);

// What the binning needs of a grid: the extent, the scale in cells per extent (exact counts - 1),
// and the whole counts that clamp the indexes and number the cells.
struct Binning {
    Extent extent;
    double scaleEW = 0, scaleNS = 0;
    int ewCount = 0, nsCount = 0;
};
Binning BinningFor(const GridGeometry& grid);
// The binning of a grid whose whole counts were fixed elsewhere (an old grid file): the scale of
// the grid's own exact counts, the indexes clamped to the given counts.
Binning BinningFor(const GridGeometry& grid, int ewCount, int nsCount);

// East-west and north-south index of a point inside the extent, rounded half to even and
// clamped to 1..ewCount and 1..nsCount.
int IndexEW(const Binning& binning, double longitude);
int IndexNS(const Binning& binning, double latitude);

// Count and sum of every Z column per cell.
class CellStats {
public:
    CellStats() = default;
    CellStats(long cells, int zColumns);
    long cells() const { return cells_; }
    int zColumns() const { return zColumns_; }
    void Add(long cell, int k, double value);  // cell from 1, k from 1
    uint32_t Count(long cell, int k) const { return counts_[Slot(cell, k)]; }
    double Sum(long cell, int k) const { return sums_[Slot(cell, k)]; }
    double Mean(long cell, int k) const { return sums_[Slot(cell, k)] / counts_[Slot(cell, k)]; }

private:
    size_t Slot(long cell, int k) const { return size_t(cell - 1) * zColumns_ + (k - 1); }
    long cells_ = 0;
    int zColumns_ = 0;
    std::vector<uint32_t> counts_;
    std::vector<double> sums_;
};

struct BinOutcome : Outcome {
    CellStats stats;
    long lines = 0;      // lines read
    long binned = 0;     // points inside the extent
    long outside = 0;    // points outside the extent (a -999 longitude or latitude among them)
    long malformed = 0;  // lines without 2 + n numbers in front
};

// Called now and then while points are read, with the number of lines read so far.
using Progress = std::function<void(long lines)>;

// Reads the prepared point file line by line: the first 2 + n fields of a line are longitude,
// latitude and Z1..Zn (fields after them are ignored). A line with fewer fields or a field that
// is no number is counted and skipped, a point outside the extent (edges included in it) is
// counted and skipped, a Z value of exactly -999 is skipped for its own column.
BinOutcome AccumulatePoints(const std::filesystem::path& preparedFile, int zColumns,
                            const Binning& binning, const Progress& progress = {});

// Writes one line of the prepared point file: the values at full precision, -999 for an empty
// cell, a text that is no number as it stands (the binning then skips that line).
struct PreparedField {
    bool empty = true;
    bool isNumber = false;
    double number = 0;
    std::string text;
};
void AppendPreparedLine(std::string& out, const std::vector<PreparedField>& fields);

// The number text used in the prepared file: the shortest form that reads back to the same double.
std::string FullPrecision(double value);

// The text without the blanks at either end.
std::string Trimmed(const std::string& text);

// Export name: the grid file's name trimmed of blanks, with its extension replaced by the given
// one (".dbf", ".csv").
std::filesystem::path ExportName(const std::string& gridPath, const std::string& extension);

// Writes text to a temporary file beside the path and renames it over the path.
Outcome WriteFileReplacing(const std::filesystem::path& path, const std::string& text);

}  // namespace modGridFile
