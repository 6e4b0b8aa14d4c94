#pragma once
// Checks of a shown window's layout, for window tests.
#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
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

}  // namespace testsupport
