// A dBASE table read through CDBaseRecordSet: every reading member, the description and the
// HTML page.
#include "fuzz/DBaseRun.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::Initialize();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto path = fuzz::WriteInput("table.dbf", data, size);
    fuzz::RunDBaseTable(path.parent_path() / "table");
    fuzz::RequireUnchanged(path, data, size);
    return 0;
}
