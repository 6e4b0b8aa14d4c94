#pragma once
// What the cleaning engine's tests share: raw records written as an Ag Leader export, the lines
// and flows of a record file, and the inputs of the phases.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "corvanel/cleaning/modCleanYieldData.h"

namespace cleaningenginetest {

using namespace modCleanYieldData;
using ScratchRecordFile::Layout;
using testsupport::ReadFile;
using testsupport::TempDir;
using testsupport::WriteFile;

inline std::string Num(double value) {
    std::ostringstream out;
    out.precision(15);
    out << value;
    return out.str();
}

struct Raw {
    double flow = 10, cycle = 1, distance = 60, swath = 240, moisture = 20;
    int head = 33;
    std::string crop = "CORN";
    double longitude = -93.2772, latitude = 41.5371;
};

// One line of an Ag Leader advanced export.
inline std::string AgLine(const Raw& r) {
    return Num(r.longitude) + "," + Num(r.latitude) + "," + Num(r.flow) + ",1347998285," + Num(r.cycle) + "," +
           Num(r.distance) + "," + Num(r.swath) + "," + Num(r.moisture) + "," + std::to_string(r.head) +
           ",1,2007713498,\"F0:FIELD\",\"L0:LOAD\",\"" + r.crop + "\",7,0,896.2";
}

inline std::string AgFile(const std::vector<Raw>& records) {
    std::string text;
    for (const Raw& r : records) text += AgLine(r) + "\n";
    return text;
}

// Lines of a record file, without their CR LF.
inline std::vector<std::string> Lines(const std::filesystem::path& path) {
    std::vector<std::string> lines;
    const std::string text = ReadFile(path);
    size_t start = 0;
    while (start < text.size()) {
        const size_t end = text.find("\r\n", start);
        if (end == std::string::npos) {
            ADD_FAILURE() << path << " has a line without CR LF";
            break;
        }
        lines.push_back(text.substr(start, end - start));
        start = end + 2;
    }
    return lines;
}

// The flow field of each record line of a scratch file.
inline std::vector<std::string> Flows(const std::filesystem::path& path) {
    std::vector<std::string> flows;
    for (const std::string& line : Lines(path)) {
        const size_t a = line.find(',', line.find(',') + 1);
        flows.push_back(line.substr(a + 1, line.find(',', a + 1) - a - 1));
    }
    return flows;
}

// The dry yield the monitor's own software reports, at 15.5 % moisture for corn.
inline double MonitorDryYield(double flow, double interval, double distance, double swath, double moisture) {
    return flow * interval * (100 - std::max(moisture, 15.5)) / (100 - 15.5) / 56 / (distance * swath / 6272640);
}

inline PhaseInput Phase(const TempDir& dir, Layout layout = Layout::AgLeader) { return PhaseInput{dir.path(), layout, {}}; }

inline MinimumYieldInput PhaseOne(const TempDir& dir, const std::string& raw, double records) {
    MinimumYieldInput in;
    in.rawInput = dir / "raw.txt";
    WriteFile(in.rawInput, raw);
    in.scratch = dir.path();
    in.cropText = "Corn";
    in.fileCropText = "CORN";
    in.headerWidth = 20;
    in.numDataPoints = records;
    return in;
}

}  // namespace cleaningenginetest
