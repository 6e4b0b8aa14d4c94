#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace modWorkspace {
struct WorkspaceState;
}

// The positions the scenario window's lists show: field, weed map and sprayer grid lists have
// "<New>" at 0 and element p - 1 at p; the unit set list has "<New>" at 0, "<None>" at 1 and
// element p - 2 at p. -1 is a list without a selection.
struct ScenarioListPositions {
    int FieldCombo = -1;
    int WeedCombo = -1;
    int SprayerCombo = -1;
    int UnitsCombo = -1;

    // The positions the stored selections of the workspace give (CurrentField and the current
    // field's Weeds_Selected, Sprayers_Selected, Units_Selected).
    static ScenarioListPositions FromSelections(const modWorkspace::WorkspaceState& s);
};

// The drawn layers of the current field as every map shows them, the map window's and the hidden
// map's alike: their tags, names and symbols, their files in Shape, and which of them an edit
// type loads.
namespace modMapLayers {

// A colour 0x00BBGGRR from its parts.
constexpr uint32_t RGB(int red, int green, int blue) {
    return static_cast<uint32_t>(red) | static_cast<uint32_t>(green) << 8 | static_cast<uint32_t>(blue) << 16;
}

// How a layer is loaded: its tag, name and symbol; its file name comes from the entity.
struct LayerPosition {
    int16_t Position;
    const char* lName;
    int16_t SymbolType;
    int16_t Style;
    int16_t Size;  // the outline's width
    uint32_t Color;
    bool Visible;
};
inline constexpr LayerPosition CanvasLayer{1, "blank", 1, 1, 0, RGB(255, 255, 255), true};
inline constexpr LayerPosition FieldLayer{2, "Field", 2, 8, 3, RGB(0, 128, 0), true};
inline constexpr LayerPosition WeedLayer{3, "Weed", 2, 8, 2, RGB(0, 128, 0), true};
inline constexpr LayerPosition SprayerLayer{4, "Sprayer", 2, 1, 2, RGB(0, 0, 0), false};
inline constexpr LayerPosition UnitLayer{5, "Unit", 2, 6, 2, RGB(0, 64, 128), true};
inline constexpr LayerPosition GridLayer{10, "Grid", 2, 8, 2, RGB(0, 255, 0), true};

// The file names of the current field f's layers, w, s and u its chosen weed map, sprayer
// grid and unit set; the working files carry the suffix "_Temp".
std::string FieldFileName(int f, std::string_view suffix = {});
std::string WeedFileName(int f, int w, std::string_view suffix = {});
std::string SprayerFileName(int f, int s, std::string_view suffix = {});
std::string UnitFileName(int f, int u, std::string_view suffix = {});

// The entity a set's name belongs to, read back from a name the four functions above build
// without a suffix ("Field_0", "Weed_0_1", "Sprayer_0_1", "Unit_0_1"): its kind, its field and,
// but for a field, its place in the field's list.
struct EntitySet {
    enum class Kind { Field, Weed, Sprayer, Unit };
    Kind kind = Kind::Field;
    int field = 0;
    int entity = -1;
};
// Nothing for any other name: a working "_Temp" set, a run's set, a number written otherwise.
std::optional<EntitySet> EntityOfSetName(std::string_view set);

// The kind in the messages' words: "field", "weed map", "sprayer grid", "management unit set".
std::string KindWords(EntitySet::Kind kind);
// An entity as the messages name it: 'the weed map "Weed 1" of the field "North"'. Without its
// name it is 'a new weed map', without its field's name 'of a new field'.
std::string EntityWords(EntitySet::Kind kind, const std::optional<std::string>& name,
                        const std::optional<std::string>& fieldName);
// The names the workspace gives the set's entity and its field; none for what it does not hold.
struct EntityNames {
    std::optional<std::string> name, fieldName;
};
EntityNames NamesInWorkspace(const modWorkspace::WorkspaceState& s, const EntitySet& set);
// Whether the workspace holds the set's entity: its field counted and, but for a field, the
// entity counted in the field's list.
bool HoldsEntity(const modWorkspace::WorkspaceState& s, const EntitySet& set);

// One layer to load and the set it is read from.
struct LayerToLoad {
    LayerPosition layer;
    std::string fname;
};
// The layers an edit type shows, in loading order, from the scenario window's lists and the
// current field's choices: the canvas alone while the field list shows "<New>", else the field,
// then above edit type 2 the weed map, above 4 the unit set and above 3 the sprayer grid, each
// when its list shows one. An entity being created is chosen in the workspace while its list
// still shows "<New>", so its layer (which has no set yet) is not loaded.
std::vector<LayerToLoad> LayersToLoad(int16_t editType, const ScenarioListPositions& lists,
                                      const modWorkspace::WorkspaceState& s);

}  // namespace modMapLayers
