#include "tessaryn/mapedit/frmSprayer.h"

#include <QGroupBox>
#include <QLineEdit>

#include "platform/forms/forms.h"
#include "tessaryn/mapedit/modMapEdit.h"
#include "tessaryn/shell/modWorkspace.h"

frmSprayer::frmSprayer(QWidget* owner)
    : frmEntityDialog("frmSprayer", "New Sprayer Grid", "Sprayer Grid", owner), SprayersText(NameBox("SprayersText")) {
    AddRow("SprayersLabel", "Name :", SprayersText);
    Form_Load();
}

bool frmSprayer::ShowDialog(QWidget* owner) {
    frmSprayer dialog(owner);
    forms::ShowModal(dialog);
    return frmResultOk;
}

void frmSprayer::Form_Load() {
    frmResultOk = false;
    if (const SprayerGridRecord* grid = modMapEdit::CurrentSprayerGrid())
        SprayersText->setText(QString::fromStdString(grid->Name));
}

void frmSprayer::CommandOK_Click() {
    if (SprayerGridRecord* grid = modMapEdit::CurrentSprayerGrid()) {
        frmResultOk = true;
        grid->Name = SprayersText->text().toStdString();
    }
    close();
}
