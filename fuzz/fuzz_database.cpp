// A database read as the general, the working model and a scenario database.
#include <cstdio>
#include <cstdlib>

#include "fuzz/DatabaseRun.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::Initialize();
    fuzz::InitializeTessaryn();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto input = fuzz::WriteInput("input.mdb", data, size);
    fuzz::RunDatabase(input);
    fuzz::RequireUnchanged(input, data, size);
    // Every reader closes what it opened, whatever the file held.
    for (const auto& file : {modDatabase::GeneralDatabasePath(), modDatabase::ModelDatabasePath()})
        if (db::IsHeldOpen(file)) {
            std::fprintf(stderr, "%s is still held open.\n", file.c_str());
            std::abort();
        }
    return 0;
}
