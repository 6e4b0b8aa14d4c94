#pragma once
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "corvanel/cleaning/modCleanYieldData.h"
#include "platform/files/FileJournal.h"
#include "platform/sheet/sheet.h"

// The two clean yield workbooks made from the clean yield file in the spreadsheet instance the
// window hands over: the nine columns under the output name, and longitude, latitude and yield
// beside it.
namespace modCleanYieldData {

// From this many clean records on no workbook is made; the big-file note says where the clean
// file lies instead.
inline constexpr double kBigFileRecords = 65000;

// The name of the journal by which the two workbooks are put in place together.
inline constexpr const char* kWorkbooksStep = "CleanYieldWorkbooks";

// Asked for each target that exists already; false keeps it and stops the step.
using ConfirmReplace = std::function<bool(const std::filesystem::path& target)>;

struct WorkbooksOutcome : Outcome {
    std::filesystem::path outputWorkbook, cleanYieldWorkbook;
};
// Opens combCleanYieldData.csv of the scratch folder in `app`, formats it, saves it as the output
// workbook, deletes columns C to H and saves the rest as the three-column workbook; the two are
// put in place together (modPlacing). Stops at the first step that fails, which leaves both
// targets as they were; the instance is left holding the three-column workbook.
WorkbooksOutcome OpenCleanYieldDataFile(sheet::Application& app, const std::filesystem::path& scratch,
                                        std::string_view outputName, const ConfirmReplace& confirmReplace,
                                        const files::JournalHook& placing = {});

}  // namespace modCleanYieldData
