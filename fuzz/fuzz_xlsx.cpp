// An .xlsx workbook opened through the spreadsheet stand-in, every cell read, the sheet saved back.
#include "fuzz/FuzzSupport.h"
#include "fuzz/WorkbookRun.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::Initialize();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto input = fuzz::WriteInput("book.xlsx", data, size);
    fuzz::RunWorkbook(input);
    fuzz::RequireUnchanged(input, data, size);
    return 0;
}
