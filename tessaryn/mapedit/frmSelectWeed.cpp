/*
 * Edits the species rows of one weed patch, each row holding a species with a density text or a
 * pressure class. Form_Load copies the patch into the controls; after that a change in any row
 * runs UpdateSpeciesRows, which greys out rows without a species and decides whether OK can be
 * pressed. OKButton_Click corrects the densities, builds a new patch from the rows and stores it
 * in EditPatch only when no species is repeated. ShowDialog returns that patch when the static
 * frmResult is true after the modal run.
 */
#include "tessaryn/mapedit/frmSelectWeed.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/forms/forms.h"
#include "tessaryn/common/modReferenceFillers.h"
#include "tessaryn/workspace/modEntityDialogs.h"
#include "tessaryn/gis/modMapEdit.h"
#include "tessaryn/storage/modDatabase.h"
#include "tessaryn/workspace/modWorkspace.h"

using forms::Named;

namespace {

QFrame* Rule(QWidget* parent) {
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}

// Turns the zero-based row into the one-based control name: stem "WeedCombo" with row 0 gives
// "WeedCombo1".
QString RowName(const char* stem, size_t row) { return QString("%1%2").arg(stem).arg(row + 1); }

// The measure of the current field's chosen weed map: true for densities.
bool ChosenMapGivesDensities(const modWorkspace::WorkspaceState& state) {
    const WeedMapRecord* weeds = modMapEdit::CurrentWeedMap(state);
    // Without a chosen weed map the answer is false, so the dialog then asks for pressures.
    return weeds && weeds->Density;
}

}  // namespace

frmSelectWeed::frmSelectWeed(const modWorkspace::WorkspaceState& state, QWidget* owner, WeedPatchRecord patch, bool uniform)
    : QDialog(owner),
      EditPatch(std::move(patch)),
      UniformPatchFlag(uniform),
      SpeciesLabel(Named(new QLabel("Weed Species", this), "SpeciesLabel")),
      WeedTypeLabel(Named(new QLabel("Pressure", this), "WeedTypeLabel")),
      OKButton(Named(new QPushButton("OK", this), "OKButton")),
      CancelButton(Named(new QPushButton("Cancel", this), "CancelButton")),
      Workspace_(state) {
    setObjectName("frmSelectWeed");
    setWindowTitle("Enter Weed Species Data");
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);

    auto* rows = new QGridLayout;
    rows->setHorizontalSpacing(16);
    rows->addWidget(SpeciesLabel, 0, 0);
    rows->addWidget(WeedTypeLabel, 0, 1);
    rows->addWidget(Rule(this), 1, 0, 1, 2);
    for (size_t n = 0; n < WeedCombo.size(); ++n) {
        WeedCombo[n] = new QComboBox(this);
        WeedCombo[n]->setObjectName(RowName("WeedCombo", n));
        WeedCombo[n]->setMinimumContentsLength(22);
        WeedCombo[n]->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        DensityText[n] = new QLineEdit(this);
        DensityText[n]->setObjectName(RowName("DensityText", n));
        DensityText[n]->setAlignment(Qt::AlignRight);
        // Lets eventFilter see the box lose the focus, which is when its density is corrected.
        DensityText[n]->installEventFilter(this);
        PressureCombo[n] = new QComboBox(this);
        PressureCombo[n]->setObjectName(RowName("PressureCombo", n));
        PressureCombo[n]->setMinimumContentsLength(14);
        PressureCombo[n]->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        // The density box and the pressure list share the right-hand column; one shows.
        const int row = 2 + static_cast<int>(n) * 2;
        // Each species takes two grid rows, its controls and the line below them, after the
        // headings and their line in rows 0 and 1: n = 2 puts the controls in row 6 and the line
        // in row 7.
        rows->addWidget(WeedCombo[n], row, 0);
        rows->addWidget(DensityText[n], row, 1);
        rows->addWidget(PressureCombo[n], row, 1);
        rows->addWidget(Rule(this), row + 1, 0, 1, 2);
        rows->setRowMinimumHeight(row, WeedCombo[n]->sizeHint().height() + 12);
    }
    rows->setColumnStretch(0, 3);
    rows->setColumnStretch(1, 2);

    OKButton->setDefault(true);
    OKButton->setMinimumWidth(90);
    // An auto-default button takes over Enter while it has the focus; with this off, Enter there
    // does not press Cancel.
    CancelButton->setAutoDefault(false);
    CancelButton->setMinimumWidth(90);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(OKButton);
    buttons->addWidget(CancelButton);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(rows);
    layout->addSpacing(8);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    forms::SetFirstFocus(*this, {WeedCombo[0]});

    // UpdateSpeciesRows walks over all rows, so the signals are connected only once every control
    // exists. Form_Load comes after this and its filling raises the same signals, which is why it
    // sets FillingRows.
    for (size_t n = 0; n < WeedCombo.size(); ++n) {
        connect(WeedCombo[n], &QComboBox::currentIndexChanged, this, [this] { UpdateSpeciesRows(); });
        connect(PressureCombo[n], &QComboBox::currentIndexChanged, this, [this] { UpdateSpeciesRows(); });
        connect(DensityText[n], &QLineEdit::textChanged, this, [this] { UpdateSpeciesRows(); });
    }
    connect(OKButton, &QPushButton::clicked, this, [this] { OKButton_Click(); });
    connect(CancelButton, &QPushButton::clicked, this, [this] { CancelButton_Click(); });
    Form_Load();
}

std::optional<WeedPatchRecord> frmSelectWeed::ShowDialog(const modWorkspace::WorkspaceState& state, QWidget* owner,
                                                         const WeedPatchRecord& patch, bool uniform) {
    frmSelectWeed dialog(state, owner, patch, uniform);
    forms::ShowModal(dialog);
    if (!frmResult) return std::nullopt;
    return dialog.EditPatch;
}

void frmSelectWeed::Form_Load() {
    // Filling a list or setting a text raises the change signals; the flag makes UpdateSpeciesRows
    // return at once, so it does not judge or reset rows that are only half loaded.
    FillingRows = true;
    frmResult = false;
    DensityMode_ = ChosenMapGivesDensities(Workspace_);
    WeedTypeLabel->setText(DensityMode_ ? QString::fromStdString("Density (" + modDatabase::DensityUnit(Workspace_) + ")") : "Pressure");
    for (size_t n = 0; n < WeedCombo.size(); ++n) {
        DensityText[n]->setVisible(DensityMode_);
        PressureCombo[n]->setVisible(!DensityMode_);
    }
    for (QComboBox* list : PressureCombo) modReferenceFillers::FillPressureCombo(Workspace_, *list);
    for (QComboBox* list : WeedCombo) modReferenceFillers::FillWeedCombo(Workspace_, *list);

    // A position beyond the current model's lists shows the first entry.
    const std::vector<const SpeciesEntry*> patch = modEntityDialogs::SpeciesRows(std::as_const(EditPatch));
    for (size_t n = 0; n < WeedCombo.size(); ++n)
        WeedCombo[n]->setCurrentIndex(modEntityDialogs::ShownPosition(patch[n]->WeedIndex, WeedCombo[n]->count()));
    for (size_t n = 0; n < PressureCombo.size(); ++n)
        PressureCombo[n]->setCurrentIndex(
            modEntityDialogs::ShownPosition(patch[n]->Pressure, PressureCombo[n]->count()));
    for (size_t n = 0; n < DensityText.size(); ++n) DensityText[n]->setText(QString::fromStdString(patch[n]->Density));

    for (QComboBox* list : PressureCombo) ComboBoxSetHeight(*list, 1000);
    FillingRows = false;
    // The signals raised during the filling were ignored, so the enabled controls and the OK
    // button are brought in line with the loaded patch here.
    UpdateSpeciesRows();
}

// Converts the pixel height into a count of entries: 1000 with rows 20 pixels high gives 50. Where
// the view reports no usable row height, the font height plus 4 is taken instead, and at least one
// entry is always shown.
void frmSelectWeed::ComboBoxSetHeight(QComboBox& CB, int newHeight) {
    const int hinted = CB.view() ? CB.view()->sizeHintForRow(0) : -1;
    const int row = hinted > 0 ? hinted : CB.fontMetrics().height() + 4;
    CB.setMaxVisibleItems(std::max(1, newHeight / row));
}

void frmSelectWeed::UpdateSpeciesRows() {
    if (FillingRows) return;
    // Any change withdraws an earlier acceptance; only OKButton_Click can set it again.
    frmResult = false;
    bool usable = false;
    for (size_t n = 0; n < WeedCombo.size(); ++n) {
        // Entry 0 of the species list counts as no species, and so does -1, the index of an empty
        // list.
        if (WeedCombo[n]->currentIndex() > 0) {
            PressureCombo[n]->setEnabled(true);
            DensityText[n]->setEnabled(true);
            const double value = modEntityDialogs::RowValue(DensityMode_, DensityText[n]->text().toStdString(),
                                                            static_cast<int16_t>(PressureCombo[n]->currentIndex()));
            if (value > 0) usable = true;
        } else {
            DensityText[n]->setEnabled(false);
            // This raises textChanged and so calls UpdateSpeciesRows again from within itself. The
            // nesting ends because Qt sends the signal only when the text really differs; the same
            // holds for the pressure index below.
            DensityText[n]->setText("0.0");
            PressureCombo[n]->setEnabled(false);
            if (PressureCombo[n]->count() > 0) PressureCombo[n]->setCurrentIndex(0);
        }
    }
    // One row with a species and a value above zero is enough; the other rows may be empty or at
    // zero.
    OKButton->setEnabled(usable || UniformPatchFlag);
}

void frmSelectWeed::CheckDensityText(QLineEdit& box) {
    if (const auto corrected = modEntityDialogs::CheckDensityText(box.text().toStdString()))
        box.setText(QString::fromStdString(*corrected));
}

// Enter presses OK while a density box may still have the focus, so every box is checked as
// leaving it would check it; the densities kept then always lie between 0 and 500.
void frmSelectWeed::OKButton_Click() {
    for (QLineEdit* box : DensityText) CheckDensityText(*box);
    // The rows go into a copy, and SpeciesRows gives pointers into that copy, so writing a slot
    // changes the copy alone. A repeated species therefore leaves EditPatch as it was.
    WeedPatchRecord entered = EditPatch;
    const std::vector<SpeciesEntry*> patch = modEntityDialogs::SpeciesRows(entered);
    for (size_t n = 0; n < WeedCombo.size(); ++n) {
        SpeciesEntry& slot = *patch[n];
        // An empty list has the index -1, which is stored as 0.
        slot.WeedIndex = static_cast<int16_t>(std::max(0, WeedCombo[n]->currentIndex()));
        slot.Pressure = static_cast<int16_t>(std::max(0, PressureCombo[n]->currentIndex()));
        slot.Density = DensityText[n]->text().toStdString();
        slot.Value = modEntityDialogs::RowValue(DensityMode_, slot.Density, slot.Pressure);
    }
    // The model keeps one row of a species per patch, so a second row would silently replace
    // the first: the dialog stays open until each species is in one row.
    if (const int16_t repeated = modWorkspace::RepeatedSpecies(entered); repeated > 0) {
        // The repeated species is a position in the species list, so the first row's list can name
        // it whichever rows hold it.
        forms::MsgBox(WeedCombo[0]->itemText(repeated).toStdString() +
                          " is chosen in two rows.  Choose each weed species in one row only.",
                      forms::Buttons::OK, forms::Icon::Exclamation, "Invalid Weed Species");
        return;
    }
    EditPatch = entered;
    // The dialog closes whatever the verdict is; for a patch not accepted ShowDialog returns
    // nothing.
    frmResult = modEntityDialogs::PatchAccepted(EditPatch, UniformPatchFlag);
    close();
}

// Needs no reset of frmResult: the load and each row change have already left it false.
void frmSelectWeed::CancelButton_Click() { close(); }

void frmSelectWeed::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    forms::CentreWindow(*this, parentWidget());
}

bool frmSelectWeed::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FocusOut)
        for (QLineEdit* box : DensityText)
            if (watched == box) CheckDensityText(*box);
    // The event is only observed, so the box still handles its own loss of focus.
    return QDialog::eventFilter(watched, event);
}

// Cancel is not bound to Escape.
void frmSelectWeed::keyPressEvent(QKeyEvent* event) {
    // QDialog would close on Escape, so the key is swallowed before it gets there.
    if (event->key() == Qt::Key_Escape) return;
    QDialog::keyPressEvent(event);
}
