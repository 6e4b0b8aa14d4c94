#pragma once
#include <filesystem>
#include <string>

#include "TestSupport.h"

namespace gridtest {

// Writes a workbook with openpyxl from rows given as text: cells separated by ";", rows by "|";
// a cell that reads as a number is stored as a number, an empty one is left empty.
inline void WriteWorkbook(const std::filesystem::path& path, const std::string& rows) {
    testsupport::RunPython(R"(
import sys, openpyxl
wb = openpyxl.Workbook()
ws = wb.active
for r, row in enumerate(sys.argv[2].split('|'), start=1):
    for c, cell in enumerate(row.split(';'), start=1):
        if cell == '':
            continue
        try:
            ws.cell(row=r, column=c, value=float(cell))
        except ValueError:
            ws.cell(row=r, column=c, value=cell)
wb.save(sys.argv[1])
)",
                           {path.string(), rows});
}

}  // namespace gridtest
