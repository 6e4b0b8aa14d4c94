/*
 * Lays a grid of cells over a longitude and latitude extent and gathers point values into those
 * cells. ComputeGridGeometry checks the extent and spacings first; its result feeds both the
 * centre table and, through BinningFor, the indexes that AccumulatePoints uses to add each point
 * of the prepared file to a CellStats. Centres and indexes must follow the same lattice, with
 * index 1 on the western or southern edge, or values would be reported at the wrong place.
 * Failures come back as an Outcome with ok false and a message.
 */
#include "corvanel/gridfile/modGridFile.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <memory>

#include "corvanel/common/modGeodesy.h"
#include "platform/forms/Numbers.h"
#include "platform/files/SaveFiles.h"
#include "platform/files/StagingNames.h"

namespace modGridFile {

namespace {

// Half-to-even rounding (the default floating-point rounding mode).
double RoundEven(double value) { return std::nearbyint(value); }

// The negated test also sends a NaN to 1, and both limits are applied before the cast, so the
// conversion to int stays in range. With a count of 5, 0 gives 1 and 6 gives 5.
int Clamp(double index, int count) {
    if (!(index >= 1)) return 1;
    if (index > count) return count;
    return int(index);
}

std::string Name(const std::filesystem::path& path) { return path.filename().string(); }

// The bound keeps the cast within long long; a NaN fails the comparison too and gets the worded
// form.
std::string Whole(double value) { return std::fabs(value) < 1e15 ? std::to_string((long long)value) : "more than 10^15"; }

}  // namespace

// With Z counts 2, 3 and 1, file 2 has before = 2 and takes the headers at positions 2 to 4 of the
// joined list.
FileHeaders ZHeadersOfFile(const std::vector<InputFile>& inputs, const std::vector<std::string>& all, int f) {
    FileHeaders out;
    auto refuse = [&out](std::string message) {
        out.ok = false;
        out.message = std::move(message);
        return out;
    };
    if (f < 1 || f > int(inputs.size())) return refuse("There is no input file " + std::to_string(f) + " in this run.");
    for (int i = 0; i < f - 1; ++i) out.before += inputs[size_t(i)].zColumns;
    const int n = inputs[size_t(f - 1)].zColumns;
    // Checked before the slice, which would otherwise run past the end of the list.
    if (out.before + n > int(all.size())) return refuse("The Z headers of the input files are missing.");
    out.headers.assign(all.begin() + out.before, all.begin() + out.before + n);
    return out;
}

double SpacingInFeet(double length, bool meter) { return meter ? length * FeetPerMeterSpacing : length; }

GeometryOutcome ComputeGridGeometry(const Extent& extent, double spacingEWFeet, double spacingNSFeet) {
    GeometryOutcome out;
    auto refuse = [&out](std::string message) {
        out.ok = false;
        out.message = std::move(message);
        return out;
    };
    // The comparisons are written negated so that a NaN is refused as well.
    if (!(extent.minLong < extent.maxLong))
        return refuse("The minimum longitude of the grid must be below its maximum longitude.");
    if (!(extent.minLat < extent.maxLat))
        return refuse("The minimum latitude of the grid must be below its maximum latitude.");
    if (!(spacingEWFeet > 0) || !(spacingNSFeet > 0) || !std::isfinite(spacingEWFeet) ||
        !std::isfinite(spacingNSFeet))
        return refuse("The grid spacings must be numbers above 0.");

    GridGeometry& g = out.grid;
    g.extent = extent;
    g.spacingEWFeet = spacingEWFeet;
    g.spacingNSFeet = spacingNSFeet;
    // One pair of feet-per-degree factors, taken at the middle latitude, serves the whole grid, so
    // each cell has the same size in degrees.
    g.midLatitude = (extent.maxLat + extent.minLat) / 2;
    g.feetPerDegreeLong = modGeodesy::FeetPerDegreeLong(g.midLatitude);
    g.feetPerDegreeLat = modGeodesy::FeetPerDegreeLat(g.midLatitude);
    // The feet-per-degree polynomial of longitude turns negative beyond about 86 degrees north.
    if (!(g.feetPerDegreeLong > 0) || !std::isfinite(g.feetPerDegreeLong) || !std::isfinite(g.feetPerDegreeLat))
        return refuse("The grid's mid latitude " + forms::GeneralForm(g.midLatitude) +
                      " is no latitude in degrees at which its cells can be measured in feet.");
    const double widthFeet = g.feetPerDegreeLong * (extent.maxLong - extent.minLong);
    const double heightFeet = g.feetPerDegreeLat * (extent.maxLat - extent.minLat);
    // The + 1 counts nodes rather than gaps: 1010 feet at 50 feet a cell gives 21.2, rounded to 21
    // nodes.
    g.ewCountExact = widthFeet / spacingEWFeet + 1;
    g.nsCountExact = heightFeet / spacingNSFeet + 1;
    const double ew = RoundEven(g.ewCountExact), ns = RoundEven(g.nsCountExact);
    // The limits are tested on the doubles, before the casts to int below, which could not hold a
    // huge count.
    if (!(ew >= 1) || !(ns >= 1) || ew > MaxCellsPerSide || ns > MaxCellsPerSide)
        return refuse("The grid would have " + Whole(ew) + " x " + Whole(ns) + " cells; at most " +
                      std::to_string(MaxCellsPerSide) + " a side are possible. Please choose larger cells.");
    // A side within its limit can still give too many cells: 32767 x 32 is 1048544 and passes,
    // 32767 x 33 is refused.
    if (ew * ns > MaxGridCells)
        return refuse("The grid would have " + Whole(ew * ns) + " cells; a worksheet holds at most " +
                      std::to_string(MaxGridCells) + ". Please choose larger cells.");
    g.ewCount = int(ew);
    g.nsCount = int(ns);
    g.cellCount = long(g.ewCount) * g.nsCount;
    // The cell size comes from the spacing, not from extent / count, so the last centre need not
    // lie on the maximum edge: in the 1010 foot case it is at 1000 feet.
    g.cellWidthDeg = spacingEWFeet / g.feetPerDegreeLong;
    g.cellHeightDeg = spacingNSFeet / g.feetPerDegreeLat;
    return out;
}

// Offsets in metres use FeetPerMeterOffset, while typed spacings use FeetPerMeterSpacing, so the
// second node of a 10 metre grid shows about 10.0001 metres.
CellCentre CentreOfCell(const GridGeometry& grid, int a, int b) {
    CellCentre c;
    c.a = a;
    c.b = b;
    c.longitude = grid.extent.minLong + (a - 1) * grid.cellWidthDeg;
    c.latitude = grid.extent.minLat + (b - 1) * grid.cellHeightDeg;
    c.eastFeet = (c.longitude - grid.extent.minLong) * grid.feetPerDegreeLong;
    c.northFeet = (c.latitude - grid.extent.minLat) * grid.feetPerDegreeLat;
    c.eastMeter = c.eastFeet / FeetPerMeterOffset;
    c.northMeter = c.northFeet / FeetPerMeterOffset;
    return c;
}

namespace {
// Goes through the printed text and back, so the result carries exactly the digits the centre file
// holds. The dereference relies on PrintForm giving text that ParseNumber accepts.
double Printed(double value) { return *forms::ParseNumber(forms::PrintForm(value)); }
}  // namespace

CellCentre RoundedCentre(const CellCentre& c) {
    return {c.a, c.b, Printed(c.longitude), Printed(c.latitude), Printed(c.eastFeet),
            Printed(c.northFeet), Printed(c.eastMeter), Printed(c.northMeter)};
}

Outcome WriteGridCentreFile(const GridGeometry& grid, const std::filesystem::path& path) {
    std::string text;
    text.reserve(size_t(grid.cellCount) * 120);
    for (int a = 1; a <= grid.ewCount; ++a)
        for (int b = 1; b <= grid.nsCount; ++b) {
            const CellCentre c = CentreOfCell(grid, a, b);
            const double values[] = {double(a), double(b), c.longitude, c.latitude,
                                     c.eastFeet, c.northFeet, c.eastMeter, c.northMeter};
            for (size_t i = 0; i < std::size(values); ++i) {
                if (i) text += ',';
                text += forms::PrintForm(values[i]);
            }
            text += "\r\n";
        }
    return WriteFileReplacing(path, text);
}

Binning BinningFor(const GridGeometry& grid) { return BinningFor(grid, grid.ewCount, grid.nsCount); }

// The scales stay fractional, equal to extent / spacing; rounding them would shift points away
// from the centres CentreOfCell gives.
Binning BinningFor(const GridGeometry& grid, int ewCount, int nsCount) {
    return {grid.extent, grid.ewCountExact - 1, grid.nsCountExact - 1, ewCount, nsCount};
}

// At a scale of 20.2, a point halfway across gives 0.5 x 20.2 + 1 = 11.1 and so index 11. The
// extent must have a width above 0, as ComputeGridGeometry ensures.
int IndexEW(const Binning& g, double longitude) {
    const double c = ((longitude - g.extent.minLong) / (g.extent.maxLong - g.extent.minLong)) * g.scaleEW + 1;
    return Clamp(RoundEven(c), g.ewCount);
}

int IndexNS(const Binning& g, double latitude) {
    const double r = ((latitude - g.extent.minLat) / (g.extent.maxLat - g.extent.minLat)) * g.scaleNS + 1;
    return Clamp(RoundEven(r), g.nsCount);
}

CellStats::CellStats(long cells, int zColumns)
    : cells_(cells), zColumns_(zColumns), counts_(size_t(cells) * zColumns), sums_(size_t(cells) * zColumns) {}

// Neither index is checked here: cell must lie in 1..cells() and k in 1..zColumns(). The columns
// of one cell lie side by side, so with 3 columns cell 2, k 1 is slot 3.
void CellStats::Add(long cell, int k, double value) {
    const size_t slot = Slot(cell, k);
    ++counts_[slot];
    sums_[slot] += value;
}

namespace {

// Splits the first `wanted` comma-separated fields of a line into numbers; false when the line
// has fewer fields or one of them is no number.
bool ParseFields(std::string_view line, int wanted, double* values) {
    // After the last field, start is one past the line's size, which tells a used-up line from an
    // empty last field. For "1,2" with three fields wanted, start reaches 4 and the call fails,
    // with the first two values already stored.
    size_t start = 0;
    for (int i = 0; i < wanted; ++i) {
        if (start > line.size()) return false;
        size_t end = line.find(',', start);
        if (end == std::string_view::npos) end = line.size();
        const auto number = forms::ParseNumber(line.substr(start, end - start));
        if (!number) return false;
        values[i] = *number;
        start = end + 1;
    }
    return true;
}

}  // namespace

BinOutcome AccumulatePoints(const std::filesystem::path& preparedFile, int zColumns, const Binning& binning,
                            const Progress& progress) {
    BinOutcome out;
    // This check also keeps the fixed values array below large enough for the fields parsed into
    // it.
    if (zColumns < 1 || zColumns > MaxZColumns) {
        out.ok = false;
        out.message = "The number of Z columns must be a whole number from 1 to 10.";
        return out;
    }
    std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(preparedFile.c_str(), "rb"), &std::fclose);
    if (!file) {
        out.ok = false;
        out.message = "The prepared point file " + Name(preparedFile) + " cannot be read.";
        return out;
    }
    out.stats = CellStats(long(binning.ewCount) * binning.nsCount, zColumns);
    const Extent& e = binning.extent;
    const int wanted = 2 + zColumns;
    double values[2 + MaxZColumns];

    auto handleLine = [&](std::string_view line) {
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        ++out.lines;
        if (progress && out.lines % 8192 == 0) progress(out.lines);
        if (!ParseFields(line, wanted, values)) {
            ++out.malformed;
            return;
        }
        const double lon = values[0], lat = values[1];
        if (e.minLat > lat || lat > e.maxLat || e.minLong > lon || lon > e.maxLong) {
            ++out.outside;
            return;
        }
        ++out.binned;
        const long cell = CellNumber(IndexEW(binning, lon), IndexNS(binning, lat), binning.nsCount);
        // Longitude and latitude take values[0] and values[1], so Zk is at values[1 + k]. A
        // missing value leaves the count alone too, which keeps it out of the mean.
        for (int k = 1; k <= zColumns; ++k)
            if (values[1 + k] != MissingValue) out.stats.Add(cell, k, values[1 + k]);
    };

    std::vector<char> buffer(1 << 20);
    // Holds the start of a line cut by the end of a buffer: "42." at the end of one read and "72"
    // at the start of the next are joined before parsing. Lines that lie whole in the buffer are
    // parsed without a copy.
    std::string carry;
    size_t got;
    while ((got = std::fread(buffer.data(), 1, buffer.size(), file.get())) > 0) {
        std::string_view chunk(buffer.data(), got);
        size_t start = 0;
        for (size_t nl; (nl = chunk.find('\n', start)) != std::string_view::npos; start = nl + 1) {
            if (carry.empty()) {
                handleLine(chunk.substr(start, nl - start));
            } else {
                carry.append(chunk.substr(start, nl - start));
                handleLine(carry);
                carry.clear();
            }
        }
        carry.append(chunk.substr(start));
    }
    // fread returns 0 both at the end and on an error, so this test must come before the result is
    // taken as complete.
    if (std::ferror(file.get())) {
        out.ok = false;
        out.message = "The prepared point file " + Name(preparedFile) + " could not be read to its end.";
        return out;
    }
    // A last line without a newline is still in carry and would otherwise be lost.
    if (!carry.empty()) handleLine(carry);
    if (progress) progress(out.lines);
    return out;
}

std::string FullPrecision(double value) {
    char text[32];
    const auto result = std::to_chars(text, text + sizeof text, value);
    return std::string(text, result.ptr);
}

// Commas and line breaks inside a text become blanks, so "a,b" stays one field and the fields
// after it keep their positions.
void AppendPreparedLine(std::string& out, const std::vector<PreparedField>& fields) {
    for (size_t i = 0; i < fields.size(); ++i) {
        if (i) out += ',';
        const PreparedField& f = fields[i];
        if (f.empty)
            out += "-999";
        else if (f.isNumber)
            out += FullPrecision(f.number);
        else
            for (char ch : f.text) out += (ch == ',' || ch == '\n' || ch == '\r') ? ' ' : ch;
    }
    out += '\n';
}

// Strips blanks only, not tabs; a text of nothing but blanks gives an empty string.
std::string Trimmed(const std::string& text) {
    const size_t first = text.find_first_not_of(' ');
    return first == std::string::npos ? std::string() : text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// Only the part from the last dot is replaced: "field.old.xls" with ".csv" gives "field.old.csv".
std::filesystem::path ExportName(const std::string& gridPath, const std::string& extension) {
    return std::filesystem::path(Trimmed(gridPath)).replace_extension(extension);
}

Outcome WriteFileReplacing(const std::filesystem::path& path, const std::string& text) {
    files::StagedFile staged(files::StagedOutput(path));
    // Closing before the rename lets an error that shows up only on close stop the replacement.
    if (!staged.Write(text) || !staged.Close())
        return {false, "The file " + Name(path) + " could not be written: " + staged.Reason() + "."};
    if (!staged.Rename(path)) return {false, "The file " + Name(path) + " could not be replaced: " + staged.Reason() + "."};
    return {};
}

}  // namespace modGridFile
