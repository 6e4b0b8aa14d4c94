#pragma once
#include "tessaryn/mapedit/frmEntityDialog.h"

class QRadioButton;

// "New Weed Map": the name of the current field's chosen weed map and whether its patches give
// weed densities or pressure classes.
class frmWeed : public frmEntityDialog {
public:
    explicit frmWeed(modWorkspace::WorkspaceState& state, QWidget* owner = nullptr);

    // Shows a fresh dialog modally over owner and returns frmResultOk.
    static bool ShowDialog(modWorkspace::WorkspaceState& state, QWidget* owner);

    // True once Continue has stored the values; false from the load on. It keeps its value after
    // the dialog has gone and may be set from outside without loading the dialog.
    static inline bool frmResultOk = false;

    QLineEdit* WeedNameText;
    QRadioButton* DensityOption;
    QRadioButton* PressureOption;

protected:
    void CommandOK_Click() override;

private:
    void Form_Load();
    modWorkspace::WorkspaceState& Workspace_;
};
