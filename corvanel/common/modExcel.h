#pragma once
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/forms/Message.h"
#include "platform/sheet/sheet.h"

// The spreadsheet instance the Corvanel tools share, and the calls that start and stop it.
namespace modExcel {

// The shared instance: empty until StartExcel, emptied by the two stop routines.
inline std::optional<sheet::Application> ExcelApp;
// Never assigned; cleared together with ExcelApp.
inline std::optional<sheet::Workbooks> ExcelWorkbooks;
inline std::optional<sheet::Worksheet> ExcelSheet;

// The save formats the tools pass to SaveAs.
struct ExcelFileFormatCodes {
    static constexpr int Workbook = sheet::xlWorkbookNormal;  // -4143, written as .xlsx content
    static constexpr int CommaSeparated = sheet::xlCSV;       // 6
    static constexpr int DBaseIV = sheet::xlDBF4;             // 11
};

// Makes sure ExcelApp holds a visible instance with screen updating on. Cannot fail.
void StartExcel();
// Calculate SD's twin of StartExcel: leaves screen updating as it is.
void StartExcelForSD();
// Closes the active workbook without saving, quits and empties ExcelApp, ExcelWorkbooks and
// ExcelSheet. Without an instance or an active workbook it does what remains.
void CloseWorkbookAndQuitExcel();
// Quits and empties ExcelApp, ExcelWorkbooks and ExcelSheet without closing a workbook first.
void QuitExcel();

// The application object the calls that name none reach: ExcelApp when it is held, otherwise
// one instance kept for the life of the program.
sheet::Application& GlobalExcel();

// The file-open dialog of the global application object (filter as description and pattern pairs
// joined by commas, title, the folder it opens in); the chosen path, or "False" when the user
// cancels. The windows install the dialog itself (modCommon::GetOpenFilename).
std::string GetOpenFilename(const std::string& filter, const std::string& title, const std::string& folder = {});

// Leaves a result workbook with the user: saves the pending changes of the open workbook at
// that path, then hands the file to the user's spreadsheet program. Returns the box for the
// window to show: the save's failure, or, when the desktop cannot open it, the file's name, said
// to be saved only when the step wrote it (`written`); none when the file was handed over.
std::vector<forms::MessageBoxCall> ShowWorkbook(const std::filesystem::path& path, bool written = true);

}  // namespace modExcel
