// The workspace file Shape/<program>.ini read as the program starts, on the lists of the shipped
// databases, and written back twice byte-identical once it reads.
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "fuzz/FuzzSupport.h"
#include "fuzz/WorkspaceRun.h"
#include "tessaryn/common/ShowOutcome.h"
#include "tessaryn/storage/modDatabase.h"
#include "tessaryn/storage/modINI.h"
#include "tessaryn/workspace/modProgramFolder.h"

namespace {

// Filled once at initialization and then only read: each run copies it into its own state, so no
// input changes the lists the next one starts from.
modWorkspace::WorkspaceState start;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    namespace fs = std::filesystem;
    fuzz::Initialize();
    fuzz::InitializeTessaryn();
    fs::create_directories(modProgramFolder::DataFolder());
    // The copies must be in place before the general database is opened below. copy_file throws if
    // the target already exists.
    for (const auto& entry : fs::directory_iterator(TESSARYN_DATA_DIR))
        if (entry.path().extension() == ".mdb") fs::copy_file(entry.path(), modProgramFolder::DataFolder() / entry.path().filename());
    if (!ShowOutcome(modDatabase::OpenGeneralDatabase(start))) std::abort();
    ShowOutcome(modDatabase::SelectModel(start, 0));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::error_code ec;
    // Drops the workspace file that the previous input left, so runs stay independent; a folder
    // that does not exist is no error.
    std::filesystem::remove_all(modProgramFolder::ShapeFolderPath(), ec);
    const auto file = modINI::WorkspaceIniFile();
    if (std::FILE* out = std::fopen(file.c_str(), "wb")) {
        // An empty input still leaves an empty file, since opening with "wb" creates it.
        if (size) std::fwrite(data, 1, size, out);
        std::fclose(out);
    }
    if (const std::string fault = fuzz::RunWorkspaceFile(start); !fault.empty()) {
        std::fprintf(stderr, "%s\n", fault.c_str());
        // Aborting makes libFuzzer report the input as a crash.
        std::abort();
    }
    return 0;
}
