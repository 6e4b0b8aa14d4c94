/*
 * Converts between text and doubles with to_chars and from_chars, which ignore the process locale.
 * Decimal rounding works on digit characters rather than on binary fractions: a value is split
 * into 15 digits and an exponent, rounded as text, and then returned as text or parsed back.
 * FixedForm and RoundHalfEven share that path and differ in how they treat a tie, and PatternForm
 * trims and pads what FixedForm returns. No state is kept between calls.
 */
#include "platform/forms/Numbers.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

namespace forms {
namespace {

// A finite value as sign, 15 significant decimal digits and the decimal exponent of the
// first digit (value = 0.d1d2...d15 x 10^(exponent + 1)).
struct Decimal15 {
    bool negative = false;
    std::string digits;
    int exponent = 0;
};

// The value must be finite, since the text of an infinity or NaN has no exponent to find.
// Precision 14 counts the digits after the point, so 15 come out in all: 2.675 becomes
// "2.67500000000000e+00", giving digits "267500000000000" and exponent 0.
Decimal15 ToDecimal15(double value) {
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific, 14);
    const std::string_view text(buffer, result.ptr - buffer);
    Decimal15 d;
    std::size_t i = 0;
    if (text[i] == '-') {
        d.negative = true;
        ++i;
    }
    const std::size_t e = text.find('e');
    for (; i < e; ++i)
        if (text[i] != '.') d.digits += text[i];
    // from_chars accepts a minus but no plus, so a plus is stepped over.
    std::from_chars(text.data() + e + 1 + (text[e + 1] == '+'), text.data() + text.size(), d.exponent);
    return d;
}

enum class Tie { AwayFromZero, ToEven };

// The value rounded to the given decimals, judged on its 15-digit form, as unsigned digits
// with the point placed `decimals` from the right ("1.01", "0.0313", "0").
std::string RoundDecimal(const Decimal15& d, int decimals, Tie tie, bool& isZero) {
    std::string whole;  // the rounded value times 10^decimals, in digits
    // How many of the 15 digits survive. 1.005 with 2 decimals keeps 0 + 1 + 2 = 3, "100"; the
    // next digit is 5, so a tie away from zero gives "101" and finally "1.01". A negative count
    // means the value is below a tenth of the last decimal place, so it rounds to zero.
    const int keep = d.exponent + 1 + decimals;
    if (keep >= static_cast<int>(d.digits.size())) {
        whole = d.digits + std::string(keep - d.digits.size(), '0');
    } else if (keep >= 0) {
        whole = d.digits.substr(0, keep);
        const char next = d.digits[keep];
        const bool restNonZero = d.digits.find_first_not_of('0', keep + 1) != std::string::npos;
        // With no digit kept, the last digit counts as an even 0. Under ToEven 0.125 keeps "12"
        // and stays, while 2.675 keeps "267" and goes up to "268".
        const bool lastOdd = !whole.empty() && (whole.back() - '0') % 2 == 1;
        bool up = next > '5' || (next == '5' && (tie == Tie::AwayFromZero || restNonZero || lastOdd));
        if (up) {
            // The carry runs left through the nines. 9.996 with 2 decimals goes from "999" to
            // "000", and the 1 put in front makes "1000", hence "10.00".
            int pos = static_cast<int>(whole.size()) - 1;
            while (pos >= 0 && whole[pos] == '9') whole[pos--] = '0';
            if (pos < 0) whole.insert(whole.begin(), '1');
            else ++whole[pos];
        }
    }
    // Guarantees a digit before the point: "313" with 4 decimals becomes "00313", then "0.0313".
    if (whole.size() <= static_cast<std::size_t>(decimals))
        whole.insert(whole.begin(), decimals + 1 - whole.size(), '0');
    isZero = whole.find_first_not_of('0') == std::string::npos;
    // The second bound keeps one integer digit, and it also applies when there are only zeros and
    // the search finds nothing.
    const std::size_t firstSignificant = std::min(whole.find_first_not_of('0'), whole.size() - decimals - 1);
    whole.erase(0, firstSignificant);
    if (decimals > 0) whole.insert(whole.size() - decimals, ".");
    return whole;
}

// What a number beyond the double range reads as: 0 below it, an infinity above it. The text is
// digits with an optional point and an optional exponent "e", "e+" or "e-" with digits.
double OutOfRange(std::string_view number) {
    const std::size_t e = std::min(number.find('e'), number.size());
    const std::string_view mantissa = number.substr(0, e);
    const std::size_t point = std::min(mantissa.find('.'), mantissa.size());
    const std::size_t first = mantissa.find_first_of("123456789");
    if (first == std::string_view::npos) return 0;
    // The decimal exponent of the first significant digit.
    long long exponent = first < point ? static_cast<long long>(point - first) - 1
                                       : static_cast<long long>(point) - static_cast<long long>(first);
    if (e < number.size()) {
        std::string_view written = number.substr(e + 1);
        const bool down = !written.empty() && written.front() == '-';
        if (!written.empty() && (written.front() == '-' || written.front() == '+')) written.remove_prefix(1);
        long long shift = 0;
        // An exponent too long even for long long is replaced by half the maximum, which leaves
        // room to add the mantissa's own exponent without overflow.
        if (std::from_chars(written.data(), written.data() + written.size(), shift).ec != std::errc())
            shift = std::numeric_limits<long long>::max() / 2;
        exponent += down ? -shift : shift;
    }
    // The sign of the exponent is enough, because only numbers already found out of range come
    // here: "1e400" has exponent 400, "0.001e-400" has -403.
    return exponent > 0 ? std::numeric_limits<double>::infinity() : 0.0;
}

}  // namespace

std::optional<double> ParseNumber(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    if (text.empty()) return std::nullopt;
    if (text.front() == '+') {
        text.remove_prefix(1);
        // Without this test "+-5" would be read as -5 once the plus is gone.
        if (!text.empty() && text.front() == '-') return std::nullopt;
    }
    double value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The end test refuses trailing text such as "12ft"; the finite test refuses the words "inf"
    // and "nan", which from_chars reads as values.
    if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(value)) return std::nullopt;
    return value;
}

// Collects a clean copy of the number first and converts it in one call, since from_chars would
// stop at the first inner blank.
double LeadingNumber(std::string_view text) {
    // The characters of the number without the blanks, "D" exponents written as "e".
    std::string number;
    std::size_t i = 0;
    const auto skipBlanks = [&] {
        while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\r' || text[i] == '\n')) ++i;
    };
    const auto takeDigits = [&] {
        std::size_t taken = 0;
        for (skipBlanks(); i < text.size() && text[i] >= '0' && text[i] <= '9'; skipBlanks(), ++taken)
            number += text[i++];
        return taken;
    };
    skipBlanks();
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        if (text[i] == '-') number += '-';
        ++i;
    }
    std::size_t digits = takeDigits();
    if (i < text.size() && text[i] == '.') {
        ++i;
        number += '.';
        digits += takeDigits();
    }
    if (digits == 0) return 0;
    if (i < text.size() && std::string_view("eEdD").find(text[i]) != std::string_view::npos) {
        // Remembers the length before the exponent, so that in "3 east" the "e" is taken back and
        // 3 remains.
        const std::size_t kept = number.size();
        number += 'e';
        ++i;
        skipBlanks();
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) number += text[i++];
        if (takeDigits() == 0) number.resize(kept);
    }
    // The sign is set aside because OutOfRange expects unsigned text; it is put back on the
    // result, infinities included.
    const bool negative = number.front() == '-';
    const std::string_view digitsAndExponent = std::string_view(number).substr(negative ? 1 : 0);
    double value = 0;
    const auto result =
        std::from_chars(digitsAndExponent.data(), digitsAndExponent.data() + digitsAndExponent.size(), value);
    // from_chars leaves the value at 0 when out of range, so overflow and underflow have to be
    // told apart here.
    if (result.ec == std::errc::result_out_of_range) value = OutOfRange(digitsAndExponent);
    return negative ? -value : value;
}

std::optional<int16_t> RoundToInteger(double value) {
    // nearbyint follows the current rounding mode, by default half to even: 2.5 gives 2 and 3.5
    // gives 4.
    const double rounded = std::nearbyint(value);
    // Tested after rounding, so 32767.4 fits and 32767.5 does not. The negated form also refuses
    // NaN, for which both comparisons are false.
    if (!(rounded >= -32768.0 && rounded <= 32767.0)) return std::nullopt;
    return static_cast<int16_t>(rounded);
}

std::optional<int32_t> RoundToLong(double value) {
    const double rounded = std::nearbyint(value);
    if (!(rounded >= -2147483648.0 && rounded <= 2147483647.0)) return std::nullopt;
    return static_cast<int32_t>(rounded);
}

double RoundHalfEven(double value, int decimals) {
    if (!std::isfinite(value) || value == 0) return value;
    decimals = std::clamp(decimals, 0, 15);
    const Decimal15 d = ToDecimal15(value);
    bool isZero = false;
    const std::string text = (d.negative ? "-" : "") + RoundDecimal(d, decimals, Tie::ToEven, isZero);
    // Returns a plain zero, so that -0.001 with 2 decimals does not become a negative zero.
    if (isZero) return 0.0;
    double rounded = 0;
    std::from_chars(text.data(), text.data() + text.size(), rounded);
    return rounded;
}

std::string GeneralForm(double value, int significantDigits) {
    // Also catches negative zero, which to_chars would write as "-0".
    if (value == 0) return "0";
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general,
                                      std::clamp(significantDigits, 1, 17));
    std::string text(buffer, result.ptr);
    std::transform(text.begin(), text.end(), text.begin(), [](char c) { return c == 'e' ? 'E' : c; });
    return text;
}

std::string PrintForm(double value) {
    std::string digits = GeneralForm(std::fabs(value));
    // Only a leading "0." loses its zero; a lone "0" stays.
    if (digits.rfind("0.", 0) == 0) digits.erase(0, 1);
    return (std::signbit(value) && value != 0 ? "-" : " ") + digits + " ";
}

std::string PlainDigits(double value) {
    const double rounded = std::nearbyint(value);
    if (rounded == 0) return "0";
    // The largest double has 309 digits before the point, so the fixed form fits with its sign.
    char buffer[400];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, rounded, std::chars_format::fixed, 0);
    return std::string(buffer, result.ptr);
}

std::string FixedForm(double value, int decimals) {
    decimals = std::max(decimals, 0);
    if (!std::isfinite(value)) return GeneralForm(value);
    if (value == 0) return decimals > 0 ? "0." + std::string(decimals, '0') : "0";
    const Decimal15 d = ToDecimal15(value);
    bool isZero = false;
    const std::string text = RoundDecimal(d, decimals, Tie::AwayFromZero, isZero);
    return (d.negative && !isZero ? "-" : "") + text;
}

std::string PatternForm(double value, std::string_view pattern) {
    const std::size_t point = pattern.find('.');
    const std::string_view integerPattern = pattern.substr(0, point);
    const std::string_view decimalPattern = point == std::string_view::npos ? std::string_view() : pattern.substr(point + 1);
    const auto required = [](std::string_view part) { return static_cast<std::size_t>(std::count(part.begin(), part.end(), '0')); };
    if (!std::isfinite(value)) return GeneralForm(value);

    // Each character after the pattern's point allows one decimal, so this is the maximum; the
    // zeros among them set the minimum. With "####0.##", 5 becomes "5.00" here and "5." after the
    // trim below.
    std::string text = FixedForm(value, static_cast<int>(decimalPattern.size()));
    const bool negative = !text.empty() && text.front() == '-';
    if (negative) text.erase(0, 1);
    const std::size_t textPoint = text.find('.');
    std::string whole = text.substr(0, textPoint);
    std::string decimals = textPoint == std::string::npos ? std::string() : text.substr(textPoint + 1);
    while (decimals.size() > required(decimalPattern) && decimals.back() == '0') decimals.pop_back();
    // A lone integer 0 is dropped first and comes back only if the pattern has a '0' there: 0.5 is
    // ".50" under "###.00". Zero under "#" gives an empty text.
    if (whole == "0") whole.clear();
    if (whole.size() < required(integerPattern)) whole.insert(0, required(integerPattern) - whole.size(), '0');
    return (negative ? "-" : "") + whole + (point == std::string_view::npos ? "" : "." + decimals);
}

}  // namespace forms
