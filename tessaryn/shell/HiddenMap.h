#pragma once
#include <cstdint>
#include <functional>
#include <string>

#include "platform/map/Map.h"

// How a layer operation ended: done, or the sentence that names the file and the fault.
struct MapOutcome {
    bool ok = true;
    std::string message;
};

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
    static ScenarioListPositions FromSelections();
    // What the scenario window shows: its provider's answer, else FromSelections().
    static ScenarioListPositions Current();
    // The scenario window installs the function that reads its lists; nullptr removes it.
    static void SetProvider(std::function<ScenarioListPositions()> provider);
};

// The map window's layer operations as the engines use them with the window hidden (edit type
// 99): scenario writing loads the chosen field, weed map, sprayer grid and unit set here and
// builds the grid on them, the workspace file reader collects each field's shapes from here.
// Layers come from the folder Shape; names are compared with letter case. The operations
// report nothing themselves: a failure comes back to the caller.
class HiddenMap {
public:
    // The edit types of the map window.
    static constexpr int16_t EditTypeField = 2;
    static constexpr int16_t EditTypeWeedMap = 3;
    static constexpr int16_t EditTypeSprayerGrid = 4;
    static constexpr int16_t EditTypeUnitSet = 5;
    static constexpr int16_t EditTypeHidden = 99;

    virtual ~HiddenMap() = default;

    // Removes every layer.
    virtual void RemoveAllLayers() = 0;
    // Keeps the edit type (notCreated: the entity is new), then LoadLayers.
    virtual MapOutcome setEditType(int16_t editTypeIn, bool notCreated) = 0;
    // Removes every layer, then loads what the edit type needs of the current field, as the
    // scenario window's list positions choose it: at "<New>" (or no selection) in the field
    // list the canvas "blank" alone; otherwise "Field", then for edit types above 2 with a
    // weed map chosen "Weed", above 4 with a unit set chosen "Unit", above 3 with a sprayer
    // grid chosen the hidden "Sprayer". Stops at the first set that cannot be loaded.
    virtual MapOutcome LoadLayers() = 0;
    // The position of the topmost layer named exactly lName (0 is the top), -1 when none.
    virtual int16_t FindLayer(const std::string& lName) const = 0;
    // Removes the topmost layer named exactly lName; nothing when there is none.
    virtual void RemoveLayer(const std::string& lName) = 0;
    // Puts the set Shape/fname on top as layer lName, Position as its tag, with a symbol of
    // the type, style, size (outline width) and colour (0x00BBGGRR) given; a fill always has
    // a black outline, so Outline is not read.
    virtual MapOutcome LoadLayer(int16_t Position, const std::string& lName, const std::string& fname,
                                 int16_t SymbolType, int16_t Style, int16_t Size, uint32_t Color, bool Outline,
                                 bool Visible) = 0;
    // The map that holds the layers: the grid intersection and the shape collector work on it.
    virtual map::Map& mapMain() = 0;

    // The layer at a position FindLayer gave (its records and extent); null for a position
    // the map does not hold.
    const map::Layer* LayerAt(int16_t index);

    // The hidden map in use: the one installed, else the headless map below. The map window
    // installs itself at start-up; Delete Data's removal of every layer reaches the one in use.
    static HiddenMap& InUse();
    // Installs the map (not owned: the installer uninstalls it, with nullptr, before it goes),
    // nullptr going back to the headless map.
    static void Install(HiddenMap* map);
};

// A hidden map without a window: one map::Map that holds the layers. The map window may build
// on it (it shares the loading rules), adding its highlights and edit frames.
class HeadlessMap : public HiddenMap {
public:
    void RemoveAllLayers() override;
    MapOutcome setEditType(int16_t editTypeIn, bool notCreated) override;
    MapOutcome LoadLayers() override;
    int16_t FindLayer(const std::string& lName) const override;
    void RemoveLayer(const std::string& lName) override;
    MapOutcome LoadLayer(int16_t Position, const std::string& lName, const std::string& fname, int16_t SymbolType,
                         int16_t Style, int16_t Size, uint32_t Color, bool Outline, bool Visible) override;
    map::Map& mapMain() override { return map_; }

private:
    map::Map map_;
    int16_t editType_ = 0;
};
