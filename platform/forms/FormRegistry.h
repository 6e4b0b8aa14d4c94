#pragma once
#include <QPointer>
#include <QWidget>
#include <typeindex>

namespace forms {

// The old runtime's window semantics: one instance per window class, created (and its load
// step run, in the constructor) on first reference without being shown. Closing a window
// deletes it, so the next reference loads a fresh one with empty controls.
QPointer<QWidget>& RegistrySlot(std::type_index type);
void UnloadAll();

template <class W>
W& Form() {
    QPointer<QWidget>& slot = RegistrySlot(typeid(W));
    if (!slot) {
        W* window = new W();
        window->setAttribute(Qt::WA_DeleteOnClose, true);
        slot = window;
    }
    return *static_cast<W*>(slot.data());
}

template <class W>
bool IsLoaded() {
    return !RegistrySlot(typeid(W)).isNull();
}

template <class W>
void Unload() {
    QPointer<QWidget>& slot = RegistrySlot(typeid(W));
    delete slot.data();
    slot = nullptr;
}

// Shows a loaded window modelessly and brings it to the front (the old Show).
void ShowForm(QWidget& window);

}  // namespace forms
