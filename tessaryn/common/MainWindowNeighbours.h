#pragma once
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "tessaryn/gis/HiddenMap.h"
#include "tessaryn/model/ModelRunOutcome.h"
#include "tessaryn/workspace/modWorkspace.h"
#include "tessaryn/workspace/CancelToken.h"

class QWidget;

// The windows and the model run that the scenario window calls and that other parts of the
// program build, as narrow interfaces: the scenario window holds one of each, the real results
// window, tactics dialog, map window, property dialogs and model run, each made by its own
// folder. Tests install doubles (frmMain::SetModelRun and the other setters).

// The tactics dialog of the "Selected..." entry of the tactics list.
class TacticsDialog {
public:
    virtual ~TacticsDialog() = default;
    // "All": checks every entry of the dialog's tactic list, loading the dialog without showing
    // it when it is not loaded (its load fills the list from ScenarioTactics). ScenarioTactics
    // itself stays as it is.
    virtual void CheckAllEntries() = 0;
    // "Selected...": shows the dialog modally, owned by the scenario window, and returns the
    // check marks of its OK (entry i for tactic i), or nothing when it was left without OK. The
    // owner stores them into the Selected flags of CurrentScenario's ScenarioTactics and shows
    // them in its tactics list.
    virtual std::optional<std::vector<bool>> ShowModal(QWidget& owner) = 0;
};

// The model run of Evaluate, on the run's scenario database just written (given) and the
// working model database just renewed; Cancel sets the token's AbortRun.
using ModelRun = std::function<ModelRunOutcome(const CancelToken& cancel, const std::filesystem::path& scenarioDatabase)>;

// The results window, shown after the result lists have been read back.
class ResultsWindow {
public:
    virtual ~ResultsWindow() = default;
    // Builds the window's tables and maps from the result lists (its Initialize): "" when it can
    // be shown, else the sentence that says why not (the window is then not shown).
    virtual std::string Initialize() = 0;
    // Shows it modally, owned by the scenario window, and returns when it has closed: true when
    // the user left it with "&New Scenario".
    virtual bool ShowModal(QWidget& owner) = 0;
};

// The map window as the Edit commands open it.
class MapWindow {
public:
    virtual ~MapWindow() = default;
    // Prepares the window for the edit type (2 field, 3 weed map, 4 sprayer grid, 5 unit set)
    // of the entity the scenario window's lists choose (lists); notCreated is true for an
    // entity being created, whose list still shows "<New>". Clears frmResultOk. A failure is
    // the sentence that names it, and the window is then not shown.
    virtual MapOutcome setEditType(modWorkspace::WorkspaceState& state, int16_t editTypeIn, bool notCreated,
                                   const ScenarioListPositions& lists) = 0;
    // Shows the prepared window modally, owned by the scenario window, until Save, Cancel or
    // its close box; returns its frmResultOk: true only when Save wrote the edited entity. While
    // it is open it changes the entity's records; the caller keeps or rolls back those changes.
    virtual bool ShowModal(QWidget& owner) = 0;
};

// A property dialog of a new entity: frmField, frmWeed, frmSprayer or frmUnit.
class EntityDialog {
public:
    virtual ~EntityDialog() = default;
    // Shows the dialog modally, owned by the scenario window, with the properties of the entity
    // just added and chosen; "Continue" stores the input into it. Returns its frmResultOk: true
    // after "Continue", false after "Cancel" or its close box.
    virtual bool ShowModal(QWidget& owner) = 0;
};
