#pragma once
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QPointer>
#include <filesystem>
#include <string>
#include <vector>

#include "../shell/TessarynHome.h"
#include "TestSupport.h"
#include "platform/forms/forms.h"
#include "tessaryn/common/ShowOutcome.h"
#include "tessaryn/gis/modGrids.h"
#include "tessaryn/gis/modModel.h"
#include "tessaryn/mapedit/frmMap.h"
#include "tessaryn/gis/modMapEdit.h"
#include "tessaryn/gis/HiddenMap.h"
#include "tessaryn/workspace/modWorkspace.h"

namespace mapwindowtest {

// A program folder with one field of 10 ac drawn as a shape of 2 square map units (SizeMult 5),
// its weed map of two patches, its sprayer grid (30 by 70 ft) and its unit set of two units
// of 3 and 4 ac, each saved to its final set; the scenario window's lists show all four.
class MapWindowTest : public ::testing::Test {
protected:
    MapWindowTest() {
        modWorkspace::WorkspaceState& s = state;
        s.CurrentScenario.GridDivide = 10;
        s.CurrentScenario.PatchGridMax = 3000;
        EXPECT_TRUE(modWorkspace::AddNewField(s));
        FieldRecord& field = Field();
        field.Size = 10;
        field.SizeMult = 5;
        // 2.1 x 1 less a corner of 0.1: the sprayer cells in that corner lie off the field.
        field.Shapes.Add(std::make_shared<map::Polygon>(
            std::vector<std::vector<map::XY>>{{{0, 0}, {0, 1}, {1.6, 1}, {2.1, 0.6}, {2.1, 0}}}));

        EXPECT_TRUE(modWorkspace::AddWeedMap(s));
        WeedMapRecord& weeds = field.Weeds[0];
        weeds.Density = true;
        weeds.Shapes.Add(std::make_shared<map::Rectangle>(0.2, 0.8, 0.6, 0.4));
        weeds.Shapes.Add(std::make_shared<map::Ellipse>(1.5, 0.5, 0.4, 0.4));
        weeds.Patches.resize(3);
        weeds.WeedPatchesCount = 3;

        EXPECT_TRUE(modWorkspace::AddSprayerGrid(s));
        field.Sprayers[0].CellWidth = 30;
        field.Sprayers[0].CellLength = 70;

        EXPECT_TRUE(modWorkspace::AddManagementUnits(s));
        UnitSetRecord& units = field.Units[0];
        units.Shapes.Add(std::make_shared<map::Rectangle>(0, 1, 0.6, 0));
        units.Shapes.Add(std::make_shared<map::Rectangle>(1.2, 1, 2, 0));
        units.Polys = {{0, 0}, {3, 0}, {4, 0}};
        units.UnitsPolysCount = 3;

        EXPECT_TRUE(ShowOutcome(modModel::WritePolygonShapes(s, "Field_0", field.Shapes, 2)));
        EXPECT_TRUE(ShowOutcome(modModel::WritePolygonShapes(s, "Weed_0_0", weeds.Shapes, 3)));
        EXPECT_TRUE(ShowOutcome(modModel::WritePolygonShapes(s, "Unit_0_0", units.Shapes, 5)));
        EXPECT_TRUE(ShowOutcome(modGrids::WriteSprayerGrid(s, "Sprayer_0_0", 30, 70, 0, map::Rectangle(0, 1, 2.1, 0))));

    }
    ~MapWindowTest() override {
        forms::SetModalHandler(nullptr);
        forms::UnloadAll();
    }

    FieldRecord& Field() { return state.Fields[0]; }
    // The registry's window, loaded on first reference.
    static frmMap& Window() { return forms::Form<frmMap>(); }
    std::filesystem::path Shape(const std::string& name) const { return home_.shape() / name; }
    // The window opened in the edit type for an existing entity, shown at the size.
    frmMap& Shown(int16_t type, int width = 900, int height = 640) {
        frmMap& window = Window();
        window.setEditType(state, type, false, lists_);
        window.resize(width, height);
        window.show();
        QApplication::processEvents();
        return window;
    }

    std::vector<std::string> LayerNames() { return Window().LayerMap().LayerNames(); }
    const map::Layer& LayerNamed(const std::string& name) {
        const int index = Window().FindLayer(name);
        EXPECT_GE(index, 0) << name;
        return Window().LayerMap().LayerAt(std::max(index, 0));
    }

    shelltest::TessarynHome home_;
    modWorkspace::WorkspaceState state;
    testsupport::MessageRecorder messages_;
    ScenarioListPositions lists_{1, 1, 1, 2};
};

}  // namespace mapwindowtest
