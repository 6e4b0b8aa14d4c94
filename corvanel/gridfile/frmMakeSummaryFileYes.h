#pragma once
#include <QWidget>
#include <vector>

#include "corvanel/gridfile/modMakeSummaryFileYes.h"

class QCheckBox;
class QGridLayout;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QStatusBar;
class QToolButton;

// The window that adds the records of further input workbooks to an old grid file: the grid
// file is picked and read, Retrieve appends the inputs' extents to its report, and one compute
// step per input appends its count and mean columns to the grid file in place.
class frmMakeSummaryFileYes : public QWidget {
    Q_OBJECT
public:
    frmMakeSummaryFileYes();

    QProgressBar* ProgressBarMGFY;
    QLabel* Label11;
    QToolButton* imgInputSummaryFileMGFY;
    QLineEdit* txtSummaryFileMGFY;
    QLineEdit* txtMinLongMGFY;
    QLineEdit* txtMaxLongMGFY;
    QLineEdit* txtSpacingEWMGFY;
    QLineEdit* txtMinLatMGFY;
    QLineEdit* txtMaxLatMGFY;
    QLineEdit* txtSpacingNSMGFY;
    QLabel* lblUnitOutputMGFY;
    QCheckBox* chkDBFMGFY;
    QCheckBox* chkCSVMGFY;
    QToolButton* imgBrowseMGFY[5];       // imgBrowse01MGFY .. imgBrowse05MGFY
    QLineEdit* txtInputFileMGFY[5];      // txtInputFile01MGFY .. txtInputFile05MGFY
    QLineEdit* txtZColumnMGFY[5];        // txtZColumn01MGFY .. txtZColumn05MGFY
    QLabel* lblOutOfBoundMGFY[5];        // lblOutOfBound01MGFY .. lblOutOfBound05MGFY
    QLabel* lblTotalPointMGFY[5];        // lblTotalPoint01MGFY .. lblTotalPoint05MGFY
    QPushButton* cmdRetMinMaxLatLongMGFY;
    QPushButton* cmdComputeGridMGFY[5];  // cmdComputeGrid01MGFY .. cmdComputeGrid05MGFY
    QPushButton* cmdOpenSummaryFileMGFY;
    QPushButton* cmdRefreshFormMGFY;
    QPushButton* cmdCancelMGFY;
    QStatusBar* StatusBarMGFY;
    QLabel* StatusPanel1;

private:
    QHBoxLayout* BuildGridSettings();
    void BuildInputRows(QGridLayout* grid, int row);
    void imgInputSummaryFileMGFY_Click();
    void imgBrowse_Click(int n);
    void cmdRetMinMaxLatLongMGFY_Click();
    void cmdComputeGrid_Click(int n);
    void cmdOpenSummaryFileMGFY_Click();
    void cmdRefreshFormMGFY_Click();
    void cmdCancelMGFY_Click();
    void ShowOldGrid(const modMakeSummaryFileYes::OldGrid& grid);
    void Feedback(const std::string& step, long value, long maximum);
    void LockInputs();

    // The run Retrieve fixed since this window was loaded.
    bool retrieved_ = false;
    std::vector<modMakeSummaryFileYes::InputFile> inputs_;
    std::vector<modGridFile::Extent> extents_;
    std::vector<std::string> zHeaders_;
    // The input files whose columns this window has written into the grid file.
    int added_ = 0;
};
