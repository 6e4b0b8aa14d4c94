// The grid road of one evaluation, engine only: WriteModelGrid then CalculateGridIntersect on a
// field of a given number of grid cells (acres x 43560 / GridDivide^2, GridDivide 10 ft), with
// 30 weed patches, 10 management units and a 60 x 300 ft sprayer turned 30 degrees.
//
//   grids_bench [CELLS] [setup|model|both]
//
// CELLS defaults to 100000. "setup" only writes the field, weed map and unit set; "model"
// adds the model grid; "both" (the default) also intersects it. Each step's time in the
// process is printed; the whole-process figures of the three modes give the same split.
#include <QCoreApplication>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "BenchWorkspace.h"
#include "platform/map/Layer.h"
#include "platform/map/Map.h"
#include "tessaryn/common/ShowOutcome.h"
#include "tessaryn/gis/modGridIntersect.h"
#include "tessaryn/gis/modGrids.h"
#include "tessaryn/workspace/modProgramFolder.h"
#include "tessaryn/workspace/modWorkspace.h"

namespace {

using benchworkspace::Seconds;

bool AddLayer(map::Map& mapMain, const std::string& name, const std::string& file) {
    map::LayerOutcome loaded = map::Layer::Load(modProgramFolder::ShapeFolderPath() / file);
    if (!loaded.layer) {
        std::fprintf(stderr, "%s\n", loaded.message.c_str());
        return false;
    }
    loaded.layer->name = name;
    mapMain.AddLayer(loaded.layer);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    modWorkspace::WorkspaceState state;
    QCoreApplication app(argc, argv);
    const double cells = argc > 1 ? std::atof(argv[1]) : 100000;
    const std::string mode = argc > 2 ? argv[2] : "both";
    benchworkspace::PrintMessages();
    const std::string folder = benchworkspace::MakeProgramFolder("grids_bench");
    if (folder.empty()) return 1;
    const benchworkspace::FolderRemoval removal{folder};
    bool ok = benchworkspace::WriteWorkspace(state, cells, 2, 5, "Field_1", "Weed_1_1", "Unit_1_1");
    const double acres = state.Fields[0].Size;
    map::Map mapMain;
    ok = ok && AddLayer(mapMain, "Field", "Field_1") && AddLayer(mapMain, "Weed", "Weed_1_1") &&
         AddLayer(mapMain, "Unit", "Unit_1_1");
    std::printf("field %.4f acres, %.0f grid cells\n", acres, cells);

    if (ok && mode != "setup") {
        const map::Rectangle extent = mapMain.LayerAt(mapMain.FindLayer("Field")).Extent();
        auto start = std::chrono::steady_clock::now();
        ok = ShowOutcome(modGrids::WriteModelGrid(state, "Grid", 60, 300, 30, extent, CancelToken{}));
        std::printf("WriteModelGrid %.3f s\n", Seconds(start));
        if (ok && mode == "both") {
            start = std::chrono::steady_clock::now();
            ok = ShowOutcome(modGridIntersect::CalculateGridIntersect(state, "Grid", mapMain, CancelToken{}));
            std::printf("CalculateGridIntersect %.3f s\n", Seconds(start));
            // The record count of the table's header.
            unsigned char header[8] = {};
            if (std::FILE* dbf = std::fopen((modProgramFolder::ShapeFolderPath() / "Grid.dbf").c_str(), "rb")) {
                if (std::fread(header, 1, sizeof header, dbf) != sizeof header) ok = false;
                std::fclose(dbf);
            }
            std::printf("intersected cells %u\n", header[4] | header[5] << 8 | header[6] << 16 | unsigned(header[7]) << 24);
        }
    }
    return ok ? 0 : 1;
}
