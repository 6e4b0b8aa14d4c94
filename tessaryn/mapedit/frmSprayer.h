#pragma once
#include "tessaryn/mapedit/frmEntityDialog.h"

// "New Sprayer Grid": the name of the current field's chosen sprayer grid; its width, row
// length and rotation are set in the map window.
class frmSprayer : public frmEntityDialog {
public:
    explicit frmSprayer(modWorkspace::WorkspaceState& state, QWidget* owner = nullptr);

    // Shows a fresh dialog modally over owner and returns frmResultOk.
    static bool ShowDialog(modWorkspace::WorkspaceState& state, QWidget* owner);

    // True once Continue has stored the values; false from the load on. It keeps its value after
    // the dialog has gone and may be set from outside without loading the dialog.
    static inline bool frmResultOk = false;

    QLineEdit* SprayersText;

protected:
    void CommandOK_Click() override;

private:
    void Form_Load();
    modWorkspace::WorkspaceState& Workspace_;
};
