/*
 * Decides what the entity dialogs keep, show or refuse, working on plain values and records. Typed
 * text goes through the platform's number parsing, while a patch's species rows are reached
 * through SpeciesSlots, so that PatchAccepted and its callers walk the slots in one order.
 * ProtectGrowerTactics edits the caller's check marks, which TacticsComboPosition can then turn
 * into a list position.
 */
#include "tessaryn/workspace/modEntityDialogs.h"

#include "platform/forms/Numbers.h"

namespace modEntityDialogs {

std::optional<std::string> CheckDensityText(std::string_view text) {
    const std::optional<double> number = forms::ParseNumber(text);
    // The bounds themselves pass: 0 and 500 give nullopt and stay as typed, while 500.5 comes back
    // as "500.0".
    if (!number || *number < 0) return std::string("0.0");
    if (*number > MaxDensity) return forms::FixedForm(MaxDensity, 1);
    return std::nullopt;
}

double DensityValue(std::string_view text) { return forms::LeadingNumber(text); }

double RowValue(bool densityMode, std::string_view densityText, int16_t pressure) {
    return densityMode ? DensityValue(densityText) : pressure;
}

bool PatchAccepted(const WeedPatchRecord& patch, bool uniform) {
    if (uniform) return true;
    for (const SpeciesEntry* row : SpeciesRows(patch))
        if (row->Value > 0 && row->WeedIndex > 0) return true;
    return false;
}

int ShownPosition(int stored, int count) { return stored >= 0 && stored < count ? stored : 0; }

std::vector<SpeciesEntry*> SpeciesRows(WeedPatchRecord& patch) {
    std::vector<SpeciesEntry*> rows;
    // The pointers lead into the caller's patch: a write through a row changes the patch, and the
    // rows must not outlive it.
    for (SpeciesEntry WeedPatchRecord::*slot : SpeciesSlots) rows.push_back(&(patch.*slot));
    return rows;
}

std::vector<const SpeciesEntry*> SpeciesRows(const WeedPatchRecord& patch) {
    std::vector<const SpeciesEntry*> rows;
    for (SpeciesEntry WeedPatchRecord::*slot : SpeciesSlots) rows.push_back(&(patch.*slot));
    return rows;
}

std::vector<int16_t> ProtectGrowerTactics(std::vector<bool>& checked, const modWorkspace::WorkspaceState& state) {
    std::vector<int16_t> rechecked;
    if (checked.empty()) return rechecked;
    checked[0] = true;
    // With sizes that differ, item i cannot be taken for tactic i, so item 0 alone is forced.
    if (checked.size() != static_cast<size_t>(std::max<int16_t>(state.TacticTableCount, 0))) return rechecked;
    for (const int16_t t : modWorkspace::UnitTactics(state)) {
        // A tactic that several polygons name is returned once, because its first visit sets the
        // mark tested here. Marks {on, off, off} with tactics 2, 2, 5 return {2}.
        if (t < 0 || static_cast<size_t>(t) >= checked.size() || checked[static_cast<size_t>(t)]) continue;
        checked[static_cast<size_t>(t)] = true;
        rechecked.push_back(t);
    }
    return rechecked;
}

int TacticsComboPosition(const std::vector<bool>& checked) {
    for (bool on : checked)
        if (!on) return 1;
    return 0;
}

std::string FormatTypedNumber(std::string_view text, int decimals) {
    const std::optional<double> number = forms::ParseNumber(text);
    return number ? forms::FixedForm(*number, decimals) : std::string(text);
}

std::string ShownSize(double acres) { return forms::FixedForm(acres, SizeDecimals); }

}  // namespace modEntityDialogs
