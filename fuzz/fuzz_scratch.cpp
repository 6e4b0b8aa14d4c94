// The scratch record files the phases hand on (a user may have edited one): the input stands as
// the yield file of phase I, in the layout its first byte picks, and phases II to V read it on.
#include "fuzz/FuzzSupport.h"

#include "corvanel/cleaning/modCleanYieldData.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::Initialize();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace modCleanYieldData;
    if (size == 0) return 0;
    const Layout layout = data[0] & 1 ? Layout::JohnDeere : Layout::AgLeader;
    fuzz::WriteInput(kYieldFile, data + 1, size - 1);
    const PhaseInput phase{fuzz::Folder(), layout, {}};
    if (!RemoveHeadUpRecords(phase).ok) return 0;
    if (!RemoveSpeedChangeRecords(phase, 0.2).ok) return 0;
    if (!RemoveSlowSpeedRecords(phase).ok) return 0;
    RemoveLowFlowRecords(phase, Crop::Soybeans, 10);
    return 0;
}
