// Writes the canvas shapefile set that Tessaryn's map shows when no field is chosen: one square
// polygon, 1,000 map units a side, with a one-record attribute table. Run by the build, which
// lays the set out in the program folder's Shape. Usage: tessaryn_make_canvas <path without extension>
#include <QCoreApplication>
#include <cstdio>
#include <string>
#include <vector>

#include "tessaryn/gis/CDBaseRecordSet.h"
#include "tessaryn/gis/ShapeFileTools.h"

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <path without extension>\n", argv[0]);
        return 2;
    }
    const std::string base = argv[1];

    {
        CDBaseRecordSet table;
        const bool written = table.AddField("Id", 'N', 8, 0) && table.AddField("Name", 'C', 50, 0) &&
                             table.MakeNew(base) && table.AddNew(true) && table.FieldValue("Id", int32_t(1)) &&
                             table.FieldValue("Name", std::string("blank")) && table.Update() && table.CloseFile();
        if (!written) {
            std::fprintf(stderr, "%s\n", table.LastError().c_str());
            return 1;
        }
    }

    // Clockwise, as a shapefile's outer ring runs, and closed.
    ShapeFileTools::PolygonRecord square;
    square.Parts = {0};
    square.Points = {{0, 0}, {0, 1000}, {1000, 1000}, {1000, 0}, {0, 0}};
    std::vector<ShapeFileTools::PolygonRecord> polygons = {square};
    const ShapeFileTools::Outcome outcome = ShapeFileTools::WritePolygonShapefile(base, polygons);
    if (!outcome.ok) {
        std::fprintf(stderr, "%s\n", outcome.message.c_str());
        return 1;
    }
    return 0;
}
