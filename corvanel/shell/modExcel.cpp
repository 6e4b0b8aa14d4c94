/*
 * Starts, quits and hands out the shared spreadsheet application; quitting empties the
 * application, workbooks and sheet together, so none outlives the others.
 */
#include "corvanel/shell/modExcel.h"

namespace modExcel {

void StartExcel() {
    if (!ExcelApp) ExcelApp.emplace();
    ExcelApp->SetScreenUpdating(true);
    ExcelApp->SetVisible(true);
}

void CloseWorkbookAndQuitExcel() {
    if (ExcelApp) {
        ExcelApp->ActiveWorkbook().Close(false);
        ExcelApp->Quit();
    }
    ExcelApp.reset();
    ExcelWorkbooks.reset();
    ExcelSheet.reset();
}

void QuitExcel() {
    if (ExcelApp) ExcelApp->Quit();
    ExcelApp.reset();
    ExcelWorkbooks.reset();
    ExcelSheet.reset();
}

// Without a started application the caller gets a private one, made on first use and kept, and
// ExcelApp stays empty.
sheet::Application& GlobalExcel() {
    static sheet::Application own;
    return ExcelApp ? *ExcelApp : own;
}

std::string GetOpenFilename(const std::string& filter, const std::string& title) {
    return GlobalExcel().GetOpenFilename(filter, title);
}

void ShowWorkbook(const std::filesystem::path& path) { (void)path; }

}  // namespace modExcel
