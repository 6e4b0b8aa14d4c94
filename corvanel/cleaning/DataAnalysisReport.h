#pragma once
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "corvanel/cleaning/modCleanYieldData.h"

// The cleaning report: the run's parameters and every phase's figures as the window shows them,
// in fixed columns, written to the scratch folder and, when asked, beside the output file.
namespace modCleanYieldData {

inline constexpr const char* kReportFile = "txtDataAnalysis.txt";

struct ReportInput {
    std::string dateTime;  // the moment the report is built, as the system renders it
    bool johnDeere = false, agLeader = false;
    // The text of the window's control of that name ("txtGoodMC"); empty for a box no step filled.
    std::function<std::string(std::string_view control)> controlText;
};

// The report's lines, each ended by CR LF.
std::string DataAnalysisReportText(const ReportInput& input);

// Writes the report to txtDataAnalysis.txt in the scratch folder, then, when generateCopy,
// to the .dat file named after the output file. Fails naming the file that could not be written.
Outcome WriteDataAnalysisReport(const ReportInput& input, const std::filesystem::path& scratch,
                                std::string_view outputName, bool generateCopy);

}  // namespace modCleanYieldData
