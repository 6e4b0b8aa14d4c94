#pragma once
#include "tessaryn/mapedit/frmEntityDialog.h"

class QComboBox;

// "Select a Tactic for Grower Management": the grower tactic of one management unit, or of the
// field outside the units, among the tactics offered for evaluation. It exchanges the tactic's
// position in the tactic table through the state's SelectedTactic: the caller sets it to the
// tactic assigned so far, and reads it back when frmResultOk is true. A fresh dialog loads for
// each showing.
class frmSelectUnit : public frmEntityDialog {
public:
    explicit frmSelectUnit(QWidget* owner = nullptr);

    // Shows a fresh dialog modally over owner and returns frmResultOk.
    static bool ShowDialog(QWidget* owner);

    // True only after Continue; false from the load on. It keeps its value after the dialog
    // has gone.
    static inline bool frmResultOk = false;

    QLabel* Label1;
    QComboBox* TacticCombo;

protected:
    void CommandOK_Click() override;

private:
    void Form_Load();
};
