/*
 * Checks the test of grid settings that comes before an evaluation: the sprayer cell must be no
 * smaller than the grid cell and a multiple of it, and the field must not need more cells than the
 * maximum. Both tests feed rows of plain numbers through Check, which spreads them over the three
 * records that CheckGridSettings reads. One test pins the exact wording and number forms of the
 * refusals, the other the rounding and the limits.
 */
#include "tessaryn/shell/modEvaluate.h"

#include <gtest/gtest.h>

#include <optional>

#include "TestSupport.h"

namespace {

using modEvaluate::CheckGridSettings;

// The cases fill this by position: sprayer width, sprayer length, grid cell size, field size,
// maximum cell count.
struct Settings {
    double width, length;
    int16_t g;
    double acres;
    int32_t maximum;
};

modEvaluate::GridCheck Check(const Settings& settings) {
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
    // The cell count is the field's area over the cell's, with 43560 sq ft to the acre: 10.25 ac
    // is 446490 sq ft, which in cells of 100 sq ft gives 4464.9, shown as 4465. A million acres in
    // 1 ft cells gives 43560000000, more than a 32-bit integer holds.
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
        // Filled in the second pass alone, and destroyed at the end of that pass. The same
        // expected texts serve both passes, so numbers must keep their decimal point under a
        // locale that writes a comma.
        std::optional<testsupport::ScopedDecimalCommaLocale> locale;
        if (comma && !locale.emplace().ok()) GTEST_SKIP() << "no decimal-comma locale on this system";
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            const modEvaluate::GridCheck check = Check(c.settings);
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
    // With 2 ft cells the rounding decides the result: 34.5 becomes 34, which is even and passes,
    // where rounding half up would give 35 and fail. The comparison with the cell size uses the
    // unrounded width, since 9.999 is refused although it rounds to 10. The maximum itself is
    // allowed: 10 ac in 10 ft cells is 4356 cells, which passes at 4356 and fails at 4355.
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

}  // namespace
