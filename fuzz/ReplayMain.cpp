// The main a fuzz target gets in the test build, in place of libFuzzer's: every file named, and
// every file of every folder named (in order of name), is given to the target once. A folder that
// is not there is passed over; finding no input at all fails, so a target never passes on nothing.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <vector>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv);
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

int main(int argc, char** argv) {
    namespace fs = std::filesystem;
    std::vector<fs::path> inputs;
    for (int i = 1; i < argc; ++i) {
        const fs::path named = argv[i];
        if (!fs::is_directory(named)) {
            if (fs::exists(named)) inputs.push_back(named);
            continue;
        }
        std::vector<fs::path> inside;
        for (const auto& entry : fs::directory_iterator(named))
            if (entry.is_regular_file()) inside.push_back(entry.path());
        std::sort(inside.begin(), inside.end());
        inputs.insert(inputs.end(), inside.begin(), inside.end());
    }
    if (inputs.empty()) {
        std::fprintf(stderr, "No input to replay.\n");
        return 1;
    }
    LLVMFuzzerInitialize(&argc, &argv);
    for (const fs::path& input : inputs) {
        // Named before it runs, so that a crash shows which input it was.
        std::fprintf(stderr, "%s\n", input.c_str());
        std::ifstream in(input, std::ios::binary);
        const std::vector<char> read{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        // A heap buffer of exactly the input's size, as libFuzzer gives, so that a read past its
        // end is caught; an empty input gets an allocation of no bytes, never a null pointer.
        const std::unique_ptr<uint8_t[]> bytes(new uint8_t[read.size()]);
        if (!read.empty()) std::memcpy(bytes.get(), read.data(), read.size());
        LLVMFuzzerTestOneInput(bytes.get(), read.size());
    }
    std::fprintf(stderr, "%zu inputs replayed.\n", inputs.size());
    return 0;
}
