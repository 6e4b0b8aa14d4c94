// The old grid file of the append road: opened and its grid read as picking it does.
#include "corvanel/gridfile/modMakeSummaryFileYes.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::Initialize();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    sheet::Application app;
    modMakeSummaryFileYes::LoadOldGridFile(app, fuzz::WriteInput("grid.xlsx", data, size));
    app.Quit();
    return 0;
}
