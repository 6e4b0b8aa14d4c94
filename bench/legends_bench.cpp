// The legend builder at the end of a large run, engine only: MakeMapLegends on the model test
// fixture's program folder, whose scenario database holds CASES cases (populations x 8 tactics)
// with 4 species, all chosen by the strategies, and whose Maps ask for 5 classes a map (13 maps:
// the eight shipped named maps, the 4 species, WeedMap).
//
//   legends_bench [CASES] [setup|legends] [distinct]
//
// CASES defaults to 20000. "setup" stops after writing the cases; "legends" (the default) then
// runs the builder. With "distinct" every case has escapes of its own, so the text map
// EscapesName has a class per case. The program prints the time of the set-up and of the builder alone, and the
// classes it wrote; the whole-process figures of the two modes give the same split.
#include <QCoreApplication>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "LegendFixture.h"
#include "ModelFixture.h"
#include "platform/db/db.h"
#include "tessaryn/model/Database_Actions.h"
#include "tessaryn/model/Map_Legends.h"
#include "tessaryn/workspace/modWorkspace.h"

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

// A repeatable scatter in [0, 1).
double Scatter(int i, int salt) {
    const double v = std::sin(i * 12.9898 + salt * 78.233) * 43758.5453;
    return v - std::floor(v);
}

// Two decimals, as the case results are stored.
double Cents(double value) { return std::round(value * 100) / 100; }

const std::vector<std::string> kSpecies = {"BRG", "CSG", "RSB", "TMV"};
const char* const kTactics[] = {"AAAANO", "T1", "T2", "T3", "T4", "T5", "T6", "T7"};
const char* const kNames[] = {"No Control", "Broadleaf post", "Grass post", "Pre then post", "Grower's pick"};
const char* const kEscapes[] = {"No Weeds", "Rsb 1.0", "Brg 3.0/Rsb 0.5", "Tmv 2.0", "Csg 0.8/Tmv 0.1"};

std::vector<legendfixture::Case> Cases(int count, bool distinctEscapes) {
    std::vector<legendfixture::Case> cases;
    const int tactics = 8;
    for (int i = 0; i < count; ++i) {
        const int t = i % tactics;
        legendfixture::Case c;
        c.Tacticid = kTactics[t];
        c.weedpopid = "1," + std::to_string(2 + i / tactics);
        c.TacticName = kNames[t == 0 ? 0 : 1 + t % 4];
        c.TotalCost = t == 0 ? 0 : Cents(10 + 30 * Scatter(i, 1));
        c.HerbCost = Cents(c.TotalCost * 0.7);
        c.HerbAI = t == 0 ? 0 : Cents(0.2 + 1.5 * Scatter(i, 2));
        c.PercentYieldLoss = Cents(25 * Scatter(i, 3));
        c.Escapes = Cents(80 * Scatter(i, 4));
        c.Margin = Cents(640 - c.TotalCost - 6.4 * c.PercentYieldLoss);
        c.NetGain = Cents(60 * Scatter(i, 5) - 30);
        c.EscapesName = distinctEscapes ? "Rsb " + std::to_string(i) : kEscapes[(i / tactics + t) % 5];
        for (int s = 0; s < 4; ++s) c.Species.push_back(Cents(20 * Scatter(i, 6 + s)));
        cases.push_back(std::move(c));
    }
    return cases;
}

// Every case chosen once by one of the ultimate-like strategies, and a uniform tactic on
// every population besides.
std::vector<legendfixture::CaseTactic> Chosen(const std::vector<legendfixture::Case>& cases) {
    const char* strategies[] = {"UL", "MU", "GR", "P1", "P2", "UP", "P1", "P2"};
    std::vector<legendfixture::CaseTactic> chosen;
    for (size_t i = 0; i < cases.size(); ++i)
        chosen.push_back(
            {strategies[i % 8], cases[i].weedpopid, cases[i].Tacticid, 1.0 / static_cast<double>(cases.size())});
    for (size_t i = 1; i < cases.size(); i += 8) chosen.push_back({"UN", cases[i].weedpopid, cases[i].Tacticid, 0});
    return chosen;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int count = argc > 1 ? std::atoi(argv[1]) : 20000;
    const bool setUpOnly = argc > 2 && std::string(argv[2]) == "setup";
    const bool distinctEscapes = argc > 3 && std::string(argv[3]) == "distinct";

    const Clock::time_point setUp = Clock::now();
    modelfixture::ModelFixture fixture(TESSARYN_DATA_DIR);
    fixture.WriteScenario(modelfixture::SmallScenario());
    const std::vector<legendfixture::Case> cases = Cases(count, distinctEscapes);
    legendfixture::WriteCases(fixture.ScenarioDatabase(), kSpecies, cases, Chosen(cases));
    modelfixture::ModelFixture::Execute(fixture.ModelDatabase(), "UPDATE Maps SET NumberofClasses = 5");
    std::printf("set-up (%d cases): %.3f s\n", count, Seconds(setUp));
    if (setUpOnly) return 0;

    CancelToken cancel;
    SetUp_ScenarioAndTactics::RunState run(cancel);
    legendfixture::OpenRun(run, kSpecies);
    const Clock::time_point legends = Clock::now();
    try {
        Map_Legends::MakeMapLegends(run);
        run.EndStep();
    } catch (const Database_Actions::ModelFailure& failure) {
        std::fprintf(stderr, "%s", failure.text().c_str());
        return 1;
    }
    std::printf("MakeMapLegends: %.3f s\n", Seconds(legends));
    run.Release();

    std::printf(
        "%s", modelfixture::ReadBack(fixture.ScenarioDatabase(),
                                     "SELECT COUNT(*) || ' case rows' FROM ResOptimalCaseLegend; "
                                     "SELECT COUNT(DISTINCT map) || ' maps, ' || COUNT(*) || ' classes' FROM Legends;")
                  .c_str());
    return 0;
}
