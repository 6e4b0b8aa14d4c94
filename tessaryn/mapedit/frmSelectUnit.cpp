#include "tessaryn/mapedit/frmSelectUnit.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/forms/forms.h"
#include "tessaryn/gis/modReferenceFillers.h"
#include "tessaryn/shell/modWorkspace.h"

using forms::Named;

frmSelectUnit::frmSelectUnit(QWidget* owner)
    : QDialog(owner),
      Frame1(Named(new QGroupBox("Grower Management", this), "Frame1")),
      Label1(Named(new QLabel("Select Tactic for Grower Management", Frame1), "Label1")),
      Label2(Named(new QLabel("Tactic :", Frame1), "Label2")),
      TacticCombo(Named(new QComboBox(Frame1), "TacticCombo")),
      CommandOK(Named(new QPushButton("Continue", this), "CommandOK")),
      CommandCancel(Named(new QPushButton("Cancel", this), "CommandCancel")) {
    setObjectName("frmSelectUnit");
    setWindowTitle("Select a Tactic for Grower Management");
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);

    TacticCombo->setMinimumContentsLength(26);
    TacticCombo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    Label2->setBuddy(TacticCombo);
    auto* frame = new QGridLayout(Frame1);
    frame->addWidget(Label1, 0, 0, 1, 2);
    frame->addWidget(Label2, 1, 0);
    frame->addWidget(TacticCombo, 1, 1);
    frame->setColumnStretch(1, 1);

    // Continue is the default button; Escape rejects the dialog, which is Cancel.
    CommandOK->setDefault(true);
    CommandOK->setMinimumWidth(90);
    CommandCancel->setAutoDefault(false);
    CommandCancel->setMinimumWidth(90);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(CommandOK);
    buttons->addWidget(CommandCancel);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Frame1);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(CommandOK, &QPushButton::clicked, this, [this] { CommandOK_Click(); });
    connect(CommandCancel, &QPushButton::clicked, this, [this] { CommandCancel_Click(); });
    Form_Load();
}

bool frmSelectUnit::ShowDialog(QWidget* owner) {
    frmSelectUnit dialog(owner);
    forms::ShowModal(dialog);
    return frmResultOk;
}

void frmSelectUnit::Form_Load() {
    frmResultOk = false;
    modReferenceFillers::FillGrowerTacticCombo(*TacticCombo);
    const int shown = TacticCombo->findData(int(modWorkspace::State().SelectedTactic));
    if (shown >= 0) TacticCombo->setCurrentIndex(shown);
}

// With no tactic offered there is nothing to choose: the unit keeps its tactic.
void frmSelectUnit::CommandOK_Click() {
    frmResultOk = true;
    if (TacticCombo->currentIndex() >= 0)
        modWorkspace::State().SelectedTactic = static_cast<int16_t>(TacticCombo->currentData().toInt());
    close();
}

void frmSelectUnit::CommandCancel_Click() { close(); }

void frmSelectUnit::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    forms::CentreWindow(*this, parentWidget());
}
