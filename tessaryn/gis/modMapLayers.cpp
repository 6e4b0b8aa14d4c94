#include "tessaryn/gis/modMapLayers.h"

#include <initializer_list>

#include "tessaryn/gis/HiddenMap.h"
#include "tessaryn/workspace/modWorkspace.h"

namespace modMapLayers {
namespace {

std::string Numbered(std::string_view stem, std::initializer_list<int> numbers, std::string_view suffix) {
    std::string name(stem);
    const char* separator = "";
    for (int n : numbers) {
        name += separator + std::to_string(n);
        separator = "_";
    }
    return name += suffix;
}

}  // namespace

std::string FieldFileName(int f, std::string_view suffix) { return Numbered("Field_", {f}, suffix); }
std::string WeedFileName(int f, int w, std::string_view suffix) { return Numbered("Weed_", {f, w}, suffix); }
std::string SprayerFileName(int f, int s, std::string_view suffix) { return Numbered("Sprayer_", {f, s}, suffix); }
std::string UnitFileName(int f, int u, std::string_view suffix) { return Numbered("Unit_", {f, u}, suffix); }

std::vector<LayerToLoad> LayersToLoad(int16_t editType, const ScenarioListPositions& lists,
                                      const modWorkspace::WorkspaceState& s) {
    if (lists.FieldCombo <= 0) return {{CanvasLayer, CanvasLayer.lName}};
    const int f = s.CurrentField;
    std::vector<LayerToLoad> layers = {{FieldLayer, FieldFileName(f)}};
    const FieldRecord* field = modWorkspace::CountedEntry(s.Fields, s.Fields_Count, s.CurrentField);
    if (!field) return layers;
    if (editType > HiddenMap::EditTypeField && lists.WeedCombo > 0)
        layers.push_back({WeedLayer, WeedFileName(f, field->Weeds_Selected)});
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
    if (const FieldRecord* field = modWorkspace::CountedEntry(s.Fields, s.Fields_Count, s.CurrentField)) {
        positions.WeedCombo = field->Weeds_Selected + 1;
        positions.SprayerCombo = field->Sprayers_Selected + 1;
        positions.UnitsCombo = field->Units_Selected + 2;
    }
    return positions;
}
