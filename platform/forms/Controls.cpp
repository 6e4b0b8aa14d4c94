#include "platform/forms/Controls.h"

#include <QEvent>
#include <QLineEdit>
#include <QPointer>
#include <QWidget>
#include <vector>

namespace forms {
namespace {

constexpr const char* kFirstFocusName = "formsFirstFocus";

// Gives the focus at every opening of the window it watches; a restore of the minimised window
// shows it again without opening it.
class FirstFocus : public QObject {
public:
    FirstFocus(QWidget& window, std::initializer_list<QWidget*> controls)
        : QObject(&window), window_(window), controls_(controls.begin(), controls.end()) {
        setObjectName(kFirstFocusName);
        window.installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == &window_ && event->type() == QEvent::Show && !event->spontaneous()) Give();
        return false;
    }

private:
    // Before the window is active the control becomes the window's focus, which it takes on
    // activation.
    void Give() {
        for (const QPointer<QWidget>& control : controls_) {
            if (!control || !control->isEnabled() || !control->isVisibleTo(&window_) ||
                !(control->focusPolicy() & Qt::TabFocus))
                continue;
            control->setFocus(Qt::ActiveWindowFocusReason);
            if (auto* box = qobject_cast<QLineEdit*>(control.data())) box->selectAll();
            return;
        }
    }

    QWidget& window_;
    std::vector<QPointer<QWidget>> controls_;
};

}  // namespace

void SetFirstFocus(QWidget& window, std::initializer_list<QWidget*> controls) {
    delete window.findChild<QObject*>(kFirstFocusName, Qt::FindDirectChildrenOnly);
    new FirstFocus(window, controls);
}

}  // namespace forms
