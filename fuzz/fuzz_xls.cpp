// A legacy .xls workbook (read through FreeXL) opened through the spreadsheet stand-in, every cell read, the sheet saved back.
#include "fuzz/FuzzSupport.h"
#include "fuzz/WorkbookRun.h"

// The legacy reader runs in a kept child process that shares this process's memory until it is
// started again, and every page written after that start is copied first. A small quarantine
// keeps the pages the sanitizer recycles, and so the pages copied, few (an ASAN_OPTIONS setting
// overrides it).
extern "C" const char* __asan_default_options() { return "quarantine_size_mb=16"; }

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::Initialize();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto input = fuzz::WriteInput("book.xls", data, size);
    fuzz::RunWorkbook(input);
    fuzz::RequireUnchanged(input, data, size);
    return 0;
}
