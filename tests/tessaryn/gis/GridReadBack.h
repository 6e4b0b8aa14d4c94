#pragma once
#include <shapefil.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "platform/map/Shape.h"

// A grid set read back with shapelib: every record's first ring as stored (closing point
// included) and its attributes as the table's trimmed texts, by upper-case field name.
namespace gridreadback {

struct Cell {
    std::vector<map::XY> ring;
    std::map<std::string, std::string> values;
    double Number(const std::string& name) const { return std::stod(values.at(name)); }
};

inline std::vector<Cell> ReadGrid(const std::filesystem::path& base) {
    std::vector<Cell> cells;
    SHPHandle shp = SHPOpen(base.c_str(), "rb");
    DBFHandle dbf = DBFOpen(base.c_str(), "rb");
    if (!shp || !dbf) {
        if (shp) SHPClose(shp);
        if (dbf) DBFClose(dbf);
        return cells;
    }
    int count = 0;
    SHPGetInfo(shp, &count, nullptr, nullptr, nullptr);
    for (int r = 0; r < count; ++r) {
        Cell cell;
        SHPObject* obj = SHPReadObject(shp, r);
        const int end = obj->nParts > 1 ? obj->panPartStart[1] : obj->nVertices;
        for (int v = 0; v < end; ++v) cell.ring.push_back({obj->padfX[v], obj->padfY[v]});
        SHPDestroyObject(obj);
        for (int f = 0; f < DBFGetFieldCount(dbf); ++f) {
            char name[XBASE_FLDNAME_LEN_READ + 1] = {};
            DBFGetFieldInfo(dbf, f, name, nullptr, nullptr);
            std::string text = r < DBFGetRecordCount(dbf) ? DBFReadStringAttribute(dbf, r, f) : "";
            text.erase(0, text.find_first_not_of(' '));
            text.erase(text.find_last_not_of(' ') + 1);
            cell.values[name] = text;
        }
        cells.push_back(std::move(cell));
    }
    SHPClose(shp);
    DBFClose(dbf);
    return cells;
}

// The ring of the rectangle [x0, x0 + a] x [y0, y0 + b] as the grid builders store it: from
// the top-left corner clockwise, closed.
inline std::vector<map::XY> Ring(double x0, double y0, double a, double b) {
    return {{x0, y0 + b}, {x0 + a, y0 + b}, {x0 + a, y0}, {x0, y0}, {x0, y0 + b}};
}

}  // namespace gridreadback
