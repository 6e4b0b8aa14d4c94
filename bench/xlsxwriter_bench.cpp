// Baseline for sheet_bench write: the same cells written straight through libxlsxwriter in
// constant-memory mode, with no cell store in between.
//   xlsxwriter_bench ROWS COLUMNS PATH
#include <xlsxwriter.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: xlsxwriter_bench ROWS COLUMNS PATH\n");
        return 2;
    }
    const long rows = std::atol(argv[1]);
    const int cols = std::atoi(argv[2]);
    lxw_workbook_options options = {};
    // In this mode libxlsxwriter writes a row out as soon as a later one begins, so cells must
    // come in row order; the loops below therefore go row by row.
    options.constant_memory = LXW_TRUE;
    lxw_workbook* wb = workbook_new_opt(argv[3], &options);
    if (!wb) return 1;
    lxw_worksheet* ws = workbook_add_worksheet(wb, nullptr);
    lxw_format* sixDecimals = workbook_add_format(wb);
    format_set_num_format(sixDecimals, "0.000000");
    for (int c = 1; c <= cols; ++c)
        worksheet_write_string(ws, 0, lxw_col_t(c - 1), ("Column" + std::to_string(c)).c_str(), nullptr);
    // r counts sheet rows from 1 with the header in row 1, while the library counts from 0: r = 2
    // is written to row index 1.
    for (long r = 2; r <= rows + 1; ++r)
        for (int c = 1; c <= cols; ++c) {
            const double v = c == 1   ? -93.5 + r * 1.234567e-6
                             : c == 2 ? 42.0 + r * 7.654321e-7
                                      : std::fmod(r * 37.77 + c * 1.3, 250.0);
            worksheet_write_number(ws, lxw_row_t(r - 1), lxw_col_t(c - 1), v, c <= 2 ? sixDecimals : nullptr);
        }
    // Closing is what assembles the file and frees the workbook, so its result decides the exit
    // code.
    return workbook_close(wb) == LXW_NO_ERROR ? 0 : 1;
}
