#pragma once
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/sheet/sheet.h"

// The standard-deviation map: the yearly yield columns of a grid workbook become, per year, values
// transformed onto the band of k standard deviations around the year's mean, and per cell the
// average and standard deviation of those transformed values.
namespace modSDMap {

struct Outcome {
    bool ok = true;
    std::string message;  // one sentence naming the step, the file and the fault
};

// Status text and progress of a step; a maximum of 0 hides the progress bar. May be empty.
using StepFeedback = std::function<void(const std::string& status, long value, long maximum)>;

// The multiples of the standard deviation the window offers, top to bottom.
inline constexpr double SDMultiples[6] = {0.5, 1.0, 1.5, 2.0, 2.5, 3.0};

// The year columns lie left of column DA, which the year statistics use as a scratch cell.
inline constexpr int MaxZColumns = 96;
inline constexpr int ScratchColumn = 105;

// A number of year columns: a whole number from 1 to 96.
std::optional<int> ReadZColumns(const std::string& text);

// The proposed output name: the input's file name without its extension, then "_SDMap.xlsx".
std::string ProposedOutputName(const std::string& input);

// The path a map workbook is written under and read from: a name ending in .csv gets .xlsx
// in place of that extension, so workbook content never lands in a comma-delimited name.
std::filesystem::path MapWorkbookPath(const std::filesystem::path& output);

// Where year value x lands on the band [mean - k sd, mean + k sd] mapped onto [0, 1]; nothing
// when it falls below the band.
std::optional<double> TransformValue(double x, double mean, double sd, double k);

// The scratch workbook "SDMapFile.xlsx" in the scratch folder, with the sheets "SD Mapping" and
// "Meta Data": made when missing, never read.
Outcome EnsureSDScratchWorkbook(sheet::Application& app, const std::filesystem::path& scratchFolder);

struct Request {
    std::filesystem::path input;
    std::filesystem::path output;  // as entered; written under MapWorkbookPath(output)
    int zColumns = 0;              // n, 1 to 96
    double multiple = 3.0;         // k
};

struct BuildOutcome : Outcome {
    long dataRows = -1;  // the data rows counted, -1 before the count
    std::filesystem::path written;
    std::vector<double> yearMean, yearSD;  // per year, index 0 for year 1
};

// Opens the input, adds the "Trans_" columns and the per-row AVERAGE and STDEV formulas, and
// saves the result as a workbook under the output name. The input is never written; a failing
// step writes nothing and leaves an existing output as it was.
BuildOutcome BuildSDMap(sheet::Application& app, const Request& request, const StepFeedback& feedback);

// Opens a saved map workbook, makes its header row bold and centred, fits the columns, shows the
// transformed block with two decimals, centred, and saves those formats into the file. The
// workbook stays open in `app`.
Outcome OpenSDMapping(sheet::Application& app, const std::filesystem::path& output, int zColumns);

}  // namespace modSDMap
