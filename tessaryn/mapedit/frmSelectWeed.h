#pragma once
#include <QDialog>
#include <array>
#include <optional>

#include "tessaryn/workspace/WorkspaceRecords.h"
#include "tessaryn/workspace/modWorkspace.h"

class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;

// "Enter Weed Species Data": the weed population of one patch, up to six species, each with a
// density or a pressure class as the current weed map is measured. It edits a copy of the patch
// (EditPatch, its six species slots only); uniform (UniformPatchFlag) is the patch of the whole
// field, which may have no species. A fresh dialog loads for each showing.
class frmSelectWeed : public QDialog {
public:
    explicit frmSelectWeed(const modWorkspace::WorkspaceState& state, QWidget* owner = nullptr, WeedPatchRecord patch = {},
                           bool uniform = false);

    // Shows a fresh dialog for the patch modally over owner; the patch as edited when frmResult
    // is true, else nothing.
    static std::optional<WeedPatchRecord> ShowDialog(const modWorkspace::WorkspaceState& state, QWidget* owner,
                                                     const WeedPatchRecord& patch, bool uniform);

    // True only after OK closed the dialog with a usable entry; false from the load on and
    // after every change of a row. It keeps its value after the dialog has gone.
    static inline bool frmResult = false;

    // Gives the drop-down list a window height of newHeight pixels: its list opens showing as
    // many entries as fit in that height.
    static void ComboBoxSetHeight(QComboBox& CB, int newHeight);

    bool DensityMode() const { return DensityMode_; }

    // The patch being edited: OK stores the rows into it.
    WeedPatchRecord EditPatch;
    const bool UniformPatchFlag;

    QLabel* SpeciesLabel;
    QLabel* WeedTypeLabel;
    // Row N (1 to 6) is element N - 1; the controls are named WeedCombo1, DensityText1, ...
    std::array<QComboBox*, 6> WeedCombo{};
    std::array<QLineEdit*, 6> DensityText{};
    std::array<QComboBox*, 6> PressureCombo{};
    QPushButton* OKButton;
    QPushButton* CancelButton;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void Form_Load();
    void UpdateSpeciesRows();
    void CheckDensityText(QLineEdit& box);
    void OKButton_Click();
    void CancelButton_Click();

    bool DensityMode_ = false;
    bool FillingRows = false;
    const modWorkspace::WorkspaceState& Workspace_;
};
