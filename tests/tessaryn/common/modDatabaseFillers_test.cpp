/*
 * Checks that FillModelCombo turns the model rows of a workspace state into combo box entries, one
 * for each counted row, and moves to the selected one with a single change signal.
 */
#include "tessaryn/common/modDatabaseFillers.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QSignalSpy>

#include "TestSupport.h"
#include "tessaryn/workspace/modWorkspace.h"

namespace {

TEST(modDatabaseFillers, TheModelListShowsEveryModelAtTheSelectedOneAndRunsItsHandlerOnce) {
    modWorkspace::WorkspaceState state;
    struct Case { int16_t selected; int position; };
    // Row 3 exists but lies past ModelCount, so selecting it must leave the combo without a
    // current entry, just as -1 does.
    for (const Case c : {Case{0, 0}, Case{2, 2}, Case{3, -1}, Case{-1, -1}}) {
        SCOPED_TRACE(c.selected);
        state = modWorkspace::WorkspaceState();
        auto& s = state;
        s.ModelRows.resize(4);
        s.ModelRows[0].ModelName = db::Value("First");
        s.ModelRows[2].ModelName = db::Value(7);
        s.ModelRows[3].ModelName = db::Value("Not counted");
        s.ModelCount = 3;
        s.SelectedModel = c.selected;

        QComboBox combo;
        combo.addItem("old");  // showing entry 0 already: the list is emptied first all the same
        // The spy starts after the old entry is in, so the index change caused by adding that
        // entry is not counted.
        QSignalSpy changes(&combo, &QComboBox::currentIndexChanged);
        modDatabaseFillers::FillModelCombo(state, combo);
        ASSERT_EQ(combo.count(), 3);
        EXPECT_EQ(combo.itemText(0), "First");
        EXPECT_EQ(combo.itemText(1), "") << "a Null name";
        EXPECT_EQ(combo.itemText(2), "7");
        EXPECT_EQ(combo.currentIndex(), c.position);
        EXPECT_EQ(changes.count(), c.position >= 0 ? 1 : 0);
    }
    state = modWorkspace::WorkspaceState();
}

}  // namespace
