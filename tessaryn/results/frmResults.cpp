/*
 * Shows the results of a model run in a dialog with three tabs of text grids, one with a coloured
 * field map and one for choosing what to print. The constructor builds and connects the widgets,
 * Initialize loads the map layers and fills the combos, lists and grids from the workspace state,
 * and ShowResults runs the dialog and tells whether a new scenario was asked for. A change in
 * either map combo computes new cell colours and refreshes the map, whose draw callback paints
 * them together with the legend. Initialize must succeed before the window is shown, and closing
 * drops the layers, so each showing uses a new window.
 */
#include "tessaryn/results/frmResults.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QShowEvent>
#include <QStyle>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QVBoxLayout>
#include <cmath>
#include <map>
#include <unordered_map>

#include "platform/forms/forms.h"
#include "platform/map/MapWidget.h"
#include "platform/map/MapWidgetDraw.h"
#include "tessaryn/common/modProgramEnd.h"
#include "tessaryn/storage/modScenario.h"
#include "tessaryn/workspace/modProgramFolder.h"
#include "tessaryn/workspace/modWorkspace.h"

using forms::Named;

namespace {

// Lengths given in twips, shown at the screen's logical resolution.
int TwipsX(const QWidget* widget, int twips) { return static_cast<int>(std::lround(twips * widget->logicalDpiX() / 1440.0)); }
// A twip is 1/1440 inch: at 96 dots per inch 1215 twips are 81 pixels and 375 twips are 25.
int TwipsY(const QWidget* widget, int twips) { return static_cast<int>(std::lround(twips * widget->logicalDpiY() / 1440.0)); }

QFont BoldFont(const QWidget* widget, double points) {
    QFont font = widget->font();
    font.setPointSizeF(points);
    font.setBold(true);
    return font;
}

QPushButton* Button(const char* text, QWidget* parent, const char* name) {
    auto* button = Named(new QPushButton(text, parent), name);
    // Buttons in a QDialog are auto-default, so Enter could press one of them by accident; this
    // turns that off.
    button->setAutoDefault(false);
    button->setMinimumSize(TwipsX(button, 1215), TwipsY(button, 375));
    return button;
}

QLabel* Label(const char* text, QWidget* parent, const char* name) { return Named(new QLabel(text, parent), name); }

QCheckBox* Check(const char* text, QWidget* parent, const char* name) {
    auto* box = Named(new QCheckBox(text, parent), name);
    // The tables start ticked, so printing is possible before anything is chosen.
    box->setChecked(true);
    return box;
}

// The item belongs to the list from its construction, so setting its flags and state can raise
// itemChanged. Initialize blocks the list's signals while it adds items.
void AddCheckItem(QListWidget* list, const std::string& text, bool checked) {
    auto* item = new QListWidgetItem(QString::fromStdString(text), list);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsSelectable);
    item->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
}

Qt::Alignment AlignmentOf(modResultTables::Alignment alignment, const std::string& text) {
    switch (alignment) {
        case modResultTables::Alignment::Centre: return Qt::AlignCenter;
        case modResultTables::Alignment::LeftCentre: return Qt::AlignLeft | Qt::AlignVCenter;
        case modResultTables::Alignment::General: break;
    }
    // A general column decides cell by cell: text that reads as a number goes right, anything else
    // left, so a heading and the figures under it can differ.
    return (forms::ParseNumber(text) ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter;
}

// The grid keeps each cell's text as given (line breaks as CR LF) beside the text it shows.
QString ShownText(const std::string& text) {
    QString shown = QString::fromStdString(text);
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return shown;
}

// Breaks a heading into lines that fit the width, at blanks only: the grid makes each column as
// wide as its widest word.
QString WrappedToWidth(const QString& text, const QFontMetrics& metrics, int width) {
    // Line breaks already in the text are kept, and each paragraph is wrapped on its own. If the
    // width holds ten equal characters, "Weed Free Yield" becomes "Weed Free" and "Yield".
    QStringList lines;
    for (const QString& paragraph : text.split(QChar('\n'))) {
        QString line;
        for (const QString& word : paragraph.split(QChar(' '), Qt::SkipEmptyParts)) {
            const QString longer = line.isEmpty() ? word : line + ' ' + word;
            // A word wider than the width is taken when the line is empty, so it stands whole on a
            // line of its own and no empty line comes before it.
            if (line.isEmpty() || metrics.horizontalAdvance(longer) <= width) {
                line = longer;
                continue;
            }
            lines << line;
            line = word;
        }
        lines << line;
    }
    return lines.join(QChar('\n'));
}

int WidestWord(const QString& text, const QFontMetrics& metrics) {
    int widest = 0;
    // simplified turns line breaks and runs of blanks into single blanks, so the words on both
    // sides of a break are measured apart. An empty text gives 0.
    for (const QString& word : text.simplified().split(QChar(' '), Qt::SkipEmptyParts))
        widest = std::max(widest, metrics.horizontalAdvance(word));
    return widest;
}

int LineCount(const QString& text) { return static_cast<int>(text.count(QChar('\n'))) + 1; }

// What the legend box reaches from its frame's top left corner: its texts' ends and its squares.
map::Rectangle LegendReach(const QPainter& painter, const modResultMap::MapLegend& legend, const map::TextSymbol& text) {
    // In map units y grows upwards, so the bottom is the smallest y. A text is centred on its
    // point and reaches half its height below it.
    double right = legend.Frame.Left(), bottom = legend.Frame.Top();
    auto reach = [&](const modResultMap::LegendText& t) {
        right = std::max(right, t.At.x + map::TextWidth(painter, t.Text, text));
        bottom = std::min(bottom, t.At.y - legend.TextHeight / 2);
    };
    for (const modResultMap::LegendText& title : legend.Titles) reach(title);
    for (const modResultMap::LegendClass& entry : legend.Classes) {
        reach(entry.Label);
        right = std::max(right, entry.Square.Right());
        bottom = std::min(bottom, entry.Square.Bottom());
    }
    return map::Rectangle(legend.Frame.Left(), legend.Frame.Top(), right, bottom);
}

}  // namespace

// The table widget has no item for the corner where its two headers meet, so a label laid over
// that place shows the table's cell (0, 0).
ResultGrid::ResultGrid(QWidget* parent) : QTableWidget(parent), corner_(new QLabel(this)) {
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setCornerButtonEnabled(false);
    for (QHeaderView* header : {horizontalHeader(), verticalHeader()}) {
        // Fill works out all sizes itself, and fixed sections keep the user from dragging them.
        header->setSectionResizeMode(QHeaderView::Fixed);
        header->setHighlightSections(false);
    }
    verticalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    corner_->setObjectName("Corner");
    corner_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    corner_->setMargin(3);
    corner_->setAutoFillBackground(true);
    corner_->setBackgroundRole(QPalette::Button);
    corner_->hide();
}

// With headings the table's row 0 and column 0 become the Qt headers and the rest become cells: a
// table of 5 by 4 gives 4 rows and 3 columns, and its cell (2, 1) is item (1, 0). A table that has
// only fixed rows or only fixed columns is shown as plain cells. The steps build on each other:
// the texts give the column widths, the widths the line breaks, and those the heights.
void ResultGrid::Fill(const modResultTables::ResultTable& table) {
    // Kept because Item and TextMatrix need FixedRows and FixedCols to turn a table position into
    // a header or a cell.
    table_ = table;
    clear();
    const bool headings = table.FixedRows > 0 && table.FixedCols > 0;
    const int first = headings ? 1 : 0;
    setRowCount(std::max(0, table.Rows() - first));
    setColumnCount(std::max(0, table.Cols() - first));
    horizontalHeader()->setVisible(headings);
    verticalHeader()->setVisible(headings);
    corner_->setVisible(headings);

    QFont font = this->font();
    font.setBold(table.Bold);
    // The headers and the corner do not take the grid's font by themselves here, and all parts
    // must share the font that the widths are measured with below.
    for (QWidget* part : std::initializer_list<QWidget*>{this, horizontalHeader(), verticalHeader(), corner_})
        part->setFont(font);

    for (int r = 0; r < table.Rows(); ++r)
        for (int c = 0; c < table.Cols(); ++c) {
            const std::string& text = table.TextMatrix(r, c);
            if (headings && r == 0 && c == 0) {
                corner_->setText(ShownText(text));
                // The corner has no item to hold data, so its exact text is a property, which
                // TextMatrix reads.
                corner_->setProperty("exactText", QString::fromStdString(text));
                continue;
            }
            auto* item = new QTableWidgetItem(ShownText(text));
            // The shown text of a heading is rewritten when it is wrapped below; the user role
            // keeps the text as given.
            item->setData(Qt::UserRole, QString::fromStdString(text));
            item->setTextAlignment(AlignmentOf(table.ColumnAlignments[static_cast<size_t>(c)], text));
            if (headings && r == 0)
                setHorizontalHeaderItem(c - 1, item);
            else if (headings && c == 0)
                setVerticalHeaderItem(r - 1, item);
            else
                setItem(r - first, c - first, item);
        }

    // Every column is at least as wide as its widest word, so that its texts break between words
    // only: headings here, cells through the grid's word wrap.
    const QFontMetrics metrics(font);
    // The corner label shares the heading column, so the larger of its margin and the header's
    // counts for both.
    const int headingMargin = std::max(style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, horizontalHeader()),
                                       corner_->margin());
    // Qt insets the text of an item by the focus frame margin and one more pixel on each side.
    const int cellMargin = style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 1;
    setWordWrap(true);
    std::map<int, int> alike;  // by laid-out width: columns laid out alike stay alike
    for (int c = 0; c < table.Cols(); ++c) {
        const int laidOut = table.ColumnWidths[static_cast<size_t>(c)];
        // The first column of a laid-out width starts the entry with that width in pixels, and
        // later columns of the same width get the same entry. A long word in one of them therefore
        // widens them all, which is why the widths are applied in a second loop, after every
        // column is measured.
        int& widest = alike.try_emplace(laidOut, TwipsX(this, laidOut)).first->second;
        for (int r = 0; r < table.Rows(); ++r) {
            const int margin = headings && (r == 0 || c == 0) ? headingMargin : cellMargin;
            widest = std::max(widest, WidestWord(ShownText(table.TextMatrix(r, c)), metrics) + 2 * margin);
        }
    }
    int width = 2 * frameWidth();
    for (int c = 0; c < table.Cols(); ++c) {
        const int given = alike[table.ColumnWidths[static_cast<size_t>(c)]];
        if (headings && c == 0)
            verticalHeader()->setFixedWidth(given);
        else
            setColumnWidth(c - first, given);
        width += given;
    }
    // Remembered so that the grid ends up with the larger of this and the laid-out width,
    // whichever of Fill and SetLaidOutSize is called first.
    widthNeeded_ = width;
    setFixedWidth(std::max(laidOut_.width(), widthNeeded_));

    if (headings) {
        // Headings wider than their column take as many lines as they need.
        int lines = 1;
        for (int c = 0; c < columnCount(); ++c) {
            QTableWidgetItem* heading = horizontalHeaderItem(c);
            // Wrapping reads the column width, so it has to come after the loop that sets the
            // widths. Both margins come off, because the text only has the room between them.
            heading->setText(WrappedToWidth(heading->text(), metrics, columnWidth(c) - 2 * headingMargin));
            lines = std::max(lines, LineCount(heading->text()));
        }
        const int labelWidth = verticalHeader()->width() - 2 * headingMargin;
        for (int r = 0; r < rowCount(); ++r) {
            QTableWidgetItem* label = verticalHeaderItem(r);
            label->setText(WrappedToWidth(label->text(), metrics, labelWidth));
        }
        corner_->setText(WrappedToWidth(corner_->text(), metrics, labelWidth));
        // The corner stands in the heading row, so its lines count towards that row's height as
        // well.
        lines = std::max(lines, LineCount(corner_->text()));
        // Three lines of 15 pixels with a margin of 4 need 53 pixels; a smaller need falls back to
        // the table's own heading height.
        headingHeight_ = std::max(TwipsY(this, table.HeadingRowHeight), lines * metrics.height() + 2 * headingMargin);
        horizontalHeader()->setFixedHeight(headingHeight_);
    } else {
        headingHeight_ = 0;
    }
    // Only now are the column widths final, and with them the word wrap that decides the row
    // heights. The loop after it raises rows that came out lower than the least height.
    resizeRowsToContents();
    for (int r = 0; r < rowCount(); ++r) setRowHeight(r, std::max(rowHeight(r), TwipsY(this, table.LeastRowHeight)));
    // The first call puts the corner label over the new header sizes, the second tells the
    // surrounding layout that the size hint has changed.
    updateGeometries();
    updateGeometry();
}

// The width is fixed, but the height is only a minimum, so the layout may give the grid more room
// for its rows.
void ResultGrid::SetLaidOutSize(int widthTwips, int heightTwips) {
    laidOut_ = QSize(TwipsX(this, widthTwips), TwipsY(this, heightTwips));
    setFixedWidth(std::max(laidOut_.width(), widthNeeded_));
    setMinimumHeight(laidOut_.height());
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    updateGeometry();
}

// The laid-out size, taller when the rows need more room.
QSize ResultGrid::sizeHint() const {
    // The length of the vertical header is the sum of the row heights, so the hint asks for enough
    // height to show every row without scrolling.
    const int content = 2 * frameWidth() + verticalHeader()->length() + headingHeight_;
    return QSize(std::max(laidOut_.width(), widthNeeded_), std::max(laidOut_.height(), content));
}

// The rows are left out here: in a low window the grid shrinks to its laid-out height and scrolls.
QSize ResultGrid::minimumSizeHint() const { return {std::max(laidOut_.width(), widthNeeded_), laidOut_.height()}; }

// Takes positions of the filled table, not of the Qt grid. The corner (0, 0) has no item and gives
// null, so a caller has to handle it apart, as TextMatrix does.
QTableWidgetItem* ResultGrid::Item(int row, int col) const {
    if (table_.FixedRows == 0 || table_.FixedCols == 0) return item(row, col);
    if (row == 0) return horizontalHeaderItem(col - 1);
    if (col == 0) return verticalHeaderItem(row - 1);
    return item(row - 1, col - 1);
}

// Gives the text as the table held it, with CR LF and without the breaks that wrapping added. A
// position outside the table or without an item gives an empty text.
std::string ResultGrid::TextMatrix(int row, int col) const {
    if (row < 0 || row >= Rows() || col < 0 || col >= Cols()) return {};
    if (table_.FixedRows > 0 && table_.FixedCols > 0 && row == 0 && col == 0)
        return corner_->property("exactText").toString().toStdString();
    const QTableWidgetItem* cell = Item(row, col);
    return cell ? cell->data(Qt::UserRole).toString().toStdString() : std::string();
}

// 0 stands for a position without an item, which includes the corner.
int ResultGrid::CellAlignment(int row, int col) const {
    const QTableWidgetItem* cell = Item(row, col);
    return cell ? cell->textAlignment() : 0;
}

// Qt calls this when the headers change size, so the corner label follows them; raise keeps it
// above the widgets it covers.
void ResultGrid::updateGeometries() {
    QTableWidget::updateGeometries();
    corner_->setGeometry(frameWidth(), frameWidth(), verticalHeader()->width(), horizontalHeader()->height());
    corner_->raise();
}

// Members are initialised in the order of their declaration, so each frame must be declared before
// the widgets that take it as parent, such as SelectFrame before its labels and combos.
frmResults::frmResults(const modWorkspace::WorkspaceState& state, QWidget* owner)
    : QDialog(owner),
      ResultsTab(Named(new QTabWidget(this), "ResultsTab")),
      ResultsGrid(Named(new ResultGrid(this), "ResultsGrid")),
      LblTactictable_strategy(Label("Strategy", this, "LblTactictable_strategy")),
      LblTacticTable_tactics(Label("Tactics", this, "LblTacticTable_tactics")),
      PtacticGrid(Named(new ResultGrid(this), "PtacticGrid")),
      StrategiesGrid(Named(new ResultGrid(this), "StrategiesGrid")),
      WeedGrid(Named(new ResultGrid(this), "WeedGrid")),
      PrintMapCommand(Button("Print Map", this, "PrintMapCommand")),
      CopyCommand(Button("Copy Map", this, "CopyCommand")),
      SelectFrame(Named(new QGroupBox("Select Map", this), "SelectFrame")),
      Label1(Label("Strategy :", SelectFrame, "Label1")),
      StrategyMapCombo(Named(new QComboBox(SelectFrame), "StrategyMapCombo")),
      Label2(Label("Map :", SelectFrame, "Label2")),
      TypeMapCombo(Named(new QComboBox(SelectFrame), "TypeMapCombo")),
      MapFrame(Named(new QGroupBox(this), "MapFrame")),
      MapResults(Named(new map::MapWidget(MapFrame), "MapResults")),
      Frame1(Named(new QGroupBox("Select Items to Print", this), "Frame1")),
      Label7(Label("Maps by Strategies", Frame1, "Label7")),
      Label6(Label("Results Tables", Frame1, "Label6")),
      SummaryCheck(Check("Summary", Frame1, "SummaryCheck")),
      ManagementCheck(Check("Management", Frame1, "ManagementCheck")),
      WeedEscapesCheck(Check("Weed Escapes", Frame1, "WeedEscapesCheck")),
      Label3(Label("Strategy", Frame1, "Label3")),
      ListStrategies(Named(new QListWidget(Frame1), "ListStrategies")),
      Label4(Label("Maps", Frame1, "Label4")),
      ListMaps(Named(new QListWidget(Frame1), "ListMaps")),
      PrintCommand(Button("&Print", this, "PrintCommand")),
      CommandFrame(Named(new QGroupBox(this), "CommandFrame")),
      QuitCommand(Button("&Quit", CommandFrame, "QuitCommand")),
      NewCommand(Button("&New Scenario", CommandFrame, "NewCommand")),
      Workspace_(state) {
    setObjectName("frmResults");
    setWindowTitle("Results");
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::WindowMinMaxButtonsHint);
    LayOut();

    // The map widget works on the window's own layers through this pointer, so the destructor has
    // to take it back.
    MapResults->SetMap(&mapLayers_);
    MapResults->SetAfterLayerDraw([this](int index, QPainter& painter) {
        // The callback runs for a layer index each time; testing for the highest one paints the
        // colours and the legend once per drawing.
        if (index == mapLayers_.LayerCount() - 1) DrawResultMap(painter);
    });

    // These signals also fire while the combos are being filled, so Initialize blocks them and
    // calls ShowSelectedMap once itself.
    connect(StrategyMapCombo, &QComboBox::currentIndexChanged, this, [this] { ShowSelectedMap(); });
    connect(TypeMapCombo, &QComboBox::currentIndexChanged, this, [this] { ShowSelectedMap(); });
    for (QListWidget* list : {ListStrategies, ListMaps})
        connect(list, &QListWidget::itemChanged, this, [this] { UpdatePrintButtons(); });
    for (QCheckBox* box : {SummaryCheck, ManagementCheck, WeedEscapesCheck})
        connect(box, &QCheckBox::stateChanged, this, [this] { UpdatePrintButtons(); });
    connect(PrintCommand, &QPushButton::clicked, this, [this] { PrintCommand_Click(); });
    connect(PrintMapCommand, &QPushButton::clicked, this, [this] { PrintMapCommand_Click(); });
    connect(CopyCommand, &QPushButton::clicked, this, [this] { CopyCommand_Click(); });
    connect(NewCommand, &QPushButton::clicked, this, [this] { NewCommand_Click(); });
    connect(QuitCommand, &QPushButton::clicked, this, [this] { QuitCommand_Click(); });
    Form_Load();
}

frmResults::~frmResults() {
    // Child widgets are deleted after the members of this class, so the map widget would otherwise
    // outlive the layers it points to.
    MapResults->SetMap(nullptr);
    ClearMapLayers();
}

void frmResults::LayOut() {
    for (QWidget* bold : std::initializer_list<QWidget*>{LblTactictable_strategy, LblTacticTable_tactics, PrintCommand,
                                                         NewCommand})
        bold->setFont(BoldFont(this, 8.25));
    Label7->setFont(BoldFont(this, 9.75));
    PrintCommand->setMinimumHeight(TwipsY(this, 735));
    NewCommand->setMinimumWidth(TwipsX(this, 1455));

    // The grids keep their laid-out width and at least their height; the map grows with the
    // window.
    ResultsGrid->SetLaidOutSize(8895, 3855);
    PtacticGrid->SetLaidOutSize(8895, 1830);
    StrategiesGrid->SetLaidOutSize(8895, 6135);
    WeedGrid->SetLaidOutSize(8895, 6135);

    // The pages are made without a parent: addTab hands them to ResultsTab, and each layout moves
    // the widgets added to it from the dialog into its page.
    auto* summary = new QWidget;
    auto* summaryLayout = new QVBoxLayout(summary);
    summaryLayout->addWidget(ResultsGrid);
    auto* tacticLabels = new QHBoxLayout;
    tacticLabels->addSpacing(TwipsX(this, 120));
    LblTactictable_strategy->setFixedWidth(TwipsX(this, 2160));
    tacticLabels->addWidget(LblTactictable_strategy);
    tacticLabels->addWidget(LblTacticTable_tactics);
    tacticLabels->addStretch();
    summaryLayout->addLayout(tacticLabels);
    summaryLayout->addWidget(PtacticGrid);
    // The stretch takes the spare height, which keeps the grids together at the top of the page.
    summaryLayout->addStretch();

    auto* management = new QWidget;
    auto* managementLayout = new QVBoxLayout(management);
    managementLayout->addWidget(StrategiesGrid);
    managementLayout->addStretch();

    auto* escapes = new QWidget;
    auto* escapesLayout = new QVBoxLayout(escapes);
    escapesLayout->addWidget(WeedGrid);
    escapesLayout->addStretch();

    auto* maps = new QWidget;
    auto* mapsLayout = new QVBoxLayout(maps);
    auto* mapButtons = new QVBoxLayout;
    mapButtons->addWidget(PrintMapCommand);
    mapButtons->addWidget(CopyCommand);
    mapButtons->addStretch();
    auto* selectors = new QGridLayout(SelectFrame);
    for (QComboBox* combo : {StrategyMapCombo, TypeMapCombo}) combo->setMinimumWidth(TwipsX(this, 3135));
    Label1->setBuddy(StrategyMapCombo);
    Label2->setBuddy(TypeMapCombo);
    selectors->addWidget(Label1, 0, 0);
    selectors->addWidget(StrategyMapCombo, 0, 1);
    selectors->addWidget(Label2, 1, 0);
    selectors->addWidget(TypeMapCombo, 1, 1);
    auto* mapTop = new QHBoxLayout;
    mapTop->addSpacing(TwipsX(this, 480));
    mapTop->addLayout(mapButtons);
    mapTop->addSpacing(TwipsX(this, 465));
    mapTop->addWidget(SelectFrame);
    mapTop->addStretch();
    auto* mapFrameLayout = new QVBoxLayout(MapFrame);
    mapFrameLayout->setContentsMargins(TwipsX(this, 100), TwipsY(this, 100), TwipsX(this, 100), TwipsY(this, 100));
    // Without a minimum the map can shrink with the window; the size set next is only where it
    // starts.
    MapResults->setMinimumSize(0, 0);
    MapResults->resize(TwipsX(this, 9015), TwipsY(this, 4575));
    mapFrameLayout->addWidget(MapResults);
    mapsLayout->addLayout(mapTop);
    // The stretch factor gives the map frame all the height the buttons and selectors do not need.
    mapsLayout->addWidget(MapFrame, 1);

    auto* print = new QWidget;
    auto* printLayout = new QVBoxLayout(print);
    auto* tables = new QVBoxLayout;
    tables->addWidget(Label6);
    for (QCheckBox* box : {SummaryCheck, ManagementCheck, WeedEscapesCheck}) tables->addWidget(box);
    tables->addStretch();
    ListStrategies->setMinimumSize(TwipsX(this, 2685), TwipsY(this, 1635));
    ListMaps->setMinimumSize(TwipsX(this, 3015), TwipsY(this, 2985));
    auto* choices = new QGridLayout(Frame1);
    choices->addWidget(Label7, 0, 1, 1, 2, Qt::AlignHCenter);
    choices->addLayout(tables, 1, 0, 2, 1);
    choices->addWidget(Label3, 1, 1);
    choices->addWidget(Label4, 1, 2);
    choices->addWidget(ListStrategies, 2, 1, Qt::AlignTop);
    choices->addWidget(ListMaps, 2, 2);
    choices->setColumnMinimumWidth(0, TwipsX(this, 2000));
    choices->setHorizontalSpacing(TwipsX(this, 300));
    auto* printButton = new QHBoxLayout;
    printButton->addStretch();
    printButton->addWidget(PrintCommand);
    printButton->addStretch();
    printLayout->addWidget(Frame1);
    printLayout->addSpacing(TwipsY(this, 200));
    printLayout->addLayout(printButton);
    printLayout->addStretch();

    ResultsTab->addTab(summary, "Summary");
    ResultsTab->addTab(management, "Management");
    ResultsTab->addTab(escapes, "Weed Escapes");
    ResultsTab->addTab(maps, "Maps");
    ResultsTab->addTab(print, "Print");

    auto* commands = new QHBoxLayout(CommandFrame);
    // Spare width is shared 2 : 3 : 2, so of 70 pixels 20 lie left of the buttons, 30 between them
    // and 20 to the right.
    commands->addStretch(2);
    commands->addWidget(QuitCommand);
    commands->addStretch(3);
    commands->addWidget(NewCommand);
    commands->addStretch(2);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(ResultsTab, 1);
    layout->addWidget(CommandFrame);
    resize(TwipsX(this, 9405), TwipsY(this, 7695));
}

// The laid-out size, larger when the fonts in use need more room.
void frmResults::FitToContent() { resize(size().expandedTo(sizeHint())); }

void frmResults::Form_Load() {
    // The legend's texts are fitted to its lines: DrawMapLegend gives them the height of a
    // legend square in map units, so they scale with the map on screen, in copies and on paper.
    // Each starts at its point, vertically centred on it.
    LegendTextSymbol.Color = 0;
    LegendTextSymbol.Size = 3;
    LegendTextSymbol.Horizontal = map::HorizontalAlignment::Left;
    LegendTextSymbol.Vertical = map::VerticalAlignment::Center;
    // Starting values only: the drawing methods work on copies of this symbol and set the colour
    // and the outline for each use.
    CellFillSymbol.SymbolType = map::SymbolTypes::Fill;
    CellFillSymbol.Style = map::FillStyles::Solid;
    CellFillSymbol.Color = 32768;
    CellFillSymbol.OutlineColor = 0;
    CellFillSymbol.Size = 1;
    UpdatePrintButtons();
}

void frmResults::ClearMapLayers() {
    while (mapLayers_.LayerCount() > 0) mapLayers_.RemoveLayer(0);
    // The records and colours were taken from the layers just removed and must go with them. With
    // no colours DrawResultMap draws nothing.
    GridLayerRecords = {};
    FieldLayerRecords = {};
    shown_ = {};
}

// Returns an empty text on success, or the load message of the first layer that fails, after
// removing those already added. The map thus has all of its layers or none, which ShowSelectedMap
// tests by their count.
std::string frmResults::AddMapLayers() {
    struct LayerSpec {
        const char* file;
        int width;
        uint32_t color;
    };
    const bool units = Workspace_.LoadedScenario.HasMgtUnits;
    namespace set = modScenario::WorkingSet;
    // The order of this list decides the layer indexes used by the other methods, so an entry
    // cannot be moved or left out alone. Without management units the field file takes the place
    // of the unit file, which keeps the count and the indexes the same.
    const LayerSpec layers[] = {{set::Field, 2, 0},   {set::Field, 4, 0}, {set::Weed, 4, 32768},
                                {set::Sprayer, 1, 0}, {units ? set::Unit : set::Field, 4, 0}, {set::Grid, 2, 0}};
    for (const LayerSpec& spec : layers) {
        map::LayerOutcome loaded = map::Layer::Load(modProgramFolder::ShapeFolder() / spec.file);
        if (!loaded.layer) {
            ClearMapLayers();
            return loaded.message;
        }
        loaded.layer->name = spec.file;
        loaded.layer->symbol = map::Symbol{map::SymbolTypes::Fill, map::FillStyles::Transparent, spec.width, 0, true,
                                           spec.color};
        // Every layer starts hidden; ShowSelectedMap turns on the ones that the chosen strategy
        // needs.
        loaded.layer->visible = false;
        mapLayers_.AddLayer(loaded.layer);
    }
    return {};
}

// Returns an empty text when the window is ready to be shown, otherwise the reason, with the map
// layers removed again. The layers come first, because the extent and the first map need them.
std::string frmResults::Initialize() {
    ClearMapLayers();
    MapResults->SetMousePointer(map::MapWidget::MousePointer::Arrow);
    if (std::string failure = AddMapLayers(); !failure.empty()) return failure;
    // The view is derived from the sprayer layer, the same layer whose extent places the legend.
    const map::Rectangle extent = modResultMap::MapExtent(mapLayers_.LayerAt(LayerSprayer).Extent());
    MapResults->SetExtent(extent);
    MapResults->SetFullExtent(extent);

    shownStrategies_ = modResultMap::ShownStrategies(Workspace_);
    if (shownStrategies_.empty()) {
        ClearMapLayers();
        return "None of the model's strategies can be shown with these results.";
    }
    mapTypes_ = modResultMap::ResultMapTypes(Workspace_);
    {
        // Adding the first item to an empty combo already changes its current index, so without
        // the blockers ShowSelectedMap would run on half-filled combos, and the list signals would
        // update the print buttons for each item.
        const QSignalBlocker typeBlocker(TypeMapCombo), strategyBlocker(StrategyMapCombo);
        const QSignalBlocker mapsBlocker(ListMaps), strategiesBlocker(ListStrategies);
        TypeMapCombo->clear();
        ListMaps->clear();
        for (size_t i = 0; i < mapTypes_.size(); ++i) {
            TypeMapCombo->addItem(QString::fromStdString(mapTypes_[i].Item), static_cast<int>(i));
            // Only the first map is ticked, and below no strategy is, so the list of maps stays
            // disabled until the user ticks a strategy.
            AddCheckItem(ListMaps, mapTypes_[i].Item, i == 0);
        }
        TypeMapCombo->setCurrentIndex(0);
        StrategyMapCombo->clear();
        ListStrategies->clear();
        for (const modResultMap::ShownStrategy& strategy : shownStrategies_) {
            // The item carries the index into DecisionTypeList rather than its own place in the
            // combo, since the shown strategies need not be all of that list.
            StrategyMapCombo->addItem(QString::fromStdString(strategy.TypeName), int(strategy.DecisionIndex));
            AddCheckItem(ListStrategies, strategy.TypeName, false);
        }
        StrategyMapCombo->setCurrentIndex(0);
    }
    // Stands in for the signals blocked above, so the first strategy and map are ready when the
    // window appears.
    ShowSelectedMap();
    ResultsTab->setCurrentIndex(0);

    const modResultTables::ResultTables tables = modResultTables::FillResultTables(Workspace_, shownStrategies_);
    SummaryRowLabels = tables.SummaryRowLabels;
    ResultsGrid->Fill(tables.ResultsGrid);
    PtacticGrid->Fill(tables.PtacticGrid);
    StrategiesGrid->Fill(tables.StrategiesGrid);
    WeedGrid->Fill(tables.WeedGrid);
    // Comes after the grids are filled, because their size hints depend on the widths and rows
    // found there.
    FitToContent();
    UpdatePrintButtons();
    return {};
}

frmResults::Closing frmResults::ShowResults() {
    // Only NewCommand_Click sets this flag, so closing the window in another way, such as by its
    // frame, gives Closed.
    newScenario_ = false;
    forms::ShowModal(*this);
    return newScenario_ ? Closing::NewScenario : Closing::Closed;
}

void frmResults::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // A spontaneous show comes from the window system, for example on restoring a minimised
    // window, and must not move a window the user has placed.
    if (!event->spontaneous()) forms::CentreWindow(*this, parentWidget());
}

// Closing a shown dialog by its frame or by close ends here too, through reject, so the layers are
// dropped in those cases as well.
void frmResults::done(int result) {
    ClearMapLayers();
    QDialog::done(result);
}

// Computes everything the draw callback needs for the chosen strategy and map type, and only then
// asks for a redraw. It does nothing while a combo has no selection.
void frmResults::ShowSelectedMap() {
    if (StrategyMapCombo->currentIndex() < 0 || TypeMapCombo->currentIndex() < 0) return;
    // This is the full number of layers AddMapLayers makes. After a failed load or a closed window
    // there are none, and the indexes used below would not exist.
    if (mapLayers_.LayerCount() != LayerFieldB + 2) return;
    setCursor(Qt::WaitCursor);
    MapResults->SetMousePointer(map::MapWidget::MousePointer::Wait);
    // Lets the wait cursor appear before the computing below keeps the window busy.
    forms::DoEvents();

    const modWorkspace::WorkspaceState& s = Workspace_;
    const int decision = StrategyMapCombo->currentData().toInt();
    // An index outside the list gives an empty code instead of a read past its end.
    ShownStrategyCode = decision >= 0 && static_cast<size_t>(decision) < s.DecisionTypeList.size()
                            ? s.DecisionTypeList[static_cast<size_t>(decision)].TypeId
                            : std::string();
    // All layers go off first, so none stays visible from the strategy shown before. The grid
    // layer is not turned on again: its cells are painted by DrawResultMap from their records.
    for (int i = 0; i < mapLayers_.LayerCount(); ++i) mapLayers_.LayerAt(i).visible = false;
    const modResultMap::ShownLayers layers = modResultMap::LayersShown(ShownStrategyCode);
    mapLayers_.LayerAt(LayerFieldB).visible = layers.FieldB;
    mapLayers_.LayerAt(LayerWeed).visible = layers.Weed;
    mapLayers_.LayerAt(LayerSprayer).visible = layers.Sprayer;
    mapLayers_.LayerAt(LayerUnit).visible = layers.Unit;

    // Every colour is ready before the map is drawn again, so no drawing meets a part of them.
    GridLayerRecords = mapLayers_.LayerAt(LayerGrid).Records();
    FieldLayerRecords = mapLayers_.LayerAt(LayerFieldB).Records();
    // The item data is the index into mapTypes_, and one outside it falls back to an empty map
    // type in the next statement.
    const size_t type = static_cast<size_t>(TypeMapCombo->currentData().toInt());
    shown_ = modResultMap::ComputeCellColors(Workspace_, ShownStrategyCode, type < mapTypes_.size() ? mapTypes_[type] : modResultMap::ResultMapType{},
                                             GridLayerRecords);
    mapLayers_.Refresh();

    unsetCursor();
    MapResults->SetMousePointer(map::MapWidget::MousePointer::Arrow);
    forms::DoEvents();
}

// Colors is one flat list read through next. If no patch strategy is shown, its first entry
// colours the whole field and the cells start at the second; otherwise the cells start at the
// first. ComputeCellColors and this method must agree on that order.
void frmResults::DrawResultMap(QPainter& painter) {
    const std::vector<uint32_t>& colors = shown_.Colors;
    if (colors.empty()) return;
    // The legend is painted first, so cells drawn afterwards lie over it wherever the two meet.
    DrawMapLegend(painter);

    map::Symbol cell = CellFillSymbol;
    cell.Outline = false;
    size_t next = 0;
    if (!shown_.PatchStrategyShown) {
        map::RecordSet field = FieldLayerRecords;
        field.MoveFirst();
        const map::Value shape = field.FieldValue("Shape");
        cell.Color = colors[next++];
        if (const auto* held = std::get_if<map::ShapePtr>(&shape); held && *held) map::DrawShape(painter, **held, cell);
    }
    // Cells of one colour are drawn together; grid cells do not overlap.
    std::unordered_map<uint32_t, std::vector<int>> byColor;
    const std::vector<int>& records = GridLayerRecords.Records();
    // Stops at the end of the shorter list, so a cell without a colour is not drawn. Cells of
    // colours A, B, A become two groups, and each group needs a single draw call.
    for (size_t i = 0; i < records.size() && next < colors.size(); ++i, ++next) byColor[colors[next]].push_back(records[i]);
    for (auto& [color, cells] : byColor) {
        cell.Color = color;
        map::DrawRecords(painter, map::RecordSet(GridLayerRecords.Data(), std::move(cells)), cell);
    }
}

void frmResults::DrawMapLegend(QPainter& painter) {
    // The layout is made once at scale 1 to measure how far the legend reaches, and again at the
    // scale found from that. Both must use the same titles and units, or the measured size would
    // not fit what is drawn.
    auto layout = [&](double scale) {
        return modResultMap::LayoutMapLegend(Workspace_, mapLayers_.LayerAt(LayerSprayer).Extent(),
                                             StrategyMapCombo->currentText().toStdString(),
                                             TypeMapCombo->currentText().toStdString(), shown_.LegendUnitText,
                                             shown_.LegendMapName, scale);
    };
    // Texts fitted to a small map are enlarged to the window's font size where the map has room.
    double scale = 1;
    // The vertical scale of the transform is the number of device pixels per map unit. It can be
    // negative, because y on the map and on the device run in opposite directions, hence the
    // absolute value.
    const double unit = std::abs(painter.worldTransform().m22());
    const QRectF shown = painter.clipBoundingRect();
    // Without a usable scale, device or visible area there is nothing to measure against, and the
    // legend keeps scale 1.
    if (unit > 0 && painter.device() && !shown.isEmpty()) {
        const modResultMap::MapLegend fitted = layout(1);
        map::TextSymbol text = LegendTextSymbol;
        text.Height = fitted.TextHeight;
        // Turns the window's font size into map units: 9 points at 96 dots per inch are 12 pixels,
        // and at half a pixel per map unit that is a text height of 24 units.
        const double least = QFontInfo(font()).pointSizeF() * painter.device()->logicalDpiY() / 72 / unit;
        scale = modResultMap::LegendScale(fitted, LegendReach(painter, fitted, text), least,
                                          map::Rectangle(shown.left(), shown.top(), shown.right(), shown.bottom()));
    }
    const modResultMap::MapLegend legend = layout(scale);
    map::TextSymbol text = LegendTextSymbol;
    text.Height = legend.TextHeight;
    shownLegend_.emplace(legend);
    map::Symbol square = CellFillSymbol;
    // Legend squares have an outline, unlike the map cells, so a pale class can still be told from
    // the background.
    square.Outline = true;
    for (const modResultMap::LegendText& title : legend.Titles) map::DrawText(painter, title.Text, title.At, text);
    for (const modResultMap::LegendClass& entry : legend.Classes) {
        map::DrawText(painter, entry.Label.Text, entry.Label.At, text);
        square.Color = entry.Color;
        map::DrawShape(painter, entry.Square, square);
    }
}

// Maps count for printing only together with a strategy. With all tables unticked and one map
// ticked, the print button stays off until a strategy is ticked too; a ticked table is enough by
// itself.
void frmResults::UpdatePrintButtons() {
    const bool strategy = AnyCheckedItem(ListStrategies);
    ListMaps->setEnabled(strategy);
    const bool mapChosen = strategy && AnyCheckedItem(ListMaps);
    const bool table = SummaryCheck->checkState() != Qt::Unchecked || ManagementCheck->checkState() != Qt::Unchecked ||
                       WeedEscapesCheck->checkState() != Qt::Unchecked;
    PrintCommand->setEnabled(table || mapChosen);
}

bool frmResults::AnyCheckedItem(const QListWidget* list) {
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->checkState() == Qt::Checked) return true;
    return false;
}

void frmResults::CopyCommand_Click() { MapResults->CopyToClipboard(); }

void frmResults::NewCommand_Click() {
    // Set before closing, because ShowResults reads the flag as soon as the modal loop ends.
    newScenario_ = true;
    close();
}

void frmResults::QuitCommand_Click() { modProgramEnd::EndProgram(); }

// Builds and fills the window before it is shown, so a failure comes back as a text and no dialog
// appears. On failure the window is dropped, and ShowModal then returns false.
std::string ScenarioResultsWindow::Initialize() {
    window_ = std::make_unique<frmResults>(state_);
    std::string failure = window_->Initialize();
    if (!failure.empty()) window_.reset();
    return failure;
}

bool ScenarioResultsWindow::ShowModal(QWidget& owner) {
    if (!window_) return false;
    // Setting a parent without flags would turn the dialog into a plain child widget inside the
    // owner; passing its own flags keeps it a window.
    window_->setParent(&owner, window_->windowFlags());
    const bool newScenario = window_->ShowResults() == frmResults::Closing::NewScenario;
    // Closing has removed the map layers, so this window cannot be shown again; the next showing
    // needs a new call of Initialize.
    window_.reset();
    return newScenario;
}
