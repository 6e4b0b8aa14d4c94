/*
 * Runs the cleaning of a yield file step by step from one window. A step button goes through
 * RunStep, which checks the paths and the earlier steps and then calls the step's method; that
 * reads its inputs from the boxes, calls the engine in modCleanYieldData and shows the figures.
 * The boxes are therefore shared state: later phases take their expected count from an earlier
 * phase's box, and the report is made from the texts. A disabled step button means that the step
 * is done. What else the run must remember stands in run_, runCrop_, taken_ and chosenOutput_.
 */
#include "corvanel/cleaning/frmCleanYieldData.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QProgressBar>
#include <QScrollArea>
#include <QPushButton>
#include <QStatusBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <array>
#include <cstring>
#include <tuple>

#include "corvanel/cleaning/CleanYieldWorkbook.h"
#include "corvanel/cleaning/DataAnalysisReport.h"
#include "corvanel/cleaning/frmCleanYieldDataMed.h"
#include "corvanel/cleaning/frmMsgBoxBigFile.h"
#include "corvanel/cleaning/frmHeaderWidth.h"
#include "corvanel/cleaning/modCleaningForms.h"
#include "corvanel/common/modCommon.h"
#include "corvanel/common/modExcel.h"
#include "platform/forms/forms.h"

namespace cyd = modCleanYieldData;
using forms::Named;

namespace {

const char* const kTrapMessage = "Close input output data file(s) before running the program.";

QString Q(const std::string& text) { return QString::fromStdString(text); }

// Counts travel as double. The cast drops any fraction and keeps large counts out of exponent
// notation, in which QString::number would show 1500000 as 1.5e+06.
QString Count(double value) { return QString::number(static_cast<long long>(value)); }

// A coordinate as phase VI shows it: six decimals, half to even, no trailing zeros.
std::string Coordinate(double value) { return forms::GeneralForm(forms::RoundHalfEven(value, 6)); }

void ErrorMessage(const std::string& text) {
    forms::MsgBox(text, forms::Buttons::OK, forms::Icon::Exclamation, "Error Message");
}

QLineEdit* ResultBox(const char* name, bool readOnly = false) {
    QLineEdit* box = Named(new QLineEdit, name);
    box->setReadOnly(readOnly);
    return box;
}

// A frame of result boxes under its caption. The caption wraps where the window is narrower than
// the long captions of the phases side by side, so that the window fits a screen of 1024 pixels.
QWidget* Frame(const char* caption, std::initializer_list<std::pair<const char*, QLineEdit*>> rows) {
    auto* frame = new QWidget;
    auto* column = new QVBoxLayout(frame);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    auto* title = new QLabel(caption);
    title->setWordWrap(true);
    auto* box = new QGroupBox;
    auto* layout = new QFormLayout(box);
    for (const auto& [label, resultBox] : rows) layout->addRow(label, resultBox);
    column->addWidget(title);
    column->addWidget(box, 1);
    return frame;
}

QPushButton* StepButton(const char* name, const char* caption, const char* tip) {
    QPushButton* button = Named(new QPushButton(caption), name);
    button->setToolTip(tip);
    return button;
}

}  // namespace

// The order matters: layouts and handlers take the controls that BuildControls made, and the
// defaults are written into them last.
frmCleanYieldData::frmCleanYieldData() {
    BuildControls();
    LayOut();
    ConnectHandlers();
    LoadDefaults();
}

// The controls are made without a parent. They get one when LayOut puts them into the window's
// layouts, so a control added here must be laid out too.
void frmCleanYieldData::BuildControls() {
    setWindowTitle("Clean Yield Data");
    txtInputFileCYD = Named(new QLineEdit, "txtInputFileCYD");
    imageBrowseRawDataFile = Named(new QToolButton, "imageBrowseRawDataFile");
    imageBrowseRawDataFile->setText("...");
    imageBrowseRawDataFile->setToolTip("Browse input file");
    txtOutputFileCYD = Named(new QLineEdit, "txtOutputFileCYD");
    imageBrowseOutputDataFile = Named(new QToolButton, "imageBrowseOutputDataFile");
    imageBrowseOutputDataFile->setText("...");
    imageBrowseOutputDataFile->setToolTip("Browse output file");
    BuildParameterControls();
    BuildResultBoxes();
    BuildStepButtons();
    BuildStatusBar();
}

void frmCleanYieldData::BuildParameterControls() {
    // The combos keep room for their items' texts however narrow the window is made.
    cmbCropName = Named(new QComboBox, "cmbCropName");
    // Editable, so that a crop outside the list can be typed; the later steps read the text, not
    // the index.
    cmbCropName->setEditable(true);
    cmbCropName->setMinimumContentsLength(int(std::strlen("Soybeans")));
    cmbHeaderWidth = Named(new QComboBox, "cmbHeaderWidth");
    cmbHeaderWidth->setEditable(true);
    cmbHeaderWidth->setMinimumContentsLength(int(std::strlen("15 feet head")));
    txtNoOfDataPoints = Named(new QLineEdit, "txtNoOfDataPoints");
    txtMinVelocity = Named(new QLineEdit, "txtMinVelocity");
    txtMCLow = Named(new QLineEdit, "txtMCLow");
    txtMCHigh = Named(new QLineEdit, "txtMCHigh");
    chkGenerateReport = Named(new QCheckBox("Generate Report"), "chkGenerateReport");
}

// The six read-only boxes hold the counts that later steps read back through StartPhase or
// OpenCleanYieldDataFile, so typing cannot change them. txtMinYield is read back too, by
// RemoveLowFlowRecords, but stays open to a value typed by the user.
void frmCleanYieldData::BuildResultBoxes() {
    txtAverage = ResultBox("txtAverage");
    txtStdDev = ResultBox("txtStdDev");
    txtMinYield = ResultBox("txtMinYield");
    txtHeadDownCount = ResultBox("txtHeadDownCount", true);
    txtHeadUpCount = ResultBox("txtHeadUpCount");
    txtNumInRangePhase2 = ResultBox("txtNumInRangePhase2", true);
    txtNumHigh = ResultBox("txtNumHigh");
    txtNumLow = ResultBox("txtNumLow");
    txtNumberInRangePhase3 = ResultBox("txtNumberInRangePhase3", true);
    txtNumSlowYieldPhase3 = ResultBox("txtNumSlowYieldPhase3");
    txtNumberInRangePhase4 = ResultBox("txtNumberInRangePhase4", true);
    txtNumberLowYieldPhase4 = ResultBox("txtNumberLowYieldPhase4");
    txtMinLatPhase05 = ResultBox("txtMinLatPhase05");
    txtMaxLatPhase05 = ResultBox("txtMaxLatPhase05");
    txtMinLongPhase05 = ResultBox("txtMinLongPhase05");
    txtMaxLongPhase05 = ResultBox("txtMaxLongPhase05");
    txtDistanceEWPhase05 = ResultBox("txtDistanceEWPhase05");
    txtDistanceNSPhase05 = ResultBox("txtDistanceNSPhase05");
    txtGoodDataPhase5 = ResultBox("txtGoodDataPhase5", true);
    txtLowFlowPhase5 = ResultBox("txtLowFlowPhase5");
    txtHighFlowPhase5 = ResultBox("txtHighFlowPhase5");
    txtGoodMC = ResultBox("txtGoodMC", true);
    txtLowMC = ResultBox("txtLowMC");
    txtHighMC = ResultBox("txtHighMC");
    txtNoLowFlowRate = ResultBox("txtNoLowFlowRate");
}

// The numbers in the names run one behind the phases on screen: cmdPhase01CYD is the combine head
// step of PHASE-II and cmdPhase05CYD the outlier step of PHASE-VI. The boxes named for a phase lag
// in the same way.
void frmCleanYieldData::BuildStepButtons() {
    cmdCalMinYieldPhase01 =
        StepButton("cmdCalMinYieldPhase01", "Calculate Minimum Yield", "Calculate minimum yield");
    cmdPhase01CYD = StepButton("cmdPhase01CYD", "Combine head up ", "The combine head is up");
    cmdPhase02CYD = StepButton("cmdPhase02CYD", "Speed rapidly changing", "Speed is rapidly changing");
    cmdPhase03CYD = StepButton("cmdPhase03CYD", "Speed slow", "The speed is slow");
    cmdPhase04CYD = StepButton("cmdPhase04CYD", "Flow grain past YM is low",
                               "The flow of grain past the yield monitor is low");
    cmdPhase05CYD = StepButton("cmdPhase05CYD", "Yield exceeds +-3 SD", "Yield exceeds +-3 standart deviation");
    cmdMinMoistureContent =
        StepButton("cmdMinMoistureContent", "Moisture out of range", "Minimum Moisture Content");
    cmdMakeHeader = StepButton("cmdMakeHeader", "Make Header", "Make Header");
    cmdOpenCleanYieldDataFile =
        StepButton("cmdOpenCleanYieldDataFile", "Open Clean Yield Data File", "Open clean yield data file");
    cmdRefreshCYD = StepButton("cmdRefreshCYD", "Refresh", "Refresh the form");
    cmdCancelCYD = StepButton("cmdCancelCYD", "Cancel", "Close the form");
}

void frmCleanYieldData::BuildStatusBar() {
    ProgressBar1 = Named(new QProgressBar, "ProgressBar1");
    // The bar's row stays reserved while it is hidden, so showing it moves no other control.
    QSizePolicy keepRow = ProgressBar1->sizePolicy();
    keepRow.setRetainSizeWhenHidden(true);
    ProgressBar1->setSizePolicy(keepRow);
    StatusBarCYD = Named(new QStatusBar, "StatusBarCYD");
    statusPanel1_ = Named(new QLabel, "StatusPanel1");
    statusPanel2_ = Named(new QLabel, "StatusPanel2");
    statusPanel3_ = Named(new QLabel, "StatusPanel3");
    // The stretch gives this panel the width that the date and the time leave over, as it shows
    // the long status texts.
    StatusBarCYD->addWidget(statusPanel1_, 1);
    StatusBarCYD->addPermanentWidget(statusPanel2_);
    StatusBarCYD->addPermanentWidget(statusPanel3_);
    StatusBarCYD->setSizeGripEnabled(false);
    // Date and time come from one reading of the clock, so they cannot disagree at midnight.
    auto showClock = [this] {
        const QDateTime now = QDateTime::currentDateTime();
        statusPanel2_->setText(now.toString("dd/MM/yyyy"));
        statusPanel3_->setText(now.toString("HH:mm"));
    };
    showClock();
    auto* clock = new QTimer(this);
    connect(clock, &QTimer::timeout, this, showClock);
    clock->start(1000);
}

namespace {

QGridLayout* FileRows(const std::array<std::tuple<const char*, QLineEdit*, QToolButton*>, 2>& rows) {
    auto* files = new QGridLayout;
    for (int row = 0; row < 2; ++row) {
        const auto& [caption, box, browse] = rows[size_t(row)];
        files->addWidget(new QLabel(caption), row, 0);
        files->addWidget(box, row, 1);
        files->addWidget(browse, row, 2);
    }
    return files;
}

}  // namespace

QGridLayout* frmCleanYieldData::ParameterRows() {
    auto* parameters = new QGridLayout;
    parameters->addWidget(new QLabel("Crop Name"), 0, 0);
    parameters->addWidget(cmbCropName, 0, 1);
    parameters->addWidget(new QLabel("(e.g. corn)"), 0, 2);
    parameters->addWidget(new QLabel("Block Size (feet)"), 1, 0);
    parameters->addWidget(cmbHeaderWidth, 1, 1);
    parameters->addWidget(new QLabel("Number of Data Points"), 2, 0);
    parameters->addWidget(txtNoOfDataPoints, 2, 1);
    parameters->addWidget(new QLabel("Minimum % Velocity as Decimal"), 3, 0);
    parameters->addWidget(txtMinVelocity, 3, 1);
    parameters->addWidget(new QLabel("(recommended 0.15-0.20)"), 3, 2);
    parameters->addWidget(new QLabel("Moisture Content (%)"), 4, 0);
    auto* moisture = new QHBoxLayout;
    moisture->addWidget(new QLabel("Low"));
    moisture->addWidget(txtMCLow);
    moisture->addWidget(new QLabel("(and)"));
    moisture->addWidget(new QLabel("High"));
    moisture->addWidget(txtMCHigh);
    parameters->addLayout(moisture, 4, 1, 1, 2);
    // Beside the moisture limits, so that the window's height fits a screen of 768 pixels.
    parameters->addWidget(chkGenerateReport, 4, 3);
    // Column 4 holds nothing and takes the spare width, which keeps the captions beside their
    // boxes.
    parameters->setColumnStretch(4, 1);
    return parameters;
}

QGridLayout* frmCleanYieldData::ResultFrames() {
    auto* results = new QGridLayout;
    results->addWidget(Frame("Phase-I (cal min yield and remove distance and flow zero record)",
                             {{"Average Yield (bu/acre)", txtAverage},
                              {"Std. Dev.", txtStdDev},
                              {"Min Yield (bu/acre)", txtMinYield}}),
                       0, 0);
    results->addWidget(Frame("PHASE-II (combine head is up)",
                             {{"Head Down Count", txtHeadDownCount}, {"Head Up Count", txtHeadUpCount}}),
                       0, 1);
    results->addWidget(Frame("PHASE-III (speed is rapidly changing)", {{"No. in Range", txtNumInRangePhase2},
                                                                      {"No. High Value", txtNumHigh},
                                                                      {"No. Low Value", txtNumLow}}),
                       1, 0);
    results->addWidget(Frame("PHASE-IV (speed is slow)",
                             {{"No. in Range", txtNumberInRangePhase3}, {"No. Slow Yield", txtNumSlowYieldPhase3}}),
                       1, 1);
    results->addWidget(Frame("PHASE-V (flow of grain past YM is low)", {{"Number in Range", txtNumberInRangePhase4},
                                                                       {"Number Low Yield", txtNumberLowYieldPhase4}}),
                       2, 0);
    // The longest frame takes the third column alone, over all three rows, beside the other six.
    results->addWidget(Frame("PHASE-VI (yield exceeds +-3 standard deviation)",
                             {{"Min Latitude", txtMinLatPhase05},
                              {"Max. Latitude", txtMaxLatPhase05},
                              {"Min. Longitude", txtMinLongPhase05},
                              {"Max. Longitude", txtMaxLongPhase05},
                              {"Feet E-W", txtDistanceEWPhase05},
                              {"Feet N-S", txtDistanceNSPhase05},
                              {"Good Data", txtGoodDataPhase5},
                              {"Low Flow", txtLowFlowPhase5},
                              {"High Flow", txtHighFlowPhase5}}),
                       0, 2, 3, 1);
    results->addWidget(Frame("PHASE-VII (min-max moisture content)", {{"No. in Range", txtGoodMC},
                                                                     {"No. Low M.C.", txtLowMC},
                                                                     {"No. High M.C.", txtHighMC},
                                                                     {"No. Low Flow Rate", txtNoLowFlowRate}}),
                       2, 1);
    return results;
}

void frmCleanYieldData::LayOut() {
    QLabel* banner = modCleaningForms::Banner("Clean Yield Monitor Data");
    QGridLayout* files = FileRows({{{"Browse Input Data File   ", txtInputFileCYD, imageBrowseRawDataFile},
                                    {"Browse Output Data File ", txtOutputFileCYD, imageBrowseOutputDataFile}}});
    auto* buttons = new QVBoxLayout;
    for (QPushButton* button : {cmdCalMinYieldPhase01, cmdPhase01CYD, cmdPhase02CYD, cmdPhase03CYD, cmdPhase04CYD,
                                cmdPhase05CYD, cmdMinMoistureContent, cmdMakeHeader, cmdOpenCleanYieldDataFile})
        buttons->addWidget(button);
    // The stretch holds the step buttons at the top and pushes Refresh and Cancel to the bottom.
    buttons->addStretch();
    buttons->addWidget(cmdRefreshCYD);
    buttons->addWidget(cmdCancelCYD);

    auto* body = new QGridLayout;
    body->addLayout(files, 0, 0);
    body->addLayout(ParameterRows(), 1, 0);
    body->addLayout(ResultFrames(), 2, 0);
    // Room beyond the frames' own gathers under them; Refresh and Cancel stay at the bottom.
    body->addLayout(buttons, 0, 1, 4, 1);
    body->setRowStretch(3, 1);

    // Everything above the status bar scrolls where the screen is smaller than the window.
    auto* content = new QWidget;
    auto* contentLayout = new QVBoxLayout(content);
    contentLayout->addWidget(ProgressBar1);
    contentLayout->addWidget(banner, 0, Qt::AlignCenter);
    contentLayout->addLayout(body, 1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(forms::ScreenScroller(content), 1);
    layout->addWidget(StatusBarCYD);
    forms::FitToScreen(*this);
}

void frmCleanYieldData::ConnectHandlers() {
    // The place in the list is the step's index, and needsDone says how many entries from the
    // front must be finished first. Make Header asks for 6 and so does not wait for the moisture
    // step at index 6, while opening the file asks for 8, which includes both. Moving or inserting
    // an entry changes what these numbers mean, so they must be adjusted with it.
    steps_ = {
        {cmdCalMinYieldPhase01, 0, true, "Please browse source file, destination file or check the raw input data file. ",
         [this] { return CalculateMinimumYield(); }},
        {cmdPhase01CYD, 1, false, "Please browse source file and Calculate Minimum Yield before running Phase I.",
         [this] { return RemoveHeadUpRecords(); }},
        {cmdPhase02CYD, 2, false, "Please browse source file and run Phase I before running Phase II.",
         [this] { return RemoveSpeedChangeRecords(); }},
        {cmdPhase03CYD, 3, false, "Please browse source file and run Phase I & II before running Phase III.",
         [this] { return RemoveSlowSpeedRecords(); }},
        {cmdPhase04CYD, 4, false, "Please browse source file and run Phase I, II & III before running Phase IV.",
         [this] { return RemoveLowFlowRecords(); }},
        {cmdPhase05CYD, 5, false, "Please browse source file and run Phase I, II, III, & IV before running Phase V.",
         [this] { return RemoveYieldOutliers(); }},
        {cmdMinMoistureContent, 6, false,
         "Please browse source file and run Phase I, II, III, IV, & V before running Phase VI.",
         [this] { return RemoveMoistureOutliers(); }},
        {cmdMakeHeader, 6, false, "Please browse source file and run Phase I, II, III, IV, & V before calculting yield.",
         [this] {
             // A report of a run whose clean file failed would replace the earlier report. Once
             // the clean file has taken the working file's place, a press after a failed report
             // writes the report alone.
             if (!cleanFileMade_) {
                 if (!MakeCleanYieldFile()) return false;
                 cleanFileMade_ = true;
             }
             return WriteDataAnalysisReport();
         }},
        {cmdOpenCleanYieldDataFile, 8, false,
         "Please browse source file and run all Phases and make header before opening clean yield data file.",
         [this] { return OpenCleanYieldDataFile(); }},
    };
    // The index is captured by value, because each button needs its own and the loop variable is
    // gone when a click arrives.
    for (size_t i = 0; i < steps_.size(); ++i)
        connect(steps_[i].button, &QPushButton::clicked, this, [this, i] { RunStep(i); });

    connect(imageBrowseRawDataFile, &QToolButton::clicked, this, [this] { imageBrowseRawDataFile_Click(); });
    connect(imageBrowseOutputDataFile, &QToolButton::clicked, this, [this] { imageBrowseOutputDataFile_Click(); });
    // The activated signal comes from the user's choice, not from setEditText, and also when the
    // same item is chosen again, so "Others" can reopen its window.
    connect(cmbHeaderWidth, &QComboBox::activated, this, [this] { cmbHeaderWidth_Click(); });
    // Nothing is reset in place: this window closes and frmCleanYieldDataMed is shown instead.
    connect(cmdRefreshCYD, &QPushButton::clicked, this, [this] {
        close();
        modCommon::ShowAndCenter<frmCleanYieldDataMed>();
    });
    connect(cmdCancelCYD, &QPushButton::clicked, this, [this] {
        if (forms::MsgBox("Do you want to close the window?", forms::Buttons::YesNo, forms::Icon::Question,
                          "Exit Form") == forms::Answer::Yes)
            close();
    });
    forms::SetEscapeButton(*this, *cmdCancelCYD);
}

// Writes the starting values into the controls and run_. The format marks IsJohnDeere and
// IsAgLeader are not touched here.
void frmCleanYieldData::LoadDefaults() {
    txtMinVelocity->setText("0.15");
    cmbHeaderWidth->addItems({"15 feet head", "20 feet head", "30 feet head", "Others"});
    cmbHeaderWidth->setEditText("15 feet head");
    cmbCropName->addItems({"Corn", "Soybeans", "Wheat"});
    cmbCropName->setEditText("Corn");
    ProgressBar1->setVisible(false);
    run_.HeaderWidth = 0;
    run_.NumDataPoints = 0;
    txtMCLow->setText("6");
    txtMCHigh->setText("35");
    chkGenerateReport->setEnabled(true);
    chkGenerateReport->setChecked(true);
    SetStatusText("Ready");
}

void frmCleanYieldData::SetStatusText(const QString& text) { statusPanel1_->setText(text); }

QString frmCleanYieldData::StatusText() const { return statusPanel1_->text(); }

// Sets the number and the text together, so that HeaderWidthFromText and BlockSize, which are
// given both, see the same width.
void frmCleanYieldData::SetTypedHeaderWidth(double feet) {
    run_.HeaderWidth = feet;
    cmbHeaderWidth->setEditText(QString::fromStdString(forms::GeneralForm(feet) + " feet head"));
}

// The common path of the step buttons: read the path boxes, check that the step may run, run it,
// then mark it done. The checks come before the step, so a refused press changes no figure.
void frmCleanYieldData::RunStep(size_t index) {
    const Step& step = steps_[index];
    if (const std::string refusal = forms::ReadPathBoxes({txtInputFileCYD, txtOutputFileCYD}); !refusal.empty()) {
        ErrorMessage(refusal);
        return;
    }
    // The output name is asked for by the first step alone; once that has succeeded, the box is
    // closed to typing.
    bool allowed = !txtInputFileCYD->text().isEmpty() && (!step.needsOutput || !txtOutputFileCYD->text().isEmpty());
    // A disabled button stands for a finished step. The slow speed step at index 3, for example,
    // needs buttons 0, 1 and 2 disabled. Enabling or disabling one elsewhere would upset this
    // check.
    for (int i = 0; i < step.needsDone; ++i) allowed = allowed && !steps_[i].button->isEnabled();
    if (!allowed) {
        ErrorMessage(step.refusal);
        return;
    }
    if (step.run()) {
        // Reached only on success: a failed step keeps its button and can be pressed again, while
        // a finished one cannot run twice.
        step.button->setEnabled(false);
        if (index == 0) {
            // The files, the crop and the width stay as phase I used them until Refresh.
            imageBrowseRawDataFile->setEnabled(false);
            imageBrowseOutputDataFile->setEnabled(false);
            txtInputFileCYD->setReadOnly(true);
            txtOutputFileCYD->setReadOnly(true);
            cmbCropName->setEnabled(false);
            cmbHeaderWidth->setEnabled(false);
            if (forms::IsLoaded<frmHeaderWidth>()) forms::Form<frmHeaderWidth>().close();
        }
    }
    // Closing waits until the step and its button are finished with. OpenCleanYieldDataFile only
    // asks for it through closeAfterStep_.
    if (closeAfterStep_) {
        closeAfterStep_ = false;
        close();
    }
}

void frmCleanYieldData::imageBrowseRawDataFile_Click() {
    // No value means that the dialog was cancelled, and the file already taken stays.
    const std::optional<std::string> chosen = forms::GetOpenFileName(
        "Browse file collected from yield monitor.", "Text Files (*.txt)", forms::FolderOf(*txtInputFileCYD));
    if (chosen) TakeRawDataFile(*chosen);
}

// Makes path the run's raw file: stamps it, converts it for John Deere or counts its records for
// Ag Leader, and remembers it in taken_ only if that succeeded. It serves browsing directly and a
// typed name through RawDataFileTaken.
bool frmCleanYieldData::TakeRawDataFile(const std::string& path) {
    // A comma-delimited file is no John Deere export: refused before anything is written.
    if (run_.IsJohnDeere && cyd::LacksTabs(path)) {
        ErrorMessage(cyd::NoTabMessage(path));
        return false;
    }
    if (txtInputFileCYD->text() != Q(path)) txtInputFileCYD->setText(Q(path));
    // Stamped before the file is read. Should the file change during the reading, the later
    // comparison fails and it is taken again.
    const modFileStamp::FileStamp stamp = modFileStamp::StampOf(path);
    // Dropped first, so that a failure further down leaves no file counted as taken.
    taken_.reset();
    SetStatusText("Opening raw data file");
    if (run_.IsJohnDeere) {
        const cyd::ConversionOutcome converted = cyd::ConvertJohnDeereFile(path, modCommon::ScratchFolder());
        if (!converted.ok) {
            ErrorMessage("The John Deere file could not be converted. " + converted.message);
            return false;
        }
        run_.NumDataPoints = static_cast<double>(converted.records);
        txtNoOfDataPoints->setText(Count(run_.NumDataPoints));
        run_.JohnDeereCropName = converted.cropName;
        taken_ = stamp;
        return true;
    }
    SetStatusText("Browsing raw data file and counting number of rows");
    run_.NumDataPoints = 0;
    if (run_.IsAgLeader) {
        const cyd::CountOutcome count = cyd::CountRawDataRows(path, cyd::Layout::AgLeader);
        run_.NumDataPoints = static_cast<double>(count.records);
        if (!count.ok) {
            ErrorMessage("Plese check input data file. " + count.message);
            SetStatusText("Ready");
            return false;
        }
        run_.YieldMonitorRecord = count.lastRecord;
        txtNoOfDataPoints->setText(Count(run_.NumDataPoints));
    } else {
        // With neither format marked nothing is counted, yet the file is still taken.
        txtNoOfDataPoints->setText(Count(0));
    }
    SetStatusText("Ready");
    taken_ = stamp;
    return true;
}

// A file already taken whose stamp is unchanged is not read again. A newly typed name, or a file
// changed since, goes through TakeRawDataFile, which shows its own message on failure.
bool frmCleanYieldData::RawDataFileTaken() {
    const std::string path = txtInputFileCYD->text().toStdString();
    return (taken_ && *taken_ == modFileStamp::StampOf(path)) || TakeRawDataFile(path);
}

// True means refused, with the message already shown. The checks go from the folder to the files
// made beside the output, then to the raw and record files, and the first that objects ends them.
bool frmCleanYieldData::OutputNameRefused(const std::string& name) {
    if (const std::string refusal = cyd::OutputFolderRefusal(name); !refusal.empty()) {
        ErrorMessage(refusal);
        return true;
    }
    if (cyd::DerivedNamesClash(name)) {
        ErrorMessage("The output file " + name +
                     " would be overwritten by the clean yield workbook or the report copy made beside it; "
                     "choose a name with another extension.");
        return true;
    }
    if (cyd::OutputOverwritesInput(name, txtInputFileCYD->text().toStdString(), modCommon::ScratchFolder())) {
        ErrorMessage("The output file " + name +
                     " or a file made beside it would overwrite the raw data file or a record file of the "
                     "cleaning; choose another name.");
        return true;
    }
    return false;
}

void frmCleanYieldData::imageBrowseOutputDataFile_Click() {
    if (const std::string refusal = forms::ReadPathBoxes({txtInputFileCYD}); !refusal.empty()) {
        ErrorMessage(refusal);
        return;
    }
    if (txtInputFileCYD->text().isEmpty()) {
        ErrorMessage("Please browse raw data file.");
        return;
    }
    const std::string proposed = cyd::DefaultOutputName(txtInputFileCYD->text().toStdString());
    const std::optional<std::string> chosen =
        forms::GetSaveFileName("Select destination file ", "*.xlsx (*.xlsx);;All files(*.*) (*)", proposed, "xlsx",
                               forms::FolderOf(*txtOutputFileCYD));
    // Noted before the flag is set, as only a cancel of the first dialog empties the box; a later
    // one keeps the name chosen before.
    const bool firstUse = !outputDialogUsed_;
    outputDialogUsed_ = true;
    if (!chosen) {
        // The first cancel hands back the proposed name, which is no full path: the box empties.
        if (firstUse) txtOutputFileCYD->clear();
        return;
    }
    if (!std::filesystem::path(*chosen).is_absolute()) {
        txtOutputFileCYD->clear();
        return;
    }
    // A refused name leaves the box and chosenOutput_ as they were.
    if (OutputNameRefused(*chosen)) return;
    // Kept for ConfirmReplace, which is given it when the report copy or a workbook is about to be
    // written.
    chosenOutput_ = modCommon::ChooseName(*chosen);
    txtOutputFileCYD->setText(Q(*chosen));
    txtOutputFileCYD->setVisible(true);
}

void frmCleanYieldData::cmbHeaderWidth_Click() {
    if (cmbHeaderWidth->currentText() != "Others") return;
    modCommon::ShowAndCenter<frmHeaderWidth>();
}

// Anything not marked John Deere counts as Ag Leader, also when neither mark is set.
cyd::Layout frmCleanYieldData::RunLayout() const {
    return run_.IsJohnDeere ? cyd::Layout::JohnDeere : cyd::Layout::AgLeader;
}

// The input shared by phases II to VII and the header step. Its callback moves the bar to the
// number of records read, so StartProgress has to set the range first.
cyd::PhaseInput frmCleanYieldData::PhaseInput() {
    return {modCommon::ScratchFolder(), RunLayout(), [this](long long read) { ProgressBar1->setValue(read); }};
}

void frmCleanYieldData::StartProgress(double expected, const char* status) {
    ProgressBar1->setVisible(true);
    // The extra 1 keeps the range open for an expected count of 0, since QProgressBar shows a busy
    // bar for a range of 0 to 0. The cap is the largest int, because the bar takes no more.
    ProgressBar1->setRange(0, static_cast<int>(std::min(expected + 1, 2147483647.0)));
    ProgressBar1->setValue(0);
    SetStatusText(status);
}

// Starts a phase with the count an earlier one left in a box. On false the message has been shown,
// and the phase must return at once.
bool frmCleanYieldData::StartPhase(const QLineEdit* countBox, const char* status) {
    const std::optional<double> expected = forms::ReadNumber(*countBox);
    if (!expected)
        return PhaseFailed("The count \"" + countBox->text().toStdString() + "\" of the phase before is not a number.");
    StartProgress(*expected, status);
    return true;
}

void frmCleanYieldData::EndPhase() {
    ProgressBar1->setVisible(false);
    SetStatusText("Ready");
}

// Ends the phase, shows the cause and gives back false each time, so that a caller can leave by
// returning its result.
bool frmCleanYieldData::PhaseFailed(const std::string& cause) {
    EndPhase();
    ErrorMessage(std::string(kTrapMessage) + " " + cause);
    return false;
}

// Checks the names, takes the raw file if needed, gathers width, crop and count into one input and
// shows the three figures. Its failures are shown without kTrapMessage, and its success fixes
// runCrop_ for the phases after it.
bool frmCleanYieldData::CalculateMinimumYield() {
    if (txtInputFileCYD->text().isEmpty()) {
        forms::MsgBox("Please browse source file", forms::Buttons::OK, forms::Icon::Information, "Message");
        return false;
    }
    // A name typed into a box is checked and its file taken as a browsed one would have been.
    const std::string output = txtOutputFileCYD->text().toStdString();
    if (!std::filesystem::path(output).is_absolute()) {
        ErrorMessage("The output file " + output + " is no full path; browse the output file or type its full path.");
        return false;
    }
    // The name is checked first, because taking the file may mean converting or counting all of
    // it.
    if (OutputNameRefused(output) || !RawDataFileTaken()) return false;
    StartProgress(run_.NumDataPoints, "Calculating minimum yield and removing records if distance or cycle is zero");
    // The width so far is passed along with the text, and the result replaces it for the later
    // steps.
    run_.HeaderWidth = cyd::HeaderWidthFromText(cmbHeaderWidth->currentText().toStdString(), run_.HeaderWidth);
    cyd::MinimumYieldInput in;
    in.scratch = modCommon::ScratchFolder();
    in.layout = RunLayout();
    // For John Deere the records are read from the converted file in the scratch folder, not from
    // the file named in the box.
    in.rawInput = run_.IsJohnDeere ? in.scratch / cyd::kJohnDeereRawFile
                                   : std::filesystem::path(txtInputFileCYD->text().toStdString());
    in.cropText = cmbCropName->currentText().toStdString();
    // The crop named in the file itself. CropName is 14 and fields count from 1, so it stands at
    // index 13 and the record must have at least 14 items; with a shorter one the field is not
    // filled.
    if (run_.IsJohnDeere)
        in.fileCropText = run_.JohnDeereCropName;
    else if (run_.YieldMonitorRecord.size() >= ScratchRecordFile::CropName)
        in.fileCropText = run_.YieldMonitorRecord[ScratchRecordFile::CropName - 1];
    in.headerWidth = run_.HeaderWidth;
    in.numDataPoints = run_.NumDataPoints;
    in.progress = [this](long long read) { ProgressBar1->setValue(read); };
    const cyd::MinimumYieldOutcome outcome = cyd::CalculateMinimumYield(in);
    EndPhase();
    if (!outcome.ok) {
        ErrorMessage(outcome.message);
        return false;
    }
    // Phase V and the header step use this crop rather than the box. The dereference below relies
    // on a successful outcome meaning a known crop.
    runCrop_ = cyd::CropFromText(in.cropText);
    txtAverage->setText(Q(cyd::FigureText(outcome.average)));
    txtStdDev->setText(Q(cyd::FigureText(outcome.stdDev)));
    txtMinYield->setText(Q(cyd::FigureText(outcome.minimumYield)));
    const cyd::CropConstants& crop = cyd::ConstantsOf(*runCrop_);
    // The yield is compared after rounding to two decimals: with a cap of 50, say, 50.004 passes
    // and 50.006 does not. Above the cap the box gets the cap's text, and phase V works with that
    // because it reads the box.
    if (forms::RoundHalfEven(outcome.minimumYield, 2) > crop.minimumYieldCap) {
        forms::MsgBox(crop.capMessage);
        txtMinYield->setText(crop.capText);
    }
    return true;
}

bool frmCleanYieldData::RemoveHeadUpRecords() {
    StartProgress(run_.NumDataPoints, "Running Phase II");
    const cyd::HeadUpOutcome outcome = cyd::RemoveHeadUpRecords(PhaseInput());
    if (!outcome.ok) return PhaseFailed(outcome.message);
    txtHeadDownCount->setText(Count(static_cast<double>(outcome.headDown)));
    txtHeadUpCount->setText(Count(run_.NumDataPoints - static_cast<double>(outcome.headDown)));
    EndPhase();
    return true;
}

bool frmCleanYieldData::RemoveSpeedChangeRecords() {
    if (!StartPhase(txtHeadDownCount, "Running Phase III")) return false;
    // Read after StartPhase, so a text that is no number must leave through PhaseFailed, which
    // hides the bar again.
    const std::optional<double> tolerance = forms::ReadNumber(*txtMinVelocity);
    if (!tolerance)
        return PhaseFailed("The velocity tolerance \"" + txtMinVelocity->text().toStdString() + "\" is not a number.");
    const cyd::SpeedChangeOutcome outcome = cyd::RemoveSpeedChangeRecords(PhaseInput(), *tolerance);
    if (!outcome.ok) return PhaseFailed(outcome.message);
    txtNumInRangePhase2->setText(Count(static_cast<double>(outcome.inRange)));
    txtNumHigh->setText(Count(static_cast<double>(outcome.slower)));
    txtNumLow->setText(Count(static_cast<double>(outcome.faster)));
    EndPhase();
    return true;
}

bool frmCleanYieldData::RemoveSlowSpeedRecords() {
    if (!StartPhase(txtNumInRangePhase2, "Running Phase IV")) return false;
    const cyd::SlowSpeedOutcome outcome = cyd::RemoveSlowSpeedRecords(PhaseInput());
    if (!outcome.ok) return PhaseFailed(outcome.message);
    txtNumberInRangePhase3->setText(Count(static_cast<double>(outcome.inRange)));
    txtNumSlowYieldPhase3->setText(Count(static_cast<double>(outcome.slow)));
    EndPhase();
    return true;
}

bool frmCleanYieldData::RemoveLowFlowRecords() {
    // Taken from the box, so a capped or typed minimum is the one used; an unreadable or negative
    // one is refused before the bar appears.
    const std::optional<double> minimumYield = forms::ReadNumber(*txtMinYield);
    if (!minimumYield || *minimumYield < 0) {
        ErrorMessage("The minimum yield \"" + txtMinYield->text().toStdString() + "\" is not a number of 0 or more.");
        return false;
    }
    if (!runCrop_) {
        ErrorMessage(cyd::UnknownCropMessage(cmbCropName->currentText().toStdString()));
        return false;
    }
    if (!StartPhase(txtNumberInRangePhase3, "Running Phase V - calculating min flow rate")) return false;
    const cyd::LowFlowOutcome outcome = cyd::RemoveLowFlowRecords(PhaseInput(), *runCrop_, *minimumYield);
    if (!outcome.ok) return PhaseFailed(outcome.message);
    txtNumberInRangePhase4->setText(Count(static_cast<double>(outcome.inRange)));
    txtNumberLowYieldPhase4->setText(Count(static_cast<double>(outcome.low)));
    EndPhase();
    return true;
}

bool frmCleanYieldData::RemoveYieldOutliers() {
    if (!StartPhase(txtNumberInRangePhase4, "Running Phase VI")) return false;
    // The width list has been closed since phase I, so the text and the number still belong
    // together.
    const double blockSize = cyd::BlockSize(cmbHeaderWidth->currentText().toStdString(), run_.HeaderWidth);
    const cyd::YieldOutliersOutcome outcome = cyd::RemoveYieldOutliers(PhaseInput(), blockSize);
    // The extent is shown even when the step then refuses the field, which lets the user see its
    // size.
    if (outcome.measured) {
        txtMinLatPhase05->setText(Q(Coordinate(outcome.minLatitude)));
        txtMaxLatPhase05->setText(Q(Coordinate(outcome.maxLatitude)));
        txtMinLongPhase05->setText(Q(Coordinate(outcome.minLongitude)));
        txtMaxLongPhase05->setText(Q(Coordinate(outcome.maxLongitude)));
        txtDistanceEWPhase05->setText(Q(cyd::FigureText(outcome.eastWestFeet)));
        txtDistanceNSPhase05->setText(Q(cyd::FigureText(outcome.northSouthFeet)));
    }
    // The field or the block size refused: the message as it stands, the phase ends as usual.
    if (outcome.tooLarge || outcome.refused) {
        EndPhase();
        forms::MsgBox(outcome.message, forms::Buttons::OK,
                      outcome.tooLarge ? forms::Icon::Information : forms::Icon::Exclamation, "Error Message");
        return false;
    }
    // The general failure comes only now, because its text asks the user to close files, which
    // would mislead after a refused field or block size.
    if (!outcome.ok) return PhaseFailed(outcome.message);
    txtGoodDataPhase5->setText(Count(static_cast<double>(outcome.good)));
    txtHighFlowPhase5->setText(Count(static_cast<double>(outcome.high)));
    txtLowFlowPhase5->setText(Count(static_cast<double>(outcome.low)));
    EndPhase();
    return true;
}

bool frmCleanYieldData::RemoveMoistureOutliers() {
    // Both limits are read before StartPhase, so a bad one needs only a message and no EndPhase.
    const std::optional<double> high = forms::ReadNumber(*txtMCHigh);
    const std::optional<double> low = forms::ReadNumber(*txtMCLow);
    if (!high || !low) {
        ErrorMessage("The moisture content limits must be numbers: Low \"" + txtMCLow->text().toStdString() +
                     "\", High \"" + txtMCHigh->text().toStdString() + "\".");
        return false;
    }
    if (!StartPhase(txtGoodDataPhase5, "Running Phase VII")) return false;
    // StartPhase has just read this box with success, so there is a value to take.
    const double total = *forms::ReadNumber(*txtGoodDataPhase5);
    // When the step calls this, the status names the removal and the bar starts over from 0 in the
    // same range.
    const cyd::MoistureOutcome outcome = cyd::RemoveMoistureOutliers(PhaseInput(), *low, *high, total, [this] {
        SetStatusText("Removing unwanted moisture records");
        ProgressBar1->setValue(0);
    });
    if (!outcome.ok) return PhaseFailed(outcome.message);
    txtGoodMC->setText(Count(static_cast<double>(outcome.inRange)));
    txtLowMC->setText(Count(static_cast<double>(outcome.lowMoisture)));
    txtHighMC->setText(Count(static_cast<double>(outcome.highMoisture)));
    txtNoLowFlowRate->setText(Count(static_cast<double>(outcome.lowFlowRate)));
    EndPhase();
    return true;
}

bool frmCleanYieldData::MakeCleanYieldFile() {
    const std::string crop = runCrop_ ? cyd::ConstantsOf(*runCrop_).name : cmbCropName->currentText().toStdString();
    if (!cyd::CropFromText(crop)) {
        ErrorMessage(cyd::UnknownCropMessage(crop));
        return false;
    }
    // The count is phase VI's, not the moisture phase's, because the moisture phase need not have
    // run before the header is made.
    if (!StartPhase(txtGoodDataPhase5, "Calculating yield for each point and make header")) return false;
    const cyd::CleanYieldOutcome outcome = cyd::MakeCleanYieldFile(PhaseInput(), crop, run_.HeaderWidth);
    if (!outcome.ok) return PhaseFailed(outcome.message);
    EndPhase();
    return true;
}

// Copies the texts as shown, without reading them as numbers, so a figure typed over goes into the
// report. If the moisture step has not run, its four figures are empty unless typed in.
cyd::ReportFigures frmCleanYieldData::ReportFigures() const {
    auto text = [](const QLineEdit* box) { return box->text().toStdString(); };
    return {.inputFile = text(txtInputFileCYD),
            .outputFile = text(txtOutputFileCYD),
            .headerWidth = cmbHeaderWidth->currentText().toStdString(),
            .cropName = cmbCropName->currentText().toStdString(),
            .moistureLow = text(txtMCLow),
            .moistureHigh = text(txtMCHigh),
            .average = text(txtAverage),
            .stdDev = text(txtStdDev),
            .minYield = text(txtMinYield),
            .minLatitude = text(txtMinLatPhase05),
            .maxLatitude = text(txtMaxLatPhase05),
            .minLongitude = text(txtMinLongPhase05),
            .maxLongitude = text(txtMaxLongPhase05),
            .headUp = text(txtHeadUpCount),
            .headDown = text(txtHeadDownCount),
            .speedInRange = text(txtNumInRangePhase2),
            .speedHigh = text(txtNumHigh),
            .speedLow = text(txtNumLow),
            .slowInRange = text(txtNumberInRangePhase3),
            .slow = text(txtNumSlowYieldPhase3),
            .flowInRange = text(txtNumberInRangePhase4),
            .lowYield = text(txtNumberLowYieldPhase4),
            .blockInRange = text(txtGoodDataPhase5),
            .blockLowFlow = text(txtLowFlowPhase5),
            .blockHighFlow = text(txtHighFlowPhase5),
            .moistureInRange = text(txtGoodMC),
            .lowMoisture = text(txtLowMC),
            .highMoisture = text(txtHighMC),
            .lowFlowRate = text(txtNoLowFlowRate)};
}

bool frmCleanYieldData::WriteDataAnalysisReport() {
    cyd::ReportInput in;
    in.dateTime = QLocale::system().toString(QDateTime::currentDateTime(), QLocale::ShortFormat).toStdString();
    in.johnDeere = run_.IsJohnDeere;
    in.agLeader = run_.IsAgLeader;
    in.figures = ReportFigures();
    const std::string output = txtOutputFileCYD->text().toStdString();
    // A copy the user keeps is not written; the report in the scratch folder is.
    const bool copy = chkGenerateReport->isChecked() &&
                      modCommon::ConfirmReplace(std::filesystem::absolute(cyd::ReportCopyName(output)), chosenOutput_);
    const cyd::Outcome outcome = cyd::WriteDataAnalysisReport(in, modCommon::ScratchFolder(), output, copy);
    // A false result keeps Make Header enabled, and since cleanFileMade_ is set by then, the next
    // press comes straight back here.
    if (!outcome.ok) ErrorMessage(outcome.message);
    return outcome.ok;
}

bool frmCleanYieldData::OpenCleanYieldDataFile() {
    const std::optional<double> records = forms::ReadNumber(*txtGoodMC);
    // From kBigFileRecords on, Excel is not started: the count goes to frmMsgBoxBigFile and the
    // step counts as done. A count that cannot be read takes the usual way.
    if (records && *records >= cyd::kBigFileRecords) {
        modCommon::ShowAndCenter<frmMsgBoxBigFile>().lblNoOfRecords->setText(txtGoodMC->text());
        return true;
    }
    // Must come first, as ExcelApp is dereferenced right after.
    modExcel::StartExcel();
    // The callback is given a target path and answers through ConfirmReplace, which also gets the
    // name chosen in the dialog.
    const cyd::WorkbooksOutcome outcome = cyd::OpenCleanYieldDataFile(
        *modExcel::ExcelApp, modCommon::ScratchFolder(), txtOutputFileCYD->text().toStdString(),
        [this](const std::filesystem::path& target) { return modCommon::ConfirmReplace(target, chosenOutput_); });
    if (!outcome.ok) {
        ErrorMessage(outcome.message);
        return false;
    }
    forms::ShowMessages(modExcel::ShowWorkbook(outcome.cleanYieldWorkbook));
    // The window does not close here, while RunStep still needs the step; it closes once the step
    // has returned.
    closeAfterStep_ = true;
    return true;
}
