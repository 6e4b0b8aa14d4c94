#include "platform/map/Map.h"

namespace map {

std::vector<std::string> Map::LayerNames() const {
    std::vector<std::string> names;
    for (const auto& layer : layers_) names.push_back(layer->name);
    return names;
}

void Map::AddLayer(std::shared_ptr<Layer> layer) {
    layers_.insert(layers_.begin(), std::move(layer));
    Changed();
}

bool Map::RemoveLayer(int index) {
    if (index < 0 || index >= LayerCount()) return false;
    layers_.erase(layers_.begin() + index);
    Changed();
    return true;
}

void Map::RemoveAllLayers() {
    layers_.clear();
    Changed();
}

int Map::FindLayer(const std::string& name) const {
    for (int i = 0; i < LayerCount(); ++i)
        if (layers_[i]->name == name) return i;
    return -1;
}

Rectangle Map::FullExtent() const {
    bool any = false;
    Bounds all;
    for (const auto& layer : layers_) {
        if (!layer->HasShapes()) continue;
        const Bounds b = layer->Extent().Extent();
        all = any ? Join(all, b) : b;
        any = true;
    }
    return Rectangle(all);
}

}  // namespace map

