/*
 * Checks the dialog for picking a grower tactic against a hand-built workspace: what it offers,
 * what it gives back and how it looks. Tactics are compared as zero-based positions in the tactic
 * table, not as rows of the drop-down. The first test goes through ShowDialog, with a modal
 * handler playing the person; the others build the dialog directly. The handler and the static
 * frmResultOk both outlast a single dialog, so the fixture removes the handler after each test.
 */
#include "tessaryn/mapedit/frmSelectUnit.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QFont>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <cstdlib>

#include "TestSupport.h"
#include "tessaryn/workspace/modWorkspace.h"

namespace {

// Five tactics, of which 0 and 3 are chosen for evaluation.
class SelectUnitTest : public ::testing::Test {
protected:
    SelectUnitTest() {
        state = modWorkspace::WorkspaceState();
        auto& s = state;
        for (const char* name : {"No Control", "Broadleaf post", "Grass post", "Pre then post", "Incorporated grass"})
            s.TacticTable.push_back({int16_t(s.TacticTable.size() + 1), "T", name, false});
        s.TacticTableCount = 5;
        // The scenario gets its list before the two flags are set, so the flags mark the
        // scenario's entries and TacticTable keeps its false ones.
        s.CurrentScenario.ScenarioTactics = s.TacticTable;
        s.CurrentScenario.TacticCount = 5;
        s.CurrentScenario.ScenarioTactics[0].Selected = true;
        s.CurrentScenario.ScenarioTactics[3].Selected = true;
    }
    ~SelectUnitTest() override {
        // The handler captures locals of the test by reference, so it must not stay installed once
        // the test has ended.
        forms::SetModalHandler(nullptr);
        state = modWorkspace::WorkspaceState();
    }
    modWorkspace::WorkspaceState state;
};

TEST_F(SelectUnitTest, OffersTheTacticsChosenForEvaluationWithTheirPositions) {
    const struct {
        const char* name;
        bool all;
        int16_t assigned;
        QStringList entries;
        QList<int> data;  // each entry's position in the tactic table
        QString shown;
        int16_t stored;
    } cases[] = {
        {"chosen tactics, assigned one offered", false, 3, {"No Control", "Pre then post"}, {0, 3}, "Pre then post", 3},
        {"chosen tactics, assigned one not offered", false, 2, {"No Control", "Pre then post"}, {0, 3}, "No Control",
         0},
        {"all tactics", true, 2,
         {"No Control", "Broadleaf post", "Grass post", "Pre then post", "Incorporated grass"}, {0, 1, 2, 3, 4},
         "Grass post", 2},
    };
    // An assigned tactic that is not offered falls back to the first entry: with 0 and 3 offered,
    // 2 shows "No Control" and OK gives 0, not 2.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        state.CurrentScenario.Tactics = c.all;
        forms::SetModalHandler([&](QWidget& window) {
            auto& dialog = static_cast<frmSelectUnit&>(window);
            // This must hold before OK is clicked in each case, whatever the case before it left
            // in the static flag.
            EXPECT_FALSE(frmSelectUnit::frmResultOk);
            QStringList entries;
            QList<int> data;
            for (int i = 0; i < dialog.TacticCombo->count(); ++i) {
                entries << dialog.TacticCombo->itemText(i);
                // The position travels as item data because rows and positions differ: row 1 of
                // the short list carries 3.
                data << dialog.TacticCombo->itemData(i).toInt();
            }
            EXPECT_EQ(entries, c.entries);
            EXPECT_EQ(data, c.data);
            EXPECT_EQ(dialog.TacticCombo->currentText(), c.shown);
            dialog.CommandOK->click();
            return 0;
        });
        EXPECT_EQ(frmSelectUnit::ShowDialog(state, nullptr, c.assigned), std::optional<int16_t>(c.stored));
    }
}

TEST_F(SelectUnitTest, CancelEscapeAndTheCloseBoxKeepTheTactic) {
    const struct {
        const char* name;
        void (*leave)(frmSelectUnit&);
    } ways[] = {
        {"Cancel", [](frmSelectUnit& d) { d.CommandCancel->click(); }},
        {"Escape", [](frmSelectUnit& d) { QTest::keyClick(&d, Qt::Key_Escape); }},
        {"close box", [](frmSelectUnit& d) { d.close(); }},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.name);
        frmSelectUnit dialog(state, nullptr, 3);
        dialog.show();
        // Position 3 sits in row 1, so row 0 is a real change that leaving the dialog has to
        // discard.
        dialog.TacticCombo->setCurrentIndex(0);
        way.leave(dialog);
        EXPECT_FALSE(dialog.isVisible());
        EXPECT_FALSE(frmSelectUnit::frmResultOk);
        EXPECT_EQ(dialog.SelectedTactic, 3);
    }
}

TEST_F(SelectUnitTest, TheDialogLooksRight) {
    frmSelectUnit dialog(state);
    EXPECT_EQ(dialog.windowTitle(), "Select a Tactic for Grower Management");
    EXPECT_EQ(dialog.Frame1->title(), "Grower Management");
    EXPECT_EQ(dialog.Label1->text(), "Select Tactic for Grower Management");
    EXPECT_EQ(dialog.findChild<QLabel*>("Label2")->text(), "Tactic :");
    EXPECT_EQ(dialog.CommandOK->text(), "Continue");
    EXPECT_TRUE(dialog.CommandOK->isDefault());
    dialog.show();
    // Pending layout work is done before the widths are measured.
    QApplication::processEvents();
    for (QWidget* control : std::initializer_list<QWidget*>{dialog.Label1, dialog.TacticCombo, dialog.CommandOK})
        EXPECT_GE(control->width(), control->sizeHint().width()) << control->objectName().toStdString();
    // Room for the caption in a bold title bar beside an icon and three buttons of 16 pixels
    // and their gaps.
    QFont bold = dialog.font();
    bold.setBold(true);
    // The icon and three buttons take 4 x 16 = 64 of the 100 pixels, which leaves 36 for the gaps.
    EXPECT_GE(dialog.width(), QFontMetrics(bold).horizontalAdvance(dialog.windowTitle()) + 100);
    // Without the variable no picture is written. The folder must already exist, since saving does
    // not create it and would fail the test.
    if (const char* folder = std::getenv("SCREENSHOT_DIR")) {
        EXPECT_TRUE(dialog.grab().save(QString("%1/frmSelectUnit.png").arg(folder)));
    }
}

}  // namespace
