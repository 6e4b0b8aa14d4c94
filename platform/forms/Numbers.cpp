#include "platform/forms/Numbers.h"

#include <QLineEdit>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <charconv>

namespace forms {

std::optional<double> ParseNumber(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    if (text.empty()) return std::nullopt;
    if (text.front() == '+') text.remove_prefix(1);
    double value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(value)) return std::nullopt;
    return value;
}

std::optional<double> ReadNumber(const QLineEdit& box) { return ParseNumber(box.text().toStdString()); }

}  // namespace forms
