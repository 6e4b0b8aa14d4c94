#include "platform/forms/TextBoxes.h"

#include <QLineEdit>

#include "platform/forms/Numbers.h"

namespace forms {

std::optional<double> ReadNumber(const QLineEdit& box) { return ParseNumber(box.text().toStdString()); }

}  // namespace forms
