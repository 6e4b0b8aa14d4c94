/*
 * Runs the scenario window, whose controls edit Workspace_: Form_Load opens the database, lets the
 * user pick a model and reads the workspace file, and WriteINI stores it again at Evaluate, Quit
 * and close. The list handlers turn positions into record indexes and refill the lists that depend
 * on them, while UpdatingControls keeps such refills from being taken for choices. Evaluate checks
 * the workspace, then saves the scenario, runs the model and shows the results, with running_ set
 * and the controls locked throughout. Form_Load has to run after construction, since the
 * constructor reads no data.
 */
#include "tessaryn/shell/frmMain.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>
#include <optional>
#include <tuple>

#include "platform/forms/forms.h"
#include "tessaryn/common/modReferenceFillers.h"
#include "tessaryn/mapedit/frmEntityDialog.h"
#include "tessaryn/mapedit/frmMap.h"
#include "tessaryn/mapedit/frmTactics.h"
#include "tessaryn/model/SetUp_ScenarioAndTactics.h"
#include "tessaryn/results/frmResults.h"
#include "tessaryn/common/ShowOutcome.h"
#include "tessaryn/shell/frmIntro.h"
#include "tessaryn/shell/frmOptions.h"
#include "tessaryn/shell/frmProgress.h"
#include "tessaryn/shell/frmSelectDB.h"
#include "tessaryn/storage/modDatabase.h"
#include "tessaryn/common/modDatabaseFillers.h"
#include "tessaryn/storage/modEvaluate.h"
#include "tessaryn/storage/modINI.h"
#include "tessaryn/storage/modKeptAside.h"
#include "tessaryn/common/modProgramEnd.h"
#include "tessaryn/workspace/modEntityDialogs.h"
#include "tessaryn/workspace/modProgramFolder.h"
#include "tessaryn/storage/modScenario.h"
#include "tessaryn/storage/modScenarioControls.h"
#include "tessaryn/storage/modSetStamps.h"
#include "tessaryn/workspace/modWorkspace.h"

using forms::Named;
using modEntityEdit::EntityKind;
using modScenarioControls::NewEntry;
using modScenarioControls::NoneEntry;

namespace {

// The enumerator's value is the slot in dialogs_, so the constructor, SetEntityDialog and
// EditCommand_Click must all go through this function to reach the same dialog.
size_t KindIndex(EntityKind kind) { return static_cast<size_t>(kind); }

QLabel* Label(const char* text, QWidget* parent, const char* name) { return Named(new QLabel(text, parent), name); }

// The width follows a minimum of 24 characters rather than the entries, so a long record name does
// not widen the window. PopCombo gets a different policy in the constructor.
QComboBox* List(QWidget* parent, const char* name) {
    auto* list = Named(new QComboBox(parent), name);
    list->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    list->setMinimumContentsLength(24);
    return list;
}

// With autodefault off, Qt does not make the button the default of a dialog, which Enter in a text
// box would press.
QPushButton* Button(const char* text, QWidget* parent, const char* name) {
    auto* button = Named(new QPushButton(text, parent), name);
    button->setAutoDefault(false);
    return button;
}

// The box is about ten digits wide plus 16 pixels for its frame. This limits the width only:
// longer text can still be typed, and nothing here checks that it is a number.
QLineEdit* NumberBox(const char* text, QWidget* parent, const char* name) {
    auto* box = Named(new QLineEdit(text, parent), name);
    box->setAlignment(Qt::AlignRight);
    box->setMaximumWidth(box->fontMetrics().horizontalAdvance(QString(10, '0')) + 16);
    return box;
}

QString Q(const std::string& text) { return QString::fromStdString(text); }

// Empties the list and fills it without running its handler, leaving no position, so that
// setting one afterwards runs the handler as a choice does.
void Refill(QComboBox& list, const QStringList& entries) {
    // The blocker lasts until the function returns, so neither the clearing nor the filling
    // reaches a handler.
    const QSignalBlocker quiet(list);
    list.clear();
    list.addItems(entries);
    // Qt selects the first entry by itself when items go into an empty list. Without this reset,
    // choosing position 0 afterwards would be no change and its handler would not run.
    list.setCurrentIndex(-1);
}

// The position if the list has it, else the first.
void Choose(QComboBox& list, int position) { list.setCurrentIndex(position >= 0 && position < list.count() ? position : 0); }

// The names of the first `count` records.
template <class Record>
QStringList Names(const std::vector<Record>& records, int16_t count) {
    // Names keep the order of the records, so record i stands at position i here and moves down by
    // the number of fixed entries that the caller puts in front.
    QStringList names;
    for (size_t i = 0; i < modWorkspace::CountedEntries(records, count); ++i) names << Q(records[i].Name);
    return names;
}

// The chosen model's database opened at its last opening; Evaluate needs it.
bool ModelOpened(const modWorkspace::WorkspaceState& state) { return state.ModelDatabaseFault.empty(); }

// A null QDate has year, month and day 0 and so becomes a date whose ok() is false, which
// DisplayModelDefaults replaces by today.
std::chrono::year_month_day DateOf(const QDate& date) {
    return std::chrono::year_month_day{std::chrono::year(date.year()), std::chrono::month(static_cast<unsigned>(date.month())),
                                       std::chrono::day(static_cast<unsigned>(date.day()))};
}

// A chrono month or day converts to unsigned only, hence the two casts. The caller tests ok()
// first.
QDate QDateOf(std::chrono::year_month_day date) {
    return QDate(static_cast<int>(date.year()), static_cast<int>(static_cast<unsigned>(date.month())),
                 static_cast<int>(static_cast<unsigned>(date.day())));
}

}  // namespace

// Controls inside a frame take Frame1 or Frame2 as their parent, so each frame must be initialized
// before them. That order comes from the declarations in the class, not from this list.
frmMain::frmMain()
    : Frame1(Named(new QGroupBox("Scenario", this), "Frame1")),
      Label1(Label("Crop / Weed Population :", Frame1, "Label1")),
      PopCombo(List(Frame1, "PopCombo")),
      Label2(Label("Scenario Name :", Frame1, "Label2")),
      ScenarioText(Named(new QLineEdit("My Scenario", Frame1), "ScenarioText")),
      Label3(Label("Field :", Frame1, "Label3")),
      FieldCombo(List(Frame1, "FieldCombo")),
      EditFieldCommand(Button("Edit", Frame1, "EditFieldCommand")),
      Label4(Label("Weed Map :", Frame1, "Label4")),
      WeedCombo(List(Frame1, "WeedCombo")),
      EditWeedCommand(Button("Edit", Frame1, "EditWeedCommand")),
      Label5(Label("Sprayer Grid :", Frame1, "Label5")),
      SprayerCombo(List(Frame1, "SprayerCombo")),
      EditSprayerCommand(Button("Edit", Frame1, "EditSprayerCommand")),
      Label6(Label("Management Units :", Frame1, "Label6")),
      UnitsCombo(List(Frame1, "UnitsCombo")),
      EditUnitsCommand(Button("Edit", Frame1, "EditUnitsCommand")),
      Label7(Label("Crop Hybrid :", this, "Label7")),
      HybridCombo(List(this, "HybridCombo")),
      Label8(Label("Crop Selling Price :", this, "Label8")),
      Label9(Label("$", this, "Label9")),
      PriceText(NumberBox("2.50", this, "PriceText")),
      Label10(Label("bu", this, "Label10")),
      Label11(Label("Weed-free Yield :", this, "Label11")),
      YieldText(NumberBox("150", this, "YieldText")),
      Label12(Label("bu/ac", this, "Label12")),
      Label13(Label("Planting Date :", this, "Label13")),
      PlantingDTPicker(Named(new QDateEdit(this), "PlantingDTPicker")),
      Label14(Label("Tactics :", this, "Label14")),
      TacticsCombo(List(this, "TacticsCombo")),
      Frame2(Named(new QGroupBox("Application Costs", this), "Frame2")),
      Label15(Label("post : ", Frame2, "Label15")),
      Label16(Label("$", Frame2, "Label16")),
      PostCostText(NumberBox("5.00", Frame2, "PostCostText")),
      Label17(Label("ac", Frame2, "Label17")),
      PostGalText(NumberBox("20", Frame2, "PostGalText")),
      Label18(Label("GPA", Frame2, "Label18")),
      Label19(Label("pre :", Frame2, "Label19")),
      PreCostText(NumberBox("5.00", Frame2, "PreCostText")),
      Label20(Label("ppi :", Frame2, "Label20")),
      PpiCostText(NumberBox("20.00", Frame2, "PpiCostText")),
      Label21(Label("Site-specific technology cost", this, "Label21")),
      Label22(Label("$", this, "Label22")),
      SiteSpecificCostText(NumberBox("20.00", this, "SiteSpecificCostText")),
      Label23(Label("ac", this, "Label23")),
      QuitCommand(Button("&Quit", this, "QuitCommand")),
      CommandOptions(Button("Options", this, "CommandOptions")),
      RunCommand(Button("&Evaluate", this, "RunCommand")),
      CommandLast(Button("Last Results", this, "CommandLast")),
      tactics_(frmTactics::AsTacticsDialog(Workspace_)),
      results_(std::make_unique<ScenarioResultsWindow>(Workspace_)),
      modelRun_(SetUp_ScenarioAndTactics::RunTessaryn),
      map_(frmMap::AsMapWindow()) {
    // One dialog for each kind, all working on this window's workspace. EditCommand_Click uses the
    // slots without testing them, so every kind it is called with must be filled.
    for (EntityKind kind : {EntityKind::Field, EntityKind::WeedMap, EntityKind::SprayerGrid, EntityKind::UnitSet})
        dialogs_[KindIndex(kind)] = frmEntityDialog::ForKind(kind, Workspace_);
    setObjectName("frmMain");
    setWindowTitle("Tessaryn");
    // A model's name comes from its database: the list is as wide as the longest (FitToContents).
    PopCombo->setSizeAdjustPolicy(QComboBox::AdjustToContents);

    ScenarioText->setMaxLength(50);
    PlantingDTPicker->setDisplayFormat("yyyy-MM-dd");
    // Hidden controls stay alive and keep their values: the planting date is still shown into its
    // picker and read back from it by SaveModelDefaults.
    for (QWidget* hidden : std::initializer_list<QWidget*>{Label13, PlantingDTPicker, Label19, PreCostText, Label20, PpiCostText})
        hidden->setVisible(false);
    {
        const QSignalBlocker quiet(TacticsCombo);
        TacticsCombo->addItems({"All", "Selected..."});
        // The list starts without a position, so that the first one set after Connect counts as a
        // change and runs TacticsCombo_Click.
        TacticsCombo->setCurrentIndex(-1);
    }
    QFont bold = RunCommand->font();
    bold.setBold(true);
    RunCommand->setFont(bold);

    // The layout comes first and the handlers last, so nothing done while building the window can
    // run a handler.
    LayOut();
    Connect();
}

// This runs in the destructor's body because the writing reads the controls, which the base class
// deletes only afterwards.
frmMain::~frmMain() {
    Form_Terminate();
}

// These are raw list positions, fixed entries included: the third weed map gives 3, the third unit
// set 4, because the units list starts with two fixed entries.
ScenarioListPositions frmMain::ListPositions() const {
    return ScenarioListPositions{FieldCombo->currentIndex(), WeedCombo->currentIndex(), SprayerCombo->currentIndex(),
                                 UnitsCombo->currentIndex()};
}

void frmMain::LayOut() {
    auto* scenario = new QGridLayout(Frame1);
    scenario->setColumnStretch(1, 1);
    const std::initializer_list<std::tuple<QLabel*, QWidget*, QPushButton*>> rows = {
        {Label1, PopCombo, nullptr},       {Label2, ScenarioText, nullptr},
        {Label3, FieldCombo, EditFieldCommand}, {Label4, WeedCombo, EditWeedCommand},
        {Label5, SprayerCombo, EditSprayerCommand}, {Label6, UnitsCombo, EditUnitsCommand}};
    int row = 0;
    // The rows are numbered by their order in the table above. A null third entry means that the
    // row has no Edit button.
    for (const auto& [label, control, edit] : rows) {
        label->setBuddy(control);
        scenario->addWidget(label, row, 0, Qt::AlignRight);
        scenario->addWidget(control, row, 1);
        if (edit) scenario->addWidget(edit, row, 2);
        ++row;
    }

    // Label, "$", box, unit; the lists span the box and unit columns. The hidden planting date
    // keeps its place in the order.
    auto* economics = new QGridLayout;
    economics->setColumnStretch(4, 1);
    // Adds one row of the economics grid. A null dollar or unit label leaves its column empty, and
    // span says how many columns the box covers from column 2 on: 3 for the hybrid list takes
    // columns 2 to 4.
    auto line = [&](int at, QLabel* label, QLabel* dollar, QWidget* box, QLabel* unit, int span) {
        label->setBuddy(box);
        economics->addWidget(label, at, 0, Qt::AlignRight);
        if (dollar) economics->addWidget(dollar, at, 1, Qt::AlignRight);
        economics->addWidget(box, at, 2, 1, span);
        if (unit) economics->addWidget(unit, at, 3);
    };
    line(0, Label7, nullptr, HybridCombo, nullptr, 3);
    line(1, Label8, Label9, PriceText, Label10, 1);
    line(2, Label11, nullptr, YieldText, Label12, 1);
    line(3, Label13, nullptr, PlantingDTPicker, nullptr, 1);
    line(4, Label14, nullptr, TacticsCombo, nullptr, 2);

    auto* costs = new QGridLayout(Frame2);
    // Columns 0 to 5 hold the cost controls. The empty column 6 takes the spare width, so that
    // they stay together at the left.
    costs->setColumnStretch(6, 1);
    costs->addWidget(Label15, 0, 0, Qt::AlignRight);
    costs->addWidget(Label16, 0, 1, Qt::AlignRight);
    costs->addWidget(PostCostText, 0, 2);
    costs->addWidget(Label17, 0, 3);
    costs->addWidget(PostGalText, 0, 4);
    costs->addWidget(Label18, 0, 5);
    costs->addWidget(Label19, 1, 0, Qt::AlignRight);
    costs->addWidget(PreCostText, 1, 2);
    costs->addWidget(Label20, 2, 0, Qt::AlignRight);
    costs->addWidget(PpiCostText, 2, 2);
    Label15->setBuddy(PostCostText);

    auto* site = new QHBoxLayout;
    Label21->setBuddy(SiteSpecificCostText);
    site->addWidget(Label21);
    site->addWidget(Label22);
    site->addWidget(SiteSpecificCostText);
    site->addWidget(Label23);
    site->addStretch();

    auto* commands = new QHBoxLayout;
    for (QPushButton* button : {QuitCommand, CommandOptions, RunCommand, CommandLast}) {
        button->setMinimumWidth(110);
        commands->addWidget(button);
    }
    // Position 2 lies after Quit and Options, so the stretch pushes Evaluate and Last Results to
    // the right edge.
    commands->insertStretch(2);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Frame1);
    layout->addLayout(economics);
    layout->addWidget(Frame2);
    layout->addLayout(site);
    layout->addStretch();
    layout->addLayout(commands);
    FitToContents();
}

void frmMain::FitToContents() {
    // The model list keeps its longest name whole however small the window is made.
    PopCombo->setMinimumWidth(PopCombo->sizeHint().width());
    // The frame lays itself out first, so that the window's layout reads the frame's new size
    // rather than the one it kept.
    Frame1->layout()->activate();
    // This relies on the window's layout being installed, which is why LayOut calls it last.
    setMinimumSize(layout()->sizeHint());
    // The window only grows: at 700 by 500 with a minimum of 800 by 450 it becomes 800 by 500, and
    // a size that the user made larger stays.
    resize(size().expandedTo(minimumSize()));
}

// currentIndexChanged also fires when code sets a position, which ClearData, ShowFields and
// EditCommand_Click count on. It does not fire when the position stays the same. HybridCombo has
// no handler: its choice is stored when SaveModelDefaults next runs.
void frmMain::Connect() {
    connect(PopCombo, &QComboBox::currentIndexChanged, this, [this] { PopCombo_Click(); });
    connect(FieldCombo, &QComboBox::currentIndexChanged, this, [this] { FieldCombo_Click(); });
    connect(WeedCombo, &QComboBox::currentIndexChanged, this, [this] { WeedCombo_Click(); });
    connect(SprayerCombo, &QComboBox::currentIndexChanged, this, [this] { SprayerCombo_Click(); });
    connect(UnitsCombo, &QComboBox::currentIndexChanged, this, [this] { UnitsCombo_Click(); });
    connect(TacticsCombo, &QComboBox::currentIndexChanged, this, [this] { TacticsCombo_Click(); });
    connect(CommandOptions, &QPushButton::clicked, this, [this] { CommandOptions_Click(); });
    connect(CommandLast, &QPushButton::clicked, this, [this] { CommandLast_Click(); });
    connect(QuitCommand, &QPushButton::clicked, this, [this] { QuitCommand_Click(); });
    connect(RunCommand, &QPushButton::clicked, this, [this] { RunCommand_Click(); });
    connect(EditFieldCommand, &QPushButton::clicked, this, [this] { EditCommand_Click(EntityKind::Field); });
    connect(EditWeedCommand, &QPushButton::clicked, this, [this] { EditCommand_Click(EntityKind::WeedMap); });
    connect(EditSprayerCommand, &QPushButton::clicked, this, [this] { EditCommand_Click(EntityKind::SprayerGrid); });
    connect(EditUnitsCommand, &QPushButton::clicked, this, [this] { EditCommand_Click(EntityKind::UnitSet); });
}

// The setters take ownership, and the object held before is destroyed. The handlers use what is
// installed without testing for null, so none of these may be given an empty pointer or function.
void frmMain::SetTacticsDialog(std::unique_ptr<TacticsDialog> dialog) { tactics_ = std::move(dialog); }
void frmMain::SetResultsWindow(std::unique_ptr<ResultsWindow> window) { results_ = std::move(window); }
void frmMain::SetModelRun(ModelRun run) { modelRun_ = std::move(run); }
void frmMain::SetMapWindow(std::unique_ptr<MapWindow> window) { map_ = std::move(window); }
void frmMain::SetEntityDialog(EntityKind kind, std::unique_ptr<EntityDialog> dialog) {
    dialogs_[KindIndex(kind)] = std::move(dialog);
}

void frmMain::Form_Load(const std::set<std::string>& savesTold) {
    // Without the general database there is nothing to choose a model from. RefreshControls sees
    // databaseFailed_ and leaves the user only the way out.
    if (!ShowOutcome(modDatabase::OpenGeneralDatabase(Workspace_))) {
        databaseFailed_ = true;
        RefreshControls();
        return;
    }
    bool continuePressed = false;
    {
        frmIntro intro(this);
        forms::ShowModal(intro);
        continuePressed = intro.ContinuePressed;
    }
    // Leaving either start-up window without Continue ends the program. workspaceRead_ is still
    // false then, so closing this window writes nothing over the workspace file.
    if (!continuePressed) {
        modProgramEnd::EndProgram();
        return;
    }
    {
        // The callback lets a model picked in that window update the hybrids and default values
        // here, as a choice in PopCombo does later.
        frmSelectDB models(Workspace_, this, [this] { ModelChanged(); });
        forms::ShowModal(models);
        continuePressed = models.ContinuePressed;
    }
    if (!continuePressed) {
        modProgramEnd::EndProgram();
        return;
    }
    modDatabaseFillers::FillModelCombo(Workspace_, *PopCombo);
    // The window grows to the longest model name now listed.
    FitToContents();
    // If the list still has no position, this runs TacticsCombo_Click, which stores the controls
    // in CurrentScenario and checks every entry of the tactics dialog.
    TacticsCombo->setCurrentIndex(0);
    FillHybridList();
    modProgramFolder::ShapeFolder();
    // From here on WriteINI may write. Before this point the workspace holds nothing read from the
    // file, and a write would replace the user's records with that.
    workspaceRead_ = true;
    // The lists and the workspace are emptied first, so that the reading starts from a known
    // state. CommandOptions_Click uses the same pair in the same order.
    ClearData();
    ReadINI();
    // After the boxes of the writes cut short: which other entities a change outside Tessaryn
    // left with records and shapes of two writings.
    ShowOutcome(modSetStamps::TellAtStart(Workspace_, savesTold));
    RefreshControls();
}

void frmMain::SaveModelDefaults() {
    const modWorkspace::WorkspaceState& s = Workspace_;
    ScenarioParams& p = Workspace_.CurrentScenario;
    // With an empty list or no position, the index test fails and the stored hybrid id stays as it
    // was.
    const int hybrid = HybridCombo->currentIndex();
    if (HybridCombo->count() > 0 && hybrid >= 0 &&
        static_cast<size_t>(hybrid) < modWorkspace::CountedEntries(s.CropHybrids, s.CropHybridCount))
        p.CropHybridId = s.CropHybrids[static_cast<size_t>(hybrid)].CropHybridID;
    // The numbers are taken from the text as it stands now, so this has to run before anything
    // uses CurrentScenario: WriteINI, Evaluate and the tactics handler each call it first.
    p.CropSellingPrice = forms::ReadLeadingNumber(*PriceText);
    p.PlantingDate = DateOf(PlantingDTPicker->date());
    p.WeedFreeYield = forms::ReadLeadingNumber(*YieldText);
    p.POSTCost = forms::ReadLeadingNumber(*PostCostText);
    p.POSTSprayRate = forms::ReadLeadingNumber(*PostGalText);
    p.ScenarioName = ScenarioText->text().toStdString();
    p.SiteSpecificCost = forms::ReadLeadingNumber(*SiteSpecificCostText);
    // Position 0 is "All". Position 1 and a list without a position both store false.
    p.Tactics = TacticsCombo->currentIndex() == 0;
}

void frmMain::DisplayModelDefaults() {
    modWorkspace::WorkspaceState& s = Workspace_;
    const ScenarioParams& p = s.CurrentScenario;
    // p refers to CurrentScenario itself. Without the flag, setting TacticsCombo below would run
    // its handler, which saves the controls back into p while ScenarioText still shows the old
    // name, and position 1 would open the tactics dialog.
    UpdatingControls = true;
    PlantingDTPicker->setDate(p.PlantingDate.ok() ? QDateOf(p.PlantingDate) : QDate::currentDate());
    YieldText->setText(Q(forms::GeneralForm(p.WeedFreeYield)));
    PriceText->setText(Q(forms::FixedForm(p.CropSellingPrice, 2)));
    PostGalText->setText(Q(forms::GeneralForm(p.POSTSprayRate)));
    PostCostText->setText(Q(forms::FixedForm(p.POSTCost, 2)));
    SiteSpecificCostText->setText(Q(forms::FixedForm(p.SiteSpecificCost, 2)));
    TacticsCombo->setCurrentIndex(p.Tactics ? 0 : 1);
    ScenarioText->setText(p.ScenarioName.empty() ? modScenarioControls::DefaultScenarioName : Q(p.ScenarioName));
    UpdatingControls = false;
}

void frmMain::WriteINI() {
    // A window closed before the workspace was read must leave the file alone.
    if (!workspaceRead_) return;
    // Boxes have no handlers of their own, so what was typed reaches the workspace only here.
    SaveModelDefaults();
    const modINI::Outcome outcome = modINI::WriteWorkspaceFile(Workspace_);
    if (!outcome.ok) ShowOutcome(modINI::SaveFailure(outcome));
}

void frmMain::ClearData() {
    // The fixed entries set the offsets used by the handlers: one in front of fields, weed maps
    // and sprayer grids, two in front of unit sets.
    Refill(*FieldCombo, {NewEntry});
    Refill(*WeedCombo, {NewEntry});
    Refill(*UnitsCombo, {NewEntry, NoneEntry});
    Refill(*SprayerCombo, {NewEntry});
    // The field list goes first. Its handler sets CurrentField to -1 and refills the other three
    // before they get their turn.
    for (QComboBox* list : {FieldCombo, WeedCombo, UnitsCombo, SprayerCombo}) list->setCurrentIndex(0);
    // The workspace is cleared after the lists have run their handlers, since those handlers still
    // work on it.
    modINI::ClearData(Workspace_);
}

void frmMain::ReadINI() {
    // The reader gets three callbacks and so needs no knowledge of the controls. Setting the
    // model's position runs PopCombo_Click, which selects that model and refills the hybrids,
    // provided the position changes.
    const modINI::ReadOutcome outcome = modINI::ReadINI(Workspace_, {
        [this](int16_t index) { PopCombo->setCurrentIndex(index); },
        [this](int position) { Choose(*HybridCombo, position); },
        [this] { DisplayModelDefaults(); },
    });
    // What the reading did not take in lives only in the old files: they are kept aside before
    // anything writes, and the next writing keeps the old workspace file beside it too. Where
    // they could not be kept, nothing writes over them.
    Workspace_.IniNotKept = false;
    if (!outcome.whole) {
        const modKeptAside::KeptWorkspace kept = modKeptAside::KeepUnreadWorkspace(Workspace_, outcome);
        ShowOutcome(kept.told);
        Workspace_.IniNotKept = !kept.kept;
    } else if (outcome.empty) {
        // The sets of a workspace file gone lie in Shape, named by nothing read.
        ShowOutcome(modKeptAside::TellSetsWithoutWorkspace());
    }
    Workspace_.KeepIniCopy = !outcome.whole;
    // The fields are shown last, when the reading is over, because choosing one fills its weed,
    // sprayer and unit lists from the records.
    ShowFields();
}

void frmMain::ShowFields() {
    const modWorkspace::WorkspaceState& s = Workspace_;
    Refill(*FieldCombo, QStringList{NewEntry} + Names(s.Fields, s.Fields_Count));
    // CurrentField comes from the workspace and may lie outside the records. Index 2 with 4 fields
    // shows position 3, while -1 or 4 shows the new entry at position 0.
    const bool chosen = s.CurrentField >= 0 && s.CurrentField < s.Fields_Count;
    // Refill left no position, so this always runs FieldCombo_Click, even for position 0.
    FieldCombo->setCurrentIndex(chosen ? s.CurrentField + 1 : 0);
}

void frmMain::RefreshControls() {
    // The loop reaches nested controls too. Quit stays usable because it sits directly on the
    // window: a control inside a disabled frame would be disabled with it.
    if (databaseFailed_) {
        // Nothing was read for the commands to work on: only Quit stays.
        for (QWidget* control : findChildren<QWidget*>()) control->setEnabled(control == QuitCommand);
        return;
    }
    // Position 0 is the entry for a new field, which has no lists of its own to choose from yet.
    const bool fieldChosen = FieldCombo->currentIndex() > 0;
    for (QWidget* control : std::initializer_list<QWidget*>{WeedCombo, EditWeedCommand, SprayerCombo, EditSprayerCommand,
                                                             UnitsCombo, EditUnitsCommand})
        control->setEnabled(fieldChosen);
    // "<None>" names no unit set to edit.
    EditUnitsCommand->setEnabled(fieldChosen && UnitsCombo->currentIndex() != 1);
    const bool preCosts = modScenarioControls::PreCostsApply(Workspace_);
    PreCostText->setEnabled(preCosts);
    PpiCostText->setEnabled(preCosts);
    // Evaluate needs an existing field, weed map and sprayer grid, so each position must be above
    // 0. The units list is left out of the test.
    RunCommand->setEnabled(fieldChosen && WeedCombo->currentIndex() > 0 && SprayerCombo->currentIndex() > 0 &&
                           ModelOpened(Workspace_));
    EnableLastResults();
    FieldCombo->setEnabled(true);
    EditFieldCommand->setEnabled(true);
}

void frmMain::FillFieldLists() {
    modWorkspace::WorkspaceState& s = Workspace_;
    // Choosing positions below runs the handlers of the three lists. With the flag set they do not
    // write those positions back into the field's record.
    UpdatingControls = true;
    const FieldRecord* field = s.Fields_Count > 0 ? modWorkspace::CurrentFieldRecord(Workspace_) : nullptr;
    // Without a field only the fixed entries remain.
    Refill(*WeedCombo, QStringList{NewEntry} + (field ? Names(field->Weeds, field->Weeds_Count) : QStringList()));
    Refill(*SprayerCombo, QStringList{NewEntry} + (field ? Names(field->Sprayers, field->Sprayers_Count) : QStringList()));
    Refill(*UnitsCombo,
           QStringList{NewEntry, NoneEntry} + (field ? Names(field->Units, field->Units_Count) : QStringList()));
    // Adding 1 undoes the subtraction in WeedCombo_Click: map 2 stands at position 3, and -1 gives
    // the new entry. Sprayer grids work alike.
    Choose(*WeedCombo, field ? field->Weeds_Selected + 1 : 0);
    Choose(*SprayerCombo, field ? field->Sprayers_Selected + 1 : 0);
    // Two fixed entries come first, so -2 is the new entry, -1 is "<None>" and unit set 0 stands
    // at position 2.
    Choose(*UnitsCombo, field ? field->Units_Selected + 2 : 0);
    // The unit tactics belong to the field and unit set just chosen, so they follow once the
    // selections are in place.
    SelectUnitTactics();
    UpdatingControls = false;
}

void frmMain::SelectUnitTactics() { modScenarioControls::SelectUnitTactics(Workspace_); }

void frmMain::ModelChanged() {
    // The hybrids depend on the model, so the list is refilled before the scenario's values are
    // displayed.
    FillHybridList();
    DisplayModelDefaults();
}

void frmMain::FillHybridList() {
    modReferenceFillers::FillHybridCombo(Workspace_, *HybridCombo);
    const std::string& id = Workspace_.CurrentScenario.CropHybridId;
    // An id that the model does not have falls back to the first hybrid. An empty list is left
    // without a position.
    if (HybridCombo->count() > 0) Choose(*HybridCombo, modDatabase::FindCropHybridIndex(Workspace_, id).value_or(0));
}

void frmMain::PopCombo_Click() {
    const int position = PopCombo->currentIndex();
    if (position < 0) return;
    // The hybrids and values change only when the model was selected. The controls are refreshed
    // either way, because Evaluate depends on whether the model's database opened.
    if (ShowOutcome(modDatabase::SelectModel(Workspace_, static_cast<int16_t>(position)))) ModelChanged();
    RefreshControls();
}

void frmMain::FieldCombo_Click() {
    const int position = FieldCombo->currentIndex();
    if (position < 0) return;
    // Position 3 is record 2, and position 0 gives -1 for no field. This must be stored before
    // FillFieldLists, which reads the current field's record.
    Workspace_.CurrentField = static_cast<int16_t>(position - 1);
    FillFieldLists();
    RefreshControls();
}

void frmMain::WeedCombo_Click() {
    // During a refill the field counts as absent, so only a real choice reaches the record.
    FieldRecord* field = UpdatingControls ? nullptr : modWorkspace::CurrentFieldRecord(Workspace_);
    if (field && WeedCombo->currentIndex() >= 0) field->Weeds_Selected = static_cast<int16_t>(WeedCombo->currentIndex() - 1);
    RefreshControls();
}

void frmMain::SprayerCombo_Click() {
    FieldRecord* field = UpdatingControls ? nullptr : modWorkspace::CurrentFieldRecord(Workspace_);
    if (field && SprayerCombo->currentIndex() >= 0)
        field->Sprayers_Selected = static_cast<int16_t>(SprayerCombo->currentIndex() - 1);
    RefreshControls();
}

void frmMain::UnitsCombo_Click() {
    FieldRecord* field = UpdatingControls ? nullptr : modWorkspace::CurrentFieldRecord(Workspace_);
    // Position 1, "<None>", stores -1 and position 2 stores 0, the reverse of the addition in
    // FillFieldLists.
    if (field && UnitsCombo->currentIndex() >= 0) field->Units_Selected = static_cast<int16_t>(UnitsCombo->currentIndex() - 2);
    RefreshControls();
}

void frmMain::TacticsCombo_Click() {
    modWorkspace::WorkspaceState& s = Workspace_;
    if (UpdatingControls) return;
    // Taken before SaveModelDefaults, which overwrites Tactics with the new position.
    const int before = s.CurrentScenario.Tactics ? 0 : 1;
    SaveModelDefaults();
    if (TacticsCombo->currentIndex() == 0) {
        tactics_->CheckAllEntries();
    } else if (TacticsCombo->currentIndex() == 1) {
        if (const std::optional<std::vector<bool>> marks = tactics_->ShowModal(*this)) {
            std::vector<TacticRecord>& tactics = s.CurrentScenario.ScenarioTactics;
            for (size_t i = 0; i < marks->size() && i < tactics.size(); ++i) tactics[i].Selected = (*marks)[i];
            // "All" when every tactic is checked, which runs this handler again.
            TacticsCombo->setCurrentIndex(modEntityDialogs::TacticsComboPosition(*marks));
        } else {
            // Without OK the list returns to where it stood. The flag keeps this from running the
            // handler again, which at position 1 would open the dialog once more.
            UpdatingControls = true;
            TacticsCombo->setCurrentIndex(before);
            UpdatingControls = false;
        }
    }
    // Saved a second time because the position may have changed since the first save: after a
    // cancel, Tactics must match the position put back.
    SaveModelDefaults();
}

void frmMain::CommandOptions_Click() {
    frmOptions options(Workspace_, this);
    forms::ShowModal(options);
    // Unless data was deleted, the lists still match the workspace and need no new reading.
    if (!options.DeletedData) return;
    // Grid settings stored by OK after a Delete Data that stopped outlive the reading, which
    // finds no workspace file to take them from.
    const ScenarioParams typed = Workspace_.CurrentScenario;
    ClearData();
    ReadINI();
    if (options.StoredGridSettings) {
        Workspace_.CurrentScenario.GridDivide = typed.GridDivide;
        Workspace_.CurrentScenario.PatchGridMax = typed.PatchGridMax;
    }
    RefreshControls();
}

void frmMain::EnableLastResults() { ShowLastResults(modScenarioControls::AskLastResults(lastResultsReads_)); }

void frmMain::ShowLastResults(const modScenarioControls::LastResultsAnswer& answer) {
    // The tool tip carries the reason why the results are held back. An empty reason removes the
    // tip.
    CommandLast->setEnabled(answer.offered);
    CommandLast->setToolTip(QString::fromStdString(answer.why));
}

void frmMain::CommandLast_Click() {
    // Checked again before anything is read: what keeps the last results back is told once.
    const modScenarioControls::LastResultsAnswer answer = modScenarioControls::AskLastResults(lastResultsReads_);
    if (!answer.why.empty()) {
        forms::MsgBox(answer.why, forms::Buttons::OK, forms::Icon::Exclamation, "Scenario Error");
        ShowLastResults(answer);
        return;
    }
    // Loading replaces the results held in the workspace, so it waits until the check above has
    // passed.
    if (!ShowOutcome(modScenario::LoadScenarioResults(Workspace_, lastResultsReads_))) {
        forms::MsgBox("Error : Could not open last scenario !", forms::Buttons::OK, forms::Icon::None, "Scenario Error");
        CommandLast->setEnabled(false);
        // The reason is asked for again after the failed load, so that the tip tells the present
        // state.
        CommandLast->setToolTip(QString::fromStdString(modScenarioControls::AskLastResults(lastResultsReads_).why));
        return;
    }
    // The results are whole: Last Results stays for when the model's database opens again.
    if (const std::string heldBack = modScenarioControls::ModelDatabaseHoldsBackResults(Workspace_); !heldBack.empty()) {
        forms::MsgBox(heldBack, forms::Buttons::OK, forms::Icon::Exclamation, "Database Error");
        return;
    }
    // The tables are built before the window is shown. On failure the button is switched off and
    // no window opens.
    if (const std::string failure = results_->Initialize(); !failure.empty()) {
        forms::MsgBox("Error : Could not open last scenario !\n" + failure, forms::Buttons::OK, forms::Icon::None,
                      "Scenario Error");
        CommandLast->setEnabled(false);
        return;
    }
    results_->ShowModal(*this);
    CommandLast->setEnabled(true);
}

void frmMain::RunCommand_Click() {
    // The run handles events while it works, so a second click could arrive before the first has
    // finished.
    if (running_) return;
    SaveModelDefaults();
    modWorkspace::WorkspaceState& s = Workspace_;
    const FieldRecord* field = modWorkspace::CurrentFieldRecord(Workspace_);
    // The sprayer selection is used as an index just below, so it is tested against the count
    // here. The scenario is still saved before leaving.
    if (!field || field->Sprayers_Selected < 0 || field->Sprayers_Selected >= field->Sprayers_Count) {
        WriteINI();
        return;
    }
    modEvaluate::CheckOutcome check =
        modEvaluate::CheckGridSettings(*field, field->Sprayers[static_cast<size_t>(field->Sprayers_Selected)], s.CurrentScenario);
    // The workspace is saved at Evaluate, but never over records that its check of the sets
    // refuses: the file keeps them beside the sets they were written with, for the user to mend.
    const modEvaluate::CheckOutcome sets = modEvaluate::CheckSets(s);
    // This comes before the remaining checks, so what the user entered is kept even when one of
    // them refuses the run.
    if (!sets.keepsFile) WriteINI();
    // Each check runs only if those before it passed, so the box names the first failure. The
    // result for the sets, already known, waits its turn: with a bad weed map as well, the user
    // hears of the weed map first.
    if (check.ok) check = modEvaluate::CheckWeedMap(*field, s.WeedSpeciesList, s.WeedSpeciesCount);
    if (check.ok) check = modEvaluate::CheckEnteredValues(s);
    if (check.ok) check = sets;
    if (check.ok) check = modEvaluate::CheckCellIds(s);
    if (!check.ok) {
        forms::MsgBox(check.text, forms::Buttons::OK, forms::Icon::Exclamation, check.title);
        return;
    }

    // Set before the first events are handled. While it is true, closing the window is refused and
    // the Edit and Evaluate handlers return at once.
    running_ = true;
    LockControls(true);
    // A Cancel from an earlier run would otherwise stop this one at once.
    cancel_.AbortRun = false;
    frmProgress progress(cancel_, this);
    progress.ProgressBar1->setValue(0);
    progress.show();
    // The progress window paints; a Cancel pressed now stops the run before anything is written.
    forms::DoEventsThrottled();
    const bool placed = RunEvaluation(progress);
    // A run cut short leaves the last results as they were; what it wrote goes.
    if (!placed) modScenario::DiscardRun();
    // RunEvaluation may have returned early with the progress window still open, so it is hidden
    // here on every path.
    progress.hide();
    LockControls(false);
    running_ = false;
    // The run's results are the last results now, however their window was left.
    if (placed) EnableLastResults();
}

// Returns true once the run's files have been put in place as the last results, even if their
// window could not be shown. False makes RunCommand_Click discard the run.
bool frmMain::RunEvaluation(frmProgress& progress) {
    if (cancel_.AbortRun) return false;
    if (!ShowOutcome(modScenario::SaveScenario(Workspace_, ListPositions(), cancel_))) {
        // A save stopped by Cancel is no failure to report, so this box is left out then.
        if (!cancel_.AbortRun) forms::MsgBox("Could not write scenario!", forms::Buttons::OK, forms::Icon::Exclamation, "Database Error");
        return false;
    }
    if (cancel_.AbortRun) return false;
    // Every run starts on a fresh working model database, whatever ran or failed before; a
    // failed copy has shown its message.
    if (!ShowOutcome(modDatabase::OpenModelDatabase(Workspace_))) return false;
    // The model works on the run's own database, apart from the last results, which stay untouched
    // until PutRunInPlace.
    const ModelRunOutcome outcome = modelRun_(cancel_, modScenario::RunDatabasePath());
    for (const std::string& warning : outcome.warnings) forms::MsgBox(warning);
    // Warnings come first, then the text of any outcome other than Ok. Only Failed ends the
    // program: the others go on to the Cancel test and the reading of results.
    if (outcome.kind != ModelRunOutcome::Kind::Ok) forms::MsgBox(outcome.text);
    if (outcome.kind == ModelRunOutcome::Kind::Failed) {
        // The program ends here: the run's files go first.
        modScenario::DiscardRun();
        modProgramEnd::EndProgram(EXIT_FAILURE);
        return false;
    }
    // The last point at which Cancel counts. After it the run replaces the last results.
    if (cancel_.AbortRun) return false;
    // The results are read from the run's database before it is put in place, so a run that cannot
    // be read does not replace the last good one.
    if (!ShowOutcome(modScenario::LoadScenarioResults(Workspace_, modScenario::RunDatabasePath())) || !ShowOutcome(modScenario::PutRunInPlace())) {
        forms::MsgBox("Error : Could not open scenario !", forms::Buttons::OK, forms::Icon::None, "Scenario Error");
        return false;
    }
    if (const std::string failure = results_->Initialize(); !failure.empty()) {
        forms::MsgBox("Error : Could not open scenario !\n" + failure, forms::Buttons::OK, forms::Icon::None,
                      "Scenario Error");
        // The run is already in place, so it must not be discarded although its window cannot
        // open.
        return true;
    }
    // The progress window would otherwise stay up beside the results, with a Cancel that no longer
    // has an effect.
    progress.hide();
    results_->ShowModal(*this);
    // The model's database is opened afresh for the work that follows. A failure is told but does
    // not undo the run.
    ShowOutcome(modDatabase::OpenModelDatabase(Workspace_));
    return true;
}

void frmMain::LockControls(bool lock) {
    if (!lock) {
        // The pointers turn null when a control is deleted during the run, so only those still
        // alive are enabled.
        for (const QPointer<QWidget>& control : locked_)
            if (control) control->setEnabled(true);
        locked_.clear();
        return;
    }
    // The controls only: the window itself stays enabled, so that the progress window, the
    // message boxes and the results window it owns stay usable.
    for (QWidget* control : findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        // Controls that were already disabled are not recorded, so unlocking does not enable them.
        // Disabling a frame disables its contents as well, which is why the direct children are
        // enough.
        if (control->isWindow() || !control->isEnabled()) continue;
        control->setEnabled(false);
        locked_.emplace_back(control);
    }
}

QComboBox& frmMain::EntityList(EntityKind kind) const {
    switch (kind) {
        case EntityKind::Field: return *FieldCombo;
        case EntityKind::WeedMap: return *WeedCombo;
        case EntityKind::SprayerGrid: return *SprayerCombo;
        case EntityKind::UnitSet: return *UnitsCombo;
    }
    return *FieldCombo;
}

void frmMain::EditCommand_Click(EntityKind kind) {
    if (running_) return;
    QComboBox& list = EntityList(kind);
    // Position 0 is the new entry in all four lists.
    const bool creating = list.currentIndex() == 0;
    std::optional<int16_t> added;
    std::optional<modEntityEdit::SavedEntity> saved;
    bool dialogOk = false;
    if (creating) {
        // The new record is added before its dialog opens, and its index is kept so that a cancel
        // can take it out again.
        added = modEntityEdit::AddEntity(Workspace_, kind);
        if (!added) return;
        dialogOk = dialogs_[KindIndex(kind)]->ShowModal(*this);
    } else {
        // The map edits the workspace's own record, so a copy is taken first for RestoreEntity. An
        // existing record goes straight to the map without the entity dialog.
        saved = modEntityEdit::SaveEntity(Workspace_, kind);
        if (!saved) return;
        dialogOk = true;
    }

    bool mapOk = false;
    if (dialogOk) {
        // The map is prepared before it is shown. If that fails, mapOk stays false and the change
        // is undone below as after a cancel.
        const MapOutcome prepared = map_->setEditType(Workspace_, modEntityEdit::EditType(kind), creating, ListPositions());
        if (prepared.ok)
            mapOk = map_->ShowModal(*this);
        else
            forms::MsgBox(prepared.message, forms::Buttons::OK, forms::Icon::Exclamation);
    }

    const int position = list.currentIndex();
    if (!creating && mapOk) {
        // The name may have been edited. Changing the text leaves the position alone, so no
        // handler runs.
        list.setItemText(position, Q(modEntityEdit::EntityName(Workspace_, kind)));
    } else if (!creating) {
        modEntityEdit::RestoreEntity(Workspace_, *saved);
    } else if (mapOk) {
        list.addItem(Q(modEntityEdit::EntityName(Workspace_, kind)));
        // Choosing the new last entry runs the list's handler, which stores the selection. With
        // two fields the list has three entries, the new one lands at position 3, and CurrentField
        // becomes 2.
        list.setCurrentIndex(list.count() - 1);
    } else {
        modEntityEdit::RemoveNewEntity(Workspace_, kind, *added);
    }

    // Renaming a field or cancelling changes no position, so no handler has refreshed the
    // controls.
    if (kind == EntityKind::Field) RefreshControls();
    // Editing a unit set can leave its position unchanged, so the unit tactics are selected again
    // here.
    if (kind == EntityKind::UnitSet) SelectUnitTactics();
}

void frmMain::QuitCommand_Click() {
    WriteINI();
    // Set after the writing and before the program ends, so that Form_Unload and Form_Terminate do
    // not write the file again.
    ended_ = true;
    modProgramEnd::EndProgram();
}

void frmMain::closeEvent(QCloseEvent* event) {
    // The run's handler is still on the stack: Cancel in the progress window ends it.
    if (running_) {
        event->ignore();
        return;
    }
    // The writing happens while the window still exists and before the close is accepted. A failed
    // write shows its message but does not keep the window open.
    Form_Unload();
    event->accept();
}

void frmMain::Form_Unload() {
    if (!ended_) WriteINI();
}

// Covers a window destroyed without having been closed. After an ordinary close it writes once
// more, from the same controls.
void frmMain::Form_Terminate() {
    if (!ended_) WriteINI();
}
