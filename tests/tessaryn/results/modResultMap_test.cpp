/*
 * Checks the calculations behind the result maps without opening a window: which strategies and
 * map types are offered, which colour each grid cell gets, and where the legend's box, texts and
 * squares lie. Colours are found through a chain of tables, from a cell's population and the
 * strategy to a case, from the case to a class of the map, and from the class to a colour number;
 * a link that finds nothing gives white. The tests with a workspace change its tables in place,
 * and where they add or replace rows they set the matching count as well.
 */
#include "tessaryn/results/modResultMap.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ResultsFixture.h"
#include "platform/map/Layer.h"
#include "tessaryn/workspace/modProgramFolder.h"

namespace {

using modResultMap::CellColors;
using modResultMap::ComputeCellColors;
using modResultMap::MapKind;
using modResultMap::ResultMapType;
using modResultMap::White;
using resultstest::ResultsFixture;


TEST(ResultMapExtent, AddsTheLegendHalfAndMarginsToTheSprayerExtent) {
    // Rectangle takes left, top, right, bottom. The width of 1000 gives a left margin of 1000 / 30
    // and a right edge one width further at 2000; the height of 600 gives 120 below and 20 above.
    const map::Rectangle extent = modResultMap::MapExtent(map::Rectangle(0, 600, 1000, 0));
    EXPECT_DOUBLE_EQ(extent.Left(), -1000.0 / 30);
    EXPECT_DOUBLE_EQ(extent.Right(), 2000);
    EXPECT_DOUBLE_EQ(extent.Bottom(), -120);
    EXPECT_DOUBLE_EQ(extent.Top(), 620);

    // An origin other than zero shows that the margins come from width and height and not from the
    // coordinates: 600 wide gives 20 and 700, 300 high gives 60 below and 10 above.
    const map::Rectangle shifted = modResultMap::MapExtent(map::Rectangle(-500, 250, 100, -50));
    EXPECT_DOUBLE_EQ(shifted.Left(), -520);
    EXPECT_DOUBLE_EQ(shifted.Right(), 700);
    EXPECT_DOUBLE_EQ(shifted.Bottom(), -110);
    EXPECT_DOUBLE_EQ(shifted.Top(), 260);
}

TEST(ResultMapLayers, PatchStrategiesShowTheSprayerGridUnitStrategiesTheUnits) {
    struct Case {
        const char* code;
        bool sprayer, unit;
    } cases[] = {{"UN", false, false}, {"UL", false, false}, {"MU", false, true}, {"GR", false, true},
                 {"P1", true, false},  {"P2", true, false},  {"UP", false, false}};
    // The field outline and the weed patches are shown for each of the seven codes; only the
    // sprayer and unit layers depend on the strategy.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        const modResultMap::ShownLayers shown = modResultMap::LayersShown(c.code);
        EXPECT_TRUE(shown.FieldB);
        EXPECT_TRUE(shown.Weed);
        EXPECT_EQ(shown.Sprayer, c.sprayer);
        EXPECT_EQ(shown.Unit, c.unit);
    }
}

// Loads the workspace afresh for each test, so changes to its tables do not reach the next one. A
// failed load stops the test before its body runs.
class ResultMapTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(fixture_.Load()); }

    // A layer that fails to load is reported with its message and yields an empty record set, so
    // the test goes on without reading a null layer. ComputeCellColors answers that set with no
    // colours.
    map::RecordSet Grid() {
        const map::LayerOutcome grid = map::Layer::Load(modProgramFolder::ShapeFolder() / "Grid");
        EXPECT_TRUE(grid.layer) << grid.message;
        return grid.layer ? grid.layer->Records() : map::RecordSet();
    }
    // Column -1 stands for no species column; only the Species kind is given a real one here.
    static ResultMapType Type(MapKind kind, int column = -1) { return {"", kind, column}; }

    // The colour of the grid cell whose lower left corner is (x, y): the grid runs column by
    // column, bottom to top, without the cell at (50, 0).
    static uint32_t At(const CellColors& colors, int x, int y) {
        // Four cells to a column: (20, 30) is 2 * 4 + 3 = 11, and (50, 30) is 5 * 4 + 3 - 1 = 22,
        // the last of 23. Asking for the absent (50, 0) would give 19, the cell at (40, 30).
        int index = x / 10 * 4 + y / 10 - (x == 50 ? 1 : 0);
        // Without a patch strategy the field polygon takes entry 0, so each cell moves up by one.
        if (!colors.PatchStrategyShown) ++index;
        // The checked access turns a list that is too short, such as the empty one of a strategy
        // that cannot be shown, into a failed test instead of a read past the end.
        return colors.Colors.at(static_cast<size_t>(index));
    }
    static uint32_t Color(int number) { return ResultsFixture::ShippedColor(number); }

    ResultsFixture fixture_;
    testsupport::MessageRecorder boxes_;
    // Bound when the test object is built, before SetUp loads anything, so Load has to fill this
    // same workspace object. It must stay declared after fixture_, since members are initialized
    // in the order of their declaration.
    modWorkspace::WorkspaceState& state = fixture_.Workspace();
};

TEST_F(ResultMapTest, AWholeFieldStrategyPaintsTheFieldInTheFirstCellsColourThenEveryCell) {
    const CellColors colors = ComputeCellColors(state, "UN", Type(MapKind::NetGain), Grid());
    ASSERT_EQ(colors.Colors.size(), 24u);
    EXPECT_FALSE(colors.PatchStrategyShown);
    EXPECT_EQ(colors.LegendMapName, "NetGain");
    EXPECT_EQ(colors.LegendUnitText, "$/ac");
    // T01 on "1" and "1,3" is NetGain class 2 (colour 2), on "1,2" class 1 (colour 16).
    EXPECT_EQ(colors.Colors[0], Color(16)) << "the field, as the first cell (0,0) of population 1,2";
    // Entry 1, the first cell itself. It has to match entry 0, because the field borrows its
    // colour.
    EXPECT_EQ(At(colors, 0, 0), Color(16));
    EXPECT_EQ(At(colors, 20, 0), Color(2));
    EXPECT_EQ(At(colors, 50, 30), Color(2));
}

TEST_F(ResultMapTest, EachStrategyAndMapFindsItsCaseClassAndColour) {
    struct Case {
        const char* name;
        const char* code;
        ResultMapType type;
        // Cells are named by their corner and not by their index, so one table serves strategies
        // with and without the leading field entry.
        std::vector<std::pair<std::pair<int, int>, uint32_t>> cells;  // lower left corner, colour
    };
    const Case cases[] = {
        {"a population without a case of the strategy is white",
         "UL",
         Type(MapKind::TacticName),
         {{{20, 0}, Color(1)}, {{0, 0}, Color(6)}, {{40, 20}, White}, {{50, 30}, White}}},
        {"units choose by population and unit",
         "MU",
         Type(MapKind::TacticName),
         {{{20, 30}, Color(1)}, {{30, 0}, Color(11)}, {{0, 10}, Color(6)}, {{40, 30}, Color(6)}}},
        {"two cell types of one population under P1",
         "P1",
         Type(MapKind::TacticName),
         {{{0, 30}, Color(1)}, {{20, 30}, Color(6)}, {{40, 10}, Color(11)}, {{0, 0}, Color(6)}, {{50, 20}, Color(11)}}},
        {"a species class without colour row and a class number 100 are white",
         "UN",
         Type(MapKind::Species, 0),
         {{{20, 0}, White}, {{0, 0}, White}, {{40, 20}, Color(4)}}},
        {"my weed map", "UP", Type(MapKind::WeedMap), {{{20, 0}, Color(2)}, {{0, 0}, Color(7)}, {{40, 30}, Color(12)}}},
        {"a strategy that did not run", "P2", Type(MapKind::TacticName), {{{20, 0}, White}, {{0, 0}, White}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CellColors colors = ComputeCellColors(state, c.code, c.type, Grid());
        // The size is judged by the flag the result itself reports: 23 with a patch strategy
        // shown, otherwise 24 with the field in front. At relies on the same flag.
        ASSERT_EQ(colors.Colors.size(), colors.PatchStrategyShown ? 23u : 24u);
        for (const auto& [corner, color] : c.cells)
            EXPECT_EQ(At(colors, corner.first, corner.second), color) << corner.first << "," << corner.second;
    }
}

TEST_F(ResultMapTest, UnitStrategiesPaintNothingWithoutUnitsOrGrowerTactics) {
    // The two flags act separately: without grower tactics GR has nothing to paint, while MU still
    // gives its 24 entries until the units are switched off too. An empty list means nothing is
    // painted, unlike a strategy that did not run, which gives white cells.
    state.LoadedScenario.DoGrMgt = false;
    EXPECT_TRUE(ComputeCellColors(state, "GR", Type(MapKind::TacticName), Grid()).Colors.empty());
    EXPECT_EQ(ComputeCellColors(state, "MU", Type(MapKind::TacticName), Grid()).Colors.size(), 24u);
    state.LoadedScenario.HasMgtUnits = false;
    EXPECT_TRUE(ComputeCellColors(state, "MU", Type(MapKind::TacticName), Grid()).Colors.empty());
    // Without a first cell there is no colour for the field either, so the list is empty and not
    // one entry long.
    EXPECT_TRUE(ComputeCellColors(state, "UN", Type(MapKind::TacticName), map::RecordSet()).Colors.empty())
        << "a grid without records";
}

// The legend names the map shown even when no cell finds a case (a strategy that did not run).
TEST_F(ResultMapTest, TheLegendMapFollowsTheMapTypeWhetherOrNotACellMatches) {
    const CellColors colors = ComputeCellColors(state, "P2", Type(MapKind::HerbAI), Grid());
    EXPECT_EQ(colors.LegendMapName, "HerbAI");
    EXPECT_EQ(colors.LegendUnitText, "lb ai/ac");
}

TEST_F(ResultMapTest, TheFirstRowOfEachKeyWins) {
    // A second case row for UN on "1" with another tactic, a second legend row for class 1 of
    // the tactic map and a second case legend row are never reached; another strategy's row
    // before them does not count.
    state.CaseTacticRows.push_back({"UN", "1", "T03", 0, 0});
    state.CaseTacticRows.insert(state.CaseTacticRows.begin(), {"UL", "1", "T02", 0, 0});
    // Each count is raised with its table, so that the added rows lie within it. With the old
    // count the rows at the end might go unseen and the test would prove nothing.
    state.CaseTacticCount = static_cast<int32_t>(state.CaseTacticRows.size());
    // The last value is the class's colour number. Were this row to win, the cell would come out
    // in colour 9 instead of 1.
    state.LegendRows.push_back({99, "TacticName", "1", 0, 0, "again", 0, 9});
    state.LegendCount = static_cast<int32_t>(state.LegendRows.size());
    // A copy of the first row, equal in its keys, that leads to class 3 of the tactic map.
    CaseLegendRow again = state.CaseLegendRows[0];
    again.TacticName = 3;
    state.CaseLegendRows.push_back(again);
    state.CaseLegendCount = static_cast<int32_t>(state.CaseLegendRows.size());
    const CellColors colors = ComputeCellColors(state, "UN", Type(MapKind::TacticName), Grid());
    // Cell (20, 0) has population "1", so each of the three added duplicates competes for it.
    EXPECT_EQ(At(colors, 20, 0), Color(1));
}

TEST_F(ResultMapTest, AColourNumberOutsideTheColourRowsIsWhite) {
    ASSERT_EQ(state.LegendColorCount, 16);
    EXPECT_EQ(modResultMap::ColorOf(state, 1), Color(1));
    EXPECT_EQ(modResultMap::ColorOf(state, 16), Color(16));
    // Colour numbers run from 1 to the row count of 16. These are the values next to both ends and
    // some beyond.
    for (int number : {0, -1, 17, 100}) EXPECT_EQ(modResultMap::ColorOf(state, number), White) << number;
    // The same cell gets colour 1 when the row is left alone, so white here comes from the colour
    // number and not from a missing case.
    state.LegendRows[0].Class_LegColorNo = 0;  // TacticName class 1
    const CellColors colors = ComputeCellColors(state, "UN", Type(MapKind::TacticName), Grid());
    EXPECT_EQ(At(colors, 20, 0), White);
}

TEST_F(ResultMapTest, TheLegendListsEveryClassOfTheMapInTableOrder) {
    // Sprayer extent 1200 x 900 from (0, 0): frame from x 1240 to 1740 and y 882 down to 42.
    state.LegendRows = {{1, "NetGain", "1", 0, 0, "low", 0, 16}, {2, "HerbAI", "1", 0, 0, "other map", 0, 3},
                          {3, "NetGain", "2", 0, 0, "high", 0, 0},  {4, "NetGain", "3", 0, 0, "beyond", 0, 200}};
    state.LegendCount = 4;
    const modResultMap::MapLegend legend =
        modResultMap::LayoutMapLegend(state, map::Rectangle(0, 900, 1200, 0), "Uniform", "Net Gain", "$/ac", "NetGain");
    // The frame starts 40 to the right of the sprayer extent and is 500 wide and 840 high. The
    // distances inside it are expected as fractions of these two lengths.
    EXPECT_DOUBLE_EQ(legend.Frame.Left(), 1240);
    EXPECT_DOUBLE_EQ(legend.Frame.Right(), 1740);
    EXPECT_DOUBLE_EQ(legend.Frame.Top(), 882);
    EXPECT_DOUBLE_EQ(legend.Frame.Bottom(), 42);
    EXPECT_DOUBLE_EQ(legend.TextHeight, 35);

    ASSERT_EQ(legend.Titles.size(), 2u);
    EXPECT_EQ(legend.Titles[0].Text, " Strategy:    Uniform");
    EXPECT_DOUBLE_EQ(legend.Titles[0].At.x, 1250);
    // 21 below the frame's top, from 882 to 861. The second title lies 840 / 17, about 49.4,
    // lower.
    EXPECT_DOUBLE_EQ(legend.Titles[0].At.y, 861);
    EXPECT_EQ(legend.Titles[1].Text, "         Map:   Net Gain   $/ac");
    EXPECT_DOUBLE_EQ(legend.Titles[1].At.x, 1250);
    EXPECT_DOUBLE_EQ(legend.Titles[1].At.y, 861 - 840.0 / 17);

    // The HerbAI row belongs to another map and is passed over. Colour numbers 0 and 200 have no
    // colour row, yet their classes stay in the list with a white square.
    ASSERT_EQ(legend.Classes.size(), 3u);
    const double firstY = 861 - 840.0 / 17 - 70;
    const double left = 1250 + 500.0 / 42;
    const std::vector<std::pair<std::string, uint32_t>> expected = {{"low", Color(16)}, {"high", White}, {"beyond", White}};
    for (size_t i = 0; i < legend.Classes.size(); ++i) {
        SCOPED_TRACE(i);
        const modResultMap::LegendClass& entry = legend.Classes[i];
        // The step of 840 / 18, about 46.7, counts the classes listed and not the table's rows:
        // "high" is the third row but takes the second place, so the skipped row leaves no gap.
        const double y = firstY - i * 840.0 / 18;
        EXPECT_EQ(entry.Label.Text, expected[i].first);
        EXPECT_EQ(entry.Color, expected[i].second);
        EXPECT_NEAR(entry.Square.Left(), left, 1e-9);
        // The square is 35 high like the text and reaches from 21 above the label's y to 14 below
        // it.
        EXPECT_NEAR(entry.Square.Top(), y + 21, 1e-9);
        EXPECT_NEAR(entry.Square.Bottom(), y + 21 - 35, 1e-9);
        EXPECT_NEAR(entry.Square.Right(), left + 35, 1e-9);
        EXPECT_NEAR(entry.Label.At.x, left + 35 + 35.0 / 3, 1e-9);
        EXPECT_NEAR(entry.Label.At.y, y, 1e-9);
    }
}

TEST_F(ResultMapTest, AScaledLegendGrowsAboutItsFramesTopLeftCorner) {
    state.LegendRows = {{1, "NetGain", "1", 0, 0, "low", 0, 16}, {2, "NetGain", "2", 0, 0, "high", 0, 3}};
    state.LegendCount = 2;
    const map::Rectangle sprayer(0, 900, 1200, 0);
    const modResultMap::MapLegend one = modResultMap::LayoutMapLegend(state, sprayer, "Uniform", "Net Gain", "$/ac", "NetGain");
    const modResultMap::MapLegend two =
        modResultMap::LayoutMapLegend(state, sprayer, "Uniform", "Net Gain", "$/ac", "NetGain", 2);
    const map::XY corner{one.Frame.Left(), one.Frame.Top()};
    // Doubles a point's distance from the fixed corner. With the corner at (1240, 882), the title
    // at (1250, 861) moves to (1260, 840).
    auto twice = [&](map::XY p) { return map::XY{corner.x + 2 * (p.x - corner.x), corner.y + 2 * (p.y - corner.y)}; };
    EXPECT_DOUBLE_EQ(two.Frame.Left(), corner.x);
    EXPECT_DOUBLE_EQ(two.Frame.Top(), corner.y);
    EXPECT_DOUBLE_EQ(two.Frame.Width(), 2 * one.Frame.Width());
    EXPECT_DOUBLE_EQ(two.TextHeight, 2 * one.TextHeight);
    for (size_t i = 0; i < one.Titles.size(); ++i) {
        EXPECT_NEAR(two.Titles[i].At.x, twice(one.Titles[i].At).x, 1e-9);
        EXPECT_NEAR(two.Titles[i].At.y, twice(one.Titles[i].At).y, 1e-9);
    }
    ASSERT_EQ(two.Classes.size(), 2u);
    for (size_t i = 0; i < one.Classes.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(two.Classes[i].Label.At.x, twice(one.Classes[i].Label.At).x, 1e-9);
        EXPECT_NEAR(two.Classes[i].Label.At.y, twice(one.Classes[i].Label.At).y, 1e-9);
        // Only y is compared, so the 0 given for x has no effect.
        EXPECT_NEAR(two.Classes[i].Square.Bottom(), twice({0, one.Classes[i].Square.Bottom()}).y, 1e-9);
        EXPECT_NEAR(two.Classes[i].Square.Width(), 2 * one.Classes[i].Square.Width(), 1e-9);
    }
}

TEST(LegendScale, EnlargesSmallTextsAsFarAsTheShownMapHoldsTheBox) {
    // A legend whose frame's top left corner is (100, 100) with texts 2 high, reaching 50 to the
    // right and 40 down at scale 1.
    const modResultMap::MapLegend legend{map::Rectangle(100, 100, 150, 20), {}, {}, 2};
    // What the legend really covers: 50 wide and 40 high. Its frame is 80 high, so the limit at
    // the bottom has to come from this rectangle and not from the frame.
    const map::Rectangle reach(100, 100, 150, 60);
    struct Case {
        const char* name;
        double least;
        map::Rectangle visible;
        double scale;
    } cases[] = {
        {"texts high enough", 2, map::Rectangle(0, 200, 400, -100), 1},
        {"room for the whole enlargement", 3, map::Rectangle(0, 200, 400, -100), 1.5},
        {"the right edge limits it", 4, map::Rectangle(0, 200, 175, -100), 1.5},
        {"the bottom edge limits it", 4, map::Rectangle(0, 200, 400, 40), 1.5},
        {"never smaller than laid out", 4, map::Rectangle(0, 200, 120, -100), 1},
    };
    // The wanted factor is least / 2, cut to the room there is: 75 / 50 = 1.5 up to a right edge
    // at 175, 60 / 40 = 1.5 down to a bottom edge at 40. An edge at 120 would allow only 20 / 50 =
    // 0.4, and the result stays at 1.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_DOUBLE_EQ(modResultMap::LegendScale(legend, reach, c.least, c.visible), c.scale);
    }
    // With a text height of 0 no factor can reach the least height, so the scale stays 1.
    const modResultMap::MapLegend empty{map::Rectangle(100, 100, 100, 100), {}, {}, 0};
    EXPECT_DOUBLE_EQ(modResultMap::LegendScale(empty, reach, 4, map::Rectangle(0, 200, 400, -100)), 1);
}

TEST_F(ResultMapTest, MapTypesListEachSpeciesNameOnceWithItsOwnColumn) {
    // Builds the list anew from the workspace at each call, so it follows the changes made further
    // down.
    auto items = [&] {
        std::vector<std::string> texts;
        for (const ResultMapType& type : modResultMap::ResultMapTypes(state)) texts.push_back(type.Item);
        return texts;
    };
    const std::vector<std::string> fixed = {"Management",    "Net Gain",   "Herbicide Cost",
                                            "Herbicide Use", "Yield Loss", "Total Escaped Weeds",
                                            "Escaped Weed Populations"};
    std::vector<std::string> expected = fixed;
    expected.insert(expected.end(), {"Velvetleaf", "Giant foxtail", "My Weed Map"});
    EXPECT_EQ(items(), expected);
    const std::vector<ResultMapType> types = modResultMap::ResultMapTypes(state);
    // Seven fixed entries come first, so the species start at index 7 and the weed map closes the
    // list at 9.
    EXPECT_EQ(types[7].SpeciesColumn, 0);
    EXPECT_EQ(types[8].SpeciesColumn, 1);
    EXPECT_EQ(modResultMap::LegendMapName(state, types[8]), "SETFA");
    EXPECT_EQ(types[9].Kind, MapKind::WeedMap);
    EXPECT_EQ(modResultMap::LegendMapName(state, types[9]), "WeedMap");

    // The escape columns in another order than the case legend's: each item keeps its own map.
    state.ScenarioWeedIds = {"SETFA", "ABUTH", ""};
    EXPECT_EQ(modResultMap::LegendMapName(state, modResultMap::ResultMapTypes(state)[7]), "SETFA");
    EXPECT_EQ(modResultMap::LegendMapName(state, modResultMap::ResultMapTypes(state)[8]), "ABUTH");

    // Two species of one name, and two ids unknown to the list of species: one item each.
    state.WeedSpeciesList[2].WeedName = "Velvetleaf";
    // ABUTH and SETFA now share the name "Velvetleaf", and XXX and YYY both have an empty one, so
    // four columns shrink to two entries. The closing empty id lies beyond the count of 4.
    state.ScenarioWeedIds = {"ABUTH", "SETFA", "XXX", "YYY", ""};
    state.ScenarioWeedIdCount = 4;
    state.SpeciesMapNames = {"ABUTH", "SETFA", "XXX", "YYY"};
    state.WeedIdCount = 4;
    expected = fixed;
    expected.insert(expected.end(), {"Velvetleaf", "", "My Weed Map"});
    EXPECT_EQ(items(), expected);
    // The entry kept for a repeated name is the first one's: XXX and not YYY.
    EXPECT_EQ(modResultMap::LegendMapName(state, modResultMap::ResultMapTypes(state)[8]), "XXX");
}

TEST_F(ResultMapTest, ShownStrategiesLeaveOutUnitsAndGrowerWithoutThem) {
    // Joins type id and decision index without a gap: "P14" is P1 at index 4 and "P25" is P2 at
    // index 5.
    auto codes = [&] {
        std::string text;
        for (const modResultMap::ShownStrategy& s : modResultMap::ShownStrategies(state))
            text += s.TypeId + std::to_string(s.DecisionIndex) + " ";
        return text;
    };
    EXPECT_EQ(codes(), "UN0 UL1 MU2 GR3 P14 P25 UP6 ");
    state.LoadedScenario.DoGrMgt = false;
    EXPECT_EQ(codes(), "UN0 UL1 MU2 P14 P25 UP6 ");
    state.LoadedScenario.HasMgtUnits = false;
    // Grower tactics are back while the units stay off, which shows that GR does not depend on the
    // units.
    state.LoadedScenario.DoGrMgt = true;
    EXPECT_EQ(codes(), "UN0 UL1 GR3 P14 P25 UP6 ");
    // Third in the list but still with decision index 3, since leaving out MU does not renumber
    // the others.
    EXPECT_EQ(modResultMap::ShownStrategies(state)[2].TypeName, "Grower");
}

}  // namespace
