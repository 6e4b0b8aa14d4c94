#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/map/Layer.h"

namespace map {

// A map's ordered layers: index 0 is the top layer, drawn last. A view registers for the
// change notification, which adding, removing and Refresh raise.
class Map {
public:
    int LayerCount() const { return static_cast<int>(layers_.size()); }
    // index must lie in 0 .. LayerCount() - 1.
    Layer& LayerAt(int index) { return *layers_.at(index); }
    const Layer& LayerAt(int index) const { return *layers_.at(index); }
    std::vector<std::string> LayerNames() const;

    // The new layer goes on top, at index 0.
    void AddLayer(std::shared_ptr<Layer> layer);
    // False when no layer has that index.
    bool RemoveLayer(int index);
    void RemoveAllLayers();
    // The index of the topmost layer named exactly so (case counts), -1 when none.
    int FindLayer(const std::string& name) const;
    // The union of the extents of the layers that hold shapes; all zeros without any.
    Rectangle FullExtent() const;

    void Refresh() { Changed(); }
    void SetChangeHandler(std::function<void()> handler) { onChange_ = std::move(handler); }

private:
    void Changed() {
        if (onChange_) onChange_();
    }

    std::vector<std::shared_ptr<Layer>> layers_;
    std::function<void()> onChange_;
};

}  // namespace map
