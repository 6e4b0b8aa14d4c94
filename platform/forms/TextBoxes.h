#pragma once
#include <optional>

class QLineEdit;

namespace forms {

// A text box's content through ParseNumber.
std::optional<double> ReadNumber(const QLineEdit& box);

}  // namespace forms
