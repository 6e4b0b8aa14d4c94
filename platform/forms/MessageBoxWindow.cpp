#include "platform/forms/MessageBoxWindow.h"

#include <QApplication>
#include <QMessageBox>
#include <optional>

#include "platform/forms/Dialogs.h"
#include "platform/forms/MessageBox.h"

namespace forms {
namespace {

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

Answer ShowBox(const MessageBoxCall& call) {
    // Messages kept in their Windows form end lines with CR LF; the box breaks the line once.
    const QString text = QString::fromStdString(call.text).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    QMessageBox box(toQt(call.icon), QString::fromStdString(call.title), text, toQt(call.buttons),
                    QApplication::activeWindow());
    return fromQt(box.exec());
}

}  // namespace

void InstallMessageBoxes() { SetMessagePresenter(ShowBox); }

void SetDefaultTestHandlers() {
    SetDefaultTestMessageHandler();
    SetModalHandler([](QWidget&) { return 0; });
    SetFileDialogHandler([](const FileDialogCall&) { return std::optional<std::string>(); });
    SetLastDialogFolder({});
}

}  // namespace forms
