#pragma once
#include <QString>
#include <QStyle>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "corvanel/gridfile/modGridFile.h"
#include "corvanel/shell/modCommon.h"
#include "platform/forms/FormRegistry.h"

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QStatusBar;
class QToolButton;
class QWidget;

// The controls, messages and status feedback both grid-file windows are built with.
namespace modGridWindow {

// Twips of the old layouts in pixels.
inline int Px(int twips) { return twips / 15; }
// A file number as the controls' names and captions write it: 01 to 05.
QString Two(int n);
std::string Text(const QLineEdit* box);
void ErrorMessage(const std::string& text);

// Controls placed in twips and named: a bold label, a right-aligned text box, a bold button and a
// picture button with a standard icon.
QLabel* AddLabel(QWidget* parent, const QString& name, const QString& text, int left, int top, int width = 2000,
                 int height = 255);
QLineEdit* AddBox(QWidget* parent, const QString& name, int left, int top, int width);
QPushButton* AddButton(QWidget* parent, const QString& name, const QString& caption, int left, int top, int width);
QToolButton* AddPicture(QWidget* parent, const QString& name, QStyle::StandardPixmap icon, const QString& tip,
                        int left, int top);

// The status bar along the bottom of a window of the given size in twips: "Ready", the date
// and the time; `panel` is set to its first panel, named StatusPanel1.
QStatusBar* AddStatusBar(QWidget* window, const QString& name, int width, int height, QLabel*& panel);
// Shows a step's text in the first panel and, when it has a maximum, its progress.
void ShowStep(QProgressBar* progress, QLabel* panel, const std::string& step, long value, long maximum);

// The input rows a run takes: rows 1 to n, where every row up to n has a path and a Z count, with
// the paths as their browse buttons returned them. Nothing, after an error message, when one of
// their Z counts is not a whole number from 1 to 10.
std::optional<std::vector<modGridFile::InputFile>> ReadInputRows(QLineEdit* const (&paths)[5],
                                                                 QLineEdit* const (&zCounts)[5]);

// "The first summary file is done" .. "The fifth summary file is done", for file n.
const char* DoneMessage(int n);
// Asks whether an existing export file is to be replaced.
bool ReplaceExport(const std::filesystem::path& path);
// Asks "Do you want to close the window?" and closes it on Yes.
void CancelWindow(QWidget& window);

}  // namespace modGridWindow
