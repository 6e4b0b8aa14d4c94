#include "platform/forms/FormRegistry.h"

#include <unordered_map>
#include <vector>

namespace forms {
namespace {

std::unordered_map<std::type_index, QPointer<QWidget>>& registry() {
    static std::unordered_map<std::type_index, QPointer<QWidget>> s;
    return s;
}

}  // namespace

QPointer<QWidget>& RegistrySlot(std::type_index type) { return registry()[type]; }

void UnloadAll() {
    // Deleting one window may unload others from its close handler, so collect them first.
    std::vector<QPointer<QWidget>> loaded;
    for (auto& [type, window] : registry()) loaded.push_back(window);
    for (QPointer<QWidget>& window : loaded) delete window.data();
    registry().clear();
}

void ShowForm(QWidget& window) {
    window.show();
    window.raise();
    window.activateWindow();
}

}  // namespace forms
