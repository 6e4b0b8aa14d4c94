/*
 * Turns places in the workspace's lists into names of shapefile sets and back, and chooses the
 * layers an edit type loads. The name builders share one formatter, and the reader of names tests
 * its result by running the matching builder, so a change of format must suit both. Looking up an
 * entity goes through its field first and then the field's own list, each asked with the count the
 * workspace keeps. FromSelections gives list positions in the form LayersToLoad expects, where the
 * same number can mean different things for different lists.
 */
#include "tessaryn/gis/modMapLayers.h"

#include <charconv>
#include <initializer_list>
#include <utility>

#include "tessaryn/gis/HiddenMap.h"
#include "tessaryn/workspace/modWorkspace.h"

namespace modMapLayers {
namespace {

// The separator is empty before the first number, so the stem must bring its own underscore:
// "Weed_" with {0, 1} and "_Temp" gives "Weed_0_1_Temp".
std::string Numbered(std::string_view stem, std::initializer_list<int> numbers, std::string_view suffix) {
    std::string name(stem);
    const char* separator = "";
    for (int n : numbers) {
        name += separator + std::to_string(n);
        separator = "_";
    }
    return name += suffix;
}

// The name of the set's entity in its field; null where the field does not count it.
const std::string* NameOf(const FieldRecord& field, const EntitySet& set) {
    // One lambda serves the three record types. The pointer it returns leads into the workspace's
    // own record, so it must not be kept across a change of the list.
    auto named = [&set](const auto& list, int16_t count) {
        const auto* record = modWorkspace::CountedEntry(list, count, set.entity);
        return record ? &record->Name : nullptr;
    };
    switch (set.kind) {
        case EntitySet::Kind::Field: return &field.Name;
        case EntitySet::Kind::Weed: return named(field.Weeds, field.Weeds_Count);
        case EntitySet::Kind::Sprayer: return named(field.Sprayers, field.Sprayers_Count);
        case EntitySet::Kind::Unit: return named(field.Units, field.Units_Count);
    }
    return nullptr;
}

}  // namespace

std::string FieldFileName(int f, std::string_view suffix) { return Numbered("Field_", {f}, suffix); }
std::string WeedFileName(int f, int w, std::string_view suffix) { return Numbered("Weed_", {f, w}, suffix); }
std::string SprayerFileName(int f, int s, std::string_view suffix) { return Numbered("Sprayer_", {f, s}, suffix); }
std::string UnitFileName(int f, int u, std::string_view suffix) { return Numbered("Unit_", {f, u}, suffix); }

std::optional<EntitySet> EntityOfSetName(std::string_view set) {
    // The numbers after the kind's word, read and then written again by the builder: only a name
    // the builder gives back unchanged is an entity's.
    auto numbers = [set](std::string_view word, int count) -> std::optional<std::pair<int, int>> {
        // The length is tested before the character after the word is read, so a bare "Field" does
        // not index past the end.
        if (!set.starts_with(word) || set.size() <= word.size() || set[word.size()] != '_') return std::nullopt;
        // The second number stays -1 for a field, the same value an EntitySet has without an
        // entity.
        int read[2] = {0, -1};
        const char* at = set.data() + word.size() + 1;
        const char* end = set.data() + set.size();
        for (int n = 0; n < count; ++n) {
            if (n > 0 && (at == end || *at++ != '_')) return std::nullopt;
            const auto [next, error] = std::from_chars(at, end, read[n]);
            // from_chars accepts a minus sign, so negative numbers need their own test; a number
            // too large for an int comes back as an error.
            if (error != std::errc() || read[n] < 0) return std::nullopt;
            at = next;
        }
        // Text left after the last number refuses the name: in "Weed_0_1_Temp" the reading stops
        // before "_Temp".
        if (at != end) return std::nullopt;
        return std::pair{read[0], read[1]};
    };
    const struct {
        std::string_view word;
        EntitySet::Kind kind;
        std::string (*build)(int, int);
    } kinds[] = {
        {"Field", EntitySet::Kind::Field, [](int f, int) { return FieldFileName(f); }},
        {"Weed", EntitySet::Kind::Weed, [](int f, int w) { return WeedFileName(f, w); }},
        {"Sprayer", EntitySet::Kind::Sprayer, [](int f, int s) { return SprayerFileName(f, s); }},
        {"Unit", EntitySet::Kind::Unit, [](int f, int u) { return UnitFileName(f, u); }},
    };
    for (const auto& kind : kinds) {
        const auto read = numbers(kind.word, kind.kind == EntitySet::Kind::Field ? 1 : 2);
        // Catches what the number reader lets through: "Weed_0_01" reads as 0 and 1 but is built
        // again as "Weed_0_1", which differs.
        if (read && kind.build(read->first, read->second) == set) return EntitySet{kind.kind, read->first, read->second};
    }
    return std::nullopt;
}

std::string KindWords(EntitySet::Kind kind) {
    switch (kind) {
        case EntitySet::Kind::Field: return "field";
        case EntitySet::Kind::Weed: return "weed map";
        case EntitySet::Kind::Sprayer: return "sprayer grid";
        case EntitySet::Kind::Unit: return "management unit set";
    }
    return "set";
}

std::string EntityWords(EntitySet::Kind kind, const std::optional<std::string>& name,
                        const std::optional<std::string>& fieldName) {
    std::string words = name ? "the " + KindWords(kind) + " \"" + *name + "\"" : "a new " + KindWords(kind);
    // A field is already named by the first part, so the ending is for the other kinds.
    if (kind != EntitySet::Kind::Field) words += fieldName ? " of the field \"" + *fieldName + "\"" : " of a new field";
    return words;
}

EntityNames NamesInWorkspace(const modWorkspace::WorkspaceState& s, const EntitySet& set) {
    const FieldRecord* field = modWorkspace::CountedEntry(s.Fields, s.Fields_Count, set.field);
    if (!field) return {};
    const std::string* name = NameOf(*field, set);
    // A field that is held without the entity gives the field's name alone, which EntityWords
    // turns into 'a new weed map of the field "North"'.
    return {name ? std::optional<std::string>(*name) : std::nullopt, field->Name};
}

bool HoldsEntity(const modWorkspace::WorkspaceState& s, const EntitySet& set) {
    const FieldRecord* field = modWorkspace::CountedEntry(s.Fields, s.Fields_Count, set.field);
    return field && NameOf(*field, set);
}

std::vector<LayerToLoad> LayersToLoad(int16_t editType, const ScenarioListPositions& lists,
                                      const modWorkspace::WorkspaceState& s) {
    if (lists.FieldCombo <= 0) return {{CanvasLayer, CanvasLayer.lName}};
    const int f = s.CurrentField;
    // The field's layer needs just the number, so it is listed even when the lookup below finds no
    // record; the other layers need the record's selections.
    std::vector<LayerToLoad> layers = {{FieldLayer, FieldFileName(f)}};
    const FieldRecord* field = modWorkspace::CountedEntry(s.Fields, s.Fields_Count, s.CurrentField);
    if (!field) return layers;
    // The edit types are compared by order: 3 adds the weed map, 4 the weed map and the sprayer
    // grid, 5 all three. The unit set is pushed before the sprayer grid because the result is in
    // loading order.
    if (editType > HiddenMap::EditTypeField && lists.WeedCombo > 0)
        layers.push_back({WeedLayer, WeedFileName(f, field->Weeds_Selected)});
    // Position 1 of this list is "<None>", so the first real set stands at 2, where the other
    // lists have theirs at 1.
    if (editType > HiddenMap::EditTypeSprayerGrid && lists.UnitsCombo > 1)
        layers.push_back({UnitLayer, UnitFileName(f, field->Units_Selected)});
    if (editType > HiddenMap::EditTypeWeedMap && lists.SprayerCombo > 0)
        layers.push_back({SprayerLayer, SprayerFileName(f, field->Sprayers_Selected)});
    return layers;
}

}  // namespace modMapLayers

ScenarioListPositions ScenarioListPositions::FromSelections(const modWorkspace::WorkspaceState& s) {
    ScenarioListPositions positions;
    // An empty workspace keeps CurrentField 0 with no field behind it: the list shows "<New>".
    positions.FieldCombo = s.CurrentField >= 0 && s.CurrentField < s.Fields_Count ? s.CurrentField + 1 : 0;
    // Without a current field the three other lists keep -1, no selection.
    if (const FieldRecord* field = modWorkspace::CountedEntry(s.Fields, s.Fields_Count, s.CurrentField)) {
        positions.WeedCombo = field->Weeds_Selected + 1;
        positions.SprayerCombo = field->Sprayers_Selected + 1;
        // Two entries come before the sets: selection 0 gives position 2, and -1 gives 1,
        // "<None>".
        positions.UnitsCombo = field->Units_Selected + 2;
    }
    return positions;
}
