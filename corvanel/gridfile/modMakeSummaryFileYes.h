#pragma once
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "corvanel/gridfile/modGridWorkbook.h"
#include "corvanel/gridfile/modMakeSummaryFileNo.h"

// Adding the count and mean columns of new input workbooks to an existing grid file: reading
// its grid, appending the inputs' extents to its report, and binning each input into it in place.
namespace modMakeSummaryFileYes {

using modGridFile::Outcome;
using modMakeSummaryFileNo::InputFile;

// The grid an old grid file describes: cell lengths and unit (report C4, C5, C7), extent
// (C12 to C15) and the largest Row_No and Column_No of its grid sheet as the cell counts.
struct OldGrid {
    double lengthEW = 0, lengthNS = 0;  // in the file's unit
    std::string unit;                   // "Feet" or "Meter"
    modGridFile::Extent extent;
    int ewCount = 0, nsCount = 0;
    long cellCount = 0;
    modGridFile::GridGeometry geometry;  // recomputed from the lengths, unit and extent
};

struct OldGridOutcome : Outcome {
    OldGrid grid;
    bool legacy = false;  // an old-format workbook, which cannot be written in place
};

// Reads the grid of an open grid workbook. Refuses (with a sentence naming the fault) a missing
// sheet, extent cells that are empty or no numbers, an extent without width or height, cell
// lengths that are not numbers above 0, a unit other than "Feet" and "Meter", index columns
// without whole numbers in range, and counts that the lengths and extent do not give.
OldGridOutcome ReadOldGridGeometry(const sheet::Workbook& book);

// Opens the grid file, reads its grid and closes it unchanged. An old-format (.xls) workbook is
// refused with `legacy` set.
OldGridOutcome LoadOldGridFile(sheet::Application& app, const std::filesystem::path& gridFile);

struct RetrieveOutcome : Outcome {
    std::vector<modGridFile::Extent> files;  // per input file
    std::vector<std::string> zHeaders;       // every Z column of every input, file 1 first
};

// Measures every input and collects their Z headers, and checks that the grid file still reads
// as a grid. The grid file is not written: each input's row of its extent report is written
// together with that input's columns.
RetrieveOutcome RetrieveMinMaxLatLong(sheet::Application& app, const std::filesystem::path& gridFile,
                                      const std::vector<InputFile>& inputs);

struct AppendRequest {
    std::string gridName;                      // the grid file's path as the window shows it
    std::vector<InputFile> inputs;             // as Retrieve took them
    std::vector<modGridFile::Extent> extents;  // as Retrieve measured them
    std::vector<std::string> zHeaders;         // as Retrieve collected them
    int fileIndex = 1;                         // 1 to inputs.size()
    bool dbf = false, csv = false;
};

struct AppendOutcome : Outcome {
    modGridFile::BinOutcome counts;  // lines, outside, malformed (no cell statistics kept)
    long points = 0;                 // points of the input
    int firstColumn = 0;             // column of the first new count column
    int reportRow = 0;               // the extent report's row of the input
    std::vector<std::filesystem::path> exports;
};

// Prepares input file `fileIndex`, bins its points into the grid the grid file describes,
// writes count and mean columns right of the grid table with their headers and formats, adds
// the input's row to the extent report below its last file row ("File <n>", n its place among
// the report's file rows; grey for the run's first input), and after the last input writes the ticked exports. The grid file is
// replaced once, by a complete copy, at the end; a failing step leaves it as it was.
AppendOutcome AppendGridFileForInput(sheet::Application& app, const std::filesystem::path& scratch,
                                     const AppendRequest& request, const modGridWorkbook::StepFeedback& feedback,
                                     const std::function<bool(const std::filesystem::path&)>& replaceExport);

}  // namespace modMakeSummaryFileYes
