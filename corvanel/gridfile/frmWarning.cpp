/*
 * Builds a small notice window and passes the user on to the next one. The constructor does nearly
 * all the work: it makes the labels, an HTML sample table and the OK button, then stacks them in
 * one vertical layout that hands them to the window. Nothing is read or checked here, so the
 * formats and limits shown are fixed texts. Pressing OK closes the notice and opens
 * frmMakeSummaryFileMain.
 */
#include "corvanel/gridfile/frmWarning.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include "corvanel/common/modCommon.h"
#include "corvanel/gridfile/frmMakeSummaryFileMain.h"
#include "corvanel/gridfile/GridWindowHelpers.h"
#include "platform/forms/forms.h"

namespace {

// A null colour leaves the text in the palette's own colour. The label starts without a parent and
// gets one through the layout installed on the window.
QLabel* NamedLabel(const char* name, const QString& text, bool bold, const char* colour = nullptr) {
    auto* label = forms::Named(new QLabel(text), name);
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
        // The array holds five values a row but the heading has six columns: the dotted cell added
        // after index 3 stands under the ". . ." heading, so 42.72 lands under Zn.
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
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    // The object name in the selector keeps the background rule to the window itself, while the *
    // rule sets the font for its child widgets too. Renaming the object would lose the background.
    setStyleSheet("QWidget#frmWarning { background: palette(window); } * { font-family: Verdana; font-size: 8pt; }");

    auto* picture = new QLabel;
    picture->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(GridWindowHelpers::Px(885)));
    Label1 = NamedLabel("Label1", "Please clean yield data before making grid file.", true);
    Label1->setWordWrap(true);
    auto* top = new QHBoxLayout;
    top->addWidget(picture, 0, Qt::AlignTop);
    top->addWidget(Label1, 1);

    auto* formats = new QGridLayout;
    formats->setVerticalSpacing(0);
    formats->addWidget(NamedLabel("Label55", "Input File Format   : ", true), 0, 0);
    formats->addWidget(NamedLabel("Label57", "Microsoft Excel Workbook (*.xls)", false), 0, 1);
    formats->addWidget(NamedLabel("Label56", "Output File Format : ", true), 2, 0);
    formats->addWidget(NamedLabel("Label58", "Comma Delimited (*.csv)", false), 2, 1);
    formats->addWidget(NamedLabel("Label8", "dBASE (*.dbf)", false), 3, 1);
    formats->addWidget(NamedLabel("Label7", "Microsoft Excel Workbook (*.xls)", false), 4, 1);
    // Row 1 holds no widget; with the vertical spacing at 0, its minimum height is what separates
    // the input format from the output formats.
    formats->setRowMinimumHeight(1, GridWindowHelpers::Px(120));

    Label2 = NamedLabel("Label2", "EXPECTED INPUT DATA FILE ARRANGEMENT:", true);
    auto* table = forms::Named(new QLabel(ExampleTable()), "ExampleTable");
    table->setAlignment(Qt::AlignTop);

    Label12 = NamedLabel("Label12", "*** NOTE:", true, "#000080");
    Label9 = NamedLabel("Label9", "Maximum Z column for one particular file : ", true, "#000080");
    // This text repeats modGridFile::MaxZColumns by hand, so a change of that limit has to be made
    // here too.
    Label11 = NamedLabel("Label11", "10", true, "#000080");
    auto* note = new QHBoxLayout;
    note->addWidget(Label9);
    note->addWidget(Label11);
    note->addStretch();

    cmdOK = forms::Named(new QPushButton("OK"), "cmdOK");
    cmdOK->setStyleSheet("font-weight: bold;");
    cmdOK->setMinimumWidth(GridWindowHelpers::Px(1095));
    connect(cmdOK, &QPushButton::clicked, this, &frmWarning::cmdOK_Click);
    forms::SetEscapeButton(*this, *cmdOK);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(formats);
    layout->addWidget(Label2);
    layout->addWidget(table);
    layout->addWidget(Label12, 0, Qt::AlignLeft);
    layout->addLayout(note);
    layout->addWidget(cmdOK, 0, Qt::AlignHCenter);
    layout->addStretch();
    // The old width; the height is what the texts need, so no gap opens above the note.
    resize(GridWindowHelpers::Px(5430), sizeHint().height());
}

// Closing the window by its title bar does not pass through here, so that way does not open the
// chooser.
void frmWarning::cmdOK_Click() {
    close();
    modCommon::ShowAndCenter<frmMakeSummaryFileMain>();
}
