/*
 * Runs the standard deviation map dialog: it collects an input file, an output file, a number of Z
 * columns and an SD multiple, and has modSDMap do the work in Excel. Both main commands go through
 * FilledBoxes first for the checked column count and stop if it returns nothing. Building a map
 * runs in an Excel session that is quit afterwards, with Feedback passing progress to the window.
 * Opening a mapping closes the dialog and shows the workbook instead. The output name picked by
 * browsing is remembered in chosenOutput_ for the replace check made before a build.
 */
#include "corvanel/maps/frmMakeSDMap.h"

#include <QButtonGroup>
#include <QDateTime>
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
#include <algorithm>
#include <climits>

#include "corvanel/common/modCommon.h"
#include "corvanel/common/modExcel.h"
#include "corvanel/maps/modSDMap.h"
#include "platform/forms/forms.h"

using forms::Named;

namespace {

// Spaces around the text are dropped here only; the box itself keeps what was typed.
std::string Text(const QLineEdit* box) { return box->text().trimmed().toStdString(); }

void ErrorMessage(const std::string& text) {
    forms::MsgBox(text, forms::Buttons::OK, forms::Icon::Exclamation, "Error Message");
}

// The icon comes from the parent's style, so the button matches the platform's look; the parent
// must not be null.
QToolButton* Picture(QWidget* parent, const char* name, QStyle::StandardPixmap icon, const QString& tip) {
    auto* button = Named(new QToolButton(parent), name);
    button->setIcon(parent->style()->standardIcon(icon));
    button->setIconSize(QSize(24, 24));
    button->setAutoRaise(true);
    button->setToolTip(tip);
    return button;
}

}  // namespace

// Creates the controls, lays them out from top to bottom, and connects the clicks once all the
// buttons exist. The default SD option is checked last.
frmMakeSDMap::frmMakeSDMap() {
    setObjectName("frmMakeSDMap");
    setWindowTitle("Calculate Standard Deviation");
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);

    Label2 = Named(new QLabel("Make Standard Deviation Map", this), "Label2");
    Label2->setAlignment(Qt::AlignCenter);
    Label2->setStyleSheet("font-size: 12pt; font-weight: bold; color: white; background: #808080; padding: 4px;");
    ProgressBarMSDM = Named(new QProgressBar(this), "ProgressBarMSDM");
    // The bar's row stays reserved while it is hidden, so showing it moves no other control.
    QSizePolicy keepRow = ProgressBarMSDM->sizePolicy();
    keepRow.setRetainSizeWhenHidden(true);
    ProgressBarMSDM->setSizePolicy(keepRow);

    auto* files = new QGridLayout;
    Label36 = Named(new QLabel("Browse input data file   ", this), "Label36");
    imageBrowseRawDataFileMSDM = Picture(this, "imageBrowseRawDataFileMSDM", QStyle::SP_DirOpenIcon, "Browse input file");
    txtInputFileMSDM = Named(new QLineEdit(this), "txtInputFileMSDM");
    Label37 = Named(new QLabel("Browse output data file ", this), "Label37");
    imageBrowseOutputDataFileMSDM =
        Picture(this, "imageBrowseOutputDataFileMSDM", QStyle::SP_DialogSaveButton, "Browse output file");
    txtOutputFileMSDM = Named(new QLineEdit(this), "txtOutputFileMSDM");
    files->addWidget(Label36, 0, 0);
    files->addWidget(imageBrowseRawDataFileMSDM, 0, 1);
    files->addWidget(txtInputFileMSDM, 0, 2);
    files->addWidget(Label37, 1, 0);
    files->addWidget(imageBrowseOutputDataFileMSDM, 1, 1);
    files->addWidget(txtOutputFileMSDM, 1, 2);
    txtInputFileMSDM->setMinimumWidth(360);
    forms::SetFirstFocus(*this, {txtInputFileMSDM});

    auto* counts = new QGridLayout;
    Label1 = Named(new QLabel("Number of Z columns", this), "Label1");
    txtNoOfZColumnsMSDM = Named(new QLineEdit(this), "txtNoOfZColumnsMSDM");
    txtNoOfZColumnsMSDM->setMaximumWidth(80);
    Label3 = Named(new QLabel("Number of Data Points", this), "Label3");
    lblNoDataPointsMSDM = Named(new QLabel(this), "lblNoDataPointsMSDM");
    lblNoDataPointsMSDM->setFrameShape(QFrame::Panel);
    lblNoDataPointsMSDM->setFrameShadow(QFrame::Sunken);
    lblNoDataPointsMSDM->setMinimumWidth(80);
    counts->addWidget(Label1, 0, 0);
    counts->addWidget(txtNoOfZColumnsMSDM, 0, 1);
    counts->addWidget(Label3, 1, 0);
    counts->addWidget(lblNoDataPointsMSDM, 1, 1);
    counts->setRowStretch(2, 1);
    lblNoDataPointsMSDM->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // The count label is given the height of the edit box above it, so the two rows line up
    // although a label is normally lower.
    lblNoDataPointsMSDM->setFixedHeight(txtNoOfZColumnsMSDM->sizeHint().height());

    auto* frame = new QGroupBox("Standard Deviation", this);
    frame->setObjectName("fraSDMSDM");
    auto* options = new QVBoxLayout(frame);
    options->addWidget(new QLabel("(recommended 3 SD)", frame));
    // The group makes the six options exclusive: checking one unchecks the others, which lets
    // SDMultiple stop at the first checked button.
    auto* group = new QButtonGroup(this);
    // Buttons appear in the frame in the order of the calls below, since each call appends to the
    // same layout.
    auto option = [&](const char* name, const char* caption) {
        auto* button = Named(new QRadioButton(caption, frame), name);
        group->addButton(button);
        options->addWidget(button);
        return button;
    };
    // In these captions z is the share of a normal distribution beyond the multiple on one side,
    // and P the share within it on both sides, so P = 1 - 2z. For 2.0 that is 1 - 2 x 0.0228 =
    // 0.9544, shown as 95.4%.
    optSD0_5MSDM = option("optSD0_5MSDM", "0.5 (z = 0.3085, P = 38.3%)");
    optSD1_0MSDM = option("optSD1_0MSDM", "1.0 (z = 0.1587, P = 68.3%)");
    optSD1_5MSDM = option("optSD1_5MSDM", "1.5 (z = 0.0668, P = 86.6%)");
    optSD2_0MSDM = option("optSD2_0MSDM", "2.0 (z = 0.0228, P = 95.4%)");
    optSD2_5MSDM = option("optSD2_5MSDM", "2.5 (z = 0.0062, P = 98.8%)");
    optSD3_0MSDM = option("optSD3_0MSDM", "3.0 (z = 0.0013, P = 99.7%)");

    auto* middle = new QHBoxLayout;
    middle->addLayout(counts);
    middle->addStretch(1);
    middle->addWidget(frame);

    auto* buttons = new QHBoxLayout;
    cmdMakeStdDevMapMSDM = Named(new QPushButton("Make Std. Dev. Map", this), "cmdMakeStdDevMapMSDM");
    cmdOpenSDDataFile = Named(new QPushButton("Open SD Mapping", this), "cmdOpenSDDataFile");
    cmdRefreshMSDM = Named(new QPushButton("Refresh", this), "cmdRefreshMSDM");
    cmdCancelMSDM = Named(new QPushButton("Cancel", this), "cmdCancelMSDM");
    for (QPushButton* b : {cmdMakeStdDevMapMSDM, cmdOpenSDDataFile, cmdRefreshMSDM, cmdCancelMSDM}) buttons->addWidget(b);

    StatusBarMSDM = Named(new QStatusBar(this), "StatusBarMSDM");
    StatusBarMSDM->setSizeGripEnabled(false);
    StatusPanel1 = Named(new QLabel("Ready"), "StatusPanel1");
    StatusBarMSDM->addWidget(StatusPanel1, 1);
    // The clock is read once, so the date and time panels show when the window was built and do
    // not advance.
    const QDateTime now = QDateTime::currentDateTime();
    StatusBarMSDM->addPermanentWidget(new QLabel(now.toString("dd/MM/yyyy")));
    StatusBarMSDM->addPermanentWidget(new QLabel(now.toString("hh:mm AP")));

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(ProgressBarMSDM);
    layout->addWidget(Label2);
    layout->addLayout(files);
    layout->addLayout(middle);
    layout->addLayout(buttons);
    layout->addWidget(StatusBarMSDM);
    // Fixes the dialog to its layout's size hint, so it follows its contents and cannot be dragged
    // larger.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(imageBrowseRawDataFileMSDM, &QToolButton::clicked, this, &frmMakeSDMap::imageBrowseRawDataFileMSDM_Click);
    connect(imageBrowseOutputDataFileMSDM, &QToolButton::clicked, this,
            &frmMakeSDMap::imageBrowseOutputDataFileMSDM_Click);
    connect(cmdMakeStdDevMapMSDM, &QPushButton::clicked, this, &frmMakeSDMap::cmdMakeStdDevMapMSDM_Click);
    connect(cmdOpenSDDataFile, &QPushButton::clicked, this, &frmMakeSDMap::cmdOpenSDDataFile_Click);
    connect(cmdRefreshMSDM, &QPushButton::clicked, this, &frmMakeSDMap::cmdRefreshMSDM_Click);
    connect(cmdCancelMSDM, &QPushButton::clicked, this, &frmMakeSDMap::cmdCancelMSDM_Click);
    forms::SetEscapeButton(*this, *cmdCancelMSDM);

    ProgressBarMSDM->hide();
    // Matches the recommendation in the frame and gives SDMultiple a checked button from the
    // start.
    optSD3_0MSDM->setChecked(true);
}

// The buttons are listed in the order of modSDMap::SDMultiples, because the position of the
// checked one is the index into that table. A change to the order or number of either must be made
// in both. With no button checked the result is 3.0, the same as the default option.
double frmMakeSDMap::SDMultiple() const {
    const QRadioButton* const choices[6] = {optSD0_5MSDM, optSD1_0MSDM, optSD1_5MSDM,
                                            optSD2_0MSDM, optSD2_5MSDM, optSD3_0MSDM};
    for (int i = 0; i < 6; ++i)
        if (choices[i]->isChecked()) return modSDMap::SDMultiples[i];
    return 3.0;
}

// A maximum of zero or less means a status text without progress: the bar is hidden and its value
// left alone. Otherwise the value is capped at the maximum, so 120 of 100 shows as a full bar.
void frmMakeSDMap::Feedback(const std::string& status, long value, long maximum) {
    StatusPanel1->setText(QString::fromStdString(status));
    ProgressBarMSDM->setVisible(maximum > 0);
    if (maximum > 0) {
        // QProgressBar takes int, so a maximum beyond INT_MAX is cut down to it where long is
        // wider than int.
        ProgressBarMSDM->setRange(0, int(std::min<long>(maximum, INT_MAX)));
        ProgressBarMSDM->setValue(int(std::min(value, maximum)));
    }
}

// Returns the number of Z columns once both paths and the count pass, or nullopt after the reason
// has been shown, so callers just return without a message of their own. The path boxes are
// checked first, then empty boxes, then the number; only the first problem found is reported. The
// caller supplies the text for empty boxes because each command words it differently.
std::optional<int> frmMakeSDMap::FilledBoxes(const std::string& emptyBoxMessage) {
    if (const std::string refusal = forms::ReadPathBoxes({txtInputFileMSDM, txtOutputFileMSDM}); !refusal.empty()) {
        ErrorMessage(refusal);
        return std::nullopt;
    }
    if (txtInputFileMSDM->text().isEmpty() || txtOutputFileMSDM->text().isEmpty() ||
        txtNoOfZColumnsMSDM->text().isEmpty()) {
        ErrorMessage(emptyBoxMessage);
        return std::nullopt;
    }
    const auto n = modSDMap::ReadZColumns(Text(txtNoOfZColumnsMSDM));
    if (!n) ErrorMessage("The number of Z columns must be a whole number from 1 to 96.");
    return n;
}

void frmMakeSDMap::imageBrowseRawDataFileMSDM_Click() {
    const std::string path = modCommon::GetOpenFilename("Excel Files,*.xls,CSV Files,*.csv", "Browse file", *txtInputFileMSDM);
    // The text "False" stands for no file chosen, and the box then keeps its earlier path.
    if (path == "False") return;
    txtInputFileMSDM->setText(QString::fromStdString(path));
    StatusPanel1->setText("Counting no of records in raw data file");
    StatusPanel1->setText("Ready");
}

// The input file has to be named first, because the file name proposed in the save dialog is
// derived from it. The dialog starts in the folder of the current output box.
void frmMakeSDMap::imageBrowseOutputDataFileMSDM_Click() {
    if (const std::string refusal = forms::ReadPathBoxes({txtInputFileMSDM}); !refusal.empty()) {
        ErrorMessage(refusal);
        return;
    }
    if (txtInputFileMSDM->text().isEmpty()) {
        ErrorMessage("Please browse raw data file.");
        return;
    }
    const auto chosen = forms::GetSaveFileName("Select destination file ", "Excel Workbook (*.xlsx);;All files(*.*) (*)",
                                               modSDMap::ProposedOutputName(Text(txtInputFileMSDM)), "xlsx",
                                               forms::FolderOf(*txtOutputFileMSDM));
    if (!chosen) return;
    // Only an absolute path is accepted. Anything else empties the output box, which FilledBoxes
    // then reports as missing, and leaves chosenOutput_ as it was.
    const bool full = std::filesystem::path(*chosen).is_absolute();
    // Kept for ConfirmReplace, which compares the build's target with what was picked here.
    if (full) chosenOutput_ = modCommon::ChooseName(*chosen);
    txtOutputFileMSDM->setText(full ? QString::fromStdString(*chosen) : QString());
}

// Works in two Excel sessions: a short one that makes sure the scratch workbook is there, and a
// second for the map itself. The boxes are checked and the replacement confirmed between them, so
// no session started here is open while the user answers.
void frmMakeSDMap::cmdMakeStdDevMapMSDM_Click() {
    modExcel::StartExcelForSD();
    const auto scratch = modSDMap::EnsureSDScratchWorkbook(modExcel::GlobalExcel(), modCommon::ScratchFolder());
    // Quits before the result is looked at, so the failure path below needs no clean-up of its
    // own.
    modExcel::QuitExcel();
    if (!scratch.ok) {
        ErrorMessage(scratch.message);
        return;
    }
    const auto n = FilledBoxes("Please browse input and output data file and enter number of Z columns");
    if (!n) return;
    // The question concerns the path MapWorkbookPath derives from the output box, not the box's
    // text as such. A refusal ends the command before Excel is started again.
    if (!modCommon::ConfirmReplace(modSDMap::MapWorkbookPath(Text(txtOutputFileMSDM)), chosenOutput_)) return;
    forms::ShowForm(*this);
    modExcel::StartExcelForSD();
    modExcel::ExcelApp->SetScreenUpdating(true);
    const auto out = modSDMap::BuildSDMap(
        *modExcel::ExcelApp, {Text(txtInputFileMSDM), Text(txtOutputFileMSDM), *n, SDMultiple()},
        [this](const std::string& status, long value, long maximum) { Feedback(status, value, maximum); });
    modExcel::QuitExcel();
    // A negative row count means there is none to show. The test comes before the one for failure,
    // so a count reached before the build failed is still displayed.
    if (out.dataRows >= 0) lblNoDataPointsMSDM->setText(QString::number(out.dataRows));
    if (!out.ok) {
        ErrorMessage(out.message);
        return;
    }
    // Reached only after a successful build; after a failure the button stays enabled for another
    // try.
    cmdMakeStdDevMapMSDM->setEnabled(false);
}

void frmMakeSDMap::cmdOpenSDDataFile_Click() {
    const auto n = FilledBoxes("Please browse source or destination file and enter no of yield cloumns");
    if (!n) return;
    modExcel::StartExcel();
    // The path is copied out of the box up front, so the steps after close() do not depend on the
    // window's controls.
    const std::filesystem::path output = Text(txtOutputFileMSDM);
    const auto out = modSDMap::OpenSDMapping(*modExcel::ExcelApp, output, *n);
    if (!out.ok) {
        ErrorMessage(out.message);
        return;
    }
    // The dialog closes only once the mapping has opened, so after an error the entries are still
    // there to correct. Messages from showing the workbook therefore appear with the dialog
    // already closed.
    close();
    forms::ShowMessages(modExcel::ShowWorkbook(modSDMap::MapWorkbookPath(output)));
}

void frmMakeSDMap::cmdRefreshMSDM_Click() {
    modCommon::RefreshForm(*this);
}

// Any answer other than Yes leaves the window and its entries as they are.
void frmMakeSDMap::cmdCancelMSDM_Click() {
    if (forms::MsgBox("Do you want to close the window?", forms::Buttons::YesNo, forms::Icon::Question, "Exit Form") ==
        forms::Answer::Yes)
        close();
}
