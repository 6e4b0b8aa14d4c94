/*
 * Decodes fixed-width numbers from raw bytes and turns the printed reports of ogrinfo and dbfread
 * into values that tests can compare. The outside readers run as child processes, and their text
 * is split into lines and then into numbers. A failed ogrinfo run is recorded as a test failure
 * without ending the caller, which still gets a result, perhaps with empty lists, and so has to
 * check sizes before indexing.
 */
#include "GisTestSupport.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QStringList>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <sstream>

#include "TestSupport.h"

namespace gistest {

// The first byte is the highest, so 00 00 27 0A gives 9994. Fewer than four bytes from the offset
// on make at() throw std::out_of_range.
int32_t BigLong(const std::string& bytes, size_t at) {
    uint32_t v = 0;
    // Without the cast, a byte of 0x80 or more could be sign-extended and overwrite the bits
    // already shifted in.
    for (size_t i = 0; i < 4; ++i) v = (v << 8) | static_cast<unsigned char>(bytes.at(at + i));
    return static_cast<int32_t>(v);
}

int32_t LittleLong(const std::string& bytes, size_t at) {
    uint32_t v = 0;
    // Runs from byte 3 down to byte 0, so E8 03 00 00 gives 1000. The index is compared before it
    // is decremented, which ends the loop although an unsigned value can never be below zero.
    for (size_t i = 4; i-- > 0;) v = (v << 8) | static_cast<unsigned char>(bytes.at(at + i));
    return static_cast<int32_t>(v);
}

uint16_t LittleShort(const std::string& bytes, size_t at) {
    return static_cast<uint16_t>(static_cast<unsigned char>(bytes.at(at)) |
                                 (static_cast<unsigned char>(bytes.at(at + 1)) << 8));
}

double LittleDouble(const std::string& bytes, size_t at) {
    uint64_t bits = 0;
    for (size_t i = 8; i-- > 0;) bits = (bits << 8) | static_cast<unsigned char>(bytes.at(at + i));
    double v;
    // Copies the bit pattern as it stands; an assignment would convert the integer's value
    // instead.
    std::memcpy(&v, &bits, sizeof v);
    return v;
}

// Two uppercase digits a byte, with single spaces between bytes and none at the ends; an empty
// string stays empty.
std::string Hex(const std::string& bytes) {
    static const char* digits = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : bytes) {
        if (!out.empty()) out.push_back(' ');
        out.push_back(digits[c >> 4]);
        out.push_back(digits[c & 15]);
    }
    return out;
}

namespace {

// The numbers in the text (an optional minus, digits, a fraction, an exponent), read by
// hand: reports of large layers hold hundreds of thousands of them.
std::vector<double> Numbers(const std::string& text) {
    std::vector<double> out;
    const char* p = text.c_str();
    while (*p) {
        // A minus counts only directly before a digit, so the dash in an extent such as (0.0, 0.0)
        // - (1000.0, 1000.0) is passed over and four numbers result.
        const bool starts = std::isdigit(static_cast<unsigned char>(*p)) ||
                            (*p == '-' && std::isdigit(static_cast<unsigned char>(p[1])));
        if (!starts) {
            ++p;
            continue;
        }
        char* end = nullptr;
        out.push_back(std::strtod(p, &end));
        // The text at p begins with a number, so strtod has moved end forward and the loop cannot
        // stall.
        p = end;
    }
    return out;
}

}  // namespace

OgrLayer OgrInfo(const std::filesystem::path& shpFile) {
    QProcess process;
    process.start("ogrinfo", {"-ro", "-al", QString::fromStdString(shpFile.string())});
    process.waitForFinished(60000);
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    OgrLayer layer;
    layer.text = process.readAllStandardOutput().toStdString();
    std::istringstream lines(layer.text);
    for (std::string line; std::getline(lines, line);) {
        // The heading lines are matched at their start, the geometry anywhere, because ogrinfo
        // indents it. MULTIPOLYGON also contains the text searched for, and all its rings then run
        // together in the one list of that feature.
        if (line.rfind("Geometry: ", 0) == 0) layer.geometry = line.substr(10);
        else if (line.rfind("Feature Count: ", 0) == 0) layer.featureCount = std::stol(line.substr(15));
        else if (line.rfind("Extent: ", 0) == 0) layer.extent = Numbers(line.substr(8));
        else if (line.find("POLYGON (") != std::string::npos)
            layer.featureCoordinates.push_back(Numbers(line.substr(line.find('('))));
    }
    return layer;
}

namespace {

// The rings of a WKT polygon or multipolygon: every innermost bracketed list of coordinates.
std::vector<std::vector<double>> WktRings(const std::string& wkt) {
    std::vector<std::vector<double>> rings;
    for (size_t open = wkt.find('('); open != std::string::npos; open = wkt.find('(', open + 1)) {
        // A bracket followed directly by another opens an outer level, not a ring. In ((0 0,0 1,1
        // 1,0 0)) the first is skipped and the second yields eight numbers.
        if (wkt.compare(open + 1, 1, "(") == 0) continue;
        const size_t close = wkt.find(')', open);
        rings.push_back(Numbers(wkt.substr(open + 1, close - open - 1)));
        open = close;
    }
    return rings;
}

}  // namespace

std::vector<OgrShape> OgrShapes(const std::filesystem::path& shpFile, const std::vector<std::string>& columns) {
    // The computed columns get names of their own so that the parsing below can tell them from the
    // requested attributes, which are simply the remaining lines with an equals sign.
    std::string sql = "SELECT ST_IsValid(geometry) AS ogr_valid, ST_Area(geometry) AS ogr_area";
    for (const std::string& column : columns) sql += ", " + column;
    sql += ", geometry FROM \"" + shpFile.stem().string() + "\"";
    QProcess process;
    process.start("ogrinfo", {"-ro", "-dialect", "SQLite", "-sql", QString::fromStdString(sql),
                              QString::fromStdString(shpFile.string())});
    process.waitForFinished(60000);
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    const std::string text = process.readAllStandardOutput().toStdString();
    std::vector<OgrShape> shapes;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        const auto value = [&line] { return std::strtod(line.substr(line.find(" = ") + 3).c_str(), nullptr); };
        if (line.rfind("OGRFeature(", 0) == 0) shapes.emplace_back();
        // The report's heading comes before the first feature, when there is no shape yet to store
        // a value in.
        if (shapes.empty()) continue;
        if (line.find(" ogr_valid (") != std::string::npos) shapes.back().valid = value() == 1;
        else if (line.find(" ogr_area (") != std::string::npos) shapes.back().area = value();
        else if (line.find("POLYGON (") != std::string::npos) shapes.back().rings = WktRings(line);
        else if (line.find(" = ") != std::string::npos) shapes.back().columns.push_back(value());
    }
    EXPECT_FALSE(shapes.empty()) << text;
    return shapes;
}

std::string DbfRead(const std::filesystem::path& dbfFile) { return DbfRead(std::vector{dbfFile}).at(0); }

std::vector<std::string> DbfRead(const std::vector<std::filesystem::path>& dbfFiles) {
    std::vector<std::string> args;
    for (const auto& file : dbfFiles) args.push_back(file.string());
    // Strict decoding makes a byte outside the table's code page an error instead of a silent
    // replacement. A form feed ends each table, so that the output of several can be told apart.
    const std::string out = testsupport::RunPython(R"(
import sys
from dbfread import DBF
for name in sys.argv[1:]:
    table = DBF(name, load=True, char_decode_errors='strict')
    for f in table.fields:
        print(f.name, f.type, f.length, f.decimal_count)
    for record in table.records:
        print('|'.join(repr(v) for v in record.values()))
    print('\f')
)",
                                                   args);
    std::vector<std::string> tables;
    size_t start = 0;
    // The end mark is two characters, the form feed and the newline that print adds, and neither
    // goes into the table's text.
    for (size_t end; (end = out.find("\f\n", start)) != std::string::npos; start = end + 2)
        tables.push_back(out.substr(start, end - start));
    EXPECT_EQ(tables.size(), dbfFiles.size()) << out;
    // After a short run this fills up with empty strings, so callers can still index one entry per
    // file.
    tables.resize(dbfFiles.size());
    return tables;
}

}  // namespace gistest
