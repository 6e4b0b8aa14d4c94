/*
 * Builds the controls, frames and layouts of a grid-file window and makes the checks around its
 * steps. Most builders return widgets without a parent, which get one when their layout is set on
 * a widget. Callers count files from 1 to 5, while the arrays of controls start at 0. A path
 * chosen in BrowseInputFile goes into the row's box and into modGridFile::InputFileNames;
 * ReadInputRows counts the rows from the boxes but takes the paths from InputFileNames, so the two
 * must be changed together.
 */
#include "corvanel/gridfile/GridWindowHelpers.h"

#include <QCheckBox>
#include <QDateTime>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

#include "corvanel/common/modCommon.h"
#include "corvanel/gridfile/modMakeSummaryFileNo.h"
#include "platform/forms/forms.h"

namespace GridWindowHelpers {

// Pads with a zero to two digits: 3 gives "03", and 12 stays "12".
QString Two(int n) { return QString("%1").arg(n, 2, 10, QChar('0')); }

std::string Text(const QLineEdit* box) { return box->text().toStdString(); }

void ErrorMessage(const std::string& text) {
    forms::MsgBox(text, forms::Buttons::OK, forms::Icon::Exclamation, "Error Message");
}

// Call this before the window is shown, since setWindowFlags hides a visible one. It also replaces
// the window's style sheet, so further rules have to be appended afterwards.
void ApplyGridWindowLook(QWidget& window) {
    window.setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    window.setStyleSheet("* { font-family: Verdana; font-size: 8pt; } QGroupBox { font-weight: bold; }");
}

QLabel* Label(const QString& name, const QString& text) {
    auto* label = new QLabel(text);
    label->setObjectName(name);
    label->setStyleSheet("font-weight: bold; background: palette(base);");
    return label;
}

QLineEdit* Box(const QString& name) {
    auto* box = new QLineEdit;
    box->setObjectName(name);
    box->setAlignment(Qt::AlignRight);
    return box;
}

QPushButton* Button(const QString& name, const QString& caption) {
    auto* button = new QPushButton(caption);
    button->setObjectName(name);
    button->setStyleSheet("font-weight: bold;");
    return button;
}

// The window only lends its style for the icon; the button does not become its child here.
QToolButton* Picture(QWidget* window, const QString& name, QStyle::StandardPixmap icon, const QString& tip) {
    auto* button = new QToolButton;
    button->setObjectName(name);
    button->setIcon(window->style()->standardIcon(icon));
    button->setIconSize(QSize(32, 32));
    button->setAutoRaise(true);
    button->setToolTip(tip);
    return button;
}

// setStyleSheet replaces the text Label set, so the bold weight and the background are repeated
// with the grey.
QLabel* Note(const QString& name, const QString& text) {
    QLabel* note = Label(name, text);
    note->setStyleSheet("font-weight: bold; color: gray; background: palette(base);");
    return note;
}

// The equal stretches at both ends share the spare width, which keeps the widgets in the middle.
QBoxLayout* Centred(std::initializer_list<QWidget*> widgets) {
    auto* row = new QHBoxLayout;
    row->addStretch();
    for (QWidget* widget : widgets) row->addWidget(widget);
    row->addStretch();
    return row;
}

QGridLayout* TitleWithProgress(QLabel*& title, const QString& titleName, QProgressBar*& progress,
                               const QString& progressName) {
    title = new QLabel("Make Grid File");
    title->setObjectName(titleName);
    title->setAlignment(Qt::AlignCenter);
    title->setStyleSheet("font-size: 12pt; font-weight: bold; color: white; background: #808080; padding: 2px 40px;");
    progress = new QProgressBar;
    progress->setObjectName(progressName);
    progress->hide();
    // Both widgets share cell 0, 0. While the bar is hidden the title alone sizes the cell; the
    // bar has no alignment, so it fills the cell once ShowStep reveals it.
    auto* place = new QGridLayout;
    place->addWidget(title, 0, 0, Qt::AlignHCenter);
    place->addWidget(progress, 0, 0);
    return place;
}

QBoxLayout* ClosingButtons(const QString& suffix, QPushButton*& open, QPushButton*& refresh, QPushButton*& cancel) {
    open = Button("cmdOpenSummaryFile" + suffix, "Open Summary File");
    refresh = Button("cmdRefreshForm" + suffix, "Refresh Form");
    cancel = Button("cmdCancel" + suffix, "Cancel");
    return Centred({open, refresh, cancel});
}

void LayOutWithStatusBar(QWidget& window, QGridLayout* grid, QStatusBar* bar) {
    grid->setColumnStretch(2, 1);
    // rowCount() is the first row after those in use, and that empty row takes the spare height.
    // The grid's rows must therefore all be added before this call.
    grid->setRowStretch(grid->rowCount(), 1);
    auto* layout = new QVBoxLayout(&window);
    // The margins go to 0 so that the status bar reaches the window's edges; the controls keep the
    // margins of their own grid inside `body`.
    layout->setContentsMargins(0, 0, 0, 0);
    auto* body = new QWidget;
    body->setLayout(grid);
    layout->addWidget(body, 1);
    layout->addWidget(bar);
}

QStatusBar* StatusBar(const QString& name, QLabel*& panel) {
    auto* bar = new QStatusBar;
    bar->setObjectName(name);
    bar->setSizeGripEnabled(false);
    panel = new QLabel("Ready");
    panel->setObjectName("StatusPanel1");
    bar->addWidget(panel, 1);
    // Date and time come from one reading of the clock, taken when the bar is built.
    const QDateTime now = QDateTime::currentDateTime();
    bar->addPermanentWidget(new QLabel(now.toString("dd/MM/yyyy")));
    bar->addPermanentWidget(new QLabel(now.toString("hh:mm AP")));
    return bar;
}

// A step without a maximum, such as the closing "Ready" with 0 and 0, hides the bar and leaves its
// range and value alone. QProgressBar ignores a value outside its range, so one past the maximum
// is cut down to it: 12 of 10 shows as 10.
void ShowStep(QProgressBar* progress, QLabel* panel, const std::string& step, long value, long maximum) {
    panel->setText(QString::fromStdString(step));
    progress->setVisible(maximum > 0);
    if (maximum > 0) {
        progress->setRange(0, int(std::min<long>(maximum, INT32_MAX)));
        progress->setValue(int(std::min(value, maximum)));
    }
}

void AddInputRows(QWidget* window, QGridLayout* grid, int row, const QString& suffix, QToolButton* (&browse)[5],
                  QLineEdit* (&paths)[5], QLineEdit* (&zCounts)[5]) {
    // The label names do not run on from 1 to 5, so they are listed. Unlike the other controls of
    // the row, the labels carry no suffix.
    const char* fileLabels[5] = {"Label1", "Label5", "Label6", "Label7", "Label8"};
    for (int i = 0; i < 5; ++i) {
        const QString n = Two(i + 1);
        browse[i] = Picture(window, "imgBrowse" + n + suffix, QStyle::SP_DirOpenIcon, "Browse input file");
        paths[i] = Box("txtInputFile" + n + suffix);
        // Typing is shut out so that the path cannot be edited away from what BrowseInputFile
        // stored in InputFileNames.
        paths[i]->setReadOnly(true);
        // Px(4000) is 266 pixels and the Z box's Px(1335) is 89, as Px drops the remainder.
        paths[i]->setMinimumWidth(Px(4000));
        zCounts[i] = Box("txtZColumn" + n + suffix);
        zCounts[i]->setMaximumWidth(Px(1335));
        grid->addWidget(Label(fileLabels[i], "File " + n), row + i, 0, Qt::AlignLeft | Qt::AlignVCenter);
        grid->addWidget(browse[i], row + i, 1);
        grid->addWidget(paths[i], row + i, 2);
        grid->addWidget(zCounts[i], row + i, 3);
    }
}

void BrowseInputFile(QLineEdit* box, int n, const char* title) {
    const std::string path = modCommon::GetOpenFilename("Excel File,*.xls", title, *box);
    // A cancelled dialog returns the text "False". It becomes an empty path, which RowFilled then
    // reports as missing.
    const std::string chosen = path == "False" ? std::string() : path;
    box->setText(QString::fromStdString(chosen));
    modGridFile::InputFileNames[n] = chosen;
}

QGroupBox* GeometryFrame(const QString& suffix, GeometryBoxes& boxes) {
    auto* frame = new QGroupBox("Grid Line Geometry");
    auto* grid = new QGridLayout(frame);
    const char* heads[3] = {"Minimum", "Maximum", "Spacing"};
    for (int c = 0; c < 3; ++c)
        grid->addWidget(Label(QString("lblHead%1").arg(c), heads[c]), 0, c + 1, Qt::AlignLeft | Qt::AlignVCenter);
    grid->addWidget(Label("lblXDirection", "X Direction"), 1, 0, Qt::AlignLeft | Qt::AlignVCenter);
    grid->addWidget(Label("lblYDirection", "Y Direction"), 2, 0, Qt::AlignLeft | Qt::AlignVCenter);
    // The table holds the addresses of the struct's pointers, so the loop fills `boxes` itself. It
    // must keep the order of `names`: r = 1, c = 2 makes txtSpacingNS, stores it in
    // boxes.spacingNS and puts it in grid row 2, column 3, past the heads and the direction
    // labels.
    QLineEdit** const cells[2][3] = {{&boxes.minLong, &boxes.maxLong, &boxes.spacingEW},
                                     {&boxes.minLat, &boxes.maxLat, &boxes.spacingNS}};
    const char* names[2][3] = {{"txtMinLong", "txtMaxLong", "txtSpacingEW"}, {"txtMinLat", "txtMaxLat", "txtSpacingNS"}};
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 3; ++c) {
            *cells[r][c] = Box(names[r][c] + suffix);
            grid->addWidget(*cells[r][c], r + 1, c + 1);
        }
    return frame;
}

QGroupBox* ExportFrame(const QString& suffix, QCheckBox*& dbf, QCheckBox*& csv) {
    auto* frame = new QGroupBox("Output File Format");
    auto* column = new QVBoxLayout(frame);
    dbf = new QCheckBox("DBF Format (*.dbf)");
    dbf->setObjectName("chkDBF" + suffix);
    csv = new QCheckBox("CSV Format (*.csv)");
    csv->setObjectName("chkCSV" + suffix);
    for (QCheckBox* box : {dbf, csv}) {
        // The window's style makes group boxes bold, so the check boxes inside are set to normal
        // weight themselves.
        box->setStyleSheet("font-weight: normal;");
        column->addWidget(box);
    }
    return frame;
}

QBoxLayout* ComputeButtons(QWidget* window, const QString& suffix, QPushButton* (&buttons)[5],
                           const std::function<void(int)>& clicked) {
    auto* row = new QHBoxLayout;
    row->addStretch();
    for (int i = 0; i < 5; ++i) {
        buttons[i] = Button("cmdComputeGrid" + Two(i + 1) + suffix, "Compute grid file for file " + Two(i + 1));
        buttons[i]->setMinimumWidth(Px(3300));
        // `clicked` and `i` are captured by value because the handler outlives this call. With
        // `window` as its context, the connection ends when the window is destroyed.
        QObject::connect(buttons[i], &QPushButton::clicked, window, [clicked, i] { clicked(i + 1); });
        row->addWidget(buttons[i]);
        // Hidden buttons take no room in the row, so the one that shows stays centred.
        if (i > 0) buttons[i]->hide();
    }
    row->addStretch();
    return row;
}

// `n` counts from 1, so buttons[n - 1] belongs to file n and buttons[n] to the next: n = 2 hides
// the button of file 02 and shows that of file 03. n = 5 has no next and hides the first button as
// well.
void ShowNextComputeButton(QPushButton* const (&buttons)[5], int n) {
    buttons[n - 1]->hide();
    if (n < 5)
        buttons[n]->show();
    else
        buttons[0]->hide();
}

std::optional<std::vector<modGridFile::InputFile>> ReadInputRows(QLineEdit* const (&paths)[5],
                                                                 QLineEdit* const (&zCounts)[5]) {
    std::vector<std::string> pathTexts, zTexts;
    for (int i = 0; i < 5; ++i) {
        pathTexts.push_back(Text(paths[i]));
        zTexts.push_back(Text(zCounts[i]));
    }
    std::vector<modGridFile::InputFile> inputs;
    const int n = modMakeSummaryFileNo::CountInputFiles(pathTexts, zTexts);
    for (int i = 1; i <= n; ++i) {
        // The texts start at 0 and InputFileNames at 1, so file 1 has its Z count in zTexts[0] and
        // its path in InputFileNames[1]. One bad count gives up the whole list, with the rows
        // already read. When no row counts, the result is an empty list without a message, which a
        // caller must tell apart from nothing.
        const auto z = modMakeSummaryFileNo::ReadZCount(zTexts[size_t(i - 1)]);
        if (!z) {
            ErrorMessage("The number of Z columns of file " + Two(i).toStdString() +
                         " must be a whole number from 1 to 10.");
            return std::nullopt;
        }
        inputs.push_back({modGridFile::InputFileNames[i], *z});
    }
    return inputs;
}

// The path is asked for first, so a wholly empty row brings one message. Only emptiness is tested
// here; whether the Z count is a number in range is left to ReadZCount.
bool RowFilled(const QLineEdit* path, const QLineEdit* zCount, const char* noPath) {
    if (path->text().isEmpty()) {
        ErrorMessage(noPath);
        return false;
    }
    if (zCount->text().isEmpty()) {
        ErrorMessage("Please enter the no of Z clolumns of the file.");
        return false;
    }
    return true;
}

// Files are taken in order from the first, so a count is enough: with 2 taken, files 1 and 2 pass
// and file 3 is refused.
bool FileTaken(int n, size_t takenFiles, const char* extentStep) {
    if (n <= int(takenFiles)) return true;
    ErrorMessage("File " + Two(n).toStdString() + " was not taken by \"" + extentStep +
                 "\": the files must be given in order, each with its number of Z columns.");
    return false;
}

const char* DoneMessage(int n) {
    static const char* const messages[5] = {"The first summary file is done", "The second summary file is done",
                                            "The third summary file is done", "The fourth summary file is done",
                                            "The fifth summary file is done"};
    // The clamp keeps the index inside the array: 0 gives the first message and 9 the fifth.
    return messages[std::clamp(n, 1, 5) - 1];
}

bool ReplaceExport(const std::filesystem::path& path) { return modCommon::ConfirmReplace(path); }

void CancelWindow(QWidget& window) {
    // Any answer other than Yes leaves the window open.
    if (forms::MsgBox("Do you want to close the window?", forms::Buttons::YesNo, forms::Icon::Question,
                      "Exit Form") == forms::Answer::Yes)
        window.close();
}

}  // namespace GridWindowHelpers
