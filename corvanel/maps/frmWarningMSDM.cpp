/*
 * Shows a note on the grid workbook that the SD map tool expects, then leads on to that tool. The
 * constructor builds the texts and a sample table, with the OK button outside the scrolling part.
 * Pressing OK closes the note and opens frmMakeSDMap; no data passes between the two windows.
 */
#include "corvanel/maps/frmWarningMSDM.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QStyle>
#include <QVBoxLayout>

#include "corvanel/common/modCommon.h"
#include "corvanel/maps/frmMakeSDMap.h"
#include "platform/forms/forms.h"

namespace {

// Makes one centred, bordered cell. The border is drawn by each cell itself, which is why the grid
// around it has no spacing.
QLabel* Cell(QWidget* parent, const QString& text, bool head) {
    auto* cell = new QLabel(text, parent);
    cell->setAlignment(Qt::AlignCenter);
    cell->setStyleSheet(QString("border: 1px solid gray; padding: 2px 4px;") + (head ? " font-weight: bold;" : ""));
    return cell;
}

// The expected arrangement: twelve column heads and three sample rows, the last set apart by a
// dashed row standing for the rows between.
QWidget* ArrangementGrid(QWidget* parent) {
    auto* grid = new QWidget(parent);
    grid->setObjectName("gridArrangement");
    auto* layout = new QGridLayout(grid);
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);
    // Heads and sample rows share one column index, so a column added or moved here needs the same
    // change in each sample row and in the loop's bound.
    const char* const heads[12] = {"Row_No",         "Col_No",          "Longitude",       "Latitude",
                                   "Long\n(feet)",   "Lat\n(feet)",     "Long\n(meter)",   "Lat\n(meter)",
                                   "Yield \n1st Year", "Yield\n2nd Year", "Yield\n- - -", "Yield\nn-th Year"};
    const char* const rows[3][12] = {
        {"1", "1", "-96.6562", "44.2250", "50.00", "150.00", "15.24", "42.72", "39.41", "44.56", "", "33.25"},
        {"1", "2", "-96.6562", "44.2527", "50.00", "250.00", "15.24", "76.20", "38.85", "39.63", "", "31.97"},
        {"40", "22", "-96.6578", "44.2291", "50.00", "1650.0", "15.24", "502.93", "39.45", "39.13", "", "36.20"}};
    for (int c = 0; c < 12; ++c) {
        layout->addWidget(Cell(grid, heads[c], true), 0, c);
        layout->addWidget(Cell(grid, rows[0][c], false), 1, c);
        layout->addWidget(Cell(grid, rows[1][c], false), 2, c);
        // Grid row 3 holds the dashes, so the third sample, rows[2], goes into grid row 4.
        layout->addWidget(Cell(grid, "- - -", false), 3, c);
        layout->addWidget(Cell(grid, rows[2][c], false), 4, c);
    }
    return grid;
}

}  // namespace

frmWarningMSDM::frmWarningMSDM() {
    setObjectName("frmWarningMSDM");
    setWindowTitle("Message !!!");
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);

    auto* picture = new QLabel(this);
    picture->setObjectName("imgWarningMSDM");
    // The icon comes from the current style, so it follows the platform's look.
    picture->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(48, 48));
    picture->setAlignment(Qt::AlignTop);

    auto* text = new QVBoxLayout;
    auto* please = new QLabel("Please clean yield data and make grid file before generating Std. Dev. map.", this);
    please->setObjectName("lblNoteMSDM");
    please->setStyleSheet("font-weight: bold;");
    text->addWidget(please);
    auto* formats = new QLabel(
        "Input File Format   : Microsoft Excel Workbook (*.xls)\nOutput File Format : Comma Delimited (*.csv)", this);
    formats->setObjectName("lblFormatsMSDM");
    text->addWidget(formats);
    auto* expected = new QLabel("EXPECTED INPUT DATA FILE ARRANGEMENT:", this);
    expected->setObjectName("lblArrangementMSDM");
    expected->setStyleSheet("font-weight: bold;");
    text->addWidget(expected);
    text->addWidget(ArrangementGrid(this));

    cmdOK = new QPushButton("OK", this);
    cmdOK->setObjectName("cmdOK");
    // As the default button it answers the Enter key, and Escape is tied to it below.
    cmdOK->setDefault(true);
    connect(cmdOK, &QPushButton::clicked, this, &frmWarningMSDM::cmdOK_Click);
    forms::SetEscapeButton(*this, *cmdOK);

    // The note scrolls where the screen is narrower than its table; OK stays under it.
    auto* note = new QWidget(this);
    auto* top = new QHBoxLayout(note);
    top->addWidget(picture);
    top->addLayout(text, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(forms::ScreenScroller(note));
    layout->addWidget(cmdOK, 0, Qt::AlignHCenter);
    // The size is taken after all parts are in the layout and then fitted to the screen, where
    // ScreenScroller lets the note scroll.
    setFixedSize(sizeHint());
    forms::FitToScreen(*this);
}

// Closes the note before opening the tool, so the two are not on screen together.
void frmWarningMSDM::cmdOK_Click() {
    close();
    modCommon::ShowAndCenter<frmMakeSDMap>();
}
