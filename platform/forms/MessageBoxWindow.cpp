#include "platform/forms/MessageBoxWindow.h"

#include <QApplication>
#include <QGuiApplication>
#include <QFontMetrics>
#include <QMessageBox>
#include <QScreen>
#include <QStyle>
#include <QTextLayout>
#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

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

// Where each line of the text begins and ends as a box of the given width wraps it: at a blank,
// or anywhere in a word wider than the box.
std::vector<std::pair<qsizetype, qsizetype>> WrappedLines(const QString& text, const QFont& font, int width) {
    std::vector<std::pair<qsizetype, qsizetype>> lines;
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    qsizetype start = 0;
    for (const QString& paragraph : text.split(QChar('\n'))) {
        QTextLayout layout(paragraph, font);
        layout.setTextOption(option);
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(width);
            lines.emplace_back(start + line.textStart(), start + line.textStart() + line.textLength());
        }
        layout.endLayout();
        if (paragraph.isEmpty()) lines.emplace_back(start, start);
        start += paragraph.size() + 1;
    }
    return lines;
}

// Gives the box its text so that the box fits the screen with its buttons, whatever the text's
// length. A text too tall keeps its beginning and its end, which says what was done and what to
// do; the lines between give way to a line that points to the whole text, under Show Details.
// The width is the narrowest the box takes for a long text, so the real lines are never more.
void SetFittingText(QMessageBox& box, const QString& text) {
    const QScreen* screen = box.screen() ? box.screen() : QGuiApplication::primaryScreen();
    if (!screen) {
        box.setText(text);
        return;
    }
    const QRect available = screen->availableGeometry();
    const int icon = box.style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, &box);
    const int width = std::max(120, std::min(available.width() / 2, 500) - icon - 60);
    // Room for the title bar, the margins, the buttons and the details box once shown.
    const int room = available.height() - 300;
    const int lineHeight = QFontMetrics(box.font()).lineSpacing();
    const auto lines = WrappedLines(text, box.font(), width);
    const qsizetype fitting = std::max<qsizetype>(5, room / std::max(1, lineHeight));
    if (qsizetype(lines.size()) <= fitting) {
        box.setText(text);
        return;
    }
    // The pointer takes three lines with the blank ones around it.
    const qsizetype tail = (fitting - 3) / 2, head = fitting - 3 - tail;
    const qsizetype headEnd = lines[size_t(head - 1)].second, tailStart = lines[lines.size() - size_t(tail)].first;
    box.setText(text.left(headEnd) + QStringLiteral("\n\n[...] (the whole text: Show Details...)\n\n") +
                text.mid(tailStart));
    box.setDetailedText(text);
}

}  // namespace

Answer ShowMessageBox(const MessageBoxCall& call) {
    // Messages kept in their Windows form end lines with CR LF; the box breaks the line once.
    const QString text = QString::fromStdString(call.text).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    QMessageBox box(toQt(call.icon), QString::fromStdString(call.title), QString(), toQt(call.buttons),
                    QApplication::activeWindow());
    // A file name that looks like a tag is a name, not markup.
    box.setTextFormat(Qt::PlainText);
    SetFittingText(box, text);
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
