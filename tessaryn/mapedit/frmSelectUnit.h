#pragma once
#include <QDialog>

class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;

// "Select a Tactic for Grower Management": the grower tactic of one management unit, or of the
// field outside the units, among the tactics offered for evaluation. It exchanges the tactic's
// position in the tactic table through the state's SelectedTactic: the caller sets it to the
// tactic assigned so far, and reads it back when frmResultOk is true. A fresh dialog loads for
// each showing.
class frmSelectUnit : public QDialog {
public:
    explicit frmSelectUnit(QWidget* owner = nullptr);

    // Shows a fresh dialog modally over owner and returns frmResultOk.
    static bool ShowDialog(QWidget* owner);

    // True only after Continue; false from the load on. It keeps its value after the dialog
    // has gone.
    static inline bool frmResultOk = false;

    QGroupBox* Frame1;
    QLabel* Label1;
    QLabel* Label2;
    QComboBox* TacticCombo;
    QPushButton* CommandOK;
    QPushButton* CommandCancel;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void Form_Load();
    void CommandOK_Click();
    void CommandCancel_Click();
};
