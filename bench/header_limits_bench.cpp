// Refusing shapefile sets and dBASE tables whose header counts do not fit the file or pass the
// 10,000,000-record limit: the time Layer::Load and CDBaseRecordSet::OpenFile take to refuse each
// (median of the repetitions, in microseconds) and the process's peak memory afterwards.
//
//   header_limits_bench [REPETITIONS]      REPETITIONS defaults to 1000
//
// The files are written into a temporary folder; those of 10,000,001 records are sparse (all
// their records there, 80 to 90 MB, nothing written past the header).
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "platform/map/Layer.h"
#include "tessaryn/gis/CDBaseRecordSet.h"
#include "tessaryn/gis/ShapeFileTools.h"

namespace {

namespace fs = std::filesystem;

std::string ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteAll(const fs::path& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

void Patch(const fs::path& path, size_t at, const std::string& bytes) {
    std::string text = ReadAll(path);
    text.replace(at, bytes.size(), bytes);
    WriteAll(path, text);
}

std::string Little(uint32_t v) { return {char(v), char(v >> 8), char(v >> 16), char(v >> 24)}; }
std::string Big(uint32_t v) { return {char(v >> 24), char(v >> 16), char(v >> 8), char(v)}; }

// A sound one-field table of two records, as the layer writers leave it.
void WriteTable(const fs::path& base) {
    CDBaseRecordSet table;
    table.AddField("Id", 'N', 8, 0);
    table.AddField("Name", 'C', 10, 0);
    table.MakeNew(base.string());
    for (int id : {1, 2}) {
        table.AddNew(true);
        table.FieldValue("Id", id);
        table.Update();
    }
}

double MedianMicroseconds(int repetitions, const std::function<bool()>& refuse) {
    std::vector<double> times;
    for (int i = 0; i < repetitions; ++i) {
        const auto start = std::chrono::steady_clock::now();
        if (!refuse()) {
            std::fprintf(stderr, "not refused\n");
            std::exit(1);
        }
        times.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
    }
    std::nth_element(times.begin(), times.begin() + times.size() / 2, times.end());
    return times[times.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    const int repetitions = argc > 1 ? std::max(1, std::atoi(argv[1])) : 1000;
    const fs::path dir = fs::temp_directory_path() / ("header_limits_bench-" + std::to_string(::getpid()));
    fs::create_directories(dir);

    // dBASE: a count one past the limit with its records all there, and a count far past the file.
    WriteTable(dir / "limit");
    Patch(dir / "limit.dbf", 4, Little(10'000'001));
    fs::resize_file(dir / "limit.dbf", 97 + 19 * 10'000'001LL + 1);
    WriteTable(dir / "short");
    Patch(dir / "short.dbf", 4, Little(2'000'000'000));

    // Shapefile sets: an index of one record past the limit (its length matching the file), and
    // one whose header gives a length of 4 GB.
    for (const char* name : {"setlimit", "setshort"}) {
        ShapeFileTools::PolygonRecord square;
        square.Parts = {0};
        square.Points = {{0, 0}, {0, 1}, {1, 1}, {1, 0}, {0, 0}};
        std::vector<ShapeFileTools::PolygonRecord> polygons{square};
        WriteTable(dir / name);  // first: a new table clears the set's other files
        const ShapeFileTools::Outcome written = ShapeFileTools::WritePolygonShapefile((dir / name).string(), polygons);
        if (!written.ok) {
            std::fprintf(stderr, "%s\n", written.message.c_str());
            return 1;
        }
    }
    const uint32_t indexBytes = 100 + 8 * 10'000'001;
    Patch(dir / "setlimit.shx", 24, Big(indexBytes / 2));
    fs::resize_file(dir / "setlimit.shx", indexBytes);
    Patch(dir / "setshort.shx", 24, Big(0x7FFFFFFF));

    struct Case {
        const char* what;
        std::function<bool()> refuse;
    };
    const Case cases[] = {
        {"OpenFile, table of 10,000,001 records",
         [&] { CDBaseRecordSet t; return !t.OpenFile((dir / "limit").string(), false); }},
        {"OpenFile, table counting 2,000,000,000 records, holding two",
         [&] { CDBaseRecordSet t; return !t.OpenFile((dir / "short").string(), false); }},
        {"Layer::Load, attribute table of 10,000,001 records",
         [&] { return !map::Layer::Load(dir / "limit").layer; }},
        {"Layer::Load, index of 10,000,001 records", [&] { return !map::Layer::Load(dir / "setlimit").layer; }},
        {"Layer::Load, index giving a length of 4 GB", [&] { return !map::Layer::Load(dir / "setshort").layer; }},
    };
    for (const Case& c : cases) std::printf("%-62s %8.1f us\n", c.what, MedianMicroseconds(repetitions, c.refuse));
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("peak resident memory %ld KB\n", usage.ru_maxrss);
    std::error_code ec;
    fs::remove_all(dir, ec);
    return 0;
}
