/*
 * Edits the name and the grower tactics flag of the current management unit set: loading copies
 * both into the controls, and Continue looks the set up again, writes them back and closes.
 */
#include "tessaryn/mapedit/frmUnit.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLineEdit>

#include "platform/forms/forms.h"
#include "tessaryn/gis/modMapEdit.h"
#include "tessaryn/workspace/modWorkspace.h"

using forms::Named;

frmUnit::frmUnit(modWorkspace::WorkspaceState& state, QWidget* owner)
    : frmEntityDialog("frmUnit", "New Management Units", " Management Units", owner),
      UnitsText(NameBox("UnitsText")),
      SelectUseTactics(Named(new QCheckBox("Grower Management Tactics", Frame1), "SelectUseTactics")),
      Workspace_(state) {
    AddRow("UnitsLabel", "Name :", UnitsText);
    // The row has no label because the check box carries its own text.
    AddRow(nullptr, nullptr, SelectUseTactics);
    forms::SetFirstFocus(*this, {UnitsText});
    Form_Load();
}

bool frmUnit::ShowDialog(modWorkspace::WorkspaceState& state, QWidget* owner) {
    frmUnit dialog(state, owner);
    forms::ShowModal(dialog);
    return frmResultOk;
}

void frmUnit::Form_Load() {
    frmResultOk = false;
    const UnitSetRecord* units = modMapEdit::CurrentUnitSet(Workspace_);
    // Without a current unit set the name box and the check box keep their initial state.
    if (!units) return;
    UnitsText->setText(QString::fromStdString(units->Name));
    SelectUseTactics->setChecked(units->UseTactics);
}

// A greyed box counts as not checked.
void frmUnit::CommandOK_Click() {
    // A set that is no longer there leaves the result false, and the dialog closes without
    // storing.
    if (UnitSetRecord* units = modMapEdit::CurrentUnitSet(Workspace_)) {
        frmResultOk = true;
        units->Name = UnitsText->text().toStdString();
        units->UseTactics = SelectUseTactics->checkState() == Qt::Checked;
    }
    close();
}
