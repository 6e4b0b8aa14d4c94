#pragma once
#include <QPointer>
#include <QWidget>
#include <typeindex>
#include <utility>

namespace forms {

// The old runtime's window semantics: one instance per window class, created (and its load
// step run, in the constructor) on first reference without being shown. Closing a window
// deletes it, so the next reference loads a fresh one with empty controls.
QPointer<QWidget>& RegistrySlot(std::type_index type);
void UnloadAll();

// Watches a registered window so that, once it has been closed, the registry stops handing it
// out even though its deletion is still pending in the event queue.
void Register(QPointer<QWidget>& slot, QWidget* window);
// The slot's window, or null when it was closed (a closed window is then deleted later).
QWidget* Loaded(QPointer<QWidget>& slot);

// A window that is not loaded is made from the arguments; a loaded one is handed out as it is.
template <class W, class... Args>
W& Form(Args&&... args) {
    QPointer<QWidget>& slot = RegistrySlot(typeid(W));
    if (!Loaded(slot)) Register(slot, new W(std::forward<Args>(args)...));
    return *static_cast<W*>(slot.data());
}

template <class W>
bool IsLoaded() {
    return Loaded(RegistrySlot(typeid(W))) != nullptr;
}

template <class W>
void Unload() {
    QPointer<QWidget>& slot = RegistrySlot(typeid(W));
    delete slot.data();
    slot = nullptr;
}

// Unloads a window from one of its own handlers, without its close step: the next reference
// loads a fresh window, and this one is deleted once the handler has returned to the event loop.
// It counts as closed, so the program ends when it was the last visible window.
void UnloadLater(QWidget& window);

// Centres the window on its owner's frame, or on its screen when it has no owner.
void CentreWindow(QWidget& window, const QWidget* owner = nullptr);

// Shows a loaded window modelessly and brings it to the front (the old Show).
void ShowForm(QWidget& window);

}  // namespace forms
