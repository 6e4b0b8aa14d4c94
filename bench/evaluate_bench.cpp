// The whole evaluation as the Evaluate button runs it, engine side, on the model benchmark's
// field: 32,767 grid cells of 10 ft in sprayer cells of 20 x 20 ft (four grid cells), 19 weed
// patches of the demo model's four species, 3 management units with grower tactics, 8 tactics
// besides No Control (four added to the demo model's database).
//
//   evaluate_bench [setup|run] [ragged] [keep] [cells=N] [sprayer=FEET] [DIR]
//
// "setup" lays out the program folder (the built databases, the canvas, the start-up texts, the
// workspace's sets and its file, named after the program as the program names it:
// evaluate_bench.ini) and selects the model as the program's start does. cells=N gives the field
// N grid cells in place of 32,767, sprayer=FEET square sprayer cells of that side in place of
// 20 ft (a field of 100,000 cells takes 40 ft, for the cells to carry numbers up to 32,767).
// "run" (the default) then runs, in the order of the Evaluate handler: SaveScenario, the renewal
// of the working model database, RunTessaryn with its legend step, LoadScenarioResults, the
// results window's Initialize (its six layers, the colours of the first map, the tables), then
// for patch spraying with one tactic ComputeCellColors and one drawing of the map (offscreen,
// 1200 x 900 pixels). It prints each step's seconds and share. A DIR given is left in place, a
// program folder the program starts in with the run's results as its last results; without one
// the program folder is a fresh folder under /tmp, removed at the end unless "keep" is given.
#include <QApplication>
#include <QComboBox>
#include <QImage>
#include <QTabWidget>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "BenchWorkspace.h"
#include "platform/db/db.h"
#include "platform/map/MapWidget.h"
#include "tessaryn/common/ShowOutcome.h"
#include "tessaryn/gis/modGrids.h"
#include "tessaryn/gis/modModel.h"
#include "tessaryn/model/SetUp_ScenarioAndTactics.h"
#include "tessaryn/results/frmResults.h"
#include "tessaryn/storage/modDatabase.h"
#include "tessaryn/storage/modEvaluate.h"
#include "tessaryn/storage/modINI.h"
#include "tessaryn/storage/modScenario.h"
#include "tessaryn/storage/modScenarioControls.h"
#include "tessaryn/workspace/modWorkspace.h"

#ifndef TESSARYN_DATA_DIR
#define TESSARYN_DATA_DIR "tessaryn/data"
#endif

namespace {

namespace fs = std::filesystem;
using benchworkspace::Seconds;
using Clock = std::chrono::steady_clock;

constexpr double kDefaultCells = 32767;
constexpr int kPatches = 19;
constexpr int kDefaultSprayerSide = 20;  // ft: four grid cells
constexpr int16_t kSpeciesCount = 4;
constexpr int kRaggedPoints = 120;  // RSB, BRG, TMV, CSG: positions 1 to 4 of the species list

// The program folder: in data the built databases but the working ones, the demo corn model
// with the added tactics; the canvas in Shape and the start-up windows' texts, as the build lays
// them out.
bool LayOutProgramFolder(const fs::path& dir) {
    fs::create_directories(dir / "data");
    fs::create_directories(dir / "Shape");
    for (const auto& entry : fs::directory_iterator(TESSARYN_DATA_DIR)) {
        const std::string name = entry.path().filename().string();
        if (entry.path().extension() == ".mdb" && name != "TessarynModel.mdb" && name != "TessarynScenario.mdb")
            fs::copy_file(entry.path(), dir / "data" / name, fs::copy_options::overwrite_existing);
    }
    const fs::path built = fs::path(TESSARYN_DATA_DIR).parent_path();
    for (const char* extension : {".shp", ".shx", ".dbf", ".cpg"})
        fs::copy_file(built / "Shape" / (std::string("blank") + extension), dir / "Shape" / (std::string("blank") + extension),
                      fs::copy_options::overwrite_existing);
    for (const char* text : {"Herbicide.rtf", "ProjectLeaders.rtf", "Disclaimer.rtf"})
        fs::copy_file(built / text, dir / text, fs::copy_options::overwrite_existing);
    db::Connection model;
    model.Open(dir / "data" / "TessarynDemoCorn.mdb");
    for (const char* sql : benchworkspace::kAddedTactics) model.Execute(sql);
    return true;
}

// Star-shaped patches whose ragged outlines cross many sprayer cells, so that many sprayer
// cells hold two weed populations.
ShapeCollection RaggedPatches(const map::Bounds& b) {
    ShapeCollection patches;
    const double w = b.maxX - b.minX, h = b.maxY - b.minY;
    for (int i = 0; i < kPatches; ++i) {
        const double cx = b.minX + w * (0.15 + 0.7 * benchworkspace::Scatter(i, 1));
        const double cy = b.minY + h * (0.15 + 0.7 * benchworkspace::Scatter(i, 2));
        const double size = std::sqrt(w * h) * (0.06 + 0.1 * benchworkspace::Scatter(i, 3));
        std::vector<map::XY> ring;
        for (int k = 0; k < kRaggedPoints; ++k) {
            const double t = -2 * benchworkspace::kPi * k / kRaggedPoints;
            const double r = size * (k % 2 ? 0.45 : 1.0);
            ring.push_back({cx + r * std::cos(t), cy + r * std::sin(t)});
        }
        patches.Add(std::make_shared<map::Polygon>(std::vector<std::vector<map::XY>>{ring}));
    }
    return patches;
}

// The model chosen as at the program's start, then the workspace: each patch holds one
// species, every other one a second, densities from sparse to dense; each unit and the field
// outside them has a grower tactic. Every tactic but the tolerant-hybrid post is chosen.
bool BuildWorkspace(modWorkspace::WorkspaceState& state, bool ragged, double cells, int sprayerSide) {
    state = modWorkspace::WorkspaceState();
    if (!ShowOutcome(modDatabase::OpenGeneralDatabase(state))) return false;
    ShowOutcome(modDatabase::SelectModel(state, 0));
    modWorkspace::WorkspaceState& s = state;
    ScenarioParams& scenario = s.CurrentScenario;
    scenario.GridDivide = 10;
    scenario.PatchGridMax = static_cast<int32_t>(cells);
    scenario.ScenarioName = "Evaluate bench";
    scenario.Tactics = false;
    int16_t hybridPost = -1;
    for (size_t t = 0; t < scenario.ScenarioTactics.size(); ++t)
        if (scenario.ScenarioTactics[t].TacticId == "HRPOST") {
            scenario.ScenarioTactics[t].Selected = false;
            hybridPost = static_cast<int16_t>(t);
        }
    if (hybridPost < 0 || s.TacticTableCount != 10) {
        std::fprintf(stderr, "the demo model's tactics are not as expected (%d)\n", s.TacticTableCount);
        return false;
    }

    if (!benchworkspace::WriteWorkspace(state, cells, 1, 3, "Field_0", "Weed_0_0", "Unit_0_0", kPatches, false)) return false;
    FieldRecord& field = s.Fields[0];
    WeedMapRecord& weeds = field.Weeds[0];
    weeds.Density = true;
    if (ragged) {
        weeds.Shapes = RaggedPatches(field.Shapes.Item(1)->Extent());
        if (!ShowOutcome(modModel::WritePolygonShapes(state, "Weed_0_0", weeds.Shapes, modModel::EditTypeWeedMap))) return false;
    }
    for (int patch = 1; patch <= kPatches; ++patch) {
        WeedPatchRecord& p = weeds.Patches[static_cast<size_t>(patch)];
        p.Weed1 = {int16_t(1 + patch % kSpeciesCount), 1.0 + (patch * 7) % 60, "", 0};
        if (patch % 2 == 0) p.Weed2 = {int16_t(1 + (patch + 1) % kSpeciesCount), 2.0 + (patch * 3) % 25, "", 0};
    }
    UnitSetRecord& units = field.Units[0];
    units.UseTactics = true;
    const int16_t growerTactics[] = {1, 1, 2, 3};  // BLPOST outside the units and in unit 1, GRPOST, PREBL
    for (size_t u = 0; u < units.Polys.size(); ++u) units.Polys[u].TacticId = growerTactics[u % 4];

    if (!modWorkspace::AddSprayerGrid(state)) return false;
    SprayerGridRecord& sprayer = field.Sprayers[0];
    sprayer.CellWidth = sprayerSide;
    sprayer.CellLength = sprayerSide;
    const map::Bounds b = field.Shapes.Item(1)->Extent();
    return ShowOutcome(modGrids::WriteSprayerGrid(state, "Sprayer_0_0", sprayerSide, sprayerSide, 0,
                                      map::Rectangle(b.minX, b.maxY, b.maxX, b.minY))) &&
           modINI::WriteINI(state, false).ok;
}

struct Steps {
    std::vector<std::pair<std::string, double>> seconds;
    Clock::time_point start = Clock::now();
    void Done(const std::string& step) {
        seconds.emplace_back(step, Seconds(start));
        start = Clock::now();
    }
    void Print() const {
        double total = 0;
        for (const auto& [step, s] : seconds) total += s;
        for (const auto& [step, s] : seconds) std::printf("%-58s %7.3f s %5.1f %%\n", step.c_str(), s, 100 * s / total);
        std::printf("%-58s %7.3f s\n", "the whole evaluation", total);
    }
};

long Count(const std::string& sql) {
    db::Connection c;
    c.Open(modScenario::ScenarioDatabasePath());
    return c.OpenRecordset(sql).Field(0).AsInt32();
}

bool Run(modWorkspace::WorkspaceState& state) {
    modWorkspace::WorkspaceState& s = state;
    Steps steps;
    for (const modEvaluate::CheckOutcome& check : {modEvaluate::CheckEnteredValues(s), modEvaluate::CheckSets(s)}) {
        if (!check.ok) {
            std::fprintf(stderr, "%s: %s\n", check.title.c_str(), check.text.c_str());
            return false;
        }
    }
    steps.Done("Evaluate's checks of the values and the chosen sets");
    if (const modEvaluate::CheckOutcome check = modEvaluate::CheckCellIds(s); !check.ok) {
        std::fprintf(stderr, "%s: %s\n", check.title.c_str(), check.text.c_str());
        return false;
    }
    steps.Done("Evaluate's check of the CellIds (CheckCellIds)");
    if (!ShowOutcome(modScenario::SaveScenario(state, ScenarioListPositions::FromSelections(s), CancelToken{}))) return false;
    steps.Done("SaveScenario (model grid, intersection, user tables)");
    if (!ShowOutcome(modDatabase::OpenModelDatabase(state))) return false;
    steps.Done("working model database renewed");
    const ModelRunOutcome outcome = SetUp_ScenarioAndTactics::RunTessaryn(CancelToken{}, modScenario::RunDatabasePath());
    for (const std::string& warning : outcome.warnings) std::printf("warning: %s\n", warning.c_str());
    if (outcome.kind != ModelRunOutcome::Kind::Ok) {
        std::fprintf(stderr, "%s\n", outcome.text.c_str());
        return false;
    }
    steps.Done("RunTessaryn with the legend step");
    if (!ShowOutcome(modScenario::LoadScenarioResults(state, modScenario::RunDatabasePath())) || !ShowOutcome(modScenario::PutRunInPlace())) return false;
    steps.Done("LoadScenarioResults");
    // What the scenario window asks at each refresh, then at Last Results: whether the last
    // results are whole (their sets against the run's record of them).
    if (const std::string notWhole = modScenarioControls::LastResultsNotWhole(); !notWhole.empty()) {
        std::fprintf(stderr, "%s\n", notWhole.c_str());
        return false;
    }
    steps.Done("Last Results' check of the last results (LastResultsNotWhole)");

    frmResults window(state);
    window.resize(1200, 900);
    if (const std::string failure = window.Initialize(); !failure.empty()) {
        std::fprintf(stderr, "%s\n", failure.c_str());
        return false;
    }
    steps.Done("results window Initialize (layers, first map, tables)");
    window.ResultsTab->setCurrentIndex(3);
    window.show();
    QApplication::processEvents();
    steps.start = Clock::now();
    window.StrategyMapCombo->setCurrentIndex(window.StrategyMapCombo->findText("Patch Spraying One Tactic"));
    steps.Done("ComputeCellColors, patch spraying with one tactic");
    const QImage image = window.MapResults->Image();
    steps.Done("one drawing of the map");
    steps.Print();

    std::printf("grid cells coloured %zu, image %dx%d; polygons UX %ld, MU %ld, PA %ld; sprayer cells %ld; "
                "cases %ld; case tactics %d; legend classes %d\n",
                window.ShownColors().Colors.size(), image.width(), image.height(),
                Count("SELECT count(*) FROM UserWeedPolygons WHERE Strategyid = 'UX'"),
                Count("SELECT count(*) FROM UserWeedPolygons WHERE Strategyid = 'MU'"),
                Count("SELECT count(*) FROM UserWeedPolygons WHERE Strategyid = 'PA'"),
                Count("SELECT count(DISTINCT CellId) FROM UserWeedPolygons WHERE Strategyid = 'PA'"),
                Count("SELECT count(*) FROM ResTacticWeedPop"), s.CaseTacticCount, s.LegendCount);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    modWorkspace::WorkspaceState state;
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    const std::string mode = argc > 1 ? argv[1] : "run";
    bool ragged = false;
    bool keep = false;
    double cells = kDefaultCells;
    int sprayerSide = kDefaultSprayerSide;
    std::string dir;
    for (int i = 2; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "ragged")
            ragged = true;
        else if (argument == "keep")
            keep = true;
        else if (argument.starts_with("cells="))
            cells = std::atof(argument.c_str() + 6);
        else if (argument.starts_with("sprayer="))
            sprayerSide = std::atoi(argument.c_str() + 8);
        else
            dir = fs::absolute(argument).string();
    }
    if ((mode != "run" && mode != "setup") || !(cells >= 1) || sprayerSide < 10 || sprayerSide % 10 != 0) {
        std::fprintf(stderr, "usage: %s [setup|run] [ragged] [keep] [cells=N] [sprayer=FEET, a multiple of 10] [DIR]\n",
                     argv[0]);
        return 2;
    }
    benchworkspace::FolderRemoval removal;
    if (dir.empty()) {
        dir = benchworkspace::MakeProgramFolder("evaluate_bench");
        if (dir.empty()) return 1;
        if (!keep) removal.folder = dir;
    } else {
        fs::create_directories(dir);
        setenv("TESSARYN_HOME", dir.c_str(), 1);
    }
    benchworkspace::PrintMessages();
    try {
        const Clock::time_point setUp = Clock::now();
        if (!LayOutProgramFolder(dir) || !BuildWorkspace(state, ragged, cells, sprayerSide)) return 1;
        std::printf("set-up in %s: %.3f s\n", dir.c_str(), Seconds(setUp));
        if (mode == "setup") return 0;
        return Run(state) ? 0 : 1;
    } catch (const db::Error& e) {
        std::fprintf(stderr, "%s\n", e.description().c_str());
        return 1;
    }
}
