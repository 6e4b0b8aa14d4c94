#include "platform/forms/MessageBoxWindow.h"

#include <QApplication>
#include <QMessageBox>
#include <optional>
#include <utility>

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

constexpr std::pair<QMessageBox::StandardButton, Answer> kAnswers[] = {
    {QMessageBox::Ok, Answer::OK},       {QMessageBox::Cancel, Answer::Cancel}, {QMessageBox::Abort, Answer::Abort},
    {QMessageBox::Retry, Answer::Retry}, {QMessageBox::Ignore, Answer::Ignore}, {QMessageBox::Yes, Answer::Yes},
    {QMessageBox::No, Answer::No}};

Answer fromQt(int button) {
    for (const auto& [qt, answer] : kAnswers)
        if (qt == button) return answer;
    return Answer::Cancel;
}

QMessageBox::StandardButton toQt(Answer answer) {
    for (const auto& [qt, given] : kAnswers)
        if (given == answer) return qt;
    return QMessageBox::NoButton;
}

}  // namespace

Answer ShowMessageBox(const MessageBoxCall& call) {
    // Messages kept in their Windows form end lines with CR LF; the box breaks the line once.
    const QString text = QString::fromStdString(call.text).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    QMessageBox box(toQt(call.icon), QString::fromStdString(call.title), text, toQt(call.buttons),
                    QApplication::activeWindow());
    if (call.defaultAnswer) box.setDefaultButton(toQt(*call.defaultAnswer));
    return fromQt(box.exec());
}

void InstallMessageBoxes() { SetMessagePresenter(ShowMessageBox); }

void SetDefaultTestHandlers() {
    SetDefaultTestMessageHandler();
    SetModalHandler([](QWidget&) { return 0; });
    SetFileDialogHandler([](const FileDialogCall&) { return std::optional<std::string>(); });
    SetLastDialogFolder({});
}

}  // namespace forms
