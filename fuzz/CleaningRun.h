#pragma once
#include <filesystem>
#include <string>

#include "corvanel/cleaning/modCleanYieldData.h"

namespace fuzz {

// Runs the cleaning phases as the window does once a raw file has been counted: phase I on the
// raw file, then II to V on the scratch files each phase leaves, stopping at the first failure.
inline void RunPhases(const std::filesystem::path& raw, const std::filesystem::path& scratch,
                      modCleanYieldData::Layout layout, long long records, const std::string& fileCrop) {
    using namespace modCleanYieldData;
    MinimumYieldInput in;
    in.rawInput = raw;
    in.scratch = scratch;
    in.layout = layout;
    in.cropText = CropFromText(fileCrop) ? fileCrop : "Corn";
    in.fileCropText = fileCrop;
    in.headerWidth = 30;
    in.numDataPoints = double(records);
    const auto minimum = CalculateMinimumYield(in);
    if (!minimum.ok) return;
    const PhaseInput phase{scratch, layout, {}};
    if (!RemoveHeadUpRecords(phase).ok) return;
    if (!RemoveSpeedChangeRecords(phase, 0.2).ok) return;
    if (!RemoveSlowSpeedRecords(phase).ok) return;
    RemoveLowFlowRecords(phase, *CropFromText(in.cropText), minimum.minimumYield);
}

}  // namespace fuzz
