/*
 * Lets the user choose tactics by check marks and hands the chosen marks to whoever showed the
 * dialog. Loaded picks the registered window or replaces one whose workspace or list no longer
 * fits, and both static entry points go through it. Clicks on the list or the two marking buttons
 * end in TacticList_Click, which corrects the marks and refreshes OK, while marking_ keeps the
 * dialog's own changes from coming back as clicks. OK writes through stored_, a pointer into
 * ShowDialog's frame that is set just for the time of the showing.
 */
#include "tessaryn/mapedit/frmTactics.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/forms/forms.h"
#include "tessaryn/common/modReferenceFillers.h"
#include "tessaryn/workspace/modEntityDialogs.h"
#include "tessaryn/workspace/modWorkspace.h"

using forms::Named;

namespace {

// Shared by the constructor and ShowDialog, because QWidget::setParent replaces the window flags
// with the ones it is given.
constexpr Qt::WindowFlags kDialogFlags =
    Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint;

// A check-box list in three columns, filled column by column, tall enough for all its items,
// so that it never needs a horizontal scroll bar.
class ThreeColumnList : public QListWidget {
public:
    explicit ThreeColumnList(QWidget* parent) : QListWidget(parent) {
        setViewMode(QListView::ListMode);
        setFlow(QListView::TopToBottom);
        setWrapping(true);
        setResizeMode(QListView::Adjust);
        setUniformItemSizes(true);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setSelectionMode(QAbstractItemView::SingleSelection);
    }

    QSize sizeHint() const override {
        // The frame counts on both sides, and 4 spare pixels keep the third column and the last
        // row from wrapping or being cut at the edge.
        const int frame = 2 * frameWidth();
        return {3 * ColumnWidth() + frame + 4, Rows() * RowHeight() + frame + 4};
    }
    QSize minimumSizeHint() const override { return sizeHint(); }

    // The content changed: the list's size follows it.
    void Relayout() {
        // Makes the layout ask for sizeHint again, which depends on the items; the dialog's
        // fixed-size constraint then resizes the window with it.
        updateGeometry();
        setGridSize({std::max(ColumnWidth(), viewport()->width() / 3), RowHeight()});
    }

protected:
    void resizeEvent(QResizeEvent* event) override {
        QListWidget::resizeEvent(event);
        setGridSize({std::max(ColumnWidth(), viewport()->width() / 3), RowHeight()});
    }

private:
    // Rounds up, so 7 items give (7 + 2) / 3 = 3 rows; an empty or very short list still gets the
    // height of 2 rows.
    int Rows() const { return std::max(2, (count() + 2) / 3); }
    int RowHeight() const { return fontMetrics().height() + 8; }
    int ColumnWidth() const {
        // A text of 18 letters x sets the least width, so short tactic names don't give a cramped
        // list.
        int widest = fontMetrics().horizontalAdvance(QString(18, 'x'));
        for (int i = 0; i < count(); ++i) widest = std::max(widest, fontMetrics().horizontalAdvance(item(i)->text()));
        // The check box and the gaps beside the text.
        return widest + fontMetrics().height() + 24;
    }
};

// The tactics dialog of the scenario window, carried out by frmTactics.
class TacticsDialogOfWindow : public TacticsDialog {
public:
    // Keeps a reference, so the workspace state must outlive this object.
    explicit TacticsDialogOfWindow(const modWorkspace::WorkspaceState& state) : state_(state) {}
    void CheckAllEntries() override { frmTactics::CheckAllEntries(state_); }
    std::optional<std::vector<bool>> ShowModal(QWidget& owner) override { return frmTactics::ShowDialog(state_, owner); }

private:
    const modWorkspace::WorkspaceState& state_;
};

}  // namespace

frmTactics::frmTactics(const modWorkspace::WorkspaceState& state)
    : Label1(Named(new QLabel("Tactics to be evaluated", this), "Label1")),
      AllCommand(Named(new QPushButton("Select &All", this), "AllCommand")),
      ClearCommand(Named(new QPushButton("C&lear All", this), "ClearCommand")),
      TacticList(Named(new ThreeColumnList(this), "TacticList")),
      Label2(Named(new QLabel("* Requires herbicide resistant crop", this), "Label2")),
      CancelButton(Named(new QPushButton("&Cancel", this), "CancelButton")),
      OKButton(Named(new QPushButton("&OK", this), "OKButton")),
      Workspace_(state) {
    setObjectName("frmTactics");
    setWindowTitle("Select Tactics");
    setWindowFlags(kDialogFlags);

    QFont heading = Label1->font();
    heading.setPointSize(12);
    heading.setBold(true);
    Label1->setFont(heading);
    Label1->setAlignment(Qt::AlignCenter);

    auto* marks = new QHBoxLayout;
    marks->addStretch();
    marks->addWidget(AllCommand);
    marks->addWidget(ClearCommand);
    marks->addStretch();
    // A button with autoDefault takes over Enter while it has the focus; switching it off here
    // leaves Enter to OK.
    for (QPushButton* button : {AllCommand, ClearCommand, CancelButton}) button->setAutoDefault(false);
    OKButton->setDefault(true);
    for (QPushButton* button : {AllCommand, ClearCommand, CancelButton, OKButton}) button->setMinimumWidth(90);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(CancelButton);
    buttons->addWidget(OKButton);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Label1);
    layout->addLayout(marks);
    layout->addWidget(TacticList);
    layout->addWidget(Label2);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    forms::SetFirstFocus(*this, {TacticList});

    connect(AllCommand, &QPushButton::clicked, this, [this] { AllCommand_Click(); });
    connect(ClearCommand, &QPushButton::clicked, this, [this] { ClearCommand_Click(); });
    // Qt emits itemChanged for changes made by code as well as by the user. Without the marking_
    // test SetCheckMarks would run TacticList_Click once for each changed item and, called from
    // there, start it again.
    connect(TacticList, &QListWidget::itemChanged, this, [this] {
        if (!marking_) TacticList_Click();
    });
    connect(OKButton, &QPushButton::clicked, this, [this] { OKButton_Click(); });
    connect(CancelButton, &QPushButton::clicked, this, [this] { CancelButton_Click(); });
    Form_Load();
}

void frmTactics::Form_Load() {
    marking_ = true;
    modReferenceFillers::FillTacticList(Workspace_, *TacticList);
    marking_ = false;
    // The cast holds because the constructor creates TacticList as a ThreeColumnList. Relayout
    // comes after the filling, since the column width and row count are measured from the items.
    static_cast<ThreeColumnList*>(TacticList)->Relayout();
    frmResult = false;
    UpdateOKButton();
}

std::unique_ptr<TacticsDialog> frmTactics::AsTacticsDialog(const modWorkspace::WorkspaceState& state) {
    return std::make_unique<TacticsDialogOfWindow>(state);
}

// A model chosen since the dialog was loaded has other tactics: marks kept for the old list
// would be stored against the new one, so the dialog loads afresh.
frmTactics& frmTactics::Loaded(const modWorkspace::WorkspaceState& state) {
    if (forms::IsLoaded<frmTactics>()) {
        const frmTactics& loaded = forms::Form<frmTactics>(state);
        // A window loaded for another scenario window's workspace is not this one's either.
        if (&loaded.Workspace_ != &state || !loaded.ListsCurrentTactics()) forms::Unload<frmTactics>();
    }
    return forms::Form<frmTactics>(state);
}

bool frmTactics::ListsCurrentTactics() const {
    // Fills a throwaway list in the same way as the dialog's own and compares the texts in order,
    // so a renamed, added or moved tactic makes the loaded dialog count as outdated.
    QListWidget current;
    modReferenceFillers::FillTacticList(Workspace_, current);
    if (current.count() != TacticList->count()) return false;
    for (int i = 0; i < current.count(); ++i)
        if (current.item(i)->text() != TacticList->item(i)->text()) return false;
    return true;
}

void frmTactics::CheckAllEntries(const modWorkspace::WorkspaceState& state) {
    frmTactics& window = Loaded(state);
    window.SetCheckMarks(std::vector<bool>(static_cast<size_t>(window.TacticList->count()), true));
    // SetCheckMarks suppresses the click handler, which would otherwise refresh the button, so OK
    // is updated here.
    window.UpdateOKButton();
}

std::optional<std::vector<bool>> frmTactics::ShowDialog(const modWorkspace::WorkspaceState& state, QWidget& owner) {
    frmTactics& window = Loaded(state);
    // The registry's window may have been loaded without this owner by CheckAllEntries. The flags
    // are passed again because reparenting would otherwise turn the dialog into a plain child
    // widget.
    if (window.parentWidget() != &owner) window.setParent(&owner, kDialogFlags);
    // The dialog may be gone once its showing is over: OK hands its marks to the caller's side.
    std::optional<std::vector<bool>> stored;
    window.stored_ = &stored;
    const QPointer<frmTactics> shown(&window);
    forms::ShowModal(window);
    // A window that outlives the showing must not keep a pointer to this function's local
    // variable; the QPointer is null if the window was destroyed meanwhile.
    if (shown) shown->stored_ = nullptr;
    // frmResult is static, so it can be read after the window has gone.
    return frmResult ? stored : std::nullopt;
}

std::vector<bool> frmTactics::CheckMarks() const {
    std::vector<bool> marks;
    for (int i = 0; i < TacticList->count(); ++i) marks.push_back(TacticList->item(i)->checkState() == Qt::Checked);
    return marks;
}

int frmTactics::CountCheckedTactics() const {
    int count = 0;
    for (bool checked : CheckMarks()) count += checked;
    return count;
}

void frmTactics::SetCheckMarks(const std::vector<bool>& marks) {
    marking_ = true;
    // Stops at the shorter of the two lengths; items beyond the given marks keep their state.
    for (int i = 0; i < TacticList->count() && static_cast<size_t>(i) < marks.size(); ++i)
        TacticList->item(i)->setCheckState(marks[static_cast<size_t>(i)] ? Qt::Checked : Qt::Unchecked);
    marking_ = false;
}

void frmTactics::UpdateOKButton() { OKButton->setEnabled(CountCheckedTactics() > 0); }

void frmTactics::AllCommand_Click() {
    SetCheckMarks(std::vector<bool>(static_cast<size_t>(TacticList->count()), true));
    TacticList_Click();
}

void frmTactics::ClearCommand_Click() {
    // Clearing leaves the first tactic checked, so a list with items never ends up without a
    // selection here; the empty test guards the access to marks[0].
    std::vector<bool> marks(static_cast<size_t>(TacticList->count()), false);
    if (!marks.empty()) marks[0] = true;
    SetCheckMarks(marks);
    TacticList_Click();
}

// The first tactic is always evaluated; a grower tactic in use is checked again with a word
// on why.
void frmTactics::TacticList_Click() {
    const modWorkspace::WorkspaceState& s = Workspace_;
    std::vector<bool> marks = CheckMarks();
    // The marks go in as the user left them and are written back after the call, so corrections
    // made to them show in the list before the messages appear.
    const std::vector<int16_t> rechecked = modEntityDialogs::ProtectGrowerTactics(marks, s);
    SetCheckMarks(marks);
    for (int16_t t : rechecked) {
        // The index is tested against TacticTable below, so one outside the table gives a title
        // without a name.
        const size_t tactic = static_cast<size_t>(t);
        forms::MsgBox("This tactic is needed for grower management.\nChange Grower Management to delete.",
                      forms::Buttons::OK, forms::Icon::Information,
                      "Cannot delete tactic " + (tactic < s.TacticTable.size() ? s.TacticTable[tactic].Tactic : ""));
    }
    UpdateOKButton();
}

void frmTactics::OKButton_Click() {
    const std::vector<bool> marks = CheckMarks();
    // With nothing checked the dialog closes without a result, and ShowDialog returns nothing.
    // stored_ is null unless ShowDialog is waiting for the marks.
    if (CountCheckedTactics() > 0) {
        frmResult = true;
        if (stored_) *stored_ = marks;
    }
    forms::UnloadLater(*this);
}

void frmTactics::CancelButton_Click() { forms::UnloadLater(*this); }

void frmTactics::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    forms::CentreWindow(*this, parentWidget());
}

// Cancel is not bound to Escape.
void frmTactics::keyPressEvent(QKeyEvent* event) {
    // Returning before the base class matters: QDialog's own handler would reject the dialog on
    // Escape.
    if (event->key() == Qt::Key_Escape) return;
    QDialog::keyPressEvent(event);
}
