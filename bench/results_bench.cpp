// The results window's coloured map on the largest grid: ComputeCellColors and one drawing of
// the map for 32,767 grid cells of 10 ft and some 30,000 case rows.
//
//   results_bench make DIR   lays out the program folder DIR: the working shapefiles of a field of
//                            151 x 217 grid cells (32,767), 2,090 sprayer cells of 40 x 40 ft and
//                            5 units; weed populations are blocks of 3 x 3 cells (3,723)
//   results_bench run DIR    the result lists in memory (ResOptimalCaseTactics some 30,000 rows: one
//                            per population for UN, UL, UP, per population and unit for MU, GR,
//                            per population and sprayer cell for P1, P2); the grid layer loaded;
//                            ComputeCellColors for each strategy's management map; then the results
//                            window: Initialize, the map of P1 and of UN computed and drawn once each
//                            at 1200 x 900 pixels
//   results_bench base DIR   the same without ComputeCellColors, Initialize and the drawing
//
// Each prints its own step times; DIR is left in place.
#include <QApplication>
#include <QComboBox>
#include <QImage>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "BenchWorkspace.h"
#include "platform/map/Layer.h"
#include "platform/map/MapWidget.h"
#include "tessaryn/common/ShowOutcome.h"
#include "tessaryn/gis/PolygonSetWriter.h"
#include "tessaryn/gis/modGrids.h"
#include "tessaryn/gis/modModel.h"
#include "tessaryn/results/frmResults.h"
#include "tessaryn/results/modResultMap.h"
#include "tessaryn/workspace/modProgramFolder.h"
#include "tessaryn/storage/modScenario.h"
#include "tessaryn/workspace/modWorkspace.h"

namespace {

namespace fs = std::filesystem;
using benchworkspace::Seconds;

constexpr int kColumns = 151, kRows = 217;  // 32,767 cells
constexpr int kBlock = 3;                    // cells a weed population's block is wide
constexpr int kSprayer = 4;                  // cells a sprayer cell is wide
constexpr int kUnits = 5;
constexpr int kTactics = 20;
const char* const kStrategies[] = {"UN", "UL", "MU", "GR", "P1", "P2", "UP"};
const char* const kSpecies[] = {"ABUTH", "SETFA", "CHEAL"};

// Column and row count 10 ft grid steps from 0, not feet. WriteSquares uses the same struct for
// the larger sprayer squares, whose column and row are those of their lower left grid cell. The
// highest cellId is 2,090, well inside int16_t.
struct GridCell {
    int column, row;
    int32_t mask;
    int16_t unit, cellId;
};

// Numbers the blocks up each column of blocks, 73 to a column (217 rows in threes, rounded up),
// and shifts the number past bit 0, which is set in every mask. Column 4, row 7 is in block 1 * 73
// + 2 = 75, so its mask is 151. The last block is 3,722, mask 7,445.
int32_t Mask(int column, int row) {
    const int region = (column / kBlock) * ((kRows + kBlock - 1) / kBlock) + row / kBlock;
    return 1 | (region << 1);
}

// The unit follows a cell's left edge: a unit is 302 ft wide, so column 30 (300 ft) is still in
// unit 1 and column 31 in unit 2. The sprayer cell number counts up each column of 55: column 5,
// row 9 gives 1 + 1 * 55 + 2 = 58. Make numbers its sprayer squares in the same order, and the two
// must stay in step for CellId to agree between the Grid and Sprayer sets.
std::vector<GridCell> Cells() {
    std::vector<GridCell> cells;
    const int sprayerRows = (kRows + kSprayer - 1) / kSprayer;
    for (int c = 0; c < kColumns; ++c)
        for (int r = 0; r < kRows; ++r)
            cells.push_back({c, r, Mask(c, r), int16_t(1 + c * kUnits / kColumns),
                             int16_t(1 + (c / kSprayer) * sprayerRows + r / kSprayer)});
    return cells;
}

// The ring runs clockwise from the lower left corner, and the first corner is not repeated at the
// end.
std::shared_ptr<const map::Polygon> Square(double left, double bottom, double side) {
    return std::make_shared<map::Polygon>(std::vector<std::vector<map::XY>>{
        {{left, bottom}, {left, bottom + side}, {left + side, bottom + side}, {left + side, bottom}}});
}

// Writes one set of squares, with the position always in 10 ft steps and only the side varying.
// Sprayer squares at the far edges reach past the field: the last column starts at 1,480 ft and
// ends at 1,520, while the field is 1,510 ft wide.
bool WriteSquares(const std::string& name, const std::vector<GridCell>& cells, double side) {
    PolygonSetWriter writer(modProgramFolder::ShapeFolder() / name);
    CDBaseRecordSet& table = writer.Table();
    // The fields are added before Create, and the chain stops at the first step that fails.
    if (!(table.AddField("Id", 'N', 8, 0) && table.AddField("CellId", 'N', 5, 0) && table.AddField("MUid", 'N', 3, 0) &&
          table.AddField("PatchId", 'N', 10, 0) && writer.Create()))
        return false;
    // The loop itself never changes count; it is handed to AddCellRecord, and the Id of each
    // record is taken as count + 1 just before the call.
    int32_t count = 0;
    std::string fault;
    for (const GridCell& c : cells)
        if (!modGrids::AddCellRecord(writer.Polygons(), count, table, *Square(c.column * 10.0, c.row * 10.0, side),
                                     count + 1, c.mask, c.unit, c.cellId, fault))
            return false;
    // Reached only when every record was added; a failed record returns before the Commit.
    return writer.Commit();
}

// Starts from a fresh state, so nothing but the new field and its scale is carried into the
// shapefiles.
bool Make(modWorkspace::WorkspaceState& state) {
    state = modWorkspace::WorkspaceState();
    modWorkspace::AddNewField(state);
    state.Fields[0].SizeMult = 1.0 / 43560;
    const double width = kColumns * 10.0, height = kRows * 10.0;
    ShapeCollection field, weeds, units;
    field.Add(std::make_shared<map::Rectangle>(0, height, width, 0));
    for (int i = 0; i < 30; ++i) {
        const double x = width * benchworkspace::Scatter(i, 1), y = height * benchworkspace::Scatter(i, 2);
        weeds.Add(std::make_shared<map::Ellipse>(x, y, 120, 90));
    }
    // Starts at 1, so four rectangles are written for five units: the leftmost 302 ft has no
    // rectangle and is the area that Cells numbers as unit 1.
    for (int u = 1; u < kUnits; ++u)
        units.Add(std::make_shared<map::Rectangle>(u * width / kUnits, height, (u + 1) * width / kUnits, 0));
    std::vector<GridCell> sprayer;
    // Steps by whole sprayer cells, 38 columns of 55. The mask and unit are a constant 1 here;
    // only the running number tells the squares apart.
    for (int c = 0; c < kColumns; c += kSprayer)
        for (int r = 0; r < kRows; r += kSprayer) sprayer.push_back({c, r, 1, 1, int16_t(sprayer.size() + 1)});
    const auto start = std::chrono::steady_clock::now();
    // The sets are written in turn and the first failure skips the rest. Only the writing is
    // timed, except that building the list of Cells falls inside it too.
    const bool ok = ShowOutcome(modModel::WritePolygonShapes(state, "Field", field, modModel::EditTypeField)) &&
                    ShowOutcome(modModel::WritePolygonShapes(state, "Weed", weeds, modModel::EditTypeWeedMap)) &&
                    ShowOutcome(modModel::WritePolygonShapes(state, "Unit", units, modModel::EditTypeUnitSet)) &&
                    WriteSquares("Sprayer", sprayer, kSprayer * 10.0) && WriteSquares("Grid", Cells(), 10.0);
    std::printf("shapefiles written in %.3f s: %zu sprayer cells, %d grid cells\n", Seconds(start), sprayer.size(),
                kColumns * kRows);
    return ok;
}

// A repeatable choice among n.
int Pick(const std::string& key, int n) { return static_cast<int>(std::hash<std::string>{}(key) % n); }

std::string TacticId(int t) { return "T" + std::to_string(t + 1); }

// The result and reference lists of a run on that grid, as LoadScenarioResults leaves them.
void BuildLists(modWorkspace::WorkspaceState& state) {
    modWorkspace::WorkspaceState& s = state;
    s.ModelRows = {ModelRecord{1, "Bench corn", {}, {}, {}, {}, "plants/m2", {}, {}, {}, {}, {}, {}}};
    // The counts are kept apart from the lists, so a change to the length of a list here needs its
    // count changed as well.
    s.ModelCount = 1;
    s.DecisionTypeList = {{"Uniform", "UN"},  {"Ultimate", "UL"}, {"Management Units", "MU"}, {"Grower", "GR"},
                          {"Patch One", "P1"}, {"Patch Two", "P2"}, {"Uniform Patch", "UP"}};
    s.DecisionTypeCount = 7;
    for (const char* id : kSpecies) s.WeedSpeciesList.push_back({id, id, id});
    s.WeedSpeciesCount = 3;
    for (int t = 0; t < kTactics; ++t) s.TacticTable.push_back({int16_t(t + 1), TacticId(t), "Tactic " + TacticId(t), false});
    s.TacticTableCount = kTactics;
    s.LoadedScenario.ModelName = "Bench corn";
    s.LoadedScenario.ScenarioName = "Bench";
    s.LoadedScenario.WeedMeasure = true;
    s.LoadedScenario.HasMgtUnits = true;
    s.LoadedScenario.DoGrMgt = true;

    // The polygon sets of the grid: populations, populations by unit, populations by sprayer cell.
    std::set<int32_t> populations;
    // A block that straddles a unit border counts once for each unit. Columns 30 to 32 are one
    // block, but column 30 is in unit 1 and the others in unit 2. This happens at all four
    // borders, giving 3,723 + 4 * 73 = 4,015 pairs.
    std::set<std::pair<int32_t, int>> byUnit;
    std::map<int, std::set<int32_t>> bySprayerCell;
    for (const GridCell& c : Cells()) {
        populations.insert(c.mask);
        byUnit.insert({c.mask, c.unit});
        bySprayerCell[c.cellId].insert(c.mask);
    }
    // A set, because several strategies may pick the same tactic for the same population, and such
    // a case gets a single legend row.
    std::set<std::pair<std::string, std::string>> cases;
    // At least one of unit and cellType is 0 in every call below, so their sum in the key is
    // simply the one that applies. The same key gives the same tactic throughout the process.
    auto add = [&](const std::string& strategy, const std::string& population, int unit, int cellType) {
        const std::string tactic = TacticId(Pick(strategy + population + std::to_string(unit + cellType), kTactics));
        s.CaseTacticRows.push_back({strategy, population, tactic, int16_t(unit), int16_t(cellType)});
        cases.insert({tactic, population});
    };
    for (const char* strategy : {"UN", "UL", "UP"})
        for (int32_t mask : populations) add(strategy, modScenario::PatchMaskToList(mask), 0, 0);
    for (const char* strategy : {"MU", "GR"})
        for (const auto& [mask, unit] : byUnit) add(strategy, modScenario::PatchMaskToList(mask), unit, 0);
    // The map and its sets are sorted, so PatchCellRows comes out by sprayer cell and then by
    // mask.
    for (const auto& [cellId, masks] : bySprayerCell)
        for (int32_t mask : masks) {
            // The cell type is the cell's own number when populations share it, otherwise 0.
            // Sprayer cell 1 covers grid columns and rows 0 to 3 and so meets four blocks, with
            // masks 1, 3, 147 and 149; its type is 1.
            const int cellType = masks.size() > 1 ? cellId : 0;
            const std::string population = modScenario::PatchMaskToList(mask);
            s.PatchCellRows.push_back({int16_t(cellId), int16_t(cellType), population});
            for (const char* strategy : {"P1", "P2"}) add(strategy, population, 0, cellType);
        }
    s.CaseTacticCount = static_cast<int32_t>(s.CaseTacticRows.size());
    s.PatchCellCount = static_cast<int32_t>(s.PatchCellRows.size());

    for (const auto& [tactic, population] : cases) {
        CaseLegendRow row;
        row.TacticId = tactic;
        row.WeedPopId = population;
        // One pick from 0 to 9 sets nearly all the classes of the case, each shifted into 1 to 10
        // to match the class names in LegendRows. With k = 8 the cost classes are 9 and the escape
        // classes 1 + 11 % 10 = 2.
        const int k = Pick(tactic + population, 10);
        // The number after the T decides the class, so T10 and T20 both get 1, and T1 and T11 both
        // get 2.
        row.TacticName = int16_t(1 + std::stoi(tactic.substr(1)) % 10);
        row.TotalCost = row.HerbCost = row.HerbAI = row.PercentYieldLoss = row.NetGain = int16_t(1 + k);
        row.Escapes = row.EscapesName = row.WeedMap = int16_t(1 + (k + 3) % 10);
        // One entry per species, in the order of SpeciesMapNames. The -1 matches none of the
        // classes 1 to 10.
        row.Species = {int16_t(1 + k % 5), -1, int16_t(1 + k % 3)};
        s.CaseLegendRows.push_back(row);
    }
    s.CaseLegendCount = static_cast<int32_t>(s.CaseLegendRows.size());
    s.SpeciesMapNames = {kSpecies[0], kSpecies[1], kSpecies[2]};
    s.WeedIdCount = 3;
    s.ScenarioWeedIds = {kSpecies[0], kSpecies[1], kSpecies[2], ""};
    s.ScenarioWeedIdCount = 3;
    // Each of the 12 maps gets ten classes, and the ids run on across maps from 1 to 120. Class 3
    // spans 30 to 40 with 35 as its middle value and 6 as its last number.
    const char* maps[] = {"TacticName", "NetGain", "TotalCost", "HerbCost", "HerbAI", "PercentYieldLoss", "Escapes",
                          "EscapesName", "ABUTH",   "SETFA",     "CHEAL",    "WeedMap"};
    int16_t id = 0;
    for (const char* m : maps)
        for (int k = 1; k <= 10; ++k)
            s.LegendRows.push_back({++id, m, std::to_string(k), k * 10.0, k * 10.0 + 10, "class " + std::to_string(k),
                                    k * 10.0 + 5, int16_t(k + 3)});
    s.LegendCount = static_cast<int32_t>(s.LegendRows.size());
    for (int16_t k = 1; k <= 16; ++k) s.LegendColorRows.push_back({k, std::to_string(k), int16_t(k * 15), 40, 200});
    s.LegendColorCount = 16;
    // One row per strategy in each of the three lists, which is why their shared count below is 7.
    for (const char* strategy : kStrategies) {
        s.StrategyResultRows.push_back({strategy, "", 30, 15, 1, 2, 10, 12.5, 3, "ABUTH", 0.1, 0.2});
        s.StrategyTacticRows.push_back({strategy, "", TacticId(Pick(strategy, kTactics)), 100});
        s.StrategyEscapeRows.push_back({strategy, {0.5, 1.5, 2.5, 0}});
    }
    s.StrategyResultCount = s.StrategyTacticCount = s.StrategyEscapeCount = 7;
    std::printf("result lists: %d case tactics, %d case legends, %d patch cells, %zu populations\n",
                s.CaseTacticCount, s.CaseLegendCount, s.PatchCellCount, populations.size());
}

// With work false it stops once the lists, the grid layer and the window exist, so the difference
// between the two modes is the cost of colouring, Initialize and drawing.
bool Run(modWorkspace::WorkspaceState& state, bool work) {
    auto start = std::chrono::steady_clock::now();
    BuildLists(state);
    std::printf("lists built in %.3f s\n", Seconds(start));
    start = std::chrono::steady_clock::now();
    // Reads the Grid set that the make mode left in the same folder, so that mode has to run
    // first.
    const map::LayerOutcome grid = map::Layer::Load(modProgramFolder::ShapeFolder() / "Grid");
    if (!grid.layer) {
        std::fprintf(stderr, "%s\n", grid.message.c_str());
        return false;
    }
    std::printf("grid layer of %d cells loaded in %.3f s\n", grid.layer->RecordCount(), Seconds(start));

    frmResults window(state);
    window.resize(1200, 900);
    if (!work) return true;

    const modResultMap::ResultMapType management{"Management", modResultMap::MapKind::TacticName};
    double all = 0;
    for (const char* strategy : kStrategies) {
        start = std::chrono::steady_clock::now();
        // Works from the lists and the layer's records alone, before the window is initialized, so
        // these seven times hold no drawing.
        const modResultMap::CellColors colors = modResultMap::ComputeCellColors(state, strategy, management, grid.layer->Records());
        const double seconds = Seconds(start);
        all += seconds;
        std::printf("ComputeCellColors %s %.3f s (%zu colours)\n", strategy, seconds, colors.Colors.size());
    }
    std::printf("ComputeCellColors, all seven %.3f s\n", all);

    start = std::chrono::steady_clock::now();
    const std::string failure = window.Initialize();
    if (!failure.empty()) {
        std::fprintf(stderr, "%s\n", failure.c_str());
        return false;
    }
    std::printf("Initialize (layers, the first map's colours, tables) %.3f s\n", Seconds(start));
    // The tab is chosen, the window shown and pending events handled before the clock starts, so
    // that this work is not charged to the first map.
    window.ResultsTab->setCurrentIndex(3);
    window.show();
    QApplication::processEvents();
    // Positions in kStrategies, P1 and then UN; the printed names are right only while the combo
    // box lists the strategies in that order. Qt signals no change when the index is already
    // current, and going from 4 to 0 makes the second choice a real change.
    for (int strategy : {4, 0}) {
        start = std::chrono::steady_clock::now();
        window.StrategyMapCombo->setCurrentIndex(strategy);
        const double compute = Seconds(start);
        start = std::chrono::steady_clock::now();
        // Asks for the picture directly rather than waiting for a paint event, so the drawing can
        // be timed by itself.
        const QImage image = window.MapResults->Image();
        std::printf("%s: colours %.3f s, one drawing of %dx%d pixels %.3f s, together %.3f s\n",
                    kStrategies[strategy], compute, image.width(), image.height(), Seconds(start),
                    compute + Seconds(start));
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    modWorkspace::WorkspaceState state;
    // Must come before QApplication, which picks its platform when constructed. The final 0 keeps
    // a value already set in the environment.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    // Checked after QApplication has taken its own options out of argc and argv, so those do not
    // count as arguments.
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s make|run|base DIR\n", argv[0]);
        return 2;
    }
    const std::string mode = argv[1];
    const fs::path dir = fs::absolute(argv[2]);
    fs::create_directories(dir);
    // Set before Make or Run asks for the shape folder, and it replaces any inherited value, so
    // DIR decides where the files go.
    setenv("TESSARYN_HOME", dir.c_str(), 1);
    benchworkspace::PrintMessages();
    bool ok = false;
    // An unknown mode does no work and leaves ok false, so it exits with 1, while a wrong number
    // of arguments exits with 2.
    if (mode == "make") ok = Make(state);
    else if (mode == "run" || mode == "base") ok = Run(state, mode == "run");
    return ok ? 0 : 1;
}
