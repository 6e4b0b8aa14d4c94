#pragma once
#include <QWidget>
#include <vector>

#include "corvanel/common/modCommon.h"
#include "corvanel/gridfile/modMakeSummaryFileNo.h"

class QCheckBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QStatusBar;
class QToolButton;

// Make Grid File from scratch: up to five input workbooks, the extent step, one compute step per
// input file and Open Summary File.
class frmMakeSummaryFileNo : public QWidget {
    Q_OBJECT
public:
    frmMakeSummaryFileNo();

    QLabel* Label11;
    QProgressBar* ProgressBarMSFN;
    QToolButton* imgBrowseMSFN[5];  // imgBrowse01MSFN .. imgBrowse05MSFN
    QLineEdit* txtInputFileMSFN[5];  // txtInputFile01MSFN .. txtInputFile05MSFN
    QLineEdit* txtZColumnMSFN[5];    // txtZColumn01MSFN .. txtZColumn05MSFN
    QToolButton* imageBrowseOutputDataFileMGFN;
    QLineEdit* txtOutputFileMGFN;
    QLineEdit* txtLengthOfGridEWMSFN;
    QLineEdit* txtLengthOfGridNSMSFN;
    QLabel* lblMeterFeet01MSFN;
    QLabel* lblMeterFeet02MSFN;
    QRadioButton* optFeetMSFN;
    QRadioButton* optMeterMSFN;
    QCheckBox* chkDBFMSFN;
    QCheckBox* chkCSVMSFN;
    QPushButton* cmdCalMinMaxLatLongMSFN;
    QLineEdit* txtMinLongMSFN;
    QLineEdit* txtMaxLongMSFN;
    QLineEdit* txtSpacingEWMSFN;
    QLineEdit* txtMinLatMSFN;
    QLineEdit* txtMaxLatMSFN;
    QLineEdit* txtSpacingNSMSFN;
    QPushButton* cmdComputeGridMSFN[5];  // cmdComputeGrid01MSFN .. cmdComputeGrid05MSFN
    QPushButton* cmdOpenSummaryFileMSFN;
    QPushButton* cmdRefreshFormMSFN;
    QPushButton* cmdCancelMSFN;
    QStatusBar* StatusBarMSFN;
    QLabel* StatusPanel1;

private:
    QHBoxLayout* BuildCellSettings();
    void imgBrowse_Click(int n);
    void imageBrowseOutputDataFileMGFN_Click();
    void UnitChanged();
    void cmdCalMinMaxLatLongMSFN_Click();
    void cmdComputeGrid_Click(int n);
    void cmdOpenSummaryFileMSFN_Click();
    void cmdRefreshFormMSFN_Click();
    void cmdCancelMSFN_Click();
    void Feedback(const std::string& step, long value, long maximum);
    void LockSettings();

    // The run the extent step fixed since this window was loaded, and the grid of its first file.
    bool extentDone_ = false;
    bool firstFileDone_ = false;
    std::vector<modMakeSummaryFileNo::InputFile> inputs_;
    std::vector<std::string> zHeaders_;
    modMakeSummaryFileNo::GridBoxes boxes_;
    std::optional<modCommon::ChosenName> chosenOutput_;  // the grid file's name the save dialog gave
};
