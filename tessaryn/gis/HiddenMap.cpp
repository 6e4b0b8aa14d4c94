/*
 * Keeps named map layers on one map in memory, each loaded from a shape set in the folder Shape.
 * LoadLayers clears the map and passes its entries one by one to LoadLayer, which hands a failure
 * back as a sentence. Callers look up a position by name and pass it to LayerAt.
 */
#include "tessaryn/gis/HiddenMap.h"

#include <filesystem>

#include "platform/map/Layer.h"
#include "platform/map/Symbol.h"
#include "tessaryn/workspace/modProgramFolder.h"

const map::Layer* HiddenMap::LayerAt(int16_t index) {
    map::Map& map = mapMain();
    return index >= 0 && index < map.LayerCount() ? &map.LayerAt(index) : nullptr;
}

void HeadlessMap::RemoveAllLayers() { map_.RemoveAllLayers(); }

MapOutcome HeadlessMap::LoadLayers(const std::vector<modMapLayers::LayerToLoad>& layers) {
    RemoveAllLayers();
    MapOutcome outcome;
    // An empty list leaves the map empty and counts as success, because a fresh outcome is ok.
    for (const modMapLayers::LayerToLoad& next : layers) {
        const modMapLayers::LayerPosition& l = next.layer;
        outcome = LoadLayer(l.Position, l.lName, next.fname, l.SymbolType, l.Style, l.Size, l.Color, true, l.Visible);
        if (!outcome.ok) break;
    }
    // Reached after a failure too: the layers loaded before the failing one stay on the map, while
    // those from before the call are gone.
    map_.Refresh();
    return outcome;
}

int16_t HeadlessMap::FindLayer(const std::string& lName) const { return static_cast<int16_t>(map_.FindLayer(lName)); }

void HeadlessMap::RemoveLayer(const std::string& lName) { map_.RemoveLayer(map_.FindLayer(lName)); }

MapOutcome HeadlessMap::LoadLayer(int16_t Position, const std::string& lName, const std::string& fname,
                                  int16_t SymbolType, int16_t Style, int16_t Size, uint32_t Color, bool, bool Visible) {
    const std::filesystem::path folder = modProgramFolder::ShapeFolder();
    if (folder.empty())
        return {false, "The folder Shape under " + modProgramFolder::ProgramFolder().string() + " could not be made."};
    map::LayerOutcome loaded = map::Layer::Load(folder / fname);
    if (!loaded.layer) return {false, loaded.message};
    loaded.layer->name = lName;
    loaded.layer->tag = Position;
    loaded.layer->symbol = map::Symbol{SymbolType, Style, Size, Color, true, 0};
    loaded.layer->visible = Visible;
    map_.AddLayer(loaded.layer);
    return {};
}
