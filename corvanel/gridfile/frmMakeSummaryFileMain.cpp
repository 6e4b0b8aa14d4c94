/*
 * Shows the first window of the grid-file wizard, with a drawing, notes on the file formats and a
 * choice between two ways on. The constructor builds it from FileFormatNotes and ChoiceFrame, and
 * checks an option once ChoiceFrame has made it. GridDrawing takes the question label as its child
 * and places it at each resize, while its painting goes on underneath. Go Next reads the choice,
 * closes this window and opens the one chosen; Cancel asks first.
 */
#include "corvanel/gridfile/frmMakeSummaryFileMain.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <algorithm>

#include "corvanel/common/modCommon.h"
#include "corvanel/gridfile/frmMakeSummaryFileNo.h"
#include "corvanel/gridfile/frmMakeSummaryFileYes.h"
#include "corvanel/gridfile/GridWindowHelpers.h"
#include "platform/forms/forms.h"

namespace {

// The drawing that explains the wizard: three example point files on a 4 x 4 grid of numbered
// cells, arrows to the make-grid step, and the resulting grid with one averaged value per cell.
class GridDrawing : public QWidget {
public:
    // The question lies over the drawing's lower right part, where the drawing leaves it room.
    explicit GridDrawing(QLabel* question) : question_(question) {
        setMinimumSize(kSize);
        // The label becomes a child of the drawing but joins no layout, so nothing but resizeEvent
        // gives it a place and size.
        question_->setParent(this);
        question_->setWordWrap(true);
    }

protected:
    void resizeEvent(QResizeEvent*) override {
        const QPoint at = Origin() + QPoint(296, 272);
        // The question gets the width its text asks for, at most what is left to the right edge,
        // but at least 273. In a drawing 649 wide the left edge is at 296 and 353 remain: a hint
        // of 400 gives 353, one of 200 gives 273. The height then follows from the wrapped text.
        const int width = std::max(273, std::min(question_->sizeHint().width(), this->width() - at.x()));
        question_->setGeometry(at.x(), at.y(), width, question_->heightForWidth(width));
    }

    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), Qt::white);
        p.setRenderHint(QPainter::Antialiasing);
        // The white ground is filled before this shift so that it covers the whole widget; the
        // coordinates below count from the corner of the centred drawing.
        p.translate(Origin());
        const int cell = 22;
        auto grid = [&](int x, int y) {
            p.setPen(Qt::gray);
            for (int i = 0; i < 4; ++i)
                for (int j = 0; j < 4; ++j) {
                    p.drawRect(x + i * cell, y + j * cell, cell, cell);
                    // `i` is the column and `j` the row, so numbers run along each row: i = 2, j =
                    // 1 is cell 7.
                    p.drawText(QRect(x + i * cell + 2, y + j * cell + 1, cell, cell), QString::number(j * 4 + i + 1));
                }
        };
        const struct {
            const char* caption;
            QColor colour;
            int points;
        } inputs[] = {{"Yield monitor data", QColor(0, 128, 0), 48},
                      {"Soil lab. test data", QColor(192, 0, 0), 5},
                      {"Soil lab. test and EC data", QColor(0, 0, 192), 7}};
        for (int f = 0; f < 3; ++f) {
            const int x = 30 + f * 210, y = 30;
            grid(x, y);
            // The dots are scattered by arithmetic instead of chance, so each repaint puts them in
            // the same places. k = 3 gives 111 % 78 = 33 and 159 % 78 = 3, a dot at x + 38, y + 8.
            // The offsets run from 5 to 82, which with the radius of 2.5 stays inside the grid's
            // 88 pixels.
            p.setPen(inputs[f].colour);
            p.setBrush(inputs[f].colour);
            for (int k = 0; k < inputs[f].points; ++k)
                p.drawEllipse(QPointF(x + 5 + (k * 37 % 78), y + 5 + (k * 53 % 78)), 2.5, 2.5);
            // A brush left set would fill the cells of the next grid with this one's colour.
            p.setBrush(Qt::NoBrush);
            p.setPen(Qt::black);
            p.drawText(QRect(x - 50, y + 4 * cell + 4, 4 * cell + 100, 16), Qt::AlignCenter, inputs[f].caption);
            // Each line starts below the middle of its caption, at x = 74, 284 or 494 and y = 140,
            // and all meet at 324, 175, just above the text of the make-grid step.
            p.drawLine(x + 2 * cell, y + 4 * cell + 22, 324, 175);
        }
        p.drawText(QRect(170, 178, 320, 32), Qt::AlignCenter | Qt::TextWordWrap,
                   "Run make grid step to make grid (summary) data file");
        // Four cells of 40 take the grid from x = 120 to 280, which ends it left of the question
        // at 296.
        const int gx = 120, gy = 230, big = 40;
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j) {
                p.setPen(Qt::black);
                p.drawRect(gx + i * big, gy + j * big, big, big);
                // The colour goes by row: purple in the first and third, green in the second and
                // fourth.
                p.setBrush(j % 2 ? QColor(0, 128, 0) : QColor(128, 0, 128));
                p.drawEllipse(QPointF(gx + i * big + big / 2.0, gy + j * big + big / 2.0), 3, 3);
                p.setBrush(Qt::NoBrush);
            }
        p.drawText(QRect(gx, gy + 4 * big + 4, 4 * big, 16), Qt::AlignCenter, "Grid: 100 ft by 100 ft");
        p.drawText(QRect(330, 240, 300, 60), Qt::TextWordWrap,
                   "Legend: green dots yield data, red dots soil test data, blue dots EC data.");
    }

private:
    // The drawing is made for 649 x 454 pixels and stays centred in a larger place.
    static constexpr QSize kSize{649, 454};
    // resizeEvent and paintEvent both start from this point, which keeps the question in its gap:
    // a widget of 849 x 554 gives 100, 50.
    QPoint Origin() const { return QPoint((width() - kSize.width()) / 2, (height() - kSize.height()) / 2); }

    // This is the form's Label1; as a child of the drawing it is deleted with it.
    QLabel* question_;
};

}  // namespace

frmMakeSummaryFileMain::frmMakeSummaryFileMain() {
    setObjectName("frmMakeSummaryFileMain");
    setWindowTitle("Make Grid File");
    GridWindowHelpers::ApplyGridWindowLook(*this);
    // The rule is added to the text ApplyGridWindowLook has just set, as setStyleSheet alone would
    // drop the font rules. Label2 keeps its grey ground because a widget's own sheet goes before
    // its window's.
    setStyleSheet(styleSheet() + " QLabel { background: palette(base); }");

    Label2 = forms::Named(new QLabel("Make Grid File"), "Label2");
    Label2->setAlignment(Qt::AlignCenter);
    Label2->setStyleSheet("font-size: 12pt; font-weight: bold; color: white; background: #808080; padding: 2px 60px;");
    Label1 = forms::Named(new QLabel("Do you already have any summary file?"), "Label1");
    Label1->setStyleSheet("font-weight: bold;");
    auto* drawing = new GridDrawing(Label1);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Label2, 0, Qt::AlignHCenter);
    layout->addWidget(drawing, 1);
    auto* bottom = new QHBoxLayout;
    bottom->addLayout(FileFormatNotes());
    bottom->addStretch();
    bottom->addWidget(ChoiceFrame());
    auto* buttons = new QVBoxLayout;
    cmdGoNextMSFM = forms::Named(new QPushButton("Go Next"), "cmdGoNextMSFM");
    cmdCancelMSF = forms::Named(new QPushButton("Cancel"), "cmdCancelMSF");
    for (QPushButton* b : {cmdGoNextMSFM, cmdCancelMSF}) {
        b->setStyleSheet("font-weight: bold;");
        b->setMinimumWidth(GridWindowHelpers::Px(1575));
        buttons->addWidget(b);
    }
    buttons->addStretch();
    bottom->addLayout(buttons);
    layout->addLayout(bottom);
    // This is 664 x 574 pixels.
    resize(GridWindowHelpers::Px(9960), GridWindowHelpers::Px(8610));

    connect(cmdGoNextMSFM, &QPushButton::clicked, this, &frmMakeSummaryFileMain::cmdGoNextMSFM_Click);
    connect(cmdCancelMSF, &QPushButton::clicked, this, &frmMakeSummaryFileMain::cmdCancelMSF_Click);
    forms::SetEscapeButton(*this, *cmdCancelMSF);
    // One option is checked from the start, so Go Next finds a choice even if the user touches
    // nothing. It has to follow ChoiceFrame, which creates the button.
    optNoMSFM->setChecked(true);
}

// "Input File Format" and "Output File Format" with the formats beside them.
QGridLayout* frmMakeSummaryFileMain::FileFormatNotes() {
    // Headings stand in column 0 and formats in column 1. Rows 2 and 3 have no heading because
    // they carry on the output formats begun in row 1.
    const struct {
        const char* name;
        const char* text;
        int row, column;
        bool bold;
    } notes[] = {{"Label55", "Input File Format   : ", 0, 0, true},
                 {"Label57", "MS Excel File (*.xls)", 0, 1, false},
                 {"Label56", "Output File Format : ", 1, 0, true},
                 {"Label58", "MS Excel File (*.xls)", 1, 1, false},
                 {"Label3", "DBF-IV File (*.dbf)", 2, 1, false},
                 {"Label5", "Comma Delimited (*.csv)", 3, 1, false}};
    auto* grid = new QGridLayout;
    grid->setVerticalSpacing(0);
    for (const auto& n : notes) {
        QLabel* label = forms::Named(new QLabel(n.text), n.name);
        if (n.bold) label->setStyleSheet("font-weight: bold;");
        grid->addWidget(label, n.row, n.column);
    }
    return grid;
}

// The frame with the two roads: a new grid file, or records added to an old one.
QGroupBox* frmMakeSummaryFileMain::ChoiceFrame() {
    auto* frame = new QGroupBox("Selection of Making Grid File");
    auto* column = new QVBoxLayout(frame);
    optNoMSFM = forms::Named(new QRadioButton("Make grid file from scratch"), "optNoMSFM");
    optYesMSFM = forms::Named(new QRadioButton("Add records with old grid file"), "optYesMSFM");
    // The group makes the options exclude each other; it neither places nor owns them, and is
    // itself owned by the window.
    auto* group = new QButtonGroup(this);
    for (QRadioButton* option : {optNoMSFM, optYesMSFM}) {
        option->setStyleSheet("font-weight: normal;");
        group->addButton(option);
        column->addWidget(option);
    }
    return frame;
}

void frmMakeSummaryFileMain::cmdGoNextMSFM_Click() {
    // The choice is read before the window closes, and nothing of this window is used afterwards,
    // so the next one opens whatever closing does to this one.
    const bool append = optYesMSFM->isChecked();
    close();
    if (append)
        modCommon::ShowAndCenter<frmMakeSummaryFileYes>();
    else
        modCommon::ShowAndCenter<frmMakeSummaryFileNo>();
}

void frmMakeSummaryFileMain::cmdCancelMSF_Click() { GridWindowHelpers::CancelWindow(*this); }
