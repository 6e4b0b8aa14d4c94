#pragma once
#include <QObject>

namespace forms {

// Gives a control (or menu entry) its name, so tests find it with findChild, and returns it.
template <class C>
C* Named(C* control, const char* name) {
    control->setObjectName(name);
    return control;
}

}  // namespace forms
