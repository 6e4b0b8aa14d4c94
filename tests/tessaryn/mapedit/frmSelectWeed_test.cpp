/*
 * Exercises the dialog that edits the six weed rows of a patch, each a species with a density text
 * or a pressure class. The field's weed map decides which of the two is in use when a dialog is
 * built, so tests set Weeds().Density first. Edits stay in the controls until OK checks them and
 * writes them to the dialog's EditPatch, which the tests then read along with the static
 * frmResult. A fake focus event stands for leaving a box, and recorded messages show when OK
 * refuses.
 */
#include "tessaryn/mapedit/frmSelectWeed.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <cstdlib>

#include "TestSupport.h"
#include "tessaryn/workspace/modWorkspace.h"

namespace {

// A model with three species (the first for none) and three pressure classes, and a current
// field whose weed map gives densities.
class SelectWeedTest : public ::testing::Test {
protected:
    SelectWeedTest() {
        state = modWorkspace::WorkspaceState();
        auto& s = state;
        s.WeedSpeciesList = {{"(none)", "NOWD", ""}, {"Giant foxtail", "SETFA", ""}, {"Velvetleaf", "ABUTH", ""}};
        s.WeedSpeciesCount = 3;
        s.PressureClassList = {{"None", "0", "", 0, 0}, {"Low", "1", "", 1, 1}, {"High", "2", "", 4, 4}};
        s.PressureClassCount = 3;
        ModelRecord model;
        model.WdUserUnit = "plants/sq yd";
        s.ModelRows = {model};
        s.ModelCount = 1;
        // Weeds() indexes the first weed map of the first field, so both calls have to succeed,
        // the field before its map. EXPECT is used because the fatal ASSERT macros cannot be used
        // in a constructor.
        EXPECT_TRUE(modWorkspace::AddNewField(state));
        EXPECT_TRUE(modWorkspace::AddWeedMap(state));
        Weeds().Density = true;
    }
    ~SelectWeedTest() override {
        forms::SetModalHandler(nullptr);
        state = modWorkspace::WorkspaceState();
    }

    WeedMapRecord& Weeds() { return state.Fields[0].Weeds[0]; }
    // The patch a test gives the dialog, and whether it is the whole field's.
    WeedPatchRecord& EditPatch() { return patch_; }
    WeedPatchRecord patch_;
    // When true, OK is open even with no species chosen; a drawn patch needs at least one row that
    // counts.
    bool uniform_ = false;
    // A box left as a person leaves it, by moving the focus elsewhere.
    static void Leave(QLineEdit* box) {
        // Sending the event directly works even if the dialog was not shown or active, and
        // sendEvent returns only after it is handled, so the corrected text can be read at once.
        QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
        QApplication::sendEvent(box, &out);
    }

    testsupport::MessageRecorder messages_;
    modWorkspace::WorkspaceState state;
};

TEST_F(SelectWeedTest, ANewPatchOpensWithEmptyRowsAndOKDisabled) {
    for (bool density : {true, false}) {
        SCOPED_TRACE(density ? "density" : "pressure");
        Weeds().Density = density;
        // Set to true on purpose: the false expected below then proves that building the dialog
        // clears the static flag.
        frmSelectWeed::frmResult = true;
        frmSelectWeed dialog(state, nullptr, EditPatch(), uniform_);
        EXPECT_FALSE(frmSelectWeed::frmResult);
        EXPECT_EQ(dialog.windowTitle(), "Enter Weed Species Data");
        EXPECT_EQ(dialog.SpeciesLabel->text(), "Weed Species");
        EXPECT_EQ(dialog.WeedTypeLabel->text(), density ? "Density (plants/sq yd)" : "Pressure");
        // The arrays count from 0 but the object names from 1, so WeedCombo[0] is named
        // WeedCombo1.
        for (size_t n = 0; n < 6; ++n) {
            SCOPED_TRACE(n + 1);
            EXPECT_EQ(dialog.WeedCombo[n]->objectName(), QString("WeedCombo%1").arg(n + 1));
            EXPECT_EQ(dialog.WeedCombo[n]->count(), 3);
            EXPECT_EQ(dialog.WeedCombo[n]->currentIndex(), 0);
            EXPECT_EQ(dialog.DensityText[n]->text(), "0.0");
            EXPECT_FALSE(dialog.DensityText[n]->isEnabled());
            EXPECT_EQ(dialog.PressureCombo[n]->currentIndex(), 0);
            EXPECT_FALSE(dialog.PressureCombo[n]->isEnabled());
            // isHidden is asked because the dialog has not been shown; isVisible would be false
            // for both kinds of control and tell nothing about the mode.
            EXPECT_EQ(dialog.DensityText[n]->isHidden(), !density);
            EXPECT_EQ(dialog.PressureCombo[n]->isHidden(), density);
            EXPECT_GE(dialog.PressureCombo[n]->maxVisibleItems(), 20) << "the pressure lists open tall";
        }
        EXPECT_FALSE(dialog.OKButton->isEnabled());
        EXPECT_TRUE(dialog.OKButton->isDefault());
    }
}

// A row counts once it has a species and an amount above 0; a row put back to no species is
// emptied and disabled.
TEST_F(SelectWeedTest, OKNeedsASpeciesWithAnAmount) {
    frmSelectWeed dialog(state, nullptr, EditPatch(), uniform_);
    dialog.WeedCombo[2]->setCurrentIndex(1);
    EXPECT_TRUE(dialog.DensityText[2]->isEnabled());
    EXPECT_FALSE(dialog.OKButton->isEnabled()) << "density 0.0";
    dialog.DensityText[2]->setText("35");
    EXPECT_TRUE(dialog.OKButton->isEnabled());
    // Text with no leading number reads as 0, so the row stops counting although its species is
    // still chosen.
    dialog.DensityText[2]->setText("abc");
    EXPECT_FALSE(dialog.OKButton->isEnabled());
    dialog.DensityText[2]->setText("12 plants");
    EXPECT_TRUE(dialog.OKButton->isEnabled()) << "the leading number counts";
    // Entry 0 is the "(none)" species. Going back to it must also drop the 12 just typed, or the
    // row would hold an amount without a species.
    dialog.WeedCombo[2]->setCurrentIndex(0);
    EXPECT_EQ(dialog.DensityText[2]->text(), "0.0");
    EXPECT_FALSE(dialog.DensityText[2]->isEnabled());
    EXPECT_FALSE(dialog.OKButton->isEnabled());

    // The second dialog is built after the switch, so it opens in pressure mode.
    Weeds().Density = false;
    frmSelectWeed pressure(state);
    // Class 0 is selected at this point, so the species alone is not enough. The last row is used
    // here to show that the rule reaches the end of the arrays.
    pressure.WeedCombo[5]->setCurrentIndex(2);
    EXPECT_FALSE(pressure.OKButton->isEnabled()) << "the first class is no pressure";
    pressure.PressureCombo[5]->setCurrentIndex(2);
    EXPECT_TRUE(pressure.OKButton->isEnabled());
    pressure.WeedCombo[5]->setCurrentIndex(0);
    EXPECT_EQ(pressure.PressureCombo[5]->currentIndex(), 0);
    EXPECT_FALSE(pressure.PressureCombo[5]->isEnabled());
    EXPECT_FALSE(pressure.OKButton->isEnabled());
}

TEST_F(SelectWeedTest, DensitiesAreKeptBetweenZeroAndFiveHundredWhenLeftAndStoredOnOK) {
    // A species of its own for each of the four rows.
    auto& s = state;
    // The fixture has only two real species and OK refuses a species used twice. Four rows need
    // positions 1 to 4, hence five entries with "(none)", and the count has to grow with the list.
    s.WeedSpeciesList.push_back({"Common lambsquarters", "CHEAL", ""});
    s.WeedSpeciesList.push_back({"Redroot pigweed", "AMARE", ""});
    s.WeedSpeciesCount = 5;
    frmSelectWeed dialog(state, nullptr, EditPatch(), uniform_);
    // Out of range or unreadable text is rewritten with one decimal, as 600 becomes "500.0". A
    // density already in range keeps its typed form, so "500" stays "500". The shown text is also
    // what must be stored as Density.
    const struct {
        const char* typed;
        const char* shown;
        double value;
    } rows[] = {{"600", "500.0", 500}, {"-3", "0.0", 0}, {"abc", "0.0", 0}, {"500", "500", 500}};
    for (size_t n = 0; n < std::size(rows); ++n) {
        SCOPED_TRACE(rows[n].typed);
        // Row n takes species n + 1, which skips the "(none)" entry and gives no species twice.
        dialog.WeedCombo[n]->setCurrentIndex(static_cast<int>(n) + 1);
        dialog.DensityText[n]->setText(rows[n].typed);
        Leave(dialog.DensityText[n]);
        EXPECT_EQ(dialog.DensityText[n]->text(), rows[n].shown);
    }
    dialog.PressureCombo[0]->setCurrentIndex(2);  // hidden in density mode, stored all the same
    // Rows 0 and 3 hold 500 and are enough to enable OK; the two rows at 0 do not block it and are
    // stored as well.
    ASSERT_TRUE(dialog.OKButton->isEnabled());
    dialog.OKButton->click();
    EXPECT_TRUE(frmSelectWeed::frmResult);
    const WeedPatchRecord& edited = dialog.EditPatch;
    // The patch has separate members for its rows, so this table of pointers lets the loop below
    // walk the first four.
    const SpeciesEntry* stored[] = {&edited.Weed1, &edited.Weed2, &edited.Weed3, &edited.Weed4};
    for (size_t n = 0; n < std::size(rows); ++n) {
        SCOPED_TRACE(rows[n].typed);
        EXPECT_EQ(stored[n]->WeedIndex, static_cast<int>(n) + 1);
        EXPECT_EQ(stored[n]->Density, rows[n].shown);
        EXPECT_EQ(stored[n]->Value, rows[n].value);
    }
    EXPECT_EQ(dialog.EditPatch.Weed1.Pressure, 2);
    // An untouched row is stored as no species with "0.0", not with an empty text.
    EXPECT_EQ(dialog.EditPatch.Weed6.WeedIndex, 0);
    EXPECT_EQ(dialog.EditPatch.Weed6.Density, "0.0");
}

// Enter presses OK while the box still has the focus: the box is checked all the same.
TEST_F(SelectWeedTest, EnterInADensityBoxStoresTheCheckedDensity) {
    forms::SetModalHandler([](QWidget& shown) {
        auto& dialog = static_cast<frmSelectWeed&>(shown);
        // Qt dialogs press the default button on Enter only while it is visible, so the dialog has
        // to be shown before the key is sent.
        dialog.show();
        dialog.WeedCombo[0]->setCurrentIndex(2);
        dialog.DensityText[0]->setText("750");
        QTest::keyClick(dialog.DensityText[0], Qt::Key_Return);
        return 0;
    });
    // The result holds a patch only if the showing ended with OK, so the assertion after it must
    // come before any read through edited.
    const std::optional<WeedPatchRecord> edited = frmSelectWeed::ShowDialog(state, nullptr, EditPatch(), false);
    ASSERT_TRUE(edited);
    EXPECT_EQ(edited->Weed1.Density, "500.0");
    EXPECT_EQ(edited->Weed1.Value, 500);
    EXPECT_EQ(edited->Weed1.WeedIndex, 2);
}

// A second row of a species would replace the first in the model (a density of "abc" reads as
// 0 and would wipe out the first row's 12), so OK names the species and keeps the dialog open.
TEST_F(SelectWeedTest, OKRefusesASpeciesInTwoRowsAndKeepsTheDialogOpen) {
    // Both kinds of patch are tried because the whole field has looser rules for an empty dialog,
    // and that must not let a repeated species through.
    for (bool uniform : {false, true}) {
        SCOPED_TRACE(uniform ? "whole field" : "drawn patch");
        messages_.clear();
        uniform_ = uniform;
        EditPatch() = {};
        // The values are species position, amount, density text and pressure class: species 1 with
        // a density of 12. The patch is reset in each round because the fixture's copy is shared
        // by both.
        EditPatch().Weed1 = {1, 12, "12", 0};
        frmSelectWeed dialog(state, nullptr, EditPatch(), uniform_);
        dialog.show();
        dialog.WeedCombo[1]->setCurrentIndex(1);
        dialog.DensityText[1]->setText("abc");
        // The 12 in the first row is enough to enable OK. The repeated species is found only when
        // OK is clicked, not while the rows are being edited.
        ASSERT_TRUE(dialog.OKButton->isEnabled());
        dialog.OKButton->click();
        // A fatal check, because the lines below index the first recorded call.
        ASSERT_EQ(messages_.calls().size(), 1u);
        EXPECT_EQ(messages_.last(), "Giant foxtail is chosen in two rows.  Choose each weed species in one row only.");
        EXPECT_EQ(messages_.calls()[0].title, "Invalid Weed Species");
        EXPECT_EQ(messages_.calls()[0].icon, forms::Icon::Exclamation);
        EXPECT_EQ(messages_.calls()[0].buttons, forms::Buttons::OK);
        EXPECT_TRUE(dialog.isVisible()) << "the dialog stays open";
        EXPECT_FALSE(frmSelectWeed::frmResult);
        EXPECT_EQ(dialog.EditPatch.Weed2.WeedIndex, 0) << "nothing stored";
        EXPECT_EQ(dialog.EditPatch.Weed1.Value, 12);

        // The second row moved to the other species: OK takes both rows.
        dialog.WeedCombo[1]->setCurrentIndex(2);
        dialog.DensityText[1]->setText("3");
        dialog.OKButton->click();
        // Still the one message from the first click, so the corrected rows passed without a new
        // one.
        EXPECT_EQ(messages_.calls().size(), 1u);
        EXPECT_FALSE(dialog.isVisible());
        EXPECT_TRUE(frmSelectWeed::frmResult);
        EXPECT_EQ(dialog.EditPatch.Weed1.Value, 12);
        EXPECT_EQ(dialog.EditPatch.Weed2.WeedIndex, 2);
        EXPECT_EQ(dialog.EditPatch.Weed2.Value, 3);
    }
}

TEST_F(SelectWeedTest, PressureModeStoresTheClassAsTheAmount) {
    Weeds().Density = false;
    // The amount and the class are both 1, while the density text "44" is deliberately different,
    // so a mix-up between the two modes would show.
    EditPatch().Weed2 = {1, 1, "44", 1};
    frmSelectWeed dialog(state, nullptr, EditPatch(), uniform_);
    EXPECT_EQ(dialog.WeedCombo[1]->currentIndex(), 1);
    EXPECT_EQ(dialog.PressureCombo[1]->currentIndex(), 1);
    EXPECT_EQ(dialog.DensityText[1]->text(), "44") << "the hidden density text is kept";
    EXPECT_TRUE(dialog.OKButton->isEnabled());
    dialog.PressureCombo[1]->setCurrentIndex(2);
    dialog.OKButton->click();
    EXPECT_TRUE(frmSelectWeed::frmResult);
    // The amount follows the new class, from 1 to 2. The hidden "44" is stored back untouched and
    // does not become the amount.
    EXPECT_EQ(dialog.EditPatch.Weed2.Value, 2);
    EXPECT_EQ(dialog.EditPatch.Weed2.Pressure, 2);
    EXPECT_EQ(dialog.EditPatch.Weed2.Density, "44");
}

TEST_F(SelectWeedTest, TheWholeFieldMayHaveNoSpecies) {
    // The patch is empty here. The same empty rows leave OK disabled for a drawn patch, so this
    // flag alone makes the difference.
    uniform_ = true;
    frmSelectWeed dialog(state, nullptr, EditPatch(), uniform_);
    EXPECT_TRUE(dialog.OKButton->isEnabled());
    dialog.OKButton->click();
    EXPECT_TRUE(frmSelectWeed::frmResult);
    EXPECT_EQ(dialog.EditPatch.Weed1.WeedIndex, 0);
}

// A workspace written under another model may name species and classes this model lacks.
TEST_F(SelectWeedTest, PositionsBeyondTheListsShowTheFirstEntryAndOKStoresIt) {
    Weeds().Density = false;
    // With three species and three classes the valid positions are 0 to 2. The first row has a
    // species out of range (7) and a good class, the second a good species and a class out of
    // range (5), so each list is tested by itself.
    const WeedPatchRecord stored = [] {
        WeedPatchRecord patch;
        patch.Area = 3.5;
        patch.Weed1 = {7, 2, "20", 2};
        patch.Weed2 = {2, 5, "", 5};
        return patch;
    }();
    EditPatch() = stored;
    {
        frmSelectWeed dialog(state, nullptr, EditPatch(), uniform_);
        EXPECT_EQ(dialog.WeedCombo[0]->currentIndex(), 0);
        EXPECT_EQ(dialog.PressureCombo[1]->currentIndex(), 0);
        EXPECT_EQ(dialog.WeedCombo[1]->currentIndex(), 2);
        // Cancelling first shows that opening the dialog and falling back to the first entries
        // does not yet touch the record; 7 and 5 are still there.
        dialog.CancelButton->click();
        EXPECT_FALSE(frmSelectWeed::frmResult);
        EXPECT_EQ(dialog.EditPatch.Weed1.WeedIndex, 7) << "Cancel keeps the record";
        EXPECT_EQ(dialog.EditPatch.Weed2.Pressure, 5);
    }
    frmSelectWeed dialog(state, nullptr, EditPatch(), uniform_);
    EXPECT_FALSE(dialog.OKButton->isEnabled()) << "no row with a species and a class";
    // Neither stored row is complete after the fallback, so a valid third row is needed before OK
    // can be clicked at all.
    dialog.WeedCombo[2]->setCurrentIndex(1);
    dialog.PressureCombo[2]->setCurrentIndex(1);
    dialog.OKButton->click();
    EXPECT_TRUE(frmSelectWeed::frmResult);
    EXPECT_EQ(dialog.EditPatch.Weed1.WeedIndex, 0) << "what was shown is stored";
    EXPECT_EQ(dialog.EditPatch.Weed2.Pressure, 0);
    EXPECT_EQ(dialog.EditPatch.Area, 3.5) << "the area is not the dialog's";
}

TEST_F(SelectWeedTest, CancelTheCloseBoxAndEscapeLeaveThePatch) {
    EditPatch().Weed3 = {1, 25, "25", 0};
    // The last member tells whether the way out closes the window. Escape leaves it open, yet like
    // the other two it must not store anything or set the result.
    const struct {
        const char* name;
        void (*leave)(frmSelectWeed&);
        bool closes;
    } ways[] = {
        {"Cancel", [](frmSelectWeed& d) { d.CancelButton->click(); }, true},
        {"close box", [](frmSelectWeed& d) { d.close(); }, true},
        {"Escape", [](frmSelectWeed& d) { QTest::keyClick(&d, Qt::Key_Escape); }, false},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.name);
        frmSelectWeed dialog(state, nullptr, EditPatch(), uniform_);
        dialog.show();
        // The row changes from species 1 at 25 to species 2 at 90, so a stored edit would be seen
        // in both values checked below.
        dialog.WeedCombo[2]->setCurrentIndex(2);
        dialog.DensityText[2]->setText("90");
        way.leave(dialog);
        EXPECT_EQ(dialog.isVisible(), !way.closes) << "Escape is not Cancel";
        EXPECT_FALSE(frmSelectWeed::frmResult);
        EXPECT_EQ(dialog.EditPatch.Weed3.WeedIndex, 1);
        EXPECT_EQ(dialog.EditPatch.Weed3.Density, "25");
    }
}

TEST_F(SelectWeedTest, TheDialogLooksRight) {
    for (bool density : {true, false}) {
        Weeds().Density = density;
        // Each row has a density text and a class, so the same patch fills the dialog in either
        // mode.
        EditPatch().Weed1 = {1, 25, "25", 1};
        EditPatch().Weed2 = {2, 2, "3", 2};
        frmSelectWeed dialog(state, nullptr, EditPatch(), uniform_);
        dialog.show();
        QApplication::processEvents();
        for (QWidget* control : std::initializer_list<QWidget*>{dialog.WeedTypeLabel, dialog.WeedCombo[0],
                                                                 dialog.OKButton, dialog.CancelButton})
            EXPECT_GE(control->width(), control->sizeHint().width()) << control->objectName().toStdString();
        // The mode is part of the file name; otherwise the second picture would replace the first.
        if (const char* folder = std::getenv("SCREENSHOT_DIR")) {
            EXPECT_TRUE(dialog.grab().save(
                QString("%1/frmSelectWeed_%2.png").arg(folder).arg(density ? "density" : "pressure")));
        }
    }
}

}  // namespace
