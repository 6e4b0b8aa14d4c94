#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tessaryn/workspace/modWorkspace.h"

// What the entity dialogs decide without a widget: a weed patch's species rows, the
// tactics that grower management keeps checked, and the typed sizes of a new field.
namespace modEntityDialogs {

// The largest density the weed species dialog keeps; the smallest is 0.
constexpr double MaxDensity = 500;

// A density as the weed species dialog keeps it: a text that is no number becomes "0.0", one
// below 0 "0.0", one above MaxDensity "500.0"; nothing when the text stays as typed.
std::optional<std::string> CheckDensityText(std::string_view text);

// The number a density text holds: its leading number, 0 when it has none.
double DensityValue(std::string_view text);

// The amount a species row gives: its density in density mode, else its pressure class.
double RowValue(bool densityMode, std::string_view densityText, int16_t pressure);

// OK's verdict on an entered patch: any patch for the whole field, else a patch with a species
// row of a species (WeedIndex above 0) and an amount above 0.
bool PatchAccepted(const WeedPatchRecord& patch, bool uniform);

// The position a list shows for a stored position: the stored one when the list holds it,
// else the first entry (a workspace written under another model may hold positions beyond
// the current lists).
int ShownPosition(int stored, int count);

// The six species slots of a patch, in row order.
std::vector<SpeciesEntry*> SpeciesRows(WeedPatchRecord& patch);
std::vector<const SpeciesEntry*> SpeciesRows(const WeedPatchRecord& patch);

// The protection rule of the tactics list, over its check marks (item i is tactic i): item 0
// is checked; when the list holds exactly TacticTableCount items, every tactic that a unit
// polygon of any unit set of any field uses as its grower tactic is checked again. Returns the
// tactics checked again by the second step, in the order the units name them. A TacticId
// outside the list (a workspace written under another model) is passed over.
std::vector<int16_t> ProtectGrowerTactics(std::vector<bool>& checked, const modWorkspace::WorkspaceState& state);

// The position of the scenario window's tactics list after OK: 0 ("All") when every item is
// checked, else 1 ("Selected...").
int TacticsComboPosition(const std::vector<bool>& checked);

// A typed size as it shows once its box is left: a number rounded to the decimals, any other
// text unchanged.
std::string FormatTypedNumber(std::string_view text, int decimals);

// The decimals of a field's size in acres as the field dialogs show it, and that text ("39" for
// 38.797).
constexpr int SizeDecimals = 0;
std::string ShownSize(double acres);

}  // namespace modEntityDialogs
