/*
 * Builds and runs the modal start-up window with a heading, two read-only texts and a Continue
 * button. The constructor makes the controls, lays them out and ends by calling Form_Load, so the
 * window is complete before it is first shown. The window reports back through ContinuePressed
 * alone, which the caller reads after the modal loop has ended. The static makers take the parent
 * as an argument, so another window can build the same heading and rules.
 */
#include "tessaryn/shell/frmIntro.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTextEdit>
#include <QVBoxLayout>

#include "platform/forms/forms.h"
#include "tessaryn/workspace/modProgramFolder.h"
#include "tessaryn/workspace/modWorkspace.h"

using forms::Named;

namespace {

const QColor kDarkGreen(0, 64, 0);

// The parent owns the box. Read-only still lets the user select, copy and scroll the text.
QTextEdit* RichTextBox(QWidget* parent, const char* name) {
    auto* box = Named(new QTextEdit(parent), name);
    box->setReadOnly(true);
    return box;
}

}  // namespace

// The three build numbers fill the places in turn: 2, 5 and 1 give "v 2.5.1".
QString frmIntro::VersionText() {
    return QString("v %1.%2.%3").arg(TESSARYN_VERSION_MAJOR).arg(TESSARYN_VERSION_MINOR).arg(TESSARYN_VERSION_PATCH);
}

QLabel* frmIntro::MakeTitle(QWidget* parent) {
    auto* title = Named(new QLabel("Tessaryn", parent), "TitleLabel");
    QFont font("DejaVu Serif");
    font.setPointSize(34);
    font.setBold(true);
    font.setItalic(true);
    title->setFont(font);
    QPalette palette = title->palette();
    palette.setColor(QPalette::WindowText, kDarkGreen);
    title->setPalette(palette);
    return title;
}

// The size is relative to the label's own font, so a 9 point default gives 11 points. The colour
// goes in through the palette, since WindowText is the role in which a QLabel draws its text.
QLabel* frmIntro::MakeSubtitle(QWidget* parent, bool bold) {
    auto* subtitle = Named(new QLabel("Site-specific weed management for the fields you farm", parent), "Label5");
    QFont font = subtitle->font();
    font.setPointSize(font.pointSize() + 2);
    font.setItalic(true);
    font.setBold(bold);
    subtitle->setFont(font);
    QPalette palette = subtitle->palette();
    palette.setColor(QPalette::WindowText, kDarkGreen);
    subtitle->setPalette(palette);
    subtitle->setFrameShape(QFrame::Box);
    subtitle->setMargin(6);
    return subtitle;
}

// The returned layout has no parent yet: the caller must add it to a layout of its own, which then
// takes ownership. The stretch of 1 on the title column pushes the version to the right edge.
QLayout* frmIntro::MakeHeading(QLabel* title, QLabel* subtitle, QLabel* version) {
    version->setAlignment(Qt::AlignRight | Qt::AlignTop);
    auto* heading = new QVBoxLayout;
    heading->addWidget(title);
    heading->addWidget(subtitle, 0, Qt::AlignLeft);
    auto* top = new QHBoxLayout;
    top->addLayout(heading, 1);
    top->addWidget(version, 0, Qt::AlignTop);
    return top;
}

QFrame* frmIntro::MakeRule(QWidget* parent, const char* name) {
    auto* line = Named(new QFrame(parent), name);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}

frmIntro::frmIntro(QWidget* owner)
    : QDialog(owner),
      TitleLabel(MakeTitle(this)),
      Label5(MakeSubtitle(this, false)),
      VersionLabel(Named(new QLabel("v", this), "VersionLabel")),
      ProjectLeadersRichTextBox(RichTextBox(this, "ProjectLeadersRichTextBox")),
      HerbicideRichTextBox(RichTextBox(this, "HerbicideRichTextBox")),
      Line1(MakeRule(this, "Line1")),
      OKButton(Named(new QPushButton("&Continue", this), "OKButton")) {
    setObjectName("frmIntro");
    setWindowTitle("Tessaryn - Introduction");
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);

    ProjectLeadersRichTextBox->setFixedSize(220, 320);
    HerbicideRichTextBox->setFixedSize(460, 320);
    OKButton->setDefault(true);
    OKButton->setMinimumWidth(110);
    // Read-only text boxes can also take the focus, and they are created before the button.
    forms::SetFirstFocus(*this, {OKButton});

    auto* texts = new QHBoxLayout;
    texts->addWidget(ProjectLeadersRichTextBox);
    texts->addWidget(HerbicideRichTextBox, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(OKButton);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 12, 16, 12);
    layout->addLayout(MakeHeading(TitleLabel, Label5, VersionLabel));
    layout->addSpacing(8);
    layout->addLayout(texts, 1);
    layout->addWidget(Line1);
    layout->addLayout(buttons);
    // The window takes the size the layout asks for and cannot be resized, so the fixed sizes of
    // the two text boxes decide how large it is.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(OKButton, &QPushButton::clicked, this, [this] { OKButton_Click(); });
    Form_Load();
}

void frmIntro::Form_Load() {
    // Each step runs whatever became of the one before; a text that cannot be read leaves its
    // box empty.
    VersionLabel->setText(VersionText());
    const std::filesystem::path folder = modProgramFolder::ProgramFolder();
    forms::LoadRichText(*HerbicideRichTextBox, folder / "Herbicide.rtf");
    forms::LoadRichText(*ProjectLeadersRichTextBox, folder / "ProjectLeaders.rtf");
    ContinuePressed = false;
}

// The flag is set before closing. Closing by the title bar does not come through here and leaves
// it false, which the caller takes as leaving the program.
void frmIntro::OKButton_Click() {
    ContinuePressed = true;
    close();
}

void frmIntro::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    forms::CentreWindow(*this);
}

void frmIntro::keyPressEvent(QKeyEvent* event) {
    // The window has no cancel button: Esc does nothing.
    if (event->key() == Qt::Key_Escape) return;
    // Other keys keep the dialog's usual handling, such as Enter pressing the default button.
    QDialog::keyPressEvent(event);
}
