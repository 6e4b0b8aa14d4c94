/*
 * Builds the notice that the clean yield file has more records than the spreadsheet limit it
 * quotes, and tells the user where that file lies. The texts are fixed at construction, the file's
 * path among them; only lblNoOfRecords starts out empty, and the constructor puts no count in it.
 * OK closes the window and changes nothing else.
 */
#include "corvanel/cleaning/frmMsgBoxBigFile.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

#include "corvanel/cleaning/modCleanYieldData.h"
#include "corvanel/common/modCommon.h"
#include "platform/forms/forms.h"

namespace {

// Returns the control under its own type, so a new label or button can be named, styled and stored
// in its member in one expression.
template <class C>
C* Bold(C* control, const char* name) {
    control->setObjectName(name);
    QFont font("Verdana");
    font.setPointSizeF(8.25);
    font.setBold(true);
    control->setFont(font);
    return control;
}

}  // namespace

frmMsgBoxBigFile::frmMsgBoxBigFile() {
    setWindowTitle("Message - Big File");
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    const std::string cleanFile = (modCommon::ScratchFolder() / modCleanYieldData::kCleanYieldFile).string();
    Label3 = Bold(new QLabel("Your clean yield data file contains  "), "Label3");
    lblNoOfRecords = Bold(new QLabel, "lblNoOfRecords");
    lblNoOfRecords->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Room for ten digits, measured after Bold has set the font; measured earlier, the width would
    // be that of the default font. Right alignment keeps a shorter count next to the word
    // "records.".
    lblNoOfRecords->setMinimumWidth(lblNoOfRecords->fontMetrics().horizontalAdvance("0000000000"));
    Label4 = Bold(new QLabel("records."), "Label4");
    Label2 = Bold(new QLabel("MS Excel '00 can not handle more than 65,536 records. "), "Label2");
    Label5 = Bold(new QLabel(QString::fromStdString("Your clean yield data file saved in " + cleanFile)), "Label5");
    Label6 = Bold(new QLabel("Open file in Notepad or any text pad to open your"), "Label6");
    Label7 = Bold(new QLabel("clean yield data file. "), "Label7");
    cmdOKMBF = Bold(new QPushButton("OK"), "cmdOKMBF");
    connect(cmdOKMBF, &QPushButton::clicked, this, [this] { close(); });
    forms::SetEscapeButton(*this, *cmdOKMBF);

    auto* count = new QHBoxLayout;
    count->addWidget(Label3);
    count->addWidget(lblNoOfRecords);
    count->addWidget(Label4);
    count->addStretch();
    auto* layout = new QGridLayout(this);
    layout->addLayout(count, 0, 0, 1, 2);
    layout->addWidget(Label2, 1, 0, 1, 2);
    layout->addWidget(Label5, 2, 0, 1, 2);
    layout->addWidget(Label6, 3, 0);
    layout->addWidget(Label7, 4, 0);
    // The button spans rows 3 and 4, beside the two lines of advice.
    layout->addWidget(cmdOKMBF, 3, 1, 2, 1, Qt::AlignRight | Qt::AlignVCenter);
    layout->setColumnStretch(0, 1);
    // A taller window keeps the lines together; the room goes below them.
    layout->setRowStretch(5, 1);
}
