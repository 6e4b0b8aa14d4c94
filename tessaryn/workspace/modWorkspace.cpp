/*
 * Works on the in-memory workspace: appends named records, gathers the tactics of unit polygons,
 * finds species entered twice and measures shapes. Each list travels with a separate count, and
 * the lookups go through CountedEntries or CountedEntry, so a count larger than its list does no
 * harm. The adders share Append, which takes its name from UniqueName; those for weeds, units and
 * sprayers first need a current field.
 */
#include "tessaryn/workspace/modWorkspace.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

namespace modWorkspace {
namespace {

constexpr double kPi = 3.14159265358979;
constexpr int kMaxCount = std::numeric_limits<int16_t>::max();

// The first of base, "base 1", "base 2", ... that no name of the first `count` records bears.
template <typename Record>
std::string UniqueName(const std::string& base, const std::vector<Record>& records, int count) {
    // One pass marks the numbers taken (of `scanned` names, one of the first scanned + 1 numbers
    // is free), so a workspace read record by record costs no rescan per name.
    const int scanned = std::min<int>(count, static_cast<int>(records.size()));
    // Slot 0 stands for the bare base and slot n for "base n". The names can take at most
    // `scanned` of the numbers 1 to scanned + 1, so the search at the end stops inside the vector.
    std::vector<char> taken(static_cast<size_t>(scanned) + 2, 0);
    for (int i = 0; i < scanned; ++i) {
        const std::string& name = records[i].Name;
        if (name == base) {
            taken[0] = 1;
        } else if (name.size() > base.size() + 1 && name.size() <= base.size() + 6 && name.starts_with(base) &&
                   name[base.size()] == ' ') {
            const std::string suffix = name.substr(base.size() + 1);
            // "Field 01" and "Field 0" are not names this function makes, so they block no number.
            // The length test above allows at most five digits, which keeps stoul within range.
            if (suffix.find_first_not_of("0123456789") != std::string::npos || suffix[0] == '0') continue;
            const size_t n = std::stoul(suffix);
            if (n < taken.size()) taken[n] = 1;
        }
    }
    if (!taken[0]) return base;
    // With "Field" and "Field 2" present the result is "Field 1": a gap is filled before the
    // numbering goes on.
    size_t n = 1;
    while (taken[n]) ++n;
    return base + " " + std::to_string(n);
}

// Appends a record under a unique name and returns its index through `selected`.
template <typename Record>
bool Append(std::vector<Record>& records, int16_t& count, int16_t& selected, const std::string& base) {
    // Counts and selections are int16_t, so one more record would overflow the count.
    if (count >= kMaxCount) return false;
    Record record;
    record.Name = UniqueName(base, records, count);
    selected = count;
    // The size follows the count, not the old list: the blank field present at start-up (one
    // entry, count 0) is overwritten by the first added field, and entries beyond the count are
    // dropped.
    records.resize(static_cast<size_t>(count) + 1);
    ++count;
    records[selected] = std::move(record);
    return true;
}

}  // namespace

int16_t RepeatedSpecies(const WeedPatchRecord& patch) {
    for (size_t i = 0; i < SpeciesSlots.size(); ++i) {
        const int16_t species = (patch.*SpeciesSlots[i]).WeedIndex;
        // Empty slots may repeat freely.
        if (species <= 0) continue;
        // The earlier slot of a pair decides: species 3, 5, 5, 3 give 3, although the two 5s lie
        // closer together.
        for (size_t j = i + 1; j < SpeciesSlots.size(); ++j)
            if ((patch.*SpeciesSlots[j]).WeedIndex == species) return species;
    }
    return 0;
}

std::vector<int16_t> UnitTactics(const WorkspaceState& state) {
    std::vector<int16_t> tactics;
    for (size_t f = 0; f < CountedEntries(state.Fields, state.Fields_Count); ++f) {
        const std::vector<int16_t> field = UnitTactics(state.Fields[f]);
        tactics.insert(tactics.end(), field.begin(), field.end());
    }
    return tactics;
}

std::vector<int16_t> UnitTactics(const FieldRecord& field) {
    std::vector<int16_t> tactics;
    for (size_t u = 0; u < CountedEntries(field.Units, field.Units_Count); ++u) {
        const UnitSetRecord& units = field.Units[u];
        // Ids are passed on as stored, repeats and out-of-range values included, so a caller that
        // uses them as an index must check them first.
        for (size_t p = 0; p < CountedEntries(units.Polys, units.UnitsPolysCount); ++p) tactics.push_back(units.Polys[p].TacticId);
    }
    return tactics;
}

FieldRecord* CurrentFieldRecord(WorkspaceState& s) {
    // The pointer leads into Fields and does not survive AddNewField, whose resize may move the
    // records. At start-up it is null even though CurrentField is 0, because no field is counted
    // yet.
    return CountedEntry(s.Fields, s.Fields_Count, s.CurrentField);
}

const FieldRecord* CurrentFieldRecord(const WorkspaceState& s) {
    return CountedEntry(s.Fields, s.Fields_Count, s.CurrentField);
}

bool AddNewField(WorkspaceState& s) {
    return Append(s.Fields, s.Fields_Count, s.CurrentField, "Field");
}

bool AddWeedMap(WorkspaceState& state) {
    FieldRecord* field = CurrentFieldRecord(state);
    return field && Append(field->Weeds, field->Weeds_Count, field->Weeds_Selected, "Weed");
}

bool AddManagementUnits(WorkspaceState& state) {
    FieldRecord* field = CurrentFieldRecord(state);
    return field && Append(field->Units, field->Units_Count, field->Units_Selected, "Management Units");
}

bool AddSprayerGrid(WorkspaceState& state) {
    FieldRecord* field = CurrentFieldRecord(state);
    return field && Append(field->Sprayers, field->Sprayers_Count, field->Sprayers_Selected, "Sprayer Grid");
}

double ShapeArea(const map::Shape& shape) {
    switch (shape.Kind()) {
        case map::ShapeKind::Ellipse: {
            const auto& e = static_cast<const map::Ellipse&>(shape);
            return kPi * (e.Width() / 2) * (e.Height() / 2);
        }
        case map::ShapeKind::Rectangle: {
            const auto& r = static_cast<const map::Rectangle&>(shape);
            return r.Width() * r.Height();
        }
        // Without the absolute value, a polygon with a negative area would lower the sum in
        // TotalArea.
        case map::ShapeKind::Polygon: return std::abs(static_cast<const map::Polygon&>(shape).Area());
        case map::ShapeKind::Point: break;
    }
    return 0;
}

double TotalArea(const ShapeCollection& shapes) {
    double sum = 0;
    // Null entries in the collection are passed over.
    for (const map::ShapePtr& shape : shapes)
        if (shape) sum += ShapeArea(*shape);
    return sum;
}

}  // namespace modWorkspace
