/*
 * Edits the name of the current sprayer grid in a modal dialog: loading copies the name into the
 * text box, and Continue looks the grid up again and writes the text back before closing.
 */
#include "tessaryn/mapedit/frmSprayer.h"

#include <QGroupBox>
#include <QLineEdit>

#include "platform/forms/forms.h"
#include "tessaryn/gis/modMapEdit.h"
#include "tessaryn/workspace/modWorkspace.h"

frmSprayer::frmSprayer(modWorkspace::WorkspaceState& state, QWidget* owner)
    : frmEntityDialog("frmSprayer", "New Sprayer Grid", "Sprayer Grid", owner), SprayersText(NameBox("SprayersText")),
      Workspace_(state) {
    AddRow("SprayersLabel", "Name :", SprayersText);
    forms::SetFirstFocus(*this, {SprayersText});
    Form_Load();
}

bool frmSprayer::ShowDialog(modWorkspace::WorkspaceState& state, QWidget* owner) {
    frmSprayer dialog(state, owner);
    forms::ShowModal(dialog);
    return frmResultOk;
}

void frmSprayer::Form_Load() {
    frmResultOk = false;
    if (const SprayerGridRecord* grid = modMapEdit::CurrentSprayerGrid(Workspace_))
        SprayersText->setText(QString::fromStdString(grid->Name));
}

void frmSprayer::CommandOK_Click() {
    // Without a current grid nothing is stored and the result stays false, yet the dialog still
    // closes.
    if (SprayerGridRecord* grid = modMapEdit::CurrentSprayerGrid(Workspace_)) {
        frmResultOk = true;
        grid->Name = SprayersText->text().toStdString();
    }
    close();
}
