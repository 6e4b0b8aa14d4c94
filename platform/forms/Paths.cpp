#include "platform/forms/Paths.h"

#include <QRegularExpression>
#include <QString>
#include <cctype>
#include <string>
#include <utility>

namespace forms {

namespace {

// The bytes of an address's path with each %-escape of two hex digits decoded; a '%' without
// them stays as it is.
std::string Unescaped(const std::string& escaped) {
    std::string bytes;
    for (std::size_t at = 0; at < escaped.size(); ++at) {
        const auto hex = [&](std::size_t i) { return std::isxdigit(static_cast<unsigned char>(escaped[i])) != 0; };
        if (escaped[at] == '%' && at + 2 < escaped.size() && hex(at + 1) && hex(at + 2)) {
            bytes.push_back(static_cast<char>(std::stoi(escaped.substr(at + 1, 2), nullptr, 16)));
            at += 2;
        } else {
            bytes.push_back(escaped[at]);
        }
    }
    return bytes;
}

}  // namespace

TypedPath ReadTypedPath(std::string_view text) {
    const QString trimmed = QString::fromUtf8(text.data(), qsizetype(text.size())).trimmed();
    // A scheme of two letters or more, so that a drive letter or a name holding a colon stays a name.
    static const QRegularExpression address(QStringLiteral("^([A-Za-z][A-Za-z0-9+.-]+):(//([^/]*))?(.*)$"),
                                            QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpressionMatch parts = address.match(trimmed);
    const bool file = parts.hasMatch() && parts.captured(1).compare(QStringLiteral("file"), Qt::CaseInsensitive) == 0;
    if (!parts.hasMatch() || (!file && parts.captured(2).isEmpty()) || (file && !parts.captured(4).startsWith('/')))
        return {trimmed.toStdString(), {}};
    const QString host = parts.captured(3);
    if (!file || !(host.isEmpty() || host.compare(QStringLiteral("localhost"), Qt::CaseInsensitive) == 0))
        return {{},
                "The name " + trimmed.toStdString() +
                    " is an address on another computer, not a file of this one; copy the file to this computer "
                    "and browse it, or type its path."};
    // A '?' or '#' stays part of the name: a file manager writes them escaped, a user means them.
    std::string path = Unescaped(parts.captured(4).toStdString());
    // The system would end the name at a NUL byte and take another file for it.
    if (path.find('\0') != std::string::npos)
        return {{},
                "The name " + trimmed.toStdString() +
                    " holds %00, which no file name can hold; browse the file, or type its path."};
    return {std::move(path), {}};
}

}  // namespace forms
