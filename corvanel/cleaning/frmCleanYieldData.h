#pragma once
#include <QWidget>
#include <functional>
#include <optional>

#include "corvanel/cleaning/modCleanYieldData.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QStatusBar;
class QToolButton;

// The Clean Yield Data window: the run's parameters and files, one button per cleaning step
// (pressed in order, each disabling itself once it succeeded) and the boxes showing each
// step's figures. The steps themselves live in modCleanYieldData.
class frmCleanYieldData : public QWidget {
public:
    frmCleanYieldData();

    QLineEdit* txtInputFileCYD;
    QToolButton* imageBrowseRawDataFile;
    QLineEdit* txtOutputFileCYD;
    QToolButton* imageBrowseOutputDataFile;
    QComboBox* cmbCropName;
    QComboBox* cmbHeaderWidth;
    QLineEdit* txtNoOfDataPoints;
    QLineEdit* txtMinVelocity;
    QLineEdit* txtMCLow;
    QLineEdit* txtMCHigh;
    QCheckBox* chkGenerateReport;

    QLineEdit *txtAverage, *txtStdDev, *txtMinYield;
    QLineEdit *txtHeadDownCount, *txtHeadUpCount;
    QLineEdit *txtNumInRangePhase2, *txtNumHigh, *txtNumLow;
    QLineEdit *txtNumberInRangePhase3, *txtNumSlowYieldPhase3;
    QLineEdit *txtNumberInRangePhase4, *txtNumberLowYieldPhase4;
    QLineEdit *txtMinLatPhase05, *txtMaxLatPhase05, *txtMinLongPhase05, *txtMaxLongPhase05;
    QLineEdit *txtDistanceEWPhase05, *txtDistanceNSPhase05;
    QLineEdit *txtGoodDataPhase5, *txtLowFlowPhase5, *txtHighFlowPhase5;
    QLineEdit *txtGoodMC, *txtLowMC, *txtHighMC, *txtNoLowFlowRate;

    QPushButton* cmdCalMinYieldPhase01;
    QPushButton* cmdPhase01CYD;
    QPushButton* cmdPhase02CYD;
    QPushButton* cmdPhase03CYD;
    QPushButton* cmdPhase04CYD;
    QPushButton* cmdPhase05CYD;
    QPushButton* cmdMinMoistureContent;
    QPushButton* cmdMakeHeader;
    QPushButton* cmdOpenCleanYieldDataFile;
    QPushButton* cmdRefreshCYD;
    QPushButton* cmdCancelCYD;

    QProgressBar* ProgressBar1;
    QStatusBar* StatusBarCYD;

    // Panel 1 of the status bar, which the steps of this tool and of Make Map write.
    void SetStatusText(const QString& text);
    QString StatusText() const;

    // The crop phase I ran with; the later steps use it (nothing before phase I succeeded).
    std::optional<modCleanYieldData::Crop> RunCrop() const { return runCrop_; }

private:
    struct Step {
        QPushButton* button;
        int needsDone;        // how many of the steps before it must be done
        bool needsOutput;     // the output name too (the first step only)
        const char* refusal;  // the message when it may not run yet
        std::function<void()> run;
    };

    void BuildControls();
    void LoadDefaults();
    void RunStep(size_t index);

    void imageBrowseRawDataFile_Click();
    void imageBrowseOutputDataFile_Click();
    void cmbHeaderWidth_Click();

    void CalculateMinimumYield();
    void RemoveHeadUpRecords();
    void RemoveSpeedChangeRecords();
    void RemoveSlowSpeedRecords();
    void RemoveLowFlowRecords();
    void RemoveYieldOutliers();
    void RemoveMoistureOutliers();
    void MakeCleanYieldFile();
    void WriteDataAnalysisReport();
    void OpenCleanYieldDataFile();

    modCleanYieldData::Layout RunLayout() const;
    modCleanYieldData::PhaseInput PhaseInput();
    // Shows the progress bar for the expected count read from a result box (or given).
    bool StartPhase(const QLineEdit* countBox, const char* status);
    void StartProgress(double expected, const char* status);
    void EndPhase();
    // The failure of phases II to V: the message names the cause; progress and status stay.
    void PhaseFailed(const std::string& cause);

    QLabel* statusPanel1_;
    QLabel* statusPanel2_;
    QLabel* statusPanel3_;
    std::vector<Step> steps_;
    bool outputDialogUsed_ = false;
    bool closeAfterStep_ = false;  // the results are with the user: the window closes
    std::optional<modCleanYieldData::Crop> runCrop_;
};
