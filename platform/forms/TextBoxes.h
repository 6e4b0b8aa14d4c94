#pragma once
#include <filesystem>
#include <initializer_list>
#include <optional>
#include <string>

#include "platform/forms/Paths.h"

class QLineEdit;
class QTextEdit;

namespace forms {

// A text box's content through ParseNumber.
std::optional<double> ReadNumber(const QLineEdit& box);
// A text box's content through LeadingNumber: its leading number, 0 when it has none.
double ReadLeadingNumber(const QLineEdit& box);

// Shows a rich-text (RTF) file in a rich text box. A file that is missing, unreadable or not
// rich text leaves the box empty and gives false.
bool LoadRichText(QTextEdit& box, const std::filesystem::path& file);

// Reads the file name each box holds by ReadTypedPath and shows it in the box as taken; stops at
// the first refusal and returns its sentence, empty when every box was taken.
std::string ReadPathBoxes(std::initializer_list<QLineEdit*> boxes);

// The folder of the file a box names (read by ReadTypedPath), for a file dialog to open in; empty
// when the box holds no absolute path.
std::string FolderOf(const QLineEdit& box);

}  // namespace forms
