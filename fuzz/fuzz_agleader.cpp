// The Ag Leader advanced export: the count the browse makes, then every phase over it.
#include "fuzz/CleaningRun.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::Initialize();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace modCleanYieldData;
    const auto raw = fuzz::WriteInput("field.txt", data, size);
    const auto count = CountRawDataRows(raw, Layout::AgLeader);
    if (!count.ok) return 0;
    const std::string crop = count.lastRecord.size() >= ScratchRecordFile::CropName
                                 ? count.lastRecord[ScratchRecordFile::CropName - 1]
                                 : std::string();
    fuzz::RunPhases(raw, fuzz::Folder(), Layout::AgLeader, count.records, crop);
    return 0;
}
