/*
 * Adds, takes back, saves and restores weed maps, sprayer grids and unit sets in the current field
 * of a workspace, then looks at the records left behind. The fixture gives each test a fresh state
 * with one new field, which the calls of modEntityEdit reach through the state's current field.
 * The checks turn on the list, its count and its chosen index being kept apart: a list can hold an
 * element that the count leaves out.
 */
#include "tessaryn/storage/modEntityEdit.h"

#include <gtest/gtest.h>

#include "tessaryn/workspace/modWorkspace.h"

namespace {

using modEntityEdit::EntityKind;

class EntityEdit : public ::testing::Test {
protected:
    void SetUp() override {
        state = modWorkspace::WorkspaceState();
        ASSERT_TRUE(modWorkspace::AddNewField(state));
    }
    FieldRecord& Field() { return state.Fields[0]; }
    modWorkspace::WorkspaceState state;
};

TEST_F(EntityEdit, TakingBackTheOnlyEntityLeavesOneBlankElement) {
    // The lambdas capture nothing and so convert to plain function pointers, which lets one loop
    // read the differently named members of the three kinds.
    struct Case {
        EntityKind kind;
        size_t (*size)(const FieldRecord&);
        int16_t (*count)(const FieldRecord&);
        int16_t (*chosen)(const FieldRecord&);
    };
    const Case cases[] = {
        {EntityKind::WeedMap, [](const FieldRecord& f) { return f.Weeds.size(); },
         [](const FieldRecord& f) { return f.Weeds_Count; }, [](const FieldRecord& f) { return f.Weeds_Selected; }},
        {EntityKind::SprayerGrid, [](const FieldRecord& f) { return f.Sprayers.size(); },
         [](const FieldRecord& f) { return f.Sprayers_Count; }, [](const FieldRecord& f) { return f.Sprayers_Selected; }},
        {EntityKind::UnitSet, [](const FieldRecord& f) { return f.Units.size(); },
         [](const FieldRecord& f) { return f.Units_Count; }, [](const FieldRecord& f) { return f.Units_Selected; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(modEntityEdit::EditType(c.kind));
        ASSERT_EQ(c.size(Field()), 0u) << "a field that has none";
        const std::optional<int16_t> first = modEntityEdit::AddEntity(state, c.kind);
        ASSERT_EQ(first, 0);
        const std::optional<int16_t> second = modEntityEdit::AddEntity(state, c.kind);
        ASSERT_EQ(second, 1);
        const std::string kept = modEntityEdit::EntityName(state, c.kind);
        modEntityEdit::RemoveNewEntity(state, c.kind, *second);
        EXPECT_EQ(c.size(Field()), 1u);
        EXPECT_EQ(c.count(Field()), 1);
        EXPECT_EQ(c.chosen(Field()), -1) << "for a unit set the value of \"<None>\"";
        modEntityEdit::RemoveNewEntity(state, c.kind, *first);
        // The blank element stays in the list while the count falls to 0, so the size alone cannot
        // tell whether the field has an entity.
        EXPECT_EQ(c.size(Field()), 1u);
        EXPECT_EQ(c.count(Field()), 0);
        EXPECT_EQ(modEntityEdit::EntityName(state, c.kind), "");
    }
}

TEST_F(EntityEdit, NothingIsSavedWithoutAChosenEntity) {
    EXPECT_FALSE(modEntityEdit::SaveEntity(state, EntityKind::UnitSet)) << "\"<None>\" or \"<New>\"";
    ASSERT_TRUE(modEntityEdit::AddEntity(state, EntityKind::UnitSet));
    // The entity is still in the list here; the chosen index of -1 alone makes SaveEntity refuse.
    Field().Units_Selected = -1;
    EXPECT_FALSE(modEntityEdit::SaveEntity(state, EntityKind::UnitSet));
    state.CurrentField = -1;
    EXPECT_FALSE(modEntityEdit::SaveEntity(state, EntityKind::WeedMap));
    EXPECT_FALSE(modEntityEdit::AddEntity(state, EntityKind::WeedMap)) << "no current field";
}

TEST_F(EntityEdit, ARestoredWeedMapHoldsTheSavedPatchesAndShapeObjects) {
    ASSERT_TRUE(modEntityEdit::AddEntity(state, EntityKind::WeedMap));
    WeedMapRecord& weeds = Field().Weeds[0];
    const auto patch = std::make_shared<map::Rectangle>(0, 2, 2, 0);
    weeds.Shapes.Add(patch);
    weeds.Patches.resize(3);  // one element beyond the count
    weeds.Patches[1].Area = 4;
    weeds.WeedPatchesCount = 2;
    const std::optional<modEntityEdit::SavedEntity> saved = modEntityEdit::SaveEntity(state, EntityKind::WeedMap);
    ASSERT_TRUE(saved);

    // A copy of a ShapeCollection shares its shapes with the original: the Add below also raises
    // edited to 2. RestoreEntity must therefore give the record another collection, since emptying
    // this one would change what other holders of it see.
    const ShapeCollection edited = weeds.Shapes;
    weeds.Shapes.Add(std::make_shared<map::Rectangle>(5, 6, 6, 5));
    weeds.Patches[1].Area = 9;
    weeds.Patches.resize(3);
    weeds.WeedPatchesCount = 3;
    weeds.CurrentPatch = 2;
    modEntityEdit::RestoreEntity(state, *saved);
    EXPECT_EQ(weeds.WeedPatchesCount, 2);
    ASSERT_EQ(weeds.Patches.size(), 2u);
    EXPECT_EQ(weeds.Patches[1].Area, 4);
    EXPECT_EQ(weeds.CurrentPatch, 0);
    ASSERT_EQ(weeds.Shapes.Count(), 1);
    // Equal pointers show that the saved shape object itself came back, not a likeness of it.
    EXPECT_EQ(weeds.Shapes.Item(1), patch);
    EXPECT_FALSE(weeds.Shapes.SameAs(edited));
    EXPECT_EQ(edited.Count(), 2) << "the abandoned collection is left alone";
}

}  // namespace
