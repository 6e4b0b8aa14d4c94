#pragma once
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

// The ".shp" and ".shx" files of a polygon shapefile set, written from a polygon list in memory,
// and the extensions of the set's files.
namespace ShapeFileTools {

// The files of a set: the three every set has, then the code page file of its table, which a set
// may lack.
inline constexpr std::array<const char*, 4> SetExtensions = {".shp", ".shx", ".dbf", ".cpg"};
inline constexpr std::span<const char* const> RequiredSetExtensions = std::span(SetExtensions).first(3);
inline constexpr const char* CodePageExtension = SetExtensions[3];

struct ShapePoint {
    double X = 0;
    double Y = 0;
};

struct PolygonRecord {
    int32_t ShapeType = 5;                // not read: every record is written as a polygon
    std::array<double, 4> Box{};          // not read: the box is computed from the points
    int32_t NumParts = 0;                 // set by the writer from Parts
    int32_t NumPoints = 0;                // set by the writer from Points
    std::vector<int32_t> Parts;           // index in Points of each part's first point
    std::vector<ShapePoint> Points;       // the points of all parts; each ring repeats its first point
};

struct Outcome {
    bool ok = true;
    std::string message;
};

// Writes BaseName + ".shp" and BaseName + ".shx" (each through a staging file "<name>.part",
// created new, that is renamed over it once both are whole, so a link under either name is
// replaced, never written through), and stores NumParts and NumPoints back into the records. An
// empty list writes the two headers with a box of zeros; a record without parts or without
// points is a failure, and then neither file is touched.
Outcome WritePolygonShapefile(const std::string& BaseName, std::vector<PolygonRecord>& Polygons);

}  // namespace ShapeFileTools
