/*
 * Builds a dialog over a workspace it holds by reference, fills two number boxes from the current
 * scenario, and lets two buttons change that workspace. OK passes both boxes to
 * modOptions::StoreGridSettings and closes only when they are accepted. Delete Data asks first,
 * then runs modOptions::DeleteData at once, without waiting for OK. Two public flags keep what
 * happened for the opener to read after the window has closed.
 */
#include "tessaryn/shell/frmOptions.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/forms/forms.h"
#include "tessaryn/storage/modOptions.h"
#include "tessaryn/workspace/modWorkspace.h"

using forms::Named;

namespace {

// Word wrap lets a long text run over several lines instead of forcing the window as wide as the
// sentence.
QLabel* Note(const char* text, QWidget* parent, const char* name) {
    auto* label = Named(new QLabel(text, parent), name);
    label->setWordWrap(true);
    return label;
}

QPushButton* Button(const char* text, QWidget* parent, const char* name) {
    auto* button = Named(new QPushButton(text, parent), name);
    button->setAutoDefault(false);  // Enter in a box presses no button
    button->setMinimumWidth(100);
    return button;
}

}  // namespace

// Members are initialised in the order the header declares them, not the order written here.
// Frame1 and Frame2 must stay declared before the controls that take them as parent, or those
// would be built on an unset pointer. The workspace is kept by reference and must outlive the
// window.
frmOptions::frmOptions(modWorkspace::WorkspaceState& state, QWidget* owner)
    : QDialog(owner),
      Frame1(Named(new QGroupBox("Databases", this), "Frame1")),
      CommandDeleteData(Button("Delete Data", Frame1, "CommandDeleteData")),
      Label1(Note("Choose \"Delete data\" to remove your fields, weed maps, sprayer grids and management units "
                  "from the databases.", Frame1, "Label1")),
      Frame2(Named(new QGroupBox("Speed of Program", this), "Frame2")),
      Label2(Note("Tessaryn divides a field into a square grid cells to calculate the outcome of weed management.  "
                  "The accuracy and time required for an evaluation depends on the number of grid cells for a field.",
                  Frame2, "Label2")),
      Label3(Note("-  More accuracy with smaller grid cells (more cells/field)", Frame2, "Label3")),
      Label4(Note("-  Faster calculations with larger grid cells (fewer cells/field)", Frame2, "Label4")),
      Label5(Note("You can control the time required by choosing cell size and maximum number of cells.", Frame2,
                  "Label5")),
      Label6(Named(new QLabel("Cell Size: ", Frame2), "Label6")),
      TextCellSize(Named(new QLineEdit("10", Frame2), "TextCellSize")),
      Label7(Named(new QLabel("ft", Frame2), "Label7")),
      Label8(Named(new QLabel("Maximum Resolution: ", Frame2), "Label8")),
      TextMaxRes(Named(new QLineEdit("3000", Frame2), "TextMaxRes")),
      Label9(Named(new QLabel("cells", Frame2), "Label9")),
      Label10(Note("Note:  Sprayer grid width and length can only be a multiple of cell size.", Frame2, "Label10")),
      OKButton(Button("OK", this, "OKButton")),
      CommandCancel(Button("Cancel", this, "CommandCancel")),
      Workspace_(state) {
    setObjectName("frmOptions");
    setWindowTitle("Tessaryn Options");
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);

    auto* databases = new QHBoxLayout(Frame1);
    databases->addWidget(CommandDeleteData, 0, Qt::AlignTop);
    databases->addSpacing(8);
    databases->addWidget(Label1, 1);

    Label6->setBuddy(TextCellSize);
    Label8->setBuddy(TextMaxRes);
    TextCellSize->setFixedWidth(90);
    TextMaxRes->setFixedWidth(90);
    forms::SetFirstFocus(*this, {TextCellSize});
    auto* boxes = new QGridLayout;
    boxes->addWidget(Label6, 0, 0, Qt::AlignRight);
    boxes->addWidget(TextCellSize, 0, 1);
    boxes->addWidget(Label7, 0, 2);
    boxes->addWidget(Label8, 1, 0, Qt::AlignRight);
    boxes->addWidget(TextMaxRes, 1, 1);
    boxes->addWidget(Label9, 1, 2);
    // The empty fourth column takes the spare width, so the boxes and their units stay together at
    // the left.
    boxes->setColumnStretch(3, 1);
    auto* speed = new QVBoxLayout(Frame2);
    for (QLabel* note : {Label2, Label3, Label4, Label5}) speed->addWidget(note);
    speed->addSpacing(6);
    speed->addLayout(boxes);
    speed->addSpacing(6);
    speed->addWidget(Label10);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(OKButton);
    buttons->addWidget(CommandCancel);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Frame1);
    layout->addWidget(Frame2);
    layout->addLayout(buttons);
    setFixedWidth(520);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(OKButton, &QPushButton::clicked, this, [this] { OKButton_Click(); });
    connect(CommandCancel, &QPushButton::clicked, this, [this] { CommandCancel_Click(); });
    connect(CommandDeleteData, &QPushButton::clicked, this, [this] { CommandDeleteData_Click(); });
    // Runs last because it writes into the boxes built above; the "10" and "3000" they were
    // created with are replaced here before the window is shown.
    Form_Load();
}

void frmOptions::Form_Load() {
    DeletedData = false;
    const ScenarioParams& scenario = Workspace_.CurrentScenario;
    TextCellSize->setText(QString::fromStdString(forms::PlainDigits(scenario.GridDivide)));
    TextMaxRes->setText(QString::fromStdString(forms::PlainDigits(scenario.PatchGridMax)));
}

// A refusal leaves the window open and StoredGridSettings false, so the entries can be corrected
// and OK pressed again.
void frmOptions::OKButton_Click() {
    const modOptions::GridSettingsOutcome outcome =
        modOptions::StoreGridSettings(Workspace_, forms::ReadLeadingNumber(*TextCellSize), forms::ReadLeadingNumber(*TextMaxRes));
    if (!outcome.ok) {
        forms::MsgBox(outcome.message, forms::Buttons::OK, forms::Icon::Exclamation, "Tessaryn Options");
        // The outcome names one box at most: the cell size when cellSizeAtFault is set, otherwise
        // the maximum resolution. Its text is selected so that typing replaces it.
        QLineEdit* box = outcome.cellSizeAtFault ? TextCellSize : TextMaxRes;
        box->setFocus();
        box->selectAll();
        return;
    }
    StoredGridSettings = true;
    close();
}

// Drops what was typed in the boxes but undoes nothing: a deletion already made stays made, and
// DeletedData still reports it.
void frmOptions::CommandCancel_Click() { close(); }

// Any answer but Yes leaves the data alone. DeletedData is only ever raised here: if a first try
// empties the workspace and then fails, and a second fails with workspaceEmptied false, true ||
// false keeps it true.
void frmOptions::CommandDeleteData_Click() {
    if (forms::MsgBox(modOptions::DeleteQuestion()) != forms::Answer::Yes) return;
    const modOptions::DeleteOutcome outcome = modOptions::DeleteData(Workspace_);
    // Once the workspace was emptied the scenario window shows it so, whatever stopped after.
    DeletedData = DeletedData || outcome.workspaceEmptied;
    // After a failure the window stays open, so the deletion can be tried again or the window left
    // by Cancel.
    if (!outcome.ok) {
        forms::MsgBox(modOptions::FailureBox(outcome));
        return;
    }
    close();
}

// Centring waits for the show event, when the layout has settled the window's size; in the
// constructor it would work from a size not yet final.
void frmOptions::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    forms::CentreWindow(*this, parentWidget());
}

// Esc is turned into a click on Cancel and not passed on, as QDialog would otherwise reject the
// dialog by itself and bypass CommandCancel_Click.
void frmOptions::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        CommandCancel->click();
        return;
    }
    QDialog::keyPressEvent(event);
}
