/*
 * Checks the four dialogs that name and describe a field, weed map, unit set and sprayer grid,
 * against a workspace held in memory. Each dialog is built on the state, is filled in through its
 * public controls, and writes to the records only when Continue is accepted. Its static
 * frmResultOk carries the answer out and outlives the dialog. What the dialogs share is tested
 * through one table of cases, while the size, the measure, the tactics choice and the modal call
 * have tests of their own.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFocusEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <cstdlib>
#include <functional>

#include "TestSupport.h"
#include "tessaryn/mapedit/frmField.h"
#include "tessaryn/mapedit/frmSprayer.h"
#include "tessaryn/mapedit/frmUnit.h"
#include "tessaryn/mapedit/frmWeed.h"
#include "tessaryn/workspace/modWorkspace.h"

namespace {

// A workspace with one new field holding a new weed map, sprayer grid and unit set, as the
// Edit commands add them before showing a dialog; three soil textures.
class EntityDialogTest : public ::testing::Test {
protected:
    EntityDialogTest() {
        state = modWorkspace::WorkspaceState();
        auto& s = state;
        s.SoilTextures = {{1, "Sand"}, {2, "Loam"}, {3, "Clay"}};
        s.SoilTextureCount = 3;
        EXPECT_TRUE(modWorkspace::AddNewField(state));
        EXPECT_TRUE(modWorkspace::AddWeedMap(state));
        EXPECT_TRUE(modWorkspace::AddSprayerGrid(state));
        EXPECT_TRUE(modWorkspace::AddManagementUnits(state));
        // Neither value is a default the test relies on by chance: the field dialog hides both,
        // and a later test checks that Continue leaves them unchanged.
        Field().PctOM = 2.5;
        Field().SoilTexture_Selected = 2;
    }
    ~EntityDialogTest() override {
        forms::SetModalHandler(nullptr);
        state = modWorkspace::WorkspaceState();
    }

    FieldRecord& Field() { return state.Fields[0]; }
    // Sends the focus-out event straight to the box, so its leave handling runs at once, even in a
    // dialog that was not shown or has no real focus.
    static void Leave(QLineEdit* box) {
        QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
        QApplication::sendEvent(box, &out);
    }

    testsupport::MessageRecorder messages_;
    modWorkspace::WorkspaceState state;
};

// One dialog as the table below drives it.
struct DialogCase {
    const char* name;
    std::function<std::unique_ptr<frmEntityDialog>()> make;
    const char* caption;
    const char* frame;
    const char* nameBox;
    // Reads the record at the time of the call, so the same case gives the name before and after a
    // dialog has run.
    std::function<std::string()> storedName;
    // Points at the dialog class's static flag, which can be read and set while no such dialog
    // exists.
    bool* flag;
};

// The lambdas refer to the caller's state, which must outlive the table. The local helper field is
// captured by copy because it is gone once this function returns.
std::vector<DialogCase> Dialogs(modWorkspace::WorkspaceState& state) {
    auto field = [&]() -> FieldRecord& { return state.Fields[0]; };
    return {
        {"field", [&] { return std::make_unique<frmField>(state); }, "New Field", "Field", "FieldNameText",
         [field] { return field().Name; }, &frmField::frmResultOk},
        {"weed map", [&] { return std::make_unique<frmWeed>(state); }, "New Weed Map", "Weed Population", "WeedNameText",
         [field] { return field().Weeds[0].Name; }, &frmWeed::frmResultOk},
        {"unit set", [&] { return std::make_unique<frmUnit>(state); }, "New Management Units", " Management Units",
         "UnitsText", [field] { return field().Units[0].Name; }, &frmUnit::frmResultOk},
        {"sprayer grid", [&] { return std::make_unique<frmSprayer>(state); }, "New Sprayer Grid", "Sprayer Grid",
         "SprayersText", [field] { return field().Sprayers[0].Name; }, &frmSprayer::frmResultOk},
    };
}

TEST_F(EntityDialogTest, ContinueStoresTheNameAndCancelEscapeOrTheCloseBoxDoNot) {
    for (const DialogCase& c : Dialogs(state)) {
        SCOPED_TRACE(c.name);
        const std::string defaultName = c.storedName();
        const std::function<void(frmEntityDialog&)> leaves[] = {
            [](frmEntityDialog& d) { d.CommandCancel->click(); },
            [](frmEntityDialog& d) { QTest::keyClick(&d, Qt::Key_Escape); },
            [](frmEntityDialog& d) { d.close(); },
        };
        // The flag is set to true before each dialog is made. Otherwise a false left by the
        // previous round would hide a load that fails to reset it.
        for (const auto& leave : leaves) {
            *c.flag = true;
            auto dialog = c.make();
            EXPECT_FALSE(*c.flag) << "false from the load on";
            dialog->show();
            auto* box = dialog->findChild<QLineEdit*>(c.nameBox);
            ASSERT_TRUE(box);
            EXPECT_EQ(box->text().toStdString(), defaultName);
            box->setText("Changed");
            leave(*dialog);
            EXPECT_FALSE(dialog->isVisible());
            EXPECT_FALSE(*c.flag);
            EXPECT_EQ(c.storedName(), defaultName);
        }

        auto dialog = c.make();
        EXPECT_EQ(dialog->windowTitle().toStdString(), c.caption);
        EXPECT_EQ(dialog->Frame1->title().toStdString(), c.frame);
        EXPECT_EQ(dialog->CommandOK->text(), "Continue");
        EXPECT_TRUE(dialog->CommandOK->isDefault());
        EXPECT_EQ(dialog->CommandCancel->text(), "Cancel");
        auto* box = dialog->findChild<QLineEdit*>(c.nameBox);
        EXPECT_EQ(box->maxLength(), 50);
        // The box cuts the 60 letters to its limit of 50, so 50 are stored. The field's case also
        // gets past the size check here, as its size box still holds the default 10.
        box->setText(QString(60, 'n'));
        dialog->CommandOK->click();
        EXPECT_TRUE(*c.flag);
        EXPECT_EQ(c.storedName(), std::string(50, 'n'));
        dialog.reset();
        EXPECT_TRUE(*c.flag) << "readable after the dialog has gone";

        // This dialog opens with the 50 letters just stored, so an empty record afterwards shows
        // that the cleared box was really written.
        auto empty = c.make();
        empty->findChild<QLineEdit*>(c.nameBox)->clear();
        empty->CommandOK->click();
        EXPECT_TRUE(*c.flag);
        EXPECT_EQ(c.storedName(), "") << "an empty name is accepted";
    }
}

TEST_F(EntityDialogTest, AFieldNeedsASizeAboveZero) {
    // Covers zero in two spellings, a negative number, and texts with no number to read.
    const char* refused[] = {"0", "-1", "x", "", "0.0"};
    for (const char* size : refused) {
        SCOPED_TRACE(size);
        // Clearing the recorder for each size lets the test demand exactly one message per
        // refusal.
        messages_.clear();
        frmField dialog(state);
        dialog.show();
        dialog.SizeText->setText(size);
        dialog.CommandOK->click();
        EXPECT_TRUE(dialog.isVisible()) << "the dialog stays open";
        EXPECT_FALSE(frmField::frmResultOk);
        ASSERT_EQ(messages_.calls().size(), 1u);
        EXPECT_EQ(messages_.last(), "Enter a size > 0 ac");
        EXPECT_EQ(messages_.calls()[0].icon, forms::Icon::Exclamation);
        EXPECT_EQ(messages_.calls()[0].buttons, forms::Buttons::OK);
        EXPECT_EQ(messages_.calls()[0].title, QApplication::applicationName().toStdString()) << "the program's title";
        EXPECT_EQ(dialog.focusWidget(), dialog.SizeText);
        // The field keeps its default of 10, so a refused size never reaches the record.
        EXPECT_EQ(Field().Size, 10);
    }
}

TEST_F(EntityDialogTest, TheFieldsSizeShowsWholeOnceLeftAndTheHiddenValuesStay) {
    frmField dialog(state);
    EXPECT_EQ(dialog.FieldNameText->text(), "Field");
    EXPECT_EQ(dialog.SizeText->text(), "10");
    EXPECT_EQ(dialog.OrganicText->text(), "2.5");
    // The selection is a position counted from zero: 2 picks the third texture, Clay, whose own
    // number 3 is kept as the item's data.
    EXPECT_EQ(dialog.SoilCombo->currentText(), "Clay");
    EXPECT_EQ(dialog.SoilCombo->itemData(2).toInt(), 3);
    // The dialog is not shown in this test, so isVisible would be false for its other controls
    // too; isHidden tells those hidden on purpose.
    for (QWidget* hidden : std::initializer_list<QWidget*>{dialog.SoilCombo, dialog.OrganicText})
        EXPECT_TRUE(hidden->isHidden());
    EXPECT_TRUE(dialog.findChild<QLabel*>("SoilLabel")->isHidden());
    EXPECT_EQ(dialog.findChild<QLabel*>("SizeUnitLabel")->text(), "ac");

    dialog.SizeText->setText("12.6");
    Leave(dialog.SizeText);
    EXPECT_EQ(dialog.SizeText->text(), "13");
    // Leaving the box and pressing Continue read the text differently. Leaving rewrites only a
    // text that is a number as a whole, while Continue takes the leading 40 and stores it.
    dialog.SizeText->setText("40 acres");
    Leave(dialog.SizeText);
    EXPECT_EQ(dialog.SizeText->text(), "40 acres") << "a text that is no number stays";
    dialog.CommandOK->click();
    EXPECT_TRUE(frmField::frmResultOk);
    EXPECT_EQ(Field().Size, 40);
    EXPECT_EQ(Field().PctOM, 2.5);
    EXPECT_EQ(Field().SoilTexture_Selected, 2);
    EXPECT_TRUE(messages_.calls().empty());
}

TEST_F(EntityDialogTest, TheFieldsSizeReadsAPointUnderADecimalCommaLocale) {
    testsupport::ScopedDecimalCommaLocale comma;
    if (!comma.ok()) GTEST_SKIP() << "no decimal-comma locale";
    // A half is rounded up for display, so 12.5 shows as 13.
    Field().Size = 12.5;
    frmField dialog(state);
    EXPECT_EQ(dialog.SizeText->text(), "13");
    dialog.SizeText->setText("7.4");
    Leave(dialog.SizeText);
    EXPECT_EQ(dialog.SizeText->text(), "7");
    // Leaving has just replaced the text with 7, so 7.4 is typed again and Continue pressed
    // without leaving. A reading that expected a comma would stop at the point and store 7.
    dialog.SizeText->setText("7.4");
    dialog.CommandOK->click();
    EXPECT_EQ(Field().Size, 7.4);
}

TEST_F(EntityDialogTest, TheMeasureAndTheGrowerTacticsChoiceAreStored) {
    {
        frmWeed dialog(state);
        EXPECT_TRUE(dialog.PressureOption->isChecked()) << "a new weed map gives pressure classes";
        EXPECT_FALSE(dialog.DensityOption->isChecked());
        dialog.DensityOption->setChecked(true);
        dialog.CommandOK->click();
        EXPECT_TRUE(Field().Weeds[0].Density);
    }
    {
        // The second dialog must open on the measure the first one stored, and its Cancel must
        // drop the switch back to pressure.
        frmWeed dialog(state);
        EXPECT_TRUE(dialog.DensityOption->isChecked());
        dialog.PressureOption->setChecked(true);
        dialog.CommandCancel->click();
        EXPECT_TRUE(Field().Weeds[0].Density);
    }
    // Only a full check counts as true. Checked comes first, so that Unchecked has a stored true
    // to turn back.
    const struct {
        Qt::CheckState state;
        bool stored;
    } boxes[] = {{Qt::Checked, true}, {Qt::Unchecked, false}, {Qt::PartiallyChecked, false}};
    for (const auto& box : boxes) {
        SCOPED_TRACE(box.state);
        frmUnit dialog(state);
        EXPECT_EQ(dialog.SelectUseTactics->text(), "Grower Management Tactics");
        dialog.SelectUseTactics->setCheckState(box.state);
        dialog.CommandOK->click();
        EXPECT_EQ(Field().Units[0].UseTactics, box.stored);
    }
    frmUnit reopened(state);
    EXPECT_FALSE(reopened.SelectUseTactics->isChecked());
}

TEST_F(EntityDialogTest, TheFlagsAreSetFromOutsideWithoutLoadingAndAnswerTheModalShowing) {
    // Setting the static flag must not create the dialog, which the search of the top-level
    // windows confirms.
    frmWeed::frmResultOk = true;
    for (QWidget* window : QApplication::topLevelWidgets()) EXPECT_NE(window->objectName(), "frmWeed");
    // Stands in for the person at the modal dialog. The cast holds because the only dialog shown
    // while this handler is set is the sprayer's.
    forms::SetModalHandler([](QWidget& window) {
        static_cast<frmSprayer&>(window).SprayersText->setText("Boom 60");
        static_cast<frmSprayer&>(window).CommandOK->click();
        return 0;
    });
    EXPECT_TRUE(frmSprayer::ShowDialog(state, nullptr));
    EXPECT_EQ(Field().Sprayers[0].Name, "Boom 60");
    forms::SetModalHandler([](QWidget& window) {
        static_cast<frmField&>(window).CommandCancel->click();
        return 0;
    });
    EXPECT_FALSE(frmField::ShowDialog(state, nullptr));
    // The true set at the start has survived one accepted and one cancelled dialog of other
    // classes.
    EXPECT_TRUE(frmWeed::frmResultOk) << "each dialog has its own flag";
}

TEST_F(EntityDialogTest, TheDialogsLookRight) {
    for (const DialogCase& c : Dialogs(state)) {
        SCOPED_TRACE(c.name);
        auto dialog = c.make();
        dialog->show();
        QApplication::processEvents();
        for (QWidget* control : dialog->findChildren<QWidget*>()) {
            // A label or button narrower than its size hint would cut off its text. Hidden
            // controls, such as the field's soil label, are passed over.
            if (control->isVisible() && (qobject_cast<QLabel*>(control) || qobject_cast<QAbstractButton*>(control))) {
                EXPECT_GE(control->width(), control->sizeHint().width()) << control->objectName().toStdString();
            }
        }
        // Pictures are written only when the variable is set. Its folder must already exist, since
        // saving does not create it and a failed save fails the test.
        if (const char* folder = std::getenv("SCREENSHOT_DIR")) {
            EXPECT_TRUE(dialog->grab().save(QString("%1/%2.png").arg(folder, dialog->objectName())));
        }
    }
}

}  // namespace
