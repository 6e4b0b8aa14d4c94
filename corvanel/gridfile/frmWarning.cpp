#include "corvanel/gridfile/frmWarning.h"

#include <QLabel>
#include <QPushButton>
#include <QStyle>

#include "corvanel/gridfile/frmMakeSummaryFileMain.h"
#include "corvanel/gridfile/modGridWindow.h"
#include "corvanel/shell/modCommon.h"
#include "platform/forms/forms.h"

using modGridWindow::Px;

namespace {

QLabel* AddLabel(QWidget* parent, const char* name, const QString& text, int left, int top, int width, int height,
                 bool bold, const char* colour = nullptr) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setGeometry(Px(left), Px(top), Px(width), Px(height));
    label->setWordWrap(height > 300);
    QString style = "background: palette(base);";
    if (bold) style += " font-weight: bold;";
    if (colour) style += QString(" color: %1;").arg(colour);
    label->setStyleSheet(style);
    return label;
}

// The example of the expected input layout: heading row, three rows of values and the rows left
// out between them shown by dotted strokes.
QString ExampleTable() {
    const char* rows[][5] = {{"-96.6562", "44.2250", "50.00", "150.00", "42.72"},
                             {"-96.6562", "44.2527", "50.00", "250.00", "76.20"},
                             {":", ":", ":", ":", ":"},
                             {"-96.6578", "44.2291", "50.00", "1650.0", "502.93"}};
    QString html = "<table border='1' cellspacing='0' cellpadding='3' width='100%' style='border-style: solid'>"
                   "<tr><th>Longitude</th><th>Latitude</th><th>Z1</th><th>Z2</th><th>. . .</th><th>Zn</th></tr>";
    for (const auto& row : rows) {
        html += "<tr>";
        for (int c = 0; c < 5; ++c) {
            html += QString("<td align='center'>%1</td>").arg(row[c]);
            if (c == 3) html += "<td align='center'>. . .</td>";
        }
        html += "</tr>";
    }
    return html + "</table>";
}

}  // namespace

frmWarning::frmWarning() {
    setObjectName("frmWarning");
    setWindowTitle("Warning Message !!!");
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
    setFixedSize(Px(5430), Px(6210));
    setStyleSheet("QWidget#frmWarning { background: palette(window); } * { font-family: Verdana; font-size: 8pt; }");

    auto* picture = new QLabel(this);
    picture->setGeometry(Px(120), 0, Px(975), Px(885));
    picture->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(Px(885)));
    picture->setScaledContents(true);

    Label1 = AddLabel(this, "Label1", "Please clean yield data before making grid file.", 1200, 0, 4095, 615, true);
    AddLabel(this, "Label55", "Input File Format   : ", 120, 960, 2200, 255, true);
    AddLabel(this, "Label57", "Microsoft Excel Workbook (*.xls)", 2400, 960, 2880, 255, false);
    AddLabel(this, "Label56", "Output File Format : ", 120, 1320, 2200, 255, true);
    AddLabel(this, "Label58", "Comma Delimited (*.csv)", 2400, 1320, 2880, 255, false);
    AddLabel(this, "Label8", "dBASE (*.dbf)", 2400, 1560, 2880, 255, false);
    AddLabel(this, "Label7", "Microsoft Excel Workbook (*.xls)", 2400, 1800, 2880, 255, false);
    Label2 = AddLabel(this, "Label2", "EXPECTED INPUT DATA FILE ARRANGEMENT:", 120, 2160, 5160, 255, true);

    auto* table = new QLabel(ExampleTable(), this);
    table->setObjectName("ExampleTable");
    table->setGeometry(Px(120), Px(2520), Px(5160), Px(2520));
    table->setAlignment(Qt::AlignTop);

    Label12 = AddLabel(this, "Label12", "*** NOTE:", 120, 5160, 1500, 255, true, "#000080");
    Label9 = AddLabel(this, "Label9", "Maximum Z column for one particular file : ", 120, 5400, 4300, 255, true, "#000080");
    Label11 = AddLabel(this, "Label11", "10", 4440, 5400, 600, 255, true, "#000080");

    cmdOK = new QPushButton("OK", this);
    cmdOK->setObjectName("cmdOK");
    cmdOK->setGeometry(Px(2280), Px(5760), Px(1095), Px(375));
    cmdOK->setStyleSheet("font-weight: bold;");
    connect(cmdOK, &QPushButton::clicked, this, &frmWarning::cmdOK_Click);
}

void frmWarning::cmdOK_Click() {
    close();
    modCommon::ShowAndCenter<frmMakeSummaryFileMain>();
}
