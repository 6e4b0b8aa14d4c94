#pragma once
#include "tessaryn/mapedit/frmEntityDialog.h"

class QComboBox;

// "New Field": the name and size in acres of the current field before its boundary is drawn.
// The soil texture and organic matter are kept as loaded (their controls stay hidden). A size
// that is not above 0 is refused with "Enter a size > 0 ac".
class frmField : public frmEntityDialog {
public:
    explicit frmField(modWorkspace::WorkspaceState& state, QWidget* owner = nullptr);

    // Shows a fresh dialog modally over owner and returns frmResultOk.
    static bool ShowDialog(modWorkspace::WorkspaceState& state, QWidget* owner);

    // True once Continue has stored the values; false from the load on. It keeps its value after
    // the dialog has gone and may be set from outside without loading the dialog.
    static inline bool frmResultOk = false;

    QLineEdit* FieldNameText;
    QLineEdit* SizeText;
    QComboBox* SoilCombo;
    QLineEdit* OrganicText;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void CommandOK_Click() override;

private:
    void Form_Load();
    modWorkspace::WorkspaceState& Workspace_;
};
