#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// Numbers as the old runtime read and wrote them, always in the C locale ("." decimal point).
namespace forms {

// The whole text, blanks trimmed at both ends, as a number; nothing when it is not one.
std::optional<double> ParseNumber(std::string_view text);
// The text's leading decimal number, as text boxes are read where the old program read them
// leniently: blanks (spaces, tabs, line breaks) are skipped wherever they stand, "." is the
// decimal point, an exponent (E or D) counts when digits follow it, and reading stops at the
// first character that cannot continue the number ("12.5 ft" gives 12.5, "1,5" gives 1, "1 2"
// gives 12). A text without a leading number gives 0; a number beyond the double range gives
// an infinity of its sign. Nothing is reported.
double LeadingNumber(std::string_view text);

// Half-to-even rounding to a whole number; nothing outside the 16-bit range (-32768..32767)
// or for a value that is not finite.
std::optional<int16_t> RoundToInteger(double value);
// Half-to-even rounding to a whole number (32-bit range); nothing outside it.
std::optional<int32_t> RoundToLong(double value);
// Half-to-even rounding to the given number of decimals (0 to 15). A half is judged on the
// value's 15-significant-digit decimal form, as the value is shown: 2.675 gives 2.68,
// 0.125 gives 0.12.
double RoundHalfEven(double value, int decimals);

// The general form: at most the given number of significant digits (15 for a double, 7 for
// a single), no trailing zeros, "." decimal point, an exponent only when the decimal
// exponent is below -4 or reaches the digit count ("0.5", "-3", "0.0001", "1E-05",
// "1.23456789012346E+20").
std::string GeneralForm(double value, int significantDigits = 15);
// The print form of sequential files: the general form with a blank in place of a positive
// sign, no 0 before the point, and one trailing blank (" .5 ", "-3 ", " 0 ").
std::string PrintForm(double value);
// A whole number in plain digits, without exponent or sign blank ("0", "1234", "-7");
// a fraction is rounded half to even.
std::string PlainDigits(double value);
// A fixed number of decimals, a half rounded away from zero as judged on the value's
// 15-significant-digit decimal form (the display formats "0", "0.00", "0.0000"):
// 0.03125 with 4 decimals gives "0.0313", 1.005 with 2 gives "1.01". A value that rounds
// to zero shows no minus sign.
std::string FixedForm(double value, int decimals);
// A number in a digit pattern of the old runtime's Format, made of '0' (a digit always
// written), '#' (a digit written only when it counts) and at most one '.' (the decimal point,
// always written, even with no decimal after it). Decimals round as FixedForm rounds; the
// integer digits are all written. "####0.##" gives 5 as "5." and 2.456 as "2.46", "###.00"
// gives 0.5 as ".50", ".000" gives 12.3456 as "12.346", "#########0.0##" gives 2 as "2.0".
std::string PatternForm(double value, std::string_view pattern);

}  // namespace forms
