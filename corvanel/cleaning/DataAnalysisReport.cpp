#include "corvanel/cleaning/DataAnalysisReport.h"

namespace modCleanYieldData {
namespace {

std::string Padded(std::string_view text, size_t width) {
    std::string out(text);
    out.resize(std::max(width, out.size()), ' ');
    return out;
}

// "Label   :           ": the value starts at column 39.
std::string Parameter(std::string_view label) { return Padded(label, 27) + ":" + std::string(11, ' '); }
// "Sub-label   - ": after a 39-column parameter, the value starts at column 53.
std::string SubLabel(std::string_view label) { return Padded(label, 12) + "- "; }
// "Phase title   :  Sub-label       - ": the value starts at column 69.
std::string PhaseLine(std::string_view title, std::string_view label) {
    return (title.empty() ? std::string(51, ' ') : Padded(title, 48) + ":  ") + Padded(label, 16) + "- ";
}

}  // namespace

std::string DataAnalysisReportText(const ReportInput& in) {
    std::string text;
    auto line = [&](const std::string& fixed, std::string_view control = {}) {
        text += fixed;
        if (!control.empty()) text += in.controlText(control);
        text += "\r\n";
    };
    const std::string blank39(39, ' ');
    line("DATA ANALYSIS REPORT (" + in.dateTime + ")");
    line(std::string(45, '='));
    line("");
    line(Parameter("Input data file"), "txtInputFileCYD");
    line(Parameter("Output data file"), "txtOutputFileCYD");
    line("");
    if (in.johnDeere)
        line(Parameter("Combine type") + "John Deere");
    else if (in.agLeader)
        line(Parameter("Combine type") + "Ag Leader");
    line(Parameter("Header Width"), "cmbHeaderWidth");
    line(Parameter("Crop name"), "cmbCropName");
    line(Parameter("Moisture content") + SubLabel("Low"), "txtMCLow");
    line(blank39 + SubLabel("High"), "txtMCHigh");
    line(Parameter("Min. Yield (raw data file)") + SubLabel("Average"), "txtAverage");
    line(blank39 + SubLabel("Std. Dev."), "txtStdDev");
    line(blank39 + SubLabel("Min. Yield"), "txtMinYield");
    line("");
    line("MIN-MAX LAT-LONG");
    line(std::string(16, '='));
    line(Parameter("Min latitude"), "txtMinLatPhase05");
    line(Parameter("Max latitude"), "txtMaxLatPhase05");
    line(Parameter("Min longitude"), "txtMinLongPhase05");
    line(Parameter("Max longitude"), "txtMaxLongPhase05");
    line("");
    line("CLEAN YIELD DATA");
    line(std::string(16, '='));
    struct Row {
        const char* title;
        const char* label;
        const char* control;
    };
    static constexpr Row kPhaseRows[] = {
        {"Phase II (combine head up)", "Head up data", "txtHeadUpCount"},
        {"", "Head down data", "txtHeadDownCount"},
        {"Phase III (speed is rapidly changing)", "Num in range", "txtNumInRangePhase2"},
        {"", "Number High", "txtNumHigh"},
        {"", "Number Low", "txtNumLow"},
        {"Phase IV (speed is slow)", "Num in range", "txtNumberInRangePhase3"},
        {"", "Num slow yield", "txtNumSlowYieldPhase3"},
        {"Phase V (flow grain past yield monitor low)", "Num in range", "txtNumberInRangePhase4"},
        {"", "Num low yield", "txtNumberLowYieldPhase4"},
        {"Phase VI (yield exceeds +-3 standard deviation)", "Num in range", "txtGoodDataPhase5"},
        {"", "Num low flow", "txtLowFlowPhase5"},
        {"", "Num high yield", "txtHighFlowPhase5"},
        {"Phase VII (min-max moisture content)", "Num in range", "txtGoodMC"},
        {"", "Low MC", "txtLowMC"},
        {"", "High MC", "txtHighMC"},
        {"", "Low flow rate", "txtNoLowFlowRate"},
    };
    for (const Row& row : kPhaseRows) line(PhaseLine(row.title, row.label), row.control);
    return text;
}

Outcome WriteDataAnalysisReport(const ReportInput& in, const std::filesystem::path& scratch,
                                std::string_view outputName, bool generateCopy) {
    Outcome result;
    try {
        if (scratch.empty()) throw ScratchRecordFile::Failure{"The scratch folder cannot be created."};
        const std::string text = DataAnalysisReportText(in) + "\r\n";
        auto write = [&text](const std::filesystem::path& path) {
            ScratchRecordFile::OutputFile file(path);
            file.Write(text);
            file.Commit();
        };
        write(scratch / kReportFile);
        if (generateCopy) write(ReportCopyName(outputName));
    } catch (const ScratchRecordFile::Failure& failure) {
        result.ok = false;
        result.message = "The data analysis report was not written in full. " + failure.message;
    }
    return result;
}

}  // namespace modCleanYieldData
