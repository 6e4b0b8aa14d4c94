/*
 * Sends each message box to the handler if one is set, else to the presenter, else to standard
 * error with the first button as answer. Both slots are shared by the whole process and start
 * empty. A setter therefore affects later calls only.
 */
#include "platform/forms/MessageBox.h"

#include <QCoreApplication>
#include <cstdio>

namespace forms {
namespace {

MessageHandler& handler() {
    // Built on first use, so a setter also works while other static objects are still being
    // initialised.
    static MessageHandler h;
    return h;
}

MessageHandler& presenter() {
    static MessageHandler p;
    return p;
}

Answer PrintAndAnswer(const MessageBoxCall& call) {
    std::fprintf(stderr, "[unanswered message box] %s: %s\n", call.title.c_str(), call.text.c_str());
    return FirstAnswer(call.buttons);
}

}  // namespace

Answer MsgBox(const std::string& text, Buttons buttons, Icon icon, const std::string& title,
              std::optional<Answer> defaultAnswer) {
    return MsgBox(MessageBoxCall{text, title, buttons, icon, defaultAnswer});
}

Answer MsgBox(const MessageBoxCall& asked) {
    MessageBoxCall call = asked;
    // Filled in on the copy before the dispatch, so handler, presenter and printed line all
    // receive the same title.
    if (call.title.empty()) call.title = QCoreApplication::applicationName().toStdString();
    if (handler()) return handler()(call);
    if (presenter()) return presenter()(call);
    return PrintAndAnswer(call);
}

void ShowMessages(const std::vector<MessageBoxCall>& calls) {
    for (const MessageBoxCall& call : calls) MsgBox(call);
}

void SetMessageHandler(MessageHandler h) { handler() = std::move(h); }
void SetMessagePresenter(MessageHandler p) { presenter() = std::move(p); }

Answer FirstAnswer(Buttons buttons) {
    switch (buttons) {
    case Buttons::OK:
    case Buttons::OKCancel: return Answer::OK;
    case Buttons::AbortRetryIgnore: return Answer::Abort;
    case Buttons::YesNoCancel:
    case Buttons::YesNo: return Answer::Yes;
    case Buttons::RetryCancel: return Answer::Retry;
    }
    // Reached only by a value outside the cases above.
    return Answer::OK;
}

void SetDefaultTestMessageHandler() { SetMessageHandler(PrintAndAnswer); }

}  // namespace forms
