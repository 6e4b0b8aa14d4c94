/*
 * Extends an existing grid workbook with the columns of further input files. RetrieveMinMaxLatLong
 * measures the inputs and tests the grid file without writing it; its extents and headers then
 * come back in an AppendRequest, and AppendGridFileForInput handles one input per call. Both read
 * the grid through ReadOldGridGeometry, which takes lengths, unit, extent and counts from the
 * workbook's cells and accepts them when they agree with one another. An append changes the open
 * workbook, saves it as a copy beside the grid file and renames that copy over it last, so the
 * next call finds the columns and report row of the one before.
 */
#include "corvanel/gridfile/modMakeSummaryFileYes.h"

#include <cmath>
#include <cstring>
#include <fstream>

#include "platform/files/StagingNames.h"

namespace modMakeSummaryFileYes {

using modGridFile::Extent;
using modGridFile::Trimmed;

namespace {

std::string Name(const std::filesystem::path& path) { return path.filename().string(); }

// A workbook in the old binary format: its reader cannot give it back to be written in place.
bool IsLegacyWorkbook(const std::filesystem::path& path) {
    static const unsigned char kOle[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
    unsigned char magic[8] = {};
    std::ifstream in(path, std::ios::binary);
    in.read(reinterpret_cast<char*>(magic), sizeof magic);
    // A file that is missing or shorter than eight bytes gives a smaller gcount and so is not
    // taken for an old-format workbook; it is left for the opening to judge.
    return in.gcount() == sizeof magic && std::memcmp(magic, kOle, sizeof magic) == 0;
}

Outcome LegacyRefusal(const std::filesystem::path& path) {
    return {false, "The grid file " + Name(path) +
                       " is an old-format Excel workbook (.xls), which cannot be extended in place; please "
                       "open it in your spreadsheet program, save it as an .xlsx workbook first and choose that file."};
}

// Opens the grid file: refused when none is chosen, it is an old-format workbook or it cannot be
// opened.
sheet::Workbook OpenGridFile(sheet::Application& app, const std::filesystem::path& path, std::string& error) {
    // Each refusal returns a workbook that tests false and puts its sentence in error; after a
    // successful opening, error keeps what the caller had in it.
    if (path.empty()) {
        error = "The grid file has not been chosen.";
        return {};
    }
    // Tested before Open, so that an old-format file gets the advice on converting it and is not
    // opened at all.
    if (IsLegacyWorkbook(path)) {
        error = LegacyRefusal(path).message;
        return {};
    }
    sheet::Workbook book = app.Workbooks().Open(path);
    if (!book) error = "The grid file " + Name(path) + " cannot be opened: " + book.Error();
    return book;
}

// A report cell as a number: a number, or a text that is one; nothing for an empty cell.
std::optional<double> NumberIn(const sheet::Worksheet& sheet, const char* address) {
    const auto value = sheet.Range(address).Value();
    if (!value || value->IsEmpty()) return std::nullopt;
    // A text with nothing left after trimming counts as an empty cell, before AsDouble is asked to
    // read it.
    if (value->IsText() && Trimmed(value->Text()).empty()) return std::nullopt;
    const auto number = value->AsDouble();
    // NaN and infinity count as no number, so the comparisons in ReadOldGridGeometry work on
    // ordinary values.
    if (!number || !std::isfinite(*number)) return std::nullopt;
    return *number;
}

// The largest number in a column of the grid sheet; nothing when the column holds none.
std::optional<double> LargestIn(const sheet::Worksheet& sheet, int column) {
    std::optional<double> largest;
    const int32_t last = sheet.LastRow();
    // The scan starts at row 1 and needs no special case for the header, because a text fails
    // IsNumber. A number stored as text is passed over too, unlike in NumberIn. A column with
    // Row_No, 1, 1, 2, 2 gives 2.
    for (int32_t row = 1; row <= last; ++row) {
        const auto value = sheet.Cells(row, column).Value();
        if (value && value->IsNumber() && (!largest || value->Number() > *largest)) largest = value->Number();
    }
    return largest;
}

}  // namespace

// The checks run in a fixed order, each on values the earlier ones have accepted: sheets, lengths,
// unit, extent, counts, then the geometry computed from them. The first fault ends the reading,
// and the grid then holds just the fields read up to there, so a caller must look at ok before
// using it.
OldGridOutcome ReadOldGridGeometry(const sheet::Workbook& book) {
    OldGridOutcome out;
    const std::string file = book.Name();
    // Marks out as failed and returns a copy of it, so that a check can refuse in a single return
    // statement.
    auto refuse = [&out, &file](const std::string& fault) {
        out.ok = false;
        out.message = "The grid file " + file + " " + fault;
        return out;
    };
    const sheet::Worksheet report = book.Sheets(modGridWorkbook::ReportSheet);
    const sheet::Worksheet grid = book.Sheets(modGridWorkbook::SummarySheet);
    if (!report || !grid)
        return refuse("lacks the sheet \"" + std::string(!report ? modGridWorkbook::ReportSheet : modGridWorkbook::SummarySheet) + "\".");

    OldGrid& g = out.grid;
    const auto lengthEW = NumberIn(report, "C4"), lengthNS = NumberIn(report, "C5");
    if (!lengthEW || !lengthNS || !(*lengthEW > 0) || !(*lengthNS > 0))
        return refuse("does not hold cell lengths above 0 in C4 and C5 of \"MinMaxLatLong\".");
    g.lengthEW = *lengthEW;
    g.lengthNS = *lengthNS;
    const auto unit = report.Range("C7").Value();
    g.unit = unit ? unit->AsText() : std::string();
    // The comparison is exact: "feet" or "Meters" is refused, because the choice of conversion
    // further down rests on this text.
    if (g.unit != "Feet" && g.unit != "Meter")
        return refuse("does not name its unit (\"Feet\" or \"Meter\") in C7 of \"MinMaxLatLong\".");

    const auto minLat = NumberIn(report, "C12"), maxLat = NumberIn(report, "C13");
    const auto minLong = NumberIn(report, "C14"), maxLong = NumberIn(report, "C15");
    if (!minLat || !maxLat || !minLong || !maxLong)
        return refuse("does not hold its extent as numbers in C12 to C15 of \"MinMaxLatLong\".");
    // The report lists latitude before longitude, while the extent is filled with longitude first;
    // the order in these braces matters, since all four values are plain numbers and a swap would
    // still compile.
    g.extent = {*minLong, *maxLong, *minLat, *maxLat};
    if (!(g.extent.minLong < g.extent.maxLong) || !(g.extent.minLat < g.extent.maxLat))
        return refuse("has an extent without width or height in C12 to C15 of \"MinMaxLatLong\".");

    // Column 1 gives the east-west count and column 2 the north-south count; a swap would show up
    // only in a grid that is not square.
    const auto ew = LargestIn(grid, 1), ns = LargestIn(grid, 2);
    if (!ew || !ns) return refuse("holds no numbers in its Row_No or Column_No column.");
    // Accepts 12, refuses 0 and 12.5. The counts are tested and multiplied as doubles, so an
    // oversized pair is refused before the conversion to int and cannot overflow the product.
    const auto whole = [](double v) { return v == std::floor(v) && v >= 1 && v <= modGridFile::MaxCellsPerSide; };
    if (!whole(*ew) || !whole(*ns) || *ew * *ns > double(modGridFile::MaxGridCells))
        return refuse("has cell counts (largest Row_No and Column_No) that no grid can have.");
    g.ewCount = int(*ew);
    g.nsCount = int(*ns);
    g.cellCount = long(g.ewCount) * g.nsCount;

    const bool meter = g.unit == "Meter";
    // The spacings go in as feet whatever the file's unit is; lengthEW and lengthNS in the result
    // stay in the file's own unit.
    const modGridFile::GeometryOutcome geometry = modGridFile::ComputeGridGeometry(
        g.extent, modGridFile::SpacingInFeet(g.lengthEW, meter), modGridFile::SpacingInFeet(g.lengthNS, meter));
    if (!geometry.ok) return refuse("describes no grid: " + geometry.message);
    g.geometry = geometry.grid;
    // The counts in the table must equal those that follow from lengths and extent, or points
    // would be binned into cells that do not match the table's rows. A sheet with 40 x 30 cells
    // whose lengths and extent give 41 x 30 is refused.
    if (g.geometry.ewCount != g.ewCount || g.geometry.nsCount != g.nsCount)
        return refuse("has " + std::to_string(g.ewCount) + " x " + std::to_string(g.nsCount) +
                      " cells, but its cell lengths and extent give " + std::to_string(g.geometry.ewCount) + " x " +
                      std::to_string(g.geometry.nsCount) + ".");
    return out;
}

OldGridOutcome LoadOldGridFile(sheet::Application& app, const std::filesystem::path& gridFile) {
    OldGridOutcome out;
    std::string error;
    const sheet::Workbook book = OpenGridFile(app, gridFile, error);
    if (!book) {
        out.ok = false;
        out.message = error;
        // OpenGridFile hands back just a sentence, so the file's first bytes are looked at again
        // to set the flag; it stays false for an empty path.
        out.legacy = IsLegacyWorkbook(gridFile);
        return out;
    }
    out = ReadOldGridGeometry(book);
    // The workbook is closed whether or not its grid was accepted; the result has been read out
    // before that.
    book.Close(false);
    return out;
}

namespace {

// The first empty cell of column A at or below row 19: where the next file row of the report goes.
int NextReportRow(const sheet::Worksheet& report) {
    // With labels in rows 19 to 21 and nothing in row 22 the result is 22. The first gap ends the
    // search, even if rows below it are filled.
    int row = 19;
    for (;;) {
        const auto label = report.Cells(row, 1).Value();
        if (!label || label->AsText().empty()) return row;
        ++row;
    }
}

// The report row of the window's input file `number`: its label, path and extent; the run's first row
// grey. The label numbers the file by its place among the grid file's file rows (row 19 holds File 1),
// so a year added in a later session is told apart from the files before it and matches its columns.
sheet::Status WriteReportRow(const sheet::Worksheet& report, int row, int number, const InputFile& input,
                             const Extent& e) {
    // The steps hang on s: after the first failure the remaining ones are skipped and its error is
    // returned.
    sheet::Status s;
    if (number == 1) s = report.Rows(row).Interior().SetColorIndex(15);
    // Columns A to F in order, latitudes before longitudes. The label comes from the row and not
    // from number: row 19 gives "File 1" and row 22 "File 4", even if that input is the first of
    // this run.
    const sheet::Variant cells[] = {"File " + std::to_string(row - 18), input.path.string(),
                                    e.minLat, e.maxLat, e.minLong, e.maxLong};
    for (int c = 0; s && c < 6; ++c) s = report.Cells(row, c + 1).SetValue(cells[c]);
    if (s) s = report.Range("C19:F50").SetNumberFormat("0.000000");
    return s;
}

}  // namespace

RetrieveOutcome RetrieveMinMaxLatLong(sheet::Application& app, const std::filesystem::path& gridFile,
                                      const std::vector<InputFile>& inputs) {
    RetrieveOutcome out;
    auto fail = [&out](std::string message) {
        out.ok = false;
        out.message = std::move(message);
        return out;
    };
    // The order of the inputs is kept: files[i] belongs to inputs[i], and zHeaders is one flat
    // list in which the headers of an input stand together. AppendGridFileForInput finds an
    // input's share again by that order.
    for (const InputFile& input : inputs) {
        modGridWorkbook::InputMeasure measure = modGridWorkbook::MeasureInput(app, input.path, input.zColumns);
        if (!measure.ok) return fail(measure.message);
        out.files.push_back(measure.extent);
        out.zHeaders.insert(out.zHeaders.end(), measure.zHeaders.begin(), measure.zHeaders.end());
    }
    // Only the verdict on the grid file is used here; each append reads the grid afresh from the
    // workbook it is about to extend.
    if (const OldGridOutcome old = LoadOldGridFile(app, gridFile); !old.ok) return fail(old.message);
    return out;
}

namespace {

// Values, header cells and formats of one input's new columns, right of the grid table.
sheet::Status WriteNewColumns(const sheet::Worksheet& grid, const modGridFile::CellStats& stats,
                              const std::vector<std::string>& headers, int firstColumn,
                              const modGridWorkbook::StepFeedback& feedback) {
    // Values come first, then the header cells, then their formats, each skipped once a step has
    // failed. The feedback function may be empty, hence the test before it is called.
    sheet::Status s = modGridWorkbook::WriteCellStats(grid, stats, firstColumn, feedback);
    if (feedback) feedback("Writing Header", 0, 0);
    if (s) s = modGridWorkbook::WriteHeaderCells(grid, firstColumn, headers);
    if (s) s = modGridWorkbook::FormatAddedHeader(grid);
    return s;
}

}  // namespace

// Handles one input from start to end: checks on the request, preparation, binning, writing to a
// copy, exports after the last input, and the rename. Since a later input needs the columns of the
// earlier ones in the file, the calls go one after another and each opens the grid file anew.
AppendOutcome AppendGridFileForInput(sheet::Application& app, const std::filesystem::path& scratch,
                                     const AppendRequest& request, const modGridWorkbook::StepFeedback& feedback,
                                     const std::function<bool(const std::filesystem::path&)>& replaceExport) {
    AppendOutcome out;
    auto fail = [&out](std::string message) {
        out.ok = false;
        out.message = std::move(message);
        return out;
    };
    const int f = request.fileIndex;
    // The index counts from 1, so its input and extent are found at f - 1. The headers of this
    // input are picked out of the flat list of all inputs.
    const modGridFile::FileHeaders headers = modGridFile::ZHeadersOfFile(request.inputs, request.zHeaders, f);
    if (!headers.ok) return fail(headers.message);
    // The report row needs extents[f - 1], so the list must reach that far: with f = 3, a list of
    // two extents is refused here before any work is done.
    if (int(request.extents.size()) < f) return fail("The extents of the input files have not been measured.");
    const InputFile& input = request.inputs[size_t(f - 1)];
    const std::filesystem::path gridPath = Trimmed(request.gridName);
    // Exports are written in the step of the last input, so a clash between an export and an input
    // file is looked for in that step alone, before anything is prepared. An empty text means no
    // clash.
    if (f == int(request.inputs.size()))
        if (std::string clash = modGridWorkbook::ExportOverwritesInput(request.gridName, request.dbf, request.csv,
                                                                        request.inputs);
            !clash.empty())
            return fail(clash);

    if (feedback) feedback("Preparing input file", 0, 0);
    const std::filesystem::path prepared = scratch / modGridWorkbook::PreparedInputName;
    // The input is prepared before the grid workbook is opened, so a failure here has no workbook
    // to close.
    const modGridWorkbook::PrepareOutcome preparation =
        modGridWorkbook::PrepareInputFile(app, input.path, input.zColumns, prepared);
    if (!preparation.ok) return fail(preparation.message);
    out.points = preparation.points;

    std::string error;
    sheet::Workbook book = OpenGridFile(app, gridPath, error);
    if (!book) return fail(error);
    // From here until the workbook is closed after saving, an early return has to close it first.
    const OldGridOutcome old = ReadOldGridGeometry(book);
    if (!old.ok) {
        book.Close(false);
        return fail(old.message);
    }
    // Bins the prepared points by the geometry read from the grid file, so the new columns match
    // the table's existing cells. Progress is reported as lines read against the points counted in
    // the preparation.
    out.counts = modGridFile::AccumulatePoints(
        prepared, input.zColumns, modGridFile::BinningFor(old.grid.geometry, old.grid.ewCount, old.grid.nsCount),
        [&](long lines) {
            if (feedback) feedback("Calculate sum of Z values within a grid", lines, preparation.points);
        });
    if (!out.counts.ok) {
        book.Close(false);
        return fail(out.counts.message);
    }

    // The grid file is written to a copy beside it, which replaces it once the step is through:
    // the input's columns and its report row land in one writing.
    const std::filesystem::path copy = files::StagingName(files::Staging::GridAppending, gridPath);
    const sheet::Worksheet grid = book.Sheets(modGridWorkbook::SummarySheet);
    // The region around A1 reaches to the first empty column, so columns added by earlier appends
    // count as part of the table. A table that fills columns A to F has 6 columns, and the new
    // ones start at 7, which is G.
    out.firstColumn = int(grid.Range("A1").CurrentRegion().Columns().Count()) + 1;
    sheet::Status s = WriteNewColumns(grid, out.counts.stats, headers.headers, out.firstColumn, feedback);
    const sheet::Worksheet report = book.Sheets(modGridWorkbook::ReportSheet);
    out.reportRow = NextReportRow(report);
    if (s) s = WriteReportRow(report, out.reportRow, f, input, request.extents[size_t(f - 1)]);
    if (s) s = grid.Range("A1").Select();
    // Saving under the copy's name leaves the grid file itself alone. The workbook is then closed
    // on success and failure alike, before the copy is removed, exported or renamed.
    if (s) s = book.SaveAs(copy);
    book.Close(false);
    // The statistics now stand in the workbook's cells; dropping them here leaves the caller the
    // line counts without the bulk.
    out.counts.stats = {};
    std::error_code ec;
    if (!s) {
        // Passing ec keeps a failed removal from throwing, so the error of the writing is the one
        // that is reported.
        std::filesystem::remove(copy, ec);
        return fail("The grid file " + Name(gridPath) + " could not be written: " + s.error);
    }

    // The exports are made from the finished copy before it replaces the grid file, so a failing
    // export leaves the grid file without this input's columns. The list of written files is taken
    // over before the test, so the caller learns of them after a failure too.
    if (f == int(request.inputs.size()) && (request.dbf || request.csv)) {
        const modGridWorkbook::ExportOutcome exported = modGridWorkbook::ExportGridFile(
            app, copy, request.gridName, request.dbf, request.csv, replaceExport);
        out.exports = exported.written;
        if (!exported.ok) {
            std::filesystem::remove(copy, ec);
            return fail(exported.message);
        }
    }
    // The rename replaces the file that stands under the grid file's name. If it fails, the copy
    // is removed and the old grid file stays in use.
    std::filesystem::rename(copy, gridPath, ec);
    if (ec) {
        std::filesystem::remove(copy, ec);
        return fail("The grid file " + Name(gridPath) + " could not be replaced.");
    }
    return out;
}

}  // namespace modMakeSummaryFileYes
