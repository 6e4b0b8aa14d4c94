// One whole model run on a field at the largest grid, engine only: RunTessaryn on a temporary
// program folder laid out by the model tests' fixture builder, with the legend step left out
// (the legend benchmark measures it).
//
//   model_bench [setup|run]
//
// The field: 32,767 grid cells of 10 ft in 8,192 sprayer cells of four grid cells (the last of
// three); every third sprayer cell is shared by two weed populations, so 10,923 "PA" polygons.
// 20 weed populations (the field without weeds and 19 patches of the demo model's 4 species),
// 3 management units with grower tactics, 8 tactics besides No Control (four added to the
// working model copy): 180 cases, 36 pairs of tactics. "setup" stops after writing the
// scenario; "run" (the default) then runs the model. The program prints the time of each part
// and what the run wrote.
#include <QCoreApplication>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "BenchWorkspace.h"
#include "ModelFixture.h"
#include "tessaryn/model/Decision_Algorithms.h"
#include "tessaryn/model/SetUp_ScenarioAndTactics.h"
#include "tessaryn/workspace/modWorkspace.h"

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

constexpr int kGridCells = 32767;
constexpr int kCellsPerSprayer = 4;
constexpr int kSprayerCells = (kGridCells + kCellsPerSprayer - 1) / kCellsPerSprayer;  // 8,192
constexpr int kPopulations = 20;
constexpr int kUnits = 3;
constexpr double kGridCellAcres = 100.0 / 43560;  // 10 ft x 10 ft

const char* const kSpecies[] = {"RSB", "BRG", "TMV", "CSG"};

// Population i: the field alone ("1") for i 0, the field and patch i + 1 otherwise.
std::vector<int> Patches(int population) {
    return population == 0 ? std::vector<int>{1} : std::vector<int>{1, population + 1};
}

modelfixture::Scenario LargeField() {
    modelfixture::Scenario s = modelfixture::SmallScenario();
    s.Set("FieldSize", kGridCells * kGridCellAcres);
    s.Set("PatchGridMax", kGridCells);
    s.Tactics = {"AAAANO", "BLPOST", "GRPOST", "PREBL", "PPIGR", "BLGR", "PREGR", "PPIBL", "PRE3"};
    s.GrowerMgt = {{1, "BLPOST"}, {2, "GRPOST"}, {3, "PREBL"}};

    // Each patch holds one species, every other one a second species too; densities from
    // sparse to dense.
    s.Weeds = {{1, "NoWds", 0}};
    for (int patch = 2; patch <= kPopulations; ++patch) {
        s.Weeds.push_back({patch, kSpecies[patch % 4], 1.0 + (patch * 7) % 60});
        if (patch % 2 == 0) s.Weeds.push_back({patch, kSpecies[(patch + 1) % 4], 2.0 + (patch * 3) % 25});
    }

    // The grid cells of each sprayer cell by population: all of one population, or in every
    // third cell the first two of one and the rest of another.
    s.Polygons.clear();
    std::vector<long> fieldCells(kPopulations, 0);
    std::vector<std::vector<long>> unitCells(kUnits, std::vector<long>(kPopulations, 0));
    int pa = 0;
    for (int cell = 0; cell < kSprayerCells; ++cell) {
        const int gridCells = cell == kSprayerCells - 1 ? kGridCells - cell * kCellsPerSprayer : kCellsPerSprayer;
        const int first = cell % kPopulations;
        std::vector<std::pair<int, int>> parts;  // population, grid cells
        if (cell % 3 == 0)
            parts = {{first, 2}, {(first + 7) % kPopulations, gridCells - 2}};
        else
            parts = {{first, gridCells}};
        const int unit = cell * kUnits / kSprayerCells;
        for (const auto& [population, count] : parts) {
            s.Polygons.push_back({"PA", ++pa, count * kGridCellAcres, unit + 1, cell + 1, Patches(population)});
            fieldCells[population] += count;
            unitCells[unit][population] += count;
        }
    }
    std::vector<modelfixture::Polygon> polygons;
    for (int population = 0; population < kPopulations; ++population)
        polygons.push_back({"UX", population + 1, fieldCells[population] * kGridCellAcres, 1, 1, Patches(population)});
    int mu = 0;
    for (int unit = 0; unit < kUnits; ++unit)
        for (int population = 0; population < kPopulations; ++population)
            if (unitCells[unit][population] > 0)
                polygons.push_back(
                    {"MU", ++mu, unitCells[unit][population] * kGridCellAcres, unit + 1, 1, Patches(population)});
    polygons.insert(polygons.end(), s.Polygons.begin(), s.Polygons.end());
    s.Polygons = std::move(polygons);
    return s;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const bool setUpOnly = argc > 1 && std::string(argv[1]) == "setup";

    const Clock::time_point setUp = Clock::now();
    modelfixture::ModelFixture fixture(TESSARYN_DATA_DIR);
    for (const char* sql : benchworkspace::kAddedTactics)
        modelfixture::ModelFixture::Execute(fixture.ModelDatabase(), sql);
    const modelfixture::Scenario field = LargeField();
    fixture.WriteScenario(field);
    std::printf("set-up (%zu polygons): %.3f s\n", field.Polygons.size(), Seconds(setUp));
    if (setUpOnly) return 0;

    Decision_Algorithms::SetLegendBuilder([](SetUp_ScenarioAndTactics::RunState&) {});
    CancelToken cancel;
    const Clock::time_point run = Clock::now();
    const ModelRunOutcome outcome = SetUp_ScenarioAndTactics::RunTessaryn(cancel, fixture.ScenarioDatabase());
    for (const std::string& warning : outcome.warnings) std::printf("warning: %s\n", warning.c_str());
    if (outcome.kind != ModelRunOutcome::Kind::Ok) {
        std::fprintf(stderr, "%s\n", outcome.text.c_str());
        return 1;
    }
    std::printf("RunTessaryn: %.3f s\n", Seconds(run));
    std::printf("%s", modelfixture::ReadBack(
                          fixture.ScenarioDatabase(),
                          "SELECT COUNT(*) || ' cases' FROM ResTacticWeedPop; "
                          "SELECT COUNT(*) || ' PA polygons, ' || SUM(Cell_Type > 0) || ' in shared cells' FROM "
                          "UserWeedPolygons WHERE Strategyid = 'PA'; "
                          "SELECT strategyid || ' ' || printf('%.4f', Margin) || ' ' || TacticName FROM "
                          "ResOptimalStrategy ORDER BY Id;")
                          .c_str());
    return 0;
}
