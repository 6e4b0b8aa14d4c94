/*
 * Edits the name and the population measure of the current weed map: loading copies them into the
 * controls, and Continue looks the map up again, writes them back and closes.
 */
#include "tessaryn/mapedit/frmWeed.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QRadioButton>

#include "platform/forms/forms.h"
#include "tessaryn/gis/modMapEdit.h"
#include "tessaryn/workspace/modWorkspace.h"

using forms::Named;

frmWeed::frmWeed(modWorkspace::WorkspaceState& state, QWidget* owner)
    : frmEntityDialog("frmWeed", "New Weed Map", "Weed Population", owner),
      WeedNameText(NameBox("WeedNameText")),
      DensityOption(Named(new QRadioButton("Density", Frame1), "DensityOption")),
      PressureOption(Named(new QRadioButton("Pressure", Frame1), "PressureOption")),
      Workspace_(state) {
    // This choice stands when there is no current weed map to load.
    DensityOption->setChecked(true);
    // Adding the two buttons to this widget's layout makes them its children, and Qt keeps radio
    // buttons of one parent mutually exclusive.
    auto* measure = new QWidget(Frame1);
    auto* options = new QHBoxLayout(measure);
    options->setContentsMargins(0, 0, 0, 0);
    options->addWidget(DensityOption);
    options->addWidget(PressureOption);
    options->addStretch();
    AddRow("WeedNameLabel", "Name :", WeedNameText);
    AddRow("MeasureLabel", "Weed Population :", measure);
    forms::SetFirstFocus(*this, {WeedNameText});
    Form_Load();
}

bool frmWeed::ShowDialog(modWorkspace::WorkspaceState& state, QWidget* owner) {
    frmWeed dialog(state, owner);
    forms::ShowModal(dialog);
    return frmResultOk;
}

void frmWeed::Form_Load() {
    frmResultOk = false;
    const WeedMapRecord* weeds = modMapEdit::CurrentWeedMap(Workspace_);
    if (!weeds) return;
    WeedNameText->setText(QString::fromStdString(weeds->Name));
    DensityOption->setChecked(weeds->Density);
    // For a pressure map this line makes the switch: Qt ignores unchecking the checked button of
    // an exclusive group, so Density goes off when Pressure goes on.
    PressureOption->setChecked(!weeds->Density);
}

void frmWeed::CommandOK_Click() {
    if (WeedMapRecord* weeds = modMapEdit::CurrentWeedMap(Workspace_)) {
        frmResultOk = true;
        weeds->Name = WeedNameText->text().toStdString();
        weeds->Density = DensityOption->isChecked();
    }
    close();
}
