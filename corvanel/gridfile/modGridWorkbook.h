#pragma once
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "corvanel/gridfile/modGridFile.h"
#include "platform/sheet/sheet.h"

// The workbook steps both grid-file roads share: measuring and preparing an input workbook,
// writing counts, means and header cells into the grid sheet, and the exports.
namespace modGridWorkbook {

// Working files of the grid tool in the scratch folder.
inline constexpr const char* SummaryWorkbookName = "SummaryFile.xlsx";
inline constexpr const char* PreparedInputName = "MakeGrid_InputFile.csv";
inline constexpr const char* GridCentreName = "MakeGrid_CenterOfGrid.csv";
inline constexpr const char* SummarySheet = "Summary File";
inline constexpr const char* ReportSheet = "MinMaxLatLong";
// The mean columns of the first 35 Z columns, every second column from J to BZ.
inline constexpr const char* MeanColumns =
    "J1,J:J,L:L,N:N,P:P,R:R,T:T,V:V,X:X,Z:Z,AB:AB,AD:AD,AF:AF,AH:AH,AJ:AJ,AL:AL,AN:AN,AP:AP,AR:AR,AT:AT,AV:AV,"
    "AX:AX,AZ:AZ,    BB:BB,BD:BD,BF:BF,BH:BH,BJ:BJ,BL:BL,BN:BN,BP:BP,BR:BR,BT:BT,BV:BV,BX:BX,BZ:BZ";

// Called as a workbook step goes on: the step's text, and how far it is of how much
// (maximum 0: no progress to show).
using StepFeedback = std::function<void(const std::string& step, long value, long maximum)>;

// The longitude and latitude range of one input workbook (its active sheet, numbers only) and
// the row-1 headers of its Z columns C onward. Fails, naming the file, when the workbook cannot be
// opened or its column A or B holds no number. The workbook is closed without saving.
struct InputMeasure : modGridFile::Outcome {
    modGridFile::Extent extent;
    std::vector<std::string> zHeaders;
};
InputMeasure MeasureInput(sheet::Application& app, const std::filesystem::path& path, int zColumns);

// Writes the prepared point file from an input workbook's active sheet: from row 2 to the last
// used row, the first 2 + n columns at full precision, -999 for an empty cell; rows with all of
// these cells empty are left out. The workbook is closed without saving. `points` is set to the
// number of lines written.
struct PrepareOutcome : modGridFile::Outcome {
    long points = 0;
};
PrepareOutcome PrepareInputFile(sheet::Application& app, const std::filesystem::path& input, int zColumns,
                                const std::filesystem::path& preparedFile);

// Writes count and mean of every cell with a valid value into the sheet: cell i in row i + 1,
// Z column k in columns firstColumn + 2k - 2 (count) and firstColumn + 2k - 1 (mean).
sheet::Status WriteCellStats(const sheet::Worksheet& sheet, const modGridFile::CellStats& stats, int firstColumn,
                             const StepFeedback& feedback = {});
// "Counts" and the Z header of each pair from firstColumn on, in row 1.
sheet::Status WriteHeaderCells(const sheet::Worksheet& sheet, int firstColumn, const std::vector<std::string>& headers);
// The header row bold and centred, every column auto-fitted, the mean columns "0.00": the
// formats after every input file but the first of a new grid.
sheet::Status FormatAddedHeader(const sheet::Worksheet& sheet);

// Saves sheet "Summary File" of the workbook as a dBASE IV table and/or a comma-delimited file
// named after the grid file. An existing export file is replaced only when `replace` (asked with
// its path) says yes; a refused one is left and not written. The workbook file is not changed.
struct ExportOutcome : modGridFile::Outcome {
    std::vector<std::filesystem::path> written;
};
ExportOutcome ExportGridFile(sheet::Application& app, const std::filesystem::path& workbook,
                             const std::string& gridName, bool dbf, bool csv,
                             const std::function<bool(const std::filesystem::path&)>& replace);

// The refusal of ticked exports whose names (the grid name with .dbf or .csv) would be one of the
// input files of the run; empty when none would.
std::string ExportOverwritesInput(const std::string& gridName, bool dbf, bool csv,
                                  const std::vector<modGridFile::InputFile>& inputs);

}  // namespace modGridWorkbook
