#pragma once
#include <QObject>
#include <initializer_list>

class QWidget;

namespace forms {

// Gives a control (or menu entry) its name, so tests find it with findChild, and returns it.
template <class C>
C* Named(C* control, const char* name) {
    control->setObjectName(name);
    return control;
}

// Names what has the focus whenever the window opens: the first of the controls that is then
// visible and enabled (the first box a person fills, else the default button). A text box opens
// with its text selected, so that typing replaces it. With none of them able to, Qt's choice
// stays. A second call replaces the first.
void SetFirstFocus(QWidget& window, std::initializer_list<QWidget*> controls);

}  // namespace forms
