#include "platform/forms/EnterKey.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>

#include "platform/forms/KeyRepeats.h"

namespace forms {
namespace {

bool IsEnter(const QKeyEvent& key) {
    const bool enter = key.key() == Qt::Key_Return || key.key() == Qt::Key_Enter;
    return enter && (key.modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
}

// The button that Enter presses here, or null where Qt presses it itself or it is no button.
QAbstractButton* PressedByEnter(QObject* receiver) {
    if (auto* push = qobject_cast<QPushButton*>(receiver)) return push->autoDefault() || push->isDefault() ? nullptr : push;
    return qobject_cast<QToolButton*>(receiver);
}

// Sees every key press and release of the application before its receiver, the focused control.
class EnterPressesButton : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* receiver, QEvent* event) override {
        const std::optional<KeyRepeats::Kind> press = repeats_.Press(*event, IsEnter);
        if (!press) return false;
        if (*press == KeyRepeats::Kind::Swallowed) return true;
        QAbstractButton* button = PressedByEnter(receiver);
        if (!button || !button->isEnabled()) return false;
        // A held key presses once; its repeats stop here rather than reach the window's default.
        if (*press == KeyRepeats::Kind::Pressed) {
            repeats_.Clicked();
            button->click();
        }
        return true;
    }

private:
    KeyRepeats repeats_;
};

}  // namespace

void InstallEnterKey() {
    static QPointer<EnterPressesButton> installed;
    if (installed || !qApp) return;
    installed = new EnterPressesButton(qApp);
    qApp->installEventFilter(installed);
}

}  // namespace forms
