/*
 * Runs the scenario engines with the map window standing in for the headless hidden map. The
 * fixture builds a workspace and installs what frmMap::Hidden() gives; the engines reach it
 * through HiddenMap::InUse(), while the tests look at the same layers through
 * forms::Form<frmMap>(). Using the hidden map loads the window without showing it, and loads it
 * again after it has been closed.
 */
#include <gtest/gtest.h>

#include <QApplication>

#include "../shell/ScenarioWorkspace.h"
#include "../shell/TessarynHome.h"
#include "TestSupport.h"
#include "platform/forms/forms.h"
#include "tessaryn/mapedit/frmMap.h"
#include "tessaryn/shell/HiddenMap.h"
#include "tessaryn/shell/modOptions.h"
#include "tessaryn/shell/modScenario.h"

namespace {

// The map window installed as the engines' hidden map on the scenario tests' workspace.
class MapWindowAsHiddenMap : public ::testing::Test {
protected:
    void SetUp() override {
        scenariotest::ResetHiddenMap();
        scenariotest::BuildWorkspace();
        HiddenMap::Install(&frmMap::Hidden());
    }
    void TearDown() override {
        // The hidden map is reset before the forms are unloaded, so that InUse() is not left
        // leading to a window that is going away.
        scenariotest::ResetHiddenMap();
        forms::UnloadAll();
    }

    shelltest::TessarynHome home_;
    testsupport::MessageRecorder boxes_;
};

TEST_F(MapWindowAsHiddenMap, TheEnginesLoadFindAndCollectOnTheWindowsMap) {
    HiddenMap& hidden = HiddenMap::InUse();
    ASSERT_TRUE(hidden.setEditType(HiddenMap::EditTypeHidden, true).ok);
    ASSERT_TRUE(forms::IsLoaded<frmMap>());
    frmMap& window = forms::Form<frmMap>();
    EXPECT_FALSE(window.isVisible()) << "loaded without being shown";
    EXPECT_EQ(&hidden.mapMain(), &window.LayerMap());
    EXPECT_EQ(window.LayerMap().LayerNames(), (std::vector<std::string>{"Sprayer", "Unit", "Weed", "Field"}));
    // Indexes count from 0 at the front of the list, so Weed, third of the four names, is 2. A
    // newly loaded layer goes in at 0, as Grid shows below.
    EXPECT_EQ(hidden.FindLayer("Weed"), 2);
    ASSERT_NE(hidden.LayerAt(hidden.FindLayer("Field")), nullptr);
    EXPECT_EQ(hidden.LayerAt(hidden.FindLayer("Field"))->RecordCount(), 1);

    ShapeCollection patches;
    modModel::CollectLayerShapes(patches, "Weed", hidden.mapMain());
    EXPECT_EQ(patches.Count(), 3);

    ASSERT_TRUE(hidden.LoadLayer(10, "Grid", "Field_0", 2, 8, 2, 0xFF00, true, true).ok);
    EXPECT_EQ(window.FindLayer("Grid"), 0);
    hidden.RemoveLayer("Grid");
    EXPECT_EQ(window.FindLayer("Grid"), -1);

    // Delete Data empties the window's map before it deletes the files.
    ASSERT_TRUE(modOptions::DeleteData().ok);
    EXPECT_EQ(window.LayerMap().LayerCount(), 0);
    EXPECT_FALSE(window.g_searchSet);
    EXPECT_TRUE(boxes_.calls().empty()) << boxes_.last();
}

TEST_F(MapWindowAsHiddenMap, AnUnloadedWindowIsLoadedAgainByTheNextUse) {
    forms::Form<frmMap>().setEditType(3, false);
    forms::SetModalHandler([](QWidget& shown) {
        shown.findChild<QAction*>("Cancel")->trigger();
        return 0;
    });
    frmMap::ShowEditor(nullptr);
    // The handler outlives the lambda's use here, so it is taken out before anything else can be
    // shown modally.
    forms::SetModalHandler(nullptr);
    QApplication::processEvents();
    ASSERT_FALSE(forms::IsLoaded<frmMap>());

    ASSERT_TRUE(HiddenMap::InUse().setEditType(HiddenMap::EditTypeHidden, true).ok);
    EXPECT_EQ(forms::Form<frmMap>().LayerMap().LayerCount(), 4);
}

// The scenario database comes out the same whether the layers lie on the window's map or on
// the headless one.
TEST_F(MapWindowAsHiddenMap, ScenarioWritingGivesWhatItGivesOnTheHeadlessMap) {
    const std::filesystem::path database = modScenario::RunDatabasePath();
    // Ordering by rowid makes the order of writing part of the comparison, and WtArea is compared
    // as text with 12 decimals.
    const std::string query =
        "SELECT Strategyid, Polygonid, printf('%.12f', WtArea), MUid, CellId, Weedpopid FROM UserWeedPolygons "
        "ORDER BY rowid; SELECT * FROM UserWeedPolygonPatches ORDER BY rowid; SELECT * FROM UserGrowerMgt";

    ASSERT_TRUE(modScenario::SaveScenario()) << boxes_.last();
    EXPECT_EQ(forms::Form<frmMap>().LayerMap().LayerCount(), 0) << "emptied at the end";
    const std::string onWindow = testsupport::Sqlite3(database, query);

    HiddenMap::Install(nullptr);
    ASSERT_TRUE(modScenario::SaveScenario()) << boxes_.last();
    EXPECT_EQ(testsupport::Sqlite3(database, query), onWindow);
    // Two empty results would also be equal; finding a written row proves that the comparison had
    // something to compare.
    EXPECT_NE(onWindow.find("PA|"), std::string::npos) << onWindow;
    EXPECT_TRUE(boxes_.calls().empty()) << boxes_.last();
}

}  // namespace
