/*
 * Lets a person pick a model and applies each pick to the workspace straight away, rather than on
 * Continue. Filling the list and every later change of position lead to PopCombo_Click, which
 * selects the model, tells the opener through a callback and shows the developers' text. Continue
 * only records that the window was left by that button, which the opener reads from
 * ContinuePressed.
 */
#include "tessaryn/shell/frmSelectDB.h"

#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTextEdit>
#include <QVBoxLayout>

#include "platform/forms/forms.h"
#include "tessaryn/common/ShowOutcome.h"
#include "tessaryn/shell/frmIntro.h"
#include "tessaryn/storage/modDatabase.h"
#include "tessaryn/common/modDatabaseFillers.h"
#include "tessaryn/workspace/modProgramFolder.h"
#include "tessaryn/workspace/modWorkspace.h"

using forms::Named;

// The constructor ends in Form_Load, which can already select a model, so modelSelected may be
// called before the opener has a finished window to refer to. The callback may be empty; the
// workspace must outlive the window.
frmSelectDB::frmSelectDB(modWorkspace::WorkspaceState& state, QWidget* owner, std::function<void()> modelSelected)
    : QDialog(owner),
      TitleLabel(frmIntro::MakeTitle(this)),
      Label5(frmIntro::MakeSubtitle(this, true)),
      VersionLabel(Named(new QLabel("v", this), "VersionLabel")),
      Label1(Named(new QLabel("Crop / Weed Population :", this), "Label1")),
      PopCombo(Named(new QComboBox(this), "PopCombo")),
      Label7(Named(new QLabel("Databases Developed By :", this), "Label7")),
      DevelopersLabel(Named(new QLabel(this), "DevelopersLabel")),
      Line1(frmIntro::MakeRule(this, "Line1")),
      DisclaimerRichTextBox(Named(new QTextEdit(this), "DisclaimerRichTextBox")),
      Line2(frmIntro::MakeRule(this, "Line2")),
      OKButton(Named(new QPushButton("&Continue", this), "OKButton")),
      modelSelected_(std::move(modelSelected)),
      Workspace_(state) {
    setObjectName("frmSelectDB");
    setWindowTitle("Tessaryn - Databases");
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);

    Label1->setBuddy(PopCombo);
    PopCombo->setMinimumWidth(320);
    DevelopersLabel->setWordWrap(true);
    DevelopersLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Room for four lines is reserved, so switching between shorter developers' texts does not
    // shift the controls below.
    DevelopersLabel->setMinimumHeight(DevelopersLabel->fontMetrics().lineSpacing() * 4);
    DisclaimerRichTextBox->setReadOnly(true);
    DisclaimerRichTextBox->setFixedHeight(190);
    OKButton->setDefault(true);
    OKButton->setMinimumWidth(110);

    auto* model = new QHBoxLayout;
    model->addWidget(Label1);
    model->addWidget(PopCombo, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(OKButton);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 12, 16, 12);
    layout->addLayout(frmIntro::MakeHeading(TitleLabel, Label5, VersionLabel));
    layout->addSpacing(8);
    layout->addLayout(model);
    layout->addWidget(Label7);
    layout->addWidget(DevelopersLabel);
    layout->addWidget(Line1);
    layout->addWidget(DisclaimerRichTextBox);
    layout->addWidget(Line2);
    layout->addLayout(buttons);
    setFixedWidth(640);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // Qt sends this signal only when the index changes, so choosing the model already shown does
    // not select it again.
    connect(PopCombo, &QComboBox::currentIndexChanged, this, [this] { PopCombo_Click(); });
    connect(OKButton, &QPushButton::clicked, this, [this] { OKButton_Click(); });
    Form_Load();
}

void frmSelectDB::Form_Load() {
    // Each step runs whatever became of the one before; model failures are reported by the
    // model selection itself.
    ContinuePressed = false;
    VersionLabel->setText(frmIntro::VersionText());
    forms::LoadRichText(*DisclaimerRichTextBox, modProgramFolder::ProgramFolder() / "Disclaimer.rtf");
    modDatabaseFillers::FillModelCombo(Workspace_, *PopCombo);
    // Called directly so that the model shown is selected even if filling the list sent no change
    // of index.
    PopCombo_Click();
}

// The list position is the model number handed to SelectModel. With nothing chosen the index is
// -1, and the workspace and the label stay as they are.
void frmSelectDB::PopCombo_Click() {
    const int position = PopCombo->currentIndex();
    if (position < 0) return;
    // The callback runs only when ShowOutcome returns true and a callback was given; the label
    // below is renewed either way.
    if (ShowOutcome(modDatabase::SelectModel(Workspace_, static_cast<int16_t>(position))) && modelSelected_) modelSelected_();
    const modWorkspace::WorkspaceState& s = Workspace_;
    // The label follows SelectedModel, not the list position, so it describes the model the
    // workspace really holds. The cast makes one comparison cover both ends: -1 becomes a huge
    // unsigned number and fails it, and with 3 counted entries only 0 to 2 pass. An unknown model
    // clears the label.
    const bool known = static_cast<size_t>(s.SelectedModel) < modWorkspace::CountedEntries(s.ModelRows, s.ModelCount);
    DevelopersLabel->setText(
        known ? QString::fromStdString(modDatabase::DisplayText(s.ModelRows[s.SelectedModel].Developers)) : QString());
}

// The flag is set before closing. Leaving by the close box skips this and keeps it false, though
// the model picked stays selected in the workspace.
void frmSelectDB::OKButton_Click() {
    ContinuePressed = true;
    close();
}

void frmSelectDB::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    forms::CentreWindow(*this);
}

// QDialog would answer Esc by rejecting the dialog, so it is stopped before the base class. Other
// keys go on, and Enter still presses the default button, Continue.
void frmSelectDB::keyPressEvent(QKeyEvent* event) {
    // The window has no cancel button: Esc does nothing.
    if (event->key() == Qt::Key_Escape) return;
    QDialog::keyPressEvent(event);
}
