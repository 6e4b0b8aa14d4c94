/*
 * Sends Escape to windows, dialogs and message boxes and checks that it clicks the button named
 * with forms::SetEscapeButton, once per press. CancelWindow logs button clicks and, for a dialog,
 * counts rejections, since QDialog rejects on Escape by itself and the two must not both happen.
 * WhenBoxShown queues the code that acts on a question box; it has to be called before the box is
 * opened, because MsgBox blocks until it is answered.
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
#include <QTest>
#include <QVBoxLayout>
#include <functional>
#include <memory>

#include "TestSupport.h"

namespace {

enum class Kind { Window, Dialog };

// A window (or dialog) with a Cancel button, another push button "Push", a check box and a text
// box. Each button records its presses; Cancel does what `cancel` does besides.
struct CancelWindow {
    CancelWindow(Kind kind, bool named) : window(kind == Kind::Dialog ? new QDialog : new QWidget) {
        auto* layout = new QVBoxLayout(window.get());
        for (const char* name : {"Push", "Cancel"}) {
            auto* button = forms::Named(new QPushButton(name), name);
            layout->addWidget(button);
            QObject::connect(button, &QPushButton::clicked, [this, name] {
                // The press is logged before cancel runs, so it is in the list even while cancel
                // is waiting on a question box.
                pressed.push_back(name);
                // The name is compared as text, not as a pointer. An empty cancel is skipped,
                // since calling an empty std::function throws.
                if (std::string(name) == "Cancel" && cancel) cancel();
            });
        }
        layout->addWidget(forms::Named(new QCheckBox("Check"), "Check"));
        layout->addWidget(forms::Named(new QLineEdit, "Text"));
        // A plain window has no rejected signal, so its count stays 0.
        if (auto* dialog = qobject_cast<QDialog*>(window.get()))
            QObject::connect(dialog, &QDialog::rejected, [this] { ++rejected; });
        // Naming comes last because Cancel looks the button up among the window's children, and
        // the layout has made it one by then.
        if (named) forms::SetEscapeButton(*window, *Cancel());
    }

    QPushButton* Cancel() { return window->findChild<QPushButton*>("Cancel"); }

    // Shows the window active with the control focused, as a person who tabbed to it has it.
    QWidget* Focus(const char* name) {
        window->show();
        QApplication::setActiveWindow(window.get());
        window->findChild<QWidget*>(name)->setFocus(Qt::TabFocusReason);
        return QApplication::focusWidget();
    }

    std::unique_ptr<QWidget> window;
    std::function<void()> cancel;
    std::vector<std::string> pressed;
    int rejected = 0;
};

TEST(EscapeKey, ClicksTheNamedButtonFromAnyControlAndNothingElse) {
    enum class State { Enabled, Disabled, Hidden };
    struct Case {
        const char* name;
        Kind kind;
        bool named;
        const char* focus;
        State cancel;
        Qt::KeyboardModifiers modifiers;
        std::vector<std::string> pressed;
        int rejected;
    };
    const Qt::KeyboardModifiers none = Qt::NoModifier;
    const State on = State::Enabled;
    const std::vector<std::string> cancel{"Cancel"};
    // Each dialog row expects either a click or a rejection, or neither: a named button gives
    // {"Cancel"} and 0, a named but disabled one gives {} and 0, and a dialog naming none gives {}
    // and 1. So naming a button switches off the dialog's own reject even when the button cannot
    // be clicked.
    const Case cases[] = {
        {"window, text box", Kind::Window, true, "Text", on, none, cancel, 0},
        {"window, another button", Kind::Window, true, "Push", on, none, cancel, 0},
        {"window, check box", Kind::Window, true, "Check", on, none, cancel, 0},
        {"window, the button itself", Kind::Window, true, "Cancel", on, none, cancel, 0},
        {"window, button disabled", Kind::Window, true, "Text", State::Disabled, none, {}, 0},
        {"window, button hidden", Kind::Window, true, "Text", State::Hidden, none, {}, 0},
        {"window, Shift+Escape", Kind::Window, true, "Text", on, Qt::ShiftModifier, {}, 0},
        {"window naming none", Kind::Window, false, "Text", on, none, {}, 0},
        {"dialog, text box (no reject besides)", Kind::Dialog, true, "Text", on, none, cancel, 0},
        {"dialog, another button", Kind::Dialog, true, "Push", on, none, cancel, 0},
        {"dialog, button disabled (no reject either)", Kind::Dialog, true, "Text", State::Disabled, none, {}, 0},
        {"dialog naming none keeps its own reject", Kind::Dialog, false, "Text", on, none, {}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CancelWindow w(c.kind, c.named);
        w.Cancel()->setEnabled(c.cancel != State::Disabled);
        // Set before the window is shown. A child hidden explicitly stays hidden when its parent
        // appears, while setVisible(true) just lets it appear along with it.
        w.Cancel()->setVisible(c.cancel != State::Hidden);
        QWidget* focused = w.Focus(c.focus);
        ASSERT_NE(focused, nullptr);
        ASSERT_EQ(focused->objectName(), c.focus);
        QTest::keyClick(focused, Qt::Key_Escape, c.modifiers);
        // Nothing is assigned to cancel in this test, so a click on Cancel leaves the window open
        // and a second click would be logged too.
        EXPECT_EQ(w.pressed, c.pressed);
        EXPECT_EQ(w.rejected, c.rejected);
        EXPECT_FALSE(w.window->findChild<QCheckBox*>("Check")->isChecked());
    }
}

TEST(EscapeKey, AHeldKeyPressesOnce) {
    for (Kind kind : {Kind::Window, Kind::Dialog}) {
        for (bool flagged : {true, false}) {
            SCOPED_TRACE(kind == Kind::Window ? "window" : "dialog");
            SCOPED_TRACE(flagged ? "repeats flagged" : "repeats as X11 sends them");
            CancelWindow w(kind, true);
            QWidget* focused = w.Focus("Text");
            testsupport::HoldKey(focused, Qt::Key_Escape, flagged);
            EXPECT_EQ(w.pressed, std::vector<std::string>{"Cancel"});
            // In a dialog the repeats must not fall through to QDialog's own handling, which would
            // count a rejection.
            EXPECT_EQ(w.rejected, 0);
            // The window is still open after the first hold, so a fresh press adds exactly one
            // more "Cancel".
            testsupport::PressKey(focused, Qt::Key_Escape);
            EXPECT_EQ(w.pressed, (std::vector<std::string>{"Cancel", "Cancel"})) << "pressed anew";
        }
    }
}

// Runs `inBox` on the message box once it is shown and active.
void WhenBoxShown(const std::function<void(QMessageBox&)>& inBox) {
    // The function is copied into the queued call, which runs after this one has returned and a
    // temporary argument is gone. Whatever inBox itself refers to must live until the box has been
    // answered. Each call serves one box.
    QMetaObject::invokeMethod(qApp, [inBox] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        // On failure this leaves the queued lambda only; the test itself goes on.
        ASSERT_NE(box, nullptr);
        QApplication::setActiveWindow(box);
        inBox(*box);
        // Closes a box that inBox left open, so that MsgBox returns and the test fails on the
        // answer instead of hanging.
        if (box->isVisible()) box->done(QMessageBox::Ignore);
    }, Qt::QueuedConnection);
}

TEST(EscapeKey, ARealMessageBoxAnswersWithItsOwnEscapeButton) {
    testsupport::RealMessageBoxes real;
    const struct {
        forms::Buttons buttons;
        forms::Answer answer;
    } cases[] = {{forms::Buttons::OK, forms::Answer::OK},
                 {forms::Buttons::OKCancel, forms::Answer::Cancel},
                 {forms::Buttons::YesNo, forms::Answer::No}};
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.buttons));
        WhenBoxShown([](QMessageBox&) { QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape); });
        EXPECT_EQ(forms::MsgBox("Go on?", c.buttons), c.answer);
    }
}

TEST(EscapeKey, TheRepeatsOfTheKeyThatAskedDoNotAnswerTheQuestion) {
    testsupport::RealMessageBoxes real;
    for (bool flagged : {true, false}) {
        SCOPED_TRACE(flagged ? "repeats flagged" : "repeats as X11 sends them");
        CancelWindow w(Kind::Window, true);
        std::vector<forms::Answer> answers;
        bool askedThroughRepeats = false;
        // Cancel asks the question from inside its click handler, so the key that clicked it is
        // still down when the box opens.
        w.cancel = [&] { answers.push_back(forms::MsgBox("Do you want to close the window?", forms::Buttons::YesNo)); };
        WhenBoxShown([&](QMessageBox& box) {
            QWidget* focused = box.focusWidget();
            for (int i = 0; i < 3; ++i) testsupport::RepeatKey(focused, Qt::Key_Escape, flagged);
            // Read between the repeats and the release, so it tells whether the repeats alone
            // closed the box.
            askedThroughRepeats = box.isVisible();
            testsupport::ReleaseKey(focused, Qt::Key_Escape);
            // Having been released, the key counts as pressed anew and the box answers No, its own
            // Escape button.
            if (askedThroughRepeats) testsupport::PressKey(focused, Qt::Key_Escape);
        });
        QWidget* focused = w.Focus("Text");
        testsupport::PressKey(focused, Qt::Key_Escape);
        EXPECT_TRUE(askedThroughRepeats);
        EXPECT_EQ(answers, std::vector<forms::Answer>{forms::Answer::No}) << "the box's own Escape answers";
        // Held on, the key that answered the box presses nothing in the window under it.
        w.cancel = nullptr;
        // With cancel cleared, a repeat that reached the window would just log a second "Cancel"
        // instead of opening another box.
        for (int i = 0; i < 3; ++i) testsupport::RepeatKey(focused, Qt::Key_Escape, flagged);
        EXPECT_EQ(w.pressed, std::vector<std::string>{"Cancel"});
    }
}

}  // namespace
