#pragma once
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

// Reading back what the GIS writers store: raw fields of a byte string, and the independent
// readers (GDAL's ogrinfo, Python's dbfread).
namespace gistest {

int32_t BigLong(const std::string& bytes, size_t at);
int32_t LittleLong(const std::string& bytes, size_t at);
uint16_t LittleShort(const std::string& bytes, size_t at);
double LittleDouble(const std::string& bytes, size_t at);
std::string Hex(const std::string& bytes);

// What ogrinfo reports of a shapefile set.
struct OgrLayer {
    std::string geometry;          // "Polygon"
    long featureCount = -1;
    std::vector<double> extent;    // xmin, ymin, xmax, ymax
    std::vector<std::vector<double>> featureCoordinates;  // x y x y ... per feature
    std::string text;              // the whole report
};
OgrLayer OgrInfo(const std::filesystem::path& shpFile);

// GDAL's view of each feature's geometry (through its SQLite dialect): whether it is valid, its
// area, its rings in the order GDAL lists them (x y x y ..., closing point included), and the
// numeric attributes named in columns.
struct OgrShape {
    bool valid = false;
    double area = 0;
    std::vector<std::vector<double>> rings;
    std::vector<double> columns;
};
std::vector<OgrShape> OgrShapes(const std::filesystem::path& shpFile, const std::vector<std::string>& columns = {});

// dbfread's view of a table: one line per field "NAME TYPE LENGTH DECIMALS", then one line
// per record with the values' Python repr joined by "|".
std::string DbfRead(const std::filesystem::path& dbfFile);
// The same for several tables in one run of Python.
std::vector<std::string> DbfRead(const std::vector<std::filesystem::path>& dbfFiles);

}  // namespace gistest
