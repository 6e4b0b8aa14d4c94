/*
 * Lets the user pick one grower tactic from a drop-down list and hands it back as a position in
 * the tactic table. The constructor builds the list and loads it last, so the dialog is filled
 * before it is shown. ShowDialog then runs it modally and reads the choice only when
 * CommandOK_Click has set the static frmResultOk.
 */
#include "tessaryn/mapedit/frmSelectUnit.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>

#include "platform/forms/forms.h"
#include "tessaryn/common/modReferenceFillers.h"
#include "tessaryn/workspace/modWorkspace.h"

using forms::Named;

frmSelectUnit::frmSelectUnit(const modWorkspace::WorkspaceState& state, QWidget* owner, int16_t tactic)
    : frmEntityDialog("frmSelectUnit", "Select a Tactic for Grower Management", "Grower Management", owner),
      Label1(Named(new QLabel("Select Tactic for Grower Management", Frame1), "Label1")),
      TacticCombo(Named(new QComboBox(Frame1), "TacticCombo")),
      SelectedTactic(tactic),
      Workspace_(state) {
    TacticCombo->setMinimumContentsLength(26);
    TacticCombo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    AddLine(Label1);
    AddRow("Label2", "Tactic :", TacticCombo);
    forms::SetFirstFocus(*this, {TacticCombo});
    Form_Load();
}

std::optional<int16_t> frmSelectUnit::ShowDialog(const modWorkspace::WorkspaceState& state, QWidget* owner, int16_t tactic) {
    frmSelectUnit dialog(state, owner, tactic);
    forms::ShowModal(dialog);
    if (!frmResultOk) return std::nullopt;
    return dialog.SelectedTactic;
}

void frmSelectUnit::Form_Load() {
    frmResultOk = false;
    modReferenceFillers::FillGrowerTacticCombo(Workspace_, *TacticCombo);
    // The entries carry the tactic position as item data, so it need not equal the list index. For
    // a tactic not offered findData gives -1, and the list stays as the filler left it.
    const int shown = TacticCombo->findData(int(SelectedTactic));
    if (shown >= 0) TacticCombo->setCurrentIndex(shown);
}

// With no tactic offered there is nothing to choose: the unit keeps its tactic.
void frmSelectUnit::CommandOK_Click() {
    frmResultOk = true;
    if (TacticCombo->currentIndex() >= 0)
        SelectedTactic = static_cast<int16_t>(TacticCombo->currentData().toInt());
    close();
}
