#pragma once
#include <string>
#include <vector>

#include "tessaryn/workspace/WorkspaceRecords.h"
#include "tessaryn/workspace/modWorkspace.h"

// The checks Evaluate makes before it writes anything: the grid cell size, the sprayer cell
// against it, the number of grid cells of the field against the maximum, the weed map's
// species, the values the dialogs would refuse and the chosen sets against their records.
namespace modEvaluate {

// The refusal of a check, as the message box shows it; ok when the run may go on.
struct CheckOutcome {
    bool ok = true;
    std::string text;
    std::string title;
    // The refusal is of records against the set they were written with: Evaluate leaves the
    // workspace file as it was, so that the records stay beside their set for the user to mend.
    bool keepsFile = false;
};

// In this order: a grid cell size below 1 ft; a sprayer cell narrower or shorter than the grid
// cell; a sprayer width or length (each rounded half to even) that is no whole multiple of it;
// more grid cells (the field's acres x 43560 / the cell's ft², rounded half to even) than
// PatchGridMax, a count beyond the 32-bit range counting as more.
CheckOutcome CheckGridSettings(const FieldRecord& field, const SprayerGridRecord& sprayer, const ScenarioParams& scenario);

// The CellIds of the model grid Evaluate would lay over the current field's set (its first
// shape the boundary) for the chosen sprayer grid and the grid cell size: the grid numbers every
// sprayer position of a square about the field, and the run holds a cell's CellId in 5 digits
// and, under the boundary, as a 16-bit whole number. A CellId above 32767 there is refused,
// naming the sprayer grid's width and length. Ok without a chosen sprayer grid, or a field set
// with a boundary to read (the scenario writer reports those), and for a grid its writer would
// refuse anyway (too many cells).
CheckOutcome CheckCellIds(const modWorkspace::WorkspaceState& s);

// The field's chosen weed map as the model needs it, in this order: a species in at least one
// of its counted patches, the whole-field population (patch 0) included; no patch holding one
// species in two slots. A species is named from the model's list (species, of which `count`
// entries are counted), by its position when the list lacks it. Ok when the field has no
// chosen weed map: the scenario writer reports that.
CheckOutcome CheckWeedMap(const FieldRecord& field, const std::vector<WeedSpeciesRecord>& species, int16_t count);

// The values of the current field and its chosen entities that their dialogs would refuse, a
// workspace file edited by hand being able to hold any: a field Size not above 0; in the chosen
// weed map's counted patches, a species' density outside 0 to MaxDensity (density mode) or a
// pressure class outside the model's list (pressure mode); a sprayer grid width or row length
// beyond the digits of its boxes, a rotation outside 0 to the digits of its box; while the chosen
// unit set uses tactics, a unit's grower tactic outside the tactic table. Every value refused is
// named in the one box, titled after the first.
CheckOutcome CheckEnteredValues(const modWorkspace::WorkspaceState& s);

// The chosen sets of the current field as the run will read them from the folder Shape, against
// the workspace's records, in the order field, weed map, sprayer grid, unit set: the field's set
// holds a boundary; the weed map's holds one shape per drawn patch (WeedPatchesCount less the
// whole field), the unit set's one per drawn unit; every cell of the sprayer grid's set (which may
// hold none) has the Area of the record's width by row length; no field, patch or unit shape crosses itself. The
// map window's Save writes set and workspace file one after the other, so a crash or a failed
// workspace write between them leaves them apart; an entity whose Save is marked pending in the
// workspace file (SavePending) is refused before its set is read, and so is one whose SavePending
// holds a value the program does not write (typed by hand), naming the value; then one whose set
// no longer holds the stamp its Save recorded (modSetStamps), its shapes perhaps not those its
// records were paired with. Before all these, a chosen set that cannot be read (its files missing,
// cut short or damaged) is refused, naming its entity as the start names it, the file and why.
// Every refusal but that of a set that cannot be read keeps the file (keepsFile).
CheckOutcome CheckSets(const modWorkspace::WorkspaceState& s);

}  // namespace modEvaluate
