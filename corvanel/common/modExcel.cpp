/*
 * Holds one optional spreadsheet instance that the start routines fill and the stop routines
 * empty, with a fallback object for calls made while it is empty. ShowWorkbook saves pending
 * changes through that instance before the desktop opens the file from disk.
 */
#include "corvanel/common/modExcel.h"

#include <system_error>

namespace modExcel {

void StartExcel() {
    if (!ExcelApp) ExcelApp.emplace();
    ExcelApp->SetScreenUpdating(true);
    ExcelApp->SetVisible(true);
}

void StartExcelForSD() {
    if (!ExcelApp) ExcelApp.emplace();
    ExcelApp->SetVisible(true);
}

void QuitExcel() {
    if (ExcelApp) ExcelApp->Quit();
    ExcelApp.reset();
    ExcelWorkbooks.reset();
    ExcelSheet.reset();
}

void CloseWorkbookAndQuitExcel() {
    if (ExcelApp) ExcelApp->ActiveWorkbook().Close(false);
    QuitExcel();
}

// A reference to the held instance dangles once QuitExcel resets it, so fetch it anew for each
// use.
sheet::Application& GlobalExcel() {
    static sheet::Application own;
    return ExcelApp ? *ExcelApp : own;
}

std::string GetOpenFilename(const std::string& filter, const std::string& title, const std::string& folder) {
    return GlobalExcel().GetOpenFilename(filter, title, folder);
}

std::vector<forms::MessageBoxCall> ShowWorkbook(const std::filesystem::path& path, bool written) {
    std::error_code ec;
    const auto target = std::filesystem::weakly_canonical(std::filesystem::absolute(path, ec), ec);
    if (ExcelApp) {
        const sheet::Workbooks books = ExcelApp->Workbooks();
        for (int i = 1; i <= books.Count(); ++i) {
            const sheet::Workbook book = books.Item(i);
            // Only an open book at this path with unsaved changes is written. A failed save
            // returns at once, so the user is not shown a file that lacks those changes.
            if (book.FullName() != target || book.Saved()) continue;
            if (const sheet::Status saved = book.Save(); !saved)
                return {{saved.error, "Error Message", forms::Buttons::OK, forms::Icon::Exclamation}};
        }
    }
    if (sheet::OpenWithDesktop(target)) return {};
    const std::string where =
        written ? "The workbook is saved as " + target.string() : "The workbook " + target.string() + " is unchanged";
    return {{where + ". Open it with your spreadsheet program.", "", forms::Buttons::OK, forms::Icon::Information}};
}

}  // namespace modExcel
