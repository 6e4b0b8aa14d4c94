/*
 * Checks which control has the keyboard focus when a dialog opens, with and without a list given
 * to forms::SetFirstFocus. Each test builds a fresh BoxesDialog, names its candidates before the
 * dialog is shown, and reads the focus back from the application. The table covers the choice
 * among candidates; the two tests after it cover the text selection and a second opening.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <memory>
#include <string>
#include <vector>

#include "TestSupport.h"

namespace {

// A dialog as the programs make theirs: its buttons made before the boxes above them, OK the
// default. "First" holds a text, "Second" is empty.
struct BoxesDialog {
    BoxesDialog() : dialog(std::make_unique<QDialog>()) {
        ok = forms::Named(new QPushButton("OK", dialog.get()), "OK");
        cancel = forms::Named(new QPushButton("Cancel", dialog.get()), "Cancel");
        first = forms::Named(new QLineEdit("North", dialog.get()), "First");
        second = forms::Named(new QLineEdit(dialog.get()), "Second");
        ok->setDefault(true);
        auto* layout = new QVBoxLayout(dialog.get());
        // The element type is spelled out because line edits and buttons have no common type to
        // deduce. The order on screen is boxes first, unlike the order of creation.
        for (QWidget* control : std::initializer_list<QWidget*>{first, second, ok, cancel}) layout->addWidget(control);
    }

    // The name of the control with the focus once the dialog is shown and its showing handled.
    std::string Open() {
        dialog->show();
        // Events posted by the showing are handled here, so a focus change that waits in the queue
        // counts too. Without any focus the result is an empty string, which matches none of the
        // expected names.
        QApplication::processEvents();
        const QWidget* focus = QApplication::focusWidget();
        return focus ? focus->objectName().toStdString() : std::string();
    }

    std::unique_ptr<QDialog> dialog;
    QPushButton *ok, *cancel;
    QLineEdit *first, *second;
};

TEST(FirstFocus, TheFirstNamedControlThatCanTakeTheFocusHasItAtOpening) {
    struct Case {
        const char* name;
        void (*prepare)(BoxesDialog&);
        const char* focus;
    };
    // The entries are plain function pointers, so their lambdas capture nothing and reach the
    // controls through the argument.
    const Case cases[] = {
        {"not named: Qt gives the default button, made first", [](BoxesDialog&) {}, "OK"},
        {"the first box", [](BoxesDialog& d) { forms::SetFirstFocus(*d.dialog, {d.first, d.ok}); }, "First"},
        {"the first disabled",
         [](BoxesDialog& d) {
             d.first->setEnabled(false);
             forms::SetFirstFocus(*d.dialog, {d.first, d.second});
         },
         "Second"},
        {"the first hidden",
         [](BoxesDialog& d) {
             // An explicit hide outlasts the showing of the dialog, so the box is still hidden
             // when the focus is given.
             d.first->hide();
             forms::SetFirstFocus(*d.dialog, {d.first, d.second});
         },
         "Second"},
        {"none able: Qt's choice stays",
         [](BoxesDialog& d) {
             d.second->setEnabled(false);
             forms::SetFirstFocus(*d.dialog, {d.second});
         },
         "OK"},
        {"a second naming replaces the first",
         [](BoxesDialog& d) {
             forms::SetFirstFocus(*d.dialog, {d.first});
             forms::SetFirstFocus(*d.dialog, {d.second});
         },
         "Second"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BoxesDialog d;
        c.prepare(d);
        EXPECT_EQ(d.Open(), c.focus);
    }
}

TEST(FirstFocus, ATextBoxOpensWithItsTextSelectedSoTypingReplacesIt) {
    BoxesDialog d;
    forms::SetFirstFocus(*d.dialog, {d.first});
    ASSERT_EQ(d.Open(), "First");
    EXPECT_EQ(d.first->selectedText(), "North");
}

TEST(FirstFocus, EveryOpeningGivesTheFocusAgain) {
    BoxesDialog d;
    forms::SetFirstFocus(*d.dialog, {d.first});
    ASSERT_EQ(d.Open(), "First");
    // The focus is moved away first; otherwise the last check would pass on the focus left from
    // the first opening.
    d.second->setFocus();
    d.dialog->hide();
    d.dialog->show();
    // QApplication::focusWidget reports only the active window's focus, so the dialog is made
    // active again before the check.
    QApplication::setActiveWindow(d.dialog.get());
    EXPECT_EQ(QApplication::focusWidget(), d.first);
}

}  // namespace

