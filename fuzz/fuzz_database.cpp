// A database read as the general, the working model and a scenario database.
#include "fuzz/DatabaseRun.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::Initialize();
    fuzz::InitializeTessaryn();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::RunDatabase(fuzz::WriteInput("input.mdb", data, size));
    return 0;
}
