/*
 * Lays out the cleaning figures as a fixed-width text report and writes it to the scratch folder
 * and, on request, to a copy beside the output. The figures arrive as finished strings, so this
 * code only places them. Small helpers pad the labels so that values line up in columns, and a
 * table drives the rows for the cleaning phases. The text is built once, and both files receive
 * the same bytes.
 */
#include "corvanel/cleaning/DataAnalysisReport.h"

namespace modCleanYieldData {
namespace {

// Text longer than the width is kept whole, not cut, which pushes the value after it to the right.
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
    // A title takes 48 characters and ":  " three more, so the 51 blanks of an untitled row put
    // its label under the one above. With 16 for the label and 2 for the dash, the value follows
    // after 69 characters.
    return (title.empty() ? std::string(51, ' ') : Padded(title, 48) + ":  ") + Padded(label, 16) + "- ";
}

}  // namespace

std::string DataAnalysisReportText(const ReportInput& in) {
    const ReportFigures& f = in.figures;
    std::string text;
    // Every line ends in CR LF, whatever the platform.
    auto line = [&text](const std::string& fixed, const std::string& value = {}) { text += fixed + value + "\r\n"; };
    // As wide as a Parameter: 27 for the label, 1 for the colon and 11 blanks.
    const std::string blank39(39, ' ');
    line("DATA ANALYSIS REPORT (" + in.dateTime + ")");
    line(std::string(45, '='));
    line("");
    line(Parameter("Input data file"), f.inputFile);
    line(Parameter("Output data file"), f.outputFile);
    line("");
    // johnDeere wins when both flags are set, and with neither the line is left out.
    if (in.johnDeere)
        line(Parameter("Combine type") + "John Deere");
    else if (in.agLeader)
        line(Parameter("Combine type") + "Ag Leader");
    line(Parameter("Header Width"), f.headerWidth);
    line(Parameter("Crop name"), f.cropName);
    line(Parameter("Moisture content") + SubLabel("Low"), f.moistureLow);
    line(blank39 + SubLabel("High"), f.moistureHigh);
    line(Parameter("Min. Yield (raw data file)") + SubLabel("Average"), f.average);
    line(blank39 + SubLabel("Std. Dev."), f.stdDev);
    line(blank39 + SubLabel("Min. Yield"), f.minYield);
    line("");
    line("MIN-MAX LAT-LONG");
    line(std::string(16, '='));
    line(Parameter("Min latitude"), f.minLatitude);
    line(Parameter("Max latitude"), f.maxLatitude);
    line(Parameter("Min longitude"), f.minLongitude);
    line(Parameter("Max longitude"), f.maxLongitude);
    line("");
    line("CLEAN YIELD DATA");
    line(std::string(16, '='));
    // The figure is a pointer to a member, so the table can be constant and is applied to the
    // given figures in the loop below. Rows print in table order, and an empty title continues the
    // phase above it.
    struct Row {
        const char* title;
        const char* label;
        std::string ReportFigures::*figure;
    };
    static constexpr Row kPhaseRows[] = {
        {"Phase II (combine head up)", "Head up data", &ReportFigures::headUp},
        {"", "Head down data", &ReportFigures::headDown},
        {"Phase III (speed is rapidly changing)", "Num in range", &ReportFigures::speedInRange},
        {"", "Number High", &ReportFigures::speedHigh},
        {"", "Number Low", &ReportFigures::speedLow},
        {"Phase IV (speed is slow)", "Num in range", &ReportFigures::slowInRange},
        {"", "Num slow yield", &ReportFigures::slow},
        {"Phase V (flow grain past yield monitor low)", "Num in range", &ReportFigures::flowInRange},
        {"", "Num low yield", &ReportFigures::lowYield},
        {"Phase VI (yield exceeds +-3 standard deviation)", "Num in range", &ReportFigures::blockInRange},
        {"", "Num low flow", &ReportFigures::blockLowFlow},
        {"", "Num high yield", &ReportFigures::blockHighFlow},
        {"Phase VII (min-max moisture content)", "Num in range", &ReportFigures::moistureInRange},
        {"", "Low MC", &ReportFigures::lowMoisture},
        {"", "High MC", &ReportFigures::highMoisture},
        {"", "Low flow rate", &ReportFigures::lowFlowRate},
    };
    for (const Row& row : kPhaseRows) line(PhaseLine(row.title, row.label), f.*row.figure);
    return text;
}

Outcome WriteDataAnalysisReport(const ReportInput& in, const std::filesystem::path& scratch,
                                std::string_view outputName, bool generateCopy) {
    Outcome result;
    try {
        // Thrown as the same Failure the file class uses, so one handler words every message.
        if (scratch.empty()) throw ScratchRecordFile::Failure{"The scratch folder cannot be created."};
        // The extra line end closes the report with a blank line.
        const std::string text = DataAnalysisReportText(in) + "\r\n";
        auto write = [&text](const std::filesystem::path& path) {
            ScratchRecordFile::OutputFile file(path);
            file.Write(text);
            file.Commit();
        };
        // The scratch report is committed before the copy is begun, so a failing copy leaves it in
        // place although the outcome is reported as failed.
        write(scratch / kReportFile);
        if (generateCopy) write(ReportCopyName(outputName));
    } catch (const ScratchRecordFile::Failure& failure) {
        result.ok = false;
        result.message = "The data analysis report was not written in full. " + failure.message;
    }
    return result;
}

}  // namespace modCleanYieldData
