#include "platform/forms/TextBoxes.h"

#include <QLineEdit>
#include <filesystem>

#include "platform/forms/Numbers.h"

namespace forms {

std::optional<double> ReadNumber(const QLineEdit& box) { return ParseNumber(box.text().toStdString()); }

std::string FolderOf(const QLineEdit& box) {
    const std::filesystem::path path(box.text().trimmed().toStdString());
    return path.is_absolute() ? path.parent_path().string() : std::string();
}

}  // namespace forms
