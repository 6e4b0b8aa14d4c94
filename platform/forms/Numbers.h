#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

class QLineEdit;

// Numbers as the old runtime read and wrote them, always in the C locale ("." decimal point).
namespace forms {

// The whole text, blanks trimmed at both ends, as a number; nothing when it is not one.
std::optional<double> ParseNumber(std::string_view text);
// A text box's content through ParseNumber.
std::optional<double> ReadNumber(const QLineEdit& box);

// Half-to-even rounding to a whole number; nothing outside the 16-bit range (-32768..32767).
std::optional<int16_t> RoundToInteger(double value);
// Half-to-even rounding to a whole number (32-bit range); nothing outside it.
std::optional<int32_t> RoundToLong(double value);
// Half-to-even rounding to the given number of decimals.
double RoundHalfEven(double value, int decimals);

// The general form: at most 15 significant digits, no trailing zeros, "." decimal point,
// an exponent only when needed ("0.5", "-3", "1.23456789012346E+20").
std::string GeneralForm(double value);
// The print form of sequential files: the general form with a blank in place of a positive
// sign, no 0 before the point, and one trailing blank (" .5 ", "-3 ").
std::string PrintForm(double value);
// A fixed number of decimals, a half rounded away from zero as judged on the value's
// 15-significant-digit decimal form (the display formats "0", "0.00", "0.0000").
std::string FixedForm(double value, int decimals);

}  // namespace forms
