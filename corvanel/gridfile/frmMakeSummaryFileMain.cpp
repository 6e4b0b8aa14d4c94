#include "corvanel/gridfile/frmMakeSummaryFileMain.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>

#include "corvanel/gridfile/frmMakeSummaryFileNo.h"
#include "corvanel/gridfile/frmMakeSummaryFileYes.h"
#include "corvanel/gridfile/modGridWindow.h"
#include "corvanel/shell/modCommon.h"
#include "platform/forms/forms.h"

using modGridWindow::Px;

namespace {

// The drawing that explains the wizard: three example point files on a 4 x 4 grid of numbered
// cells, arrows to the make-grid step, and the resulting grid with one averaged value per cell.
class GridDrawing : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), Qt::white);
        p.setRenderHint(QPainter::Antialiasing);
        const int cell = 22;
        auto grid = [&](int x, int y) {
            p.setPen(Qt::gray);
            for (int i = 0; i < 4; ++i)
                for (int j = 0; j < 4; ++j) {
                    p.drawRect(x + i * cell, y + j * cell, cell, cell);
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
            p.setPen(inputs[f].colour);
            p.setBrush(inputs[f].colour);
            for (int k = 0; k < inputs[f].points; ++k)
                p.drawEllipse(QPointF(x + 5 + (k * 37 % 78), y + 5 + (k * 53 % 78)), 2.5, 2.5);
            p.setBrush(Qt::NoBrush);
            p.setPen(Qt::black);
            p.drawText(QRect(x - 50, y + 4 * cell + 4, 4 * cell + 100, 16), Qt::AlignCenter, inputs[f].caption);
            p.drawLine(x + 2 * cell, y + 4 * cell + 22, 324, 175);
        }
        p.drawText(QRect(170, 178, 320, 32), Qt::AlignCenter | Qt::TextWordWrap,
                   "Run make grid step to make grid (summary) data file");
        const int gx = 120, gy = 230, big = 40;
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j) {
                p.setPen(Qt::black);
                p.drawRect(gx + i * big, gy + j * big, big, big);
                p.setBrush(j % 2 ? QColor(0, 128, 0) : QColor(128, 0, 128));
                p.drawEllipse(QPointF(gx + i * big + big / 2.0, gy + j * big + big / 2.0), 3, 3);
                p.setBrush(Qt::NoBrush);
            }
        p.drawText(QRect(gx, gy + 4 * big + 4, 4 * big, 16), Qt::AlignCenter, "Grid: 100 ft by 100 ft");
        p.drawText(QRect(330, 240, 300, 60), Qt::TextWordWrap,
                   "Legend: green dots yield data, red dots soil test data, blue dots EC data.");
    }
};

}  // namespace

frmMakeSummaryFileMain::frmMakeSummaryFileMain() {
    setObjectName("frmMakeSummaryFileMain");
    setWindowTitle("Make Grid File");
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
    setFixedSize(Px(9960), Px(8610));
    setStyleSheet("* { font-family: Verdana; font-size: 8pt; } QLabel { background: palette(base); }");

    Label2 = new QLabel("Make Grid File", this);
    Label2->setObjectName("Label2");
    Label2->setGeometry(Px(2520), Px(120), Px(4815), Px(375));
    Label2->setAlignment(Qt::AlignCenter);
    Label2->setStyleSheet("font-size: 12pt; font-weight: bold; color: white; background: #808080;");

    auto* drawing = new GridDrawing(this);
    drawing->setGeometry(Px(120), Px(600), Px(9735), Px(6810));

    Label1 = new QLabel("Do you already have any summary file?", this);
    Label1->setObjectName("Label1");
    Label1->setGeometry(Px(4560), Px(4680), Px(4095), Px(495));
    Label1->setStyleSheet("font-weight: bold;");
    Label1->setWordWrap(true);

    const struct {
        const char* name;
        const char* text;
        int left, top;
        bool bold;
    } notes[] = {{"Label55", "Input File Format   : ", 120, 7440, true},
                 {"Label57", "MS Excel File (*.xls)", 1920, 7440, false},
                 {"Label56", "Output File Format : ", 120, 7800, true},
                 {"Label58", "MS Excel File (*.xls)", 1920, 7800, false},
                 {"Label3", "DBF-IV File (*.dbf)", 1920, 8040, false},
                 {"Label5", "Comma Delimited (*.csv)", 1920, 8280, false}};
    for (const auto& n : notes) {
        auto* label = new QLabel(n.text, this);
        label->setObjectName(n.name);
        label->setGeometry(Px(n.left), Px(n.top), Px(2800), Px(240));
        if (n.bold) label->setStyleSheet("font-weight: bold;");
    }

    auto* frame = new QGroupBox("Selection of Making Grid File", this);
    frame->setGeometry(Px(4920), Px(7440), Px(3135), Px(1095));
    frame->setStyleSheet("QGroupBox { font-weight: bold; }");
    optNoMSFM = new QRadioButton("Make grid file from scratch", frame);
    optNoMSFM->setObjectName("optNoMSFM");
    optNoMSFM->setGeometry(Px(120), Px(240), Px(2900), Px(300));
    optYesMSFM = new QRadioButton("Add records with old grid file", frame);
    optYesMSFM->setObjectName("optYesMSFM");
    optYesMSFM->setGeometry(Px(120), Px(600), Px(2900), Px(300));
    auto* group = new QButtonGroup(this);
    group->addButton(optNoMSFM);
    group->addButton(optYesMSFM);

    cmdGoNextMSFM = new QPushButton("Go Next", this);
    cmdGoNextMSFM->setObjectName("cmdGoNextMSFM");
    cmdGoNextMSFM->setGeometry(Px(8160), Px(7560), Px(1575), Px(375));
    cmdCancelMSF = new QPushButton("Cancel", this);
    cmdCancelMSF->setObjectName("cmdCancelMSF");
    cmdCancelMSF->setGeometry(Px(8160), Px(8040), Px(1575), Px(375));
    for (QPushButton* b : {cmdGoNextMSFM, cmdCancelMSF}) b->setStyleSheet("font-weight: bold;");
    connect(cmdGoNextMSFM, &QPushButton::clicked, this, &frmMakeSummaryFileMain::cmdGoNextMSFM_Click);
    connect(cmdCancelMSF, &QPushButton::clicked, this, &frmMakeSummaryFileMain::cmdCancelMSF_Click);

    optNoMSFM->setChecked(true);
}

void frmMakeSummaryFileMain::cmdGoNextMSFM_Click() {
    const bool append = optYesMSFM->isChecked();
    close();
    if (append)
        modCommon::ShowAndCenter<frmMakeSummaryFileYes>();
    else
        modCommon::ShowAndCenter<frmMakeSummaryFileNo>();
}

void frmMakeSummaryFileMain::cmdCancelMSF_Click() { modGridWindow::CancelWindow(*this); }
