// Spreadsheet stand-in: fills a sheet of numbers, saves it as a workbook and opens it again.
//   sheet_bench write ROWS COLUMNS PATH   fill, auto-fit the columns and save (format -4143,
//                                         or 6 when PATH ends .csv)
//   sheet_bench read PATH                 open and read every cell back
//   sheet_bench formulas ROWS YEARS PATH  per-row AVERAGE and STDEV formulas, saved
// Prints the seconds of each step and the bytes the cell store holds per cell.
#include <malloc.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/sheet/sheet.h"

namespace {

double Seconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

size_t HeapInUse() {
    const struct mallinfo2 m = mallinfo2();
    return m.uordblks + m.hblkhd;
}

int Write(long rows, int cols, const std::string& path) {
    const size_t heap0 = HeapInUse();
    auto t0 = std::chrono::steady_clock::now();
    sheet::Application app;
    sheet::Workbook book = app.Workbooks().Add();
    sheet::Worksheet ws = book.Sheets(1);
    for (int c = 1; c <= cols; ++c) ws.Cells(1, c).SetValue("Column" + std::to_string(c));
    // Longitudes, latitudes and values with the digits real files carry.
    for (long r = 2; r <= rows + 1; ++r)
        for (int c = 1; c <= cols; ++c) {
            const double v = c == 1   ? -93.5 + r * 1.234567e-6
                             : c == 2 ? 42.0 + r * 7.654321e-7
                                      : std::fmod(r * 37.77 + c * 1.3, 250.0);
            ws.Cells(int32_t(r), c).SetValue(v);
        }
    ws.Columns("A:B").SetNumberFormat("0.000000");
    const double fill = Seconds(t0);
    const double cells = double(rows + 1) * cols;
    const double perCell = double(HeapInUse() - heap0) / cells;
    auto ta = std::chrono::steady_clock::now();
    ws.Cells().Columns().AutoFit();
    const double autofit = Seconds(ta);
    auto t1 = std::chrono::steady_clock::now();
    const bool csv = path.size() > 4 && path.substr(path.size() - 4) == ".csv";
    const sheet::Status saved = book.SaveAs(path, csv ? sheet::xlCSV : sheet::xlWorkbookNormal);
    const double save = Seconds(t1);
    if (!saved) {
        std::fprintf(stderr, "%s\n", saved.error.c_str());
        return 1;
    }
    std::printf("cells %.0f fill %.3f s autofit %.3f s save %.3f s heap %.1f bytes/cell\n", cells, fill, autofit,
                save, perCell);
    return 0;
}

int Read(const std::string& path) {
    const size_t heap0 = HeapInUse();
    auto t0 = std::chrono::steady_clock::now();
    sheet::Application app;
    sheet::Workbook book = app.Workbooks().Open(path);
    if (!book) {
        std::fprintf(stderr, "%s\n", book.Error().c_str());
        return 1;
    }
    const double open = Seconds(t0);
    sheet::Worksheet ws = book.ActiveSheet();
    const int32_t rows = ws.LastRow(), cols = ws.LastColumn();
    const double perCell = double(HeapInUse() - heap0) / (double(rows) * cols);
    auto t1 = std::chrono::steady_clock::now();
    double sum = 0;
    for (int32_t r = 2; r <= rows; ++r)
        for (int32_t c = 1; c <= cols; ++c) sum += ws.Cells(r, c).ValueAsDouble().value_or(0);
    const double read = Seconds(t1);
    std::printf("cells %d x %d open %.3f s read %.3f s heap %.1f bytes/cell (sum %.3f)\n", rows, cols, open, read,
                perCell, sum);
    return 0;
}

// Per-row AVERAGE and STDEV formulas over YEARS transformed columns, as the standard-deviation
// map enters them, then the workbook saved with the computed values.
int Formulas(long rows, int years, const std::string& path) {
    const size_t heap0 = HeapInUse();
    auto t0 = std::chrono::steady_clock::now();
    sheet::Application app;
    sheet::Workbook book = app.Workbooks().Add();
    sheet::Worksheet ws = book.Sheets(1);
    for (long r = 2; r <= rows + 1; ++r)
        for (int y = 1; y <= years; ++y) ws.Cells(int32_t(r), y).SetValue(std::fmod(r * 0.37 + y * 0.11, 1.0));
    const double fill = Seconds(t0);
    auto t1 = std::chrono::steady_clock::now();
    const std::string n = std::to_string(years);
    ws.Range(ws.Cells(2, years + 1), ws.Cells(int32_t(rows + 1), years + 1))
        .SetFormulaR1C1("=AVERAGE(RC[-" + n + "]:RC[-1])");
    ws.Range(ws.Cells(2, years + 2), ws.Cells(int32_t(rows + 1), years + 2))
        .SetFormulaR1C1("=STDEV(RC[-" + std::to_string(years + 1) + "]:RC[-2])");
    const double enter = Seconds(t1);
    const double perCell = double(HeapInUse() - heap0) / (double(rows) * (years + 2));
    auto t2 = std::chrono::steady_clock::now();
    const sheet::Status saved = book.SaveAs(path, sheet::xlWorkbookNormal);
    const double save = Seconds(t2);
    if (!saved) {
        std::fprintf(stderr, "%s\n", saved.error.c_str());
        return 1;
    }
    std::printf("rows %ld fill %.3f s formulas %.3f s save %.3f s heap %.1f bytes/cell\n", rows, fill, enter, save,
                perCell);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "write" && argc == 5) return Write(std::atol(argv[2]), std::atoi(argv[3]), argv[4]);
    if (mode == "read" && argc == 3) return Read(argv[2]);
    if (mode == "formulas" && argc == 5) return Formulas(std::atol(argv[2]), std::atoi(argv[3]), argv[4]);
    std::fprintf(stderr, "usage: sheet_bench write ROWS COLUMNS PATH | read PATH | formulas ROWS YEARS PATH\n");
    return 2;
}
