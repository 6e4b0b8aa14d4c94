#include "platform/forms/MessageBox.h"

#include <QApplication>
#include <QMessageBox>
#include <cstdio>

#include "platform/forms/Dialogs.h"

namespace forms {
namespace {

MessageHandler& handler() {
    static MessageHandler h;
    return h;
}

QMessageBox::StandardButtons toQt(Buttons b) {
    switch (b) {
    case Buttons::OK: return QMessageBox::Ok;
    case Buttons::OKCancel: return QMessageBox::Ok | QMessageBox::Cancel;
    case Buttons::AbortRetryIgnore: return QMessageBox::Abort | QMessageBox::Retry | QMessageBox::Ignore;
    case Buttons::YesNoCancel: return QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
    case Buttons::YesNo: return QMessageBox::Yes | QMessageBox::No;
    case Buttons::RetryCancel: return QMessageBox::Retry | QMessageBox::Cancel;
    }
    return QMessageBox::Ok;
}

QMessageBox::Icon toQt(Icon i) {
    switch (i) {
    case Icon::None: return QMessageBox::NoIcon;
    case Icon::Critical: return QMessageBox::Critical;
    case Icon::Question: return QMessageBox::Question;
    case Icon::Exclamation: return QMessageBox::Warning;
    case Icon::Information: return QMessageBox::Information;
    }
    return QMessageBox::NoIcon;
}

Answer fromQt(int button) {
    switch (button) {
    case QMessageBox::Ok: return Answer::OK;
    case QMessageBox::Cancel: return Answer::Cancel;
    case QMessageBox::Abort: return Answer::Abort;
    case QMessageBox::Retry: return Answer::Retry;
    case QMessageBox::Ignore: return Answer::Ignore;
    case QMessageBox::Yes: return Answer::Yes;
    case QMessageBox::No: return Answer::No;
    default: return Answer::Cancel;
    }
}

}  // namespace

Answer MsgBox(const std::string& text, Buttons buttons, Icon icon, const std::string& title) {
    MessageBoxCall call{text, title, buttons, icon};
    if (call.title.empty()) call.title = QCoreApplication::applicationName().toStdString();
    if (handler()) return handler()(call);
    QMessageBox box(toQt(icon), QString::fromStdString(call.title), QString::fromStdString(text),
                    toQt(buttons), QApplication::activeWindow());
    return fromQt(box.exec());
}

void SetMessageHandler(MessageHandler h) { handler() = std::move(h); }

Answer FirstAnswer(Buttons buttons) {
    switch (buttons) {
    case Buttons::OK:
    case Buttons::OKCancel: return Answer::OK;
    case Buttons::AbortRetryIgnore: return Answer::Abort;
    case Buttons::YesNoCancel:
    case Buttons::YesNo: return Answer::Yes;
    case Buttons::RetryCancel: return Answer::Retry;
    }
    return Answer::OK;
}

void SetDefaultTestHandlers() {
    SetMessageHandler([](const MessageBoxCall& call) {
        std::fprintf(stderr, "[unanswered message box] %s: %s\n", call.title.c_str(), call.text.c_str());
        return FirstAnswer(call.buttons);
    });
    SetModalHandler([](QWidget&) { return 0; });
    SetFileDialogHandler([](const FileDialogCall&) { return std::optional<std::string>(); });
}

}  // namespace forms
