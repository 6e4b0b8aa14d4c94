#pragma once
// The inputs that once crashed a fuzz target (tests/data/fuzz/regressions/<target>), run again
// through the same calls the target makes, without libFuzzer.
#include <algorithm>
#include <filesystem>
#include <vector>

namespace testsupport {

inline std::vector<std::filesystem::path> FuzzRegressionInputs(const char* target) {
    std::vector<std::filesystem::path> inputs;
    const auto folder = std::filesystem::path(TEST_DATA_DIR) / "fuzz" / "regressions" / target;
    if (std::filesystem::is_directory(folder))
        for (const auto& entry : std::filesystem::directory_iterator(folder)) inputs.push_back(entry.path());
    std::sort(inputs.begin(), inputs.end());
    return inputs;
}

}  // namespace testsupport
