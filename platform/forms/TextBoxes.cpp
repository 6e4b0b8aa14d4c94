/*
 * Passes what Qt text boxes hold, as UTF-8 strings, to the parsers for numbers, paths and rich
 * text, and puts the results of the last two back into the boxes.
 */
#include "platform/forms/TextBoxes.h"

#include <QLineEdit>
#include <QTextEdit>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/forms/Numbers.h"
#include "platform/forms/RichText.h"

namespace forms {

std::optional<double> ReadNumber(const QLineEdit& box) { return ParseNumber(box.text().toStdString()); }

double ReadLeadingNumber(const QLineEdit& box) { return LeadingNumber(box.text().toStdString()); }

bool LoadRichText(QTextEdit& box, const std::filesystem::path& file) {
    // Cleared before the file is opened, so that each failure below leaves an empty box and not
    // the text of an earlier file.
    box.clear();
    std::ifstream in(file, std::ios::binary);
    if (!in) return false;
    std::ostringstream content;
    content << in.rdbuf();
    if (in.bad()) return false;
    const std::optional<std::string> html = RtfToHtml(content.str());
    if (!html) return false;
    box.setHtml(QString::fromStdString(*html));
    return true;
}

std::string ReadPathBoxes(std::initializer_list<QLineEdit*> boxes) {
    for (QLineEdit* box : boxes) {
        const TypedPath read = ReadTypedPath(box->text().toStdString());
        if (!read.ok()) return read.refusal;
        // Written back only when it differs, since setText moves the cursor and drops the undo
        // history. Boxes ahead of a refused one keep their new text.
        if (const QString taken = QString::fromStdString(read.path); box->text() != taken) box->setText(taken);
    }
    return {};
}

std::string FolderOf(const QLineEdit& box) {
    const std::filesystem::path path(ReadTypedPath(box.text().toStdString()).path);
    return path.is_absolute() ? path.parent_path().string() : std::string();
}

}  // namespace forms
