/*
 * Asks which combine type the yield data comes from and hands the answer to the cleaning run
 * before the main cleaning window is shown. The constructor builds the controls and wires the two
 * buttons. Go Next refuses to proceed until a type is checked, then writes both flags into the run
 * state reached through frmCleanYieldData, closes this window and shows that one. Cancel asks for
 * confirmation first and leaves the run state as it was.
 */
#include "corvanel/cleaning/frmCleanYieldDataMed.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QVBoxLayout>

#include "corvanel/cleaning/frmCleanYieldData.h"
#include "corvanel/cleaning/modCleanYieldData.h"
#include "corvanel/cleaning/modCleaningForms.h"
#include "corvanel/common/modCommon.h"
#include "platform/forms/forms.h"

using forms::Named;

frmCleanYieldDataMed::frmCleanYieldDataMed() {
    setWindowTitle("Information Clean Yield Monitor Data");
    optAgLeader = Named(new QRadioButton("Ag Leader"), "optAgLeader");
    optJohnDeere = Named(new QRadioButton("John Deere"), "optJohnDeere");
    cmdGoNextCYMD = Named(new QPushButton("Go Next"), "cmdGoNextCYMD");
    cmdCancelCYMD = Named(new QPushButton("Cancel"), "cmdCancelCYMD");

    QLabel* banner = modCleaningForms::Banner("Clean Yield Monitor Data");
    auto* picture1 = new QLabel;
    picture1->setPixmap(style()->standardIcon(QStyle::SP_FileDialogDetailedView).pixmap(48, 48));
    auto* picture2 = new QLabel;
    picture2->setPixmap(style()->standardIcon(QStyle::SP_DriveHDIcon).pixmap(48, 48));

    // Both radio buttons become children of this box, and Qt lets radio buttons that share a
    // parent exclude each other, so at most one is checked. Neither starts checked, which is why
    // Go Next has to test for a missing choice.
    auto* combine = new QGroupBox("COMBINE TYPE");
    auto* combineLayout = new QVBoxLayout(combine);
    combineLayout->addWidget(optAgLeader);
    combineLayout->addWidget(new QLabel("(Adv. File Format)"));
    combineLayout->addWidget(optJohnDeere);

    auto* notes = new QGridLayout;
    notes->addWidget(new QLabel("Input File Format   : "), 0, 0);
    notes->addWidget(new QLabel("Text File (*.txt)"), 0, 1);
    notes->addWidget(new QLabel("Output File Format : "), 1, 0);
    notes->addWidget(new QLabel("Comma Delimited (*.csv)"), 1, 1);
    notes->addWidget(new QLabel("Excel File (*.xls)"), 2, 1);
    // Column 2 holds no label; its stretch takes the spare width, so the two text columns stay
    // together at the left.
    notes->setColumnStretch(2, 1);

    auto* layout = new QGridLayout(this);
    layout->addWidget(picture1, 0, 0);
    layout->addWidget(banner, 0, 1, Qt::AlignCenter);
    layout->addWidget(picture2, 0, 2);
    layout->addWidget(combine, 1, 0, 1, 3);
    layout->addLayout(notes, 2, 0, 1, 3);
    layout->addWidget(cmdGoNextCYMD, 3, 1);
    layout->addWidget(cmdCancelCYMD, 3, 2);
    // A taller window keeps the rows together; the room goes below them.
    layout->setRowStretch(4, 1);

    connect(cmdGoNextCYMD, &QPushButton::clicked, this, [this] { cmdGoNextCYMD_Click(); });
    connect(cmdCancelCYMD, &QPushButton::clicked, this, [this] {
        if (forms::MsgBox("Do you want to close the window?", forms::Buttons::YesNo, forms::Icon::Question,
                          "Exit Form") == forms::Answer::Yes)
            close();
    });
    forms::SetEscapeButton(*this, *cmdCancelCYMD);
}

void frmCleanYieldDataMed::cmdGoNextCYMD_Click() {
    if (!optAgLeader->isChecked() && !optJohnDeere->isChecked()) {
        forms::MsgBox("Please select combine type", forms::Buttons::OK, forms::Icon::Information, "Error Message");
        return;
    }
    // The combine chosen becomes the cleaning run's; a cleaning window still open takes it too.
    modCleanYieldData::RunState& run = forms::Form<frmCleanYieldData>().Run();
    // Both flags are written, not just the chosen one, so an earlier choice of the other combine
    // does not linger in the run.
    run.IsAgLeader = optAgLeader->isChecked();
    run.IsJohnDeere = optJohnDeere->isChecked();
    close();
    modCommon::ShowAndCenter<frmCleanYieldData>();
}

