#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/map/Layer.h"

namespace map {

// A map's ordered layers: index 0 is the top layer, drawn last. Views register for the change
// notification, which adding, removing and Refresh raise; a change made to a layer in place
// (its symbol, visibility) is shown after Refresh.
class Map {
    struct Handlers;

public:
    Map();
    ~Map();
    Map(const Map&) = delete;
    Map& operator=(const Map&) = delete;

    // Keeps a change handler registered for its own life. It may outlive the map: it then
    // does nothing, and Active() tells that the map is gone.
    class Subscription {
    public:
        Subscription() = default;
        Subscription(Subscription&& other) noexcept;
        Subscription& operator=(Subscription&& other) noexcept;
        ~Subscription() { Reset(); }
        bool Active() const { return !handlers_.expired(); }
        void Reset();

    private:
        friend class Map;
        std::weak_ptr<Handlers> handlers_;
        int id_ = 0;
    };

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
    // True when a layer, hidden or not, holds a shape.
    bool HasShapes() const;

    void Refresh() { Changed(); }
    // Handlers run in the order they were registered.
    [[nodiscard]] Subscription OnChange(std::function<void()> handler);

private:
    void Changed();

    std::vector<std::shared_ptr<Layer>> layers_;
    std::shared_ptr<Handlers> handlers_;
};

}  // namespace map
