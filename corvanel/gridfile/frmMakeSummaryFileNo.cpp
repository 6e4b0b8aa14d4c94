#include "corvanel/gridfile/frmMakeSummaryFileNo.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDateTime>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QStyle>
#include <QToolButton>

#include "corvanel/gridfile/modGridWindow.h"
#include "corvanel/shell/modCommon.h"
#include "corvanel/shell/modExcel.h"
#include "platform/forms/forms.h"

using namespace modGridWindow;

frmMakeSummaryFileNo::frmMakeSummaryFileNo() {
    setObjectName("frmMakeSummaryFileNo");
    setWindowTitle("Make Grid File - From Scratch");
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
    setFixedSize(Px(9615), Px(9390));
    setStyleSheet("* { font-family: Verdana; font-size: 8pt; }");

    Label11 = AddLabel(this, "Label11", "Make Grid File", 3120, 120, 3495, 375);
    Label11->setAlignment(Qt::AlignCenter);
    Label11->setStyleSheet("font-size: 12pt; font-weight: bold; color: white; background: #808080;");
    ProgressBarMSFN = new QProgressBar(this);
    ProgressBarMSFN->setObjectName("ProgressBarMSFN");
    ProgressBarMSFN->setGeometry(Px(120), Px(120), Px(9375), Px(375));
    ProgressBarMSFN->hide();

    AddLabel(this, "Label36", "Browse raw data file", 240, 720, 3000);
    QLabel* note = AddLabel(this, "Label2", "** Columns arrangement must be in longitude, latidue, Z1, Z2, ..., Zn",
                            240, 960, 7815, 375);
    note->setStyleSheet("font-weight: bold; color: gray; background: palette(base);");
    AddLabel(this, "Label3", "Number of ", 8160, 840, 1335);
    AddLabel(this, "Label4", "Z columns", 8160, 1080, 1335);
    const char* fileLabels[5] = {"Label1", "Label5", "Label6", "Label7", "Label8"};
    for (int i = 0; i < 5; ++i) {
        const int top = 1440 + 600 * i;
        AddLabel(this, fileLabels[i], "File " + Two(i + 1), 240, top, 700);
        imgBrowseMSFN[i] = AddPicture(this, "imgBrowse" + Two(i + 1) + "MSFN", QStyle::SP_DirOpenIcon,
                                      "Browse input file", 960, top - 120);
        txtInputFileMSFN[i] = AddBox(this, "txtInputFile" + Two(i + 1) + "MSFN", 1680, top, 6375);
        txtInputFileMSFN[i]->setReadOnly(true);
        txtZColumnMSFN[i] = AddBox(this, "txtZColumn" + Two(i + 1) + "MSFN", 8160, top, 1335);
        connect(imgBrowseMSFN[i], &QToolButton::clicked, this, [this, i] { imgBrowse_Click(i + 1); });
    }

    AddLabel(this, "Label37", "Output Data File ", 120, 4320, 1680);
    imageBrowseOutputDataFileMGFN = AddPicture(this, "imageBrowseOutputDataFileMGFN", QStyle::SP_DialogSaveButton,
                                               "Browse output file", 1800, 4200);
    txtOutputFileMGFN = AddBox(this, "txtOutputFileMGFN", 2520, 4320, 6975);
    connect(imageBrowseOutputDataFileMGFN, &QToolButton::clicked, this,
            &frmMakeSummaryFileNo::imageBrowseOutputDataFileMGFN_Click);

    AddLabel(this, "Label9", "Length of grid E-W", 120, 4920, 2100);
    txtLengthOfGridEWMSFN = AddBox(this, "txtLengthOfGridEWMSFN", 2280, 4920, 1695);
    lblMeterFeet01MSFN = AddLabel(this, "lblMeterFeet01MSFN", "feet", 4080, 4920, 800);
    AddLabel(this, "Label10", "Length of grid N-S", 120, 5400, 2100);
    txtLengthOfGridNSMSFN = AddBox(this, "txtLengthOfGridNSMSFN", 2280, 5400, 1695);
    lblMeterFeet02MSFN = AddLabel(this, "lblMeterFeet02MSFN", "feet", 4080, 5400, 800);
    for (QLabel* unit : {lblMeterFeet01MSFN, lblMeterFeet02MSFN}) unit->setStyleSheet("background: palette(base);");

    auto* unitFrame = new QGroupBox("Unit", this);
    unitFrame->setGeometry(Px(5040), Px(4800), Px(1815), Px(975));
    optFeetMSFN = new QRadioButton("Feet (FPS)  ", unitFrame);
    optFeetMSFN->setObjectName("optFeetMSFN");
    optFeetMSFN->setGeometry(Px(120), Px(240), Px(1600), Px(300));
    optMeterMSFN = new QRadioButton("Meter (MKS)", unitFrame);
    optMeterMSFN->setObjectName("optMeterMSFN");
    optMeterMSFN->setGeometry(Px(120), Px(600), Px(1600), Px(300));
    auto* units = new QButtonGroup(this);
    units->addButton(optFeetMSFN);
    units->addButton(optMeterMSFN);
    connect(optFeetMSFN, &QRadioButton::toggled, this, &frmMakeSummaryFileNo::UnitChanged);

    auto* exportFrame = new QGroupBox("Output File Format", this);
    exportFrame->setGeometry(Px(6960), Px(4800), Px(2535), Px(975));
    chkDBFMSFN = new QCheckBox("DBF Format (*.dbf)", exportFrame);
    chkDBFMSFN->setObjectName("chkDBFMSFN");
    chkDBFMSFN->setGeometry(Px(120), Px(240), Px(2300), Px(300));
    chkCSVMSFN = new QCheckBox("CSV Format (*.csv)", exportFrame);
    chkCSVMSFN->setObjectName("chkCSVMSFN");
    chkCSVMSFN->setGeometry(Px(120), Px(600), Px(2300), Px(300));
    for (QGroupBox* frame : {unitFrame, exportFrame}) frame->setStyleSheet("QGroupBox { font-weight: bold; }");

    cmdCalMinMaxLatLongMSFN = AddButton(this, "cmdCalMinMaxLatLongMSFN", "Calculate Min Max Lat Long", 3240, 5880, 3135);
    connect(cmdCalMinMaxLatLongMSFN, &QPushButton::clicked, this, &frmMakeSummaryFileNo::cmdCalMinMaxLatLongMSFN_Click);

    auto* geometry = new QGroupBox("Grid Line Geometry", this);
    geometry->setGeometry(Px(120), Px(6360), Px(9375), Px(1575));
    geometry->setStyleSheet("QGroupBox { font-weight: bold; }");
    const int lefts[3] = {2040, 4440, 6960};
    const char* heads[3] = {"Minimum", "Maximum", "Spacing"};
    for (int c = 0; c < 3; ++c) AddLabel(geometry, QString("lblHead%1").arg(c), heads[c], lefts[c], 300, 1500);
    AddLabel(geometry, "lblXDirection", "X Direction", 240, 600, 1700);
    AddLabel(geometry, "lblYDirection", "Y Direction", 240, 1080, 1700);
    txtMinLongMSFN = AddBox(geometry, "txtMinLongMSFN", lefts[0], 600, 2200);
    txtMaxLongMSFN = AddBox(geometry, "txtMaxLongMSFN", lefts[1], 600, 2200);
    txtSpacingEWMSFN = AddBox(geometry, "txtSpacingEWMSFN", lefts[2], 600, 2200);
    txtMinLatMSFN = AddBox(geometry, "txtMinLatMSFN", lefts[0], 1080, 2200);
    txtMaxLatMSFN = AddBox(geometry, "txtMaxLatMSFN", lefts[1], 1080, 2200);
    txtSpacingNSMSFN = AddBox(geometry, "txtSpacingNSMSFN", lefts[2], 1080, 2200);

    for (int i = 0; i < 5; ++i) {
        cmdComputeGridMSFN[i] = AddButton(this, "cmdComputeGrid" + Two(i + 1) + "MSFN",
                                          "Compute grid file for file " + Two(i + 1), 3200, 8040, 3300);
        connect(cmdComputeGridMSFN[i], &QPushButton::clicked, this, [this, i] { cmdComputeGrid_Click(i + 1); });
    }
    cmdOpenSummaryFileMSFN = AddButton(this, "cmdOpenSummaryFileMSFN", "Open Summary File", 1800, 8520, 2415);
    cmdRefreshFormMSFN = AddButton(this, "cmdRefreshFormMSFN", "Refresh Form", 4320, 8520, 1815);
    cmdCancelMSFN = AddButton(this, "cmdCancelMSFN", "Cancel", 6240, 8520, 1575);
    connect(cmdOpenSummaryFileMSFN, &QPushButton::clicked, this, &frmMakeSummaryFileNo::cmdOpenSummaryFileMSFN_Click);
    connect(cmdRefreshFormMSFN, &QPushButton::clicked, this, &frmMakeSummaryFileNo::cmdRefreshFormMSFN_Click);
    connect(cmdCancelMSFN, &QPushButton::clicked, this, &frmMakeSummaryFileNo::cmdCancelMSFN_Click);

    StatusBarMSFN = AddStatusBar(this, "StatusBarMSFN", 9615, 9390, StatusPanel1);

    optFeetMSFN->setChecked(true);
    chkDBFMSFN->setChecked(false);
    chkCSVMSFN->setChecked(false);
    for (int i = 1; i < 5; ++i) cmdComputeGridMSFN[i]->hide();
}

void frmMakeSummaryFileNo::imgBrowse_Click(int n) {
    const std::string path = modCommon::GetOpenFilename("Excel File,*.xls", n == 4 ? "Browse raw Data File" : "Browse raw data file",
                                                        *txtInputFileMSFN[n - 1]);
    const std::string chosen = path == "False" ? std::string() : path;
    txtInputFileMSFN[n - 1]->setText(QString::fromStdString(chosen));
    modGridFile::InputFileNames[n] = chosen;
}

void frmMakeSummaryFileNo::imageBrowseOutputDataFileMGFN_Click() {
    if (txtInputFileMSFN[0]->text().isEmpty()) {
        ErrorMessage("Please browse raw data file.");
        return;
    }
    const auto chosen = forms::GetSaveFileName("Select destination file ", "Excel Workbook (*.xlsx *.xls);;All files(*.*) (*)",
                                               "MakeGridFile.xlsx", "xlsx", forms::FolderOf(*txtOutputFileMGFN));
    if (!chosen) return;
    txtOutputFileMGFN->setText(std::filesystem::path(*chosen).is_absolute() ? QString::fromStdString(*chosen) : QString());
}

void frmMakeSummaryFileNo::UnitChanged() {
    const QString unit = optMeterMSFN->isChecked() ? "meter" : "feet";
    lblMeterFeet01MSFN->setText(unit);
    lblMeterFeet02MSFN->setText(unit);
}

void frmMakeSummaryFileNo::Feedback(const std::string& step, long value, long maximum) {
    ShowStep(ProgressBarMSFN, StatusPanel1, step, value, maximum);
}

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

    const std::filesystem::path scratch = modCommon::ScratchFolder();
    if (scratch.empty()) {
        ErrorMessage("The scratch folder cannot be created.");
        return;
    }
    Feedback("Calculating minimum and maximum latitude and longitude", 0, 0);
    modExcel::StartExcel();
    const auto out = modMakeSummaryFileNo::CalculateMinMaxLatLong(*modExcel::ExcelApp, scratch, request);
    modExcel::QuitExcel();
    Feedback("Ready", 0, 0);
    if (!out.ok) {
        ErrorMessage(out.message);
        return;
    }
    auto eight = [](double v) { return QString::fromStdString(forms::GeneralForm(forms::RoundHalfEven(v, 8))); };
    txtMinLongMSFN->setText(eight(out.extent.minLong));
    txtMaxLongMSFN->setText(eight(out.extent.maxLong));
    txtMinLatMSFN->setText(eight(out.extent.minLat));
    txtMaxLatMSFN->setText(eight(out.extent.maxLat));
    txtSpacingEWMSFN->setText(txtLengthOfGridEWMSFN->text());
    txtSpacingNSMSFN->setText(txtLengthOfGridNSMSFN->text());
    inputs_ = request.inputs;
    zHeaders_ = out.zHeaders;
    extentDone_ = true;
    firstFileDone_ = false;
    LockSettings();
    forms::MsgBox("Please check the field boundary under 'Grid Line Geometry' frame box and fix the field boundary "
                  "if necessary.",
                  forms::Buttons::OK, forms::Icon::None, "Check field boundary");
}

void frmMakeSummaryFileNo::cmdComputeGrid_Click(int n) {
    if (!extentDone_) {
        ErrorMessage("Please press \"Calculate Min Max Lat Long\" before computing the grid file.");
        return;
    }
    if (txtInputFileMSFN[n - 1]->text().isEmpty()) {
        ErrorMessage(n == 1 ? "Please browse source file." : "Please browse source data file.");
        return;
    }
    if (txtZColumnMSFN[n - 1]->text().isEmpty()) {
        ErrorMessage("Please enter the no of Z clolumns of the file.");
        return;
    }
    if (txtSpacingEWMSFN->text().isEmpty() && txtSpacingNSMSFN->text().isEmpty()) {
        ErrorMessage("Please enter the length in EW and NS");
        return;
    }
    if (n > int(inputs_.size())) {
        ErrorMessage("File " + Two(n).toStdString() + " was not taken by \"Calculate Min Max Lat Long\": the files "
                     "must be given in order, each with its number of Z columns.");
        return;
    }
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

    modMakeSummaryFileNo::GridRequest request;
    request.inputs = inputs_;
    request.zHeaders = zHeaders_;
    request.fileIndex = n;
    request.boxes = boxes_;
    request.dbf = chkDBFMSFN->isChecked();
    request.csv = chkCSVMSFN->isChecked();
    request.outputName = Text(txtOutputFileMGFN);
    const std::filesystem::path scratch = modCommon::ScratchFolder();
    modExcel::StartExcel();
    const auto out = modMakeSummaryFileNo::MakeGridFileForInput(
        *modExcel::ExcelApp, scratch, request,
        [this](const std::string& step, long value, long maximum) { Feedback(step, value, maximum); },
        ReplaceExport);
    modExcel::ExcelApp->Quit();
    Feedback("Ready", 0, 0);
    if (!out.ok) {
        ErrorMessage(out.message);
        return;
    }
    if (out.counts.outside > 0 || out.counts.malformed > 0)
        StatusPanel1->setText(QString("Ready (%1 points outside the grid, %2 malformed lines skipped)")
                                  .arg(out.counts.outside)
                                  .arg(out.counts.malformed));
    if (n == 1) firstFileDone_ = true;
    cmdComputeGridMSFN[n - 1]->hide();
    if (n < 5) {
        cmdComputeGridMSFN[n]->move(Px(3200), cmdComputeGridMSFN[n]->y());
        cmdComputeGridMSFN[n]->show();
    } else {
        cmdComputeGridMSFN[0]->hide();
        cmdComputeGridMSFN[0]->move(Px(3200), cmdComputeGridMSFN[0]->y());
    }
    forms::MsgBox(DoneMessage(n), forms::Buttons::OK, forms::Icon::None, "Making Summary File");
}

void frmMakeSummaryFileNo::cmdOpenSummaryFileMSFN_Click() {
    if (!firstFileDone_) {
        ErrorMessage("Please compute the grid file for file 01 before opening the summary file.");
        return;
    }
    const std::string output = Text(txtOutputFileMGFN);
    modExcel::StartExcel();
    const auto out = modMakeSummaryFileNo::OpenSummaryFile(*modExcel::ExcelApp, modCommon::ScratchFolder(), output);
    if (!out.ok) {
        ErrorMessage(out.message);
        return;
    }
    close();
    modExcel::ShowWorkbook(modExcel::ExcelApp->ActiveWorkbook().FullName());
}

void frmMakeSummaryFileNo::cmdRefreshFormMSFN_Click() { modCommon::RefreshForm(*this); }

void frmMakeSummaryFileNo::cmdCancelMSFN_Click() { CancelWindow(*this); }
