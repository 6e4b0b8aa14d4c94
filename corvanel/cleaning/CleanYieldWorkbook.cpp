/*
 * Turns the clean yield file into two workbooks by formatting one open workbook, saving it,
 * cutting columns out of it and saving it again. Both saves go to staging names, and PlaceTogether
 * then moves the pair to the targets in one step. Each spreadsheet call is checked, and a failure
 * is thrown as StepFailed to the single handler in OpenCleanYieldDataFile, which removes the
 * staged files and reports the message.
 */
#include "corvanel/cleaning/CleanYieldWorkbook.h"

#include "corvanel/common/modPlacing.h"

namespace modCleanYieldData {
namespace {

// Stays inside this source file: OpenCleanYieldDataFile catches it and turns it into the outcome's
// message.
struct StepFailed {
    std::string message;
};

void Check(const sheet::Status& status, const std::string& what) {
    if (!status) throw StepFailed{what + " " + status.error};
}

// AutoFit follows the number formats because the width of a column depends on the text shown in
// it.
void Format(const sheet::Worksheet& sheet) {
    const sheet::Range header = sheet.Rows("1:1");
    const std::string what = "The header row of the clean yield workbook cannot be formatted.";
    Check(header.Font().SetBold(true), what);
    Check(header.SetHorizontalAlignment(sheet::xlCenter), what);
    Check(header.SetVerticalAlignment(sheet::xlBottom), what);
    Check(header.SetWrapText(false), what);
    Check(header.SetOrientation(0), what);
    Check(header.SetAddIndent(false), what);
    Check(header.SetShrinkToFit(false), what);
    Check(header.SetMergeCells(false), what);
    const std::string columns = "The columns of the clean yield workbook cannot be formatted.";
    Check(sheet.Columns("A:B").SetNumberFormat("0.000000"), columns);
    Check(sheet.Range("C:C,H:H,I:I").SetNumberFormat("0.00"), columns);
    Check(sheet.Columns("A:I").AutoFit(), columns);
    Check(sheet.Range("A1").Select(), columns);
}

// A workbook of an earlier run still open under one of these paths would refuse the save over
// it, and the clean file must be read as it is on disk now.
void CloseOpenCopies(sheet::Application& app, const std::vector<std::filesystem::path>& paths) {
    const sheet::Workbooks books = app.Workbooks();
    // Runs from the last book to the first, since closing one moves those behind it down. Paths
    // are compared as a whole, so the caller passes absolute ones.
    for (int i = books.Count(); i >= 1; --i) {
        const sheet::Workbook book = books.Item(i);
        for (const auto& path : paths)
            if (book.FullName() == path) {
                // Closes without saving. The break matters because the book must not be asked for
                // its name again.
                book.Close(false);
                break;
            }
    }
}

// Saves the workbook under the staging name of the path; the staged file joins the others.
void SaveStaged(const sheet::Workbook& book, const std::filesystem::path& path,
                std::vector<modPlacing::StagedFile>& staged) {
    const sheet::Result<std::filesystem::path> saved = book.SaveAsStaged(path, sheet::xlWorkbookNormal);
    // Must precede the dereference below, as a failed save has no path to give.
    Check(saved.status(), "The workbook " + path.string() + " cannot be saved.");
    staged.push_back({*saved, path});
}

}  // namespace

WorkbooksOutcome OpenCleanYieldDataFile(sheet::Application& app, const std::filesystem::path& scratch,
                                        std::string_view outputName, const ConfirmReplace& confirmReplace,
                                        const files::JournalHook& placing) {
    WorkbooksOutcome result;
    result.outputWorkbook = std::filesystem::absolute(CleanYieldOutputWorkbookName(outputName));
    result.cleanYieldWorkbook = std::filesystem::absolute(CleanYieldWorkbookName(outputName));
    std::vector<modPlacing::StagedFile> staged;
    try {
        std::error_code ec;
        // Both targets are settled before any workbook is opened or closed. Without a
        // confirmReplace function an existing target counts as refused.
        for (const auto& target : {result.outputWorkbook, result.cleanYieldWorkbook})
            if (std::filesystem::exists(target, ec) && !(confirmReplace && confirmReplace(target)))
                throw StepFailed{"The clean yield workbooks were not saved: " + target.string() +
                                 " exists and was kept."};
        const std::filesystem::path cleanFile = std::filesystem::absolute(scratch / kCleanYieldFile);
        CloseOpenCopies(app, {cleanFile, result.outputWorkbook, result.cleanYieldWorkbook});
        const sheet::Workbook book = app.Workbooks().Open(cleanFile);
        if (!book) throw StepFailed{"The clean yield file cannot be opened. " + book.Error()};
        const sheet::Worksheet sheet = book.ActiveSheet();
        Format(sheet);
        SaveStaged(book, result.outputWorkbook, staged);
        Check(sheet.Columns("C:H").Delete(sheet::xlToLeft),
              "The columns between latitude and yield cannot be deleted.");
        Check(sheet.Range("A1").Select(), "The three-column workbook cannot be prepared.");
        SaveStaged(book, result.cleanYieldWorkbook, staged);
        // The grid reads the three-column workbook: it never lands beside a nine-column one of
        // another cleaning.
        const modPlacing::Outcome placed = modPlacing::PlaceTogether(scratch, kWorkbooksStep, staged, placing);
        // Cleared before the outcome is tested, so that the handler below does not touch files
        // already handed to PlaceTogether.
        staged.clear();
        if (!placed.ok) throw StepFailed{"The clean yield workbooks were not saved: " + placed.message};
        app.SetScreenUpdating(true);
    } catch (const StepFailed& failure) {
        for (const modPlacing::StagedFile& file : staged) {
            std::error_code ec;
            // The error code form does not throw, so a file that cannot be removed does not hide
            // the first failure.
            std::filesystem::remove(file.staged, ec);
        }
        result.ok = false;
        result.message = failure.message;
    }
    return result;
}

}  // namespace modCleanYieldData
