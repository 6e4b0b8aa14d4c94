/*
 * Sends Enter to focused controls in plain windows, dialogs and real message boxes, and compares
 * the recorded presses with the expected list. ButtonsWindow builds the controls and logs each
 * click in order, so a double press shows up as well as an absent one. The later tests hold the
 * key down, and let a press open a question box, to see that repeats of one press neither press
 * again nor answer. Code that has to act on an open box is queued before the box is asked for,
 * since MsgBox returns only after the answer.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QMetaObject>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>
#include <memory>

#include "TestSupport.h"

namespace {

enum class Kind { Window, Dialog };

// A window (or dialog) with a button of every kind and a text box: "Push" a plain push button
// (auto-default in a dialog), "Quiet" one that is never auto-default, "Default" the default
// button, "Tool" a focusable tool button, "Check" and "Option" a check and an option box. Each
// button records its presses.
struct ButtonsWindow {
    explicit ButtonsWindow(Kind kind) : window(kind == Kind::Dialog ? new QDialog : new QWidget) {
        // The layout has to exist before the first Add. Adding a control to it also hands the
        // control to the window, which then owns it and can find it by name.
        layout = new QVBoxLayout(window.get());
        Add(new QPushButton("Push"), "Push");
        auto* quiet = new QPushButton("Quiet");
        quiet->setAutoDefault(false);
        Add(quiet, "Quiet");
        auto* byDefault = new QPushButton("Default");
        byDefault->setDefault(true);
        Add(byDefault, "Default");
        auto* tool = new QToolButton;
        tool->setText("Tool");
        tool->setFocusPolicy(Qt::StrongFocus);
        Add(tool, "Tool");
        Add(new QCheckBox("Check"), "Check");
        Add(new QRadioButton("Option"), "Option");
        layout->addWidget(forms::Named(new QLineEdit, "Text"));
    }

    void Add(QAbstractButton* button, const char* name) {
        button->setObjectName(name);
        layout->addWidget(button);
        // The handler keeps this and the name pointer, not copies. The struct must therefore stay
        // where it was built, and the name must be a literal or live as long.
        QObject::connect(button, &QAbstractButton::clicked, [this, name] { pressed.push_back(name); });
    }

    // Shows the window active with the control focused, as a person who tabbed to it has it.
    QWidget* Focus(const char* name) {
        window->show();
        // Without an active window QApplication::focusWidget is null, however the focus was set.
        QApplication::setActiveWindow(window.get());
        auto* control = window->findChild<QWidget*>(name);
        control->setFocus(Qt::TabFocusReason);
        // What really has the focus is returned, not the control asked for, so that callers can
        // check that the two agree.
        return QApplication::focusWidget();
    }

    std::unique_ptr<QWidget> window;
    QVBoxLayout* layout = nullptr;
    std::vector<std::string> pressed;
};

TEST(EnterKey, PressesTheFocusedButtonOnceAndLeavesBoxesToTheWindow) {
    struct Case {
        const char* name;
        Kind kind;
        const char* focus;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        std::vector<std::string> pressed;
    };
    const Qt::KeyboardModifiers none = Qt::NoModifier;
    // Keypad Enter counts as plain Enter although it carries a modifier, while Ctrl and Shift make
    // it press nothing. Boxes differ by kind: in a window Enter on them does nothing, in a dialog
    // it reaches the default button, so "Check" expects {} in one and {"Default"} in the other.
    const Case cases[] = {
        {"window, push button", Kind::Window, "Push", Qt::Key_Return, none, {"Push"}},
        {"window, push button, keypad Enter", Kind::Window, "Push", Qt::Key_Enter, Qt::KeypadModifier, {"Push"}},
        {"window, push button never auto-default", Kind::Window, "Quiet", Qt::Key_Return, none, {"Quiet"}},
        {"window, default button (Qt presses it)", Kind::Window, "Default", Qt::Key_Return, none, {"Default"}},
        {"window, tool button", Kind::Window, "Tool", Qt::Key_Return, none, {"Tool"}},
        {"window, check box", Kind::Window, "Check", Qt::Key_Return, none, {}},
        {"window, option box", Kind::Window, "Option", Qt::Key_Return, none, {}},
        {"window, text box", Kind::Window, "Text", Qt::Key_Return, none, {}},
        {"window, Ctrl+Enter", Kind::Window, "Push", Qt::Key_Return, Qt::ControlModifier, {}},
        {"window, Shift+Enter", Kind::Window, "Tool", Qt::Key_Return, Qt::ShiftModifier, {}},
        {"dialog, auto-default button (Qt presses it)", Kind::Dialog, "Push", Qt::Key_Return, none, {"Push"}},
        {"dialog, auto-default button, keypad Enter", Kind::Dialog, "Push", Qt::Key_Enter, Qt::KeypadModifier, {"Push"}},
        {"dialog, button never auto-default", Kind::Dialog, "Quiet", Qt::Key_Return, none, {"Quiet"}},
        {"dialog, default button", Kind::Dialog, "Default", Qt::Key_Return, none, {"Default"}},
        {"dialog, tool button", Kind::Dialog, "Tool", Qt::Key_Return, none, {"Tool"}},
        {"dialog, check box", Kind::Dialog, "Check", Qt::Key_Return, none, {"Default"}},
        {"dialog, option box", Kind::Dialog, "Option", Qt::Key_Enter, Qt::KeypadModifier, {"Default"}},
        {"dialog, text box", Kind::Dialog, "Text", Qt::Key_Return, none, {"Default"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ButtonsWindow buttons(c.kind);
        QWidget* focused = buttons.Focus(c.focus);
        ASSERT_NE(focused, nullptr);
        ASSERT_EQ(focused->objectName(), c.focus);
        QTest::keyClick(focused, c.key, c.modifiers);
        // The whole list is compared, so a button pressed both by Qt and by the forms code would
        // give two entries and fail.
        EXPECT_EQ(buttons.pressed, c.pressed);
        // Enter must not tick a box, even where it goes on to press the default button.
        EXPECT_FALSE(buttons.window->findChild<QCheckBox*>("Check")->isChecked());
        EXPECT_FALSE(buttons.window->findChild<QRadioButton*>("Option")->isChecked());
    }
}

TEST(EnterKey, AHeldKeyPressesOnceAndItsRepeatsReachNoOtherButton) {
    for (Kind kind : {Kind::Window, Kind::Dialog}) {
        for (bool flagged : {true, false}) {
            SCOPED_TRACE(kind == Kind::Window ? "window" : "dialog");
            SCOPED_TRACE(flagged ? "repeats flagged" : "repeats as X11 sends them");
            ButtonsWindow buttons(kind);
            // "Quiet" is not the default button, so in a dialog a repeat that slipped through to
            // Qt's own handling would appear as "Default" in the list.
            QWidget* focused = buttons.Focus("Quiet");
            testsupport::HoldKey(focused, Qt::Key_Return, flagged);
            EXPECT_EQ(buttons.pressed, std::vector<std::string>{"Quiet"});
            testsupport::PressKey(focused, Qt::Key_Return);
            // The extra parentheses keep the comma inside the braces from splitting the macro's
            // arguments.
            EXPECT_EQ(buttons.pressed, (std::vector<std::string>{"Quiet", "Quiet"})) << "pressed anew";
        }
    }
}

TEST(EnterKey, TheRepeatsOfTheKeyThatAskedDoNotAnswerTheQuestion) {
    // While this object lives, MsgBox opens a real QMessageBox that the queued code below can find
    // as the active modal widget.
    testsupport::RealMessageBoxes real;
    for (bool flagged : {true, false}) {
        SCOPED_TRACE(flagged ? "repeats flagged" : "repeats as X11 sends them");
        ButtonsWindow buttons(Kind::Window);
        std::vector<forms::Answer> answers;
        bool askedThroughRepeats = false;
        auto ask = [&] { answers.push_back(forms::MsgBox("Do you want to close the window?", forms::Buttons::YesNo)); };
        auto* quiet = buttons.window->findChild<QPushButton*>("Quiet");
        // The click was already connected to the recorder by Add, so "Quiet" is logged before the
        // question opens.
        QMetaObject::Connection asking = QObject::connect(quiet, &QPushButton::clicked, ask);
        // This is queued before the key is pressed and runs inside the box's own event loop. The
        // press further down does not return until the box has been answered.
        QMetaObject::invokeMethod(qApp, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            QApplication::setActiveWindow(box);
            QWidget* focused = box->focusWidget();
            for (int i = 0; i < 3; ++i) testsupport::RepeatKey(focused, Qt::Key_Return, flagged);
            // Taken after three repeats and before the release: true means that the repeats left
            // the question open.
            askedThroughRepeats = box->isVisible();
            testsupport::ReleaseKey(focused, Qt::Key_Return);
            // After the release a press is a new one and should answer. It is skipped if the
            // repeats closed the box, as there is then nothing left to answer.
            if (askedThroughRepeats) testsupport::PressKey(focused, Qt::Key_Return);
            // A box still open at this point would keep MsgBox waiting for good. Ending it with
            // Ignore turns a hang into a failed comparison.
            if (box->isVisible()) box->done(QMessageBox::Ignore);
        }, Qt::QueuedConnection);
        QWidget* focused = buttons.Focus("Quiet");
        testsupport::PressKey(focused, Qt::Key_Return);
        EXPECT_TRUE(askedThroughRepeats);
        EXPECT_EQ(answers, std::vector<forms::Answer>{forms::Answer::Yes}) << "a fresh press answers";
        // Held on, the key that answered the box presses nothing in the window under it.
        QObject::disconnect(asking);
        // With the asking disconnected, a repeat that got through would only add a second "Quiet"
        // to the list instead of opening a box that nobody answers.
        for (int i = 0; i < 3; ++i) testsupport::RepeatKey(focused, Qt::Key_Return, flagged);
        EXPECT_EQ(buttons.pressed, std::vector<std::string>{"Quiet"});
    }
}

TEST(EnterKey, PressesTheFocusedButtonOfARealMessageBoxOnce) {
    testsupport::RealMessageBoxes real;
    for (QMessageBox::StandardButton focus : {QMessageBox::Ok, QMessageBox::Cancel}) {
        SCOPED_TRACE(focus == QMessageBox::Ok ? "OK" : "Cancel");
        int clicks = 0;
        QMetaObject::invokeMethod(qApp, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            // The box's own signal is counted, because the right answer alone would not show that
            // the button was clicked twice.
            QObject::connect(box, &QMessageBox::buttonClicked, [&] { ++clicks; });
            QApplication::setActiveWindow(box);
            // The focus is put on each button in turn, so the answer has to follow the focus and
            // not one fixed button.
            box->button(focus)->setFocus(Qt::TabFocusReason);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            // Rejecting a box that ignored the key lets MsgBox return; clicks then differs from 1
            // and the test fails.
            if (box->isVisible()) box->reject();
        }, Qt::QueuedConnection);
        const forms::Answer answer = forms::MsgBox("Overwrite the file?", forms::Buttons::OKCancel);
        EXPECT_EQ(answer, focus == QMessageBox::Ok ? forms::Answer::OK : forms::Answer::Cancel);
        EXPECT_EQ(clicks, 1);
    }
}

}  // namespace
