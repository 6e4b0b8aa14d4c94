#pragma once
// The workspace of the grid and scenario benchmarks: one field in map units of a foot with an
// irregular boundary, a weed map of 30 patches (ellipses, rectangles and 9-point polygons) and
// a set of management units, written to the program folder named by TESSARYN_HOME.
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "platform/forms/MessageBox.h"
#include "platform/map/Shape.h"
#include "tessaryn/common/ShowOutcome.h"
#include "tessaryn/gis/modModel.h"
#include "tessaryn/workspace/ShapeCollection.h"
#include "tessaryn/workspace/modWorkspace.h"

namespace benchworkspace {

using map::XY;
constexpr double kPi = 3.14159265358979;

// An irregular boundary of 240 points, wider than high, of exactly the given square feet.
inline std::vector<XY> FieldRing(double squareFeet) {
    std::vector<XY> ring;
    for (int k = 0; k < 240; ++k) {
        const double t = -2 * kPi * k / 240;  // clockwise
        const double r = 1 + 0.08 * std::sin(3 * t) + 0.05 * std::cos(7 * t) + 0.01 * std::sin(29 * t);
        ring.push_back({1.4 * r * std::cos(t), r * std::sin(t)});
    }
    const double scale = std::sqrt(squareFeet / std::fabs(map::SignedArea(ring)));
    for (XY& p : ring) p = {p.x * scale, p.y * scale};
    return ring;
}

// A repeatable scatter in [0, 1).
inline double Scatter(int i, int salt) {
    const double v = std::sin(i * 12.9898 + salt * 78.233) * 43758.5453;
    return v - std::floor(v);
}

inline ShapeCollection Patches(const map::Bounds& b, int count = 30) {
    ShapeCollection patches;
    const double w = b.maxX - b.minX, h = b.maxY - b.minY;
    for (int i = 0; i < count; ++i) {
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

// Units in rows and columns over the bounds, each a little apart from the next.
inline ShapeCollection Units(const map::Bounds& b, int rows, int columns) {
    ShapeCollection units;
    const double w = (b.maxX - b.minX) / columns, h = (b.maxY - b.minY) / rows;
    for (int row = 0; row < rows; ++row)
        for (int col = 0; col < columns; ++col) {
            const double left = b.minX + col * w + 0.05 * w, bottom = b.minY + row * h + 0.05 * h;
            units.Add(std::make_shared<map::Rectangle>(left, bottom + 0.8 * h, left + 0.8 * w, bottom));
        }
    return units;
}

inline double Seconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// Message boxes go to standard error, answered with OK.
inline void PrintMessages() {
    forms::SetMessageHandler([](const forms::MessageBoxCall& call) {
        std::fprintf(stderr, "%s: %s\n", call.title.c_str(), call.text.c_str());
        return forms::Answer::OK;
    });
}

// A fresh program folder under /tmp named by TESSARYN_HOME; empty when it cannot be made.
inline std::string MakeProgramFolder(const char* prefix) {
    std::string folder = std::string("/tmp/") + prefix + "_XXXXXX";
    if (!mkdtemp(folder.data())) return {};
    setenv("TESSARYN_HOME", folder.c_str(), 1);
    return folder;
}

// Removes the folder named, if any, when it goes out of scope: on every way out of main.
struct FolderRemoval {
    std::filesystem::path folder;
    ~FolderRemoval() {
        if (folder.empty()) return;
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
        if (ec) std::fprintf(stderr, "could not remove %s: %s\n", folder.c_str(), ec.message().c_str());
    }
};

// A workspace of one field of the given number of grid cells of 10 ft (acres x 43560 / 100),
// its weed map of `patches` patches and its unit set (in the records and written under the
// names given), with the scenario's grid cell size. The current field is the first. With
// `reset` false the state's model and scenario stay and only the workspace starts afresh.
inline bool WriteWorkspace(modWorkspace::WorkspaceState& state, double cells, int unitRows, int unitColumns,
                           const std::string& fieldSet,
                           const std::string& weedSet, const std::string& unitSet, int patches = 30,
                           bool reset = true) {
    if (reset) state = modWorkspace::WorkspaceState();
    modWorkspace::AddNewField(state);
    modWorkspace::AddWeedMap(state);
    modWorkspace::AddManagementUnits(state);
    state.CurrentScenario.GridDivide = 10;
    FieldRecord& field = state.Fields[0];
    field.SizeMult = 1.0 / 43560;  // map units are feet
    field.Size = cells * 10 * 10 / 43560;

    const auto boundary =
        std::make_shared<map::Polygon>(std::vector<std::vector<XY>>{FieldRing(field.Size * 43560)});
    field.Shapes.Add(boundary);
    WeedMapRecord& weeds = field.Weeds[0];
    weeds.Shapes = Patches(boundary->Extent(), patches);
    weeds.WeedPatchesCount = static_cast<int16_t>(weeds.Shapes.Count() + 1);
    weeds.Patches.resize(static_cast<size_t>(weeds.WeedPatchesCount));
    UnitSetRecord& units = field.Units[0];
    units.Shapes = Units(boundary->Extent(), unitRows, unitColumns);
    units.UnitsPolysCount = static_cast<int16_t>(units.Shapes.Count() + 1);
    units.Polys.resize(static_cast<size_t>(units.UnitsPolysCount));
    return ShowOutcome(modModel::WritePolygonShapes(state, fieldSet, field.Shapes, modModel::EditTypeField)) &&
           ShowOutcome(modModel::WritePolygonShapes(state, weedSet, weeds.Shapes, modModel::EditTypeWeedMap)) &&
           ShowOutcome(modModel::WritePolygonShapes(state, unitSet, units.Shapes, modModel::EditTypeUnitSet));
}

// Tactics the model benchmarks add to the demo corn model, from its feasible treatments, with
// their days after planting: 8 tactics besides No Control (without the tolerant-hybrid post).
inline const char* const kAddedTactics[] = {
    "INSERT INTO PTactic (Id, tacticid, tactic) VALUES (7, 'BLGR', 'Broadleaf and grass post')",
    "INSERT INTO PTactic (Id, tacticid, tactic) VALUES (8, 'PREGR', 'Pre then grass post')",
    "INSERT INTO PTactic (Id, tacticid, tactic) VALUES (9, 'PPIBL', 'Incorporated then broadleaf post')",
    "INSERT INTO PTactic (Id, tacticid, tactic) VALUES (10, 'PRE3', 'Pre then both posts')",
    "INSERT INTO PTacticTreatments VALUES ('BLGR', 'TBL1', 21), ('BLGR', 'TGR1', 21)",
    "INSERT INTO PTacticTreatments VALUES ('PREGR', 'TPRE1', 2), ('PREGR', 'TGR1', 28)",
    "INSERT INTO PTacticTreatments VALUES ('PPIBL', 'TPPI1', 1), ('PPIBL', 'TBL1', 21)",
    "INSERT INTO PTacticTreatments VALUES ('PRE3', 'TPRE1', 2), ('PRE3', 'TBL1', 21), ('PRE3', 'TGR1', 28)",
};

}  // namespace benchworkspace
