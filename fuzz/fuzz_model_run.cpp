// The model run on the smallest scenario of the model tests' fixture, the input as the working
// model database; the program's ending unwinds back here.
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "fuzz/FuzzSupport.h"
#include "fuzz/ModelRun.h"
#include "tessaryn/model/SetUp_ScenarioAndTactics.h"

namespace {

std::unique_ptr<modelfixture::ModelFixture> fixture;
std::filesystem::path scenario;

}  // namespace

// A run allocates and frees much through SQLite: a small quarantine lets the freed memory be
// used again at once, and no fill of new blocks, which together halve the time of a whole run
// (an ASAN_OPTIONS setting overrides them).
extern "C" const char* __asan_default_options() { return "quarantine_size_mb=1:max_malloc_fill_size=0"; }

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::Initialize();
    fuzz::InitializeTessaryn();
    // The fixture makes its program folder in the temporary folder: this process's folder,
    // in memory.
    setenv("TMPDIR", fuzz::Folder().c_str(), 1);
    fixture = std::make_unique<modelfixture::ModelFixture>(TESSARYN_DATA_DIR);
    scenario = fixture->DataFolder() / "FuzzScenario.mdb";
    fixture->WriteScenario(modelfixture::SmallScenario(), scenario);
    std::atexit([] { fixture.reset(); });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string fault = fuzz::RunModel(*fixture, scenario, std::string_view(reinterpret_cast<const char*>(data), size));
    if (!fault.empty()) {
        std::fprintf(stderr, "%s\n", fault.c_str());
        std::abort();
    }
    return 0;
}
