// The map window's Save, engine side, repeated: the weed map's set of 30 patches written and put
// in place with the workspace file, through the set's one journal, the set's stamp taken from its
// staged files for the workspace file as the window's Save takes it.
//
//   mapsave_bench [SAVES]
//
// SAVES defaults to 50. The time of the Saves in the process is printed; the whole-process
// figures add the set-up of one workspace of 32,767 grid cells. The program folder is a fresh
// folder under /tmp, removed at the end.
#include <QCoreApplication>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "BenchWorkspace.h"
#include "tessaryn/common/ShowOutcome.h"
#include "tessaryn/gis/modModel.h"
#include "tessaryn/storage/modINI.h"
#include "tessaryn/workspace/modProgramFolder.h"
#include "tessaryn/workspace/modWorkspace.h"

int main(int argc, char** argv) {
    modWorkspace::WorkspaceState state;
    QCoreApplication app(argc, argv);
    const int saves = argc > 1 ? std::atoi(argv[1]) : 50;
    benchworkspace::PrintMessages();
    const std::string folder = benchworkspace::MakeProgramFolder("mapsave_bench");
    if (folder.empty()) return 1;
    const benchworkspace::FolderRemoval removal{folder};
    if (!benchworkspace::WriteWorkspace(state, 32767, 2, 5, "Field_0", "Weed_0_0", "Unit_0_0")) return 1;
    WeedMapRecord& weeds = state.Fields[0].Weeds[0];
    const auto start = std::chrono::steady_clock::now();
    const SetCompanion workspace =
        modINI::WorkspaceCompanion(state, {&weeds.SetStamp, modProgramFolder::ShapeFolderPath() / "Weed_0_0"});
    for (int k = 0; k < saves; ++k)
        if (!ShowOutcome(modModel::WritePolygonShapes(state, "Weed_0_0", weeds.Shapes, modModel::EditTypeWeedMap, &workspace)))
            return 1;
    std::printf("%d saves of %d patches: %.3f s\n", saves, static_cast<int>(weeds.Shapes.Count()),
                benchworkspace::Seconds(start));
    return 0;
}
