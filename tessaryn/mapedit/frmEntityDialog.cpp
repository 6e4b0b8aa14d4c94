/*
 * Builds the common shell of the small property dialogs: a captioned frame holding a two-column
 * grid, with Continue and Cancel below it. A derived dialog's constructor fills the grid through
 * AddRow and AddLine, which append below the rows already there, and its CommandOK_Click handles
 * Continue, while Cancel just closes. ForKind puts the four concrete dialogs behind EntityDialog,
 * so a caller can open one by kind without knowing its class.
 */
#include "tessaryn/mapedit/frmEntityDialog.h"

#include <QFontMetrics>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/forms/forms.h"
#include "tessaryn/mapedit/frmField.h"
#include "tessaryn/mapedit/frmSprayer.h"
#include "tessaryn/mapedit/frmUnit.h"
#include "tessaryn/mapedit/frmWeed.h"

using forms::Named;

namespace {

// The property dialog D as the scenario window shows it.
template <class D>
class EntityDialogOf : public EntityDialog {
public:
    explicit EntityDialogOf(modWorkspace::WorkspaceState& state) : state_(state) {}
    // D needs a static ShowDialog(state, owner) that returns a bool. The state is held by
    // reference and must outlive this object.
    bool ShowModal(QWidget& owner) override { return D::ShowDialog(state_, &owner); }

private:
    modWorkspace::WorkspaceState& state_;
};

}  // namespace

std::unique_ptr<EntityDialog> frmEntityDialog::ForKind(modEntityEdit::EntityKind kind,
                                                       modWorkspace::WorkspaceState& state) {
    switch (kind) {
        case modEntityEdit::EntityKind::Field: return std::make_unique<EntityDialogOf<frmField>>(state);
        case modEntityEdit::EntityKind::WeedMap: return std::make_unique<EntityDialogOf<frmWeed>>(state);
        case modEntityEdit::EntityKind::SprayerGrid: return std::make_unique<EntityDialogOf<frmSprayer>>(state);
        case modEntityEdit::EntityKind::UnitSet: return std::make_unique<EntityDialogOf<frmUnit>>(state);
    }
    // Reached when the kind matches no case. The switch has no default, so a compiler can warn
    // when a new kind is added without one.
    return nullptr;
}

frmEntityDialog::frmEntityDialog(const char* name, const char* caption, const char* frameCaption, QWidget* owner)
    : QDialog(owner),
      Frame1(Named(new QGroupBox(frameCaption, this), "Frame1")),
      CommandOK(Named(new QPushButton("Continue", this), "CommandOK")),
      CommandCancel(Named(new QPushButton("Cancel", this), "CommandCancel")),
      rows_(new QGridLayout(Frame1)) {
    setObjectName(name);
    setWindowTitle(caption);
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    rows_->setColumnStretch(1, 1);

    // Continue is the default button; Escape rejects the dialog, which is Cancel.
    CommandOK->setDefault(true);
    // With autoDefault on, Cancel would become the default button while it has the focus, and
    // Enter would press it.
    CommandCancel->setAutoDefault(false);
    for (QPushButton* button : {CommandOK, CommandCancel}) button->setMinimumWidth(90);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(CommandOK);
    buttons->addWidget(CommandCancel);

    // The window manager's title bar shows the whole caption beside its buttons.
    QFont titleFont = font();
    titleFont.setBold(true);
    // Six line heights are added for the title bar's buttons: a caption 80 pixels wide in a font
    // 16 high gives at least 80 + 96 = 176.
    Frame1->setMinimumWidth(QFontMetrics(titleFont).horizontalAdvance(QString::fromUtf8(caption)) +
                            6 * fontMetrics().height());

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Frame1);
    layout->addLayout(buttons);
    // The window follows the layout's size hint, so it still fits the rows that derived
    // constructors add later, and nobody can resize it.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(CommandOK, &QPushButton::clicked, this, [this] { CommandOK_Click(); });
    connect(CommandCancel, &QPushButton::clicked, this, [this] { CommandCancel_Click(); });
}

// Returns the caption's label so that a derived dialog can hide it together with its control; null
// when there is no caption.
QLabel* frmEntityDialog::AddRow(const char* labelName, const char* caption, QWidget* control, const char* unitName,
                                const char* unit) {
    const int row = rows_->rowCount();
    QLabel* label = nullptr;
    if (caption) {
        label = Named(new QLabel(caption, Frame1), labelName);
        label->setBuddy(control);
        rows_->addWidget(label, row, 0, Qt::AlignRight);
    }
    if (!unit) {
        rows_->addWidget(control, row, 1);
        return label;
    }
    // The unit right after its box.
    auto* boxAndUnit = new QHBoxLayout;
    boxAndUnit->addWidget(control);
    boxAndUnit->addWidget(Named(new QLabel(unit, Frame1), unitName));
    boxAndUnit->addStretch();
    rows_->addLayout(boxAndUnit, row, 1);
    return label;
}

void frmEntityDialog::AddLine(QWidget* control) { rows_->addWidget(control, rows_->rowCount(), 0, 1, 2); }

QLineEdit* frmEntityDialog::NameBox(const char* name) {
    auto* box = Named(new QLineEdit(Frame1), name);
    box->setMaxLength(50);
    box->setMinimumWidth(box->fontMetrics().horizontalAdvance(QString(30, 'x')));
    return box;
}

void frmEntityDialog::CommandCancel_Click() { close(); }

void frmEntityDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    forms::CentreWindow(*this, parentWidget());
}
