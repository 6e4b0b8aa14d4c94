#pragma once
#include <QPointer>
#include <QWidget>
#include <array>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "tessaryn/common/MainWindowNeighbours.h"
#include "tessaryn/storage/modEntityEdit.h"
#include "tessaryn/storage/modScenario.h"
#include "tessaryn/storage/modScenarioControls.h"

class QComboBox;
class QDateEdit;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class frmProgress;

// The scenario window, Tessaryn's main window: the model, the scenario name, the field with its
// chosen weed map, sprayer grid and unit set (each list with its Edit button), the economics,
// and the commands Quit, Options, Evaluate and Last Results. Its load runs the start-up: the
// general database, the intro and model-choice windows, the lists, and the workspace read back
// from its file. The workspace file is written on Quit and when the window closes.
//
// Evaluate checks the grid settings and the weed map, then writes the scenario, renews the
// working model database, runs the model, reads the results back and shows them, with the
// progress window up and this window's controls disabled until the run is over. The run works
// on copies of its own that become the last results only once its results were read back. The
// Edit buttons create an entity through its property dialog and the map window, or edit an
// existing one in the map window, keeping the result only when the windows were confirmed.
//
// The lists map their positions onto the workspace: position 0 of the field, weed map and
// sprayer grid lists is "<New>" and position p element p - 1; the unit set list has "<New>" at
// 0, "<None>" at 1 and element p - 2 at p. A list's change of position from code runs its
// handler as a person's choice does; setting the position it shows runs nothing.
class frmMain : public QWidget {
public:
    frmMain();
    ~frmMain() override;

    // The start-up: ends the program (modProgramEnd) when the intro or the model-choice window
    // is left without Continue. When the general database cannot be read it stops early, and
    // every command but Quit stays disabled. The entities of the sets in savesTold were told of
    // by the box of their Save cut short, which the start showed before, and are not named again.
    void Form_Load(const std::set<std::string>& savesTold = {});

    // The economics controls into CurrentScenario.
    void SaveModelDefaults();
    // CurrentScenario into the economics controls (not the model or hybrid lists).
    void DisplayModelDefaults();
    // The workspace into its file (after SaveModelDefaults); a failure is shown. Nothing is
    // written while the workspace was never read (start-up stopped before reading it). The
    // first writing after a reading that did not take in the whole file keeps the old file
    // beside it as <name>.bak.
    void WriteINI();
    // Empties the workspace and the four entity lists.
    void ClearData();
    // Rebuilds the workspace, the parameters and the lists from the file. A file not read whole
    // (modINI::ReadINI) is kept aside with the sets in Shape before anything writes, the sets of
    // what was not read leaving Shape, in one box (modKeptAside::KeepUnreadWorkspace); the next
    // WriteINI keeps it beside itself as well.
    void ReadINI();

    // The neighbours' windows and the model run: the results window, the tactics dialog, the
    // map window, the property dialogs and the model run (SetUp_ScenarioAndTactics::RunTessaryn)
    // are the real ones unless a test replaces them.
    void SetTacticsDialog(std::unique_ptr<TacticsDialog> dialog);
    void SetResultsWindow(std::unique_ptr<ResultsWindow> window);
    void SetModelRun(ModelRun run);
    void SetMapWindow(std::unique_ptr<MapWindow> window);
    void SetEntityDialog(modEntityEdit::EntityKind kind, std::unique_ptr<EntityDialog> dialog);

    // The positions the field, weed map, sprayer grid and unit set lists show: the layers that
    // scenario writing and the map window load are the ones these lists choose.
    ScenarioListPositions ListPositions() const;

    // An evaluation is running (from the progress window's showing until it is hidden).
    bool Running() const { return running_; }

    // What the checks of the last results read, kept from the start on, so that a refresh reads
    // a working set file again only once it has changed.
    modScenario::LastResultsReads& LastResultsReads() { return lastResultsReads_; }

    // The workspace and scenario this window shows and every step it runs works on.
    modWorkspace::WorkspaceState& Workspace() { return Workspace_; }
    const modWorkspace::WorkspaceState& Workspace() const { return Workspace_; }

    // The window is filling its controls: the lists' handlers leave the workspace alone.
    bool UpdatingControls = false;

    QGroupBox* Frame1;
    QLabel* Label1;
    QComboBox* PopCombo;
    QLabel* Label2;
    QLineEdit* ScenarioText;
    QLabel* Label3;
    QComboBox* FieldCombo;
    QPushButton* EditFieldCommand;
    QLabel* Label4;
    QComboBox* WeedCombo;
    QPushButton* EditWeedCommand;
    QLabel* Label5;
    QComboBox* SprayerCombo;
    QPushButton* EditSprayerCommand;
    QLabel* Label6;
    QComboBox* UnitsCombo;
    QPushButton* EditUnitsCommand;

    QLabel* Label7;
    QComboBox* HybridCombo;
    QLabel* Label8;
    QLabel* Label9;
    QLineEdit* PriceText;
    QLabel* Label10;
    QLabel* Label11;
    QLineEdit* YieldText;
    QLabel* Label12;
    QLabel* Label13;
    QDateEdit* PlantingDTPicker;
    QLabel* Label14;
    QComboBox* TacticsCombo;

    QGroupBox* Frame2;
    QLabel* Label15;
    QLabel* Label16;
    QLineEdit* PostCostText;
    QLabel* Label17;
    QLineEdit* PostGalText;
    QLabel* Label18;
    QLabel* Label19;
    QLineEdit* PreCostText;
    QLabel* Label20;
    QLineEdit* PpiCostText;
    QLabel* Label21;
    QLabel* Label22;
    QLineEdit* SiteSpecificCostText;
    QLabel* Label23;

    QPushButton* QuitCommand;
    QPushButton* CommandOptions;
    QPushButton* RunCommand;
    QPushButton* CommandLast;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void LayOut();
    // The window's least size is its layout's wish, the model list as wide as its longest name;
    // the window grows to it. Run again whenever the model list is filled.
    void FitToContents();
    void Connect();

    void RefreshControls();
    void FillFieldLists();
    void SelectUnitTactics();
    // The model changed: the hybrid list follows the new model's hybrids, then the defaults show.
    void ModelChanged();
    void FillHybridList();
    // The field list from Fields, at the current field (its handler refills the other lists).
    void ShowFields();

    void PopCombo_Click();
    void FieldCombo_Click();
    void WeedCombo_Click();
    void SprayerCombo_Click();
    void UnitsCombo_Click();
    void TacticsCombo_Click();
    void CommandOptions_Click();
    void CommandLast_Click();
    // Last Results is enabled only where the last results are whole; its tip says why not.
    void EnableLastResults();
    void ShowLastResults(const modScenarioControls::LastResultsAnswer& answer);
    void RunCommand_Click();
    // Steps 6 to 10 of Evaluate: the scenario, the model, the results; returns at a cancel or
    // a failure, which it has shown. True once the run's results were read back and put in
    // place of the last results.
    bool RunEvaluation(frmProgress& progress);
    // Disables the controls that are enabled (true), or gives them back (false).
    void LockControls(bool lock);
    // The Edit commands: one pattern over the entity kinds.
    void EditCommand_Click(modEntityEdit::EntityKind kind);
    QComboBox& EntityList(modEntityEdit::EntityKind kind) const;
    void QuitCommand_Click();
    void Form_Unload();
    void Form_Terminate();

    modWorkspace::WorkspaceState Workspace_;
    std::unique_ptr<TacticsDialog> tactics_;
    std::unique_ptr<ResultsWindow> results_;
    ModelRun modelRun_;
    CancelToken cancel_;  // the run's, set by the progress window's Cancel
    std::unique_ptr<MapWindow> map_;
    std::array<std::unique_ptr<EntityDialog>, 4> dialogs_;
    std::vector<QPointer<QWidget>> locked_;  // the controls a run disabled
    modScenario::LastResultsReads lastResultsReads_;
    bool running_ = false;
    bool databaseFailed_ = false;  // the general database could not be read at start-up
    bool workspaceRead_ = false;   // the start-up reached the reading of the workspace file
    bool ended_ = false;           // Quit ended the program
};
