/*
 * Turns the yearly value columns of a grid workbook into transformed columns and saves the result
 * as a new workbook. BuildSDMap opens the input and passes one MapState through the steps in a
 * fixed order: CountSDRows finds the table size, CalcYearMeanSD fills the mean and sd vectors,
 * CalcTransformColumns uses them, and CalcTransformMeanSD adds row formulas over the new columns.
 * The first failed Outcome skips the later steps and the save. OpenSDMapping is a separate, later
 * call that finds the saved file through the same MapWorkbookPath rule and formats it.
 */
#include "corvanel/maps/modSDMap.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <tuple>
#include <system_error>

#include "platform/forms/Message.h"
#include "platform/forms/Numbers.h"

namespace modSDMap {

namespace {

const char* const YearStep = "Calculating average and SD for each year";
const char* const TransformStep = "Calculate transform value for column ";
const char* const TransformMeanStep = "Calculating average and SD for transform data";

std::string Plain(long n) { return std::to_string(n); }

Outcome Fail(const std::string& step, const std::string& fault) {
    return {false, step + " failed: " + fault};
}

// "J5" for row 5, column 10.
std::string CellName(const sheet::Worksheet& ws, int32_t row, int32_t column) {
    std::string address = ws.Cells(row, column).Address();
    std::erase(address, '$');
    return address;
}

std::string ColumnName(const sheet::Worksheet& ws, int32_t column) {
    std::string cell = CellName(ws, 1, column);
    while (!cell.empty() && std::isdigit(static_cast<unsigned char>(cell.back()))) cell.pop_back();
    return cell;
}

// weakly_canonical resolves links and dot parts and accepts a path whose last parts do not exist
// yet, so two spellings of one file compare equal. If either path cannot be resolved, the answer
// is false.
bool SamePath(const std::filesystem::path& a, const std::filesystem::path& b) {
    std::error_code ea, eb;
    const auto ca = std::filesystem::weakly_canonical(std::filesystem::absolute(a), ea);
    const auto cb = std::filesystem::weakly_canonical(std::filesystem::absolute(b), eb);
    return !ea && !eb && ca == cb;
}

// What the build steps share: n and k come from the request, CountSDRows sets the two counts, and
// CalcYearMeanSD fills the vectors. With n = 3 the sheet columns are: years 9 to 11, transformed
// values 12 to 14, average 15, standard deviation 16.
struct MapState {
    sheet::Worksheet ws;
    std::string file;  // the input's file name, for messages
    int n = 0;
    double k = 3.0;
    int32_t rowCount = 0;  // rows of the data region around A1, header included
    int32_t columnCount = 0;
    std::vector<double> mean, sd;
};

// Rows and columns of the data region around A1.
Outcome CountSDRows(MapState& st) {
    // The region ends at the first wholly empty row and column. It contains A1, so its last row
    // and column equal the counts.
    const sheet::Range region = st.ws.Cells(1, 1).CurrentRegion();
    if (!region) return Fail("Counting the data rows", region.Error());
    st.rowCount = region.Areas()[0].row2;
    st.columnCount = region.Areas()[0].col2;
    if (st.rowCount < 2) return Fail("Counting the data rows", st.file + " holds no data rows below its header row.");
    return {};
}

// One worksheet function over a year column below its header, computed in the scratch cell DA1.
// The header is left out: a year named by a number would otherwise count as a value.
Outcome ColumnStatistic(MapState& st, const std::string& function, int year, double& result) {
    const int32_t column = 8 + year;
    const sheet::Range scratch = st.ws.Cells(1, ScratchColumn);
    // The rows are absolute, the column is relative to DA, column 105. For year 1 the offset is
    // 105 - 9 = 96, so the formula reads C[-96] from row 2 to the sheet's last row, not just to
    // rowCount.
    const std::string offset = "C[-" + Plain(ScratchColumn - column) + "]";
    const std::string formula = "=" + function + "(R2" + offset + ":R" + Plain(sheet::kMaxRows) + offset + ")";
    if (const sheet::Status entered = scratch.SetFormulaR1C1(formula); !entered) return Fail(YearStep, entered.error);
    const auto value = scratch.Value();
    if (!value) return Fail(YearStep, value.error());
    const std::string header = st.ws.Cells(1, column).Value().value_or({}).AsText();
    const std::string named = "column " + ColumnName(st.ws, column) + " (" + forms::Quoted(header) + ") of " + st.file;
    if (value->IsError()) {
        // AVERAGE over no numbers and STDEV over fewer than two give #DIV/0!, so this code gets a
        // message about missing numbers.
        if (value->Error() != sheet::CellError::Div0)
            return Fail(YearStep, named + " holds an error value (" + value->AsText() + ").");
        return Fail(YearStep, named + (function == "AVERAGE" ? " holds no numbers." : " holds fewer than two numbers."));
    }
    result = value->Number();
    // A zero deviation would make the band width zero, and TransformValue divides by that width.
    // The negated test also stops a NaN.
    if (function == "STDEV" && !(result > 0))
        return Fail(YearStep, "the values of " + named + " are all equal, so its standard deviation is 0.");
    return {};
}

// Must run before the transformed columns are written. From n = 48 on, the new columns reach
// column 105 (2 * 48 + 9), and the scratch formulas in DA1 would overwrite a header there.
Outcome CalcYearMeanSD(MapState& st, const StepFeedback& feedback) {
    st.mean.assign(size_t(st.n), 0.0);
    st.sd.assign(size_t(st.n), 0.0);
    for (int c = 1; c <= st.n; ++c) {
        feedback(YearStep, c, st.n + 1);
        if (Outcome o = ColumnStatistic(st, "AVERAGE", c, st.mean[size_t(c - 1)]); !o.ok) return o;
        if (Outcome o = ColumnStatistic(st, "STDEV", c, st.sd[size_t(c - 1)]); !o.ok) return o;
    }
    return {};
}

// Writes plain values, not formulas, so they stay as they are if a year cell is edited later. Each
// result lies n columns right of its source: with n = 3, year 2 goes from column 10 to column 13.
Outcome CalcTransformColumns(MapState& st, const StepFeedback& feedback) {
    for (int b = 1; b <= st.n; ++b) {
        const std::string step = TransformStep + Plain(b);
        feedback(step, 0, st.rowCount + 1);
        const int32_t source = 8 + b;
        const int32_t target = b + st.n + 8;
        const std::string header = st.ws.Cells(1, source).Value().value_or({}).AsText();
        // The prefix keeps the header filled even when the year column has none. OpenSDMapping
        // needs that: it tests the first of these cells and follows the filled headers to the
        // right.
        if (const sheet::Status put = st.ws.Cells(1, target).SetValue("Trans_" + header); !put)
            return Fail(step, put.error);
        const double m = st.mean[size_t(b - 1)], d = st.sd[size_t(b - 1)];
        for (int32_t r = 2; r <= st.rowCount; ++r) {
            if (r % 256 == 0 || r == st.rowCount) feedback(step, r - 1, st.rowCount + 1);
            const auto cell = st.ws.Cells(r, source).Value();
            if (!cell) return Fail(step, cell.error());
            // An empty year cell has no yield to transform.
            std::optional<double> v;
            if (!cell->IsEmpty()) {
                const auto x = cell->AsDouble();
                // AVERAGE and STDEV pass over text in a range, so a text entry in a year column
                // gets through the statistics and is caught here.
                if (!x)
                    return Fail(step, "cell " + CellName(st.ws, r, source) + " of " + st.file + " holds " +
                                          forms::Quoted(cell->AsText()) + ", which is not a number.");
                v = TransformValue(*x, m, d, st.k);
            }
            // v is unset for an empty year cell and for a value below the band. Neither gets a
            // number, so the row formulas leave it out instead of counting a zero.
            const sheet::Status put = v ? st.ws.Cells(r, target).SetValue(*v) : st.ws.Cells(r, target).SetValue("");
            if (!put) return Fail(step, put.error);
        }
    }
    feedback("Ready", 0, 0);
    return {};
}

Outcome CalcTransformMeanSD(MapState& st, const StepFeedback& feedback) {
    feedback(TransformMeanStep, 0, st.rowCount + 1);
    // Both formulas cover the same transformed cells. With n = 3, RC[-3]:RC[-1] seen from column
    // 15 and RC[-4]:RC[-2] seen from column 16 are both columns 12 to 14.
    const int32_t a = 2 * st.n + 9, s = 2 * st.n + 10;
    const std::string average = "=AVERAGE(RC[-" + Plain(st.n) + "]:RC[-1])";
    const std::string deviation = "=STDEV(RC[-" + Plain(st.n + 1) + "]:RC[-2])";
    for (const auto& [column, header, formula] :
         {std::tuple{a, "Average_TransData", average}, std::tuple{s, "SD_TransData", deviation}}) {
        if (const sheet::Status put = st.ws.Cells(1, column).SetValue(header); !put) return Fail(TransformMeanStep, put.error);
        // Relative references let one formula text serve all rows. CountSDRows made sure that
        // rowCount is at least 2, so the range cannot run back into the header.
        const sheet::Range rows = st.ws.Range(st.ws.Cells(2, column), st.ws.Cells(st.rowCount, column));
        if (const sheet::Status put = rows.SetFormulaR1C1(formula); !put) return Fail(TransformMeanStep, put.error);
    }
    feedback(TransformMeanStep, st.rowCount + 1, st.rowCount + 1);
    feedback("Ready", 0, 0);
    return {};
}

}  // namespace

std::optional<int> ReadZColumns(const std::string& text) {
    const auto value = forms::ParseNumber(text);
    // Tested before the cast, so int() cannot overflow. A NaN fails the whole-number comparison
    // and an infinity the range; "3.5" and "0" are refused too.
    if (!value || *value != std::floor(*value) || *value < 1 || *value > MaxZColumns) return std::nullopt;
    return int(*value);
}

std::string ProposedOutputName(const std::string& input) {
    std::string name = input;
    if (const auto slash = name.find_last_of("/\\"); slash != std::string::npos) name.erase(0, slash + 1);
    // Cuts the last extension but not a name that starts with its only dot: "field.v2.csv" gives
    // "field.v2_SDMap.xlsx".
    if (const auto dot = name.rfind('.'); dot != std::string::npos && dot > 0) name.erase(dot);
    return name + "_SDMap.xlsx";
}

std::filesystem::path MapWorkbookPath(const std::filesystem::path& output) {
    std::string extension = output.extension().string();
    for (char& c : extension) c = char(std::tolower(static_cast<unsigned char>(c)));
    if (extension != ".csv") return output;
    std::filesystem::path workbook = output;
    return workbook.replace_extension(".xlsx");
}

// With mean 10, sd 2 and k 3 the band starts at 4 and is 12 wide: 10 gives 0.5, 16 gives 1, and 3
// gives about -0.08 and so nothing. There is no upper cut, so 22 gives 1.5. sd and k must both be
// above 0 for the division to make sense.
std::optional<double> TransformValue(double x, double mean, double sd, double k) {
    const double low = mean - k * sd;
    const double width = (k + k) * sd;
    const double v = (x - low) / width;
    if (v < 0) return std::nullopt;
    return v;
}

Outcome EnsureSDScratchWorkbook(sheet::Application& app, const std::filesystem::path& scratchFolder) {
    const char* const step = "Making the scratch workbook";
    if (scratchFolder.empty()) return Fail(step, "the scratch folder cannot be created.");
    const std::filesystem::path path = scratchFolder / "SDMapFile.xlsx";
    std::error_code ec;
    if (std::filesystem::is_regular_file(path, ec)) return {};
    const sheet::Workbook book = app.Workbooks().Add();
    // st carries the first error through the chain: later steps are skipped, yet a created
    // workbook is still closed.
    sheet::Status st = book ? sheet::Status::Ok() : sheet::Status::Fail(book.Error());
    if (st) st = book.Sheets("Sheet1").SetName("SD Mapping");
    if (st) st = book.Sheets("Sheet2").SetName("Meta Data");
    if (st) st = book.SaveAs(path);
    if (book) book.Close(false);
    if (!st) return Fail(step, st.error);
    return {};
}

BuildOutcome BuildSDMap(sheet::Application& app, const Request& request, const StepFeedback& given) {
    // A caller that shows no progress passes an empty callback.
    const StepFeedback feedback = given ? given : StepFeedback([](const std::string&, long, long) {});
    BuildOutcome out;
    auto fail = [&out](const Outcome& failed) {
        out.ok = false;
        out.message = failed.message;
        return out;
    };
    const std::filesystem::path target = MapWorkbookPath(request.output);
    // Compares with the path after the .csv rule, so input "a.xlsx" and output "a.csv" clash.
    if (SamePath(request.input, target))
        return fail(Fail("Saving the map workbook", "the output " + target.string() +
                                                        " is the input workbook, which is never written."));
    if (request.zColumns < 1 || request.zColumns > MaxZColumns)
        return fail(Fail("Reading the number of Z columns", "it must be a whole number from 1 to 96."));

    const sheet::Workbook input = app.Workbooks().Open(request.input);
    if (!input) return fail(Fail("Opening the input workbook", input.Error()));
    MapState st;
    st.ws = input.ActiveSheet();
    st.file = request.input.filename().string();
    st.n = request.zColumns;
    st.k = request.multiple;
    auto close = [&input] { input.Close(false); };

    Outcome o = CountSDRows(st);
    if (o.ok) out.dataRows = st.rowCount - 1;
    if (o.ok && 8 + st.n > st.columnCount)
        o = Fail("Reading the number of Z columns",
                 st.file + " has " + Plain(std::max(0, st.columnCount - 8)) + " columns right of column 8, fewer than the " +
                     Plain(st.n) + " Z columns asked for.");
    if (o.ok) o = CalcYearMeanSD(st, feedback);
    feedback(YearStep, 0, 0);
    if (o.ok) o = CalcTransformColumns(st, feedback);
    if (o.ok) o = CalcTransformMeanSD(st, feedback);
    // Until here the changes exist just in the open workbook. Saving under the target name leaves
    // the input file as it was; after a failure the save is skipped and Close(false) drops the
    // changes.
    if (o.ok)
        if (const sheet::Status saved = input.SaveAs(target, sheet::xlWorkbookNormal, false, sheet::xlNoChange); !saved)
            o = Fail("Saving the map workbook", saved.error);
    close();
    feedback("Ready", 0, 0);
    if (!o.ok) return fail(o);
    out.written = target;
    out.yearMean = st.mean;
    out.yearSD = st.sd;
    return out;
}

Outcome OpenSDMapping(sheet::Application& app, const std::filesystem::path& output, int zColumns) {
    const char* const step = "Opening the map workbook";
    const std::filesystem::path path = MapWorkbookPath(output);
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec))
        return Fail(step, "the map workbook " + path.string() + " does not exist; make the map first.");
    const sheet::Workbook book = app.Workbooks().Open(path);
    if (!book) return Fail(step, book.Error());
    const sheet::Worksheet ws = book.ActiveSheet();
    const sheet::Range region = ws.Cells(1, 1).CurrentRegion();
    if (!region) return Fail("Formatting the map workbook", region.Error());
    // CalcTransformColumns puts year 1 at n + 9, so zColumns must be the n used for the build; for
    // n = 3 this is column 12.
    const sheet::Range first = ws.Cells(1, zColumns + 9);
    if (zColumns < 1 || zColumns > MaxZColumns || first.Value().value_or({}).IsEmpty())
        return Fail("Formatting the map workbook", path.filename().string() + " has no transformed columns for " +
                                                       Plain(zColumns) + " Z columns.");

    const sheet::Range header = ws.Rows(1);
    sheet::Status st = header.Font().SetBold(true);
    if (st) st = header.SetHorizontalAlignment(sheet::xlCenter);
    if (st) st = header.SetVerticalAlignment(sheet::xlBottom);
    if (st) st = ws.Cells().Columns().AutoFit();
    // The transformed block: from the first "Trans_" header to the last row of the table and
    // the last column of the header row's block.
    const int32_t lastRow = region.Areas()[0].row2;
    // Runs along the filled header cells, so the block also takes in the average and deviation
    // columns behind the transformed ones.
    const sheet::Range right = first.End(sheet::xlToRight);
    const sheet::Range block = ws.Range(first, ws.Cells(lastRow, right.Column()));
    if (st) st = block.SetNumberFormat("0.00");
    if (st) st = block.SetHorizontalAlignment(sheet::xlCenter);
    if (st) st = block.SetVerticalAlignment(sheet::xlBottom);
    if (st) st = ws.Range("A1").Select();
    if (st) st = book.Save();
    if (!st) return Fail("Formatting the map workbook", st.error);
    return {};
}

}  // namespace modSDMap
