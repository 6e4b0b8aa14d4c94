/*
 * Builds a new grid file in a scratch workbook that is opened, changed, saved and closed once per
 * step. The extent step measures the inputs and creates or clears that workbook; the grid step
 * then runs once per input in file order, and finally the result is saved under the user's name.
 * The extent step has to come first, because the grid step opens the workbook without creating it,
 * and file 1 has to precede the others, because it clears the grid sheet. Between steps the state
 * lives in the scratch files and in the headers and grid boxes carried by the requests. Sheet
 * calls are chained through a status, so after a failure the remaining writes are skipped and the
 * book is closed unsaved.
 */
#include "corvanel/gridfile/modMakeSummaryFileNo.h"

#include <QDateTime>
#include <algorithm>
#include <cmath>

#include "platform/forms/Numbers.h"

namespace modMakeSummaryFileNo {

using modGridFile::Extent;
using modGridFile::GridGeometry;

namespace {

Outcome Fail(std::string message) { return {false, std::move(message)}; }

std::string Name(const std::filesystem::path& path) { return path.filename().string(); }

// A workbook step's failure as one sentence naming the workbook.
std::string WorkbookFault(const std::filesystem::path& path, const std::string& error) {
    return "The workbook " + Name(path) + " could not be written: " + error;
}

// Runs the calls in order and stops at the first that fails.
sheet::Status Steps(std::initializer_list<std::function<sheet::Status()>> steps) {
    // The steps come as callables so that a later one does not run until the earlier ones have
    // succeeded; plain call results in the list would all have been evaluated already.
    for (const auto& step : steps)
        if (sheet::Status s = step(); !s) return s;
    return {};
}

// Takes an A1-style address, which keeps the fixed report lines readable; the table below them
// uses row and column numbers.
sheet::Status Put(const sheet::Worksheet& sheet, const std::string& cell, const sheet::Variant& value) {
    return sheet.Range(cell).SetValue(value);
}

// The scratch workbook with its two sheets, made when no file has its exact path.
sheet::Status EnsureSummaryWorkbook(sheet::Application& app, const std::filesystem::path& path) {
    std::error_code ec;
    // An existing workbook is taken as it is; its old contents are cleared later by
    // WriteExtentReport.
    if (std::filesystem::is_regular_file(path, ec)) return {};
    sheet::Workbook book = app.Workbooks().Add();
    // The other steps find the sheets by these two names, so the file is saved only after both
    // renamings have succeeded.
    sheet::Status s = Steps({[&] { return book.Sheets("Sheet1").SetName(modGridWorkbook::SummarySheet); },
                             [&] { return book.Sheets("Sheet2").SetName(modGridWorkbook::ReportSheet); },
                             [&] { return book.SaveAs(path); }});
    // The book is closed on success too, since the caller opens it again by its path, just as it
    // does with an existing one.
    book.Close(false);
    return s;
}

// Fills the open workbook without saving it, so the caller can drop a half-written report by
// closing the book.
sheet::Status WriteExtentReport(const sheet::Workbook& book, const ExtentRequest& request, const ExtentOutcome& out) {
    const sheet::Worksheet report = book.Sheets(modGridWorkbook::ReportSheet);
    const QDateTime now = QDateTime::currentDateTime();
    const sheet::Variant stamp = sheet::Variant::DateTime(now.date().year(), now.date().month(), now.date().day(),
                                                          now.time().hour(), now.time().minute(), now.time().second());
    const int n = int(request.inputs.size());
    // Clearing comes first because a shorter run would not overwrite all old rows: after five
    // files, a run with two would leave the old rows 21 to 23 standing.
    sheet::Status s = Steps({
        [&] { return book.Sheets(modGridWorkbook::SummarySheet).Cells().ClearContents(); },
        [&] { return report.Cells().ClearContents(); },
        [&] { return report.Cells().Interior().SetColorIndex(sheet::xlColorIndexNone); },
        [&] { return Put(report, "C1", "Report on Summary File"); },
        [&] { return Put(report, "A3", "DATE"); },
        [&] { return Put(report, "B3", stamp); },
        [&] { return Put(report, "B4", "Length Of Grid EW"); },
        [&] { return Put(report, "C4", request.lengthEW); },
        [&] { return Put(report, "B5", "Length Of Grid NS"); },
        [&] { return Put(report, "C5", request.lengthNS); },
        [&] { return Put(report, "B6", "Method"); },
        [&] { return Put(report, "C6", "Center of grid"); },
        [&] { return Put(report, "B7", "Unit"); },
        [&] { return Put(report, "C7", request.meter ? "Meter" : "Feet"); },
        [&] { return Put(report, "B11", "Minimum Maximum Lat Long"); },
        [&] { return Put(report, "C11", "Based on first " + std::to_string(n) + " file(s)"); },
        [&] { return Put(report, "B12", "Minimum Latitude"); },
        [&] { return Put(report, "C12", out.extent.minLat); },
        [&] { return Put(report, "B13", "Maximum Latitude"); },
        [&] { return Put(report, "C13", out.extent.maxLat); },
        [&] { return Put(report, "B14", "Minimum Longitude"); },
        [&] { return Put(report, "C14", out.extent.minLong); },
        [&] { return Put(report, "B15", "Maximum Longitude"); },
        [&] { return Put(report, "C15", out.extent.maxLong); },
    });
    const char* heads[] = {"File No.", "File Name", "Min Lat", "Max Lat", "Min Long", "Max Long"};
    // The status is part of the loop conditions, so the first failed cell ends this table and the
    // one below.
    for (int c = 0; s && c < 6; ++c) s = report.Cells(18, c + 1).SetValue(heads[c]);
    // File 1 goes to row 19, right under the headings in row 18. The caller has measured every
    // input by now, so files has an entry for each i.
    for (int i = 0; s && i < n; ++i) {
        const Extent& e = out.files[size_t(i)];
        // The columns run latitude first, as the headings do, while Extent is built longitude
        // first.
        const sheet::Variant row[] = {"File " + std::to_string(i + 1), request.inputs[size_t(i)].path.string(),
                                      e.minLat, e.maxLat, e.minLong, e.maxLong};
        for (int c = 0; s && c < 6; ++c) s = report.Cells(19 + i, c + 1).SetValue(row[c]);
    }
    if (!s) return s;
    return Steps({
        [&] { return report.Range("C1").Font().SetBold(true); },
        [&] { return report.Range("C1").Font().SetName("Arial"); },
        [&] { return report.Range("C1").Font().SetSize(16); },
        [&] { return report.Range("C1").SetHorizontalAlignment(sheet::xlCenter); },
        [&] { return report.Range("C4:C5").SetNumberFormat("0.00"); },
        [&] { return report.Range("C12:C15").SetNumberFormat("0.000000000"); },
        [&] { return report.Range("C19:F40").SetNumberFormat("0.000000000"); },
        [&] { return report.Columns("A:A").SetColumnWidth(12); },
        [&] { return report.Columns("B:B").SetColumnWidth(40); },
        [&] { return report.Columns("C:F").SetColumnWidth(12); },
    });
}

}  // namespace

std::optional<int> ReadZCount(const std::string& text) {
    const auto number = forms::ParseNumber(text);
    // "3" and "3.0" pass, "2.5" fails the comparison with its floor. The range is checked before
    // the conversion to int, so that conversion cannot overflow.
    if (!number || *number != std::floor(*number) || *number < 1 || *number > modGridFile::MaxZColumns)
        return std::nullopt;
    return int(*number);
}

std::optional<double> ReadCellLength(const std::string& text) {
    const auto number = forms::ParseNumber(text);
    // Written as a negated comparison so that a value that is not a number is refused along with
    // zero and negatives.
    if (!number || !(*number > 0)) return std::nullopt;
    return number;
}

int CountInputFiles(const std::vector<std::string>& paths, const std::vector<std::string>& zCounts) {
    int n = 0;
    // Counting stops at the first slot lacking a path or a count: paths a, b, empty, d with all
    // counts filled give 2, and d is ignored. The shorter list sets the bound, so neither is read
    // past its end.
    while (n < int(std::min(paths.size(), zCounts.size())) && !paths[size_t(n)].empty() &&
           !zCounts[size_t(n)].empty())
        ++n;
    return n;
}

ExtentOutcome CalculateMinMaxLatLong(sheet::Application& app, const std::filesystem::path& scratch,
                                     const ExtentRequest& request) {
    ExtentOutcome out;
    // All inputs are measured before the scratch workbook is touched, which is why a failure can
    // simply return from inside this loop.
    for (const InputFile& input : request.inputs) {
        modGridWorkbook::InputMeasure measure = modGridWorkbook::MeasureInput(app, input.path, input.zColumns);
        if (!measure.ok) {
            out.ok = false;
            out.message = measure.message;
            return out;
        }
        const Extent& e = measure.extent;
        // The first file seeds the total, so the default extent does not take part in the minimum
        // and maximum. The test relies on files being appended to only further down.
        if (out.files.empty()) out.extent = e;
        out.extent = {std::min(out.extent.minLong, e.minLong), std::max(out.extent.maxLong, e.maxLong),
                      std::min(out.extent.minLat, e.minLat), std::max(out.extent.maxLat, e.maxLat)};
        out.files.push_back(e);
        // The headers form one flat list in file order; the grid step later picks each file's
        // share from it by position, so order and count must stay as they are.
        out.zHeaders.insert(out.zHeaders.end(), measure.zHeaders.begin(), measure.zHeaders.end());
    }
    const std::filesystem::path path = scratch / modGridWorkbook::SummaryWorkbookName;
    sheet::Status s = EnsureSummaryWorkbook(app, path);
    sheet::Workbook book;
    if (s) {
        book = app.Workbooks().Open(path);
        s = book ? WriteExtentReport(book, request, out) : sheet::Status::Fail(book.Error());
    }
    // Saving happens only when every write succeeded; otherwise the close below discards the
    // partial report.
    if (s) s = book.Save();
    if (book) book.Close(false);
    if (!s) {
        out.ok = false;
        out.message = WorkbookFault(path, s.error);
    }
    return out;
}

GridBoxes ReadGridBoxes(const std::string& minLong, const std::string& maxLong, const std::string& minLat,
                        const std::string& maxLat, const std::string& spacingEW, const std::string& spacingNS,
                        bool meter) {
    GridBoxes out;
    // The order matches the members of Extent, which is filled from this array by position further
    // down.
    const std::string* extentBoxes[] = {&minLong, &maxLong, &minLat, &maxLat};
    double extent[4] = {};
    for (int i = 0; i < 4; ++i) {
        const auto number = forms::ParseNumber(*extentBoxes[i]);
        if (!number) {
            out.ok = false;
            out.message = "Please enter the minimum and maximum longitude and latitude of the grid as numbers.";
            return out;
        }
        extent[i] = *number;
    }
    // Empty boxes are caught before parsing so that they get their own message instead of the one
    // about numbers above 0.
    if (spacingEW.empty() || spacingNS.empty()) {
        out.ok = false;
        out.message = "Please enter the length in EW and NS";
        return out;
    }
    const auto ew = ReadCellLength(spacingEW), ns = ReadCellLength(spacingNS);
    if (!ew || !ns) {
        out.ok = false;
        out.message = "The grid spacings must be numbers above 0.";
        return out;
    }
    // The spacings are kept in the window's unit for the report, while the geometry below is
    // computed from their values in feet.
    out.spacingEW = *ew;
    out.spacingNS = *ns;
    modGridFile::GeometryOutcome geometry = modGridFile::ComputeGridGeometry(
        {extent[0], extent[1], extent[2], extent[3]}, modGridFile::SpacingInFeet(*ew, meter),
        modGridFile::SpacingInFeet(*ns, meter));
    // The geometry's verdict becomes the result, so its refusal message reaches the caller
    // unchanged.
    out.ok = geometry.ok;
    out.message = geometry.message;
    out.grid = geometry.grid;
    return out;
}

namespace {

// Clears the grid sheet and writes the header texts of columns A to H and one row per cell,
// with the centres as the centre file holds them; the report takes the extent and spacings.
sheet::Status WriteGridCentres(const sheet::Workbook& book, const GridBoxes& boxes, const modGridWorkbook::StepFeedback& feedback) {
    // Writes into the open book only; saving is left to MakeGridFileForInput once its later writes
    // have succeeded too.
    const GridGeometry& g = boxes.grid;
    const sheet::Worksheet grid = book.Sheets(modGridWorkbook::SummarySheet);
    const sheet::Worksheet report = book.Sheets(modGridWorkbook::ReportSheet);
    // The whole sheet is emptied, including counts and means from an earlier run, so this must run
    // before any statistics are written.
    sheet::Status s = grid.Cells().Clear();
    const char* heads[] = {"Row_No", "Column_No", "Longitude", "Latitude", "Long_Feet", "Lat_Feet", "Long_Meter", "Lat_Meter"};
    for (int c = 0; s && c < 8; ++c) s = grid.Cells(1, c + 1).SetValue(heads[c]);
    for (int a = 1; s && a <= g.ewCount; ++a)
        for (int b = 1; s && b <= g.nsCount; ++b) {
            // The cell number decides the row, number + 1, which is where WriteCellStats puts the
            // statistics of the same number. Both have to keep to this rule or counts would stand
            // beside the wrong centre.
            const long cell = modGridFile::CellNumber(a, b, g.nsCount);
            if (feedback && cell % 4096 == 0) feedback("Calculate center and length of each grid", cell, g.cellCount);
            const modGridFile::CellCentre c = modGridFile::RoundedCentre(modGridFile::CentreOfCell(g, a, b));
            const double row[] = {double(a), double(b), c.longitude, c.latitude, c.eastFeet, c.northFeet, c.eastMeter, c.northMeter};
            for (int k = 0; s && k < 8; ++k) s = grid.Cells(int32_t(cell + 1), k + 1).SetValue(row[k]);
        }
    if (!s) return s;
    // These are the cells the extent step filled with measured values; they now take the extent
    // and spacings the grid was really built from.
    return Steps({[&] { return Put(report, "C12", g.extent.minLat); },
                  [&] { return Put(report, "C13", g.extent.maxLat); },
                  [&] { return Put(report, "C14", g.extent.minLong); },
                  [&] { return Put(report, "C15", g.extent.maxLong); },
                  [&] { return Put(report, "C4", boxes.spacingEW); },
                  [&] { return Put(report, "C5", boxes.spacingNS); }});
}

// The formats after the first file: bold header row, coordinate and offset formats, widths
// fitted, means with three decimals.
sheet::Status FormatFirstHeader(const sheet::Worksheet& grid) {
    // The widths are fitted after the bold, coordinate and offset formats are set, so they suit
    // the numbers as displayed.
    return Steps({[&] { return grid.Rows("1:1").Font().SetBold(true); },
                  [&] { return grid.Columns("C:D").SetNumberFormat("0.000000"); },
                  [&] { return grid.Range("E:H").SetNumberFormat("0.00"); },
                  [&] { return grid.Cells().Columns().AutoFit(); },
                  [&] { return grid.Range(modGridWorkbook::MeanColumns).SetNumberFormat("0.000"); }});
}

sheet::Status FreezeHeaderRow(const sheet::Worksheet& grid) {
    // Any earlier freeze is lifted first so that the new one is set from the selection; with A2
    // selected, the split falls between row 1 and row 2.
    return Steps({[&] { return grid.SetFreezePanes(false); },
                  [&] { return grid.Range("A2").Select(); },
                  [&] { return grid.SetFreezePanes(true); }});
}

}  // namespace

GridOutcome MakeGridFileForInput(sheet::Application& app, const std::filesystem::path& scratch,
                                 const GridRequest& request, const modGridWorkbook::StepFeedback& feedback,
                                 const std::function<bool(const std::filesystem::path&)>& replaceExport) {
    GridOutcome out;
    // Returns a copy of the outcome as it stands, so whatever was already filled in, such as the
    // line counts, travels along with the message.
    auto fail = [&out](std::string message) {
        out.ok = false;
        out.message = std::move(message);
        return out;
    };
    if (scratch.empty()) return fail("The scratch folder cannot be created.");
    // File numbers start at 1 while the input list starts at 0, hence the f - 1 below.
    const int f = request.fileIndex;
    const modGridFile::FileHeaders headers = modGridFile::ZHeadersOfFile(request.inputs, request.zHeaders, f);
    if (!headers.ok) return fail(headers.message);
    const InputFile& input = request.inputs[size_t(f - 1)];
    const GridGeometry& g = request.boxes.grid;
    // Exports are written only with the last file, so the clash is checked only then, and before
    // any work is done on that file.
    if (f == int(request.inputs.size()))
        if (std::string clash = modGridWorkbook::ExportOverwritesInput(request.outputName, request.dbf, request.csv,
                                                                        request.inputs);
            !clash.empty())
            return fail(clash);

    if (feedback) feedback("Preparing input file", 0, 0);
    const std::filesystem::path prepared = scratch / modGridWorkbook::PreparedInputName;
    const modGridWorkbook::PrepareOutcome preparation = modGridWorkbook::PrepareInputFile(app, input.path, input.zColumns, prepared);
    if (!preparation.ok) return fail(preparation.message);

    // The grid is the same for all files of a run, so its centre file is written once, with the
    // first.
    if (f == 1) {
        const Outcome centres = modGridFile::WriteGridCentreFile(g, scratch / modGridWorkbook::GridCentreName);
        if (!centres.ok) return fail(centres.message);
    }
    // Progress is measured against the number of lines just prepared, as lines are what the
    // callback counts.
    out.counts = modGridFile::AccumulatePoints(prepared, input.zColumns, modGridFile::BinningFor(g), [&](long lines) {
        if (feedback) feedback("Calculate sum of Z values within a grid", lines, preparation.points);
    });
    if (!out.counts.ok) return fail(out.counts.message);

    const std::filesystem::path path = scratch / modGridWorkbook::SummaryWorkbookName;
    // The workbook is opened only after the points are binned, so a failure in preparing or
    // binning does not touch it.
    sheet::Workbook book = app.Workbooks().Open(path);
    if (!book) return fail("The scratch workbook " + Name(path) + " cannot be opened: " + book.Error());
    const sheet::Worksheet grid = book.Sheets(modGridWorkbook::SummarySheet);
    // Columns A to H hold the centres, so the first pair starts at 9 (I). If earlier files brought
    // 2 and 3 Z columns, before is 5 and this file starts at 9 + 10 = 19 (S).
    const int firstColumn = 9 + 2 * headers.before;
    const bool last = f == int(request.inputs.size());
    // Turns a grid sheet that cannot be found into an ordinary failure, so the writes below are
    // skipped and the book is still closed.
    sheet::Status s = grid ? sheet::Status{} : sheet::Status::Fail(grid.Error());
    // This clears the sheet, so it has to come before the statistics of file 1 and must not run
    // for later files, whose predecessors' columns would be lost.
    if (s && f == 1) s = WriteGridCentres(book, request.boxes, feedback);
    if (s) s = modGridWorkbook::WriteCellStats(grid, out.counts.stats, firstColumn, feedback);
    if (feedback) feedback("Writing Header", 0, 0);
    if (s) s = modGridWorkbook::WriteHeaderCells(grid, firstColumn, headers.headers);
    // Both formats cover the whole list of mean columns and not just this file's, so from file 2
    // on the means of file 1 are shown with two decimals as well.
    if (s) s = f == 1 ? FormatFirstHeader(grid) : modGridWorkbook::FormatAddedHeader(grid);
    if (s && last) s = FreezeHeaderRow(grid);
    if (s) s = book.Save();
    // Closing without saving drops partial writes after a failure. It also comes before the
    // exports, which open the same path themselves.
    book.Close(false);
    // The statistics are in the sheet now, so their storage is released; the other members of
    // counts stay for the caller.
    out.counts.stats = {};
    if (!s) return fail(WorkbookFault(path, s.error));

    if (last && (request.dbf || request.csv)) {
        const modGridWorkbook::ExportOutcome exported =
            modGridWorkbook::ExportGridFile(app, path, request.outputName, request.dbf, request.csv, replaceExport);
        // Copied before the check, so a dBASE file already written is still reported when the CSV
        // fails. The grid itself is saved by then and stays in the scratch workbook.
        out.exports = exported.written;
        if (!exported.ok) return fail(exported.message);
    }
    return out;
}

OutputName ReadOutputName(const std::string& output, const std::vector<InputFile>& inputs) {
    OutputName out;
    auto refuse = [&out](std::string message) {
        out.ok = false;
        out.message = std::move(message);
        return out;
    };
    // Trimming comes first, so a box holding only blanks is treated as empty.
    out.path = modGridFile::Trimmed(output);
    const std::string name = out.path.string();
    if (out.path.empty()) return refuse("Please choose the output grid file.");
    // A path ending in a separator has no file name and is refused here, as is a relative path.
    if (!out.path.is_absolute() || !out.path.has_filename())
        return refuse("The output grid file " + name + " is not a full path to a file.");
    std::error_code ec;
    if (!std::filesystem::is_directory(out.path.parent_path(), ec))
        return refuse("The folder of the output grid file " + name + " does not exist.");
    // Brings two spellings of one path together: links and dots are resolved as far as the path
    // exists, which suits an output file not made yet, so /data/x/../grid.xlsx matches
    // /data/grid.xlsx. If resolving fails, the dots are still removed by text alone.
    const auto canonical = [](const std::filesystem::path& path) {
        std::error_code error;
        const std::filesystem::path resolved = std::filesystem::weakly_canonical(path, error);
        return error ? path.lexically_normal() : resolved;
    };
    // With the default empty list nothing is compared, and only the checks on the path itself
    // apply.
    for (const InputFile& input : inputs)
        if (canonical(input.path) == canonical(out.path))
            return refuse("The output grid file " + name + " is one of the input workbooks; please choose another name.");
    return out;
}

Outcome OpenSummaryFile(sheet::Application& app, const std::filesystem::path& scratch, const std::string& output) {
    const OutputName name = ReadOutputName(output);
    // Only the outcome part, the flag and the message, is passed on; the path is dropped.
    if (!name.ok) return name;
    const std::filesystem::path& target = name.path;
    std::error_code ec;
    const std::filesystem::path path = scratch / modGridWorkbook::SummaryWorkbookName;
    // Tested before opening, so that a grid not made yet gets its own message rather than an open
    // error.
    if (!std::filesystem::is_regular_file(path, ec)) return Fail("There is no grid to save: " + path.string() + " is missing.");
    sheet::Workbook book = app.Workbooks().Open(path);
    if (!book) return Fail("The scratch workbook " + Name(path) + " cannot be opened: " + book.Error());
    if (sheet::Status s = book.SaveAs(target); !s) {
        // On failure the book is closed, so the scratch workbook does not stay open in the
        // application.
        book.Close(false);
        return Fail("The grid file " + Name(target) + " could not be saved: " + s.error);
    }
    // Brings the grid sheet to the front of the open book. Its status is not used, because the
    // file has already been saved.
    book.Sheets(modGridWorkbook::SummarySheet).Select();
    return {};
}

}  // namespace modMakeSummaryFileNo
