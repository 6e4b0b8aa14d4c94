// The John Deere text export: its conversion, the count of the converted file, then every phase.
#include "fuzz/CleaningRun.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::Initialize();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace modCleanYieldData;
    const auto input = fuzz::WriteInput("export.txt", data, size);
    const auto conversion = ConvertJohnDeereFile(input, fuzz::Folder());
    if (!conversion.ok) return 0;
    const auto converted = fuzz::Folder() / kJohnDeereRawFile;
    const auto count = CountRawDataRows(converted, Layout::JohnDeere);
    if (!count.ok) return 0;
    fuzz::RunPhases(converted, fuzz::Folder(), Layout::JohnDeere, count.records, conversion.cropName);
    return 0;
}
