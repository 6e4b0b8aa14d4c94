#pragma once
#include <QWidget>
#include <functional>
#include <optional>

#include "corvanel/cleaning/DataAnalysisReport.h"
#include "corvanel/cleaning/modCleanYieldData.h"
#include "corvanel/common/modCommon.h"
#include "corvanel/common/modFileStamp.h"

class QCheckBox;
class QComboBox;
class QGridLayout;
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

    // The run's state: the combine chosen, what the count of the raw file found, the header width.
    modCleanYieldData::RunState& Run() { return run_; }
    const modCleanYieldData::RunState& Run() const { return run_; }
    // A width typed in the header-width dialog: the run takes it and the box names it.
    void SetTypedHeaderWidth(double feet);

    // The crop phase I ran with; the later steps use it (nothing before phase I succeeded).
    std::optional<modCleanYieldData::Crop> RunCrop() const { return runCrop_; }

private:
    // A step runs when the steps before it are done; it returns true when it succeeded, which
    // disables its button.
    struct Step {
        QPushButton* button;
        int needsDone;        // how many of the steps before it must be done
        bool needsOutput;     // the output name too (the first step only)
        const char* refusal;  // the message when it may not run yet
        std::function<bool()> run;
    };

    void BuildControls();
    void BuildParameterControls();
    void BuildResultBoxes();
    void BuildStepButtons();
    void BuildStatusBar();
    QGridLayout* ParameterRows();
    QGridLayout* ResultFrames();
    void LayOut();
    void ConnectHandlers();
    void LoadDefaults();
    void RunStep(size_t index);

    void imageBrowseRawDataFile_Click();
    void imageBrowseOutputDataFile_Click();
    void cmbHeaderWidth_Click();
    // Takes a raw file, browsed or named in the input box, into the run: an Ag Leader file
    // counted, a John Deere file converted into the scratch folder and counted. False, after its
    // message, when the file cannot be taken.
    bool TakeRawDataFile(const std::string& path);
    // The raw file of the input box, taken unless it is the file taken last and unchanged since.
    bool RawDataFileTaken();
    // True, after its message, when the output name's folder cannot take the files named after it,
    // or one of them would be another such file, the raw file or a record file of the run.
    bool OutputNameRefused(const std::string& name);

    bool CalculateMinimumYield();
    bool RemoveHeadUpRecords();
    bool RemoveSpeedChangeRecords();
    bool RemoveSlowSpeedRecords();
    bool RemoveLowFlowRecords();
    bool RemoveYieldOutliers();
    bool RemoveMoistureOutliers();
    bool MakeCleanYieldFile();
    bool WriteDataAnalysisReport();
    bool OpenCleanYieldDataFile();

    modCleanYieldData::Layout RunLayout() const;
    modCleanYieldData::PhaseInput PhaseInput();
    modCleanYieldData::ReportFigures ReportFigures() const;
    // Shows the progress bar for the expected count read from a result box (or given).
    bool StartPhase(const QLineEdit* countBox, const char* status);
    void StartProgress(double expected, const char* status);
    void EndPhase();
    // The failure of phases II to VII: progress and status reset, the message names the cause.
    bool PhaseFailed(const std::string& cause);

    QLabel* statusPanel1_;
    QLabel* statusPanel2_;
    QLabel* statusPanel3_;
    std::vector<Step> steps_;
    modCleanYieldData::RunState run_;
    std::optional<modFileStamp::FileStamp> taken_;  // the raw file the run's count is of
    bool outputDialogUsed_ = false;
    std::optional<modCommon::ChosenName> chosenOutput_;  // the output name the save dialog gave
    bool closeAfterStep_ = false;  // the results are with the user: the window closes
    bool cleanFileMade_ = false;   // Make Header's clean file is made; its report may still be due
    std::optional<modCleanYieldData::Crop> runCrop_;
};
