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
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/forms/MessageBox.h"
#include "platform/map/Layer.h"
#include "platform/map/Map.h"
#include "tessaryn/gis/modGridIntersect.h"
#include "tessaryn/gis/modGrids.h"
#include "tessaryn/gis/modModel.h"
#include "tessaryn/shell/modWorkspace.h"

namespace {

namespace fs = std::filesystem;
using map::XY;
constexpr double kPi = 3.14159265358979;

double RingArea(const std::vector<XY>& ring) {
    double twice = 0;
    for (size_t i = 0; i < ring.size(); ++i) {
        const XY& a = ring[i];
        const XY& b = ring[(i + 1) % ring.size()];
        twice += a.x * b.y - b.x * a.y;
    }
    return std::fabs(twice) / 2;
}

// An irregular boundary of 240 points, wider than high, of exactly the given square feet.
std::vector<XY> FieldRing(double squareFeet) {
    std::vector<XY> ring;
    for (int k = 0; k < 240; ++k) {
        const double t = -2 * kPi * k / 240;  // clockwise
        const double r = 1 + 0.08 * std::sin(3 * t) + 0.05 * std::cos(7 * t) + 0.01 * std::sin(29 * t);
        ring.push_back({1.4 * r * std::cos(t), r * std::sin(t)});
    }
    const double scale = std::sqrt(squareFeet / RingArea(ring));
    for (XY& p : ring) p = {p.x * scale, p.y * scale};
    return ring;
}

// A repeatable scatter in [0, 1).
double Scatter(int i, int salt) {
    const double v = std::sin(i * 12.9898 + salt * 78.233) * 43758.5453;
    return v - std::floor(v);
}

ShapeCollection Patches(const map::Bounds& b) {
    ShapeCollection patches;
    const double w = b.maxX - b.minX, h = b.maxY - b.minY;
    for (int i = 0; i < 30; ++i) {
        const double cx = b.minX + w * (0.15 + 0.7 * Scatter(i, 1)), cy = b.minY + h * (0.15 + 0.7 * Scatter(i, 2));
        const double size = std::sqrt(w * h) * (0.04 + 0.08 * Scatter(i, 3));
        switch (i % 3) {
            case 0: patches.Add(std::make_shared<map::Ellipse>(cx, cy, size * 1.3, size)); break;
            case 1:
                patches.Add(std::make_shared<map::Rectangle>(cx - size, cy + size / 2, cx + size, cy - size / 2));
                break;
            default: {
                std::vector<XY> ring;
                for (int k = 0; k < 9; ++k) {
                    const double t = -2 * kPi * k / 9;
                    const double r = size * (0.6 + 0.4 * Scatter(i * 9 + k, 4));
                    ring.push_back({cx + r * std::cos(t), cy + r * std::sin(t)});
                }
                patches.Add(std::make_shared<map::Polygon>(std::vector<std::vector<XY>>{ring}));
            }
        }
    }
    return patches;
}

// Ten units in two rows of five, each a little apart from the next.
ShapeCollection Units(const map::Bounds& b) {
    ShapeCollection units;
    const double w = (b.maxX - b.minX) / 5, h = (b.maxY - b.minY) / 2;
    for (int row = 0; row < 2; ++row)
        for (int col = 0; col < 5; ++col) {
            const double left = b.minX + col * w + 0.05 * w, bottom = b.minY + row * h + 0.05 * h;
            units.Add(std::make_shared<map::Rectangle>(left, bottom + 0.8 * h, left + 0.8 * w, bottom));
        }
    return units;
}

bool AddLayer(map::Map& mapMain, const std::string& name, const std::string& file) {
    map::LayerOutcome loaded = map::Layer::Load(fs::path(std::getenv("TESSARYN_HOME")) / "Shape" / file);
    if (!loaded.layer) {
        std::fprintf(stderr, "%s\n", loaded.message.c_str());
        return false;
    }
    loaded.layer->name = name;
    mapMain.AddLayer(loaded.layer);
    return true;
}

double Seconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const double cells = argc > 1 ? std::atof(argv[1]) : 100000;
    const std::string mode = argc > 2 ? argv[2] : "both";
    forms::SetMessageHandler([](const forms::MessageBoxCall& call) {
        std::fprintf(stderr, "%s: %s\n", call.title.c_str(), call.text.c_str());
        return forms::Answer::OK;
    });

    char folder[] = "/tmp/grids_bench_XXXXXX";
    if (!mkdtemp(folder)) return 1;
    setenv("TESSARYN_HOME", folder, 1);

    modWorkspace::ResetState();
    auto& state = modWorkspace::State();
    modWorkspace::AddNewField();
    modWorkspace::AddWeedMap();
    modWorkspace::AddManagementUnits();
    state.CurrentScenario.GridDivide = 10;
    FieldRecord& field = state.Fields[0];
    field.SizeMult = 1.0 / 43560;  // map units are feet

    const double acres = cells * 10 * 10 / 43560;
    const auto boundary = std::make_shared<map::Polygon>(std::vector<std::vector<XY>>{FieldRing(acres * 43560)});
    field.Shapes.Add(boundary);
    bool ok = modModel::WritePolygonShapes("Field_1", field.Shapes, modModel::EditTypeField) &&
              modModel::WritePolygonShapes("Weed_1_1", Patches(boundary->Extent()), modModel::EditTypeWeedMap) &&
              modModel::WritePolygonShapes("Unit_1_1", Units(boundary->Extent()), modModel::EditTypeUnitSet);
    map::Map mapMain;
    ok = ok && AddLayer(mapMain, "Field", "Field_1") && AddLayer(mapMain, "Weed", "Weed_1_1") &&
         AddLayer(mapMain, "Unit", "Unit_1_1");
    std::printf("field %.4f acres, %.0f grid cells\n", acres, cells);

    if (ok && mode != "setup") {
        const map::Rectangle extent = mapMain.LayerAt(mapMain.FindLayer("Field")).Extent();
        auto start = std::chrono::steady_clock::now();
        ok = modGrids::WriteModelGrid("Grid", 60, 300, 30, extent);
        std::printf("WriteModelGrid %.3f s\n", Seconds(start));
        if (ok && mode == "both") {
            start = std::chrono::steady_clock::now();
            ok = modGridIntersect::CalculateGridIntersect("Grid", mapMain);
            std::printf("CalculateGridIntersect %.3f s\n", Seconds(start));
            // The record count of the table's header.
            unsigned char header[8] = {};
            if (std::FILE* dbf = std::fopen((fs::path(folder) / "Shape" / "Grid.dbf").c_str(), "rb")) {
                if (std::fread(header, 1, sizeof header, dbf) != sizeof header) ok = false;
                std::fclose(dbf);
            }
            std::printf("intersected cells %u\n", header[4] | header[5] << 8 | header[6] << 16 | unsigned(header[7]) << 24);
        }
    }
    fs::remove_all(folder);
    return ok ? 0 : 1;
}
