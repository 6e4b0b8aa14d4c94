#pragma once
#include <cstdint>
#include <optional>

#include "tessaryn/mapedit/frmEntityDialog.h"

class QComboBox;

// "Select a Tactic for Grower Management": the grower tactic of one management unit, or of the
// field outside the units, among the tactics offered for evaluation: the tactic's position in
// the tactic table (SelectedTactic), starting from the tactic assigned so far. A fresh dialog
// loads for each showing.
class frmSelectUnit : public frmEntityDialog {
public:
    explicit frmSelectUnit(const modWorkspace::WorkspaceState& state, QWidget* owner = nullptr, int16_t tactic = 0);

    // Shows a fresh dialog for the tactic assigned so far modally over owner; the tactic chosen
    // when frmResultOk is true, else nothing.
    static std::optional<int16_t> ShowDialog(const modWorkspace::WorkspaceState& state, QWidget* owner, int16_t tactic);

    // True only after Continue; false from the load on. It keeps its value after the dialog
    // has gone.
    static inline bool frmResultOk = false;

    QLabel* Label1;
    QComboBox* TacticCombo;
    // The tactic shown at the load; Continue stores the chosen one.
    int16_t SelectedTactic;

protected:
    void CommandOK_Click() override;

private:
    void Form_Load();
    const modWorkspace::WorkspaceState& Workspace_;
};
