#pragma once
#include <cstdint>
#include <vector>
#include <string>

#include "platform/map/Map.h"
#include "tessaryn/gis/modMapLayers.h"

// How a layer operation ended: done, or the sentence that names the file and the fault.
struct MapOutcome {
    bool ok = true;
    std::string message;
};

// The layer operations the engines use on a map without a window (edit type 99): scenario
// writing loads the chosen field, weed map, sprayer grid and unit set on one and builds the
// grid on them, the workspace file reader collects each field's shapes from one. Layers come
// from the folder Shape; names are compared with letter case. The operations report nothing
// themselves: a failure comes back to the caller.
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
    // Removes every layer, then loads the layers given (modMapLayers::LayersToLoad) in order.
    // Stops at the first set that cannot be loaded.
    virtual MapOutcome LoadLayers(const std::vector<modMapLayers::LayerToLoad>& layers) = 0;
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
};

// The hidden map: one map::Map that holds the layers, owned by the step that uses it.
class HeadlessMap : public HiddenMap {
public:
    void RemoveAllLayers() override;
    MapOutcome LoadLayers(const std::vector<modMapLayers::LayerToLoad>& layers) override;
    int16_t FindLayer(const std::string& lName) const override;
    void RemoveLayer(const std::string& lName) override;
    MapOutcome LoadLayer(int16_t Position, const std::string& lName, const std::string& fname, int16_t SymbolType,
                         int16_t Style, int16_t Size, uint32_t Color, bool Outline, bool Visible) override;
    map::Map& mapMain() override { return map_; }

private:
    map::Map map_;
};
