/*
 * Checks how entities are added to a workspace, how copied records share shapes, and how areas are
 * measured. The adders work on the state passed in: AddNewField makes the new field current, and
 * the other three add to that current field, so a field must come first. Counts, not array
 * lengths, say how many entries exist, as a new state already holds one blank field element. A
 * table of adders and accessors lets one naming test run over the four kinds of entity.
 */
#include "tessaryn/workspace/modWorkspace.h"

#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace modWorkspace;

class Workspace : public ::testing::Test {
protected:
    modWorkspace::WorkspaceState state;
};

// One kind of entity: its adder and the names of its records (of the current field for all
// but fields).
struct Kind {
    // Also the base name the adder gives, so it must match that name exactly.
    const char* name;
    std::function<bool()> add;
    // Returns a reference so that a test can rename a record after adding it.
    std::function<std::string&(int)> nameOf;
    std::function<int()> selected;
};

// The closures refer to the caller's state, which must outlive them. They look up the current
// field at each call, because adding fields may move the array and a new field changes which one
// is current.
std::vector<Kind> Kinds(WorkspaceState& state) {
    auto field = [&state] { return &state.Fields[state.CurrentField]; };
    return {
        {"Field", [&state] { return AddNewField(state); }, [&state](int i) -> std::string& { return state.Fields[i].Name; },
         [&state] { return int(state.CurrentField); }},
        {"Weed", [&state] { return AddWeedMap(state); }, [field](int i) -> std::string& { return field()->Weeds[i].Name; },
         [field] { return int(field()->Weeds_Selected); }},
        {"Management Units", [&state] { return AddManagementUnits(state); }, [field](int i) -> std::string& { return field()->Units[i].Name; },
         [field] { return int(field()->Units_Selected); }},
        {"Sprayer Grid", [&state] { return AddSprayerGrid(state); }, [field](int i) -> std::string& { return field()->Sprayers[i].Name; },
         [field] { return int(field()->Sprayers_Selected); }},
    };
}

TEST_F(Workspace, NewNamesSkipEveryNameInUseComparedExactly) {
    struct Case {
        std::vector<std::string> existing;  // the names with "#" standing for the kind's base name
        std::string expected;
    };
    // The lowest free number wins: "#" and "# 2" leave "# 1" open. With 1, 3 and 2 taken in that
    // order the result is 4, so a search must not depend on the order of the names. "# " with a
    // trailing blank does not occupy "#".
    const std::vector<Case> cases = {
        {{}, "#"},
        {{"#", "# 1"}, "# 2"},
        {{"#", "# 2"}, "# 1"},
        {{"# 1", "#"}, "# 2"},
        {{"# 1"}, "#"},
        {{"lower"}, "#"},
        {{"# "}, "#"},
        {{"#", "# 1", "# 3", "# 2"}, "# 4"},
    };
    auto expand = [](std::string text, const std::string& base) {
        if (const size_t at = text.find('#'); at != std::string::npos) text.replace(at, 1, base);
        return text;
    };
    for (const Kind& kind : Kinds(state)) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(kind.name) + " after " + std::to_string(c.existing.size()) + " names, expecting " +
                         c.expected);
            // Assigned in place, so the closures built before the loop see the fresh state.
            state = WorkspaceState();
            // The other kinds need a current field; for fields an extra one would shift the
            // indexes and take the base name.
            if (std::string(kind.name) != "Field") {
                ASSERT_TRUE(AddNewField(state));
            }
            for (size_t i = 0; i < c.existing.size(); ++i) {
                ASSERT_TRUE(kind.add());
                std::string name = expand(c.existing[i], kind.name);
                // "lower" holds no "#", so it is replaced here by the base name in small letters,
                // which must not count as the same name.
                if (c.existing[i] == "lower") {
                    name = kind.name;
                    // The cast keeps the argument in the range tolower accepts where char is
                    // signed.
                    for (char& ch : name) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
                }
                kind.nameOf(static_cast<int>(i)) = name;
            }
            ASSERT_TRUE(kind.add());
            const int index = static_cast<int>(c.existing.size());
            // The new record comes after the existing ones and is the chosen one.
            EXPECT_EQ(kind.selected(), index);
            EXPECT_EQ(kind.nameOf(index), expand(c.expected, kind.name));
        }
    }
}

// A new state has one element but a count of 0, so the first add fills that element and only the
// second makes the array grow.
TEST_F(Workspace, AfterClearingTheFirstFieldTakesTheBlankElement) {
    ASSERT_EQ(state.Fields.size(), 1u);
    EXPECT_EQ(state.Fields_Count, 0);
    // CurrentField is 0 even with no field, so the index alone does not prove that a field exists.
    EXPECT_EQ(state.CurrentField, 0);

    ASSERT_TRUE(AddNewField(state));
    EXPECT_EQ(state.Fields.size(), 1u);
    EXPECT_EQ(state.Fields_Count, 1);
    EXPECT_EQ(state.CurrentField, 0);
    const FieldRecord& f = state.Fields[0];
    EXPECT_EQ(f.Name, "Field");
    EXPECT_EQ(f.Size, 10);
    EXPECT_EQ(f.SizeMult, 0);
    EXPECT_EQ(f.PctOM, 0);
    EXPECT_EQ(f.Shapes.Count(), 0);
    EXPECT_EQ(f.SoilTexture_Selected, 0);
    EXPECT_TRUE(f.Weeds.empty() && f.Sprayers.empty() && f.Units.empty());
    EXPECT_EQ(f.Weeds_Count + f.Sprayers_Count + f.Units_Count, 0);
    EXPECT_EQ(f.Weeds_Selected, -1);
    EXPECT_EQ(f.Sprayers_Selected, -1);
    // Having no unit set is -2 here, unlike the -1 of weed maps and sprayer grids.
    EXPECT_EQ(f.Units_Selected, -2);

    ASSERT_TRUE(AddNewField(state));
    EXPECT_EQ(state.Fields.size(), 2u);
    EXPECT_EQ(state.CurrentField, 1);
    EXPECT_EQ(state.Fields[1].Name, "Field 1");
}

// Existing fields are renamed after adding, so each case controls the names in use. In the last
// case the huge number must neither overflow nor push the result past 2.
TEST_F(Workspace, ANewFieldTakesTheFirstDefaultNameNoCountedFieldBears) {
    const struct {
        std::vector<std::string> names;
        std::string expected;
    } cases[] = {
        {{}, "Field"},
        {{"North"}, "Field"},
        {{"Field"}, "Field 1"},
        {{"Field 1", "Field"}, "Field 2"},
        {{"Field 2", "Field", "Field 1"}, "Field 3"},
        {{"Field", "Field 2"}, "Field 1"},
        // Only the names the adder would give count: no leading zero, blank or sign.
        {{"Field", "Field 01", "Field +1", "Field  1", "field 1", "Field 1x"}, "Field 1"},
        {{"Field", "Field 1", "Field 99999999999999999999"}, "Field 2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        state = modWorkspace::WorkspaceState();
        for (const std::string& name : c.names) {
            ASSERT_TRUE(AddNewField(state));
            state.Fields[static_cast<size_t>(state.CurrentField)].Name = name;
        }
        ASSERT_TRUE(AddNewField(state));
        EXPECT_EQ(state.Fields.back().Name, c.expected);
    }
}

TEST_F(Workspace, NewEntitiesOfAFieldHoldTheirDefaultsAndAreChosen) {
    ASSERT_TRUE(AddNewField(state));
    ASSERT_TRUE(AddWeedMap(state));
    ASSERT_TRUE(AddManagementUnits(state));
    ASSERT_TRUE(AddSprayerGrid(state));
    const FieldRecord& f = state.Fields[0];

    ASSERT_EQ(f.Weeds.size(), 1u);
    EXPECT_EQ(f.Weeds_Count, 1);
    EXPECT_EQ(f.Weeds_Selected, 0);
    const WeedMapRecord& w = f.Weeds[0];
    EXPECT_FALSE(w.Density);
    EXPECT_EQ(w.Shapes.Count(), 0);
    // A weed map starts with one patch record though it has no shapes, so the two counts differ at
    // first; a unit set does the same with its polygons.
    ASSERT_EQ(w.Patches.size(), 1u);
    EXPECT_EQ(w.WeedPatchesCount, 1);
    EXPECT_EQ(w.CurrentPatch, 0);
    EXPECT_EQ(w.Patches[0].Area, 0);
    EXPECT_EQ(w.Patches[0].Weed1.WeedIndex, 0);
    // The density is text and starts empty, not as "0".
    EXPECT_EQ(w.Patches[0].Weed6.Density, "");

    ASSERT_EQ(f.Units.size(), 1u);
    EXPECT_EQ(f.Units_Selected, 0);
    const UnitSetRecord& u = f.Units[0];
    EXPECT_FALSE(u.UseTactics);
    EXPECT_EQ(u.Shapes.Count(), 0);
    ASSERT_EQ(u.Polys.size(), 1u);
    EXPECT_EQ(u.UnitsPolysCount, 1);
    EXPECT_EQ(u.CurrentPoly, 0);
    EXPECT_EQ(u.Polys[0].Size, 0);
    EXPECT_EQ(u.Polys[0].TacticId, 0);

    ASSERT_EQ(f.Sprayers.size(), 1u);
    EXPECT_EQ(f.Sprayers_Selected, 0);
    EXPECT_EQ(f.Sprayers[0].Name, "Sprayer Grid");
    EXPECT_EQ(f.Sprayers[0].CellWidth, 35);
    EXPECT_EQ(f.Sprayers[0].CellLength, 75);
    EXPECT_EQ(f.Sprayers[0].RowDir, 0);

    // Each kind keeps to its own field and its own array.
    ASSERT_TRUE(AddNewField(state));
    ASSERT_TRUE(AddWeedMap(state));
    // Names are compared within one field, so the second field's map is "Weed" again, not "Weed
    // 1".
    EXPECT_EQ(state.Fields[1].Weeds[0].Name, "Weed");
    EXPECT_EQ(state.Fields[0].Weeds_Count, 1);
}

TEST_F(Workspace, AddersRefuseWithoutACurrentFieldOrWhenTheKindIsFull) {
    // 0 is inside the one-element array and fails only because the count is 0; -1 and 3 are
    // outside it.
    for (int16_t current : {int16_t(-1), int16_t(0), int16_t(3)}) {
        SCOPED_TRACE(current);
        state = WorkspaceState();
        state.CurrentField = current;  // no field exists yet
        EXPECT_FALSE(AddWeedMap(state));
        EXPECT_FALSE(AddManagementUnits(state));
        EXPECT_FALSE(AddSprayerGrid(state));
        EXPECT_EQ(state.Fields.size(), 1u);
        EXPECT_TRUE(state.Fields[0].Weeds.empty());
    }

    state = WorkspaceState();
    ASSERT_TRUE(AddNewField(state));
    // 32767 is the largest int16_t, so one more entry would overflow the count.
    state.Fields[0].Weeds_Count = 32767;
    state.Fields[0].Weeds.resize(32767);
    EXPECT_FALSE(AddWeedMap(state));
    EXPECT_EQ(state.Fields[0].Weeds_Count, 32767);
    // Fields still holds a single element, so the count alone decides the refusal.
    state.Fields_Count = 32767;
    EXPECT_FALSE(AddNewField(state));
}

// Copying a record copies its numbers but not its shapes: the copies point to one collection, so
// an add through any of them shows in the others.
TEST_F(Workspace, CopiedRecordsShareTheirShapesCollection) {
    ASSERT_TRUE(AddNewField(state));
    ASSERT_TRUE(AddWeedMap(state));
    ASSERT_TRUE(AddManagementUnits(state));
    FieldRecord copy = state.Fields[0];
    WeedMapRecord weeds = state.Fields[0].Weeds[0];
    UnitSetRecord units = copy.Units[0];
    // Taken before the adds below, so it must still be empty afterwards.
    const ShapeCollection saved = copy.Shapes.Duplicate();

    copy.Shapes.Add(std::make_shared<map::Rectangle>(0, 1, 1, 0));
    weeds.Shapes.Add(std::make_shared<map::Ellipse>(0, 0, 2, 2));
    state.Fields[0].Units[0].Shapes.Add(std::make_shared<map::Ellipse>(0, 0, 2, 2));

    EXPECT_EQ(state.Fields[0].Shapes.Count(), 1);
    EXPECT_TRUE(state.Fields[0].Shapes.SameAs(copy.Shapes));
    EXPECT_EQ(state.Fields[0].Weeds[0].Shapes.Count(), 1);
    EXPECT_EQ(copy.Weeds[0].Shapes.Count(), 1);
    // This record was copied from the copy and the shape was added through the original, so
    // sharing lasts through two copies.
    EXPECT_EQ(units.Shapes.Count(), 1);
    // A duplicate is a collection of its own holding the same shapes.
    EXPECT_EQ(saved.Count(), 0);
    const ShapeCollection again = copy.Shapes.Duplicate();
    // Shapes are numbered from 1. The removal empties the shared collection, while the duplicate
    // keeps its shape.
    copy.Shapes.Remove(1);
    ASSERT_EQ(again.Count(), 1);
    EXPECT_EQ(state.Fields[0].Shapes.Count(), 0);
    // Copies of the record's numbers are its own.
    copy.Size = 55;
    EXPECT_EQ(state.Fields[0].Size, 10);
}

TEST(ShapeArea, MeasuresEachKindOfShape) {
    // The same 3 by 2 box in both directions: a signed area would be negative for one of them, but
    // both must give 6.
    const std::vector<map::XY> clockwise{{0, 0}, {0, 2}, {3, 2}, {3, 0}};
    const std::vector<map::XY> counter{{0, 0}, {3, 0}, {3, 2}, {0, 2}};
    struct Case {
        const char* name;
        std::shared_ptr<const map::Shape> shape;
        double area;
    };
    // Ellipses are given by centre, width and height, so 4 x 1 is pi * 2 * 0.5. The rectangle is
    // left, top, right, bottom: (4 - 1) * (5 - 1) = 12. The hole runs against its outer ring and
    // is taken off: 100 - 4 = 96.
    const std::vector<Case> cases = {
        {"ellipse 2 x 2", std::make_shared<map::Ellipse>(5, 5, 2, 2), 3.14159265358979},
        {"ellipse 4 x 1", std::make_shared<map::Ellipse>(0, 0, 4, 1), 3.14159265358979 * 2 * 0.5},
        {"rectangle 3 x 4", std::make_shared<map::Rectangle>(1, 5, 4, 1), 12},
        {"polygon clockwise", std::make_shared<map::Polygon>(std::vector<std::vector<map::XY>>{clockwise}), 6},
        {"polygon counter-clockwise", std::make_shared<map::Polygon>(std::vector<std::vector<map::XY>>{counter}), 6},
        {"polygon with a hole",
         std::make_shared<map::Polygon>(std::vector<std::vector<map::XY>>{
             {{0, 0}, {0, 10}, {10, 10}, {10, 0}}, {{2, 2}, {4, 2}, {4, 4}, {2, 4}}}),
         96},
    };
    ShapeCollection all;
    double sum = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The comparison allows four units in the last place. Pi as written in the table is about
        // seven away from the nearest double to pi, so a fuller value in ShapeArea would fail the
        // ellipses.
        EXPECT_DOUBLE_EQ(ShapeArea(*c.shape), c.area);
        all.Add(c.shape);
        sum += c.area;
    }
    // An empty collection has area 0; otherwise the total is the sum over mixed kinds of shape.
    EXPECT_EQ(TotalArea(ShapeCollection()), 0);
    EXPECT_DOUBLE_EQ(TotalArea(all), sum);
}

}  // namespace
