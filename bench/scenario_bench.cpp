// The scenario database's two ends of an evaluation on the largest case, engine only: the
// writers of the user tables on an intersected grid of 32,767 cells of 10 ft (the largest
// Setup value) with 30 weed patches, 5 management units with grower tactics and sprayer cells
// of 40 x 40 ft turned 30 degrees (some 2,000 of them), and LoadScenarioResults on a scenario
// database of that case.
//
//   scenario_bench make DIR     lays out the program folder DIR: the workspace, the intersected
//                               grid (a whole SaveScenario), and a scenario database with result
//                               tables: 32,767 "PA" rows, ResOptimalCaseTactics one row per
//                               strategy and polygon, 5 species
//   scenario_bench writers DIR  the seven writers of SaveScenario's last step on a fresh copy of
//                               the template, the Grid layer on the hidden map
//   scenario_bench base DIR     the same without the writers (what the whole-process figures of
//                               "writers" hold besides them)
//   scenario_bench load DIR     LoadScenarioResults on DIR's scenario database
//
// Each prints its own step times; DIR is left in place.
#include <QCoreApplication>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "BenchWorkspace.h"
#include "platform/db/db.h"
#include "platform/map/Layer.h"
#include "tessaryn/common/ShowOutcome.h"
#include "tessaryn/gis/modGrids.h"
#include "tessaryn/gis/HiddenMap.h"
#include "tessaryn/storage/modScenario.h"
#include "tessaryn/workspace/modProgramFolder.h"
#include "tessaryn/workspace/modWorkspace.h"

#ifndef TESSARYN_DATA_DIR
// The fallback is relative, so a build that does not define this name has to be started from the
// folder that holds tessaryn/data.
#define TESSARYN_DATA_DIR "tessaryn/data"
#endif

namespace {

namespace fs = std::filesystem;
using benchworkspace::Seconds;

// Kept as a double for WriteWorkspace and cast to an integer wherever it counts rows.
constexpr double kCells = 32767;
// These codes serve both as species ids and as column names of two result tables. The INSERT
// statements in AddResults give one literal per species in this order, so adding or removing a
// code means changing those statements as well.
const char* const kSpecies[] = {"ABUTH", "SETFA", "CHEAL", "AMARE", "AMBEL"};
// AddResults sorts these codes into three groups: P1 and P2 get one row per grid cell, MU and GR
// one per management unit polygon, and the others one per UX polygon.
const char* const kStrategies[] = {"UN", "UL", "MU", "GR", "P1", "P2", "UP"};
constexpr int kTactics = 20;

// Takes a number counted from 0 and names it from 1: TacticId(0) is "T1" and TacticId(19) is
// "T20".
std::string TacticId(int t) { return "T" + std::to_string(t + 1); }

// The model, the scenario and the workspace records (species in every patch, a grower tactic
// in every unit); with writeSets the field, weed map, unit set and sprayer grid are written too.
bool BuildWorkspace(modWorkspace::WorkspaceState& state, bool writeSets) {
    // A failure here ends the build only when the sets are to be written. Otherwise the function
    // goes on with the records the call has put in the state, and the code below needs at least
    // one field with a weed map and a unit set among them.
    if (!benchworkspace::WriteWorkspace(state, kCells, 1, 5, "Field_0", "Weed_0_0", "Unit_0_0") && writeSets) return false;
    modWorkspace::WorkspaceState& s = state;
    s.ModelRows = {ModelRecord{1, "Bench corn", {}, "TessarynDemoCorn", "CORN", "P1", {}, {}, {}, {}, {}, {}, {}}};
    s.ModelCount = 1;
    // The count fields stand beside their lists and are set by hand, so each must be updated after
    // its list has been filled.
    for (const char* id : kSpecies) s.WeedSpeciesList.push_back({id, id, id});
    s.WeedSpeciesCount = static_cast<int16_t>(s.WeedSpeciesList.size());
    for (int t = 0; t < kTactics; ++t) s.TacticTable.push_back({int16_t(t + 1), TacticId(t), "Tactic " + TacticId(t), false});
    s.TacticTableCount = kTactics;

    ScenarioParams& scenario = s.CurrentScenario;
    scenario.CropHybridId = "H1";
    scenario.PlantingDate = std::chrono::year{2024} / 5 / 1;
    scenario.WeedFreeYield = 180;
    scenario.CropSellingPrice = 2.5;
    scenario.ScenarioName = "Bench";
    scenario.Tactics = true;
    // Taken from the table filled above, so this has to stay below the loop that fills it.
    scenario.ScenarioTactics = s.TacticTable;
    scenario.TacticCount = kTactics;
    scenario.PatchGridMax = static_cast<int32_t>(kCells);

    // This reference is used again after AddSprayerGrid, so that call must leave the Fields list
    // where it is in memory.
    FieldRecord& field = s.Fields[0];
    WeedMapRecord& weeds = field.Weeds[0];
    weeds.Density = true;
    for (size_t k = 0; k < weeds.Patches.size(); ++k) {
        // The first number runs 1, 2, 3, 4 and starts over, and the second grows by one per patch:
        // k = 5 gives 2 and 7.5.
        weeds.Patches[k].Weed1 = {int16_t(1 + k % 4), 2.5 + k, "", 0};
        // Even k gives Weed1 the number 1 or 3, so a patch with two weeds never holds 4 twice.
        if (k % 2 == 0) weeds.Patches[k].Weed2 = {int16_t(4), 1.5, "", 0};
    }
    UnitSetRecord& units = field.Units[0];
    units.UseTactics = true;
    for (size_t u = 0; u < units.Polys.size(); ++u) units.Polys[u].TacticId = int16_t(u % kTactics);

    // Sprayers[0] below exists only once this call has added it.
    if (!modWorkspace::AddSprayerGrid(state)) return false;
    SprayerGridRecord& sprayer = field.Sprayers[0];
    sprayer.CellWidth = 40;
    sprayer.CellLength = 40;
    sprayer.RowDir = 30;
    // Shapes are counted from 1. The extent goes to the rectangle as left, top, right, bottom,
    // which is why maxY comes before minY.
    const map::Bounds b = field.Shapes.Item(1)->Extent();
    // Without writeSets the sprayer grid stays a record in the state, and the function succeeds
    // with no file written.
    return !writeSets ||
           ShowOutcome(modGrids::WriteSprayerGrid(state, "Sprayer_0_0", 40, 40, 30, map::Rectangle(b.minX, b.maxY, b.maxX, b.minY)));
}

// The query must return at least one row. An aggregate without GROUP BY does so even on an empty
// table, where the count is 0.
long Count(db::Connection& c, const std::string& sql) { return c.OpenRecordset(sql).Field(0).AsInt32(); }

// Collects the first column in the order the query returns it. The callers sort by Polygonid, so
// an index into the result follows the order of the polygons.
std::vector<std::string> Column(db::Connection& c, const std::string& sql) {
    std::vector<std::string> values;
    for (db::Recordset rs = c.OpenRecordset(sql); !rs.IsEOF(); rs.MoveNext()) values.push_back(rs.Field(0).AsText());
    return values;
}

// Result tables as a run of the case leaves them, the "PA" polygons one per grid cell.
void AddResults(const fs::path& database) {
    db::Connection c;
    c.Open(database);
    // One transaction spans all the deletes, inserts and table changes, so that well over 65,000
    // inserts are not each committed alone.
    db::Transaction transaction(c);
    // SaveScenario must have written the UX polygons before this, since the size of this list is
    // the divisor that hands populations out to the grid cells.
    const std::vector<std::string> populations =
        Column(c, "SELECT Weedpopid FROM UserWeedPolygons WHERE Strategyid = 'UX' ORDER BY Polygonid");
    const std::vector<std::string> mu =
        Column(c, "SELECT Weedpopid FROM UserWeedPolygons WHERE Strategyid = 'MU' ORDER BY Polygonid");
    // The PA polygons of the saved scenario make way for one per grid cell. Their patch rows go
    // too, as they would otherwise belong to polygons that have been replaced.
    c.Execute("DELETE FROM UserWeedPolygons WHERE Strategyid = 'PA'");
    c.Execute("DELETE FROM UserWeedPolygonPatches WHERE Strategyid = 'PA'");
    const int pa = static_cast<int>(kCells);
    // The second value is the same share for each row, so the shares add up to 1. For i = 7 the
    // row holds polygon 8, 1/32767, 2, 9, the population at 7 modulo the list size, and 2.
    for (int i = 0; i < pa; ++i)
        c.Execute("INSERT INTO UserWeedPolygons VALUES ('PA', ?, ?, ?, ?, ?, ?)",
                  {i + 1, 1.0 / pa, 1 + i % 6, 2 + i % 2000, populations[i % populations.size()], 1 + i % 3});

    // The bound is the length of kStrategies and has to follow it.
    for (int k = 0; k < 7; ++k) {
        c.Execute("INSERT INTO ResOptimalStrategy (Id, strategyid, TacticName, Margin, TotalCost, HerbCost, HerbAI, "
                  "PercentYieldLoss, PercentNotTrt, NetGain, EscapesDensity, EscapesCload, Escapes, EscapesName) "
                  "VALUES (?, ?, ?, 1, 30, 15, 1, 2, 10, 12.5, 0.1, 0.2, 3, 'ABUTH')",
                  {k + 1, kStrategies[k], "Tactic " + TacticId(k)});
        // T1, T2 and T3 share each strategy equally, at 33.33 percent apiece.
        for (int t = 0; t < 3; ++t)
            c.Execute("INSERT INTO ResOptimalStrategyTactics VALUES (?, ?, ?, ?)",
                      {kStrategies[k], TacticId(t), "Tactic " + TacticId(t), 100.0 / 3});
    }
    // The columns must exist before the INSERT below, which names none and therefore needs exactly
    // one value per column: the strategy and then the five species in the order of kSpecies.
    for (const char* id : kSpecies) c.Execute(std::string("ALTER TABLE ResOptimalStrategyEsc ADD COLUMN ") + id + " REAL");
    for (const char* strategy : kStrategies)
        c.Execute("INSERT INTO ResOptimalStrategyEsc VALUES (?, 0.5, 1.5, 2.5, 3.5, 4.5)", {strategy});

    // The table has ten fixed columns, then the five species, then WeedMap. The 16 values inserted
    // below follow that order, so the NULL falls on CHEAL.
    std::string legend = "CREATE TABLE ResOptimalCaseLegend (TacticId TEXT, WeedPopId TEXT, TacticName INTEGER, "
                         "NetGain INTEGER, TotalCost INTEGER, HerbCost INTEGER, HerbAI INTEGER, PercentYieldLoss "
                         "INTEGER, Escapes INTEGER, EscapesName INTEGER";
    for (const char* id : kSpecies) legend += std::string(", ") + id + " INTEGER";
    c.Execute(legend + ", WeedMap INTEGER)");
    // Each tactic is paired with each UX polygon's population, which gives 20 rows per polygon.
    for (int t = 0; t < kTactics; ++t)
        for (size_t p = 0; p < populations.size(); ++p)
            c.Execute("INSERT INTO ResOptimalCaseLegend VALUES (?, ?, 1, 2, 3, 4, 5, 6, 7, 8, 1, 2, NULL, 4, 5, 9)",
                      {TacticId(t), populations[p]});

    // One row per strategy and polygon of its polygon set.
    for (const char* strategy : kStrategies) {
        const std::string code = strategy;
        const bool patch = code == "P1" || code == "P2", unit = code == "MU" || code == "GR";
        // The two patch strategies alone make 65,534 rows, nearly all of the table.
        const size_t polygons = patch ? static_cast<size_t>(pa) : unit ? mu.size() : populations.size();
        // Every eleventh row, from p = 0 on, has no tactic, so the load meets nulls too. For p =
        // 12 the tactic is T13 and the fifth value 1; the last value is 1 for a patch strategy and
        // 0 for the others.
        for (size_t p = 0; p < polygons; ++p)
            c.Execute("INSERT INTO ResOptimalCaseTactics VALUES (?, ?, ?, 1, ?, ?)",
                      {strategy, patch ? populations[p % populations.size()] : unit ? mu[p] : populations[p],
                       p % 11 == 0 ? db::Value() : db::Value(TacticId(int(p % kTactics))), int(1 + p % 6),
                       patch ? int(1 + p % 3) : 0});
    }
    // These are the columns of ResOptimalCaseLegend without its two id columns, so each of them
    // gets a legend.
    const char* const maps[] = {"TacticName", "NetGain",    "TotalCost", "HerbCost", "HerbAI", "PercentYieldLoss",
                                "Escapes",    "EscapesName", "WeedMap",   "ABUTH",    "SETFA",  "CHEAL",
                                "AMARE",      "AMBEL"};
    // Each map gets ten classes of width 10, 140 rows in all. For k = 3 the class is 4, from 30 to
    // 40, labelled "30 to 40", with value 35.
    for (const char* map : maps)
        for (int k = 0; k < 10; ++k)
            c.Execute("INSERT INTO Legends (map, classid, class_Lower, Class_Upper, Class_Label, Class_Value, "
                      "Class_LegColorNo) VALUES (?, ?, ?, ?, ?, ?, ?)",
                      {map, k + 1, k * 10.0, k * 10.0 + 10, std::to_string(k * 10) + " to " + std::to_string(k * 10 + 10),
                       k * 10.0 + 5, 1 + k});
    transaction.Commit();
    std::printf("result rows: PA %d, ResOptimalCaseTactics %ld, ResOptimalCaseLegend %ld, Legends %ld\n", pa,
                Count(c, "SELECT count(*) FROM ResOptimalCaseTactics"),
                Count(c, "SELECT count(*) FROM ResOptimalCaseLegend"), Count(c, "SELECT count(*) FROM Legends"));
}

bool Make(modWorkspace::WorkspaceState& state, const fs::path& dir) {
    // An existing folder is accepted and an existing template overwritten, so make can be repeated
    // on the same DIR.
    fs::create_directories(dir / "data");
    fs::copy_file(fs::path(TESSARYN_DATA_DIR) / modScenario::ScenarioTemplateName,
                  dir / "data" / modScenario::ScenarioTemplateName, fs::copy_options::overwrite_existing);
    if (!BuildWorkspace(state, true)) return false;
    // The clock starts after the workspace is built, so the printed time covers SaveScenario and
    // PutRunInPlace alone.
    const auto start = std::chrono::steady_clock::now();
    // PutRunInPlace is called only after a successful save, and the grid layer and the database
    // are read after both.
    if (!ShowOutcome(modScenario::SaveScenario(state, ScenarioListPositions::FromSelections(state), CancelToken{})) ||
        !ShowOutcome(modScenario::PutRunInPlace()))
        return false;
    std::printf("SaveScenario %.3f s\n", Seconds(start));

    const map::LayerOutcome grid =
        map::Layer::Load(modProgramFolder::ShapeFolderPath() / modScenario::WorkingSet::Grid);
    db::Connection c;
    c.Open(modScenario::ScenarioDatabasePath());
    // Has to be printed before AddResults replaces the PA rows these counts come from. A grid that
    // did not load shows as -1 cells.
    std::printf("grid cells %d, sprayer cells %ld; polygons UX %ld, MU %ld, PA %ld\n",
                grid.layer ? grid.layer->RecordCount() : -1,
                Count(c, "SELECT count(DISTINCT CellId) FROM UserWeedPolygons WHERE Strategyid = 'PA'"),
                Count(c, "SELECT count(*) FROM UserWeedPolygons WHERE Strategyid = 'UX'"),
                Count(c, "SELECT count(*) FROM UserWeedPolygons WHERE Strategyid = 'MU'"),
                Count(c, "SELECT count(*) FROM UserWeedPolygons WHERE Strategyid = 'PA'"));
    // Closed first because AddResults opens a connection of its own on the same database.
    c.Close();
    AddResults(modScenario::ScenarioDatabasePath());
    return true;
}

// With run false everything but the writers happens, which gives the baseline to subtract.
bool Writers(modWorkspace::WorkspaceState& state, const fs::path& dir, bool run) {
    if (!BuildWorkspace(state, false)) return false;
    modWorkspace::WorkspaceState& s = state;
    HeadlessMap hidden;
    auto start = std::chrono::steady_clock::now();
    // The layer comes from an earlier make on the same DIR; without it the mode stops here with
    // the map's message.
    const MapOutcome grid = hidden.LoadLayer(10, "Grid", "Grid", 2, 8, 2, 0xFF00, true, true);
    if (!grid.ok) {
        std::fprintf(stderr, "%s\n", grid.message.c_str());
        return false;
    }
    s.GridLayerIndex = hidden.FindLayer("Grid");
    s.MgtUnitsPresent = true;
    std::printf("grid layer of %d cells loaded in %.3f s\n", hidden.LayerAt(s.GridLayerIndex)->RecordCount(),
                Seconds(start));

    // The copy has its own file name, and the connection to it is handed to the writers through
    // the state.
    const fs::path database = dir / "data" / "WritersBench.mdb";
    db::CopyDatabase(modScenario::ScenarioTemplatePath(), database);
    s.ScenarioDbConnection = std::make_shared<db::Connection>();
    s.ScenarioDbConnection->Open(database);
    bool ok = true;
    if (run) {
        start = std::chrono::steady_clock::now();
        // The first failure skips the rest of this chain. Erasing stands first so that it cannot
        // remove what the writers add.
        ok = ShowOutcome(modScenario::Erase_ScenarioTables(state)) && ShowOutcome(modScenario::Write_UserScenario(state)) &&
             ShowOutcome(modScenario::Write_UserPtacticList(state)) && ShowOutcome(modScenario::Write_UserGrowerMgt(state, CancelToken{})) &&
             ShowOutcome(modScenario::Write_UserWeedsInPatches(state, CancelToken{}));
        for (const char* code : {"UX", "MU", "PA"}) {
            const auto step = std::chrono::steady_clock::now();
            // The call stands before "&& ok", so all three codes are written and timed even after
            // a failure, while ok stays false.
            ok = ShowOutcome(modScenario::Write_UserWeedPolygons(state, hidden, s.GridLayerIndex, code, CancelToken{})) && ok;
            std::printf("Write_UserWeedPolygons %s %.3f s\n", code, Seconds(step));
        }
        std::printf("writers %.3f s\n", Seconds(start));
    }
    s.ScenarioDbConnection.reset();
    return ok;
}

bool Load(modWorkspace::WorkspaceState& state) {
    // Starts from an empty state with a single model, so the printed counts come from this load.
    state = modWorkspace::WorkspaceState();
    state.ModelRows = {ModelRecord{1, "Bench corn", {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}}};
    state.ModelCount = 1;
    const auto start = std::chrono::steady_clock::now();
    const bool ok = ShowOutcome(modScenario::LoadScenarioResults(state));
    const modWorkspace::WorkspaceState& s = state;
    std::printf("LoadScenarioResults %.3f s: %d case tactics, %d patch cells, %d case legends, %d legends\n",
                Seconds(start), s.CaseTacticCount, s.PatchCellCount, s.CaseLegendCount, s.LegendCount);
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    modWorkspace::WorkspaceState state;
    QCoreApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s make|writers|base|load DIR\n", argv[0]);
        return 2;
    }
    const std::string mode = argv[1];
    const fs::path dir = fs::absolute(argv[2]);
    // Must be set before the first call that looks up the program folder. The path is absolute, so
    // it does not depend on the working folder later.
    setenv("TESSARYN_HOME", dir.c_str(), 1);
    benchworkspace::PrintMessages();
    try {
        // An unknown mode leaves this false and exits with 1, while a wrong number of arguments
        // exits with 2.
        bool ok = false;
        if (mode == "make") ok = Make(state, dir);
        else if (mode == "writers" || mode == "base") ok = Writers(state, dir, mode == "writers");
        else if (mode == "load") ok = Load(state);
        return ok ? 0 : 1;
    } catch (const db::Error& e) {
        std::fprintf(stderr, "%s\n", e.description().c_str());
        return 1;
    }
}
