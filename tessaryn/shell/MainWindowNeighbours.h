#pragma once
#include <string>

class frmMain;

// The windows that the scenario window opens and that other parts of the program build, as
// narrow interfaces: the scenario window holds one of each (the real results window; for the
// tactics dialog a placeholder that cancels until the real one is installed with
// frmMain::SetTacticsDialog). Tests install doubles.

// The tactics dialog of the "Selected..." entry of the tactics list.
class TacticsDialog {
public:
    virtual ~TacticsDialog() = default;
    // "All": checks every entry of the dialog's tactic list, loading the dialog without showing
    // it when it is not loaded (its load fills the list from ScenarioTactics). ScenarioTactics
    // itself stays as it is.
    virtual void CheckAllEntries() = 0;
    // "Selected...": shows the dialog modally, owned by the scenario window, and returns its
    // frmResult: true after OK. Its OK stores the check marks into the Selected flags of
    // CurrentScenario's ScenarioTactics and sets owner.TacticsCombo to 0 ("All") when every
    // entry is checked, else to 1 ("Selected..."), while the dialog is still open.
    virtual bool ShowModal(frmMain& owner) = 0;
};

// The results window, shown after the result lists have been read back.
class ResultsWindow {
public:
    virtual ~ResultsWindow() = default;
    // Builds the window's tables and maps from the result lists (its Initialize): "" when it can
    // be shown, else the sentence that says why not (the window is then not shown).
    virtual std::string Initialize() = 0;
    // Shows it modally, owned by the scenario window, and returns when it has closed: true when
    // the user left it with "&New Scenario".
    virtual bool ShowModal(frmMain& owner) = 0;
};
