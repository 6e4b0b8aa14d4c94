#pragma once
#include <filesystem>
#include <string>
#include <string_view>

#include "corvanel/cleaning/modCleanYieldData.h"

// The cleaning report: the run's parameters and every phase's figures as the window shows them,
// in fixed columns, written to the scratch folder and, when asked, beside the output file.
namespace modCleanYieldData {

inline constexpr const char* kReportFile = "txtDataAnalysis.txt";

// The run's parameters and every phase's figures, as the window shows them; a figure no step
// filled is empty.
struct ReportFigures {
    std::string inputFile, outputFile, headerWidth, cropName, moistureLow, moistureHigh;
    std::string average, stdDev, minYield;                              // phase I
    std::string minLatitude, maxLatitude, minLongitude, maxLongitude;  // phase VI's extent
    std::string headUp, headDown;                                       // phase II
    std::string speedInRange, speedHigh, speedLow;                      // phase III
    std::string slowInRange, slow;                                      // phase IV
    std::string flowInRange, lowYield;                                  // phase V
    std::string blockInRange, blockLowFlow, blockHighFlow;              // phase VI
    std::string moistureInRange, lowMoisture, highMoisture, lowFlowRate;  // phase VII
};

struct ReportInput {
    std::string dateTime;  // the moment the report is built, as the system renders it
    bool johnDeere = false, agLeader = false;
    ReportFigures figures;
};

// The report's lines, each ended by CR LF.
std::string DataAnalysisReportText(const ReportInput& input);

// Writes the report to txtDataAnalysis.txt in the scratch folder, then, when generateCopy,
// to the .dat file named after the output file. Fails naming the file that could not be written.
Outcome WriteDataAnalysisReport(const ReportInput& input, const std::filesystem::path& scratch,
                                std::string_view outputName, bool generateCopy);

}  // namespace modCleanYieldData
