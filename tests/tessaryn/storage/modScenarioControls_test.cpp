/*
 * Checks that SelectUnitTactics marks, in the current scenario, the tactics named by the units of
 * the fields, whichever set is chosen and whether or not a set's UseTactics is on. The tests build
 * fields out of small unit sets over a list of eight tactics, run the call and compare the eight
 * marks as one vector.
 */
#include "tessaryn/storage/modScenarioControls.h"

#include <gtest/gtest.h>

#include <vector>

#include "tessaryn/workspace/modWorkspace.h"

namespace {


std::vector<bool> Marks(const modWorkspace::WorkspaceState& state) {
    std::vector<bool> marks;
    for (const TacticRecord& tactic : state.CurrentScenario.ScenarioTactics) marks.push_back(tactic.Selected);
    return marks;
}

// A unit set whose units (the part outside the drawn ones first) use the given tactics.
UnitSetRecord Units(std::vector<int16_t> tactics, bool useTactics) {
    UnitSetRecord set;
    set.UseTactics = useTactics;
    // Drops whatever Polys a new set starts with, so that index 0 holds the first tactic given.
    set.Polys.clear();
    for (int16_t tactic : tactics) set.Polys.push_back(UnitPolyRecord{1, tactic});
    set.UnitsPolysCount = static_cast<int16_t>(tactics.size());
    return set;
}

class UnitTactics : public ::testing::Test {
protected:
    void SetUp() override {
        state = modWorkspace::WorkspaceState();
        state.CurrentScenario.ScenarioTactics.resize(8);
        state.CurrentScenario.TacticCount = 8;
    }
    modWorkspace::WorkspaceState state;
};

TEST_F(UnitTactics, MarksTheTacticOfEveryUnitOfEverySetOfEveryField) {
    for (int field = 0; field < 2; ++field) ASSERT_TRUE(modWorkspace::AddNewField(state));
    FieldRecord& first = state.Fields[0];
    first.Units = {Units({1, 2}, true), Units({3}, false)};
    first.Units_Count = 2;
    first.Units_Selected = -1;  // no set chosen: its units count all the same
    FieldRecord& second = state.Fields[1];
    // The count covers two of the three units; -1 and 8 name no tactic.
    second.Units = {Units({4, -1, 6}, false), Units({8}, true)};
    second.Units[0].UnitsPolysCount = 2;
    second.Units_Count = 2;
    // No unit names tactic 7, so its mark surviving shows that the call adds marks without
    // clearing earlier ones.
    state.CurrentScenario.ScenarioTactics[7].Selected = true;

    modScenarioControls::SelectUnitTactics(state);
    EXPECT_EQ(Marks(state), (std::vector<bool>{false, true, true, true, true, false, false, true}));
    EXPECT_EQ(second.Units[1].Polys[0].TacticId, 8) << "an unknown tactic stays as stored";
}

TEST_F(UnitTactics, MarksNothingBeyondTheCountsOrTheTactics) {
    ASSERT_TRUE(modWorkspace::AddNewField(state));
    state.Fields[0].Units = {Units({5}, true)};
    // The set is stored but not counted, so its tactic 5 must not be reached.
    state.Fields[0].Units_Count = 0;
    state.CurrentScenario.TacticCount = 3;
    modScenarioControls::SelectUnitTactics(state);
    EXPECT_EQ(Marks(state), std::vector<bool>(8, false));

    // Now the set counts, and TacticCount = 3 alone keeps tactic 5 out, although the list has an
    // entry at index 5.
    state.Fields[0].Units_Count = 1;
    modScenarioControls::SelectUnitTactics(state);
    EXPECT_EQ(Marks(state), std::vector<bool>(8, false)) << "tactic 5 lies beyond the 3 counted";
}

}  // namespace
