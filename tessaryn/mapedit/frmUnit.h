#pragma once
#include "tessaryn/mapedit/frmEntityDialog.h"

class QCheckBox;

// "New Management Units": the name of the current field's chosen unit set and whether its units
// carry grower management tactics.
class frmUnit : public frmEntityDialog {
public:
    explicit frmUnit(modWorkspace::WorkspaceState& state, QWidget* owner = nullptr);

    // Shows a fresh dialog modally over owner and returns frmResultOk.
    static bool ShowDialog(modWorkspace::WorkspaceState& state, QWidget* owner);

    // True once Continue has stored the values; false from the load on. It keeps its value after
    // the dialog has gone and may be set from outside without loading the dialog.
    static inline bool frmResultOk = false;

    QLineEdit* UnitsText;
    QCheckBox* SelectUseTactics;

protected:
    void CommandOK_Click() override;

private:
    void Form_Load();
    modWorkspace::WorkspaceState& Workspace_;
};
