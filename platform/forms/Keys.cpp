#include "platform/forms/Keys.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QVariant>

#include "platform/forms/KeyRepeats.h"

namespace forms {
namespace {

constexpr const char* kEscapeButtonProperty = "formsEscapeButton";

bool IsEnter(const QKeyEvent& key) {
    const bool enter = key.key() == Qt::Key_Return || key.key() == Qt::Key_Enter;
    return enter && (key.modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
}

bool IsEscape(const QKeyEvent& key) { return key.key() == Qt::Key_Escape && key.modifiers() == Qt::NoModifier; }

bool IsEnterOrEscape(const QKeyEvent& key) { return IsEnter(key) || IsEscape(key); }

// The button that Enter presses here, or null where Qt presses it itself or it is no button.
QAbstractButton* PressedByEnter(QObject* receiver) {
    if (auto* push = qobject_cast<QPushButton*>(receiver)) return push->autoDefault() || push->isDefault() ? nullptr : push;
    return qobject_cast<QToolButton*>(receiver);
}

// The Escape button the receiver's window named, or null when it named none.
QAbstractButton* EscapeButtonOf(QObject* receiver) {
    auto* widget = qobject_cast<QWidget*>(receiver);
    if (!widget) return nullptr;
    QWidget* window = widget->window();
    QAbstractButton* button = window->property(kEscapeButtonProperty).value<QPointer<QAbstractButton>>();
    return button && button->window() == window ? button : nullptr;
}

// Enter, then Escape, pressed on the receiver: true where the key stops here, false where it goes
// on to the receiver.
bool PressEnter(QObject* receiver) {
    QAbstractButton* button = PressedByEnter(receiver);
    if (!button || !button->isEnabled()) return false;
    button->click();
    return true;
}

bool PressEscape(QObject* receiver) {
    QAbstractButton* button = EscapeButtonOf(receiver);
    if (!button) return false;
    if (button->isEnabled() && button->isVisible()) button->click();
    return true;
}

// Sees every key press and release of the application before its receiver. The repeats are
// told apart for the whole application rather than for a window, so that they stop in whatever
// window the press left on top.
class KeyFilter : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* receiver, QEvent* event) override {
        const std::optional<KeyRepeats::Kind> press = repeats_.Press(*event, IsEnterOrEscape);
        if (!press) return false;
        // A held key acts on its press alone.
        if (*press == KeyRepeats::Kind::Repeat) return true;
        return IsEnter(static_cast<const QKeyEvent&>(*event)) ? PressEnter(receiver) : PressEscape(receiver);
    }

private:
    KeyRepeats repeats_;
};

}  // namespace

void InstallKeys() {
    static QPointer<KeyFilter> installed;
    if (installed || !qApp) return;
    installed = new KeyFilter(qApp);
    qApp->installEventFilter(installed);
}

void SetEscapeButton(QWidget& window, QAbstractButton& button) {
    window.setProperty(kEscapeButtonProperty, QVariant::fromValue(QPointer<QAbstractButton>(&button)));
}

}  // namespace forms
