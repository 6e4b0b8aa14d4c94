#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "platform/db/db.h"
#include "platform/map/Shape.h"
#include "tessaryn/common/ShowOutcome.h"
#include "tessaryn/gis/PolygonSetWriter.h"
#include "tessaryn/gis/modGrids.h"
#include "tessaryn/gis/modModel.h"
#include "tessaryn/workspace/ShapeCollection.h"
#include "tessaryn/workspace/modProgramFolder.h"
#include "tessaryn/storage/modScenario.h"
#include "tessaryn/workspace/modWorkspace.h"
#include "tests/tessaryn/shell/TessarynHome.h"

// The results of a small evaluation in a temporary program folder, in map units of a foot:
//
// - working shapefiles: the field "Field" (0,0)-(60,40); the weed map "Weed" with patch 2 over
//   (0,0)-(20,20) and patch 3 over (40,20)-(60,40); the unit set "Unit" with unit 2 over
//   (0,0)-(30,40); the sprayer grid "Sprayer" of three cells 20 ft wide, CellId 1 to 3 from the
//   left; the model grid "Grid" of 10 ft cells column by column, bottom to top, without the cell
//   at (50,0) (so the field shows there under a whole-field strategy). A cell's weed population
//   is "1,2" under patch 2, "1,3" under patch 3, else "1"; its unit 2 left of x = 30, else 1.
// - result tables in a fresh copy of the scenario template: strategies UN, UL, MU, GR, P1 and UP
//   (P2 did not run); UL has no case for "1,3"; P1 chooses per cell type: sprayer cells 1 and 3
//   hold two populations (cell types 1 and 3), cell 2 one (type 0), and population "1" gets
//   T01, T02 and T03 in them.
// - the reference lists of the demo corn model (strategies, pressure classes, species, tactics).
//
// Load() reads the tables back with LoadScenarioResults.
namespace resultstest {

using map::XY;

inline map::ShapePtr Box(double left, double bottom, double right, double top) {
    return std::make_shared<map::Rectangle>(left, top, right, bottom);
}

inline std::shared_ptr<const map::Polygon> Square(double left, double bottom, double side) {
    return std::make_shared<map::Polygon>(std::vector<std::vector<XY>>{
        {{left, bottom}, {left, bottom + side}, {left + side, bottom + side}, {left + side, bottom}}});
}

struct Cell {
    double left = 0, bottom = 0, side = 10;
    int32_t patchBits = 1;
    int16_t unit = 1;
    int16_t cellId = 1;
};

// Cells as the grid intersection writes them: table Id, CellId, MUid, PatchId.
inline void WriteCells(const std::string& name, const std::vector<Cell>& cells) {
    PolygonSetWriter writer(modProgramFolder::ShapeFolder() / name);
    CDBaseRecordSet& table = writer.Table();
    ASSERT_TRUE(table.AddField("Id", 'N', 8, 0) && table.AddField("CellId", 'N', 5, 0) &&
                table.AddField("MUid", 'N', 3, 0) && table.AddField("PatchId", 'N', 10, 0));
    ASSERT_TRUE(writer.Create()) << writer.Error();
    int32_t count = 0;
    std::string fault;
    for (const Cell& c : cells)
        ASSERT_TRUE(modGrids::AddCellRecord(writer.Polygons(), count, table, *Square(c.left, c.bottom, c.side),
                                            count + 1, c.patchBits, c.unit, c.cellId, fault))
            << fault;
    ASSERT_TRUE(writer.Commit()) << writer.Error();
}

// The grid cell at (x, y): its patch mask, unit and sprayer cell.
inline Cell GridCell(double x, double y) {
    Cell cell{x, y, 10, 1, int16_t(x < 30 ? 2 : 1), int16_t(1 + static_cast<int>(x) / 20)};
    if (x < 20 && y < 20) cell.patchBits |= 2;
    if (x >= 40 && y >= 20) cell.patchBits |= 4;
    return cell;
}

// The working shapefiles of the evaluation into Shape; needs a current field.
inline void WriteWorkingShapefiles(const modWorkspace::WorkspaceState& state) {
    ShapeCollection field, weeds, units;
    field.Add(Box(0, 0, 60, 40));
    weeds.Add(Box(0, 0, 20, 20));
    weeds.Add(Box(40, 20, 60, 40));
    units.Add(Box(0, 0, 30, 40));
    ASSERT_TRUE(ShowOutcome(modModel::WritePolygonShapes(state, "Field", field, modModel::EditTypeField)));
    ASSERT_TRUE(ShowOutcome(modModel::WritePolygonShapes(state, "Weed", weeds, modModel::EditTypeWeedMap)));
    ASSERT_TRUE(ShowOutcome(modModel::WritePolygonShapes(state, "Unit", units, modModel::EditTypeUnitSet)));
    WriteCells("Sprayer", {{0, 0, 20, 1, 1, 1}, {20, 0, 20, 1, 1, 2}, {40, 0, 20, 1, 1, 3}, {0, 20, 20, 1, 1, 1},
                           {20, 20, 20, 1, 1, 2}, {40, 20, 20, 1, 1, 3}});
    std::vector<Cell> cells;
    for (int x = 0; x < 60; x += 10)
        for (int y = 0; y < 40; y += 10)
            if (!(x == 50 && y == 0)) cells.push_back(GridCell(x, y));
    WriteCells("Grid", cells);
}

struct Options {
    bool densities = true;  // WeedMeasure "D"; else "P"
    bool units = true;      // HasMgtUnits
    bool grower = true;     // DoGrMgt
};

const char* const kCaseLegendTable =
    "CREATE TABLE ResOptimalCaseLegend (TacticId TEXT, WeedPopId TEXT, TacticName INTEGER, NetGain INTEGER, "
    "TotalCost INTEGER, HerbCost INTEGER, HerbAI INTEGER, PercentYieldLoss INTEGER, Escapes INTEGER, "
    "EscapesName INTEGER, ABUTH INTEGER, SETFA INTEGER, WeedMap INTEGER)";

class ResultsFixture {
public:
    explicit ResultsFixture(Options options = {}) : options_(options) {
        SetReferenceLists();
        // The areas written with the shapes take their scale from the current field.
        EXPECT_TRUE(modWorkspace::AddNewField(state_));
        state_.Fields[0].SizeMult = 1.0 / 43560;
        WriteWorkingShapefiles(state_);
        WriteResults();
    }

    const shelltest::TessarynHome& Home() const { return home_; }
    std::filesystem::path Database() const { return home_.data() / "TessarynScenario.mdb"; }

    // Runs statements on the scenario database (changes to the results before loading).
    void Execute(const std::vector<std::string>& statements, const db::Params& params = {}) {
        db::Connection c;
        c.Open(Database());
        for (const std::string& sql : statements) c.Execute(sql, params);
    }
    bool Load() { return ShowOutcome(modScenario::LoadScenarioResults(state_)); }
    // The workspace the results are loaded into.
    modWorkspace::WorkspaceState& Workspace() { return state_; }

    // The colour of a colour number of the shipped template, 0x00BBGGRR.
    static uint32_t ShippedColor(int number) {
        static const int rgb[16][3] = {{0, 104, 55},    {26, 133, 64},   {64, 160, 74},   {102, 189, 99},
                                       {145, 207, 96},  {185, 224, 116}, {217, 239, 139}, {242, 250, 174},
                                       {254, 236, 159}, {254, 217, 118}, {253, 174, 97},  {244, 130, 72},
                                       {231, 84, 55},   {215, 48, 39},   {179, 24, 43},   {140, 0, 38}};
        const int* c = rgb[number - 1];
        return static_cast<uint32_t>(c[0] + c[1] * 256 + c[2] * 65536);
    }

private:
    void SetReferenceLists() {
        modWorkspace::WorkspaceState& s = state_;
        s.ModelRows = {ModelRecord{3, "Demo corn", "tsim", "TessarynDemoCorn", "CORN", "P1", "plants/m2", {}, {}, {},
                                   {}, {}, {}}};
        s.ModelCount = 1;
        s.SelectedModel = 0;
        s.DecisionTypeList = {{"Uniform", "UN"},
                              {"Ultimate", "UL"},
                              {"Management Units", "MU"},
                              {"Grower", "GR"},
                              {"Patch Spraying One Tactic", "P1"},
                              {"Patch Spraying Two Tactics", "P2"},
                              {"Uniform Patch Tactic", "UP"}};
        s.DecisionTypeCount = 7;
        s.PressureClassList = {{"No Weeds", "0", "None", 0, 0}, {"Low", "1", "Low", 3, 5},
                               {"Moderate", "2", "Mod", 10, 15}, {"High", "3", "High", 25, 40},
                               {"Very High", "4", "VHigh", 60, 1e9}};
        s.PressureClassCount = 5;
        s.WeedSpeciesList = {{"None", "NoWds", "-"}, {"Velvetleaf", "ABUTH", "VL"}, {"Giant foxtail", "SETFA", "GF"}};
        s.WeedSpeciesCount = 3;
        s.TacticTable = {{1, "T01", "Pre only", false}, {2, "T02", "Post only", false}, {3, "T03", "Pre and post", false}};
        s.TacticTableCount = 3;
    }

    void WriteResults() {
        std::filesystem::copy_file(home_.data() / modScenario::ScenarioTemplateName, Database());
        db::Connection c;
        c.Open(Database());
        c.Execute("INSERT INTO UserScenario VALUES ('3','CORN','P1',?,1,0.055,2,3.25,'H12','2024-05-01',180,2.5,10,"
                  "15.25,12,0.5,3.75,'A',?,?,'North field',4356,10)",
                  {options_.densities ? "D" : "P", options_.grower ? 1 : 0, options_.units ? 1 : 0});
        const char* strategy =
            "INSERT INTO ResOptimalStrategy (Id, strategyid, TacticName, Margin, TotalCost, HerbCost, HerbAI, "
            "PercentYieldLoss, PercentNotTrt, NetGain, EscapesDensity, EscapesCload, Escapes, EscapesName) VALUES "
            "(?, ?, '', 1, 30, ?, ?, ?, ?, ?, 0.1, 0.2, ?, 'ABUTH')";
        c.Execute(strategy, {1, "UN", 15, 1, 2, 0, 0, 3.25});
        c.Execute(strategy, {2, "UL", 10.5, 0.5, 1.5, 40, 12.5, 2});
        c.Execute(strategy, {3, "MU", 12, 0.75, 1.75, 25, -0.25, 2.5});
        c.Execute(strategy, {4, "GR", 14, 1.25, 2.25, 0, -1.5, 4});
        c.Execute(strategy, {5, "P1", 9.125, 0.4, 1, 30, 14, 1.5});
        c.Execute(strategy, {6, "UP", 16, 1.5, 3, 0, -2, 7});
        const char* tactics[][3] = {{"UN", "T01", "100"}, {"UL", "T01", "60"}, {"UL", "T02", "40"},
                                    {"MU", "T01", "50"},  {"MU", "T03", "25"}, {"MU", "T02", "25"},
                                    {"GR", "T02", "100"}, {"P1", "T01", "30"}, {"P1", "T02", "40"},
                                    {"P1", "T03", "30"},  {"UP", "T03", "100"}};
        for (const auto& t : tactics)
            c.Execute("INSERT INTO ResOptimalStrategyTactics VALUES (?, ?, '', ?)", {t[0], t[1], std::stod(t[2])});
        c.Execute("ALTER TABLE ResOptimalStrategyEsc ADD COLUMN ABUTH REAL");
        c.Execute("ALTER TABLE ResOptimalStrategyEsc ADD COLUMN SETFA REAL");
        const char* escapes[][3] = {{"UN", "1.5", "2"}, {"UL", "0.5", "1"}, {"MU", "1", "1.25"},
                                    {"GR", "2", "3"},   {"P1", "0.25", "4"}, {"UP", "3", "0"}};
        for (const auto& e : escapes)
            c.Execute("INSERT INTO ResOptimalStrategyEsc VALUES (?, ?, ?)", {e[0], std::stod(e[1]), std::stod(e[2])});

        c.Execute(kCaseLegendTable);
        const char* populations[] = {"1", "1,2", "1,3"};
        for (int t = 1; t <= 3; ++t)
            for (int p = 0; p < 3; ++p)
                c.Execute("INSERT INTO ResOptimalCaseLegend VALUES (?, ?, ?, ?, 1, 1, 1, 1, 1, 1, ?, 1, ?)",
                          {"T0" + std::to_string(t), populations[p], t, 1 + (t + p) % 2,
                           p == 0 ? db::Value() : db::Value(p), p + 1});
        struct CaseTactic {
            const char *strategy, *population, *tactic;
            int unit, cellType;
        };
        const CaseTactic cases[] = {
            {"UN", "1", "T01", 0, 0},   {"UN", "1,2", "T01", 0, 0}, {"UN", "1,3", "T01", 0, 0},
            {"UL", "1", "T01", 0, 0},   {"UL", "1,2", "T02", 0, 0}, {"MU", "1", "T01", 2, 0},
            {"MU", "1", "T03", 1, 0},   {"MU", "1,2", "T02", 2, 0}, {"MU", "1,3", "T02", 1, 0},
            {"GR", "1", "T02", 2, 0},   {"GR", "1", "T02", 1, 0},   {"GR", "1,2", "T02", 2, 0},
            {"GR", "1,3", "T02", 1, 0}, {"P1", "1", "T01", 0, 1},   {"P1", "1", "T02", 0, 0},
            {"P1", "1", "T03", 0, 3},   {"P1", "1,2", "T02", 0, 1}, {"P1", "1,3", "T03", 0, 3},
            {"UP", "1", "T03", 0, 0},   {"UP", "1,2", "T03", 0, 0}, {"UP", "1,3", "T03", 0, 0}};
        for (const CaseTactic& k : cases)
            c.Execute("INSERT INTO ResOptimalCaseTactics VALUES (?, ?, ?, 0.1, ?, ?)",
                      {k.strategy, k.population, k.tactic, k.unit, k.cellType});
        const char* patchPolygons[][3] = {{"1", "1,2", "1"}, {"1", "1", "1"}, {"2", "1", "0"}, {"3", "1", "3"},
                                          {"3", "1,3", "3"}};
        int polygon = 0;
        for (const auto& p : patchPolygons)
            c.Execute("INSERT INTO UserWeedPolygons VALUES ('PA', ?, 0.2, 1, ?, ?, ?)",
                      {++polygon, std::stoi(p[0]), p[1], std::stoi(p[2])});

        struct Legend {
            const char* map;
            int classId;
            const char* label;
            int color;
        };
        const Legend legends[] = {
            {"TacticName", 1, "Pre only", 1},        {"TacticName", 2, "Post only", 6},
            {"TacticName", 3, "Pre and post", 11},   {"NetGain", 1, "-5.00  -  0.00", 16},
            {"NetGain", 2, "0.00  -  5.00", 2},      {"TotalCost", 1, "30.00", 8},
            {"HerbCost", 1, "15.00", 8},             {"HerbAI", 1, "1.00", 8},
            {"PercentYieldLoss", 1, "2.00", 8},      {"Escapes", 1, "3.25", 8},
            {"EscapesName", 1, "ABUTH", 8},          {"ABUTH", 1, "No Weeds", 100},
            {"ABUTH", 2, "1.00  -  5.00", 4},        {"SETFA", 1, "0.00", 9},
            {"WeedMap", 1, "1", 2},                  {"WeedMap", 2, "1,2", 7},
            {"WeedMap", 3, "1,3", 12}};
        for (const Legend& l : legends)
            c.Execute("INSERT INTO Legends (map, classid, class_Lower, Class_Upper, Class_Label, Class_Value, "
                      "Class_LegColorNo) VALUES (?, ?, 0, 1, ?, 0.5, ?)",
                      {l.map, l.classId, l.label, l.color});
    }

    Options options_;
    shelltest::TessarynHome home_;
    modWorkspace::WorkspaceState state_;
};

}  // namespace resultstest
