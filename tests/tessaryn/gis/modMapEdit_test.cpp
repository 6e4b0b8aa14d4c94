/*
 * Checks the map editor's rules that need no window: fitting sprayer width, length and shortest
 * row to the grid, turning map area into acres, counting an entity's shapes, and building, reading
 * back and loading the names of layer sets. The sprayer and name tests pass plain values to free
 * functions, while the WorkspaceTest cases fill field, weed and unit records and ask about those
 * same records. The load test points TESSARYN_HOME at a temporary folder first, because the set
 * names are resolved below it.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

#include "TestSupport.h"
#include "tessaryn/gis/modMapEdit.h"
#include "tessaryn/gis/modMapLayers.h"
#include "tessaryn/workspace/modWorkspace.h"

namespace {

using modMapEdit::CheckSprayerInputs;

// The inputs stand in the order CheckSprayerInputs takes them, the wanted results after them.
// oldMinRowLength is what must come back when no new shortest row can be worked out.
struct SprayerCase {
    const char* name;
    double width, length;
    int16_t GridDivide;
    int32_t PatchGridMax;
    double Size;
    int32_t oldMinRowLength;
    double wantWidth, wantLength;
    int32_t wantMinRowLength;
};

TEST(CheckSprayerInputs, CorrectsWidthAndRowLengthForTheGridAndTheField) {
    // Width 3 is raised to the cell before the division: 10 x 43560 / (10 x 3000) = 14.52, for
    // which 20 is expected. Width 12 is divided as entered, 435600 / (12 x 3000) = 12.1, for which
    // 15 is expected; dividing after the cut to 10 would give the 20 of the row above.
    const SprayerCase cases[] = {
        // 40 ac x 43560 / (35 ft x 3000) = 16.6, so 17, raised to 20.
        {"new grid on a 40-acre field", 35, 75, 10, 3000, 40, 0, 30, 70, 20},
        {"width 3 is raised to the cell", 3, 70, 10, 3000, 10, 0, 10, 70, 20},
        {"width 12 is cut to the cell", 12, 70, 10, 3000, 10, 0, 10, 70, 15},
        {"width 25 is cut to 20", 25, 70, 10, 3000, 10, 0, 20, 70, 10},
        {"a length below the cell is raised", 30, 4, 10, 3000, 0.1, 0, 30, 10, 5},
        {"width below 5 with a small cell", 2, 40, 2, 3000, 1, 0, 4, 40, 5},
        {"empty boxes read 0", 0, 0, 10, 3000, 10, 0, 10, 20, 20},
        // MinRowLength 30 is no multiple of the 20 ft cell: the length ends below it.
        {"length raised, then cut below MinRowLength", 20, 25, 20, 3000, 40, 0, 20, 20, 30},
        {"a half is rounded to even before the cut", 45.5, 70, 2, 3000, 10, 0, 46, 70, 5},
        {"no PatchGridMax keeps MinRowLength", 30, 10, 10, 0, 40, 55, 30, 10, 55},
        {"no GridDivide leaves the multiples", 33, 71, 0, 3000, 10, 0, 33, 71, 5},
    };
    for (const SprayerCase& c : cases) {
        SCOPED_TRACE(c.name);
        const auto out = CheckSprayerInputs(c.width, c.length, c.GridDivide, c.PatchGridMax, c.Size, c.oldMinRowLength);
        EXPECT_EQ(out.width, c.wantWidth);
        EXPECT_EQ(out.length, c.wantLength);
        EXPECT_EQ(out.MinRowLength, c.wantMinRowLength);
    }
}

TEST(CheckSprayerInputs, AShortestRowBeyondThirtyTwoBitsIsNotComputed) {
    // 1e12 x 43560 / (5 x 1) is about 8.7e15, far past the int32_t limit of 2147483647, so the old
    // 7 is kept.
    const auto out = CheckSprayerInputs(5, 100, 5, 1, 1e12, 7);
    EXPECT_EQ(out.MinRowLength, 7);
    EXPECT_EQ(out.length, 100);
}

class WorkspaceTest : public ::testing::Test {
protected:
    modWorkspace::WorkspaceState state;
};

TEST_F(WorkspaceTest, SizeMultIsAcresPerSquareMapUnit) {
    FieldRecord field;
    field.Size = 10;
    EXPECT_EQ(modMapEdit::SizeMult(field), 1.0) << "without shapes";
    // The arguments are left, top, right, bottom: 1.5 x 1 and 0.5 x 1 make 2 square units, and 10
    // / 2 = 5.
    field.Shapes.Add(std::make_shared<map::Rectangle>(0, 1, 1.5, 0));
    field.Shapes.Add(std::make_shared<map::Rectangle>(3, 1, 3.5, 0));
    EXPECT_EQ(modMapEdit::SizeMult(field), 5.0) << "2 square map units for 10 ac";
    FieldRecord flat;
    // Both edges lie at 0, so the area is 0 and there is no factor to give. That differs from a
    // field without shapes, which gets 1.
    flat.Shapes.Add(std::make_shared<map::Rectangle>(0, 0, 4, 0));
    EXPECT_EQ(modMapEdit::SizeMult(flat), std::nullopt) << "shapes without area";
}

TEST_F(WorkspaceTest, UnitZeroIsTheFieldLessTheDrawnUnits) {
    FieldRecord field;
    field.Size = 10;
    UnitSetRecord units;
    // Entry 0 is the land outside the units, so its 99 is left out: 10 - 3 - 4 = 3.
    // UnitsPolysCount does include entry 0.
    units.Polys = {{99, 0}, {3, 0}, {4, 2}, {50, 0}};
    units.UnitsPolysCount = 3;  // the fourth entry is not counted
    EXPECT_EQ(modMapEdit::OutsideUnitsSize(field, units), 3);
    // 10 - 3 - 8 = -1: the result is not clamped at 0, so a caller can tell that the units exceed
    // the field.
    units.Polys[2].Size = 8;
    EXPECT_EQ(modMapEdit::OutsideUnitsSize(field, units), -1) << "units larger than the field";
}

TEST_F(WorkspaceTest, ShapeCountOfTheEditedEntity) {
    ASSERT_TRUE(modWorkspace::AddNewField(state));
    FieldRecord& field = state.Fields[0];
    field.Shapes.Add(std::make_shared<map::Rectangle>(0, 1, 1, 0));
    ASSERT_TRUE(modWorkspace::AddWeedMap(state));
    field.Weeds[0].Shapes.Add(std::make_shared<map::Ellipse>(0.5, 0.5, 0.2, 0.2));
    field.Weeds[0].Shapes.Add(std::make_shared<map::Ellipse>(0.2, 0.2, 0.1, 0.1));
    ASSERT_TRUE(modWorkspace::AddManagementUnits(state));

    // The type picks the list: 2 the field boundary, 3 the selected weed map, 5 the selected unit
    // set. An unknown type counts 0.
    EXPECT_EQ(modMapEdit::GetShapeCount(state, 2, "", "", ""), 1);
    EXPECT_EQ(modMapEdit::GetShapeCount(state, 3, "", "", ""), 2);
    EXPECT_EQ(modMapEdit::GetShapeCount(state, 5, "", "", ""), 0);
    EXPECT_EQ(modMapEdit::GetShapeCount(state, 99, "", "", ""), 0);
    // Type 4 counts no stored shapes here: it gives 1 when the three texts are filled in and 0
    // when one is blank.
    EXPECT_EQ(modMapEdit::GetShapeCount(state, 4, "30", "70", "0"), 1);
    EXPECT_EQ(modMapEdit::GetShapeCount(state, 4, "30", "", "0"), 0);
    field.Weeds_Selected = -1;
    EXPECT_EQ(modMapEdit::GetShapeCount(state, 3, "", "", ""), 0) << "no weed map chosen";
}

TEST(LayerFiles, NamesCarryTheEntityNumbersAndTheSuffix) {
    EXPECT_EQ(modMapEdit::FieldFileName(0), "Field_0");
    EXPECT_EQ(modMapEdit::FieldFileName(12, "_Temp"), "Field_12_Temp");
    EXPECT_EQ(modMapEdit::WeedFileName(1, 0), "Weed_1_0");
    EXPECT_EQ(modMapEdit::SprayerFileName(0, 3, "_Temp"), "Sprayer_0_3_Temp");
    EXPECT_EQ(modMapEdit::UnitFileName(2, 10), "Unit_2_10");
}

// The start-up names an entity from its set's name: only a name the builders give is read back.
TEST(LayerFiles, AnEntitysSetNameIsReadBackAndNoOtherName) {
    using Kind = modMapLayers::EntitySet::Kind;
    // A field has no second number, so its place is expected as -1.
    const struct {
        const char* name;
        Kind kind;
        int field, place;
    } entities[] = {
        {"Field_0", Kind::Field, 0, -1},
        {"Weed_1_0", Kind::Weed, 1, 0},
        {"Sprayer_0_3", Kind::Sprayer, 0, 3},
        {"Unit_2_10", Kind::Unit, 2, 10},
    };
    for (const auto& c : entities) {
        SCOPED_TRACE(c.name);
        const std::optional<modMapLayers::EntitySet> set = modMapLayers::EntityOfSetName(c.name);
        ASSERT_TRUE(set.has_value());
        EXPECT_EQ(set->kind, c.kind);
        EXPECT_EQ(set->field, c.field);
        EXPECT_EQ(set->entity, c.place);
    }
    // Each name misses the exact form in one way, such as a suffix, a leading zero, a sign, a
    // missing or extra number, a number too large for int, or a lower-case prefix.
    for (const char* other : {"Field_0_Temp", "Weed_0_1_Temp", "Field_01", "Weed_0", "Field_0_1", "Unit_-1_0",
                              "Unit_+1_0", "RunWeed", "Weed", "Field_", "Sprayer_0_99999999999", "field_0"})
        EXPECT_FALSE(modMapLayers::EntityOfSetName(other).has_value()) << other;
}

TEST(LayerFiles, AGoneCanvasIsMadeInMemoryAndAnotherMissingSetIsNamed) {
    testsupport::TempDir home;
    testsupport::ScopedEnv env("TESSARYN_HOME", home.path().string());
    std::filesystem::create_directories(home / "Shape");

    const map::LayerOutcome canvas = modMapEdit::LoadLayerFile("blank");
    ASSERT_TRUE(canvas.layer) << canvas.message;
    EXPECT_EQ(canvas.layer->RecordCount(), 1);
    EXPECT_EQ(canvas.layer->Extent().Left(), 0);
    // The canvas spans 0 to 1000 with y growing upwards, so its top is 1000.
    EXPECT_EQ(canvas.layer->Extent().Top(), 1000);
    EXPECT_EQ(canvas.layer->Extent().Right(), 1000);
    auto record = canvas.layer->Records();
    EXPECT_EQ(std::get<std::string>(record.FieldValue("Name")), "blank");
    EXPECT_EQ(std::get<double>(record.FieldValue("Id")), 1);

    const map::LayerOutcome weeds = modMapEdit::LoadLayerFile("Weed_0_0");
    EXPECT_FALSE(weeds.layer);
    EXPECT_NE(weeds.message.find((home / "Shape" / "Weed_0_0").string()), std::string::npos) << weeds.message;

    // A canvas whose shapes are gone but whose table is left is a broken set, not a gone one.
    testsupport::WriteFile(home / "Shape" / "blank.shp", "not a shapefile");
    // A blank.shp that exists but cannot be read is a failure. The canvas made in memory replaces
    // a missing set and must not hide a damaged one.
    EXPECT_FALSE(modMapEdit::LoadLayerFile("blank").layer);
}

}  // namespace
