/*
 * Writes a .shp/.shx/.dbf set from plain vectors, so that a test can state its shapes and
 * attribute values in code and load them through the real reader. One vector of records feeds both
 * writers: the geometry goes into the shapefile and the values into the table, and the index in
 * the vector is the row number in both. Points print readably when a comparison fails.
 */
#pragma once
#include <shapefil.h>

#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "platform/map/Shape.h"

// Points shown as (x, y) in the tests' failure messages.
namespace map {
inline void PrintTo(const XY& p, std::ostream* os) { *os << "(" << p.x << ", " << p.y << ")"; }
}  // namespace map

// Shapefile sets for the tests, written with shapelib's own writer.
namespace mapfixtures {

struct Field {
    std::string name;
    DBFFieldType type;
    int width;
    int decimals;
};

using Rings = std::vector<std::vector<map::XY>>;

struct Record {
    Rings parts;                                   // no parts: a null shape
    std::vector<std::optional<std::string>> values;  // nothing: a Null value
};

// Rings are written closed, as the project's writers write them.
inline void WriteShp(const std::filesystem::path& base, const std::vector<Record>& records,
                     int shapeType = SHPT_POLYGON) {
    SHPHandle shp = SHPCreate(base.c_str(), shapeType);
    for (size_t r = 0; r < records.size(); ++r) {
        std::vector<int> starts;
        std::vector<double> xs, ys;
        for (const auto& ring : records[r].parts) {
            // Each part starts at the index its first point will get: two squares, each of four
            // corners and a closing point, start at 0 and 5.
            starts.push_back(static_cast<int>(xs.size()));
            for (const auto& p : ring) {
                xs.push_back(p.x);
                ys.push_back(p.y);
            }
            // The first point is repeated to close the ring, so rings come in unclosed and must
            // hold at least one point.
            xs.push_back(ring.front().x);
            ys.push_back(ring.front().y);
        }
        // A record without parts is still written, as a null shape, so that later shapes keep the
        // same number as their table rows.
        SHPObject* obj =
            records[r].parts.empty()
                ? SHPCreateObject(SHPT_NULL, -1, 0, nullptr, nullptr, 0, nullptr, nullptr, nullptr, nullptr)
                : SHPCreateObject(shapeType, -1, static_cast<int>(starts.size()), starts.data(), nullptr,
                                  static_cast<int>(xs.size()), xs.data(), ys.data(), nullptr, nullptr);
        SHPWriteObject(shp, -1, obj);
        SHPDestroyObject(obj);
    }
    SHPClose(shp);
}

inline void WriteDbf(const std::filesystem::path& base, const std::vector<Field>& fields,
                     const std::vector<Record>& records) {
    DBFHandle dbf = DBFCreate(base.c_str());
    for (const auto& f : fields) DBFAddField(dbf, f.name.c_str(), f.type, f.width, f.decimals);
    for (size_t r = 0; r < records.size(); ++r) {
        const int row = static_cast<int>(r);
        for (size_t f = 0; f < fields.size(); ++f) {
            const int col = static_cast<int>(f);
            // A record may list fewer values than there are fields; the columns left over become
            // Null.
            const auto& value = f < records[r].values.size() ? records[r].values[f] : std::nullopt;
            // Numbers go through std::stod, which throws on text that is no number. A date is
            // written as the characters given, and a logical takes the first character alone.
            if (!value)
                DBFWriteNULLAttribute(dbf, row, col);
            else if (fields[f].type == FTDouble || fields[f].type == FTInteger)
                DBFWriteDoubleAttribute(dbf, row, col, std::stod(*value));
            else if (fields[f].type == FTDate)
                DBFWriteAttributeDirectly(dbf, row, col, const_cast<char*>(value->c_str()));
            else if (fields[f].type == FTLogical)
                DBFWriteLogicalAttribute(dbf, row, col, (*value)[0]);
            else
                DBFWriteStringAttribute(dbf, row, col, value->c_str());
        }
    }
    DBFClose(dbf);
}

inline void WriteSet(const std::filesystem::path& base, const std::vector<Field>& fields,
                     const std::vector<Record>& records) {
    WriteShp(base, records);
    WriteDbf(base, fields, records);
}

// Starts at the lower-left corner and gives four points; WriteShp adds the closing one.
inline std::vector<map::XY> Square(double x0, double y0, double side) {
    // Clockwise, as shapefile outer rings run.
    return {{x0, y0}, {x0, y0 + side}, {x0 + side, y0 + side}, {x0 + side, y0}};
}

}  // namespace mapfixtures
