/*
 * Edits the name and size of the current field directly in its record. ShowDialog builds a fresh
 * dialog, runs it modally and reports through the static frmResultOk, which Form_Load clears and
 * CommandOK_Click sets once the size has passed its check. The soil and organic matter controls
 * are hidden, yet they are filled and read back like the others.
 */
#include "tessaryn/mapedit/frmField.h"

#include <QComboBox>
#include <QEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <cmath>

#include "platform/forms/forms.h"
#include "tessaryn/common/modReferenceFillers.h"
#include "tessaryn/workspace/modEntityDialogs.h"
#include "tessaryn/workspace/modWorkspace.h"

using forms::Named;

frmField::frmField(modWorkspace::WorkspaceState& state, QWidget* owner)
    : frmEntityDialog("frmField", "New Field", "Field", owner),
      FieldNameText(NameBox("FieldNameText")),
      SizeText(Named(new QLineEdit(Frame1), "SizeText")),
      SoilCombo(Named(new QComboBox(Frame1), "SoilCombo")),
      OrganicText(Named(new QLineEdit(Frame1), "OrganicText")),
      Workspace_(state) {
    for (QLineEdit* box : {SizeText, OrganicText}) {
        box->setAlignment(Qt::AlignRight);
        box->setMaximumWidth(box->fontMetrics().horizontalAdvance("000000000") + 12);
        box->installEventFilter(this);
    }
    AddRow("FieldNameLabel", "Name :", FieldNameText);
    AddRow("SizeLabel", "Size :", SizeText, "SizeUnitLabel", "ac");
    // The soil texture and organic matter are not for the user to change.
    QLabel* soil = AddRow("SoilLabel", "Soil :", SoilCombo);
    QLabel* organic = AddRow("OrganicLabel", "Organic Matter :", OrganicText, "OrganicUnitLabel", "%");
    // The unit's label has no member of its own, so it is found by the object name given to
    // AddRow.
    for (QWidget* control : {static_cast<QWidget*>(soil), static_cast<QWidget*>(SoilCombo),
                             static_cast<QWidget*>(organic), static_cast<QWidget*>(OrganicText),
                             static_cast<QWidget*>(Frame1->findChild<QLabel*>("OrganicUnitLabel"))})
        control->hide();
    forms::SetFirstFocus(*this, {FieldNameText});
    Form_Load();
}

bool frmField::ShowDialog(modWorkspace::WorkspaceState& state, QWidget* owner) {
    frmField dialog(state, owner);
    forms::ShowModal(dialog);
    return frmResultOk;
}

void frmField::Form_Load() {
    frmResultOk = false;
    modReferenceFillers::FillSoilCombo(Workspace_, *SoilCombo);
    const FieldRecord* field = modWorkspace::CurrentFieldRecord(Workspace_);
    // Without a current field the dialog still opens, with its text boxes empty, and Continue then
    // stores nothing.
    if (!field) return;
    FieldNameText->setText(QString::fromStdString(field->Name));
    SizeText->setText(QString::fromStdString(modEntityDialogs::ShownSize(field->Size)));
    OrganicText->setText(QString::fromStdString(forms::FixedForm(field->PctOM, 1)));
    if (field->SoilTexture_Selected >= 0 && field->SoilTexture_Selected < SoilCombo->count())
        SoilCombo->setCurrentIndex(field->SoilTexture_Selected);
}

void frmField::CommandOK_Click() {
    const double size = forms::ReadLeadingNumber(*SizeText);
    // The test is negated so that NaN fails it too. Sizes such as 0, -5 and infinity are refused
    // as well; the dialog stays open and the record is untouched.
    if (!(size > 0 && std::isfinite(size))) {
        forms::MsgBox("Enter a size > 0 ac", forms::Buttons::OK, forms::Icon::Exclamation);
        SizeText->setFocus();
        return;
    }
    // The record is looked up again when storing, so no pointer to it is held while the dialog is
    // open.
    FieldRecord* field = modWorkspace::CurrentFieldRecord(Workspace_);
    if (field) {
        frmResultOk = true;
        field->Name = FieldNameText->text().toStdString();
        field->PctOM = forms::ReadLeadingNumber(*OrganicText);
        field->Size = size;
        // A soil position beyond the list stays as it was loaded.
        if (SoilCombo->currentIndex() >= 0)
            field->SoilTexture_Selected = static_cast<int16_t>(SoilCombo->currentIndex());
    }
    close();
}

// Leaving a box shows its number as the field keeps it: the size whole, the organic matter to
// a tenth.
bool frmField::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FocusOut && (watched == SizeText || watched == OrganicText)) {
        auto* box = static_cast<QLineEdit*>(watched);
        const int decimals = box == SizeText ? modEntityDialogs::SizeDecimals : 1;
        box->setText(QString::fromStdString(modEntityDialogs::FormatTypedNumber(box->text().toStdString(), decimals)));
    }
    // The event goes on to the base class; returning true here would keep the box from handling
    // its own loss of focus.
    return frmEntityDialog::eventFilter(watched, event);
}
