#include "platform/forms/FormRegistry.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QVariant>
#include <unordered_map>
#include <vector>

namespace forms {
namespace {

std::unordered_map<std::type_index, QPointer<QWidget>>& registry() {
    static std::unordered_map<std::type_index, QPointer<QWidget>> s;
    return s;
}

constexpr const char* kClosedProperty = "formsClosed";
constexpr const char* kUnloadingProperty = "formsUnloading";

// Marks a window closed when a close reaches it and it ends hidden; a later show clears the mark.
// A window being unloaded closes without its own close step.
class CloseWatcher : public QObject {
public:
    bool eventFilter(QObject* object, QEvent* event) override {
        if (event->type() == QEvent::Close) object->setProperty(kClosedProperty, true);
        if (event->type() == QEvent::Close && object->property(kUnloadingProperty).toBool()) {
            event->accept();
            return true;
        }
        if (event->type() == QEvent::Show) object->setProperty(kClosedProperty, false);
        return false;
    }
};

CloseWatcher& closeWatcher() {
    static CloseWatcher watcher;
    return watcher;
}

}  // namespace

void Register(QPointer<QWidget>& slot, QWidget* window) {
    window->setAttribute(Qt::WA_DeleteOnClose, true);
    window->installEventFilter(&closeWatcher());
    slot = window;
}

QWidget* Loaded(QPointer<QWidget>& slot) {
    QWidget* window = slot.data();
    if (window && window->isHidden() && window->property(kClosedProperty).toBool()) {
        // Deleted later, never here: the closed window may be running the handler that asks.
        window->deleteLater();
        slot = nullptr;
    }
    return slot.data();
}

QPointer<QWidget>& RegistrySlot(std::type_index type) { return registry()[type]; }

void UnloadAll() {
    // Deleting one window may unload others from its close handler, so collect them first.
    std::vector<QPointer<QWidget>> loaded;
    for (auto& [type, window] : registry()) loaded.push_back(window);
    for (QPointer<QWidget>& window : loaded) delete window.data();
    registry().clear();
}

void UnloadLater(QWidget& window) {
    for (auto& [type, slot] : registry())
        if (slot == &window) slot = nullptr;
    // A close, not a hide: only a close lets the program end when this was its last window.
    window.setProperty(kUnloadingProperty, true);
    window.installEventFilter(&closeWatcher());
    window.close();
    window.deleteLater();
}

void CentreWindow(QWidget& window, const QWidget* owner) {
    QRect area;
    if (owner && owner->isVisible()) {
        area = owner->frameGeometry();
    } else {
        QScreen* screen = window.screen() ? window.screen() : QGuiApplication::primaryScreen();
        if (!screen) return;
        area = screen->geometry();
    }
    const QRect frame = window.frameGeometry();
    window.move(area.x() + (area.width() - frame.width()) / 2, area.y() + (area.height() - frame.height()) / 2);
}

void ShowForm(QWidget& window) {
    window.show();
    window.raise();
    window.activateWindow();
}

}  // namespace forms
