/*
 * Builds the help window: a picture on the left, and a column of text labels with an OK button on
 * the right. The texts are set once, in the constructor, and ScratchFolderLine supplies the one
 * that depends on the running system. OK closes the window.
 */
#include "corvanel/shell/frmHelp.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "corvanel/common/modCommon.h"
#include "corvanel/shell/modPictures.h"
#include "platform/forms/forms.h"

using forms::Named;

namespace {

// An empty path from modCommon::ScratchFolder means that there is no folder to show. Both
// sentences end in a mark that lets Label1, placed right below, carry on the text. The folder is
// asked for when the window is constructed, so a later change does not appear in an open window.
QString ScratchFolderLine() {
    const std::filesystem::path folder = modCommon::ScratchFolder();
    if (folder.empty()) return "The working folder 'scratch' in your home folder could not be created;";
    return "Working files are kept in the folder '" + QString::fromStdString(folder.string()) + "',";
}

}  // namespace

frmHelp::frmHelp()
    : Picture1(Named(new QLabel(this), "Picture1")),
      lblTitle(Named(new QLabel("Corvanel 1.1", this), "lblTitle")),
      lblVersion(Named(new QLabel(ScratchFolderLine(), this), "lblVersion")),
      Label1(Named(new QLabel("which is created when missing (set CORVANEL_SCRATCH to use another).", this),
                   "Label1")),
      lblDisclaimer(Named(new QLabel("Downlaod the manual for Corvanel 1.1 from", this), "lblDisclaimer")),
      Label2(Named(new QLabel("(address of the manual's web page)", this), "Label2")),
      Label3(Named(new QLabel("website.", this), "Label3")),
      lblDescription(Named(new QLabel("(maker's name)", this), "lblDescription")),
      cmdOKAbout(Named(new QPushButton("OK", this), "cmdOKAbout")) {
    setObjectName("frmHelp");
    setWindowTitle("Help Vantrel 1.0.1");
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);

    Picture1->setPixmap(modPictures::ToolbarImage("Help", 48));
    QFont big = lblTitle->font();
    big.setPointSize(20);
    big.setBold(true);
    lblTitle->setFont(big);
    // Lets the user select the folder path with the mouse and copy it.
    lblVersion->setTextInteractionFlags(Qt::TextSelectableByMouse);
    cmdOKAbout->setDefault(true);
    cmdOKAbout->setMinimumWidth(110);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(3);
    texts->addWidget(lblTitle);
    texts->addSpacing(10);
    texts->addWidget(lblVersion);
    texts->addWidget(Label1);
    texts->addSpacing(10);
    texts->addWidget(lblDisclaimer);
    texts->addWidget(Label2);
    texts->addWidget(Label3);
    texts->addSpacing(10);
    texts->addWidget(lblDescription);
    texts->addSpacing(10);
    texts->addWidget(cmdOKAbout, 0, Qt::AlignRight);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(16);
    layout->addWidget(Picture1, 0, Qt::AlignTop);
    layout->addLayout(texts);
    // The labels do not wrap, so a long folder path widens the window, which the user cannot
    // resize.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(cmdOKAbout, &QPushButton::clicked, this, [this] { close(); });
    forms::SetEscapeButton(*this, *cmdOKAbout);
}
