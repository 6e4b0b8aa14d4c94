#include "platform/forms/ScreenFit.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QScrollArea>
#include <QVariant>
#include <QWidget>

namespace forms {
namespace {

class Scroller : public QScrollArea {
public:
    QSize sizeHint() const override {
        if (!widget()) return QScrollArea::sizeHint();
        const QSize body =
            widget()->sizeHint().expandedTo(widget()->minimumSizeHint()).expandedTo(widget()->minimumSize());
        const int frame = 2 * frameWidth();
        return body + QSize(frame, frame);
    }
};

constexpr const char* kFittedProperty = "formsFittedToScreen";

// What a window may take of its screen. Before the window system has framed the window, its frame
// is taken as a title bar and thin borders.
QSize Room(const QWidget& window) {
    const QScreen* screen = window.screen() ? window.screen() : QGuiApplication::primaryScreen();
    if (!screen) return QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    QSize frame = window.frameGeometry().size() - window.geometry().size();
    if (frame.isEmpty()) frame = QSize(16, 48);
    return screen->availableGeometry().size() - frame;
}

void Fit(QWidget& window) {
    const bool fixed = window.minimumSize() == window.maximumSize();
    const bool first = !window.property(kFittedProperty).toBool();
    window.setProperty(kFittedProperty, true);
    const QSize wanted = first && !fixed ? window.sizeHint() : window.size();
    const QSize size = wanted.boundedTo(Room(window));
    if (fixed)
        window.setFixedSize(size);
    else if (size != window.size())
        window.resize(size);
}

class ScreenFit : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show && !event->spontaneous()) Fit(static_cast<QWidget&>(*watched));
        return false;
    }
};

}  // namespace

QScrollArea* ScreenScroller(QWidget* body) {
    auto* scroller = new Scroller;
    scroller->setFrameShape(QFrame::NoFrame);
    // The controls take the focus, not the area: it scrolls to whichever has it.
    scroller->setFocusPolicy(Qt::NoFocus);
    scroller->setWidgetResizable(true);
    scroller->setWidget(body);
    return scroller;
}

void FitToScreen(QWidget& window) { window.installEventFilter(new ScreenFit(&window)); }

}  // namespace forms
