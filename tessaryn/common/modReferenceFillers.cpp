/*
 * Copies reference lists of the workspace state into combo boxes and one checkable list; the state
 * is only read. The combo fillers hand RefillCombo a function that adds the entries while the
 * control's signals are blocked, and a position that is then set with signals on. How far each
 * list is read comes from modWorkspace::CountedEntries, given the list and its stored count.
 */
#include "tessaryn/common/modReferenceFillers.h"

#include <QComboBox>
#include <QListWidget>

#include "tessaryn/workspace/modWorkspace.h"

namespace modReferenceFillers {
namespace {

QString Q(const std::string& text) { return QString::fromStdString(text); }

// The names of the first `count` entries of a list.
template <class Record, class Name>
void AddNames(QComboBox& Combo, const std::vector<Record>& list, int16_t count, Name name) {
    for (size_t i = 0; i < modWorkspace::CountedEntries(list, count); ++i) Combo.addItem(Q(list[i].*name));
}

// Strips spaces only, not tabs; a text of nothing but spaces gives an empty string. For "  ab "
// the first kept position is 2 and the last 3, so 2 characters remain.
std::string TrimBlanks(const std::string& text) {
    const size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

}  // namespace

void FillSoilCombo(const modWorkspace::WorkspaceState& s, QComboBox& Combo) {
    RefillCombo(Combo, [&] {
        for (size_t i = 0; i < modWorkspace::CountedEntries(s.SoilTextures, s.SoilTextureCount); ++i)
            Combo.addItem(Q(s.SoilTextures[i].SoilTypeName), int(s.SoilTextures[i].SoilTypeID));
    }, 0);
}

void FillPressureCombo(const modWorkspace::WorkspaceState& s, QComboBox& Combo) {
    RefillCombo(Combo, [&] { AddNames(Combo, s.PressureClassList, s.PressureClassCount, &PressureClassRecord::PressureName); }, 0);
}

void FillWeedCombo(const modWorkspace::WorkspaceState& s, QComboBox& Combo) {
    RefillCombo(Combo, [&] { AddNames(Combo, s.WeedSpeciesList, s.WeedSpeciesCount, &WeedSpeciesRecord::WeedName); }, 0);
}

void FillGrowerTacticCombo(const modWorkspace::WorkspaceState& s, QComboBox& Combo) {
    const std::vector<TacticRecord>& chosen = s.CurrentScenario.ScenarioTactics;
    RefillCombo(Combo, [&] {
        for (size_t i = 0; i < modWorkspace::CountedEntries(s.TacticTable, s.TacticTableCount); ++i) {
            // The two lists have one length after every model choice; an entry missing from the
            // scenario's list is not selected.
            const bool offered = s.CurrentScenario.Tactics || (i < chosen.size() && chosen[i].Selected);
            // Entries that are not offered leave no gap in the combo, so its rows and the table's
            // positions differ: with entries 0 and 2 offered, row 1 carries 2 as its item data.
            if (offered) Combo.addItem(Q(s.TacticTable[i].Tactic), int(i));
        }
    }, 0);
}

void FillTacticList(const modWorkspace::WorkspaceState& state, QListWidget& List) {
    const ScenarioParams& scenario = state.CurrentScenario;
    List.clear();
    for (size_t i = 0; i < modWorkspace::CountedEntries(scenario.ScenarioTactics, scenario.TacticCount); ++i) {
        // Naming the list as parent appends the item and gives the list ownership of it.
        auto* item = new QListWidgetItem(Q(TrimBlanks(scenario.ScenarioTactics[i].Tactic)), &List);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(i == 0 || scenario.ScenarioTactics[i].Selected ? Qt::Checked : Qt::Unchecked);
    }
}

void FillHybridCombo(const modWorkspace::WorkspaceState& s, QComboBox& Combo) {
    // The first model's default hybrid, whatever model is selected.
    const bool hasDefault = !s.ModelDefaultRows.empty() && s.ModelDefaultCount > 0;
    // RefillCombo takes the position by reference and reads it after the fill, so the value set
    // inside the function below is the one used.
    int position = 0;
    RefillCombo(Combo, [&] {
        for (size_t i = 0; i < modWorkspace::CountedEntries(s.CropHybrids, s.CropHybridCount); ++i) {
            Combo.addItem(Q(s.CropHybrids[i].CropHybridName));
            if (hasDefault && s.CropHybrids[i].CropHybridID == s.ModelDefaultRows[0].CropHybridId)
                position = static_cast<int>(i);
        }
    }, position);
}

}  // namespace modReferenceFillers
