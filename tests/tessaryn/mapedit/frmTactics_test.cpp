/*
 * Covers the dialog where tactics are checked for evaluation, alone and driven by the scenario
 * list of the main window. Forms are kept loaded between calls, so check marks can outlive a
 * showing until the dialog is unloaded, and the fixture unloads all forms after each test. Marks
 * reach ScenarioTactics when OK is pressed. Tactics used by units in the fields hold their marks,
 * which is why several tests change the field or tactic counts first.
 */
#include "tessaryn/mapedit/frmTactics.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <cstdlib>

#include "../shell/TessarynHome.h"
#include "TestSupport.h"
#include "tessaryn/shell/frmMain.h"
#include "tessaryn/workspace/modWorkspace.h"

namespace {

// Seven tactics, of which 2, 4 and 5 are chosen; field 0 has a unit set whose units use tactics
// 4 and 2 (so these are chosen, as the scenario window keeps them), field 1 one whose unit 0
// names a tactic of another model.
class TacticsTest : public ::testing::Test {
protected:
    TacticsTest() {
        auto& s = state;
        // The spaces around the second name are deliberate: the list has to show it trimmed.
        const char* names[] = {"No Control", " Broadleaf post ", "Grass post", "Pre then broadleaf post",
                               "Incorporated grass", "Tolerant hybrid post *", "Two-pass post"};
        for (int16_t i = 0; i < 7; ++i)
            s.TacticTable.push_back({int16_t(i + 1), "T" + std::to_string(i), names[i], false});
        s.TacticTableCount = 7;
        s.CurrentScenario.ScenarioTactics = s.TacticTable;
        s.CurrentScenario.TacticCount = 7;
        s.CurrentScenario.ScenarioTactics[2].Selected = true;
        s.CurrentScenario.ScenarioTactics[4].Selected = true;
        s.CurrentScenario.ScenarioTactics[5].Selected = true;
        s.Fields.resize(2);
        s.Fields_Count = 2;
        s.Fields[0].Units = {UnitSetRecord{}};
        s.Fields[0].Units_Count = 1;
        // The second number of each entry is the tactic's position, so the units use 0, 4 and 2 in
        // that order. The order matters for the messages expected from Clear All.
        s.Fields[0].Units[0].Polys = {{0, 0}, {2, 4}, {1, 2}};
        s.Fields[0].Units[0].UnitsPolysCount = 3;
        s.Fields[1].Units = {UnitSetRecord{}};
        s.Fields[1].Units_Count = 1;
        s.Fields[1].Units[0].Polys = {{0, 12}};
        s.Fields[1].Units[0].UnitsPolysCount = 1;
    }
    ~TacticsTest() override {
        forms::SetModalHandler(nullptr);
        // forms::Form gives back a dialog that is already loaded, so one left over would bring its
        // marks and its workspace into the next test.
        forms::UnloadAll();
    }

    std::vector<bool> Selected() { return Selected(state); }
    // Takes the workspace as an argument because the main window works on its own copy, not on the
    // fixture's state.
    static std::vector<bool> Selected(const modWorkspace::WorkspaceState& s) {
        std::vector<bool> flags;
        for (const TacticRecord& t : s.CurrentScenario.ScenarioTactics) flags.push_back(t.Selected);
        return flags;
    }
    static void Mark(frmTactics& dialog, int item, bool checked) {
        // Setting the state lets the dialog react at once, so a refused change is already undone
        // when a test reads CheckMarks on the next line.
        dialog.TacticList->item(item)->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
    }

    shelltest::TessarynHome home_;
    testsupport::MessageRecorder messages_;
    modWorkspace::WorkspaceState state;
};

TEST_F(TacticsTest, TheListShowsTheTacticsInThreeColumnsWithTheFirstAlwaysChecked) {
    frmTactics& dialog = forms::Form<frmTactics>(state);
    EXPECT_EQ(dialog.windowTitle(), "Select Tactics");
    EXPECT_EQ(dialog.Label1->text(), "Tactics to be evaluated");
    EXPECT_TRUE(dialog.Label1->font().bold());
    EXPECT_EQ(dialog.Label1->font().pointSize(), 12);
    EXPECT_EQ(dialog.Label2->text(), "* Requires herbicide resistant crop");
    EXPECT_EQ(dialog.AllCommand->text(), "Select &All");
    EXPECT_EQ(dialog.ClearCommand->text(), "C&lear All");
    EXPECT_TRUE(dialog.OKButton->isDefault());
    ASSERT_EQ(dialog.TacticList->count(), 7);
    EXPECT_EQ(dialog.TacticList->item(1)->text(), "Broadleaf post");
    // Items 2, 4 and 5 come from the stored flags. Item 0 is not flagged in the workspace and is
    // checked by the dialog itself.
    EXPECT_EQ(dialog.CheckMarks(), (std::vector<bool>{true, false, true, false, true, true, false}));
    EXPECT_FALSE(frmTactics::frmResult);

    dialog.show();
    QApplication::processEvents();
    QListWidget& list = *dialog.TacticList;
    EXPECT_FALSE(list.horizontalScrollBar()->isVisible());
    // Filled column by column, three rows: items 0 to 2, 3 to 5 and 6 in the three columns.
    std::vector<QRect> cells;
    for (int i = 0; i < list.count(); ++i) cells.push_back(list.visualItemRect(list.item(i)));
    for (int i = 0; i < list.count(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(list.viewport()->rect().contains(cells[i])) << "every item shows whole";
        // The first index is the head of the item's column and the one below is its row in the
        // first column: item 5 lines up with the left edge of item 3 and the top of item 2.
        EXPECT_EQ(cells[i].left(), cells[i / 3 * 3].left());
        EXPECT_EQ(cells[i].top(), cells[i % 3].top());
    }
    // QRect::right() is the last pixel inside the cell, so neighbouring columns may share one
    // pixel column but overlap no further.
    EXPECT_GT(cells[3].left(), cells[0].right() - 1);
    EXPECT_GT(cells[6].left(), cells[3].right() - 1);
}

TEST_F(TacticsTest, TheFirstTacticAndTheUnitsGrowerTacticsCannotBeUnchecked) {
    frmTactics& dialog = forms::Form<frmTactics>(state);
    Mark(dialog, 0, false);
    EXPECT_TRUE(dialog.CheckMarks()[0]);
    // Item 5 is chosen but no unit uses it, so its mark can be removed without a message.
    Mark(dialog, 5, false);
    EXPECT_FALSE(dialog.CheckMarks()[5]);
    EXPECT_TRUE(messages_.calls().empty()) << "item 0 comes back silently";

    Mark(dialog, 2, false);
    EXPECT_TRUE(dialog.CheckMarks()[2]) << "unit 2 of field 0 uses it";
    ASSERT_EQ(messages_.calls().size(), 1u);
    EXPECT_EQ(messages_.last(), "This tactic is needed for grower management.\nChange Grower Management to delete.");
    EXPECT_EQ(messages_.calls()[0].title, "Cannot delete tactic Grass post");
    EXPECT_EQ(messages_.calls()[0].icon, forms::Icon::Information);
    EXPECT_EQ(messages_.calls()[0].buttons, forms::Buttons::OK);

    messages_.clear();
    dialog.ClearCommand->click();
    // Items 2 and 4 survive because units use them, and item 0 because it is fixed. Item 5 was
    // already off from the step above.
    EXPECT_EQ(dialog.CheckMarks(), (std::vector<bool>{true, false, true, false, true, false, false}));
    ASSERT_EQ(messages_.calls().size(), 2u) << "one message per tactic in use; the unknown tactic 12 is passed over";
    // The messages follow the units, not the list: tactic 4 is met before tactic 2, and tactic 0
    // is passed without a message.
    EXPECT_EQ(messages_.calls()[0].title, "Cannot delete tactic Incorporated grass");
    EXPECT_EQ(messages_.calls()[1].title, "Cannot delete tactic Grass post");

    dialog.AllCommand->click();
    EXPECT_EQ(dialog.CountCheckedTactics(), 7);
    EXPECT_TRUE(dialog.OKButton->isEnabled());
}

TEST_F(TacticsTest, WithAnotherModelsTableOnlyTheFirstTacticIsKept) {
    // A table count of 8 against the scenario's 7 tactics marks the table as another model's. The
    // units' positions then hold nothing, so Clear All leaves just item 0 and stays silent.
    state.TacticTableCount = 8;
    frmTactics& dialog = forms::Form<frmTactics>(state);
    dialog.ClearCommand->click();
    EXPECT_EQ(dialog.CountCheckedTactics(), 1);
    EXPECT_TRUE(messages_.calls().empty());
}

// OK stores the marks and sets the scenario window's list: "All" when every tactic is
// checked, "Selected..." otherwise; Cancel changes nothing.
TEST_F(TacticsTest, TheScenarioWindowsChoicesReachTheDialog) {
    frmMain main;
    main.Workspace() = state;
    // The dialog is bound to the main window's own workspace, so the checks below read
    // main.Workspace(); state stays as the fixture built it.
    main.SetTacticsDialog(frmTactics::AsTacticsDialog(main.Workspace()));
    main.TacticsCombo->setCurrentIndex(0);
    ASSERT_TRUE(forms::IsLoaded<frmTactics>()) << "\"All\" loads the dialog";
    frmTactics& loaded = forms::Form<frmTactics>(main.Workspace());
    EXPECT_FALSE(loaded.isVisible());
    EXPECT_EQ(loaded.CountCheckedTactics(), 7);
    EXPECT_EQ(Selected(main.Workspace()), (std::vector<bool>{false, false, true, false, true, true, false})) << "stored only by OK";

    // A showing keeps the marks of "All"; Cancel unloads the dialog and leaves the list.
    int shown = 0;
    forms::SetModalHandler([&](QWidget& window) {
        auto& dialog = static_cast<frmTactics&>(window);
        ++shown;
        EXPECT_EQ(dialog.parentWidget(), &main);
        EXPECT_EQ(dialog.CountCheckedTactics(), 7);
        dialog.CancelButton->click();
        return 0;
    });
    // Choosing "Selected..." shows the dialog and returns after the handler has closed it, so the
    // outcome can be checked right away.
    main.TacticsCombo->setCurrentIndex(1);
    EXPECT_EQ(shown, 1);
    EXPECT_FALSE(frmTactics::frmResult);
    EXPECT_EQ(main.TacticsCombo->currentIndex(), 0) << "cancelled: back to \"All\"";
    // Pending events are run before the check, so an unload that was queued has been carried out.
    QApplication::processEvents();
    EXPECT_FALSE(forms::IsLoaded<frmTactics>());

    // A fresh load shows the stored marks again; OK with a tactic unchecked gives "Selected...".
    forms::SetModalHandler([&](QWidget& window) {
        auto& dialog = static_cast<frmTactics&>(window);
        // Three stored marks and the fixed first one make four. The seven marks from "All" are
        // gone with the unloaded dialog.
        EXPECT_EQ(dialog.CountCheckedTactics(), 4);
        Mark(dialog, 3, true);
        // Item 5 is free to go because no unit uses it; items 2 or 4 would come back with a
        // message.
        Mark(dialog, 5, false);
        dialog.OKButton->click();
        return 0;
    });
    main.TacticsCombo->setCurrentIndex(1);
    EXPECT_TRUE(frmTactics::frmResult);
    EXPECT_EQ(Selected(main.Workspace()), (std::vector<bool>{true, false, true, true, true, false, false}));
    EXPECT_EQ(main.TacticsCombo->currentIndex(), 1);
    EXPECT_FALSE(main.Workspace().CurrentScenario.Tactics);
    QApplication::processEvents();

    forms::SetModalHandler([&](QWidget& window) {
        auto& dialog = static_cast<frmTactics&>(window);
        dialog.AllCommand->click();
        dialog.OKButton->click();
        return 0;
    });
    // The list already stands at 1, and a Qt combo box reports no change when set to the index it
    // has. Going to 0 first makes the next step a real change that shows the dialog.
    main.TacticsCombo->setCurrentIndex(0);
    main.TacticsCombo->setCurrentIndex(1);
    EXPECT_EQ(Selected(main.Workspace()), std::vector<bool>(7, true));
    EXPECT_EQ(main.TacticsCombo->currentIndex(), 0) << "every tactic checked: \"All\"";
    EXPECT_TRUE(main.Workspace().CurrentScenario.Tactics);
}

// The marks kept by a loaded dialog belong to the tactics it lists; another model's list loads
// the dialog afresh.
TEST_F(TacticsTest, ADialogLoadedUnderAnotherModelLoadsAfresh) {
    frmMain main;
    main.Workspace() = state;
    main.SetTacticsDialog(frmTactics::AsTacticsDialog(main.Workspace()));
    main.TacticsCombo->setCurrentIndex(0);
    ASSERT_EQ(forms::Form<frmTactics>(main.Workspace()).TacticList->count(), 7);

    auto& s = main.Workspace();
    // Three tactics remain, the last under a new name, so a dialog still holding the seven old
    // items would differ in both length and text.
    s.TacticTable.resize(3);
    s.TacticTable[2].Tactic = "Soybean post";
    s.TacticTableCount = 3;
    s.CurrentScenario.ScenarioTactics = s.TacticTable;
    s.CurrentScenario.TacticCount = 3;
    // The units still name tactics 4 and 12, beyond the shorter table; with no fields counted they
    // hold nothing.
    s.Fields_Count = 0;
    QStringList listed;
    forms::SetModalHandler([&](QWidget& window) {
        auto& dialog = static_cast<frmTactics&>(window);
        for (int i = 0; i < dialog.TacticList->count(); ++i) listed << dialog.TacticList->item(i)->text();
        // The old dialog had every item checked by "All". Here just the fixed first item is, which
        // shows that those marks were not carried over.
        EXPECT_EQ(dialog.CheckMarks(), (std::vector<bool>{true, false, false}));
        dialog.OKButton->click();
        return 0;
    });
    main.TacticsCombo->setCurrentIndex(1);
    EXPECT_EQ(listed, (QStringList{"No Control", "Broadleaf post", "Soybean post"}));
    EXPECT_EQ(Selected(main.Workspace()), (std::vector<bool>{true, false, false}));
    EXPECT_EQ(main.TacticsCombo->currentIndex(), 1);
}

TEST_F(TacticsTest, EscapeDoesNotCancel) {
    frmTactics& dialog = forms::Form<frmTactics>(state);
    dialog.show();
    // A Qt dialog normally closes on Escape, so this key has to be handled by the dialog for it to
    // stay open.
    QTest::keyClick(&dialog, Qt::Key_Escape);
    EXPECT_TRUE(dialog.isVisible());
}

TEST_F(TacticsTest, EnterPressesTheFocusedButtonAndInTheListOk) {
    state.Fields_Count = 0;  // no tactic is held by a unit
    const std::vector<bool> before{true, false, true, false, true, true, false};
    struct Case {
        const char* focus;
        bool staysOpen;
        std::vector<bool> marks;                  // the dialog's marks after Enter
        std::optional<std::vector<bool>> given;  // what the showing returned
    };
    // All and Clear change the marks and leave the dialog open, while Enter in the list works like
    // OK. Clear leaves only item 0 because no unit holds a tactic in this test.
    const Case cases[] = {
        {"AllCommand", true, std::vector<bool>(7, true), std::nullopt},
        {"ClearCommand", true, {true, false, false, false, false, false, false}, std::nullopt},
        {"CancelButton", false, before, std::nullopt},
        {"OKButton", false, before, before},
        {"TacticList", false, before, before},
    };
    QWidget owner;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.focus);
        bool open = false;
        std::vector<bool> marks;
        forms::SetModalHandler([&](QWidget& window) {
            auto& dialog = static_cast<frmTactics&>(window);
            dialog.show();
            // Qt reports a focus widget only for the active window, so the dialog is made active
            // before the focus is set and read back.
            QApplication::setActiveWindow(&dialog);
            dialog.findChild<QWidget*>(c.focus)->setFocus(Qt::TabFocusReason);
            EXPECT_EQ(QApplication::focusWidget()->objectName(), c.focus);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            // Visibility and marks are copied out while the handler runs, because the dialog may
            // be gone when ShowDialog returns.
            open = dialog.isVisible();
            marks = dialog.CheckMarks();
            // A dialog still open after Enter is cancelled so that the showing ends, which is why
            // the All and Clear cases expect no result.
            if (open) dialog.CancelButton->click();
            return 0;
        });
        EXPECT_EQ(frmTactics::ShowDialog(state, owner), c.given);
        EXPECT_EQ(open, c.staysOpen);
        EXPECT_EQ(marks, c.marks);
        // Lets the closed dialog finish unloading, so the next case starts from the stored marks
        // and not from those left here.
        QApplication::processEvents();
    }
    // The text after << is evaluated only when the check fails, and then there is a last message
    // to read.
    EXPECT_TRUE(messages_.calls().empty()) << messages_.last();
}

TEST_F(TacticsTest, TheDialogLooksRight) {
    frmTactics& dialog = forms::Form<frmTactics>(state);
    dialog.show();
    QApplication::processEvents();
    for (QWidget* control : std::initializer_list<QWidget*>{dialog.Label1, dialog.Label2, dialog.AllCommand,
                                                             dialog.ClearCommand, dialog.TacticList})
        EXPECT_GE(control->width(), control->sizeHint().width()) << control->objectName().toStdString();
    if (const char* folder = std::getenv("SCREENSHOT_DIR")) {
        EXPECT_TRUE(dialog.grab().save(QString("%1/frmTactics.png").arg(folder)));
    }
}

}  // namespace
