#pragma once
#include <optional>
#include <string>

class QLineEdit;

namespace forms {

// A text box's content through ParseNumber.
std::optional<double> ReadNumber(const QLineEdit& box);

// The folder of the file a box names, for a file dialog to open in; empty when the box holds no
// absolute path.
std::string FolderOf(const QLineEdit& box);

}  // namespace forms
