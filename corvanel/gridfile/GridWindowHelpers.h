#pragma once
#include <QString>
#include <QStyle>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "corvanel/common/modExcel.h"
#include "corvanel/gridfile/modGridFile.h"
#include "corvanel/gridfile/modGridWorkbook.h"
#include "platform/sheet/sheet.h"

class QBoxLayout;
class QCheckBox;
class QGridLayout;
class QGroupBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QStatusBar;
class QToolButton;
class QWidget;

// The controls, layouts, messages and steps both grid-file windows are built with.
namespace GridWindowHelpers {

// Twips of the old layouts in pixels: the windows' starting sizes.
inline int Px(int twips) { return twips / 15; }
// A file number as the controls' names and captions write it: 01 to 05.
QString Two(int n);
std::string Text(const QLineEdit* box);
void ErrorMessage(const std::string& text);

// The windows' look: Verdana 8, labels bold on the window colour of text boxes.
void ApplyGridWindowLook(QWidget& window);
// Named controls: a bold label, a right-aligned text box, a bold button and a picture button
// with a standard icon.
QLabel* Label(const QString& name, const QString& text);
QLineEdit* Box(const QString& name);
QPushButton* Button(const QString& name, const QString& caption);
QToolButton* Picture(QWidget* window, const QString& name, QStyle::StandardPixmap icon, const QString& tip);
// A grey bold note under a heading.
QLabel* Note(const QString& name, const QString& text);
// A row that shows its widgets centred.
QBoxLayout* Centred(std::initializer_list<QWidget*> widgets);

// The white-on-grey title with the progress bar over it: the bar, hidden until a step shows
// progress, takes the title's place without moving anything.
QGridLayout* TitleWithProgress(QLabel*& title, const QString& titleName, QProgressBar*& progress,
                               const QString& progressName);

// Open Summary File, Refresh Form and Cancel in one centred row, named with the window's suffix.
QBoxLayout* ClosingButtons(const QString& suffix, QPushButton*& open, QPushButton*& refresh, QPushButton*& cancel);
// The window's layout: the grid of its controls, its extra height below them, and the status bar
// along the bottom.
void LayOutWithStatusBar(QWidget& window, QGridLayout* grid, QStatusBar* bar);

// The status bar along the bottom: "Ready", the date and the time; `panel` is set to its first
// panel, named StatusPanel1.
QStatusBar* StatusBar(const QString& name, QLabel*& panel);
// Shows a step's text in the first panel and, when it has a maximum, its progress.
void ShowStep(QProgressBar* progress, QLabel* panel, const std::string& step, long value, long maximum);

// The five input rows of a window from `row` on in `grid`: "File 01" .. "File 05", the browse
// button, the path box and the Z-count box of each (columns 0 to 3), named with the window's
// suffix (imgBrowse01MSFN, txtInputFile01MSFN, txtZColumn01MSFN, ...).
void AddInputRows(QWidget* window, QGridLayout* grid, int row, const QString& suffix, QToolButton* (&browse)[5],
                  QLineEdit* (&paths)[5], QLineEdit* (&zCounts)[5]);
// The browse of input file n: the dialog through the spreadsheet's global application object; the
// path chosen goes into the box and slot n of InputFileNames, a cancel empties both.
void BrowseInputFile(QLineEdit* box, int n, const char* title);

// The "Grid Line Geometry" frame: heads Minimum, Maximum and Spacing, the X and Y rows with
// their boxes named txtMinLong, txtMaxLong, txtSpacingEW, txtMinLat, txtMaxLat, txtSpacingNS and
// the window's suffix.
struct GeometryBoxes {
    QLineEdit *minLong, *maxLong, *spacingEW, *minLat, *maxLat, *spacingNS;
};
QGroupBox* GeometryFrame(const QString& suffix, GeometryBoxes& boxes);
// The "Output File Format" frame with the dBASE and comma-delimited check boxes.
QGroupBox* ExportFrame(const QString& suffix, QCheckBox*& dbf, QCheckBox*& csv);

// The compute buttons "Compute grid file for file 01" .. 05, shown one at a time in one centred
// place; `clicked` gets the file number.
QBoxLayout* ComputeButtons(QWidget* window, const QString& suffix, QPushButton* (&buttons)[5],
                           const std::function<void(int)>& clicked);
// After the step of file n: its button goes, the next one comes (none after file 5).
void ShowNextComputeButton(QPushButton* const (&buttons)[5], int n);

// The input rows a run takes: rows 1 to n, where every row up to n has a path and a Z count, with
// the paths as their browse buttons returned them. Nothing, after an error message, when one of
// their Z counts is not a whole number from 1 to 10.
std::optional<std::vector<modGridFile::InputFile>> ReadInputRows(QLineEdit* const (&paths)[5],
                                                                 QLineEdit* const (&zCounts)[5]);

// The start of a compute step, which both windows share: the file's row must have a path (else
// `noPath`) and a Z count, and the extent step (`extentStep`, its button's caption) must have
// taken the file. False after the message that says what is missing.
bool RowFilled(const QLineEdit* path, const QLineEdit* zCount, const char* noPath);
bool FileTaken(int n, size_t takenFiles, const char* extentStep);

// Runs a grid step in the shared spreadsheet instance with the window's progress, quits the
// instance (its workbooks stay on disk) and shows "Ready"; a failure's message is shown. The
// step's outcome is returned.
template <class Outcome>
Outcome RunGridStep(QProgressBar* progress, QLabel* panel,
                    const std::function<Outcome(sheet::Application&, const modGridWorkbook::StepFeedback&)>& step) {
    modExcel::StartExcel();
    const Outcome out = step(*modExcel::ExcelApp, [progress, panel](const std::string& text, long value, long maximum) {
        ShowStep(progress, panel, text, value, maximum);
    });
    modExcel::ExcelApp->Quit();
    ShowStep(progress, panel, "Ready", 0, 0);
    if (!out.ok) ErrorMessage(out.message);
    return out;
}

// "The first summary file is done" .. "The fifth summary file is done", for file n.
const char* DoneMessage(int n);
// Asks whether an existing export file is to be replaced (modCommon::ConfirmReplace).
bool ReplaceExport(const std::filesystem::path& path);
// Asks "Do you want to close the window?" and closes it on Yes.
void CancelWindow(QWidget& window);

}  // namespace GridWindowHelpers
