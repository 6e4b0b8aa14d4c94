// The resource limits' refusals, engine only: the time the grid builders and the workspace
// reader take to refuse a request far beyond their limits, before any file is written.
//
//   limits_bench
//
// In a temporary program folder, removed at the end: a 1 x 1 ft sprayer grid over a 640-acre
// square field (5,280 ft a side; some 66 million positions), the model grid of 1 ft cells in
// 60 x 300 ft positions over it (some 69 million cells), and a workspace file of about 100 KB
// asking for 3,000 weed maps of 32,767 patches. Each refusal's message and seconds are printed.
#include <QCoreApplication>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>

#include "BenchWorkspace.h"
#include "tessaryn/common/ShowOutcome.h"
#include "tessaryn/gis/modGrids.h"
#include "tessaryn/storage/modINI.h"
#include "tessaryn/workspace/modProgramFolder.h"
#include "tessaryn/workspace/modWorkspace.h"

namespace {

template <typename Step>
bool Time(const char* name, Step step) {
    const auto start = std::chrono::steady_clock::now();
    const bool accepted = step();
    std::printf("%s: %s in %.6f s\n", name, accepted ? "accepted" : "refused", benchworkspace::Seconds(start));
    return !accepted;
}

}  // namespace

int main(int argc, char** argv) {
    modWorkspace::WorkspaceState state;
    QCoreApplication app(argc, argv);
    benchworkspace::PrintMessages();
    const std::string folder = benchworkspace::MakeProgramFolder("limits_bench");
    if (folder.empty()) return 1;
    const benchworkspace::FolderRemoval removal{folder};
    if (modProgramFolder::ShapeFolder().empty()) return 1;

    modWorkspace::WorkspaceState& s = state;
    if (!modWorkspace::AddNewField(state)) return 1;
    s.Fields[0].Size = 640;
    s.Fields[0].SizeMult = 1.0 / 43560;
    const map::Rectangle section(0, 5280, 5280, 0);
    bool refused = true;
    s.CurrentScenario.GridDivide = 10;
    refused &= Time("sprayer grid 1 x 1 ft", [&] { return ShowOutcome(modGrids::WriteSprayerGrid(state, "Sprayer_0_0", 1, 1, 0, section)); });
    s.CurrentScenario.GridDivide = 1;
    refused &= Time("model grid of 1 ft cells", [&] { return ShowOutcome(modGrids::WriteModelGrid(state, "Grid", 60, 300, 0, section, CancelToken{})); });

    std::string text = "[Main]\nFields_Count=1\nFields_Selected=0\n[Field_0]\nName=Huge\nWeeds_Count=3000\n";
    for (int j = 0; j < 3000; ++j) text += "[Weed_0_" + std::to_string(j) + "]\nWeedPatchesCount=32767\n";
    std::ofstream(modINI::WorkspaceIniFile(), std::ios::binary) << text;
    modINI::ClearData(state);
    const modINI::ReadINIWindow window{[](int16_t) {}, [](int) {}, [] {}};
    refused &= Time("workspace file of 3000 weed maps of 32767 patches", [&] {
        const modINI::Outcome outcome = modINI::ReadINI(state, window);
        std::fprintf(stderr, "ReadINI: %s\n", outcome.message.c_str());
        return outcome.ok;
    });
    return refused ? 0 : 1;
}
