/*
 * Builds a new grid file in stages: an extent step, one compute step per input file, then opening
 * the result. The extent step checks the boxes, has the extent calculated, keeps the checked
 * inputs and Z headers in members and locks the settings they came from. The compute steps build
 * their requests from those members rather than reading the input rows again, and file 01 fixes
 * the grid that files 02 to 05 reuse. extentDone_ and firstFileDone_ enforce this order, so code
 * that replaces the stored inputs must keep both flags in step.
 */
#include "corvanel/gridfile/frmMakeSummaryFileNo.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include "corvanel/common/modCommon.h"
#include "corvanel/common/modExcel.h"
#include "corvanel/gridfile/GridWindowHelpers.h"
#include "platform/forms/forms.h"

using namespace GridWindowHelpers;

frmMakeSummaryFileNo::frmMakeSummaryFileNo() {
    setObjectName("frmMakeSummaryFileNo");
    setWindowTitle("Make Grid File - From Scratch");
    ApplyGridWindowLook(*this);

    auto* grid = new QGridLayout;
    grid->addLayout(TitleWithProgress(Label11, "Label11", ProgressBarMSFN, "ProgressBarMSFN"), 0, 0, 1, 4);
    grid->addWidget(Label("Label36", "Browse raw data file"), 1, 0, 1, 3, Qt::AlignLeft | Qt::AlignVCenter);
    grid->addWidget(Note("Label2", "** Columns arrangement must be in longitude, latidue, Z1, Z2, ..., Zn"), 2, 0, 1, 3,
                    Qt::AlignLeft | Qt::AlignVCenter);
    grid->addWidget(Label("Label3", "Number of "), 1, 3, Qt::AlignLeft | Qt::AlignVCenter);
    grid->addWidget(Label("Label4", "Z columns"), 2, 3, Qt::AlignLeft | Qt::AlignVCenter);
    // The five input rows start at grid row 3 and so take rows 3 to 7, which is why the output
    // file line sits on row 8. A sixth row would mean moving everything below it as well as
    // resizing the arrays.
    AddInputRows(this, grid, 3, "MSFN", imgBrowseMSFN, txtInputFileMSFN, txtZColumnMSFN);
    // The array index runs from 0 to 4, but the handlers count files from 1, so the button at
    // index 0 calls imgBrowse_Click(1). The index is captured by value because the loop variable
    // is gone when the click comes.
    for (int i = 0; i < 5; ++i)
        connect(imgBrowseMSFN[i], &QToolButton::clicked, this, [this, i] { imgBrowse_Click(i + 1); });

    imageBrowseOutputDataFileMGFN =
        Picture(this, "imageBrowseOutputDataFileMGFN", QStyle::SP_DialogSaveButton, "Browse output file");
    txtOutputFileMGFN = Box("txtOutputFileMGFN");
    grid->addWidget(Label("Label37", "Output Data File "), 8, 0, Qt::AlignLeft | Qt::AlignVCenter);
    grid->addWidget(imageBrowseOutputDataFileMGFN, 8, 1);
    grid->addWidget(txtOutputFileMGFN, 8, 2, 1, 2);
    connect(imageBrowseOutputDataFileMGFN, &QToolButton::clicked, this,
            &frmMakeSummaryFileNo::imageBrowseOutputDataFileMGFN_Click);
    grid->addLayout(BuildCellSettings(), 9, 0, 1, 4);

    cmdCalMinMaxLatLongMSFN = Button("cmdCalMinMaxLatLongMSFN", "Calculate Min Max Lat Long");
    connect(cmdCalMinMaxLatLongMSFN, &QPushButton::clicked, this, &frmMakeSummaryFileNo::cmdCalMinMaxLatLongMSFN_Click);
    grid->addLayout(Centred({cmdCalMinMaxLatLongMSFN}), 10, 0, 1, 4);
    // GeometryFrame creates the six boxes and hands them back through this struct. They have to be
    // copied into the members here, since the extent step writes to them and the first compute
    // step reads them.
    GeometryBoxes geometry;
    grid->addWidget(GeometryFrame("MSFN", geometry), 11, 0, 1, 4);
    txtMinLongMSFN = geometry.minLong;
    txtMaxLongMSFN = geometry.maxLong;
    txtSpacingEWMSFN = geometry.spacingEW;
    txtMinLatMSFN = geometry.minLat;
    txtMaxLatMSFN = geometry.maxLat;
    txtSpacingNSMSFN = geometry.spacingNS;
    grid->addLayout(ComputeButtons(this, "MSFN", cmdComputeGridMSFN, [this](int n) { cmdComputeGrid_Click(n); }), 12,
                    0, 1, 4);

    grid->addLayout(ClosingButtons("MSFN", cmdOpenSummaryFileMSFN, cmdRefreshFormMSFN, cmdCancelMSFN), 13, 0, 1, 4);
    connect(cmdOpenSummaryFileMSFN, &QPushButton::clicked, this, &frmMakeSummaryFileNo::cmdOpenSummaryFileMSFN_Click);
    connect(cmdRefreshFormMSFN, &QPushButton::clicked, this, &frmMakeSummaryFileNo::cmdRefreshFormMSFN_Click);
    connect(cmdCancelMSFN, &QPushButton::clicked, this, &frmMakeSummaryFileNo::cmdCancelMSFN_Click);
    forms::SetEscapeButton(*this, *cmdCancelMSFN);
    StatusBarMSFN = StatusBar("StatusBarMSFN", StatusPanel1);
    LayOutWithStatusBar(*this, grid, StatusBarMSFN);
    resize(Px(9615), Px(9390));

    // This has to come after BuildCellSettings and its connection: checking the option emits
    // toggled, and UnitChanged then uses both unit labels and optMeterMSFN, which must already
    // exist.
    optFeetMSFN->setChecked(true);
    chkDBFMSFN->setChecked(false);
    chkCSVMSFN->setChecked(false);
}

// The cell lengths with their unit text, the unit options and the export boxes.
QHBoxLayout* frmMakeSummaryFileNo::BuildCellSettings() {
    txtLengthOfGridEWMSFN = Box("txtLengthOfGridEWMSFN");
    txtLengthOfGridNSMSFN = Box("txtLengthOfGridNSMSFN");
    lblMeterFeet01MSFN = Label("lblMeterFeet01MSFN", "feet");
    lblMeterFeet02MSFN = Label("lblMeterFeet02MSFN", "feet");
    for (QLabel* unit : {lblMeterFeet01MSFN, lblMeterFeet02MSFN}) unit->setStyleSheet("background: palette(base);");
    auto* lengths = new QGridLayout;
    lengths->addWidget(Label("Label9", "Length of grid E-W"), 0, 0, Qt::AlignLeft | Qt::AlignVCenter);
    lengths->addWidget(txtLengthOfGridEWMSFN, 0, 1);
    lengths->addWidget(lblMeterFeet01MSFN, 0, 2, Qt::AlignLeft | Qt::AlignVCenter);
    lengths->addWidget(Label("Label10", "Length of grid N-S"), 1, 0, Qt::AlignLeft | Qt::AlignVCenter);
    lengths->addWidget(txtLengthOfGridNSMSFN, 1, 1);
    lengths->addWidget(lblMeterFeet02MSFN, 1, 2, Qt::AlignLeft | Qt::AlignVCenter);

    auto* unitFrame = new QGroupBox("Unit");
    auto* unitColumn = new QVBoxLayout(unitFrame);
    optFeetMSFN = forms::Named(new QRadioButton("Feet (FPS)  "), "optFeetMSFN");
    optMeterMSFN = forms::Named(new QRadioButton("Meter (MKS)"), "optMeterMSFN");
    // The group makes the two options exclusive and is owned by the window through its parent.
    auto* units = new QButtonGroup(this);
    for (QRadioButton* option : {optFeetMSFN, optMeterMSFN}) {
        option->setStyleSheet("font-weight: normal;");
        units->addButton(option);
        unitColumn->addWidget(option);
    }
    // One connection covers both options. Choosing meter unchecks feet, which also emits toggled,
    // and by then optMeterMSFN already reports itself as checked, so UnitChanged reads the new
    // state.
    connect(optFeetMSFN, &QRadioButton::toggled, this, &frmMakeSummaryFileNo::UnitChanged);

    auto* row = new QHBoxLayout;
    row->addLayout(lengths);
    row->addWidget(unitFrame);
    row->addWidget(ExportFrame("MSFN", chkDBFMSFN, chkCSVMSFN));
    return row;
}

void frmMakeSummaryFileNo::imgBrowse_Click(int n) {
    BrowseInputFile(txtInputFileMSFN[n - 1], n, n == 4 ? "Browse raw Data File" : "Browse raw data file");
}

// Asks for the output name only once the first input box has text. A cancelled dialog leaves both
// the box and chosenOutput_ as they were.
void frmMakeSummaryFileNo::imageBrowseOutputDataFileMGFN_Click() {
    if (txtInputFileMSFN[0]->text().isEmpty()) {
        ErrorMessage("Please browse raw data file.");
        return;
    }
    const auto chosen =
        forms::GetSaveFileName("Select destination file ", "Excel Workbook (*.xlsx *.xls);;All files(*.*) (*)",
                               "MakeGridFile.xlsx", "xlsx", forms::FolderOf(*txtOutputFileMGFN));
    if (!chosen) return;
    // Only a full path is accepted. With C:\data\Grid.xlsx the name is remembered in chosenOutput_
    // and shown, while a bare Grid.xlsx blanks the box and leaves chosenOutput_ alone. The
    // remembered name is used later, when Open Summary File asks about replacing a file.
    const bool full = std::filesystem::path(*chosen).is_absolute();
    if (full) chosenOutput_ = modCommon::ChooseName(*chosen);
    txtOutputFileMGFN->setText(full ? QString::fromStdString(*chosen) : QString());
}

void frmMakeSummaryFileNo::UnitChanged() {
    const QString unit = optMeterMSFN->isChecked() ? "meter" : "feet";
    lblMeterFeet01MSFN->setText(unit);
    lblMeterFeet02MSFN->setText(unit);
}

// Serves the extent step, which passes 0 and 0 for both its start and its Ready text. The compute
// steps hand the same bar and panel to RunGridStep instead.
void frmMakeSummaryFileNo::Feedback(const std::string& step, long value, long maximum) {
    ShowStep(ProgressBarMSFN, StatusPanel1, step, value, maximum);
}

// Freezes what the extent was calculated from, so that the boxes keep agreeing with inputs_ while
// the files are computed. The geometry boxes stay open because the user is asked to correct the
// field boundary next, and the export boxes stay open because each compute step reads them afresh.
// Nothing in this class enables the locked controls again.
void frmMakeSummaryFileNo::LockSettings() {
    QWidget* locked[] = {cmdCalMinMaxLatLongMSFN, imageBrowseOutputDataFileMGFN, txtOutputFileMGFN,
                         txtLengthOfGridEWMSFN, txtLengthOfGridNSMSFN, optFeetMSFN, optMeterMSFN};
    for (QWidget* w : locked) w->setEnabled(false);
    for (int i = 0; i < 5; ++i)
        for (QWidget* w : {static_cast<QWidget*>(imgBrowseMSFN[i]), static_cast<QWidget*>(txtInputFileMSFN[i]),
                           static_cast<QWidget*>(txtZColumnMSFN[i])})
            w->setEnabled(false);
}

void frmMakeSummaryFileNo::cmdCalMinMaxLatLongMSFN_Click() {
    if (const std::string refusal = forms::ReadPathBoxes({txtOutputFileMGFN}); !refusal.empty()) {
        ErrorMessage(refusal);
        return;
    }
    // Only the first input row is required here, along with the output name and both cell lengths.
    // The other four rows are left to ReadInputRows.
    for (const QLineEdit* box : {txtInputFileMSFN[0], txtZColumnMSFN[0], txtOutputFileMGFN, txtLengthOfGridEWMSFN,
                                 txtLengthOfGridNSMSFN})
        if (box->text().isEmpty()) {
            forms::MsgBox("Please browse file(s) and fill out the required text boxes in the form.");
            return;
        }
    modMakeSummaryFileNo::ExtentRequest request;
    const auto inputs = ReadInputRows(txtInputFileMSFN, txtZColumnMSFN);
    if (!inputs) return;
    request.inputs = *inputs;
    // The output name is checked against the input list, so the inputs have to be read first. Only
    // the verdict is used here; the compute step passes on the text of the box, which is locked by
    // then.
    if (const auto output = modMakeSummaryFileNo::ReadOutputName(Text(txtOutputFileMGFN), request.inputs); !output.ok) {
        ErrorMessage(output.message);
        return;
    }
    const auto ew = modMakeSummaryFileNo::ReadCellLength(Text(txtLengthOfGridEWMSFN));
    const auto ns = modMakeSummaryFileNo::ReadCellLength(Text(txtLengthOfGridNSMSFN));
    if (!ew || !ns) {
        ErrorMessage("The lengths of grid E-W and N-S must be numbers above 0.");
        return;
    }
    request.lengthEW = *ew;
    request.lengthNS = *ns;
    request.meter = optMeterMSFN->isChecked();

    // The folder is checked before Excel is started, so this refusal has no running application to
    // end.
    const std::filesystem::path scratch = modCommon::ScratchFolder();
    if (scratch.empty()) {
        ErrorMessage("The scratch folder cannot be created.");
        return;
    }
    Feedback("Calculating minimum and maximum latitude and longitude", 0, 0);
    modExcel::StartExcel();
    const auto out = modMakeSummaryFileNo::CalculateMinMaxLatLong(*modExcel::ExcelApp, scratch, request);
    // Excel is quit and the status put back to Ready before the result is examined, so a failed
    // calculation goes through the same cleanup as a good one.
    modExcel::QuitExcel();
    Feedback("Ready", 0, 0);
    if (!out.ok) {
        ErrorMessage(out.message);
        return;
    }
    // Extents are shown with at most eight decimals, for example -96.1234567891 as -96.12345679.
    // File 01 reads its grid from the text of these boxes, so the rounded values are the ones
    // used, not the exact ones in out.extent.
    auto eight = [](double v) { return QString::fromStdString(forms::GeneralForm(forms::RoundHalfEven(v, 8))); };
    txtMinLongMSFN->setText(eight(out.extent.minLong));
    txtMaxLongMSFN->setText(eight(out.extent.maxLong));
    txtMinLatMSFN->setText(eight(out.extent.minLat));
    txtMaxLatMSFN->setText(eight(out.extent.maxLat));
    // The spacing boxes start as copies of the cell lengths. From here on the grid is read from
    // the spacing boxes, so a change made there counts and the locked length boxes no longer
    // matter.
    txtSpacingEWMSFN->setText(txtLengthOfGridEWMSFN->text());
    txtSpacingNSMSFN->setText(txtLengthOfGridNSMSFN->text());
    // The results are stored only after success, so a failed run leaves the window unlocked and
    // ready for another try. firstFileDone_ is cleared because a new extent calls for a new grid
    // from file 01.
    inputs_ = request.inputs;
    zHeaders_ = out.zHeaders;
    extentDone_ = true;
    firstFileDone_ = false;
    LockSettings();
    forms::MsgBox("Please check the field boundary under 'Grid Line Geometry' frame box and fix the field boundary "
                  "if necessary.",
                  forms::Buttons::OK, forms::Icon::None, "Check field boundary");
}

// Computes input file n, counted from 1. The checks run before anything is stored or Excel is
// used, and inputs_.size() is the number of files the extent step accepted, not the number of rows
// filled now.
void frmMakeSummaryFileNo::cmdComputeGrid_Click(int n) {
    if (!extentDone_) {
        ErrorMessage("Please press \"Calculate Min Max Lat Long\" before computing the grid file.");
        return;
    }
    if (!RowFilled(txtInputFileMSFN[n - 1], txtZColumnMSFN[n - 1],
                   n == 1 ? "Please browse source file." : "Please browse source data file."))
        return;
    if (txtSpacingEWMSFN->text().isEmpty() && txtSpacingNSMSFN->text().isEmpty()) {
        ErrorMessage("Please enter the length in EW and NS");
        return;
    }
    if (!FileTaken(n, inputs_.size(), "Calculate Min Max Lat Long")) return;
    // Only file 01 reads the geometry boxes. The result is kept in boxes_, so file 03, for
    // example, is computed on the grid file 01 used even if a box has been edited since. Reading
    // them again for each file could put files with different grids into one workbook.
    if (n == 1) {
        modMakeSummaryFileNo::GridBoxes boxes = modMakeSummaryFileNo::ReadGridBoxes(
            Text(txtMinLongMSFN), Text(txtMaxLongMSFN), Text(txtMinLatMSFN), Text(txtMaxLatMSFN),
            Text(txtSpacingEWMSFN), Text(txtSpacingNSMSFN), optMeterMSFN->isChecked());
        if (!boxes.ok) {
            ErrorMessage(boxes.message);
            return;
        }
        boxes_ = boxes;
    } else if (!firstFileDone_) {
        ErrorMessage("Please compute the grid file for file 01 first.");
        return;
    }

    // Inputs, headers and grid come from the stored run, while the export choices are read now and
    // can therefore differ from file to file.
    modMakeSummaryFileNo::GridRequest request;
    request.inputs = inputs_;
    request.zHeaders = zHeaders_;
    request.fileIndex = n;
    request.boxes = boxes_;
    request.dbf = chkDBFMSFN->isChecked();
    request.csv = chkCSVMSFN->isChecked();
    request.outputName = Text(txtOutputFileMGFN);
    const std::filesystem::path scratch = modCommon::ScratchFolder();
    using Outcome = modMakeSummaryFileNo::GridOutcome;
    const Outcome out = RunGridStep<Outcome>(
        ProgressBarMSFN, StatusPanel1, [&](sheet::Application& app, const modGridWorkbook::StepFeedback& feedback) {
            return modMakeSummaryFileNo::MakeGridFileForInput(app, scratch, request, feedback, ReplaceExport);
        });
    // A failed step leaves firstFileDone_ and the compute buttons as they were, so file 01 can be
    // tried again with corrected boundaries and later files stay refused until it succeeds.
    if (!out.ok) return;
    // The plain status text is replaced when either count is above zero, and both are then shown:
    // 12 outside and none malformed gives "Ready (12 points outside the grid, 0 malformed lines
    // skipped)".
    if (out.counts.outside > 0 || out.counts.malformed > 0)
        StatusPanel1->setText(QString("Ready (%1 points outside the grid, %2 malformed lines skipped)")
                                  .arg(out.counts.outside)
                                  .arg(out.counts.malformed));
    if (n == 1) firstFileDone_ = true;
    ShowNextComputeButton(cmdComputeGridMSFN, n);
    forms::MsgBox(DoneMessage(n), forms::Buttons::OK, forms::Icon::None, "Making Summary File");
}

void frmMakeSummaryFileNo::cmdOpenSummaryFileMSFN_Click() {
    if (!firstFileDone_) {
        ErrorMessage("Please compute the grid file for file 01 before opening the summary file.");
        return;
    }
    // A name that ReadOutputName does not accept skips the replace question and goes on to
    // OpenSummaryFile, whose message is shown if it fails. A refused replacement stops here,
    // before Excel starts.
    const std::string output = Text(txtOutputFileMGFN);
    // Last year's grid file typed as a new output is kept unless the user lets it be replaced.
    if (const auto name = modMakeSummaryFileNo::ReadOutputName(output);
        name.ok && !modCommon::ConfirmReplace(name.path, chosenOutput_))
        return;
    modExcel::StartExcel();
    const auto out = modMakeSummaryFileNo::OpenSummaryFile(*modExcel::ExcelApp, modCommon::ScratchFolder(), output);
    if (!out.ok) {
        ErrorMessage(out.message);
        return;
    }
    // The window closes only after the summary file has opened, so an error leaves it in place
    // with its settings. The workbook name is taken from the running Excel, not from a member of
    // this window.
    close();
    forms::ShowMessages(modExcel::ShowWorkbook(modExcel::ExcelApp->ActiveWorkbook().FullName()));
}

void frmMakeSummaryFileNo::cmdRefreshFormMSFN_Click() { modCommon::RefreshForm(*this); }

void frmMakeSummaryFileNo::cmdCancelMSFN_Click() { CancelWindow(*this); }
