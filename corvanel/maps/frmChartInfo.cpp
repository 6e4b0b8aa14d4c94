/*
 * Collects a chart's data file, classes, colours and titles, and hands them to frmChartOutput for
 * drawing. A file, browsed or typed, goes through TakeInputFile, which counts its rows, finds its
 * extents and makes five value classes. Two members carry state between calls: taken_ holds the
 * stamp of the file last read in full, and filled_ the text the window itself put into a box, so
 * that a later reading can tell typed values apart and keep them. The boxes are the source of the
 * numbers: classes and drawing read them back from there.
 */
#include "corvanel/maps/frmChartInfo.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <climits>
#include <filesystem>
#include <string>
#include <vector>

#include "corvanel/common/modCommon.h"
#include "corvanel/maps/ColourSwatch.h"
#include "corvanel/maps/frmChartColor.h"
#include "corvanel/maps/frmChartOutput.h"
#include "corvanel/maps/modChart.h"
#include "platform/forms/forms.h"

namespace {

// Starting colours of classes 1 to 5, from the lightest green to the darkest.
const QColor kDefaultColours[5] = {QColor(0xC0, 0xFF, 0xC0), QColor(0x80, 0xFF, 0x80), QColor(0x00, 0xFF, 0x00),
                                   QColor(0x00, 0xC0, 0x00), QColor(0x00, 0x80, 0x00)};

QLineEdit* NamedEdit(const QString& name, bool rightAligned = false) {
    auto* edit = forms::Named(new QLineEdit, qPrintable(name));
    if (rightAligned) edit->setAlignment(Qt::AlignRight);
    return edit;
}

constexpr int kColumnComboCharacters = 18;

QComboBox* ColumnCombo(const char* name, int shown) {
    auto* combo = forms::Named(new QComboBox, name);
    // ShowColumnName needs an editable combo: it writes a text that is no entry of the list and
    // moves the cursor in the line edit, which a combo has only when it is editable.
    combo->setEditable(true);
    combo->setMinimumContentsLength(kColumnComboCharacters);
    for (char letter = 'A'; letter <= 'Z'; ++letter)
        combo->addItem(QStringLiteral("Column %1 : ").arg(QChar(letter)));
    combo->setCurrentIndex(shown);
    return combo;
}

// The widest a column's name widens its combo, in characters.
constexpr int kColumnNameCharacters = 60;

// A column's name in its combo, shown from its start: the combo widens for a long name, up to the
// width of kColumnNameCharacters characters. A longer name is cut there with "...", the whole of
// it in the combo's tip, so that what a file holds never widens the window past the screen.
void ShowColumnName(QComboBox& combo, const QString& text) {
    // The limit is measured as 60 times the font's average character width, so a name of wide
    // letters is cut before its 60th character and one of narrow letters after it.
    const QFontMetrics metrics = combo.fontMetrics();
    const QString shown = metrics.elidedText(text, Qt::ElideRight, metrics.averageCharWidth() * kColumnNameCharacters);
    QStyleOptionComboBox option;
    option.initFrom(&combo);
    option.editable = true;
    option.currentText = shown;
    const QSize contents(metrics.horizontalAdvance(shown), metrics.height());
    // The style adds the frame and the arrow to the width of the text, so the name fits beside
    // them. The minimum is set anew for each name, so a shorter one lets the combo shrink again.
    combo.setMinimumWidth(combo.style()->sizeFromContents(QStyle::CT_ComboBox, &option, contents, &combo).width());
    combo.setEditText(shown);
    // The tip appears just for a cut name; an empty text removes the one left by an earlier file.
    combo.setToolTip(shown == text ? QString() : text);
    // Setting the text leaves the cursor at its end, which would scroll the start of a long name
    // out of view.
    combo.lineEdit()->setCursorPosition(0);
}

std::filesystem::path PathOf(const QLineEdit& box) { return std::filesystem::path(box.text().toStdString()); }

// One more than the rows, held between 1 and INT_MAX while still a double: 0 rows give 1 and 250
// give 251. A maximum of 0 would turn the bar into a busy indicator, and a larger value than
// INT_MAX would not fit the conversion.
int ProgressMaximum(double rows) { return static_cast<int>(std::clamp(rows + 1, 1.0, double(INT_MAX))); }

}  // namespace

frmChartInfo::frmChartInfo() {
    setWindowTitle("Chart Information");
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    // The builders create the widgets that the members point to, so they have to run before the
    // connections below.
    QWidget* strip = BuildHeadingStrip();
    auto* body = new QVBoxLayout;
    body->addLayout(BuildFileRows());
    body->addLayout(BuildColumnFrames());
    body->addWidget(BuildRangeFrame());
    body->addWidget(BuildGeometryFrame());
    body->addLayout(BuildButtons());
    StatusBarCI = forms::Named(new QStatusBar, "StatusBarCI");
    StatusBarCI->setSizeGripEnabled(false);

    auto* layout = new QVBoxLayout(this);
    // Without margins the heading strip and the status bar reach the window's edges; the inner
    // widget brings its own margins for the rest.
    layout->setContentsMargins(0, 0, 0, 0);
    // The window follows the size its contents ask for, so it grows and shrinks with the column
    // combos and cannot be resized by hand.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    layout->addWidget(strip);
    auto* inner = new QWidget;
    inner->setLayout(body);
    layout->addWidget(inner);
    layout->addWidget(StatusBarCI);

    connect(imageBrowseRawDataFileCI, &QToolButton::clicked, this, &frmChartInfo::imageBrowseRawDataFileCI_Click);
    connect(cmdCreateChartCI, &QPushButton::clicked, this, &frmChartInfo::cmdCreateChartCI_Click);
    connect(cmdRefreshCI, &QPushButton::clicked, this, &frmChartInfo::cmdRefreshCI_Click);
    connect(cmdCancelCI, &QPushButton::clicked, this, &frmChartInfo::cmdCancelCI_Click);
    forms::SetEscapeButton(*this, *cmdCancelCI);
}

QWidget* frmChartInfo::BuildHeadingStrip() {
    auto* strip = new QWidget;
    // A plain widget does not paint its palette's Window colour unless this is set. The heading
    // label inherits the white text from the strip.
    strip->setAutoFillBackground(true);
    QPalette grey = strip->palette();
    grey.setColor(QPalette::Window, QColor(0x80, 0x80, 0x80));
    grey.setColor(QPalette::WindowText, Qt::white);
    strip->setPalette(grey);
    auto* stripLayout = new QHBoxLayout(strip);
    lblHeadingCI = forms::Named(new QLabel("Chart Information"), "lblHeadingCI");
    QFont headingFont = lblHeadingCI->font();
    headingFont.setBold(true);
    lblHeadingCI->setFont(headingFont);
    ProgressBarCI = forms::Named(new QProgressBar, "ProgressBarCI");
    // Stays hidden until FindChartExtents shows it for the length of its reading.
    ProgressBarCI->hide();
    stripLayout->addWidget(lblHeadingCI);
    stripLayout->addWidget(ProgressBarCI, 1);
    return strip;
}

QGridLayout* frmChartInfo::BuildFileRows() {
    imageBrowseRawDataFileCI = forms::Named(new QToolButton, "imageBrowseRawDataFileCI");
    imageBrowseRawDataFileCI->setIcon(style()->standardIcon(QStyle::SP_DirOpenIcon));
    imageBrowseRawDataFileCI->setToolTip("Browse input file");
    txtInputFileCI = NamedEdit("txtInputFileCI", true);
    // Shows the count to the user; the progress bars take theirs from ChartRowCount, so a change
    // typed here does not reach them.
    txtNoDataPointsCI = NamedEdit("txtNoDataPointsCI");
    txtChartTitleCI = NamedEdit("txtChartTitleCI");
    txtTitleXAxisCI = NamedEdit("txtTitleXAxisCI");
    txtTitleYAxisCI = NamedEdit("txtTitleYAxisCI");
    auto* fileGrid = new QGridLayout;
    fileGrid->addWidget(new QLabel("Input data file "), 0, 0);
    fileGrid->addWidget(txtInputFileCI, 0, 1, 1, 2);
    fileGrid->addWidget(imageBrowseRawDataFileCI, 0, 3);
    fileGrid->addWidget(new QLabel("No. data points"), 1, 0);
    fileGrid->addWidget(txtNoDataPointsCI, 1, 1);
    fileGrid->addWidget(new QLabel("Input File Format: "), 2, 0);
    fileGrid->addWidget(new QLabel("*.csv -Comma Delimited"), 2, 1);
    fileGrid->addWidget(new QLabel("Chart title        "), 3, 0);
    fileGrid->addWidget(txtChartTitleCI, 3, 1, 1, 3);
    fileGrid->addWidget(new QLabel("Title (X) axis   "), 4, 0);
    fileGrid->addWidget(txtTitleXAxisCI, 4, 1, 1, 3);
    fileGrid->addWidget(new QLabel("Title (Y) axis   "), 5, 0);
    fileGrid->addWidget(txtTitleYAxisCI, 5, 1, 1, 3);
    return fileGrid;
}

QHBoxLayout* frmChartInfo::BuildColumnFrames() {
    auto* columns = new QGroupBox("Data Columns");
    auto* columnsGrid = new QGridLayout(columns);
    // The combos start on columns A, B and C, the same three whose names CountChartRows fills in
    // after reading a file.
    cmbDataColumnXCI = ColumnCombo("cmbDataColumnXCI", 0);
    cmbDataColumnYCI = ColumnCombo("cmbDataColumnYCI", 1);
    cmbDataColumnZCI = ColumnCombo("cmbDataColumnZCI", 2);
    const std::pair<const char*, QComboBox*> columnRows[] = {
        {"X :", cmbDataColumnXCI}, {"Y :", cmbDataColumnYCI}, {"Z :", cmbDataColumnZCI}};
    for (int row = 0; row < 3; ++row) {
        columnsGrid->addWidget(new QLabel(columnRows[row].first), row, 0);
        columnsGrid->addWidget(columnRows[row].second, row, 1);
    }
    auto* chartInfo = new QGroupBox("Chart Info.");
    auto* chartInfoLayout = new QVBoxLayout(chartInfo);
    chkShowLegendCI = forms::Named(new QCheckBox("Show legend"), "chkShowLegendCI");
    chkShowLegendCI->setChecked(true);
    chkGridLineXAxisCI = forms::Named(new QCheckBox("Grid line (X-axis)"), "chkGridLineXAxisCI");
    chkGridLineYAxisCI = forms::Named(new QCheckBox("Grid line (Y-axis)"), "chkGridLineYAxisCI");
    chartInfoLayout->addWidget(chkShowLegendCI);
    chartInfoLayout->addWidget(chkGridLineXAxisCI);
    chartInfoLayout->addWidget(chkGridLineYAxisCI);
    auto* frames = new QHBoxLayout;
    frames->addWidget(columns);
    frames->addWidget(chartInfo);
    return frames;
}

QGroupBox* frmChartInfo::BuildRangeFrame() {
    auto* ranges = new QGroupBox("Data Range");
    auto* rangesGrid = new QGridLayout(ranges);
    rangesGrid->addWidget(new QLabel("Color"), 0, 0);
    rangesGrid->addWidget(new QLabel("Value"), 0, 1, 1, 3, Qt::AlignHCenter);
    rangesGrid->addWidget(new QLabel("Label"), 0, 4);
    // The arrays count from 0, while object names and lblRangeCI_Click count from 1: k = 0 makes
    // "lblRange1CI" and "txtLow1DataRangeCI", and its click passes 1.
    for (int k = 0; k < 5; ++k) {
        const QString n = QString::number(k + 1);
        lblRangeCI[k] = new ColourSwatch(kDefaultColours[k]);
        lblRangeCI[k]->setObjectName("lblRange" + n + "CI");
        lblRangeCI[k]->setFixedSize(40, 20);
        connect(lblRangeCI[k], &ColourSwatch::clicked, this, [this, k] { lblRangeCI_Click(k + 1); });
        txtLowDataRangeCI[k] = NamedEdit("txtLow" + n + "DataRangeCI", true);
        txtHighDataRangeCI[k] = NamedEdit("txtHigh" + n + "DataRangeCI", true);
        txtDataRangeCI[k] = NamedEdit("txtDataRange" + n + "CI");
        rangesGrid->addWidget(lblRangeCI[k], k + 1, 0);
        rangesGrid->addWidget(txtLowDataRangeCI[k], k + 1, 1);
        rangesGrid->addWidget(new QLabel("to"), k + 1, 2);
        rangesGrid->addWidget(txtHighDataRangeCI[k], k + 1, 3);
        rangesGrid->addWidget(txtDataRangeCI[k], k + 1, 4);
    }
    return ranges;
}

QGroupBox* frmChartInfo::BuildGeometryFrame() {
    auto* geometry = new QGroupBox("Grid Line Geometry");
    auto* geometryGrid = new QGridLayout(geometry);
    // The longitude and latitude boxes go to DrawChart as the limits of the chart. The two Z boxes
    // serve MakeChartRanges, which divides the values between them into classes; DrawChart does
    // not read them.
    txtLowLongDataRangeCI = NamedEdit("txtLowLongDataRangeCI", true);
    txtLowLatDataRangeCI = NamedEdit("txtLowLatDataRangeCI", true);
    txtLowZDataRangeCI = NamedEdit("txtLowZDataRangeCI", true);
    txtHighLongDataRangeCI = NamedEdit("txtHighLongDataRangeCI", true);
    txtHighLatDataRangeCI = NamedEdit("txtHighLatDataRangeCI", true);
    txtHighZDataRangeCI = NamedEdit("txtHighZDataRangeCI", true);
    geometryGrid->addWidget(new QLabel("Longitude"), 0, 1);
    geometryGrid->addWidget(new QLabel("Latitude"), 0, 2);
    geometryGrid->addWidget(new QLabel("Z Value"), 0, 3);
    geometryGrid->addWidget(new QLabel("Minimum "), 1, 0);
    geometryGrid->addWidget(txtLowLongDataRangeCI, 1, 1);
    geometryGrid->addWidget(txtLowLatDataRangeCI, 1, 2);
    geometryGrid->addWidget(txtLowZDataRangeCI, 1, 3);
    geometryGrid->addWidget(new QLabel("Maximum"), 2, 0);
    geometryGrid->addWidget(txtHighLongDataRangeCI, 2, 1);
    geometryGrid->addWidget(txtHighLatDataRangeCI, 2, 2);
    geometryGrid->addWidget(txtHighZDataRangeCI, 2, 3);
    return geometry;
}

QHBoxLayout* frmChartInfo::BuildButtons() {
    cmdCreateChartCI = forms::Named(new QPushButton("Create Chart"), "cmdCreateChartCI");
    cmdRefreshCI = forms::Named(new QPushButton("Refresh"), "cmdRefreshCI");
    cmdCancelCI = forms::Named(new QPushButton("Cancel"), "cmdCancelCI");
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdCreateChartCI);
    buttons->addWidget(cmdRefreshCI);
    buttons->addWidget(cmdCancelCI);
    return buttons;
}

// No time limit is given, so a text stays until the next one replaces it; a fault can still be
// read after its message box is closed.
void frmChartInfo::SetStatus(const QString& text) { StatusBarCI->showMessage(text); }

// A failing step names the fault in the status bar and in the window's one message for bad input;
// it returns false, which the step returns in turn.
bool frmChartInfo::ReportFailure(const std::string& sentence) {
    SetStatus(QString::fromStdString(sentence));
    forms::MsgBox("Plese check input data file. " + sentence, forms::Buttons::OK, forms::Icon::Exclamation,
                  "Error Message");
    return false;
}

void frmChartInfo::imageBrowseRawDataFileCI_Click() {
    forms::ShowForm(*this);
    modCommon::CenterActiveForm(*this);
    // The dialog starts in the folder of the file named in the box. A cancelled dialog gives no
    // value and leaves the boxes and the file already taken as they were.
    const std::optional<std::string> chosen =
        forms::GetOpenFileName("Browse input data file", "CSV Files (*.csv);;Text Files (*.txt)",
                               forms::FolderOf(*txtInputFileCI));
    if (chosen) TakeInputFile(*chosen);
}

bool frmChartInfo::TakeInputFile(const std::string& path, const Boxes& keep) {
    // Setting a line edit's text also moves its cursor and clears its undo history, so a name that
    // already stands in the box is left alone.
    if (txtInputFileCI->text() != QString::fromStdString(path)) txtInputFileCI->setText(QString::fromStdString(path));
    SetStatus("Ready");
    // The stamp is taken before the reading. If the file changes while it is being read, the
    // stored stamp no longer matches, and InputFileTaken reads the file again.
    const modFileStamp::FileStamp stamp = modFileStamp::StampOf(path);
    // Cleared first, so that after a failing step no file counts as taken and the next Create
    // Chart starts the reading over.
    taken_.reset();
    // The order matters: FindChartExtents sizes its progress bar by the count from CountChartRows,
    // and MakeChartRanges reads the Z boxes that FindChartExtents fills. The first failing step
    // has already reported its fault and stops the rest.
    if (!(CountChartRows() && FindChartExtents(keep) && MakeChartRanges(keep))) return false;
    // After a successful reading the browse button is switched off; another name can still be
    // typed into the box, and InputFileTaken picks it up when the chart is made.
    imageBrowseRawDataFileCI->setEnabled(false);
    SetStatus("Ready");
    taken_ = stamp;
    return true;
}

bool frmChartInfo::InputFileTaken() {
    const std::string path = txtInputFileCI->text().toStdString();
    // An equal stamp means the values in the boxes still belong to this file, and nothing is read.
    // Otherwise the file is read now, and what the user typed into the boxes is passed along to be
    // kept.
    return (taken_ && *taken_ == modFileStamp::StampOf(path)) || TakeInputFile(path, TypedBoxes());
}

frmChartInfo::Boxes frmChartInfo::TypedBoxes() const {
    Boxes typed;
    const auto check = [&](const QLineEdit* box) {
        const auto filled = filled_.find(box);
        // A box counts as typed when it holds a text other than the one Fill last put there. If
        // Fill wrote 10.00 and the user made it 12, the box is kept; if the user emptied it, it is
        // filled again. A text in a box that Fill has not touched counts as typed.
        if (!box->text().isEmpty() && (filled == filled_.end() || filled->second != box->text())) typed.insert(box);
    };
    // The two Z boxes are not among those checked, so a new reading replaces their contents even
    // if the user changed them.
    for (const QLineEdit* box :
         {txtLowLongDataRangeCI, txtHighLongDataRangeCI, txtLowLatDataRangeCI, txtHighLatDataRangeCI})
        check(box);
    for (int k = 0; k < 5; ++k) {
        check(txtLowDataRangeCI[k]);
        check(txtHighDataRangeCI[k]);
        check(txtDataRangeCI[k]);
    }
    return typed;
}

void frmChartInfo::Fill(QLineEdit& box, const std::string& text, const Boxes& keep) {
    // A kept box also keeps its old entry in filled_, so it still differs from that entry and
    // counts as typed at the next reading.
    if (keep.contains(&box)) return;
    box.setText(QString::fromStdString(text));
    // Remembers what the box shows after the change, because TypedBoxes compares with the box and
    // not with the text passed in.
    filled_[&box] = box.text();
}

bool frmChartInfo::CountChartRows() {
    SetStatus("Browsing raw data file and counting number of rows");
    // Set to 0 before the reading, so that a failed count does not leave the number of an earlier
    // file behind.
    ChartRowCount = 0;
    const modChart::CountOutcome counted = modChart::CountChartRows(PathOf(*txtInputFileCI));
    // The names are shown even when the count then fails, so the combos describe the file that the
    // message is about.
    if (counted.namesRead) {
        ShowColumnName(*cmbDataColumnXCI, "Column A : " + QString::fromStdString(counted.names[0]));
        ShowColumnName(*cmbDataColumnYCI, "Column B : " + QString::fromStdString(counted.names[1]));
        ShowColumnName(*cmbDataColumnZCI, "Column C : " + QString::fromStdString(counted.names[2]));
    }
    if (!counted.ok) return ReportFailure(counted.message);
    ChartRowCount = double(counted.rows);
    txtNoDataPointsCI->setText(QString::number(counted.rows));
    SetStatus("Ready");
    return true;
}

bool frmChartInfo::FindChartExtents(const Boxes& keep) {
    // The bar moves by one at each progress call during the reading, hence the maximum taken from
    // the number of rows.
    ProgressBarCI->setRange(0, ProgressMaximum(ChartRowCount));
    ProgressBarCI->setValue(0);
    ProgressBarCI->show();
    SetStatus("Calculating min-max Z value and the ranges");
    const modChart::ExtentsOutcome found =
        modChart::FindChartExtents(PathOf(*txtInputFileCI), [this] { ProgressBarCI->setValue(ProgressBarCI->value() + 1); });
    // Hidden before the result is tested, so the bar does not stay on screen after a failure.
    ProgressBarCI->hide();
    if (!found.ok) return ReportFailure(found.message);
    const modChart::ChartExtents& e = found.extents;
    // Later steps read these boxes back, so classes and chart work with the values as shown and
    // not with the unrounded ones in found. Fill skips the boxes in keep, whose typed values then
    // take the place of the file's.
    Fill(*txtLowZDataRangeCI, modChart::ShownValue(e.zmin, 2), keep);
    Fill(*txtHighZDataRangeCI, modChart::ShownValue(e.zmax, 2), keep);
    Fill(*txtLowLatDataRangeCI, modChart::ShownValue(e.ymin, 6), keep);
    Fill(*txtHighLatDataRangeCI, modChart::ShownValue(e.ymax, 6), keep);
    Fill(*txtLowLongDataRangeCI, modChart::ShownValue(e.xmin, 6), keep);
    Fill(*txtHighLongDataRangeCI, modChart::ShownValue(e.xmax, 6), keep);
    SetStatus("Ready");
    return true;
}

bool frmChartInfo::MakeChartRanges(const Boxes& keep) {
    // Read from the boxes that FindChartExtents has just filled, so this step must follow it.
    const std::optional<double> zmin = forms::ReadNumber(*txtLowZDataRangeCI);
    const std::optional<double> zmax = forms::ReadNumber(*txtHighZDataRangeCI);
    if (!zmin || !zmax) return ReportFailure("The Z extents are not numbers.");
    SetStatus("Calculating range and write labels");
    const std::array<modChart::ChartRangeText, 5> texts = modChart::MakeChartRanges(*zmin, *zmax);
    // A legend text is made of the bounds its boxes show, kept ones as typed.
    for (int k = 0; k < 5; ++k) {
        // Both bounds are filled before the label, which is made from their boxes. If a low bound
        // typed as 5 is kept and the high one is filled with 20, the label is built from 5 and 20.
        Fill(*txtLowDataRangeCI[k], texts[k].low, keep);
        Fill(*txtHighDataRangeCI[k], texts[k].high, keep);
        Fill(*txtDataRangeCI[k],
             modChart::RangeLabel(txtLowDataRangeCI[k]->text().toStdString(), txtHighDataRangeCI[k]->text().toStdString()),
             keep);
    }
    SetStatus("Ready");
    return true;
}

void frmChartInfo::cmdCreateChartCI_Click() {
    const auto browseFirst = [] {
        forms::MsgBox("Please browse source data file", forms::Buttons::OK, forms::Icon::None, "Error!");
    };
    // An empty result means that the path box could be read; a sentence is the reason for refusing
    // and ends the click.
    if (const std::string refusal = forms::ReadPathBoxes({txtInputFileCI}); !refusal.empty()) {
        ReportFailure(refusal);
        return;
    }
    if (txtInputFileCI->text().isEmpty()) return browseFirst();
    // A name typed or pasted into the input box, or a file changed since it was read, is read as a
    // browsed one before the chart uses its extents and classes.
    if (!InputFileTaken()) return;
    // An unchanged file is not read again, so a bound the user emptied since then is still empty
    // here and stops the chart.
    if (txtLowDataRangeCI[0]->text().isEmpty()) return browseFirst();
    // The window is hidden and not unloaded, because the lines below and DrawChart still read its
    // boxes.
    hide();
    frmChartOutput& chart = modCommon::ShowAndCenter<frmChartOutput>();
    // The old picture goes first, so that a drawing that fails does not leave the chart of another
    // file under the new titles.
    chart.ClearPicture();
    for (int k = 0; k < 5; ++k) chart.lblDataRangeCO[k]->setText(txtDataRangeCI[k]->text());
    chart.lblChartTitleCO->setText(txtChartTitleCI->text());
    chart.lblTitleXAxisCO->setText(txtTitleXAxisCI->text());
    chart.lblTitleYAxisCO->setText(txtTitleYAxisCI->text());
    // The result can be dropped, since DrawChart has already reported a failure to the user.
    DrawChart();
}

// Reads the extents and class bounds as they stand in the boxes and draws the chart with them.
bool frmChartInfo::DrawChart() {
    modChart::ChartDrawing drawing;
    drawing.input = PathOf(*txtInputFileCI);
    // Pairs a box with the place its number goes to and the words that name it in a message. The
    // pointers lead into drawing, which is declared first and so outlives the list.
    struct Number {
        QLineEdit* box;
        double* value;
        std::string name;
    };
    std::vector<Number> numbers = {{txtLowLongDataRangeCI, &drawing.xmin, "minimum longitude"},
                                   {txtHighLongDataRangeCI, &drawing.xmax, "maximum longitude"},
                                   {txtLowLatDataRangeCI, &drawing.ymin, "minimum latitude"},
                                   {txtHighLatDataRangeCI, &drawing.ymax, "maximum latitude"}};
    for (int k = 0; k < 5; ++k) {
        // For k = 2 the names become "low value of range 3" and "high value of range 3", matching
        // the numbering of the rows on screen from 1.
        const std::string range = " value of range " + std::to_string(k + 1);
        numbers.push_back({txtLowDataRangeCI[k], &drawing.ranges[k].low, "low" + range});
        numbers.push_back({txtHighDataRangeCI[k], &drawing.ranges[k].high, "high" + range});
    }
    // The first box without a number ends the reading with a message that quotes its text, so
    // nothing is drawn from a half-filled drawing.
    for (const Number& number : numbers) {
        const std::optional<double> read = forms::ReadNumber(*number.box);
        if (!read)
            return ReportFailure("The " + number.name + " \"" + number.box->text().toStdString() +
                                 "\" is not a number.");
        *number.value = *read;
    }
    const modChart::Outcome drawn = forms::Form<frmChartOutput>().DrawChart(drawing, ProgressMaximum(ChartRowCount));
    // ReportFailure returns false, so a failed drawing shows its message and gives false, while a
    // successful one skips it.
    return drawn.ok || ReportFailure(drawn.message);
}

void frmChartInfo::cmdRefreshCI_Click() { modCommon::RefreshForm(*this); }

void frmChartInfo::cmdCancelCI_Click() {
    // Any answer other than Yes leaves the window and its contents as they are.
    if (forms::MsgBox("Do you want to close the window?", forms::Buttons::YesNo, forms::Icon::Question,
                      "Exit Form") == forms::Answer::Yes)
        forms::UnloadLater(*this);
}

void frmChartInfo::lblRangeCI_Click(int k) {
    modCommon::ShowAndCenter<frmChartColor>();
    // The index is set after the palette is shown, because the constructor of frmChartColor sets
    // it to 0; in the other order the OK of a new palette would find no class. The value runs from
    // 1 to 5.
    modChart::SelectedRangeIndex = static_cast<int16_t>(k);
}
