/*
 * Holds map layers without a window and settles which hidden map and which list positions callers
 * get. A load runs from setEditType through LoadLayers, which asks modMapLayers for the layers of
 * the edit type and hands them one by one to LoadLayer. The installed map, the fallback map and
 * the positions provider are shared by the whole program, and InUse installs the fallback when
 * nothing is installed yet.
 */
#include "tessaryn/shell/HiddenMap.h"

#include <filesystem>

#include "platform/forms/EventQueue.h"
#include "platform/map/Layer.h"
#include "platform/map/Symbol.h"
#include "tessaryn/shell/modMapLayers.h"
#include "tessaryn/shell/modOptions.h"
#include "tessaryn/shell/modProgramFolder.h"
#include "tessaryn/shell/modWorkspace.h"

namespace {

std::function<ScenarioListPositions()>& positionsProvider() {
    static std::function<ScenarioListPositions()> provider;
    return provider;
}

HiddenMap*& installed() {
    static HiddenMap* map = nullptr;
    return map;
}

HeadlessMap& headless() {
    static HeadlessMap map;
    return map;
}

}  // namespace

ScenarioListPositions ScenarioListPositions::FromSelections() {
    const modWorkspace::WorkspaceState& s = modWorkspace::State();
    ScenarioListPositions positions;
    // An empty workspace keeps CurrentField 0 with no field behind it: the list shows "<New>".
    positions.FieldCombo = s.CurrentField >= 0 && s.CurrentField < s.Fields_Count ? s.CurrentField + 1 : 0;
    if (const FieldRecord* field = modWorkspace::CurrentFieldRecord()) {
        // The offsets skip the fixed entries at the head of each list: a stored -1 becomes 0,
        // "<New>", here, but 1, "<None>", for the unit set. Without a current field all three stay
        // -1.
        positions.WeedCombo = field->Weeds_Selected + 1;
        positions.SprayerCombo = field->Sprayers_Selected + 1;
        positions.UnitsCombo = field->Units_Selected + 2;
    }
    return positions;
}

ScenarioListPositions ScenarioListPositions::Current() {
    // An empty std::function tests false, so removing the provider brings back the stored
    // selections.
    return positionsProvider() ? positionsProvider()() : FromSelections();
}

void ScenarioListPositions::SetProvider(std::function<ScenarioListPositions()> provider) {
    positionsProvider() = std::move(provider);
}

const map::Layer* HiddenMap::LayerAt(int16_t index) {
    map::Map& map = mapMain();
    // The range check lets FindLayer's -1 be passed straight in. The map keeps the layer, so do
    // not hold the pointer once layers are removed.
    return index >= 0 && index < map.LayerCount() ? &map.LayerAt(index) : nullptr;
}

HiddenMap& HiddenMap::InUse() {
    if (!installed()) Install(nullptr);
    return *installed();
}

void HiddenMap::Install(HiddenMap* map) {
    installed() = map ? map : &headless();
    // The hook looks up the map when it runs, not now, so it reaches whichever map is installed by
    // then.
    modOptions::SetRemoveAllLayersHook([] { HiddenMap::InUse().RemoveAllLayers(); });
}

void HeadlessMap::RemoveAllLayers() { map_.RemoveAllLayers(); }

MapOutcome HeadlessMap::setEditType(int16_t editTypeIn, bool) {
    // The map window's busy state lets waiting events run twice.
    forms::DoEventsThrottled();
    forms::DoEventsThrottled();
    // Stored only after the waiting events have run, so code they call still finds the previous
    // edit type.
    editType_ = editTypeIn;
    return LoadLayers();
}

MapOutcome HeadlessMap::LoadLayers() {
    RemoveAllLayers();
    MapOutcome outcome;
    for (const modMapLayers::LayerToLoad& next : modMapLayers::LayersToLoad(editType_)) {
        const modMapLayers::LayerPosition& l = next.layer;
        outcome = LoadLayer(l.Position, l.lName, next.fname, l.SymbolType, l.Style, l.Size, l.Color, true, l.Visible);
        // Layers loaded before the failure stay on the map, and the refresh below still runs.
        if (!outcome.ok) break;
    }
    map_.Refresh();
    return outcome;
}

int16_t HeadlessMap::FindLayer(const std::string& lName) const { return static_cast<int16_t>(map_.FindLayer(lName)); }

void HeadlessMap::RemoveLayer(const std::string& lName) { map_.RemoveLayer(map_.FindLayer(lName)); }

MapOutcome HeadlessMap::LoadLayer(int16_t Position, const std::string& lName, const std::string& fname,
                                  int16_t SymbolType, int16_t Style, int16_t Size, uint32_t Color, bool, bool Visible) {
    const std::filesystem::path folder = modProgramFolder::ShapeFolder();
    // Tested first because an empty folder joined with fname would be looked up in the working
    // directory.
    if (folder.empty())
        return {false, "The folder Shape under " + modProgramFolder::ProgramFolder().string() + " could not be made."};
    map::LayerOutcome loaded = map::Layer::Load(folder / fname);
    // Returns before the map is touched, so a set that fails to load leaves the other layers as
    // they were.
    if (!loaded.layer) return {false, loaded.message};
    loaded.layer->name = lName;
    loaded.layer->tag = Position;
    loaded.layer->symbol = map::Symbol{SymbolType, Style, Size, Color, true, 0};
    loaded.layer->visible = Visible;
    map_.AddLayer(loaded.layer);
    return {};
}
