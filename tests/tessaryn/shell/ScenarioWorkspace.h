#pragma once
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>

#include "platform/map/Shape.h"
#include "tessaryn/common/ShowOutcome.h"
#include "tessaryn/gis/modGrids.h"
#include "tessaryn/gis/modModel.h"
#include "tessaryn/gis/HiddenMap.h"
#include "tessaryn/storage/modDatabase.h"
#include "tessaryn/storage/modINI.h"
#include "tessaryn/workspace/modWorkspace.h"

// A small workspace to evaluate, in map units of one foot: field 0, a rectangle from (0.5, 0.5)
// to (59.5, 39.5) said to be 2400 ft² in size; its second weed map (index 1, the chosen one)
// of three rectangular patches; a sprayer grid 20 ft wide with rows of 30 ft; a unit set of
// two units with grower tactics. The model grid of 10 ft cells then holds under the field the
// 24 cells with corners at x = 0, 10, ..., 50 and y = 0, 10, 20, 30.
namespace scenariotest {

inline map::ShapePtr Box(double left, double bottom, double right, double top) {
    return std::make_shared<map::Rectangle>(left, top, right, bottom);
}

inline SpeciesEntry Species(int16_t index, double value) {
    SpeciesEntry entry;
    entry.WeedIndex = index;
    entry.Value = value;
    return entry;
}

// The model's reference lists and the scenario being edited.
inline void SetModel(modWorkspace::WorkspaceState& s) {
    s.ModelRows = {ModelRecord{3, "Demo corn", "tsim", "TessarynDemoCorn", "CORN", "P1", {}, {}, {}, {}, {}, {}, {}}};
    s.ModelCount = 1;
    s.SelectedModel = 0;
    s.WeedSpeciesList = {{"Velvetleaf", "ABUTH", "VL"}, {"Giant foxtail", "SETFA", "GF"},
                         {"Common lambsquarters", "CHEAL", "CL"}};
    s.WeedSpeciesCount = 3;
    s.TacticTable = {{1, "T01", "Pre only", false}, {2, "T02", "Post only", false}, {3, "T03", "Pre and post", false}};
    s.TacticTableCount = 3;

    ScenarioParams& scenario = s.CurrentScenario;
    scenario.CropHybridId = "H12";
    scenario.PlantingDate = std::chrono::year{2024} / 5 / 1;
    scenario.WeedFreeYield = 180;
    scenario.CropSellingPrice = 2.5;
    scenario.POSTSprayRate = 10;
    scenario.POSTCost = 15.25;
    scenario.PRECost = 12;
    scenario.PPICost = 0.5;
    scenario.SiteSpecificCost = 3.75;
    scenario.ScenarioName = "Field \"A\" 'east'";
    scenario.Tactics = false;
    scenario.ScenarioTactics = s.TacticTable;
    scenario.ScenarioTactics[0].Selected = true;
    scenario.ScenarioTactics[2].Selected = true;
    scenario.TacticCount = 3;
    scenario.PatchGridMax = 4356;
    scenario.GridDivide = 10;
}

// Adds the field, its weed maps, sprayer grid and unit set to the workspace and writes their
// sets to Shape as the map window saves them. Species 1 and 2 and tactics 0 to 2 must be on
// the model's lists.
inline void AddFieldAndSets(modWorkspace::WorkspaceState& s) {
    ASSERT_TRUE(modWorkspace::AddNewField(s));
    FieldRecord& field = s.Fields[0];
    field.Size = 2400.0 / 43560;
    field.SizeMult = 1.0 / 43560;
    field.PctOM = 2.5;
    field.SoilTexture_Selected = 2;
    field.Shapes.Add(Box(0.5, 0.5, 59.5, 39.5));
    ASSERT_TRUE(ShowOutcome(modModel::WritePolygonShapes(s, "Field_0", field.Shapes, modModel::EditTypeField)));

    // The first weed map is there only so that the second has index 1.
    ASSERT_TRUE(modWorkspace::AddWeedMap(s));
    ASSERT_TRUE(ShowOutcome(modModel::WritePolygonShapes(s, "Weed_0_0", field.Weeds[0].Shapes, modModel::EditTypeWeedMap)));
    ASSERT_TRUE(modWorkspace::AddWeedMap(s));
    WeedMapRecord& weeds = field.Weeds[1];
    weeds.Density = true;
    // Patch 2 over the cells at x 0 and 10, y 0 and 10; patch 3 over (30, 20) and (40, 20);
    // patch 4 over (10, 0), (20, 0) and (30, 0).
    weeds.Shapes.Add(Box(1, 1, 19, 19));
    weeds.Shapes.Add(Box(31, 21, 49, 29));
    weeds.Shapes.Add(Box(15, 5, 35, 8));
    weeds.Patches.resize(4);
    weeds.Patches[0].Weed1 = Species(1, 25);
    weeds.Patches[0].Weed6 = Species(2, 1.5);
    weeds.Patches[2].Weed1 = Species(2, 10);
    weeds.Patches[2].Weed3 = Species(1, 0.5);
    weeds.WeedPatchesCount = 4;
    ASSERT_TRUE(ShowOutcome(modModel::WritePolygonShapes(s, "Weed_0_1", weeds.Shapes, modModel::EditTypeWeedMap)));

    ASSERT_TRUE(modWorkspace::AddSprayerGrid(s));
    field.Sprayers[0].CellWidth = 20;
    field.Sprayers[0].CellLength = 30;
    ASSERT_TRUE(ShowOutcome(modGrids::WriteSprayerGrid(s, "Sprayer_0_0", 20, 30, 0, map::Rectangle(0.5, 39.5, 59.5, 0.5))));

    // Unit 2 over the cells at x 0 and 10; unit 3 over x 40 and 50, y 0 and 10.
    ASSERT_TRUE(modWorkspace::AddManagementUnits(s));
    UnitSetRecord& units = field.Units[0];
    units.UseTactics = true;
    units.Shapes.Add(Box(1, 1, 19, 39));
    units.Shapes.Add(Box(41, 1, 59, 19));
    units.Polys = {{2400.0 / 43560 - 0.02, 2}, {0.01, 0}, {0.01, 1}};
    units.UnitsPolysCount = 3;
    ASSERT_TRUE(ShowOutcome(modModel::WritePolygonShapes(s, "Unit_0_0", units.Shapes, modModel::EditTypeUnitSet)));
}

// The list positions the workspace's stored selections give, as the scenario window shows them.
inline ScenarioListPositions StoredLists(const modWorkspace::WorkspaceState& s) {
    return ScenarioListPositions::FromSelections(s);
}

// The model's lists of SetModel, and the workspace on them.
inline void BuildWorkspace(modWorkspace::WorkspaceState& s) {
    SetModel(s);
    AddFieldAndSets(s);
}

// A demo model as the program selects it (the first, corn, unless another is given), and the
// small workspace of the scenario tests on its lists: the whole field with redstem broadleaf and
// bristle grass, two weed patches, a 20 by 30 ft sprayer grid over 24 grid cells of 10 ft and,
// with units, two management units with grower tactics. In pressure mode its species carry
// pressure classes. Written to the workspace file, which the program reads at its start.
inline void WriteDemoWorkspace(bool density, bool units, int16_t model = 0) {
    modWorkspace::WorkspaceState s;
    ASSERT_TRUE(ShowOutcome(modDatabase::OpenGeneralDatabase(s)));
    ShowOutcome(modDatabase::SelectModel(s, model));
    ASSERT_EQ(s.WeedSpeciesList[1].WeedId, "RSB");
    ASSERT_EQ(s.WeedSpeciesList[2].WeedId, "BRG");
    s.CurrentScenario.GridDivide = 10;
    s.CurrentScenario.PatchGridMax = 4356;
    s.CurrentScenario.ScenarioName = "Demo end to end";
    scenariotest::AddFieldAndSets(s);
    FieldRecord& field = s.Fields[0];
    if (!density) {
        WeedMapRecord& weeds = field.Weeds[1];
        weeds.Density = false;
        for (auto [slot, pressure] : {std::pair{&weeds.Patches[0].Weed1, 3}, {&weeds.Patches[0].Weed6, 1},
                                      {&weeds.Patches[2].Weed1, 2}, {&weeds.Patches[2].Weed3, 1}}) {
            slot->Pressure = static_cast<int16_t>(pressure);
            slot->Value = pressure;
        }
    }
    if (!units) {
        field.Units.clear();
        field.Units_Count = 0;
        field.Units_Selected = -1;
    }
    ASSERT_TRUE(modINI::WriteINI(s, false).ok);
}

}  // namespace scenariotest
