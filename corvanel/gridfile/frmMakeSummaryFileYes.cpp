#include "corvanel/gridfile/frmMakeSummaryFileYes.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QStyle>
#include <QToolButton>

#include "corvanel/gridfile/modGridWindow.h"
#include "corvanel/shell/modCommon.h"
#include "corvanel/shell/modExcel.h"
#include "platform/forms/forms.h"

using namespace modGridWindow;

namespace {

// Names a control and places it in twips.
template <class C>
C* Place(C* control, const QString& name, int left, int top, int width, int height) {
    control->setObjectName(name);
    control->setGeometry(Px(left), Px(top), Px(width), Px(height));
    return control;
}

QToolButton* Browse(QWidget* parent, const QString& name, int left, int top) {
    return AddPicture(parent, name, QStyle::SP_DirOpenIcon, "Browse input file", left, top);
}

constexpr int ComputeLeft = 3960;

}  // namespace

frmMakeSummaryFileYes::frmMakeSummaryFileYes() {
    setObjectName("frmMakeSummaryFileYes");
    setWindowTitle("Make Grid File - Adding records(s) with old grid file");
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
    setFixedSize(Px(11175), Px(8520));
    setStyleSheet("* { font-family: Verdana; font-size: 8pt; }");

    Label11 = AddLabel(this, "Label11", "Make Grid File", 3960, 120, 3300, 375);
    Label11->setAlignment(Qt::AlignCenter);
    Label11->setStyleSheet("font-size: 12pt; font-weight: bold; color: white; background: #808080;");
    ProgressBarMGFY = Place(new QProgressBar(this), "ProgressBarMGFY", 120, 120, 10935, 375);
    ProgressBarMGFY->hide();

    AddLabel(this, "Label9", "Browse summary file", 120, 600, 2100);
    imgInputSummaryFileMGFY = Browse(this, "imgInputSummaryFileMGFY", 2280, 480);
    txtSummaryFileMGFY = AddBox(this, "txtSummaryFileMGFY", 3120, 600, 7935);
    txtSummaryFileMGFY->setReadOnly(true);
    connect(imgInputSummaryFileMGFY, &QToolButton::clicked, this, &frmMakeSummaryFileYes::imgInputSummaryFileMGFY_Click);
    AddLabel(this, "Label10", "** Destination file will be the browsed summary file", 120, 1080, 7000)
        ->setStyleSheet("font-weight: bold; color: gray; background: palette(base);");

    auto* geometry = Place(new QGroupBox("Grid Line Geometry", this), "Frame2", 120, 1440, 8400, 1575);
    const int lefts[3] = {1800, 3960, 6120};
    const char* heads[3] = {"Minimum", "Maximum", "Spacing"};
    for (int c = 0; c < 3; ++c) AddLabel(geometry, QString("lblHead%1").arg(c), heads[c], lefts[c], 300, 1400);
    AddLabel(geometry, "lblXDirection", "X Direction", 120, 600, 1600);
    AddLabel(geometry, "lblYDirection", "Y Direction", 120, 1080, 1600);
    txtMinLongMGFY = AddBox(geometry, "txtMinLongMGFY", lefts[0], 600, 2040);
    txtMaxLongMGFY = AddBox(geometry, "txtMaxLongMGFY", lefts[1], 600, 2040);
    txtSpacingEWMGFY = AddBox(geometry, "txtSpacingEWMGFY", lefts[2], 600, 2040);
    txtMinLatMGFY = AddBox(geometry, "txtMinLatMGFY", lefts[0], 1080, 2040);
    txtMaxLatMGFY = AddBox(geometry, "txtMaxLatMGFY", lefts[1], 1080, 2040);
    txtSpacingNSMGFY = AddBox(geometry, "txtSpacingNSMGFY", lefts[2], 1080, 2040);

    AddLabel(this, "Label12", "Unit: ", 8640, 1560, 700);
    lblUnitOutputMGFY = AddLabel(this, "lblUnitOutputMGFY", "", 9360, 1560, 1200);
    lblUnitOutputMGFY->setStyleSheet("background: palette(base);");
    auto* exports = Place(new QGroupBox("Output File Format", this), "Frame4", 8640, 2040, 2415, 975);
    chkDBFMGFY = Place(new QCheckBox("DBF Format (*.dbf)", exports), "chkDBFMGFY", 120, 240, 2200, 300);
    chkCSVMGFY = Place(new QCheckBox("CSV Format (*.csv)", exports), "chkCSVMGFY", 120, 600, 2200, 300);
    for (QGroupBox* frame : {geometry, exports}) frame->setStyleSheet("QGroupBox { font-weight: bold; }");

    BuildInputRows();

    cmdRetMinMaxLatLongMGFY = AddButton(this, "cmdRetMinMaxLatLongMGFY", "Retrieve Min Max Lat Long", ComputeLeft, 6720, 3300);
    connect(cmdRetMinMaxLatLongMGFY, &QPushButton::clicked, this, &frmMakeSummaryFileYes::cmdRetMinMaxLatLongMGFY_Click);
    for (int i = 0; i < 5; ++i) {
        cmdComputeGridMGFY[i] = AddButton(this, "cmdComputeGrid" + Two(i + 1) + "MGFY",
                                       "Compute grid file for file " + Two(i + 1), ComputeLeft, 7200, 3300);
        connect(cmdComputeGridMGFY[i], &QPushButton::clicked, this, [this, i] { cmdComputeGrid_Click(i + 1); });
    }
    cmdOpenSummaryFileMGFY = AddButton(this, "cmdOpenSummaryFileMGFY", "Open Summary File", 2640, 7680, 2415);
    cmdRefreshFormMGFY = AddButton(this, "cmdRefreshFormMGFY", "Refresh Form", 5160, 7680, 1815);
    cmdCancelMGFY = AddButton(this, "cmdCancelMGFY", "Cancel", 7080, 7680, 1575);
    connect(cmdOpenSummaryFileMGFY, &QPushButton::clicked, this, &frmMakeSummaryFileYes::cmdOpenSummaryFileMGFY_Click);
    connect(cmdRefreshFormMGFY, &QPushButton::clicked, this, &frmMakeSummaryFileYes::cmdRefreshFormMGFY_Click);
    connect(cmdCancelMGFY, &QPushButton::clicked, this, &frmMakeSummaryFileYes::cmdCancelMGFY_Click);

    StatusBarMGFY = AddStatusBar(this, "StatusBarMGFY", 11175, 8520, StatusPanel1);

    chkDBFMGFY->setChecked(false);
    chkCSVMGFY->setChecked(false);
    for (int i = 1; i < 5; ++i) cmdComputeGridMGFY[i]->hide();
}

void frmMakeSummaryFileYes::BuildInputRows() {
    AddLabel(this, "Label36", "Browse raw data file", 240, 3120, 3000);
    AddLabel(this, "Label2", "** Columns arrangement must be in longitude, latidue, Z1, Z2, ..., Zn", 120, 3360, 6900)
        ->setStyleSheet("font-weight: bold; color: gray; background: palette(base);");
    const struct {
        const char* name;
        const char* text;
        int left, top, width;  // each head as wide as its column, so that none covers the next
    } heads[] = {{"Label3", "Number of ", 7200, 3240, 1080}, {"Label4", "Z columns", 7200, 3480, 1080},
                 {"Label25", "Out of ", 8280, 3240, 1440},   {"Label24", "bound points", 8280, 3480, 1440},
                 {"Label31", "Total", 9720, 3240, 1335},     {"Label32", "Points", 9720, 3480, 1335}};
    for (const auto& h : heads) AddLabel(this, h.name, h.text, h.left, h.top, h.width)->setAlignment(Qt::AlignCenter);

    const char* fileLabels[5] = {"Label1", "Label5", "Label6", "Label7", "Label8"};
    for (int i = 0; i < 5; ++i) {
        const int top = 3840 + 600 * i;
        const QString n = Two(i + 1);
        AddLabel(this, fileLabels[i], "File " + n, 120, top, 700);
        imgBrowseMGFY[i] = Browse(this, "imgBrowse" + n + "MGFY", 840, top - 120);
        txtInputFileMGFY[i] = AddBox(this, "txtInputFile" + n + "MGFY", 1560, top, 5500);
        txtInputFileMGFY[i]->setReadOnly(true);
        txtZColumnMGFY[i] = AddBox(this, "txtZColumn" + n + "MGFY", 7200, top, 1000);
        lblOutOfBoundMGFY[i] = AddLabel(this, "lblOutOfBound" + n + "MGFY", "", 8280, top, 1300);
        lblTotalPointMGFY[i] = AddLabel(this, "lblTotalPoint" + n + "MGFY", "", 9720, top, 1300);
        for (QLabel* count : {lblOutOfBoundMGFY[i], lblTotalPointMGFY[i]}) count->setAlignment(Qt::AlignRight);
        connect(imgBrowseMGFY[i], &QToolButton::clicked, this, [this, i] { imgBrowse_Click(i + 1); });
    }
}

void frmMakeSummaryFileYes::ShowOldGrid(const modMakeSummaryFileYes::OldGrid& grid) {
    auto general = [](double v) { return QString::fromStdString(forms::GeneralForm(v)); };
    auto eight = [](double v) { return QString::fromStdString(forms::GeneralForm(forms::RoundHalfEven(v, 8))); };
    txtSpacingEWMGFY->setText(general(grid.lengthEW));
    txtSpacingNSMGFY->setText(general(grid.lengthNS));
    lblUnitOutputMGFY->setText(QString::fromStdString(grid.unit));
    txtMinLatMGFY->setText(eight(grid.extent.minLat));
    txtMaxLatMGFY->setText(eight(grid.extent.maxLat));
    txtMinLongMGFY->setText(eight(grid.extent.minLong));
    txtMaxLongMGFY->setText(eight(grid.extent.maxLong));
}

void frmMakeSummaryFileYes::imgInputSummaryFileMGFY_Click() {
    const std::string path = modCommon::GetOpenFilename("Excel File,*.xls", "Browse grid file", *txtSummaryFileMGFY);
    txtSummaryFileMGFY->clear();
    if (path == "False") return;
    modExcel::StartExcel();
    const auto out = modMakeSummaryFileYes::LoadOldGridFile(*modExcel::ExcelApp, path);
    modExcel::CloseWorkbookAndQuitExcel();
    if (!out.ok) {
        ErrorMessage(out.legacy ? out.message : "Please check your input grid file");
        return;
    }
    txtSummaryFileMGFY->setText(QString::fromStdString(path));
    ShowOldGrid(out.grid);
}

void frmMakeSummaryFileYes::imgBrowse_Click(int n) {
    const std::string path = modCommon::GetOpenFilename("Excel File,*.xls", "Browse raw data file", *txtInputFileMGFY[n - 1]);
    const std::string chosen = path == "False" ? std::string() : path;
    txtInputFileMGFY[n - 1]->setText(QString::fromStdString(chosen));
    modGridFile::InputFileNames[n] = chosen;
}

void frmMakeSummaryFileYes::Feedback(const std::string& step, long value, long maximum) {
    ShowStep(ProgressBarMGFY, StatusPanel1, step, value, maximum);
}

void frmMakeSummaryFileYes::LockInputs() {
    cmdRetMinMaxLatLongMGFY->setEnabled(false);
    imgInputSummaryFileMGFY->setEnabled(false);
    for (int i = 0; i < 5; ++i) {
        imgBrowseMGFY[i]->setEnabled(false);
        txtZColumnMGFY[i]->setEnabled(false);
    }
}

void frmMakeSummaryFileYes::cmdRetMinMaxLatLongMGFY_Click() {
    const QLineEdit* first[] = {txtSummaryFileMGFY, txtSpacingEWMGFY, txtSpacingNSMGFY, txtInputFileMGFY[0],
                                txtZColumnMGFY[0]};
    if (std::all_of(std::begin(first), std::end(first), [](const QLineEdit* box) { return box->text().isEmpty(); })) {
        forms::MsgBox("Please browse input and output data file(s)");
        return;
    }
    const auto inputs = ReadInputRows(txtInputFileMGFY, txtZColumnMGFY);
    if (!inputs) return;
    if (inputs->empty()) {
        ErrorMessage("Please browse the file(s). Or Enter the columns .Or Make sure to browse the files in order.");
        return;
    }
    Feedback("Retrieving minimum and maximum latitude and longitude", 0, 0);
    modExcel::StartExcel();
    const auto out = modMakeSummaryFileYes::RetrieveMinMaxLatLong(*modExcel::ExcelApp, Text(txtSummaryFileMGFY), *inputs);
    modExcel::QuitExcel();
    Feedback("Ready", 0, 0);
    if (!out.ok) {
        ErrorMessage(out.message);
        return;
    }
    inputs_ = *inputs;
    zHeaders_ = out.zHeaders;
    retrieved_ = true;
    LockInputs();
}

void frmMakeSummaryFileYes::cmdComputeGrid_Click(int n) {
    if (txtInputFileMGFY[n - 1]->text().isEmpty()) {
        ErrorMessage("Please browse source file.");
        return;
    }
    if (txtZColumnMGFY[n - 1]->text().isEmpty()) {
        ErrorMessage("Please enter the no of Z clolumns of the file.");
        return;
    }
    if (!retrieved_) {
        ErrorMessage("Please press \"Retrieve Min Max Lat Long\" before computing the grid file.");
        return;
    }
    if (n > int(inputs_.size())) {
        ErrorMessage("File " + Two(n).toStdString() + " was not taken by \"Retrieve Min Max Lat Long\": the files "
                     "must be given in order, each with its number of Z columns.");
        return;
    }
    modMakeSummaryFileYes::AppendRequest request;
    request.gridName = Text(txtSummaryFileMGFY);
    request.inputs = inputs_;
    request.zHeaders = zHeaders_;
    request.fileIndex = n;
    request.dbf = chkDBFMGFY->isChecked();
    request.csv = chkCSVMGFY->isChecked();
    const std::filesystem::path scratch = modCommon::ScratchFolder();
    if (scratch.empty()) {
        ErrorMessage("The scratch folder cannot be created.");
        return;
    }
    modExcel::StartExcel();
    const auto out = modMakeSummaryFileYes::AppendGridFileForInput(
        *modExcel::ExcelApp, scratch, request,
        [this](const std::string& step, long value, long maximum) { Feedback(step, value, maximum); },
        ReplaceExport);
    modExcel::ExcelApp->Quit();
    Feedback("Ready", 0, 0);
    if (!out.ok) {
        ErrorMessage(out.message);
        return;
    }
    lblOutOfBoundMGFY[n - 1]->setText(QString::number(out.counts.outside));
    lblTotalPointMGFY[n - 1]->setText(QString::number(out.points));
    if (out.counts.malformed > 0)
        StatusPanel1->setText(QString("Ready (%1 malformed lines skipped)").arg(out.counts.malformed));
    cmdComputeGridMGFY[n - 1]->hide();
    if (n < 5) {
        cmdComputeGridMGFY[n]->move(Px(ComputeLeft), cmdComputeGridMGFY[n]->y());
        cmdComputeGridMGFY[n]->show();
    }
    forms::MsgBox(DoneMessage(n), forms::Buttons::OK, forms::Icon::None, "Making Summary File");
}

void frmMakeSummaryFileYes::cmdOpenSummaryFileMGFY_Click() {
    const std::string path = Text(txtSummaryFileMGFY);
    if (path.empty()) {
        ErrorMessage("Please browse input grid file and the other files");
        return;
    }
    modExcel::StartExcel();
    const sheet::Workbook book = modExcel::ExcelApp->Workbooks().Open(path);
    if (!book) {
        ErrorMessage("The grid file " + path + " cannot be opened: " + book.Error());
        return;
    }
    book.Sheets(modGridWorkbook::SummarySheet).Range("A1").Select();
    close();
    modExcel::ShowWorkbook(book.FullName());
}

void frmMakeSummaryFileYes::cmdRefreshFormMGFY_Click() { modCommon::RefreshForm(*this); }

void frmMakeSummaryFileYes::cmdCancelMGFY_Click() { CancelWindow(*this); }
