#pragma once
#include <QDialog>
#include <QPointer>
#include <memory>
#include <optional>
#include <vector>

#include "tessaryn/common/MainWindowNeighbours.h"
#include "tessaryn/workspace/modWorkspace.h"

class QLabel;
class QListWidget;
class QPushButton;

// "Select Tactics": which tactics of the model an evaluation simulates, as check marks in a
// three-column list. The first tactic stays checked, and so does every tactic that a
// management unit of any field uses as its grower tactic. OK gives the marks to the showing's
// caller, which stores them into CurrentScenario's ScenarioTactics.
//
// One instance through the window registry: the scenario window's "All" checks every item of
// TacticList, which loads the dialog without showing it; a later showing keeps those marks
// until OK or Cancel unloads it. A dialog loaded under another model's tactics is loaded afresh.
class frmTactics : public QDialog {
public:
    explicit frmTactics(const modWorkspace::WorkspaceState& state);

    // "All": checks every item, loading the dialog hidden when it is not loaded.
    static void CheckAllEntries(const modWorkspace::WorkspaceState& state);
    // "Selected...": shows the loaded dialog (loading it first when needed) modally over owner;
    // the marks of its OK, item i for tactic i, nothing when it was left without OK (frmResult
    // false).
    static std::optional<std::vector<bool>> ShowDialog(const modWorkspace::WorkspaceState& state, QWidget& owner);
    // The scenario window's tactics dialog carried out by this window.
    static std::unique_ptr<TacticsDialog> AsTacticsDialog(const modWorkspace::WorkspaceState& state);

    // True only after OK gave a selection; false from the load on. It keeps its value after
    // the dialog has gone.
    static inline bool frmResult = false;

    // The check marks of TacticList, item i for tactic i.
    std::vector<bool> CheckMarks() const;
    int CountCheckedTactics() const;

    QLabel* Label1;
    QPushButton* AllCommand;
    QPushButton* ClearCommand;
    QListWidget* TacticList;
    QLabel* Label2;
    QPushButton* CancelButton;
    QPushButton* OKButton;

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    // The registry's dialog, loaded afresh when its list is not the current tactics' list.
    static frmTactics& Loaded(const modWorkspace::WorkspaceState& state);
    bool ListsCurrentTactics() const;

    void Form_Load();
    void UpdateOKButton();
    void SetCheckMarks(const std::vector<bool>& marks);
    void AllCommand_Click();
    void ClearCommand_Click();
    void TacticList_Click();
    void OKButton_Click();
    void CancelButton_Click();

    const modWorkspace::WorkspaceState& Workspace_;
    std::optional<std::vector<bool>>* stored_ = nullptr;  // where OK puts its marks while shown
    bool marking_ = false;  // the dialog is setting check marks itself
};
