#pragma once
#include <QLabel>
#include <QWidget>

// Small window helpers of the cleaning tool's windows.
namespace modCleaningForms {

// The large bold title line at the top of the tool's windows.
inline QLabel* Banner(const char* text) {
    auto* banner = new QLabel(text);
    QFont font = banner->font();
    font.setBold(true);
    font.setPointSizeF(font.pointSizeF() * 1.5);
    banner->setFont(font);
    return banner;
}

}  // namespace modCleaningForms
