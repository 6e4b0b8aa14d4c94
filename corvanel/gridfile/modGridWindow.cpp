/*
 * Creates the controls of a grid window and handles the small dialogues and feedback around a run.
 * The Add functions place widgets at fixed positions given in twips and hand them to their parent,
 * which then owns them. ReadInputRows turns the five input rows into the file list of a run,
 * taking the Z counts from the boxes but the paths from the shared modGridFile::InputFileNames.
 * That array must therefore be filled before it is called.
 */
#include "corvanel/gridfile/modGridWindow.h"

#include <QDateTime>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QToolButton>
#include <algorithm>

#include "corvanel/gridfile/modMakeSummaryFileNo.h"
#include "platform/forms/forms.h"

namespace modGridWindow {

// Pads to two digits in base 10, so 3 gives "03" and 12 stays "12".
QString Two(int n) { return QString("%1").arg(n, 2, 10, QChar('0')); }

std::string Text(const QLineEdit* box) { return box->text().toStdString(); }

void ErrorMessage(const std::string& text) {
    forms::MsgBox(text, forms::Buttons::OK, forms::Icon::Exclamation, "Error Message");
}

QLabel* AddLabel(QWidget* parent, const QString& name, const QString& text, int left, int top, int width, int height) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setGeometry(Px(left), Px(top), Px(width), Px(height));
    label->setStyleSheet("font-weight: bold; background: palette(base);");
    return label;
}

// The height is fixed at 345 twips, which Px turns into 23 pixels.
QLineEdit* AddBox(QWidget* parent, const QString& name, int left, int top, int width) {
    auto* box = new QLineEdit(parent);
    box->setObjectName(name);
    box->setGeometry(Px(left), Px(top), Px(width), Px(345));
    box->setAlignment(Qt::AlignRight);
    return box;
}

QPushButton* AddButton(QWidget* parent, const QString& name, const QString& caption, int left, int top, int width) {
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(name);
    button->setGeometry(Px(left), Px(top), Px(width), Px(375));
    button->setStyleSheet("font-weight: bold;");
    return button;
}

QToolButton* AddPicture(QWidget* parent, const QString& name, QStyle::StandardPixmap icon, const QString& tip,
                        int left, int top) {
    auto* button = new QToolButton(parent);
    button->setObjectName(name);
    button->setGeometry(Px(left), Px(top), Px(650), Px(495));
    button->setIcon(parent->style()->standardIcon(icon));
    button->setIconSize(QSize(32, 32));
    button->setAutoRaise(true);
    button->setToolTip(tip);
    return button;
}

QStatusBar* AddStatusBar(QWidget* window, const QString& name, int width, int height, QLabel*& panel) {
    auto* bar = new QStatusBar(window);
    bar->setObjectName(name);
    // The bar is 22 pixels high, a figure in pixels rather than twips, so it is taken off after
    // the height is converted.
    bar->setGeometry(0, Px(height) - 22, Px(width), 22);
    bar->setSizeGripEnabled(false);
    panel = new QLabel("Ready");
    panel->setObjectName("StatusPanel1");
    bar->addWidget(panel, 1);
    // Read once when the bar is built; the two labels do not follow the clock afterwards.
    const QDateTime now = QDateTime::currentDateTime();
    bar->addPermanentWidget(new QLabel(now.toString("dd/MM/yyyy")));
    bar->addPermanentWidget(new QLabel(now.toString("hh:mm AP")));
    return bar;
}

// A maximum of 0 hides the bar and changes just the text. The range is set before the value
// because QProgressBar ignores a value outside its range, and both are capped since it counts in
// int.
void ShowStep(QProgressBar* progress, QLabel* panel, const std::string& step, long value, long maximum) {
    panel->setText(QString::fromStdString(step));
    progress->setVisible(maximum > 0);
    if (maximum > 0) {
        progress->setRange(0, int(std::min<long>(maximum, INT32_MAX)));
        progress->setValue(int(std::min(value, maximum)));
    }
}

std::optional<std::vector<modGridFile::InputFile>> ReadInputRows(QLineEdit* const (&paths)[5],
                                                                 QLineEdit* const (&zCounts)[5]) {
    std::vector<std::string> pathTexts, zTexts;
    for (int i = 0; i < 5; ++i) {
        pathTexts.push_back(Text(paths[i]));
        zTexts.push_back(Text(zCounts[i]));
    }
    std::vector<modGridFile::InputFile> inputs;
    // With n = 0 the loop is skipped and an empty list comes back, which differs from the nullopt
    // of a refused count; callers have to tell the two apart.
    const int n = modMakeSummaryFileNo::CountInputFiles(pathTexts, zTexts);
    for (int i = 1; i <= n; ++i) {
        const auto z = modMakeSummaryFileNo::ReadZCount(zTexts[size_t(i - 1)]);
        if (!z) {
            ErrorMessage("The number of Z columns of file " + Two(i).toStdString() +
                         " must be a whole number from 1 to 10.");
            return std::nullopt;
        }
        // The shared path array counts from 1 and the texts from 0, hence i here and i - 1 above.
        // A path typed into the box by hand counts towards n but is not the one used.
        inputs.push_back({modGridFile::InputFileNames[i], *z});
    }
    return inputs;
}

// Numbers outside 1 to 5 are pulled to the nearest end, so 0 gives the first message and 9 the
// fifth.
const char* DoneMessage(int n) {
    static const char* const messages[5] = {"The first summary file is done", "The second summary file is done",
                                            "The third summary file is done", "The fourth summary file is done",
                                            "The fifth summary file is done"};
    return messages[std::clamp(n, 1, 5) - 1];
}

// Any answer other than Yes counts as a refusal, so the caller should keep the existing file.
bool ReplaceExport(const std::filesystem::path& path) {
    return forms::MsgBox("The file " + path.string() + " already exists. Do you want to replace it?",
                         forms::Buttons::YesNo, forms::Icon::Question) == forms::Answer::Yes;
}

void CancelWindow(QWidget& window) {
    if (forms::MsgBox("Do you want to close the window?", forms::Buttons::YesNo, forms::Icon::Question,
                      "Exit Form") == forms::Answer::Yes)
        window.close();
}

}  // namespace modGridWindow
