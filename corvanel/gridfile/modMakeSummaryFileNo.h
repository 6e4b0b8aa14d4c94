#pragma once
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "corvanel/gridfile/modGridWorkbook.h"

// A grid file from scratch: the extent step, the per-file pipeline and Open Summary File, on the
// scratch workbook in the scratch folder.
namespace modMakeSummaryFileNo {

using modGridFile::Outcome;

using modGridFile::InputFile;

// A Z-column count: a whole number from 1 to 10.
std::optional<int> ReadZCount(const std::string& text);
// A cell length: a number above 0.
std::optional<double> ReadCellLength(const std::string& text);

// The input slots the extent step takes: 1 to n, where every slot up to n has a path and a
// Z count; slots after the first gap are not used.
int CountInputFiles(const std::vector<std::string>& paths, const std::vector<std::string>& zCounts);

struct ExtentRequest {
    std::vector<InputFile> inputs;  // files 1 to n
    double lengthEW = 0, lengthNS = 0;  // cell lengths in the chosen unit
    bool meter = false;
};

struct ExtentOutcome : Outcome {
    modGridFile::Extent extent;                // over all files
    std::vector<modGridFile::Extent> files;    // per file
    std::vector<std::string> zHeaders;         // every Z column of every file, file 1 first
};

// Measures every input, then writes the extent report into a fresh or existing scratch
// workbook and clears its grid sheet. Nothing is written when an input fails.
ExtentOutcome CalculateMinMaxLatLong(sheet::Application& app, const std::filesystem::path& scratch,
                                     const ExtentRequest& request);

// The grid the boxes of the Grid Line Geometry frame describe, refused with a message when a box
// is empty or no number, a spacing is not above 0, a minimum is not below its maximum or the
// grid is too large.
struct GridBoxes : Outcome {
    double spacingEW = 0, spacingNS = 0;  // in the unit of the window
    modGridFile::GridGeometry grid;
};
GridBoxes ReadGridBoxes(const std::string& minLong, const std::string& maxLong, const std::string& minLat,
                        const std::string& maxLat, const std::string& spacingEW, const std::string& spacingNS,
                        bool meter);

struct GridRequest {
    std::vector<InputFile> inputs;      // as the extent step took them
    std::vector<std::string> zHeaders;  // as the extent step collected them
    int fileIndex = 1;                  // 1 to inputs.size()
    GridBoxes boxes;                    // the grid: read from the boxes for file 1, kept after
    bool dbf = false, csv = false;
    std::string outputName;             // the grid file's name as entered, for the exports
};

struct GridOutcome : Outcome {
    modGridFile::BinOutcome counts;  // lines, outside, malformed (no cell statistics kept)
    std::vector<std::filesystem::path> exports;
};

// Prepares the input, fixes the grid and writes the centre table (file 1), bins the points,
// writes count and mean columns with their headers and formats, and after the last file freezes
// the header row and writes the ticked exports. The scratch workbook is saved once, at the end of
// the step's workbook work; a failing step leaves it as it was.
GridOutcome MakeGridFileForInput(sheet::Application& app, const std::filesystem::path& scratch,
                                 const GridRequest& request, const modGridWorkbook::StepFeedback& feedback,
                                 const std::function<bool(const std::filesystem::path&)>& replaceExport);

// The grid file's path as the output box gives it, blanks trimmed: refused when it is empty, not
// a full path to a file, in a folder that does not exist, or the path of one of the inputs.
struct OutputName : Outcome {
    std::filesystem::path path;
};
OutputName ReadOutputName(const std::string& output, const std::vector<InputFile>& inputs = {});

// Saves the scratch workbook as the grid file under the user's name: refused when the name is
// not one ReadOutputName accepts or there is no scratch workbook. The file at that name is
// replaced only by a complete new one. The grid file stays open in `app`.
Outcome OpenSummaryFile(sheet::Application& app, const std::filesystem::path& scratch, const std::string& output);

}  // namespace modMakeSummaryFileNo
