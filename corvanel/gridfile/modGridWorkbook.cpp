/*
 * Carries data between workbooks and text files for the grid tool. The reading half opens an input
 * workbook, walks its active sheet row by row, closes it without saving and hands back either
 * ranges and headers or a prepared text file. The writing half fills and formats a sheet that the
 * caller has open, stops at the first cell that fails, and leaves saving and closing to the
 * caller. The exports open the workbook again from disk, so it has to be saved and closed before
 * they run.
 */
#include "corvanel/gridfile/modGridWorkbook.h"

namespace modGridWorkbook {

using namespace modGridFile;

namespace {
std::string Name(const std::filesystem::path& path) { return path.filename().string(); }
}  // namespace

namespace {

// A cell as the prepared point file takes it.
PreparedField FieldOf(const sheet::Variant& v) {
    PreparedField f;
    // The untouched field stands for an empty cell, and text of length zero counts as empty too.
    if (v.IsEmpty() || (v.IsText() && v.Text().empty())) return f;
    f.empty = false;
    if (v.IsNumber()) {
        f.isNumber = true;
        f.number = v.Number();
    } else if (auto number = v.AsDouble(); v.IsText() && number) {
        // Text that reads as a number, such as "12.5" typed into a text cell, goes on as the
        // number 12.5.
        f.isNumber = true;
        f.number = *number;
    } else {
        f.text = v.AsText();
        // A value with no text of its own still has to differ from an empty cell, so it gets a
        // placeholder that is not a number.
        if (f.text.empty()) f.text = "?";
    }
    return f;
}

// On failure the returned workbook tests false and the error is filled; on success the error is
// left as it was, so callers can pass their outcome's message directly.
sheet::Workbook OpenInput(sheet::Application& app, const std::filesystem::path& path, std::string& error) {
    if (path.empty()) {
        error = "An input workbook has not been chosen.";
        return {};
    }
    sheet::Workbook book = app.Workbooks().Open(path);
    if (!book) error = "The input workbook " + Name(path) + " cannot be opened: " + book.Error();
    return book;
}

}  // namespace

InputMeasure MeasureInput(sheet::Application& app, const std::filesystem::path& path, int zColumns) {
    InputMeasure out;
    sheet::Workbook book = OpenInput(app, path, out.message);
    if (!book) {
        out.ok = false;
        return out;
    }
    const sheet::Worksheet sheet = book.ActiveSheet();
    const int32_t lastRow = sheet.LastRow();
    // Index 0 is column A (longitude), index 1 column B (latitude). The flags tell whether low and
    // high hold a real value yet: with -93.5 and -93.2 the range is -93.5 to -93.2, and the
    // starting zeros never take part.
    bool any[2] = {false, false};
    double low[2] = {0, 0}, high[2] = {0, 0};
    for (int32_t row = 1; row <= lastRow; ++row)
        for (int c = 0; c < 2; ++c) {
            const auto value = sheet.Cells(row, c + 1).Value();
            // Row 1 is scanned as well; a header text there is passed over because it is not a
            // number.
            if (!value || !value->IsNumber()) continue;
            const double v = value->Number();
            if (!any[c] || v < low[c]) low[c] = v;
            if (!any[c] || v > high[c]) high[c] = v;
            any[c] = true;
        }
    for (int k = 1; k <= zColumns; ++k) {
        const auto header = sheet.Cells(1, 2 + k).Value();
        // A header that cannot be read is kept as empty text, so the list has exactly one entry
        // per Z column and later positions do not shift.
        out.zHeaders.push_back(header ? header->AsText() : std::string());
    }
    book.Close(false);
    if (!any[0] || !any[1]) {
        out.ok = false;
        // With numbers in A the fault must be in B; when both columns lack numbers, A is the one
        // named.
        out.message = "The " + std::string(any[0] ? "latitude column (B)" : "longitude column (A)") +
                      " of the input workbook " + Name(path) + " holds no numbers.";
        return out;
    }
    out.extent = {low[0], high[0], low[1], high[1]};
    return out;
}

PrepareOutcome PrepareInputFile(sheet::Application& app, const std::filesystem::path& input, int zColumns,
                                const std::filesystem::path& preparedFile) {
    PrepareOutcome out;
    sheet::Workbook book = OpenInput(app, input, out.message);
    if (!book) {
        out.ok = false;
        return out;
    }
    const sheet::Worksheet sheet = book.ActiveSheet();
    const int32_t lastRow = sheet.LastRow();
    std::string text;
    // One buffer serves all rows, since each pass overwrites every slot.
    std::vector<PreparedField> fields(size_t(2 + zColumns));
    for (int32_t row = 2; row <= lastRow; ++row) {
        bool allEmpty = true;
        for (int c = 0; c < 2 + zColumns; ++c) {
            const auto value = sheet.Cells(row, c + 1).Value();
            // A cell that cannot be read becomes a non-empty "?" field, so its row is kept even
            // when its other cells are empty.
            fields[size_t(c)] = value ? FieldOf(*value) : PreparedField{false, false, 0, "?"};
            allEmpty = allEmpty && fields[size_t(c)].empty;
        }
        if (allEmpty) continue;
        AppendPreparedLine(text, fields);
        ++out.points;
    }
    book.Close(false);
    // The text is gathered in memory and written in one go, after the workbook is closed.
    const Outcome written = WriteFileReplacing(preparedFile, text);
    out.ok = written.ok;
    out.message = written.message;
    return out;
}

sheet::Status WriteCellStats(const sheet::Worksheet& sheet, const CellStats& stats, int firstColumn,
                             const StepFeedback& feedback) {
    for (long cell = 1; cell <= stats.cells(); ++cell) {
        if (feedback && cell % 4096 == 0) feedback("Calculating average of each grid", cell, stats.cells() + 1);
        for (int k = 1; k <= stats.zColumns(); ++k) {
            // A grid cell without values stays blank in the sheet, and no mean is asked for a
            // count of zero.
            if (stats.Count(cell, k) == 0) continue;
            // Row 1 holds the headers, so cell 1 goes to row 2. With firstColumn 9, k = 1 gives
            // columns 9 and 10, and k = 2 gives 11 and 12.
            const int32_t row = int32_t(cell + 1), column = firstColumn + 2 * k - 2;
            if (auto s = sheet.Cells(row, column).SetValue(double(stats.Count(cell, k))); !s) return s;
            if (auto s = sheet.Cells(row, column + 1).SetValue(stats.Mean(cell, k)); !s) return s;
        }
    }
    return {};
}

sheet::Status WriteHeaderCells(const sheet::Worksheet& sheet, int firstColumn, const std::vector<std::string>& headers) {
    for (size_t k = 0; k < headers.size(); ++k) {
        // Here k starts at 0, so the pairs fall on the same columns as in WriteCellStats:
        // headers[0] heads the mean in firstColumn + 1.
        const int column = firstColumn + 2 * int(k);
        if (auto s = sheet.Cells(1, column).SetValue("Counts"); !s) return s;
        if (auto s = sheet.Cells(1, column + 1).SetValue(headers[k]); !s) return s;
    }
    return {};
}

sheet::Status FormatAddedHeader(const sheet::Worksheet& sheet) {
    const sheet::Range header = sheet.Rows("1:1");
    if (auto s = header.Font().SetBold(true); !s) return s;
    if (auto s = header.SetHorizontalAlignment(sheet::xlCenter); !s) return s;
    // Fitting follows the bold setting, so the widths allow for the bold header texts.
    if (auto s = sheet.Cells().Columns().AutoFit(); !s) return s;
    return sheet.Range(MeanColumns).SetNumberFormat("0.00");
}

ExportOutcome ExportGridFile(sheet::Application& app, const std::filesystem::path& workbook,
                             const std::string& gridName, bool dbf, bool csv,
                             const std::function<bool(const std::filesystem::path&)>& replace) {
    ExportOutcome out;
    const struct {
        bool wanted;
        const char* extension;
        int format;
    } exports[] = {{dbf, ".dbf", sheet::xlDBF4}, {csv, ".csv", sheet::xlCSV}};
    for (const auto& e : exports) {
        if (!e.wanted) continue;
        const std::filesystem::path target = ExportName(gridName, e.extension);
        std::error_code ec;
        // A refusal, or no callback to ask, skips this export without making the outcome a
        // failure.
        if (std::filesystem::exists(target, ec) && !(replace && replace(target))) continue;
        // Each format starts from the workbook on disk, so the CSV is not taken from a book just
        // saved as dBASE.
        sheet::Workbook book = app.Workbooks().Open(workbook);
        // Both formats hold a single sheet, the active one, so the grid sheet is selected before
        // saving.
        sheet::Status s = book ? book.Sheets(SummarySheet).Select() : sheet::Status::Fail(book.Error());
        if (s) s = book.SaveAs(target, e.format);
        // Closing comes before the status is looked at, so a failed save does not leave the book
        // open.
        if (book) book.Close(false);
        if (!s) {
            // Exports finished earlier stay listed in written, even though the outcome as a whole
            // fails.
            out.ok = false;
            out.message = "The export " + Name(target) + " could not be written: " + s.error;
            return out;
        }
        out.written.push_back(target);
    }
    return out;
}

std::string ExportOverwritesInput(const std::string& gridName, bool dbf, bool csv,
                                  const std::vector<InputFile>& inputs) {
    for (const auto& [wanted, extension] : {std::pair{dbf, ".dbf"}, std::pair{csv, ".csv"}}) {
        if (!wanted) continue;
        const std::filesystem::path target = ExportName(gridName, extension);
        for (const InputFile& input : inputs) {
            std::error_code ec;
            // This compares the files on disk and not the spelling of the paths, so an input
            // reached through another path is still recognised. A target that does not exist yet
            // gives false.
            if (std::filesystem::equivalent(target, input.path, ec))
                return "The export " + Name(target) + " would overwrite the input file " + Name(input.path) +
                       "; choose another name for the grid file.";
        }
    }
    return {};
}

}  // namespace modGridWorkbook
