/*
 * Exercises the hidden map on a workspace built by BuildWorkspace. Stored selections are turned
 * into list positions, LayersToLoad picks layers from those and an edit type, and a HeadlessMap
 * loads them bottom layer first. The resulting stack is then read back from the top down and
 * compared with the expected layers. Separate tests cover the data behind the layers, loads that
 * fail on missing files, and finding and removing layers by name. Failures are expected in the
 * returned MapOutcome, with no message box raised.
 */
#include "tessaryn/gis/HiddenMap.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/tessaryn/shell/ScenarioWorkspace.h"
#include "tests/tessaryn/shell/TessarynHome.h"
#include "TestSupport.h"

namespace {

namespace fs = std::filesystem;

// The values of a layer that the tests compare, copied out so that a whole stack can be checked
// with one EXPECT_EQ.
struct LayerSeen {
    std::string name;
    int tag;
    int symbolType;
    int style;
    int size;
    uint32_t color;
    bool visible;
    bool operator==(const LayerSeen&) const = default;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// LayerSeen. The stream goes back to decimal after the colour, or later numbers would print in
// hex.
void PrintTo(const LayerSeen& l, std::ostream* os) {
    *os << l.name << " tag " << l.tag << " symbol " << l.symbolType << "/" << l.style << "/" << l.size << " colour "
        << std::hex << l.color << std::dec << (l.visible ? " visible" : " hidden");
}

// The layers from the top down.
std::vector<LayerSeen> Layers(map::Map& mapMain) {
    std::vector<LayerSeen> seen;
    for (int i = 0; i < mapMain.LayerCount(); ++i) {
        const map::Layer& l = mapMain.LayerAt(i);
        // The outline is the same for every layer, so it is checked here instead of being a member
        // of LayerSeen.
        EXPECT_TRUE(l.symbol.Outline);
        EXPECT_EQ(l.symbol.OutlineColor, 0u);
        seen.push_back({l.name, l.tag, l.symbol.SymbolType, l.symbol.Style, l.symbol.Size, l.symbol.Color, l.visible});
    }
    return seen;
}

const LayerSeen kBlank{"blank", 1, 1, 1, 0, 0xFFFFFF, true};
const LayerSeen kField{"Field", 2, 2, 8, 3, 0x008000, true};
const LayerSeen kWeed{"Weed", 3, 2, 8, 2, 0x008000, true};
// The one expected layer that is loaded but switched off.
const LayerSeen kSprayer{"Sprayer", 4, 2, 1, 2, 0, false};
const LayerSeen kUnit{"Unit", 5, 2, 6, 2, 0x804000, true};

class HiddenMapTest : public ::testing::Test {
protected:
    void SetUp() override {
        scenariotest::BuildWorkspace(state);
    }

    // Declared first, so it is destroyed last and outlives the recorder and the workspace.
    shelltest::TessarynHome home_;
    testsupport::MessageRecorder boxes_;
    modWorkspace::WorkspaceState state;
};

TEST_F(HiddenMapTest, TheListPositionsOfTheStoredSelections) {
    modWorkspace::WorkspaceState& s = state;
    FieldRecord& field = s.Fields[0];
    struct Case {
        int16_t currentField, weeds, sprayers, units;
        ScenarioListPositions expected;
    };
    // Field, weed and sprayer positions are the stored index plus one, as 0 stands for a new
    // entry: weed map 1 is at position 2. Unit sets are shifted by two, because position 1 means
    // no unit set: -2 gives 0, -1 gives 1 and 0 gives 2.
    const Case cases[] = {
        {0, 1, 0, 0, {1, 2, 1, 2}},
        {0, -1, -1, -1, {1, 0, 0, 1}},
        {0, 0, 0, -2, {1, 1, 1, 0}},
        // "<New>" in the field list: the other lists show nothing of a field.
        {-1, 1, 0, 0, {0, -1, -1, -1}},
    };
    for (const Case& c : cases) {
        s.CurrentField = c.currentField;
        field.Weeds_Selected = c.weeds;
        field.Sprayers_Selected = c.sprayers;
        field.Units_Selected = c.units;
        const ScenarioListPositions p = ScenarioListPositions::FromSelections(s);
        EXPECT_EQ(std::vector<int>({p.FieldCombo, p.WeedCombo, p.SprayerCombo, p.UnitsCombo}),
                  std::vector<int>({c.expected.FieldCombo, c.expected.WeedCombo, c.expected.SprayerCombo,
                                    c.expected.UnitsCombo}))
            << c.currentField << " " << c.weeds << " " << c.sprayers << " " << c.units;
    }
    // An empty workspace: CurrentField stays 0 with no field counted, so no field is chosen.
    s.Fields_Count = 0;
    s.CurrentField = 0;
    // Without the check against the count, index 0 would give position 1.
    EXPECT_EQ(ScenarioListPositions::FromSelections(s).FieldCombo, 0);
}

TEST_F(HiddenMapTest, LoadLayersTakesWhatTheEditTypeNeedsAsTheListsChooseIt) {
    struct Case {
        const char* name;
        int16_t editType;
        ScenarioListPositions lists;
        std::vector<LayerSeen> expected;  // from the top down
    };
    // A field position of 0 or -1 yields the blank layer alone, whatever the other lists choose.
    // Edit types 2 to 5 add field, weed map, sprayer grid and unit set in turn; the unit set goes
    // beneath the sprayer grid, not on top.
    const Case cases[] = {
        {"field at <New>", 99, {0, 2, 1, 2}, {kBlank}},
        {"field list without selection", 99, {-1, 2, 1, 2}, {kBlank}},
        {"field", 2, {1, 2, 1, 2}, {kField}},
        {"weed map", 3, {1, 2, 1, 2}, {kWeed, kField}},
        {"sprayer grid", 4, {1, 2, 1, 2}, {kSprayer, kWeed, kField}},
        {"unit set", 5, {1, 2, 1, 2}, {kSprayer, kUnit, kWeed, kField}},
        {"hidden use", 99, {1, 2, 1, 2}, {kSprayer, kUnit, kWeed, kField}},
        {"hidden use, no unit set", 99, {1, 2, 1, 1}, {kSprayer, kWeed, kField}},
        {"hidden use, new unit set", 99, {1, 2, 1, 0}, {kSprayer, kWeed, kField}},
        {"hidden use, new weed map and sprayer grid", 99, {1, 0, 0, 2}, {kUnit, kField}},
    };
    // One map serves all cases, so layers left over from the case before would also show up as a
    // mismatch.
    HeadlessMap hidden;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto layers = modMapLayers::LayersToLoad(c.editType, c.lists, state);
        const MapOutcome outcome = hidden.LoadLayers(layers);
        EXPECT_TRUE(outcome.ok) << outcome.message;
        EXPECT_EQ(Layers(hidden.mapMain()), c.expected);
        // Loading again starts afresh.
        ASSERT_TRUE(hidden.LoadLayers(layers).ok);
        EXPECT_EQ(Layers(hidden.mapMain()), c.expected);
    }
    EXPECT_TRUE(boxes_.calls().empty()) << boxes_.last();
}

// The layers of the stored selections, as scenario writing loads them.
MapOutcome LoadStoredSelections(const modWorkspace::WorkspaceState& s, HiddenMap& hidden) {
    return hidden.LoadLayers(
        modMapLayers::LayersToLoad(HiddenMap::EditTypeHidden, ScenarioListPositions::FromSelections(s), s));
}

TEST_F(HiddenMapTest, TheSetsOfTheStoredSelectionsAreLoadedWithTheirRecords) {
    HeadlessMap hidden;
    ASSERT_TRUE(LoadStoredSelections(state, hidden).ok);
    const map::Layer* weeds = hidden.LayerAt(hidden.FindLayer("Weed"));
    ASSERT_TRUE(weeds);
    EXPECT_EQ(weeds->RecordCount(), 3);
    const map::Layer* field = hidden.LayerAt(hidden.FindLayer("Field"));
    ASSERT_TRUE(field);
    const map::Rectangle extent = field->Extent();
    // Halves are exact in binary, so the doubles can be compared without a tolerance.
    EXPECT_EQ(std::vector<double>({extent.Left(), extent.Bottom(), extent.Right(), extent.Top()}),
              std::vector<double>({0.5, 0.5, 59.5, 39.5}));
    // The stack has four layers, so -1 and 4 are the nearest positions outside it. FindLayer
    // returns -1 for an unknown name, which makes the nested lookups above end in a null pointer.
    EXPECT_EQ(hidden.LayerAt(-1), nullptr);
    EXPECT_EQ(hidden.LayerAt(4), nullptr);

    ShapeCollection collected;
    modModel::CollectLayerShapes(collected, "Unit", hidden.mapMain());
    EXPECT_EQ(collected.Count(), 2);
}

TEST_F(HiddenMapTest, AMissingSetFailsTheLoadNamingTheFile) {
    HeadlessMap hidden;
    fs::remove(home_.shape() / "Unit_0_0.shp");
    fs::remove(home_.shape() / "Unit_0_0.dbf");
    // The unit set comes third from the bottom, so the load stops there and the sprayer grid above
    // it is not reached.
    const MapOutcome outcome = LoadStoredSelections(state, hidden);
    EXPECT_FALSE(outcome.ok);
    EXPECT_NE(outcome.message.find((home_.shape() / "Unit_0_0").string()), std::string::npos) << outcome.message;
    // What came before it is loaded; nothing is shown.
    EXPECT_EQ(Layers(hidden.mapMain()), std::vector<LayerSeen>({kWeed, kField}));
    EXPECT_TRUE(boxes_.calls().empty()) << boxes_.last();

    for (const char* extension : {".shp", ".shx", ".dbf"}) fs::remove(home_.shape() / (std::string("blank") + extension));
    EXPECT_FALSE(hidden.LoadLayers(modMapLayers::LayersToLoad(HiddenMap::EditTypeHidden, ScenarioListPositions{0, 0, 0, 0},
                                                              state))
                     .ok);
    // The two layers of the failed load before are gone too: the map is emptied even when the
    // first new layer cannot be loaded.
    EXPECT_EQ(hidden.mapMain().LayerCount(), 0);
}

TEST_F(HiddenMapTest, FindAndRemoveActOnTheTopmostLayerOfExactlyThatName) {
    HeadlessMap hidden;
    ASSERT_TRUE(hidden.LoadLayer(2, "Field", "Field_0", 2, 8, 3, 0x8000, true, true).ok);
    ASSERT_TRUE(hidden.LoadLayer(3, "Weed", "Weed_0_1", 2, 8, 2, 0x8000, false, true).ok);
    // Each load goes on top, so this second "Field" is at position 0 and the first one at 2. It
    // has its own tag and another set's records, so the two can be told apart.
    ASSERT_TRUE(hidden.LoadLayer(7, "Field", "Weed_0_0", 1, 1, 0, 0xFF, false, true).ok);
    EXPECT_EQ(hidden.FindLayer("Field"), 0);
    EXPECT_EQ(hidden.FindLayer("Weed"), 1);
    EXPECT_EQ(hidden.FindLayer("field"), -1);
    EXPECT_EQ(hidden.FindLayer("Unit"), -1);

    // Names that match no layer, here by case or by absence, leave the stack as it is.
    hidden.RemoveLayer("field");
    hidden.RemoveLayer("Unit");
    EXPECT_EQ(hidden.mapMain().LayerCount(), 3);
    hidden.RemoveLayer("Field");
    ASSERT_EQ(hidden.mapMain().LayerCount(), 2);
    EXPECT_EQ(hidden.FindLayer("Field"), 1);
    // Tag 2 and a single record show that the lower "Field" is the one that stayed.
    EXPECT_EQ(hidden.LayerAt(1)->tag, 2);
    EXPECT_EQ(hidden.LayerAt(1)->RecordCount(), 1);

    hidden.RemoveAllLayers();
    EXPECT_EQ(hidden.mapMain().LayerCount(), 0);
}

}  // namespace
