/*
 * Routes a plain Escape press to the button a window has named, through one event filter on the
 * application. Naming a button stores it as a property of the window and makes sure the filter is
 * installed; the filter then finds the receiver's window and reads the property back.
 */
#include "platform/forms/EscapeKey.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QVariant>

#include "platform/forms/KeyRepeats.h"

namespace forms {
namespace {

constexpr const char* kEscapeButtonProperty = "formsEscapeButton";

bool IsEscape(const QKeyEvent& key) {
    return key.key() == Qt::Key_Escape && key.modifiers() == Qt::NoModifier;
}

// The Escape button the receiver's window named, or null when it named none.
QAbstractButton* EscapeButtonOf(QObject* receiver) {
    // Qt also sends key events to objects that are not widgets, such as the native window; those
    // pass through untouched.
    auto* widget = qobject_cast<QWidget*>(receiver);
    if (!widget) return nullptr;
    QWidget* window = widget->window();
    QAbstractButton* button = window->property(kEscapeButtonProperty).value<QPointer<QAbstractButton>>();
    // A button deleted since reads as null, and one moved to another window no longer counts.
    return button && button->window() == window ? button : nullptr;
}

// Sees every key press and release of the application before its receiver, the focused control.
class EscapeClicksButton : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* receiver, QEvent* event) override {
        const std::optional<KeyRepeats::Kind> press = repeats_.Press(*event, IsEscape);
        if (!press) return false;
        if (*press == KeyRepeats::Kind::Swallowed) return true;
        QAbstractButton* button = EscapeButtonOf(receiver);
        if (!button) return false;
        if (*press == KeyRepeats::Kind::Pressed && button->isEnabled() && button->isVisible()) {
            repeats_.Clicked();
            button->click();
        }
        return true;
    }

private:
    KeyRepeats repeats_;
};

void InstallEscapeKey() {
    static QPointer<EscapeClicksButton> installed;
    // With no application yet nothing is installed, and a later call tries again.
    if (installed || !qApp) return;
    installed = new EscapeClicksButton(qApp);
    qApp->installEventFilter(installed);
}

}  // namespace

void SetEscapeButton(QWidget& window, QAbstractButton& button) {
    InstallEscapeKey();
    window.setProperty(kEscapeButtonProperty, QVariant::fromValue(QPointer<QAbstractButton>(&button)));
}

}  // namespace forms
