#pragma once
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "platform/sheet/sheet.h"

namespace sdmaptest {

// A grid table with its count columns removed: per row the year values, empty where a cell had
// no points that year.
struct Grid {
    std::vector<std::string> years;                        // the headers of the year columns
    std::vector<std::vector<std::optional<double>>> rows;  // rows[cell][year]
};

// Writes the grid in the grid file's layout: sheet "Summary File" (active) with the eight centre
// columns and one column per year, and the report sheet "MinMaxLatLong" after it.
inline void WriteGrid(const std::filesystem::path& path, const Grid& grid) {
    sheet::Application app;
    const sheet::Workbook book = app.Workbooks().Add();
    const sheet::Worksheet ws = book.Sheets("Sheet1");
    ws.SetName("Summary File");
    book.Sheets("Sheet2").SetName("MinMaxLatLong");
    book.Sheets("MinMaxLatLong").Cells(1, 3).SetValue("Report on Summary File");
    const char* const heads[8] = {"Row_No", "Column_No", "Longitude", "Latitude",
                                  "Long_Feet", "Lat_Feet", "Long_Meter", "Lat_Meter"};
    for (int c = 0; c < 8; ++c) ws.Cells(1, c + 1).SetValue(heads[c]);
    for (size_t y = 0; y < grid.years.size(); ++y) ws.Cells(1, int(9 + y)).SetValue(grid.years[y]);
    const int ns = 4;
    for (size_t i = 0; i < grid.rows.size(); ++i) {
        const int r = int(i) + 2, a = int(i) / ns + 1, b = int(i) % ns + 1;
        const double feetE = 25.0 + 50.0 * (a - 1), feetN = 25.0 + 50.0 * (b - 1);
        const sheet::Variant centre[8] = {a, b, -96.6562 + 0.0002 * a, 44.2250 + 0.00014 * b,
                                          feetE, feetN, feetE / 3.2808, feetN / 3.2808};
        for (int c = 0; c < 8; ++c) ws.Cells(r, c + 1).SetValue(centre[c]);
        for (size_t y = 0; y < grid.rows[i].size(); ++y)
            if (grid.rows[i][y]) ws.Cells(r, int(9 + y)).SetValue(*grid.rows[i][y]);
    }
    ws.Select();
    book.SaveAs(path);
    book.Close(false);
}

// The formula of a cell of the active sheet as openpyxl reads it ("=AVERAGE(K2:L2)").
inline std::string FormulaOf(const std::filesystem::path& path, const std::string& cell) {
    std::string text = testsupport::RunPython(R"(
import sys, openpyxl
print(openpyxl.load_workbook(sys.argv[1]).active[sys.argv[2]].value)
)",
                                              {path.string(), cell});
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    return text;
}

}  // namespace sdmaptest
