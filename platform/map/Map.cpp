/*
 * Keeps the layers in drawing order and tells registered handlers after each add, removal or
 * clearing. The handler list sits behind a shared pointer of its own: the map owns it,
 * subscriptions hold it weakly, so a subscription can end itself while the map lives and can tell
 * when it is gone. Changed() walks that list by id, which lets handlers alter it during the walk.
 */
#include "platform/map/Map.h"

#include <algorithm>
#include <utility>

namespace map {

struct Map::Handlers {
    // Ids start at 1, so the 0 of an empty or moved-from subscription matches no entry.
    int nextId = 1;
    std::vector<std::pair<int, std::function<void()>>> list;
};

Map::Map() : handlers_(std::make_shared<Handlers>()) {}

Map::~Map() = default;

Map::Subscription::Subscription(Subscription&& other) noexcept
    : handlers_(std::move(other.handlers_)), id_(std::exchange(other.id_, 0)) {}

Map::Subscription& Map::Subscription::operator=(Subscription&& other) noexcept {
    // Without this test a self-assignment would end its own registration in Reset().
    if (this != &other) {
        Reset();
        handlers_ = std::move(other.handlers_);
        id_ = std::exchange(other.id_, 0);
    }
    return *this;
}

void Map::Subscription::Reset() {
    if (auto handlers = handlers_.lock())
        std::erase_if(handlers->list, [&](const auto& entry) { return entry.first == id_; });
    handlers_.reset();
    id_ = 0;
}

Map::Subscription Map::OnChange(std::function<void()> handler) {
    Subscription subscription;
    subscription.id_ = handlers_->nextId++;
    subscription.handlers_ = handlers_;
    handlers_->list.emplace_back(subscription.id_, std::move(handler));
    return subscription;
}

// A handler may register or end subscriptions while it runs: one ended meanwhile is not
// called, one registered meanwhile waits for the next change.
void Map::Changed() {
    // This second owner keeps the list alive if a handler destroys the map.
    const auto handlers = handlers_;
    std::vector<int> ids;
    for (const auto& entry : handlers->list) ids.push_back(entry.first);
    for (int id : ids) {
        const auto it = std::find_if(handlers->list.begin(), handlers->list.end(),
                                     [&](const auto& entry) { return entry.first == id; });
        if (it == handlers->list.end()) continue;
        // A copy is run, because a handler that ends its own subscription erases the stored
        // function, and one that registers another may move the list's storage.
        const auto handler = it->second;
        handler();
    }
}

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
        // A layer without shapes reports zeros, which would stretch the union to the origin:
        // shapes at x 500..600 would give 0..600.
        if (!layer->HasShapes()) continue;
        const Bounds b = layer->Extent().Extent();
        all = any ? Join(all, b) : b;
        any = true;
    }
    return Rectangle(all);
}

bool Map::HasShapes() const {
    return std::any_of(layers_.begin(), layers_.end(), [](const auto& layer) { return layer->HasShapes(); });
}

}  // namespace map

