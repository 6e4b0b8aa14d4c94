#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>
#include <functional>
#include <string>
#include <vector>

#include "TestSupport.h"

namespace {

using testsupport::HeldKeySteps;
using testsupport::KeySteps;
using testsupport::QueuedSteps;

// The window under the dialog: it counts the Enter and Escape presses that reach it.
class Under : public QWidget {
public:
    int reached = 0;

protected:
    void keyPressEvent(QKeyEvent* event) override {
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Escape) ++reached;
        QWidget::keyPressEvent(event);
    }
};

// A dialog with a text box and a default button, Continue, naming no Escape button: Escape is
// what `escape` does where it is given, as a window's own key handler does, else the dialog's
// reject. Continue does what `proceed` does.
class Dialog : public QDialog {
public:
    explicit Dialog(QWidget* owner) : QDialog(owner) {
        auto* layout = new QVBoxLayout(this);
        layout->addWidget(forms::Named(new QLineEdit, "Text"));
        auto* proceedButton = forms::Named(new QPushButton("Continue"), "Continue");
        proceedButton->setDefault(true);
        layout->addWidget(proceedButton);
        connect(proceedButton, &QPushButton::clicked, this, [this] { proceed(*this); });
    }
    std::function<void(Dialog&)> escape;
    std::function<void(Dialog&)> proceed;

protected:
    void keyPressEvent(QKeyEvent* event) override {
        if (escape && event->key() == Qt::Key_Escape) return escape(*this);
        QDialog::keyPressEvent(event);
    }
};

// What is on top: the message box's text, "dialog", or nothing.
std::string OnTop() {
    QWidget* top = QApplication::activeModalWidget();
    if (auto* box = qobject_cast<QMessageBox*>(top)) return box->text().toStdString();
    return top ? "dialog" : "";
}

// A key held in a dialog shown modal over a window, each event coming to the window then on top
// as X11 sends it: the press acts once, whether Qt or the window itself takes it, and its repeats
// reach neither a question it asked nor the window under the dialog it closed.
TEST(HeldKeys, APressActsOnceAndItsRepeatsReachNoWindow) {
    testsupport::RealMessageBoxes real;
    forms::SetModalHandler(nullptr);
    const std::string ask = "Do you want to close the window?";
    struct Case {
        const char* name;
        Qt::Key key;
        bool escapeTaken;               // the dialog's own handler takes Escape; else its reject does
        bool closes;                    // what the key does closes the dialog
        bool asks;                      // and asks first
        std::vector<std::string> seen;  // on top after the held key, and after a fresh Escape
    };
    const Case cases[] = {
        {"Enter on a default button that closes the dialog", Qt::Key_Return, false, true, false, {"", ""}},
        {"Enter on a default button that asks", Qt::Key_Return, false, true, true, {ask, "dialog"}},
        {"Escape that rejects the dialog", Qt::Key_Escape, false, true, false, {"", ""}},
        {"Escape that the dialog takes and stays", Qt::Key_Escape, true, false, false, {"dialog", "dialog"}},
        {"Escape that the dialog takes to ask", Qt::Key_Escape, true, true, true, {ask, "dialog"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Under under;
        under.show();
        QApplication::setActiveWindow(&under);
        Dialog dialog(&under);
        int acted = 0;
        std::vector<forms::Answer> answers;
        auto act = [&](Dialog& shown) {
            ++acted;
            if (c.asks) answers.push_back(forms::MsgBox(ask, forms::Buttons::YesNo));
            if (c.closes && (!c.asks || answers.back() == forms::Answer::Yes)) shown.accept();
        };
        dialog.proceed = act;
        if (c.escapeTaken) dialog.escape = act;
        QObject::connect(&dialog, &QDialog::rejected, [&] { ++acted; });
        std::vector<std::string> seen;
        int actedWhenHeld = 0;
        QueuedSteps steps;
        steps.Then(HeldKeySteps(c.key)).Then([&] {
            seen.push_back(OnTop());
            actedWhenHeld = acted;
        });
        steps.Then(KeySteps(Qt::Key_Escape)).Then([&] { seen.push_back(OnTop()); });
        steps.Start();
        forms::ShowModal(dialog);
        steps.Finish();
        EXPECT_EQ(seen, c.seen);
        EXPECT_EQ(actedWhenHeld, 1);
        EXPECT_EQ(answers, std::vector<forms::Answer>(c.asks ? 1 : 0, forms::Answer::No)) << "the fresh Escape answers";
        EXPECT_EQ(under.reached, c.seen.front().empty() ? 1 : 0) << "only the fresh Escape, once the dialog closed";
    }
    forms::SetDefaultTestHandlers();
}

}  // namespace
