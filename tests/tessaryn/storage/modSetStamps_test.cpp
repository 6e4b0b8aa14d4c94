#include "tessaryn/storage/modSetStamps.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>

#include "tests/tessaryn/shell/ScenarioWorkspace.h"
#include "tests/tessaryn/shell/TessarynHome.h"
#include "tessaryn/gis/PolygonSetWriter.h"
#include "tessaryn/gis/HiddenMap.h"
#include "tessaryn/gis/modMapEdit.h"

namespace {

// The small workspace of the scenario tests, every entity saved with its set's stamp as the map
// window's Save records it: the field, weed maps "Weed" and "Weed 1" (chosen), a sprayer grid
// and a unit set.
class StampedWorkspace : public ::testing::Test {
public:
    StampedWorkspace() {
        scenariotest::BuildWorkspace(s);
        FieldRecord& field = s.Fields[0];
        field.SetStamp = Stamp("Field_0");
        for (size_t j = 0; j < 2; ++j) field.Weeds[j].SetStamp = Stamp("Weed_0_" + std::to_string(j));
        field.Sprayers[0].SetStamp = Stamp("Sprayer_0_0");
        field.Units[0].SetStamp = Stamp("Unit_0_0");
    }
    std::string Stamp(const std::string& set) const { return SetStamp(home.shape() / set); }
    // The set written anew with the entity's shapes in another order, as a GIS may save them.
    void Reorder(const char* set, const ShapeCollection& shapes, int16_t editType) {
        ShapeCollection reordered;
        for (int k = shapes.Count(); k >= 1; --k) reordered.Add(shapes.Item(k));
        ASSERT_TRUE(ShowOutcome(modModel::WritePolygonShapes(s, set, reordered, editType)));
    }
    FieldRecord& Field() { return s.Fields[0]; }

    shelltest::TessarynHome home;
    modWorkspace::WorkspaceState s;
};

// The start names, in one box, every entity whose set no longer holds its stamp or whose Save the
// start found cut short among its renames, chosen or not, and what to check of each kind; an
// entity saved without a stamp is not compared.
TEST_F(StampedWorkspace, TheStartNamesEveryEntityOfTwoWritingsInOneBox) {
    EXPECT_TRUE(modSetStamps::TellAtStart(s).messages.empty());

    ShapeCollection patch;
    patch.Add(scenariotest::Box(1, 1, 5, 5));
    ASSERT_TRUE(ShowOutcome(modModel::WritePolygonShapes(s, "Weed_0_0", patch, HiddenMap::EditTypeWeedMap)));
    std::filesystem::remove(home.shape() / "Unit_0_0.cpg");
    Field().SavePending = SavePendingMark;
    Field().Sprayers[0].SetStamp.clear();
    ASSERT_TRUE(ShowOutcome(modGrids::WriteSprayerGrid(s, "Sprayer_0_0", 30, 30, 0, map::Rectangle(0.5, 39.5, 59.5, 0.5))));

    const StepOutcome told = modSetStamps::TellAtStart(s);
    EXPECT_TRUE(told.ok);
    ASSERT_EQ(told.messages.size(), 1u);
    EXPECT_EQ(told.messages[0].title, "Tessaryn");
    EXPECT_EQ(told.messages[0].icon, forms::Icon::Exclamation);
    EXPECT_EQ(told.messages[0].text,
              "The shape files of these entities were changed after the Save that wrote their records, outside "
              "Tessaryn or by a Save cut short, so their records may not belong to their shapes:\n\n"
              "the field \"Field\"\n"
              "the weed map \"Weed\" of the field \"Field\"\n"
              "the management unit set \"Management Units\" of the field \"Field\"\n\n"
              "Open each with Edit, check the field boundary, each patch's species against its shape and each unit's "
              "tactic against its shape, and save it. Evaluate refuses it until then.");
}

// An entity whose set was changed after its Save and can no longer be read is not sent to check
// records against shapes it has not: the box names what cannot be read and says to draw it again.
TEST_F(StampedWorkspace, ASetThatCannotBeReadIsToldToBeDrawnAgain) {
    const std::filesystem::path shp = home.shape() / "Weed_0_1.shp";
    std::filesystem::resize_file(shp, std::filesystem::file_size(shp) - 40);
    std::filesystem::remove(home.shape() / "Unit_0_0.cpg");
    Field().Units[0].SavePending = SavePendingMark;

    const StepOutcome told = modSetStamps::TellAtStart(s);
    ASSERT_EQ(told.messages.size(), 2u);
    EXPECT_EQ(told.messages[0].text.find("Weed"), std::string::npos) << told.messages[0].text;
    EXPECT_NE(told.messages[0].text.find("the management unit set"), std::string::npos) << told.messages[0].text;
    const std::string& unread = told.messages[1].text;
    EXPECT_EQ(unread.rfind("The shape files of these entities were changed after the Save that wrote their records, "
                           "and their sets cannot be read:\n\nthe weed map ",
                           0),
              0u)
        << unread;
    EXPECT_NE(unread.find(": " + modMapEdit::SetUnreadable("Weed_0_1") + "\n\n"), std::string::npos) << unread;
    EXPECT_NE(unread.find(shp.string()), std::string::npos) << "names the damaged file: " << unread;
    EXPECT_NE(unread.find("draw it and save it."), std::string::npos) << unread;
    EXPECT_EQ(unread.find("species"), std::string::npos) << unread;
}

// Many such entities (a workspace file edited by hand, a folder copied over Shape) are named by
// their first nine, the box saying how many more, so that it fits the screen.
TEST_F(StampedWorkspace, ALongListOfEntitiesIsCutToItsFirstLines) {
    for (int i = 0; i < 40; ++i) {
        ASSERT_TRUE(modWorkspace::AddWeedMap(s));
        Field().Weeds[Field().Weeds_Count - 1].SavePending = SavePendingMark;
    }
    const StepOutcome told = modSetStamps::TellAtStart(s);
    ASSERT_EQ(told.messages.size(), 1u);
    const std::string& text = told.messages[0].text;
    EXPECT_NE(text.find(":\n\nthe weed map "), std::string::npos) << text;
    EXPECT_NE(text.find("\nand 31 more\n\nOpen each with Edit, check each patch's species against its shape, and "
                        "save it."),
              std::string::npos)
        << text;
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 13) << "the first line, ten of the list, the last, and blank lines";
}

// The map window tells of the entity it opens alone, before anything is paired: what may have
// gone wrong and what to check there.
TEST_F(StampedWorkspace, TheMapWindowTellsOfTheEntityItOpensWhenItsSetDiffers) {
    Reorder("Weed_0_1", Field().Weeds[1].Shapes, HiddenMap::EditTypeWeedMap);
    Reorder("Unit_0_0", Field().Units[0].Shapes, HiddenMap::EditTypeUnitSet);
    struct Case {
        const char* name;
        int16_t editType;
        std::function<void(StampedWorkspace&)> choose;
        std::string text;  // empty: nothing told
    };
    const Case cases[] = {
        {"the weed map changed", HiddenMap::EditTypeWeedMap, [](StampedWorkspace&) {},
         "The shape file of the weed map \"Weed 1\" of the field \"Field\" was changed after the Save that wrote its "
         "records, outside Tessaryn or by a Save cut short, so a patch may show with the species of another.\n\n"
         "Check each patch's species against its shape (double-click a patch), then save it: the Save keeps the "
         "records with the shapes as you leave them."},
        {"the unit set changed", HiddenMap::EditTypeUnitSet, [](StampedWorkspace&) {},
         "The shape file of the management unit set \"Management Units\" of the field \"Field\" was changed after the "
         "Save that wrote its records, outside Tessaryn or by a Save cut short, so a unit may show with the tactic of "
         "another.\n\nCheck each unit's tactic against its shape (double-click a unit), then save it: the Save keeps "
         "the records with the shapes as you leave them."},
        {"the field as saved", HiddenMap::EditTypeField, [](StampedWorkspace&) {}, ""},
        {"the sprayer grid as saved", HiddenMap::EditTypeSprayerGrid, [](StampedWorkspace&) {}, ""},
        {"the other weed map, as saved", HiddenMap::EditTypeWeedMap, [](StampedWorkspace& t) { t.Field().Weeds_Selected = 0; },
         ""},
        {"a new weed map", HiddenMap::EditTypeWeedMap,
         [](StampedWorkspace& t) { ASSERT_TRUE(modWorkspace::AddWeedMap(t.s)); }, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const modWorkspace::WorkspaceState saved = s;
        c.choose(*this);
        const StepOutcome told = modSetStamps::TellOnOpening(s, c.editType);
        ASSERT_EQ(told.messages.size(), c.text.empty() ? 0u : 1u);
        if (!c.text.empty()) {
            EXPECT_EQ(told.messages[0].text, c.text);
            EXPECT_EQ(told.messages[0].title, "Map");
        }
        s = saved;
    }
}

}  // namespace
