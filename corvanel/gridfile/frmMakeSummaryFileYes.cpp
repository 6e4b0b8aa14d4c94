/*
 * Adds the points of up to five input files to an existing grid file, which is both source and
 * destination. Browsing loads that file and shows its geometry, the retrieve step then reads the
 * inputs and stores them with their extents and Z headers, and each compute step appends one of
 * them. The compute steps depend on retrieved_ and take their inputs from the stored lists, so the
 * rows are locked once these are filled. added_ counts the successful appends and decides how the
 * workbook is handed over when it is opened.
 */
#include "corvanel/gridfile/frmMakeSummaryFileYes.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

#include "corvanel/common/modCommon.h"
#include "corvanel/common/modExcel.h"
#include "corvanel/gridfile/GridWindowHelpers.h"
#include "platform/forms/forms.h"

using namespace GridWindowHelpers;

frmMakeSummaryFileYes::frmMakeSummaryFileYes() {
    setObjectName("frmMakeSummaryFileYes");
    setWindowTitle("Make Grid File - Adding records(s) with old grid file");
    ApplyGridWindowLook(*this);

    auto* grid = new QGridLayout;
    grid->addLayout(TitleWithProgress(Label11, "Label11", ProgressBarMGFY, "ProgressBarMGFY"), 0, 0, 1, 6);
    imgInputSummaryFileMGFY = Picture(this, "imgInputSummaryFileMGFY", QStyle::SP_DirOpenIcon, "Browse input file");
    txtSummaryFileMGFY = Box("txtSummaryFileMGFY");
    // Read-only, so the path can come only from the browse handler, which fills the box after the
    // file has loaded successfully.
    txtSummaryFileMGFY->setReadOnly(true);
    connect(imgInputSummaryFileMGFY, &QToolButton::clicked, this, &frmMakeSummaryFileYes::imgInputSummaryFileMGFY_Click);
    auto* summary = new QHBoxLayout;
    summary->addWidget(Label("Label9", "Browse summary file"), 0, Qt::AlignVCenter);
    summary->addWidget(imgInputSummaryFileMGFY);
    summary->addWidget(txtSummaryFileMGFY, 1);
    grid->addLayout(summary, 1, 0, 1, 6);
    grid->addWidget(Note("Label10", "** Destination file will be the browsed summary file"), 2, 0, 1, 6, Qt::AlignLeft | Qt::AlignVCenter);
    grid->addLayout(BuildGridSettings(), 3, 0, 1, 6);
    // The block starts at grid row 4: two rows of heads on 4 and 5, then input rows on 6 to 10.
    // The retrieve button below is placed on row 11 to follow it, so a change in the number of
    // rows moves everything after it.
    BuildInputRows(grid, 4);

    cmdRetMinMaxLatLongMGFY = Button("cmdRetMinMaxLatLongMGFY", "Retrieve Min Max Lat Long");
    connect(cmdRetMinMaxLatLongMGFY, &QPushButton::clicked, this, &frmMakeSummaryFileYes::cmdRetMinMaxLatLongMGFY_Click);
    grid->addLayout(Centred({cmdRetMinMaxLatLongMGFY}), 11, 0, 1, 6);
    grid->addLayout(ComputeButtons(this, "MGFY", cmdComputeGridMGFY, [this](int n) { cmdComputeGrid_Click(n); }), 12,
                    0, 1, 6);
    grid->addLayout(ClosingButtons("MGFY", cmdOpenSummaryFileMGFY, cmdRefreshFormMGFY, cmdCancelMGFY), 13, 0, 1, 6);
    connect(cmdOpenSummaryFileMGFY, &QPushButton::clicked, this, &frmMakeSummaryFileYes::cmdOpenSummaryFileMGFY_Click);
    connect(cmdRefreshFormMGFY, &QPushButton::clicked, this, &frmMakeSummaryFileYes::cmdRefreshFormMGFY_Click);
    connect(cmdCancelMGFY, &QPushButton::clicked, this, &frmMakeSummaryFileYes::cmdCancelMGFY_Click);
    forms::SetEscapeButton(*this, *cmdCancelMGFY);
    StatusBarMGFY = StatusBar("StatusBarMGFY", StatusPanel1);
    LayOutWithStatusBar(*this, grid, StatusBarMGFY);
    resize(Px(11175), Px(8520));

    chkDBFMGFY->setChecked(false);
    chkCSVMGFY->setChecked(false);
}

// The old grid file's geometry, its unit and the export boxes.
QHBoxLayout* frmMakeSummaryFileYes::BuildGridSettings() {
    // GeometryFrame creates the boxes and returns them through this struct; the members must be
    // set from it before ShowOldGrid can fill them.
    GeometryBoxes geometry;
    QGroupBox* geometryFrame = GeometryFrame("MGFY", geometry);
    geometryFrame->setObjectName("Frame2");
    txtMinLongMGFY = geometry.minLong;
    txtMaxLongMGFY = geometry.maxLong;
    txtSpacingEWMGFY = geometry.spacingEW;
    txtMinLatMGFY = geometry.minLat;
    txtMaxLatMGFY = geometry.maxLat;
    txtSpacingNSMGFY = geometry.spacingNS;
    // Starts empty because the unit belongs to the old grid file and is known only when
    // ShowOldGrid runs. The minimum width keeps room for it until then.
    lblUnitOutputMGFY = Label("lblUnitOutputMGFY", "");
    lblUnitOutputMGFY->setStyleSheet("background: palette(base);");
    lblUnitOutputMGFY->setMinimumWidth(Px(1200));
    auto* unit = new QHBoxLayout;
    unit->addWidget(Label("Label12", "Unit: "));
    unit->addWidget(lblUnitOutputMGFY, 1);
    QGroupBox* exports = ExportFrame("MGFY", chkDBFMGFY, chkCSVMGFY);
    exports->setObjectName("Frame4");
    auto* side = new QVBoxLayout;
    side->addLayout(unit);
    side->addWidget(exports);
    side->addStretch();
    auto* row = new QHBoxLayout;
    row->addWidget(geometryFrame, 1);
    row->addLayout(side);
    return row;
}

// The heads and the five input rows from `row` on, each with its out-of-bound and total counts.
void frmMakeSummaryFileYes::BuildInputRows(QGridLayout* grid, int row) {
    grid->addWidget(Label("Label36", "Browse raw data file"), row, 0, 1, 3, Qt::AlignLeft | Qt::AlignVCenter);
    grid->addWidget(Note("Label2", "** Columns arrangement must be in longitude, latidue, Z1, Z2, ..., Zn"), row + 1, 0,
                    1, 3, Qt::AlignLeft | Qt::AlignVCenter);
    // Each head is split over two lines, and its halves are neighbours in this table. The loop
    // below places them with h % 2, so entries 2 and 3 go to column 4 on the first and second head
    // row. The order of the entries therefore matters, and the loop's bound of 6 has to match
    // their number.
    const struct {
        const char* name;
        const char* text;
        int column;
    } heads[] = {{"Label3", "Number of ", 3}, {"Label4", "Z columns", 3},  {"Label25", "Out of ", 4},
                 {"Label24", "bound points", 4}, {"Label31", "Total", 5}, {"Label32", "Points", 5}};
    for (int h = 0; h < 6; ++h)
        grid->addWidget(Label(heads[h].name, heads[h].text), row + h % 2, heads[h].column, Qt::AlignCenter);
    // Must run before the loop below, which connects the browse buttons this call creates.
    AddInputRows(this, grid, row + 2, "MGFY", imgBrowseMGFY, txtInputFileMGFY, txtZColumnMGFY);
    for (int i = 0; i < 5; ++i) {
        const QString n = Two(i + 1);
        lblOutOfBoundMGFY[i] = Label("lblOutOfBound" + n + "MGFY", "");
        lblTotalPointMGFY[i] = Label("lblTotalPoint" + n + "MGFY", "");
        for (QLabel* count : {lblOutOfBoundMGFY[i], lblTotalPointMGFY[i]}) {
            count->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            count->setMinimumWidth(Px(1300));
        }
        grid->addWidget(lblOutOfBoundMGFY[i], row + 2 + i, 4, Qt::AlignVCenter);
        grid->addWidget(lblTotalPointMGFY[i], row + 2 + i, 5, Qt::AlignVCenter);
        // The handlers count files from 1, so index 0 is passed on as 1. These two offsets, row +
        // 2 + i for the counts and i + 1 for the click, keep the counts, buttons and files of one
        // row together.
        connect(imgBrowseMGFY[i], &QToolButton::clicked, this, [this, i] { imgBrowse_Click(i + 1); });
    }
}

// The cell lengths are shown unrounded and the extents with at most eight decimals. The values are
// for the user to read: the append request carries the grid file's name and not the contents of
// these boxes, so the rounding does not reach the appended data.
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
    // Cleared before the answer is looked at, so a cancelled dialog or a file that fails to load
    // leaves no path behind for the later steps. The dialog call comes first because it is given
    // this box as an argument.
    txtSummaryFileMGFY->clear();
    // The text "False" is how a cancelled dialog is reported, in the manner of Excel's own
    // GetOpenFilename.
    if (path == "False") return;
    modExcel::StartExcel();
    const auto out = modMakeSummaryFileYes::LoadOldGridFile(*modExcel::ExcelApp, path);
    // The workbook is closed before the outcome is tested, so a rejected file is not left open.
    // The geometry lives on in out.grid, which is all ShowOldGrid needs.
    modExcel::CloseWorkbookAndQuitExcel();
    if (!out.ok) {
        // The loader's own message is shown only when out.legacy is set; other failures get the
        // general text.
        ErrorMessage(out.legacy ? out.message : "Please check your input grid file");
        return;
    }
    txtSummaryFileMGFY->setText(QString::fromStdString(path));
    ShowOldGrid(out.grid);
}

void frmMakeSummaryFileYes::imgBrowse_Click(int n) { BrowseInputFile(txtInputFileMGFY[n - 1], n, "Browse raw data file"); }

void frmMakeSummaryFileYes::Feedback(const std::string& step, long value, long maximum) {
    ShowStep(ProgressBarMGFY, StatusPanel1, step, value, maximum);
}

// Run after a successful retrieve, so that another grid file or other inputs cannot be browsed
// while inputs_ and extents_ describe the earlier choice. The compute buttons and export boxes are
// not touched.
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
    // Two different outcomes are told apart: no value ends the step without a further message from
    // here, while a value holding an empty list means no row was filled and gets its own message.
    const auto inputs = ReadInputRows(txtInputFileMGFY, txtZColumnMGFY);
    if (!inputs) return;
    if (inputs->empty()) {
        ErrorMessage("Please browse the file(s). Or Enter the columns .Or Make sure to browse the files in order.");
        return;
    }
    Feedback("Retrieving minimum and maximum latitude and longitude", 0, 0);
    modExcel::StartExcel();
    const auto out = modMakeSummaryFileYes::RetrieveMinMaxLatLong(*modExcel::ExcelApp, Text(txtSummaryFileMGFY), *inputs);
    // Excel is quit and the status reset before the outcome is tested, so both results leave the
    // same state behind.
    modExcel::QuitExcel();
    Feedback("Ready", 0, 0);
    if (!out.ok) {
        ErrorMessage(out.message);
        return;
    }
    // Inputs, extents and headers are replaced together and only on success. They describe the
    // same run and go into the append request side by side, so updating one alone would mismatch
    // them.
    inputs_ = *inputs;
    extents_ = out.files;
    zHeaders_ = out.zHeaders;
    retrieved_ = true;
    LockInputs();
}

// Appends input file n, counted from 1. Unlike the window that starts from scratch, this method
// does not ask for file 01 first, since the grid already exists in the old file.
void frmMakeSummaryFileYes::cmdComputeGrid_Click(int n) {
    if (!RowFilled(txtInputFileMGFY[n - 1], txtZColumnMGFY[n - 1], "Please browse source file.")) return;
    if (!retrieved_) {
        ErrorMessage("Please press \"Retrieve Min Max Lat Long\" before computing the grid file.");
        return;
    }
    if (!FileTaken(n, inputs_.size(), "Retrieve Min Max Lat Long")) return;
    // The inputs and their extents are those of the retrieve step, while the export choices are
    // read at each click and may differ between files.
    modMakeSummaryFileYes::AppendRequest request;
    request.gridName = Text(txtSummaryFileMGFY);
    request.inputs = inputs_;
    request.extents = extents_;
    request.zHeaders = zHeaders_;
    request.fileIndex = n;
    request.dbf = chkDBFMGFY->isChecked();
    request.csv = chkCSVMGFY->isChecked();
    const std::filesystem::path scratch = modCommon::ScratchFolder();
    if (scratch.empty()) {
        ErrorMessage("The scratch folder cannot be created.");
        return;
    }
    using Outcome = modMakeSummaryFileYes::AppendOutcome;
    const Outcome out = RunGridStep<Outcome>(
        ProgressBarMGFY, StatusPanel1, [&](sheet::Application& app, const modGridWorkbook::StepFeedback& feedback) {
            return modMakeSummaryFileYes::AppendGridFileForInput(app, scratch, request, feedback, ReplaceExport);
        });
    // Nothing below runs after a failure, so added_, the row's counts and the compute buttons
    // still describe the last successful append.
    if (!out.ok) return;
    // Counted for Open Summary File, which treats the workbook as written only when this is above
    // zero.
    ++added_;
    lblOutOfBoundMGFY[n - 1]->setText(QString::number(out.counts.outside));
    lblTotalPointMGFY[n - 1]->setText(QString::number(out.points));
    // Only malformed lines go into the status text, because points outside the grid already have a
    // column of their own in the row.
    if (out.counts.malformed > 0)
        StatusPanel1->setText(QString("Ready (%1 malformed lines skipped)").arg(out.counts.malformed));
    ShowNextComputeButton(cmdComputeGridMGFY, n);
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
    // Selecting the first cell needs the workbook to be open, so it follows the check above. It
    // also makes the summary start from its top left corner when shown.
    book.Sheets(modGridWorkbook::SummarySheet).Range("A1").Select();
    // Nothing added (a Retrieve or Compute failed or was never run): the file is shown as it was.
    const bool written = added_ > 0;
    // The window closes only once the workbook is open, so a failed opening leaves the form
    // usable. What the next call needs is already held in the locals book and written.
    close();
    forms::ShowMessages(modExcel::ShowWorkbook(book.FullName(), written));
}

void frmMakeSummaryFileYes::cmdRefreshFormMGFY_Click() { modCommon::RefreshForm(*this); }

void frmMakeSummaryFileYes::cmdCancelMGFY_Click() { CancelWindow(*this); }
