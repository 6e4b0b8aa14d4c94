#pragma once
// Checks of a shown window's layout, for window tests.
#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QScrollArea>
#include <QWidget>
#include <string>
#include <vector>

namespace testsupport {

// The visible controls of the window whose caption is cut: a plain label, a button, a check or
// option box narrower than its text, a combo box narrower than its text needs.
inline std::vector<std::string> CutTexts(const QWidget& window) {
    std::vector<std::string> cut;
    for (const QWidget* w : window.findChildren<QWidget*>()) {
        if (!w->isVisibleTo(&window)) continue;
        int needed = 0;
        if (const auto* label = qobject_cast<const QLabel*>(w)) {
            if (label->wordWrap() || label->text().isEmpty() || Qt::mightBeRichText(label->text())) continue;
            needed = label->fontMetrics().horizontalAdvance(label->text());
        } else if (const auto* button = qobject_cast<const QAbstractButton*>(w)) {
            if (button->text().isEmpty()) continue;
            needed = button->fontMetrics().horizontalAdvance(button->text());
        } else if (const auto* combo = qobject_cast<const QComboBox*>(w)) {
            needed = combo->fontMetrics().horizontalAdvance(combo->currentText()) + 20;
        } else {
            continue;
        }
        if (w->width() < needed) cut.push_back(w->objectName().toStdString() + " (" + std::to_string(w->width()) +
                                               " < " + std::to_string(needed) + ")");
    }
    return cut;
}

// The window shown at its starting size, then at its smallest and at a larger size: the texts
// cut at each (none expected), and whether the window could change its size at all.
struct SizeCheck {
    std::vector<std::string> cutAtStart, cutSmallest, cutLarger;
    bool resizable = false;
};
inline SizeCheck CheckSizes(QWidget& window) {
    SizeCheck check;
    window.show();
    QApplication::processEvents();
    check.cutAtStart = CutTexts(window);
    const QSize start = window.size();
    window.resize(1, 1);
    QApplication::processEvents();
    check.cutSmallest = CutTexts(window);
    window.resize(start + QSize(300, 200));
    QApplication::processEvents();
    check.cutLarger = CutTexts(window);
    check.resizable = window.size() == start + QSize(300, 200);
    return check;
}

// The window shown on its screen: whether it lies within the screen's available area, and the
// visible controls (buttons, boxes, lists) that cannot be brought into view: each is scrolled to in
// the scroll areas that hold it, and must then lie within the window.
struct ScreenCheck {
    bool onTheScreen = false;
    std::vector<std::string> unreachable;
};
inline ScreenCheck CheckScreen(QWidget& window) {
    QApplication::processEvents();
    ScreenCheck check;
    const QRect screen = window.screen()->availableGeometry();
    check.onTheScreen = window.frameGeometry().width() <= screen.width() &&
                        window.frameGeometry().height() <= screen.height();
    for (QWidget* control : window.findChildren<QWidget*>()) {
        const bool kind = qobject_cast<QAbstractButton*>(control) || qobject_cast<QLineEdit*>(control) ||
                          qobject_cast<QComboBox*>(control) || qobject_cast<QAbstractItemView*>(control);
        if (!kind || !control->isVisibleTo(&window) || qobject_cast<QComboBox*>(control->parentWidget())) continue;
        for (QWidget* up = control->parentWidget(); up && up != &window; up = up->parentWidget())
            if (auto* scroller = qobject_cast<QScrollArea*>(up); scroller && scroller->widget()) {
                // The whole control, not only a text box's cursor as ensureWidgetVisible takes it.
                const QPoint centre = control->mapTo(scroller->widget(), control->rect().center());
                scroller->ensureVisible(centre.x(), centre.y(), control->width() / 2 + 1, control->height() / 2 + 1);
            }
        QApplication::processEvents();
        const QRect at(control->mapTo(&window, QPoint(0, 0)), control->size());
        if (!window.rect().contains(at)) check.unreachable.push_back(control->objectName().toStdString());
    }
    return check;
}

}  // namespace testsupport
