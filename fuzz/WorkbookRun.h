#pragma once
#include <filesystem>

#include "platform/sheet/sheet.h"

namespace fuzz {

// Opens a workbook as the tools do, reads every cell of every sheet (formulas computed, values
// shown through their number formats), walks the current region as the grid steps do, and saves
// small results back as comma-delimited text and dBASE IV.
inline void RunWorkbook(const std::filesystem::path& path) {
    sheet::Application app;
    const sheet::Workbook book = app.Workbooks().Open(path);
    if (!book) return;
    for (int index = 1; index <= book.SheetCount(); ++index) {
        const sheet::Worksheet ws = book.Sheets(index);
        const int64_t rows = ws.LastRow(), columns = ws.LastColumn();
        if (rows * columns > 20000) continue;
        for (int32_t r = 1; r <= rows; ++r)
            for (int32_t c = 1; c <= columns; ++c) {
                const sheet::Range cell = ws.Cells(r, c);
                (void)cell.Value();
                (void)cell.Text();
                (void)cell.FormulaR1C1();
            }
        (void)ws.Range("A1").CurrentRegion().Count();
        (void)ws.Range("A1").End(sheet::xlDown).Row();
        ws.Activate();
        const auto folder = path.parent_path();
        book.SaveAs(folder / "out.csv", sheet::xlCSV);
        book.SaveAs(folder / "out.dbf", sheet::xlDBF4);
    }
    app.Quit();
}

}  // namespace fuzz
