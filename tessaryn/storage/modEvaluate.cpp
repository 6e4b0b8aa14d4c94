/*
 * Tests the chosen field, its weed map, sprayer grid and unit set before a run, and turns what
 * does not fit into a message box text with a title. Each public check takes its records by const
 * reference and returns a CheckOutcome, the default one meaning that it found nothing. Most give
 * back the first refusal they meet, while CheckEnteredValues gathers its findings in a Refusals.
 * The checks of shape files load them through ReadSet and compare them with the records. In
 * CheckSets the order matters: first whether the sets can be read, then for each entity its
 * pending Save, its stamp and its contents.
 */
#include "tessaryn/storage/modEvaluate.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

#include "platform/forms/Numbers.h"
#include "platform/map/Layer.h"
#include "tessaryn/gis/modGrids.h"
#include "tessaryn/gis/modMapEdit.h"
#include "tessaryn/gis/modMapLayers.h"
#include "tessaryn/gis/modShapeEdit.h"
#include "tessaryn/storage/modSetStamps.h"
#include "tessaryn/workspace/modEntityDialogs.h"
#include "tessaryn/workspace/modWorkspace.h"

namespace modEvaluate {
namespace {

// Used both ways: CheckGridSettings turns the field's acres into square feet, and CheckSprayerSet
// turns a sprayer cell's square feet into acres.
constexpr double kSquareFeetPerAcre = 43560;
// The highest CellId the model grid's table holds (5 digits) and the grid intersection takes
// (a 16-bit whole number).
constexpr int64_t kMostTableCellId = 99999;
constexpr int64_t kMostCellId = 32767;
constexpr const char* kSprayerTitle = "Sprayer Cell Size Error";
constexpr const char* kGridTitle = "Grid Cell Size Error";
constexpr const char* kWeedMapTitle = "Weed Map Error";
constexpr const char* kFieldTitle = "Field Error";
constexpr const char* kSprayerGridTitle = "Sprayer Grid Error";
constexpr const char* kUnitsTitle = "Management Units Error";

// The grid cell and the sprayer cell, as the two sprayer messages end.
std::string SprayerLines(int16_t g, const SprayerGridRecord& sprayer) {
    // The block begins and ends with an empty line, so callers put it straight after a sentence
    // and CheckCellIds can add further lines behind it.
    return "\n\nGrid cell size = " + forms::PlainDigits(g) + " ft\n\nSprayer grid width  = " +
           forms::GeneralForm(sprayer.CellWidth) + " ft\n\nSprayer grid length = " + forms::GeneralForm(sprayer.CellLength) +
           " ft\n\n";
}

// Tells whether a length, rounded to whole feet, divides evenly by the grid cell: with g = 10,
// 30.4 rounds to 30 and passes, while 34 leaves 4 and fails. g must not be 0, which
// CheckGridSettings ensures by refusing g below 1 before it calls this.
bool WholeMultiple(double feet, int16_t g) {
    const std::optional<int32_t> rounded = forms::RoundToLong(feet);
    // An empty result means the length did not fit a 32-bit whole number; it then counts as no
    // multiple, and the test before the remainder keeps the empty value from being read.
    return rounded && *rounded % g == 0;
}

// A slot counts as filled when its WeedIndex is above 0. The slots are reached through the member
// pointers in SpeciesSlots, so a patch is searched without naming each of them here.
bool HoldsSpecies(const WeedPatchRecord& patch) {
    for (SpeciesEntry WeedPatchRecord::*slot : SpeciesSlots)
        if ((patch.*slot).WeedIndex > 0) return true;
    return false;
}

// Entry 0 is the whole field (the map window's uniform weed distributions, or the field outside
// the drawn units); the drawn ones follow in the order they were drawn.
std::string DrawnName(size_t k, size_t entries, const char* whole) {
    // Returning here for entry 0 also protects the subtraction below: a k of 1 or more that lies
    // within entries means entries is at least 2.
    if (k == 0) return whole;
    // The total leaves out entry 0, so entry 2 of 4 entries reads "2 of 3 drawn".
    return std::to_string(k) + " of " + std::to_string(entries - 1) + " drawn";
}

std::string PatchName(size_t k, size_t patches) { return DrawnName(k, patches, "uniform weed distributions"); }
std::string UnitName(size_t k, size_t units) { return DrawnName(k, units, "field outside the drawn units"); }

// Gives the name at position index of the species list, or the index as digits when it lies
// outside the counted entries, so a message can still point at an entry the list lacks.
std::string SpeciesName(int16_t index, const std::vector<WeedSpeciesRecord>& species, int16_t count) {
    // A negative index becomes a very large number in the cast, fails the comparison and falls
    // through to the digits, so one test covers both ends of the list.
    if (static_cast<size_t>(index) < modWorkspace::CountedEntries(species, count))
        return species[static_cast<size_t>(index)].WeedName;
    return std::to_string(index);
}

// The refusals of CheckEnteredValues, gathered into its one box.
class Refusals {
public:
    // Callers end their lines with a line break of their own; the one added here makes the empty
    // line between two refusals in the box.
    void Add(const char* title, std::string lines) {
        // The first refusal names the box, so the order in which CheckEnteredValues calls its
        // helpers decides the title when several entities are refused.
        if (title_.empty()) title_ = title;
        lines_ += lines + "\n";
    }
    CheckOutcome Outcome() const {
        // Without any lines the default outcome goes back, whose ok is true. The refusal below
        // leaves keepsFile at false, since these values are not compared with a set.
        if (lines_.empty()) return {};
        return {false,
                "The workspace file holds values that their dialogs do not accept.  Enter them again in their "
                "dialogs.\n\n" + lines_,
                title_};
    }

private:
    std::string title_, lines_;
};

// Looks at each filled species slot of the counted patches and adds a refusal for a value the
// current mode does not accept. Density mode and pressure mode read the same Value field, as a
// density or as a position in the pressure class list.
void CheckDensities(const WeedMapRecord& weeds, const modWorkspace::WorkspaceState& s, Refusals& refusals) {
    const size_t patches = modWorkspace::CountedEntries(weeds.Patches, weeds.WeedPatchesCount);
    // The classes are counted once here because a pressure Value is a position in that list: with
    // 4 classes the accepted values are 0, 1, 2 and 3.
    const size_t classes = modWorkspace::CountedEntries(s.PressureClassList, s.PressureClassCount);
    for (size_t k = 0; k < patches; ++k) {
        for (SpeciesEntry WeedPatchRecord::*slot : SpeciesSlots) {
            const SpeciesEntry& entry = weeds.Patches[k].*slot;
            // An empty slot is passed over whatever its Value holds, so leftovers in an unused
            // slot do not stop a run.
            if (entry.WeedIndex <= 0) continue;
            // Stays empty while the entry is acceptable. The branches exclude each other, so an
            // entry gives at most one refusal, and a density out of range is reported as such
            // before its text is compared. The ranges are written as a negated "inside" test so
            // that a NaN, which fails every comparison, is refused too. In pressure mode the floor
            // comparison also refuses fractions such as 2.5.
            std::string value;
            if (weeds.Density && !(entry.Value >= 0 && entry.Value <= modEntityDialogs::MaxDensity))
                value = "Density = " + forms::GeneralForm(entry.Value) + ", not from 0 to " +
                        forms::GeneralForm(modEntityDialogs::MaxDensity);
            else if (weeds.Density && !entry.Density.empty() &&
                     modEntityDialogs::DensityValue(entry.Density) != entry.Value)
                // The species dialog shows the text, the run takes the value: they must agree.
                value = "Density = " + forms::GeneralForm(entry.Value) + ", shown as " + entry.Density +
                        " in the species dialog";
            else if (!weeds.Density && !(entry.Value >= 0 && entry.Value < static_cast<double>(classes) &&
                                         entry.Value == std::floor(entry.Value)))
                value = "Pressure = " + forms::GeneralForm(entry.Value) + ", not one of the model's " +
                        std::to_string(classes) + " pressure classes";
            if (value.empty()) continue;
            refusals.Add(kWeedMapTitle, "Weed map = " + weeds.Name + "\nWeed patch = " + PatchName(k, patches) +
                                            "\nWeed species = " +
                                            SpeciesName(entry.WeedIndex, s.WeedSpeciesList, s.WeedSpeciesCount) + "\n" +
                                            value + "\n");
        }
    }
}

// Refuses measures with more digits than the edit boxes hold, and a negative rotation. Each
// finding is added on its own, so one grid can give several refusals. Cells that are too small are
// left to CheckGridSettings, which compares them with the grid cell.
void CheckSprayerGrid(const SprayerGridRecord& grid, Refusals& refusals) {
    // The largest whole number of that many digits is ten to their power, less 1: three digits
    // would give 999.
    const double mostFeet = std::pow(10.0, modMapEdit::SprayerMeasureDigits) - 1;
    const double mostDegrees = std::pow(10.0, modMapEdit::RowDirDigits) - 1;
    // Adds a refusal when value lies above most. It looks at the upper end alone, which is why the
    // rotation has a test of its own for values below 0.
    auto beyond = [&](const char* name, double value, double most, const char* unit) {
        if (value <= most) return;
        refusals.Add(kSprayerGridTitle, "Sprayer grid = " + grid.Name + "\n" + name + " = " + forms::GeneralForm(value) +
                                            unit + ", more than " + forms::PlainDigits(most) + unit + "\n");
    };
    beyond("Sprayer grid width", grid.CellWidth, mostFeet, " ft");
    beyond("Sprayer grid length", grid.CellLength, mostFeet, " ft");
    if (grid.RowDir < 0)
        refusals.Add(kSprayerGridTitle, "Sprayer grid = " + grid.Name + "\nRotation for row direction = " +
                                            std::to_string(grid.RowDir) + ", below 0\n");
    beyond("Rotation for row direction", grid.RowDir, mostDegrees, "");
}

// Compares the TacticId of each counted unit, entry 0 for the field outside the drawn units
// included, with the counted entries of the tactic table.
void CheckUnitTactics(const UnitSetRecord& units, const modWorkspace::WorkspaceState& s, Refusals& refusals) {
    // Without UseTactics the ids are not looked at, so a unit set may keep ids that no longer
    // match the table while it does not use them.
    if (!units.UseTactics) return;
    const size_t count = modWorkspace::CountedEntries(units.Polys, units.UnitsPolysCount);
    const size_t tactics = modWorkspace::CountedEntries(s.TacticTable, s.TacticTableCount);
    for (size_t k = 0; k < count; ++k) {
        const int16_t tactic = units.Polys[k].TacticId;
        // The test for a negative id has to come first, because the cast to an unsigned type would
        // otherwise hide the sign. Position 0 is a valid tactic, unlike a WeedIndex of 0, which
        // marks an empty slot.
        if (tactic >= 0 && static_cast<size_t>(tactic) < tactics) continue;
        refusals.Add(kUnitsTitle, "Management units = " + units.Name + "\nManagement unit = " + UnitName(k, count) +
                                      "\nTactic = " + std::to_string(tactic) + ", not one of the model's " +
                                      std::to_string(tactics) + " tactics\n");
    }
}

// One chosen set as the run will read it, its shapes (records without one left out, as reading
// the workspace leaves them) and its records; no layer when the set cannot be read.
struct StoredSet {
    std::string path;  // the set's path without extension, as the messages name it
    // Null when the set could not be loaded; path is filled in even then, and shapes stays empty.
    // Users of the set test this before they draw conclusions from the number of shapes.
    std::shared_ptr<map::Layer> layer;
    std::vector<map::ShapePtr> shapes;
};

// Loads the set behind fname and collects its shapes in record order. CheckSprayerSet and
// CheckCellIds go back to the layer itself, for the Area field and for the extent and first
// record.
StoredSet ReadSet(const std::string& fname) {
    StoredSet set{modMapEdit::LayerFileBase(fname).string(), modMapEdit::LoadLayerFile(fname).layer, {}};
    if (!set.layer) return set;
    map::RecordSet records = set.layer->Records();
    for (records.MoveFirst(); !records.AtEnd(); records.MoveNext()) {
        const map::Value value = records.FieldValue("Shape");
        // Two things are tested: that the field holds a shape pointer at all, and that the pointer
        // is not null. The later crossing tests dereference the collected pointers without asking
        // again.
        if (const auto* shape = std::get_if<map::ShapePtr>(&value); shape && *shape) set.shapes.push_back(*shape);
    }
    return set;
}

std::string SetLine(const StoredSet& set) { return "\n\nShape file = " + set.path + "\n\n"; }

// The position of the set's first shape whose ring crosses itself.
std::optional<size_t> FirstCrossing(const StoredSet& set) {
    // The position counts from 0 among the collected shapes, not among the records, so a record
    // left out by ReadSet shifts the ones after it. Callers add 1 before they show it.
    for (size_t k = 0; k < set.shapes.size(); ++k)
        if (modShapeEdit::CrossesItself(*set.shapes[k])) return k;
    return std::nullopt;
}

// How the messages of CheckDrawnShapes name a weed map's patches or a unit set's units.
struct DrawnKind {
    const char* plural;   // "weed patches"
    const char* remedy;   // the sentence that tells what to do
    const char* label;    // "Weed patch"
    const char* title;
    // PatchName or UnitName, called with the entry number and the count of entries including entry
    // 0.
    std::string (*name)(size_t k, size_t entries);
};

constexpr DrawnKind kPatches{"weed patches", "Make the weed map again, or put back the shape file it was saved with.",
                             "Weed patch", kWeedMapTitle, PatchName};
constexpr DrawnKind kUnits{"management units",
                           "Make the management units again, or put back the shape file they were saved with.",
                           "Management unit", kUnitsTitle, UnitName};

// The drawn shapes of a weed map or unit set: as many as the records count past the whole field,
// none crossing itself.
CheckOutcome CheckDrawnShapes(const StoredSet& set, int16_t entries, const std::string& nameLine,
                              const DrawnKind& kind) {
    // CheckSets runs CheckReadable before this and leaves it to report unreadable sets, so a
    // missing layer is no second refusal here.
    if (!set.layer) return {};
    // Entry 0 has no drawn shape: 4 entries call for 3 shapes, and 1 entry for none. The test also
    // keeps a count of 0 or less from turning into a huge unsigned number.
    const size_t counted = entries > 1 ? static_cast<size_t>(entries) - 1 : 0;
    // The counts must agree before a shape is named, because shape k belongs to entry k + 1 and
    // that pairing means nothing when one side has more than the other.
    if (set.shapes.size() != counted)
        return {false,
                std::string("The shape file does not hold the ") + kind.plural + " the workspace file counts.  " +
                    kind.remedy + nameLine + SetLine(set) + "Shapes in the shape file = " +
                    std::to_string(set.shapes.size()) + "\n\nDrawn " + kind.plural + " counted = " +
                    std::to_string(counted) + "\n\n",
                kind.title};
    // Shapes count from 0 while entry 0 is the whole field, hence the added 1 on both arguments:
    // with 3 drawn shapes, the shape at position 1 becomes name(2, 4), "2 of 3 drawn".
    if (const std::optional<size_t> k = FirstCrossing(set))
        return {false,
                std::string("A shape of the shape file crosses itself.  Draw it again.") + nameLine + SetLine(set) +
                    kind.label + " = " + kind.name(*k + 1, counted + 1) + "\n\n",
                kind.title};
    return {};
}

// An entity with a SavePending value. The mark: its map window Save was cut short among its
// renames and could not be completed, so its set may hold files of the new Save under the old
// record. Any other value was typed by hand, and says no more of the set.
CheckOutcome SaveNotEnded(const std::string& pending, const char* kind, const std::string& nameLine,
                          const std::string& fname, const char* title) {
    // Both refusals below share this ending, so it starts with a comma and follows directly on
    // their differing first halves.
    const std::string remedy = ", so its shape file and the workspace file may not agree.  Open it with Edit and save it again.";
    const std::string setLine = "\n\nShape file = " + modMapEdit::LayerFileBase(fname).string() + "\n\n";
    if (pending == SavePendingMark)
        return {false, std::string("The map window's Save of ") + kind + " was cut short" + remedy + nameLine + setLine,
                title};
    return {false,
            std::string("The workspace file marks ") + kind + " with a SavePending value that Tessaryn does not write" +
                remedy + nameLine + "\n\nSavePending = " + pending + setLine,
            title};
}

// The chosen entity of the kind, when its set no longer holds the stamp it was saved with: its
// shapes may not be the ones its records were paired with.
CheckOutcome SetChangedSinceSaved(const modWorkspace::WorkspaceState& s, modSetStamps::Kind kind, const char* entity,
                                  const std::string& nameLine, const char* title) {
    const std::optional<modSetStamps::Entity> chosen = modSetStamps::ChosenEntity(s, kind);
    // Passes when nothing of the kind is chosen or when the set still agrees with its stamp. The
    // test for a chosen entity must come first, since the second half dereferences it.
    if (!chosen || !modSetStamps::DiffersFromStamp(*chosen)) return {};
    return {false,
            std::string("The shape file of ") + entity +
                " was changed after the Save that wrote its records, outside Tessaryn or by a Save cut short, so its "
                "records may not belong to its shapes.  Open it with Edit, check " + modSetStamps::WhatToCheck(kind) +
                ", and save it." + nameLine + "\n\nShape file = " + modMapEdit::LayerFileBase(chosen->set).string() +
                "\n\n",
            title};
}

// Unlike CheckDrawnShapes this has no record count to compare with: a field set may hold several
// shapes, but needs at least one, and none may cross itself.
CheckOutcome CheckFieldSet(const FieldRecord& field, int f) {
    const StoredSet set = ReadSet(modMapLayers::FieldFileName(f));
    if (!set.layer) return {};
    const std::string nameLine = "\n\nField = " + field.Name;
    if (set.shapes.empty())
        return {false,
                "The shape file holds no field boundary.  Draw the field boundary again and save." + nameLine +
                    SetLine(set),
                kFieldTitle};
    if (const std::optional<size_t> k = FirstCrossing(set))
        return {false,
                "A field boundary of the shape file crosses itself.  Draw the field boundary again." + nameLine +
                    SetLine(set) + "Shape = " + std::to_string(*k + 1) + "\n\n",
                kFieldTitle};
    return {};
}

// Every cell of the sprayer grid's set holds in Area the acres of one cell of the record (the
// set keeps them to 4 decimals). A set without cells passes: a field smaller than one cell keeps
// none.
CheckOutcome CheckSprayerSet(const SprayerGridRecord& grid, int f, int g) {
    const StoredSet set = ReadSet(modMapLayers::SprayerFileName(f, g));
    if (!set.layer) return {};
    // The record holds feet and the set holds acres: a cell of 30 by 30 ft is 900 / 43560 =
    // 0.020661 acres.
    const double acres = grid.CellWidth * grid.CellLength / kSquareFeetPerAcre;
    bool matches = true;
    map::RecordSet records = set.layer->Records();
    // The loop ends at the first cell that does not match, as one is enough to refuse the set.
    for (records.MoveFirst(); matches && !records.AtEnd(); records.MoveNext()) {
        const map::Value area = records.FieldValue("Area");
        const double* value = std::get_if<double>(&area);
        // Rounding to 4 decimals moves a value by at most 0.00005, and the extra 1e-9 allows for
        // floating-point error at that limit. The 0.020661 acres of a 30 by 30 ft cell are kept as
        // 0.0207, which differs by 0.000039 and passes. An Area that is missing or not a double
        // counts as no match.
        matches = value && std::fabs(*value - acres) <= 0.00005 + 1e-9;
    }
    if (matches) return {};
    return {false,
            "The shape file does not hold cells of the sprayer grid's width and length.  Edit the sprayer grid and "
            "save it again.\n\nSprayer grid = " + grid.Name + SetLine(set) + "Sprayer grid width  = " +
                forms::GeneralForm(grid.CellWidth) + " ft\n\nSprayer grid length = " + forms::GeneralForm(grid.CellLength) +
                " ft\n\n",
            kSprayerGridTitle};
}

// The first chosen set of the field that the run could not read, refused with the entity as
// the start names it, the reader's sentence (the file and why) and what to do.
CheckOutcome CheckReadable(const modWorkspace::WorkspaceState& s) {
    using Kind = modSetStamps::Kind;
    // The order decides which set is reported when several cannot be read, as the loop returns at
    // the first one. Each kind carries the title its refusal gets.
    const std::pair<Kind, const char*> kinds[] = {
        {Kind::Field, kFieldTitle}, {Kind::Weed, kWeedMapTitle}, {Kind::Sprayer, kSprayerGridTitle}, {Kind::Unit, kUnitsTitle}};
    for (const auto& [kind, title] : kinds) {
        const std::optional<modSetStamps::Entity> chosen = modSetStamps::ChosenEntity(s, kind);
        if (!chosen) continue;
        const std::string why = modMapEdit::SetUnreadable(chosen->set);
        // An empty sentence means the set can be read; otherwise the sentence goes into the
        // message as it is.
        if (why.empty()) continue;
        return {false,
                "Tessaryn cannot read the set of " + modMapLayers::EntityWords(kind, chosen->name, chosen->field) +
                    ", so it cannot evaluate it.\n\n" + why +
                    "\n\nPut back a copy of its shape files, or open it with Edit, draw it again and save it: that "
                    "Save first keeps the files it replaces aside.",
                title};
    }
    return {};
}

}  // namespace

CheckOutcome CheckGridSettings(const FieldRecord& field, const SprayerGridRecord& sprayer, const ScenarioParams& scenario) {
    const int16_t g = scenario.GridDivide;
    // Must stay the first test: the cell size is the divisor in WholeMultiple and in the cell
    // count below.
    if (g < 1) return {false, "Grid cell size must be at least 1 ft", kGridTitle};

    // Compares the lengths as entered, before any rounding. A width of 9.6 ft with a 10 ft grid
    // cell is refused here, although WholeMultiple would round it to 10 and accept it.
    if (sprayer.CellLength < g || sprayer.CellWidth < g)
        return {false,
                "Sprayer grid width and length must be larger than grid cell size. Change grid cell size or sprayer grid "
                "width or length." + SprayerLines(g, sprayer),
                kSprayerTitle};
    if (!WholeMultiple(sprayer.CellLength, g) || !WholeMultiple(sprayer.CellWidth, g))
        return {false,
                "Sprayer grid width and length must be a multiple of grid cell size. Change grid cell size or sprayer "
                "grid width or length." + SprayerLines(g, sprayer),
                kSprayerTitle};

    // A field of 10 acres with 10 ft cells gives 10 x 43560 / 100 = 4356 cells. The cast to double
    // makes the square of g a floating-point product.
    const double cells = field.Size * kSquareFeetPerAcre / (static_cast<double>(g) * g);
    const std::optional<int32_t> n = forms::RoundToLong(cells);
    // An empty n stands for a count too large for 32 bits and goes on to the refusal, where the
    // message shows the unrounded count in its place.
    if (n && *n <= scenario.PatchGridMax) return {};
    return {false,
            "More grid cells than maximum value.  Change maximum number of grid cells or increase grid cell size.\n\n"
            "Number of grid cells = " + forms::PlainDigits(n ? *n : cells) + "\n\nMaximum number of cells = " +
                forms::PlainDigits(scenario.PatchGridMax) + "\n\nGrid cell size = " + forms::PlainDigits(g) +
                " ft\n\nField size = " + modEntityDialogs::ShownSize(field.Size) + " ac\n\n",
            kGridTitle};
}

// Works out the numbering from the records and the extent of the field's set before any grid is
// made, so a sprayer grid that is too fine can be refused early.
CheckOutcome CheckCellIds(const modWorkspace::WorkspaceState& s) {
    const FieldRecord* field = modWorkspace::CurrentFieldRecord(s);
    const SprayerGridRecord* sprayer = field ? modMapEdit::SelectedSprayerGrid(*field) : nullptr;
    if (!sprayer) return {};
    const StoredSet set = ReadSet(modMapLayers::FieldFileName(s.CurrentField));
    if (!set.layer) return {};
    map::RecordSet first = set.layer->Records();
    first.MoveFirst();
    const map::Value value = first.FieldValue("Shape");
    const map::ShapePtr* boundary = std::get_if<map::ShapePtr>(&value);
    // Without a boundary in the first record there is nothing to test the cells against, so this
    // check lets the field pass; CheckFieldSet refuses a field set that holds no shapes.
    if (!boundary || !*boundary) return {};

    const int16_t g = s.CurrentScenario.GridDivide;
    // Asks for the highest CellId of the grid, over every kept cell when under is null, or over
    // the cells under that shape.
    auto highest = [&](const map::Shape* under) {
        return modGrids::HighestCellId(*field, g, sprayer->CellWidth, sprayer->CellLength, sprayer->RowDir,
                                       set.layer->Extent(), under);
    };
    // The grid's table holds every kept cell's CellId in 5 digits; the intersection reads those of
    // the cells under the boundary as 16-bit whole numbers.
    std::optional<int64_t> id = highest(nullptr);
    // The second question is asked when the answer can still change the outcome. A highest number
    // of 40000 fits the table, so the field passes if the cells under the boundary stop at 30000.
    // With 120000 the table itself is exceeded, and the first number stands and is refused.
    if (id && *id > kMostCellId && *id <= kMostTableCellId) id = highest(boundary->get());
    // No number at all passes, as does a highest number of exactly 32767.
    if (!id || *id <= kMostCellId) return {};
    return {false,
            "More sprayer grid cells over the field than can be numbered.  Increase sprayer grid width or length." +
                SprayerLines(g, *sprayer) + "Highest sprayer cell number = " + forms::PlainDigits(*id) +
                "\n\nMaximum sprayer cell number = " + forms::PlainDigits(kMostCellId) + "\n\nField size = " +
                modEntityDialogs::ShownSize(field->Size) + " ac\n\n",
            kSprayerTitle};
}

CheckOutcome CheckWeedMap(const FieldRecord& field, const std::vector<WeedSpeciesRecord>& species, int16_t count) {
    // The sign is tested before the cast, so the -1 of a field without a chosen weed map does not
    // become a large index.
    if (field.Weeds_Selected < 0 ||
        static_cast<size_t>(field.Weeds_Selected) >= modWorkspace::CountedEntries(field.Weeds, field.Weeds_Count))
        return {};
    const WeedMapRecord& weeds = field.Weeds[static_cast<size_t>(field.Weeds_Selected)];
    const size_t patches = modWorkspace::CountedEntries(weeds.Patches, weeds.WeedPatchesCount);
    const std::string mapLine = "\n\nWeed map = " + weeds.Name + "\n\n";

    // Ends the search after the counted patches, so species left in records beyond the count do
    // not make an empty weed map pass.
    const auto counted = weeds.Patches.begin() + static_cast<std::ptrdiff_t>(patches);
    if (std::none_of(weeds.Patches.begin(), counted, HoldsSpecies))
        return {false,
                "No weed species in the weed map.  Enter weed species in a weed patch or in the uniform weed "
                "distributions." + mapLine,
                kWeedMapTitle};

    for (size_t k = 0; k < patches; ++k) {
        // A result of 0 means no repetition; it cannot be confused with a species, because filled
        // slots have a WeedIndex above 0.
        const int16_t repeated = modWorkspace::RepeatedSpecies(weeds.Patches[k]);
        if (repeated == 0) continue;
        return {false,
                "A weed species is entered twice in one weed patch.  Enter each weed species once in a patch." +
                    mapLine + "Weed patch = " + PatchName(k, patches) +
                    "\n\nWeed species = " + SpeciesName(repeated, species, count) + "\n\n",
                kWeedMapTitle};
    }
    return {};
}

CheckOutcome CheckEnteredValues(const modWorkspace::WorkspaceState& s) {
    const FieldRecord* field = modWorkspace::CurrentFieldRecord(s);
    if (!field) return {};
    Refusals refusals;
    // Written as a negated test so that a NaN size is refused along with 0 and negative ones.
    // Infinity is above 0 and therefore needs the test for a finite value.
    if (!(field->Size > 0 && std::isfinite(field->Size)))
        refusals.Add(kFieldTitle, "Field = " + field->Name + "\nSize = " + forms::GeneralForm(field->Size) +
                                      " ac, not above 0 ac\n");
    // These three calls add to the same Refusals, and a kind that is not chosen is skipped through
    // its null pointer. All findings thus reach the user in one box instead of one per attempt.
    if (const WeedMapRecord* weeds = modMapEdit::SelectedWeedMap(*field)) CheckDensities(*weeds, s, refusals);
    if (const SprayerGridRecord* grid = modMapEdit::SelectedSprayerGrid(*field)) CheckSprayerGrid(*grid, refusals);
    if (const UnitSetRecord* units = modMapEdit::SelectedUnitSet(*field)) CheckUnitTactics(*units, s, refusals);
    return refusals.Outcome();
}

CheckOutcome CheckSets(const modWorkspace::WorkspaceState& s) {
    const FieldRecord* field = modWorkspace::CurrentFieldRecord(s);
    if (!field) return {};
    // Returned before the loop below, so keepsFile stays false for an unreadable set, in contrast
    // to the refusals that follow.
    if (CheckOutcome readable = CheckReadable(s); !readable.ok) return readable;
    const int f = s.CurrentField;
    const WeedMapRecord* weeds = modMapEdit::SelectedWeedMap(*field);
    const SprayerGridRecord* grid = modMapEdit::SelectedSprayerGrid(*field);
    const UnitSetRecord* units = modMapEdit::SelectedUnitSet(*field);
    // The checks are stored as functions so that each one runs, and loads its set, after those
    // before it have passed. They capture by reference, which holds because they are called before
    // this method returns.
    const std::function<CheckOutcome()> checks[] = {
        [&] {
            // A pending Save is asked about before the stamp: after an interrupted Save the stamp
            // may differ as well, and the message about the Save tells the user more.
            if (field->SavePending)
                return SaveNotEnded(*field->SavePending, "this field", "\n\nField = " + field->Name,
                                    modMapLayers::FieldFileName(f), kFieldTitle);
            if (CheckOutcome changed = SetChangedSinceSaved(s, modSetStamps::Kind::Field, "this field",
                                                            "\n\nField = " + field->Name, kFieldTitle);
                !changed.ok)
                return changed;
            return CheckFieldSet(*field, f);
        },
        [&] {
            // The type is written out because a lambda cannot deduce its return type from empty
            // braces.
            if (!weeds) return CheckOutcome{};
            const std::string fname = modMapLayers::WeedFileName(f, field->Weeds_Selected);
            const std::string nameLine = "\n\nWeed map = " + weeds->Name;
            if (weeds->SavePending) return SaveNotEnded(*weeds->SavePending, "this weed map", nameLine, fname, kWeedMapTitle);
            if (CheckOutcome changed = SetChangedSinceSaved(s, modSetStamps::Kind::Weed, "this weed map", nameLine, kWeedMapTitle);
                !changed.ok)
                return changed;
            // The set is loaded here, after the pending mark and the stamp have passed, so a shape
            // count is compared for a set that still belongs to its records.
            return CheckDrawnShapes(ReadSet(fname), weeds->WeedPatchesCount, nameLine, kPatches);
        },
        [&] {
            if (!grid) return CheckOutcome{};
            if (grid->SavePending)
                return SaveNotEnded(*grid->SavePending, "this sprayer grid", "\n\nSprayer grid = " + grid->Name,
                                    modMapLayers::SprayerFileName(f, field->Sprayers_Selected), kSprayerGridTitle);
            if (CheckOutcome changed = SetChangedSinceSaved(s, modSetStamps::Kind::Sprayer, "this sprayer grid",
                                                            "\n\nSprayer grid = " + grid->Name, kSprayerGridTitle);
                !changed.ok)
                return changed;
            // The sprayer set is compared by cell area instead of by a number of shapes, since the
            // record holds the cell's measures and no count of cells.
            return CheckSprayerSet(*grid, f, field->Sprayers_Selected);
        },
        [&] {
            if (!units) return CheckOutcome{};
            const std::string fname = modMapLayers::UnitFileName(f, field->Units_Selected);
            const std::string nameLine = "\n\nManagement units = " + units->Name;
            if (units->SavePending)
                return SaveNotEnded(*units->SavePending, "these management units", nameLine, fname, kUnitsTitle);
            if (CheckOutcome changed = SetChangedSinceSaved(s, modSetStamps::Kind::Unit, "these management units", nameLine, kUnitsTitle);
                !changed.ok)
                return changed;
            return CheckDrawnShapes(ReadSet(fname), units->UnitsPolysCount, nameLine, kUnits);
        },
    };
    for (const std::function<CheckOutcome()>& check : checks) {
        if (CheckOutcome outcome = check(); !outcome.ok) {
            // Set in this one place for whichever check refused, so the helpers above can leave
            // the flag at its default. A check added to the array gets it as well.
            outcome.keepsFile = true;
            return outcome;
        }
    }
    return {};
}

}  // namespace modEvaluate
