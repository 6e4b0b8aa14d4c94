#pragma once
#include <QComboBox>
#include <QSignalBlocker>
#include "tessaryn/workspace/modWorkspace.h"

class QListWidget;

// Fill the windows' lists from the reference lists of the state object. Each empties its
// control first, so filling twice gives the same entries; a list with nothing to show is left
// empty with no position. Item data sit in Qt::UserRole.
namespace modReferenceFillers {

// Empties the list and fills it through `fill` without running its change handler, then sets
// the position (as `fill` left it; none when out of range) with the handler running: the list
// shows nothing after being emptied, so setting a position is a change, as a person's choice is.
template <class Fill>
void RefillCombo(QComboBox& Combo, Fill fill, const int& position) {
    {
        const QSignalBlocker quiet(Combo);
        Combo.clear();
        fill();
        Combo.setCurrentIndex(-1);
    }
    if (position >= 0 && position < Combo.count()) Combo.setCurrentIndex(position);
}

// SoilTypeName of every soil texture, the item data its SoilTypeID; position 0.
void FillSoilCombo(const modWorkspace::WorkspaceState& state, QComboBox& Combo);
// PressureName of every pressure class; position 0.
void FillPressureCombo(const modWorkspace::WorkspaceState& state, QComboBox& Combo);
// WeedName of every weed species; position 0.
void FillWeedCombo(const modWorkspace::WorkspaceState& state, QComboBox& Combo);
// The Tactic of each TacticTable entry offered: all when CurrentScenario.Tactics is true, else
// those whose ScenarioTactics entry is selected; the item data its position in TacticTable;
// position 0.
void FillGrowerTacticCombo(const modWorkspace::WorkspaceState& state, QComboBox& Combo);
// The name of every ScenarioTactics entry without blanks at its ends, as checkable items;
// entry 0 is always checked, the others when selected.
void FillTacticList(const modWorkspace::WorkspaceState& state, QListWidget& List);
// CropHybridName of every crop hybrid, showing the hybrid of the first model's defaults (the
// last entry with that id) or else the first.
void FillHybridCombo(const modWorkspace::WorkspaceState& state, QComboBox& Combo);

}  // namespace modReferenceFillers
