#include "tessaryn/common/ShowOutcome.h"
#include "tessaryn/storage/modEvaluate.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>

#include "tests/tessaryn/shell/TessarynHome.h"
#include "TestSupport.h"
#include "tessaryn/gis/modMapEdit.h"
#include "tessaryn/storage/modDatabase.h"
#include "tessaryn/workspace/modWorkspace.h"

namespace {

using modEvaluate::CheckGridSettings;

struct Settings {
    double width, length;
    int16_t g;
    double acres;
    int32_t maximum;
};

modEvaluate::CheckOutcome Check(const Settings& settings) {
    FieldRecord field;
    field.Size = settings.acres;
    SprayerGridRecord sprayer;
    sprayer.CellWidth = settings.width;
    sprayer.CellLength = settings.length;
    ScenarioParams scenario;
    scenario.GridDivide = settings.g;
    scenario.PatchGridMax = settings.maximum;
    return CheckGridSettings(field, sprayer, scenario);
}

TEST(CheckGridSettings, MessagesGiveTheSettingsInTheirForms) {
    struct Case {
        const char* name;
        Settings settings;
        const char* title;
        const char* text;
    };
    const Case cases[] = {
        {"narrower than the cell", {34.5, 76, 40, 1, 100}, "Sprayer Cell Size Error",
         "Sprayer grid width and length must be larger than grid cell size. Change grid cell size or sprayer grid width "
         "or length.\n\nGrid cell size = 40 ft\n\nSprayer grid width  = 34.5 ft\n\nSprayer grid length = 76 ft\n\n"},
        {"no multiple", {35, 75, 10, 1, 4356}, "Sprayer Cell Size Error",
         "Sprayer grid width and length must be a multiple of grid cell size. Change grid cell size or sprayer grid "
         "width or length.\n\nGrid cell size = 10 ft\n\nSprayer grid width  = 35 ft\n\nSprayer grid length = 75 ft\n\n"},
        {"too many cells", {20, 30, 10, 10.25, 3000}, "Grid Cell Size Error",
         "More grid cells than maximum value.  Change maximum number of grid cells or increase grid cell size.\n\n"
         "Number of grid cells = 4465\n\nMaximum number of cells = 3000\n\nGrid cell size = 10 ft\n\n"
         "Field size = 10.25 ac\n\n"},
        {"a count beyond 32 bits is written in full", {1, 1, 1, 1e6, 2147483647}, "Grid Cell Size Error",
         "More grid cells than maximum value.  Change maximum number of grid cells or increase grid cell size.\n\n"
         "Number of grid cells = 43560000000\n\nMaximum number of cells = 2147483647\n\nGrid cell size = 1 ft\n\n"
         "Field size = 1000000 ac\n\n"},
        {"cell size 0", {20, 30, 0, 1, 4356}, "Grid Cell Size Error", "Grid cell size must be at least 1 ft"},
        {"negative cell size", {20, 30, -10, 1, 4356}, "Grid Cell Size Error", "Grid cell size must be at least 1 ft"},
    };
    for (bool comma : {false, true}) {
        SCOPED_TRACE(comma ? "decimal-comma locale" : "C locale");
        std::optional<testsupport::ScopedDecimalCommaLocale> locale;
        if (comma && !locale.emplace().ok()) GTEST_SKIP() << "no decimal-comma locale on this system";
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            const modEvaluate::CheckOutcome check = Check(c.settings);
            EXPECT_FALSE(check.ok);
            EXPECT_EQ(check.title, c.title);
            EXPECT_EQ(check.text, c.text);
        }
    }
}

TEST(CheckGridSettings, RoundsHalfToEvenAndCountsCellsUpToTheMaximum) {
    struct Case {
        const char* name;
        Settings settings;
        bool ok;
    };
    const Case cases[] = {
        {"10 ft cells of 10 ft", {10, 10, 10, 1, 4356}, true},
        {"5 ft cells", {35, 75, 5, 1, 4356}, true},
        {"34.5 to 34", {34.5, 76, 2, 0.1, 4356}, true},
        {"35.5 to 36", {35.5, 76, 2, 0.1, 4356}, true},
        {"33.5 to 34", {33.5, 76, 2, 0.1, 4356}, true},
        {"36.5 to 36", {36.5, 76, 2, 0.1, 4356}, true},
        {"length 75.5 to 76", {34, 75.5, 2, 0.1, 4356}, true},
        {"length 76.5 to 76", {34, 76.5, 2, 0.1, 4356}, true},
        {"length 77 is odd", {34, 77, 2, 0.1, 4356}, false},
        {"width just under the cell", {9.999, 10, 10, 1, 4356}, false},
        {"4356 cells of 4356", {20, 30, 10, 10, 4356}, true},
        {"4356 cells of 4355", {20, 30, 10, 10, 4355}, false},
        // With 66 ft cells an acre holds 10 cells.
        {"2.5 cells round to 2", {66, 66, 66, 0.25, 2}, true},
        {"7.5 cells round to 8", {66, 66, 66, 0.75, 7}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Check(c.settings).ok, c.ok) << Check(c.settings).text;
    }
}

// A new field (the New Field dialog's 10 acres) with a new sprayer grid as the map window
// corrects it for the grid (35 by 75 ft cut to multiples of the cell), under the grid settings
// of the shipped general database: a first field must pass.
TEST(CheckGridSettings, TheShippedSettingsPassANewFieldWithANewSprayerGrid) {
    modWorkspace::WorkspaceState state;
    shelltest::TessarynHome home;
    ASSERT_TRUE(ShowOutcome(modDatabase::OpenGeneralDatabase(state)));
    modWorkspace::WorkspaceState& s = state;
    ASSERT_GE(s.SetupCount, 1);
    ScenarioParams scenario;
    scenario.GridDivide = s.SetupRows[0].GridDivide;
    scenario.PatchGridMax = s.SetupRows[0].PatchGridMax;

    ASSERT_TRUE(modWorkspace::AddNewField(state));
    ASSERT_TRUE(modWorkspace::AddSprayerGrid(state));
    FieldRecord& field = s.Fields[0];
    SprayerGridRecord& sprayer = field.Sprayers[0];
    const modMapEdit::SprayerInputs corrected = modMapEdit::CheckSprayerInputs(
        sprayer.CellWidth, sprayer.CellLength, scenario.GridDivide, scenario.PatchGridMax, field.Size, 0);
    sprayer.CellWidth = corrected.width;
    sprayer.CellLength = corrected.length;

    EXPECT_EQ(field.Size, 10);
    const modEvaluate::CheckOutcome check = CheckGridSettings(field, sprayer, scenario);
    EXPECT_TRUE(check.ok) << check.text;
}

// A weed map "Pigweed" of the whole field and three drawn patches, none with a species; the
// model's list: the first entry for none, then two species.
class CheckWeedMap : public ::testing::Test {
protected:
    CheckWeedMap() {
        field.Weeds.resize(2);
        field.Weeds_Count = 2;
        field.Weeds_Selected = 1;
        Weeds().Name = "Pigweed";
        Weeds().Patches.resize(4);
        Weeds().WeedPatchesCount = 4;
    }
    WeedMapRecord& Weeds() { return field.Weeds[1]; }
    modEvaluate::CheckOutcome Check() const { return modEvaluate::CheckWeedMap(field, species, 3); }

    FieldRecord field;
    std::vector<WeedSpeciesRecord> species = {{"", "", ""}, {"Giant foxtail", "SETFA", "GF"}, {"Velvetleaf", "ABUTH", "VL"}};
    modWorkspace::WorkspaceState state;
};

TEST_F(CheckWeedMap, RefusesAMapWithoutSpeciesOrWithASpeciesTwiceInAPatch) {
    const std::string noSpecies =
        "No weed species in the weed map.  Enter weed species in a weed patch or in the uniform weed distributions."
        "\n\nWeed map = Pigweed\n\n";
    const std::string twice =
        "A weed species is entered twice in one weed patch.  Enter each weed species once in a patch.\n\n"
        "Weed map = Pigweed\n\n";
    struct Case {
        const char* name;
        std::function<void(WeedMapRecord&)> enter;
        std::string text;  // empty: the map passes
    };
    const Case cases[] = {
        {"no species anywhere", [](WeedMapRecord&) {}, noSpecies},
        {"a species only for the whole field", [](WeedMapRecord& w) { w.Patches[0].Weed3 = {2, 4, "4", 0}; }, ""},
        {"a species only in the last drawn patch", [](WeedMapRecord& w) { w.Patches[3].Weed6 = {1, 0, "0.0", 0}; }, ""},
        {"a species only in a patch past the count",
         [](WeedMapRecord& w) {
             w.WeedPatchesCount = 3;
             w.Patches[3].Weed1 = {1, 12, "12", 0};
         },
         noSpecies},
        {"a map whose patch count is 0", [](WeedMapRecord& w) {
             w.WeedPatchesCount = 0;
             w.Patches[0].Weed1 = {1, 12, "12", 0};
         },
         noSpecies},
        {"one species in two patches, another beside it",
         [](WeedMapRecord& w) {
             w.Patches[1].Weed1 = {1, 12, "12", 0};
             w.Patches[1].Weed2 = {2, 3, "3", 0};
             w.Patches[2].Weed1 = {1, 5, "5", 0};
         },
         ""},
        // The second row, its density "abc" read as 0, would replace the first row's 12.
        {"a species in rows 1 and 2 of a drawn patch",
         [](WeedMapRecord& w) {
             w.Patches[0].Weed1 = {2, 4, "4", 0};
             w.Patches[2].Weed1 = {1, 12, "12", 0};
             w.Patches[2].Weed2 = {1, 0, "abc", 0};
         },
         twice + "Weed patch = 2 of 3 drawn\n\nWeed species = Giant foxtail\n\n"},
        {"a species in rows 1 and 6 for the whole field",
         [](WeedMapRecord& w) {
             w.Patches[0].Weed1 = {2, 4, "4", 0};
             w.Patches[0].Weed3 = {1, 4, "4", 0};
             w.Patches[0].Weed6 = {2, 1, "1", 0};
         },
         twice + "Weed patch = uniform weed distributions\n\nWeed species = Velvetleaf\n\n"},
        {"a species twice in a patch past the count",
         [](WeedMapRecord& w) {
             w.Patches[1].Weed1 = {1, 12, "12", 0};
             w.WeedPatchesCount = 3;
             w.Patches[3].Weed1 = {2, 12, "12", 0};
             w.Patches[3].Weed4 = {2, 2, "2", 0};
         },
         ""},
        {"a species the model's list lacks, twice",
         [](WeedMapRecord& w) {
             w.Patches[1].Weed4 = {7, 3, "3", 0};
             w.Patches[1].Weed5 = {7, 3, "3", 0};
         },
         twice + "Weed patch = 1 of 3 drawn\n\nWeed species = 7\n\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const WeedMapRecord blank = Weeds();
        c.enter(Weeds());
        const modEvaluate::CheckOutcome check = Check();
        EXPECT_EQ(check.ok, c.text.empty());
        EXPECT_EQ(check.text, c.text);
        EXPECT_EQ(check.title, c.text.empty() ? "" : "Weed Map Error");
        Weeds() = blank;
    }
}

// Only the chosen weed map counts; without one the scenario writer reports the field.
TEST_F(CheckWeedMap, LooksOnlyAtTheChosenWeedMap) {
    field.Weeds[0].Patches[0].Weed1 = {1, 12, "12", 0};
    EXPECT_FALSE(Check().ok) << "the species of the other weed map do not count";
    for (int16_t selected : {int16_t(-1), int16_t(2)}) {
        field.Weeds_Selected = selected;
        EXPECT_TRUE(Check().ok) << selected;
    }
}

}  // namespace
