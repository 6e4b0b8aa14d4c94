#pragma once
#include <QLabel>
#include <QWidget>

#include "platform/forms/FormRegistry.h"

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

// A closed window is deleted a moment later; from the close on, the next reference to the
// window loads a fresh one instead of handing out the closing one.
template <class W>
void ForgetClosedForm(QWidget* window) {
    QPointer<QWidget>& slot = forms::RegistrySlot(typeid(W));
    if (slot == window) slot = nullptr;
}

}  // namespace modCleaningForms
