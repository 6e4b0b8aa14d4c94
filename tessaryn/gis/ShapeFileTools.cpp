/*
 * Builds the main file and index of a polygon shapefile in memory and writes each through its own
 * staging file. A first pass over the polygons checks them, stores their counts and adds up sizes,
 * so the length and box in both headers are known before a byte is written. A second pass encodes
 * each polygon once for the main file and adds an index entry saying where it starts. All lengths
 * and offsets are in 16-bit words, as the format counts them.
 */
#include "tessaryn/gis/ShapeFileTools.h"

#include <cstring>
#include <limits>

#include "platform/files/SaveFiles.h"
#include "platform/files/StagingNames.h"
#include "tessaryn/gis/BitTools.h"

namespace ShapeFileTools {
namespace {

constexpr int32_t kFileCode = 9994;
constexpr int32_t kVersion = 1000;
constexpr int32_t kPolygon = 5;

struct Box {
    // The limits start inverted so that the first point widened sets all four sides; a box that
    // meets no point stays inverted.
    double xmin = 9E+22, ymin = 9E+22, xmax = -9E+22, ymax = -9E+22;
    void Widen(const ShapePoint& p) {
        if (p.X > xmax) xmax = p.X;
        if (p.X < xmin) xmin = p.X;
        if (p.Y > ymax) ymax = p.Y;
        if (p.Y < ymin) ymin = p.Y;
    }
};

// Shifting the bits out low byte first gives little-endian output whatever the machine's own
// order.
void PutLong(std::string& out, int32_t value) {
    const auto bits = static_cast<uint32_t>(value);
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((bits >> (8 * i)) & 0xFFu));
}

// The format mixes byte orders: file code, lengths, offsets and record numbers are big-endian, the
// rest little-endian. Swapping first makes PutLong's low-first output come out high byte first.
void PutBigLong(std::string& out, int32_t value) { PutLong(out, BitTools::SwapLong(value)); }

void PutDouble(std::string& out, double value) {
    uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    for (int i = 0; i < 8; ++i) out.push_back(static_cast<char>((bits >> (8 * i)) & 0xFFu));
}

// Always 100 bytes, which is the 50 words that the length sums and the first record offset start
// from.
std::string Header(int32_t lengthInWords, const Box& box) {
    std::string out;
    PutBigLong(out, kFileCode);
    for (int i = 0; i < 5; ++i) PutLong(out, 0);
    PutBigLong(out, lengthInWords);
    PutLong(out, kVersion);
    PutLong(out, kPolygon);
    for (double v : {box.xmin, box.ymin, box.xmax, box.ymax, 0.0, 0.0, 0.0, 0.0}) PutDouble(out, v);
    return out;
}

Outcome Fail(const std::string& message) { return {false, message}; }

// One of the two files: its bytes gathered in blocks and written to a staging file beside it.
struct Output {
    // The members are initialised in the order they are declared, so staged must stay above
    // created, which reads its error.
    explicit Output(const std::string& name) : name(name), staged(files::StagingName(files::Staging::Part, name)), created(staged.error() == 0) {}
    bool Add(const std::string& bytes) {
        held += bytes;
        // Below 1 MiB the bytes are only held, so a true result does not mean they reached the
        // disk; a last Flush is needed.
        return held.size() < (size_t(1) << 20) || Flush();
    }
    bool Flush() {
        const bool written = staged.Write(held);
        held.clear();
        return written;
    }
    Outcome Failed() const {
        return Fail(created ? "Could not write " + name + ": " + staged.Reason() + "."
                            : "Could not create " + staged.path().string() + ": " + staged.Reason() + ".");
    }
    std::string name;
    files::StagedFile staged;
    bool created;
    std::string held;
};

}  // namespace

Outcome WritePolygonShapefile(const std::string& BaseName, std::vector<PolygonRecord>& Polygons) {
    const std::string shpName = BaseName + ".shp";
    const std::string shxName = BaseName + ".shx";
    Box fileBox;
    int64_t byteSum = 0;
    for (size_t i = 0; i < Polygons.size(); ++i) {
        PolygonRecord& record = Polygons[i];
        // The check runs before any file is opened. Records ahead of the failing one already have
        // their counts stored.
        if (record.Parts.empty() || record.Points.empty())
            return Fail("Polygon " + std::to_string(i + 1) + " for " + shpName + " has no " +
                        (record.Parts.empty() ? "parts." : "points."));
        record.NumParts = static_cast<int32_t>(record.Parts.size());
        record.NumPoints = static_cast<int32_t>(record.Points.size());
        byteSum += 4 * int64_t(record.NumParts) + 16 * int64_t(record.NumPoints);
        for (const ShapePoint& p : record.Points) fileBox.Widen(p);
    }
    // Each record takes 26 fixed words: 4 for its header and 22 for type, box and counts. One
    // polygon with 1 part and 5 points has a byteSum of 84, giving 50 + 26 + 42 = 118 words. The
    // sum is 64-bit so that the limit can be tested before narrowing.
    const int64_t mainWords = 50 + 26 * int64_t(Polygons.size()) + byteSum / 2;
    if (mainWords > std::numeric_limits<int32_t>::max())
        return Fail("The polygons for " + shpName + " are too many for one shapefile.");
    if (Polygons.empty()) fileBox = Box{0, 0, 0, 0};

    Output shp(shpName), shx(shxName);
    if (!shp.created) return shp.Failed();
    if (!shx.created) return shx.Failed();
    bool written = shp.Add(Header(static_cast<int32_t>(mainWords), fileBox)) &&
                   shx.Add(Header(static_cast<int32_t>(50 + 4 * Polygons.size()), fileBox));

    int32_t offset = 50;
    std::string record, entry;
    for (size_t i = 0; i < Polygons.size() && written; ++i) {
        const PolygonRecord& polygon = Polygons[i];
        Box box;
        for (const ShapePoint& p : polygon.Points) box.Widen(p);
        // For 1 part and 5 points this is (44 + 4 + 80) / 2 = 64 words. The record's own 4-word
        // header is not counted, hence the extra 4 when offset moves on, here from 50 to 118.
        const int32_t contentLength = (44 + 4 * polygon.NumParts + 16 * polygon.NumPoints) / 2;
        entry.clear();
        PutBigLong(entry, offset);
        PutBigLong(entry, contentLength);
        offset += contentLength + 4;
        record.clear();
        PutBigLong(record, static_cast<int32_t>(i + 1));
        PutBigLong(record, contentLength);
        PutLong(record, kPolygon);
        for (double v : {box.xmin, box.ymin, box.xmax, box.ymax}) PutDouble(record, v);
        PutLong(record, polygon.NumParts);
        PutLong(record, polygon.NumPoints);
        for (int32_t part : polygon.Parts) PutLong(record, part);
        for (const ShapePoint& p : polygon.Points) {
            PutDouble(record, p.X);
            PutDouble(record, p.Y);
        }
        written = shx.Add(entry) && shp.Add(record);
    }
    // Both are whole on the disk before either replaces its older file.
    written = written && shx.Flush() && shp.Flush() && shx.staged.Close() && shp.staged.Close() &&
              shx.staged.Rename(shxName) && shp.staged.Rename(shpName);
    // The chain stops at the first failing step, so if the index file has no error the fault lies
    // with the main file.
    if (!written) return shx.staged.error() != 0 ? shx.Failed() : shp.Failed();
    return {};
}

}  // namespace ShapeFileTools
