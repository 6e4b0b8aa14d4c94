/*
 * Pins the rules behind the entity dialogs by calling the functions directly, with plain texts,
 * records and mark lists. The density and number tests go from typed text to the text or value
 * that replaces it, also under a decimal-comma locale. The tactic tests share one fixture of two
 * fields and pass a mark list through ProtectGrowerTactics, which changes it in place, before
 * TacticsComboPosition reads it.
 */
#include "tessaryn/workspace/modEntityDialogs.h"

#include <gtest/gtest.h>

#include "TestSupport.h"
#include "tessaryn/workspace/modWorkspace.h"

namespace {

using modEntityDialogs::CheckDensityText;

// An empty result means the typed text stands. The whole text must be a number: "12 plants"
// becomes "0.0", while blanks around " 7 " are kept. Exponents are read, so "1e3" is 1000 and is
// cut to "500.0".
TEST(CheckDensityText, KeepsDensitiesBetweenZeroAndFiveHundred) {
    const struct {
        const char* typed;
        const char* shown;  // null: stays as typed
    } cases[] = {
        {"600", "500.0"}, {"-3", "0.0"},  {"abc", "0.0"},   {"500", nullptr}, {"0", nullptr},
        {"12.5", nullptr}, {"", "0.0"},   {"12 plants", "0.0"}, {"500.01", "500.0"}, {" 7 ", nullptr},
        {"1e3", "500.0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        const auto shown = CheckDensityText(c.typed);
        // Stops before the comparison below, which would otherwise build on a null expected text.
        ASSERT_EQ(shown.has_value(), c.shown != nullptr);
        if (shown) {
            EXPECT_EQ(*shown, c.shown);
        }
    }
}

TEST(CheckDensityText, ReadsAPointUnderADecimalCommaLocale) {
    testsupport::ScopedDecimalCommaLocale comma;
    if (!comma.ok()) GTEST_SKIP() << "no decimal-comma locale";
    EXPECT_FALSE(CheckDensityText("499.5"));
    // The telling case: a reader that stopped at the point would see 500, within range, and return
    // nothing.
    EXPECT_EQ(CheckDensityText("500.5"), "500.0");
    // Unlike CheckDensityText, this takes the leading number and ignores the words after it.
    EXPECT_EQ(modEntityDialogs::DensityValue("12.5 plants"), 12.5);
    EXPECT_EQ(modEntityDialogs::FormatTypedNumber("12.6", 0), "13");
    // 2.25 is exact in binary, so this shows that halves round away from zero; rounding to even
    // would give "2.2".
    EXPECT_EQ(modEntityDialogs::FormatTypedNumber("2.25", 1), "2.3");
}

TEST(PatchAccepted, NeedsASpeciesWithAnAmountUnlessForTheWholeField) {
    const struct {
        const char* name;
        SpeciesEntry row;
        bool uniform;
        bool accepted;
    } cases[] = {
        {"empty patch", {}, false, false},
        {"empty whole-field patch", {}, true, true},
        {"species without amount", {2, 0, "0.0", 0}, false, false},
        {"amount without species", {0, 40, "40", 0}, false, false},
        {"species with an amount", {2, 40, "40", 0}, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WeedPatchRecord patch;
        // Only Weed6 is filled, so a check that looked at Weed1 alone would fail the last case.
        patch.Weed6 = c.row;
        EXPECT_EQ(modEntityDialogs::PatchAccepted(patch, c.uniform), c.accepted);
    }
    // The flag picks the typed text over the given number. Text that is no number gives 0, not the
    // 3 passed along.
    EXPECT_EQ(modEntityDialogs::RowValue(true, "42.5", 3), 42.5);
    EXPECT_EQ(modEntityDialogs::RowValue(false, "42.5", 3), 3);
    EXPECT_EQ(modEntityDialogs::RowValue(true, "x", 3), 0);
}

// Positions run from 0 to count - 1, so 3 of 3 is already outside; an empty list also gives 0.
TEST(ShownPosition, APositionBeyondTheListShowsTheFirstEntry) {
    EXPECT_EQ(modEntityDialogs::ShownPosition(2, 3), 2);
    EXPECT_EQ(modEntityDialogs::ShownPosition(3, 3), 0);
    EXPECT_EQ(modEntityDialogs::ShownPosition(-1, 3), 0);
    EXPECT_EQ(modEntityDialogs::ShownPosition(0, 0), 0);
}

// No range is applied here, so "-1" stays, and a text that is no number comes back as typed.
TEST(FormatTypedNumber, RoundsNumbersAndLeavesOtherTexts) {
    EXPECT_EQ(modEntityDialogs::FormatTypedNumber("12.6", 0), "13");
    EXPECT_EQ(modEntityDialogs::FormatTypedNumber(" 12.5 ", 0), "13");
    EXPECT_EQ(modEntityDialogs::FormatTypedNumber("-1", 0), "-1");
    EXPECT_EQ(modEntityDialogs::FormatTypedNumber("x", 0), "x");
    EXPECT_EQ(modEntityDialogs::FormatTypedNumber("3", 1), "3.0");
}

class GrowerTactics : public ::testing::Test {
protected:
    GrowerTactics() {
        state = modWorkspace::WorkspaceState();
        auto& s = state;
        // Five tactics make 0 to 4 the valid ids; a mark list must have this length for units to
        // protect anything.
        s.TacticTable.resize(5);
        s.TacticTableCount = 5;
        s.Fields.resize(2);
        s.Fields_Count = 2;
        // Field 0: a set whose unit 0 uses tactic 3 and unit 1 tactic 0; field 1: two sets, the
        // second using tactics 1 and 3, and one that a workspace of another model left at 9.
        s.Fields[0].Units = {UnitSetRecord{}};
        s.Fields[0].Units_Count = 1;
        s.Fields[0].Units[0].Polys = {{0, 3}, {1, 0}};
        s.Fields[0].Units[0].UnitsPolysCount = 2;
        s.Fields[1].Units = {UnitSetRecord{}, UnitSetRecord{}};
        s.Fields[1].Units_Count = 2;
        // The second number is the tactic. 9 and -2 lie outside the table on either side and must
        // mark nothing.
        s.Fields[1].Units[1].Polys = {{0, 1}, {1, 3}, {1, 9}, {1, -2}};
        s.Fields[1].Units[1].UnitsPolysCount = 4;
    }
    modWorkspace::WorkspaceState state;
};

// Field 0 gives 3, then field 1 gives 1; its second 3 is already marked and is not reported twice.
// The order is that of the walk, not of the ids.
TEST_F(GrowerTactics, TacticsInUseAreCheckedAgainInTheOrderTheUnitsNameThem) {
    std::vector<bool> marks(5, false);
    EXPECT_EQ(modEntityDialogs::ProtectGrowerTactics(marks, state), (std::vector<int16_t>{3, 1}));
    EXPECT_EQ(marks, (std::vector<bool>{true, true, false, true, false})) << "item 0 silently";

    marks = {true, true, true, false, true};
    EXPECT_EQ(modEntityDialogs::ProtectGrowerTactics(marks, state), (std::vector<int16_t>{3}));
    EXPECT_EQ(modEntityDialogs::TacticsComboPosition(marks), 0);
}

// Four marks do not match the table of five, so no unit is looked at, yet item 0 is still checked.
TEST_F(GrowerTactics, AListOfAnotherLengthOnlyKeepsTheFirstTactic) {
    std::vector<bool> marks(4, false);
    EXPECT_TRUE(modEntityDialogs::ProtectGrowerTactics(marks, state).empty());
    EXPECT_EQ(marks, (std::vector<bool>{true, false, false, false}));
    EXPECT_EQ(modEntityDialogs::TacticsComboPosition(marks), 1);

    // Counts decide which entries take part: a set beyond Units_Count protects nothing.
    state.Fields[1].Units_Count = 1;
    // Back to five marks, or the length mismatch would hide what the count does.
    marks.assign(5, false);
    EXPECT_EQ(modEntityDialogs::ProtectGrowerTactics(marks, state), (std::vector<int16_t>{3}));
    // With no items there is no item 0 to check, so the list must be left untouched.
    std::vector<bool> none;
    EXPECT_TRUE(modEntityDialogs::ProtectGrowerTactics(none, state).empty());
}

}  // namespace
