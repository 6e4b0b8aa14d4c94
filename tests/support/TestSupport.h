#pragma once
#include <QLocale>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/forms/EventQueue.h"
#include "platform/forms/MessageBox.h"
#include "platform/forms/Numbers.h"
// Window tests get the windows part of the forms helpers with this header; engine tests, which
// have no widget headers on their include path, do not.
#if __has_include(<QWidget>)
#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QMessageBox>
#include <QTest>
#include <algorithm>
#include <deque>
#include <memory>

#include "platform/forms/forms.h"
#endif

namespace testsupport {

// A fresh folder under the system temporary folder, removed with the object.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

std::string ReadFile(const std::filesystem::path& path);
void WriteFile(const std::filesystem::path& path, const std::string& content);

// The system's text for an error number in the language the tests run in (the messages carry it
// as it is): a test compares with it, never with the English words, so that it passes in any locale.
std::string SystemErrorText(int error);

// Runs /usr/bin/python3 with the script text and arguments; returns its standard output.
// Fails the calling test when the script exits non-zero.
std::string RunPython(const std::string& script, const std::vector<std::string>& args = {});

// Runs a program with the arguments; returns its standard output. Fails the calling test when
// the program exits non-zero.
std::string RunProgram(const std::string& program, const std::vector<std::string>& args);

// Runs the sqlite3 shell read-only on the database with the statement; returns its output: one
// line per row, fields joined by "|", Null as an empty field. Fails the calling test when the
// shell exits non-zero.
std::string Sqlite3(const std::filesystem::path& database, const std::string& sql);

// Records every message box and answers each with the queued answers in order,
// or with the first button of the box when the queue is empty.
class MessageRecorder {
public:
    MessageRecorder();
    ~MessageRecorder();
    void Queue(forms::Answer answer) { answers_.push_back(answer); }
    const std::vector<forms::MessageBoxCall>& calls() const { return calls_; }
    std::string last() const { return calls_.empty() ? std::string() : calls_.back().text; }
    void clear() { calls_.clear(); }
    // Records and answers the boxes again, after another handler had them for a while.
    void Listen();

private:
    std::vector<forms::MessageBoxCall> calls_;
    std::vector<forms::Answer> answers_;
};

// Sets an environment variable for the life of the object and restores it after.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const std::string& value);
    ~ScopedEnv();

private:
    std::string name_;
    bool had_ = false;
    std::string old_;
};

#if __has_include(<QWidget>)
// For the life of the object MsgBox shows the real message box, as the programs do; the default
// test handlers come back after.
struct RealMessageBoxes {
    RealMessageBoxes() {
        forms::SetMessageHandler(nullptr);
        forms::InstallMessageBoxes();
    }
    ~RealMessageBoxes() {
        forms::SetMessagePresenter(nullptr);
        forms::SetDefaultTestHandlers();
    }
    RealMessageBoxes(const RealMessageBoxes&) = delete;
    RealMessageBoxes& operator=(const RealMessageBoxes&) = delete;
};

// How a person answers a real box: a key pressed on it, or a click on one of its buttons.
using BoxPress = std::function<void(QMessageBox&)>;
inline BoxPress KeyOnBox(Qt::Key key) {
    return [key](QMessageBox& box) {
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &box, key);
    };
}
inline BoxPress ClickOnBox(QMessageBox::StandardButton button) {
    return [button](QMessageBox& box) { box.button(button)->click(); };
}
// The three ways a person answers No to a Yes/No question whose default is No.
struct NamedPress {
    const char* name;
    BoxPress press;
};
inline std::vector<NamedPress> NoEnterEscape() {
    return {{"No", ClickOnBox(QMessageBox::No)}, {"Enter", KeyOnBox(Qt::Key_Return)}, {"Escape", KeyOnBox(Qt::Key_Escape)}};
}

// For the life of the object every box is the real one, answered by the presses in order (the
// last one for each box after); the boxes asked and their answers are kept. The default test
// message handler comes back after.
class PressedMessageBoxes {
public:
    explicit PressedMessageBoxes(std::vector<BoxPress> presses) : presses_(std::move(presses)) {
        forms::SetMessageHandler([this](const forms::MessageBoxCall& call) { return Show(call); });
    }
    ~PressedMessageBoxes() { forms::SetDefaultTestMessageHandler(); }
    PressedMessageBoxes(const PressedMessageBoxes&) = delete;
    PressedMessageBoxes& operator=(const PressedMessageBoxes&) = delete;

    std::vector<std::string> Texts() const {
        std::vector<std::string> texts;
        for (const forms::MessageBoxCall& call : calls) texts.push_back(call.text);
        return texts;
    }

    std::vector<forms::MessageBoxCall> calls;
    std::vector<forms::Answer> answers;

private:
    forms::Answer Show(const forms::MessageBoxCall& call) {
        const BoxPress press = presses_[std::min(calls.size(), presses_.size() - 1)];
        calls.push_back(call);
        QMetaObject::invokeMethod(
            qApp,
            [press] {
                auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
                if (!box) return;
                QApplication::setActiveWindow(box);
                press(*box);
                // A press the box does not take would leave it open: it answers Ignore instead.
                if (box->isVisible()) box->done(QMessageBox::Ignore);
            },
            Qt::QueuedConnection);
        answers.push_back(forms::ShowMessageBox(call));
        return answers.back();
    }

    std::vector<BoxPress> presses_;
};

// A key as the window system delivers it, each event at a later time than the one before (a
// key made by QTest has no time). A held key's repeat comes on X11 as a release and a press of
// one time, which Qt flags as a repeat only now and then: RepeatKey with `flagged` false sends
// it so, with `flagged` true as Qt flags it at best.
inline quint64 NextKeyTime() {
    static quint64 time = 1000;
    return time += 40;
}
inline void SendKey(QWidget* receiver, QEvent::Type type, Qt::Key key, bool flagged, quint64 time) {
    QKeyEvent event(type, key, Qt::NoModifier, QString(), flagged);
    event.setTimestamp(time);
    QApplication::sendEvent(receiver, &event);
}
inline void PressKey(QWidget* receiver, Qt::Key key) {
    SendKey(receiver, QEvent::KeyPress, key, false, NextKeyTime());
}
inline void ReleaseKey(QWidget* receiver, Qt::Key key) {
    SendKey(receiver, QEvent::KeyRelease, key, false, NextKeyTime());
}
inline void RepeatKey(QWidget* receiver, Qt::Key key, bool flagged) {
    const quint64 time = NextKeyTime();
    SendKey(receiver, QEvent::KeyRelease, key, flagged, time);
    SendKey(receiver, QEvent::KeyPress, key, flagged, time);
}
// The key pressed, held through three repeats and let go.
inline void HoldKey(QWidget* receiver, Qt::Key key, bool flagged) {
    PressKey(receiver, key);
    for (int i = 0; i < 3; ++i) RepeatKey(receiver, key, flagged);
    ReleaseKey(receiver, key);
}

// Steps that come one at a time to whichever event loop then runs, as a person's keys and clicks
// come to a program: a step that opens a modal window runs the next ones inside that window's
// loop, and a step that closes one lets its loop end before the next comes. A step that yields to
// the event loop while it works, as a busy window does, runs no other step there: the next waits
// until it is done, as a person waits. A last step closes every modal window still shown, so that
// no loop waits for a person.
class QueuedSteps {
public:
    using Step = std::function<void()>;

    QueuedSteps& Then(Step step) {
        state_->steps.push_back(std::move(step));
        return *this;
    }
    QueuedSteps& Then(const std::vector<Step>& steps) {
        for (const Step& step : steps) Then(step);
        return *this;
    }
    // Queues the first step; the program's next event loop, a modal window's, runs it.
    void Start() {
        Then([] {
            for (int i = 0; i < 10 && QApplication::activeModalWidget(); ++i) {
                QWidget* modal = QApplication::activeModalWidget();
                modal->close();
                if (modal->isVisible()) modal->hide();
            }
        });
        Post(state_);
    }
    // Runs from here the steps that no event loop ran, such as those after a loop that ended
    // sooner than it should.
    void Finish() {
        while (!state_->steps.empty()) QApplication::processEvents();
    }

private:
    struct State {
        std::deque<Step> steps;
        std::vector<QWidget*> running;  // the modal window on top as each running step began
    };
    // Each step queues the next before it runs, so that a modal window it opens runs the next.
    static void Post(const std::shared_ptr<State>& state) {
        if (state->steps.empty()) return;
        QMetaObject::invokeMethod(qApp, [state] {
            if (!state->running.empty() && state->running.back() == QApplication::activeModalWidget()) {
                Post(state);
                return;
            }
            Step step = std::move(state->steps.front());
            state->steps.pop_front();
            Post(state);
            state->running.push_back(QApplication::activeModalWidget());
            step();
            state->running.pop_back();
        }, Qt::QueuedConnection);
    }

    std::shared_ptr<State> state_ = std::make_shared<State>();
};

// The control that the window system sends a key to now: the focused control of the window on
// top, the modal one where one is shown, made active as the window manager makes it. Where the
// active window has closed, the window manager gives the focus to the window it stood over.
inline QWidget* KeyReceiver() {
    QWidget* window = QApplication::activeModalWidget();
    if (!window) window = QApplication::activeWindow();
    while (window && !window->isVisible()) window = window->parentWidget() ? window->parentWidget()->window() : nullptr;
    if (!window) return nullptr;
    QApplication::setActiveWindow(window);
    QWidget* focused = QApplication::focusWidget();
    return focused && focused->window() == window ? focused : window;
}
// A key held as steps, each event of it one step to the control then focused: the press,
// `repeats` repeats as X11 sends them and the release.
inline std::vector<QueuedSteps::Step> HeldKeySteps(Qt::Key key, int repeats = 3) {
    auto send = [key](QEvent::Type type, quint64 time) {
        return [key, type, time] {
            if (QWidget* receiver = KeyReceiver()) SendKey(receiver, type, key, false, time);
        };
    };
    std::vector<QueuedSteps::Step> steps{send(QEvent::KeyPress, NextKeyTime())};
    for (int i = 0; i < repeats; ++i) {
        const quint64 time = NextKeyTime();
        steps.push_back(send(QEvent::KeyRelease, time));
        steps.push_back(send(QEvent::KeyPress, time));
    }
    steps.push_back(send(QEvent::KeyRelease, NextKeyTime()));
    return steps;
}
// A key pressed and let go, as steps.
inline std::vector<QueuedSteps::Step> KeySteps(Qt::Key key) { return HeldKeySteps(key, 0); }
#endif

// Runs the application's event loop (as the program's main loop runs) with `step` inside it,
// then ends the loop. A quit request the step left posted (the last window closed) is dropped,
// so it cannot end a later test's loop.
void RunInEventLoop(const std::function<void()>& step);

// Switches the C library's numeric locale and Qt's default locale to one that writes a
// decimal comma, for the life of the object. ok() is false when the system has no such
// locale (scripts/setup generates de_DE.UTF-8); callers then skip with GTEST_SKIP.
class ScopedDecimalCommaLocale {
public:
    ScopedDecimalCommaLocale();
    ~ScopedDecimalCommaLocale();
    ScopedDecimalCommaLocale(const ScopedDecimalCommaLocale&) = delete;
    ScopedDecimalCommaLocale& operator=(const ScopedDecimalCommaLocale&) = delete;
    bool ok() const { return ok_; }

private:
    bool ok_ = false;
    std::string old_;
    QLocale oldQt_;
};

}  // namespace testsupport
