/*
 * Turns a stored value into the type a caller asks for, and dates into text. The typed reads first
 * refuse Null, then mostly go through NumberOf, which brings integers, reals and numeric texts to
 * a double; the two integer reads share WholeNumber for rounding and range. Failures leave as an
 * Error whose description ends with the field's name if one was given.
 */
#include "platform/db/Value.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>
#include <optional>

namespace db {
namespace {

std::string Named(const std::string& field) { return field.empty() ? std::string() : " in field " + field; }

[[noreturn]] void Fail(long number, const std::string& what, const std::string& field) {
    throw Error(number, what + Named(field));
}

// Reads a text as a number the way the old runtime converted a text to a number: blanks around
// it are allowed, nothing else. Locale-independent.
std::optional<double> TextNumber(const std::string& text) {
    size_t begin = text.find_first_not_of(" \t");
    size_t end = text.find_last_not_of(" \t");
    // An empty or blank text is no number, so it ends as a type mismatch and not as 0.
    if (begin == std::string::npos) return std::nullopt;
    const char* first = text.data() + begin;
    const char* last = text.data() + end + 1;
    // from_chars accepts a leading minus but no plus, so the plus is skipped here.
    if (*first == '+') ++first;
    double value = 0;
    auto [ptr, ec] = std::from_chars(first, last, value);
    // Parsing must reach the last non-blank character: " 12 " gives 12, "12 kg" gives nothing. A
    // number too large for a double gives nothing either.
    if (ec != std::errc() || ptr != last) return std::nullopt;
    return value;
}

// Null and unreadable text both come back empty, so callers that must tell them apart check for
// Null first.
std::optional<double> NumberOf(const Value& v) {
    switch (v.kind()) {
        case Value::Kind::Integer: return static_cast<double>(v.integer());
        case Value::Kind::Real: return v.real();
        case Value::Kind::Text: return TextNumber(v.text());
        case Value::Kind::Null: break;
    }
    return std::nullopt;
}

void RequireValue(const Value& v, const std::string& field) {
    if (v.IsNull()) Fail(kInvalidUseOfNull, "Invalid use of Null", field);
}

long long WholeNumber(const Value& v, long long low, long long high, const std::string& field) {
    RequireValue(v, field);
    if (v.kind() == Value::Kind::Integer) {
        // Integers are compared as they are, without a detour through double that could lose
        // digits.
        if (v.integer() < low || v.integer() > high) Fail(kOverflow, "Overflow", field);
        return v.integer();
    }
    std::optional<double> number = NumberOf(v);
    if (!number) Fail(kTypeMismatch, "Type mismatch", field);
    double rounded = std::nearbyint(*number);  // the default rounding mode goes half to even
    // Written as a negation so that NaN, which fails both comparisons, is refused too. For
    // int16_t, 32767.4 rounds to 32767 and fits, while 32767.5 rounds to 32768 and overflows.
    if (!(rounded >= static_cast<double>(low) && rounded <= static_cast<double>(high))) Fail(kOverflow, "Overflow", field);
    return static_cast<long long>(rounded);
}

}  // namespace

Value::Value(std::chrono::year_month_day date) : kind_(Kind::Text) {
    char buffer[16];
    // Zero padding gives years 0 to 9999 the ten characters AsDate insists on.
    std::snprintf(buffer, sizeof buffer, "%04d-%02u-%02u", static_cast<int>(date.year()),
                  static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()));
    text_ = buffer;
}

std::string Value::AsText(const std::string& field) const {
    RequireValue(*this, field);
    if (kind_ == Kind::Text) return text_;
    if (kind_ == Kind::Integer) return std::to_string(integer_);
    char buffer[32];
    // Fifteen significant digits hide binary noise: 0.1 + 0.2 reads as "0.3". The decimal sign is
    // a point in every locale.
    auto [ptr, ec] = std::to_chars(buffer, buffer + sizeof buffer, real_, std::chars_format::general, 15);
    return std::string(buffer, ec == std::errc() ? ptr : buffer);
}

double Value::AsDouble(const std::string& field) const {
    RequireValue(*this, field);
    std::optional<double> number = NumberOf(*this);
    if (!number) Fail(kTypeMismatch, "Type mismatch", field);
    return *number;
}

int16_t Value::AsInt16(const std::string& field) const {
    return static_cast<int16_t>(WholeNumber(*this, std::numeric_limits<int16_t>::min(),
                                            std::numeric_limits<int16_t>::max(), field));
}

int32_t Value::AsInt32(const std::string& field) const {
    return static_cast<int32_t>(WholeNumber(*this, std::numeric_limits<int32_t>::min(),
                                            std::numeric_limits<int32_t>::max(), field));
}

bool Value::AsBool(const std::string& field) const {
    RequireValue(*this, field);
    // Only these exact spellings count as words; other text must read as a number, so "-1" is true
    // and "true" is a type mismatch.
    if (kind_ == Kind::Text) {
        if (text_ == "True") return true;
        if (text_ == "False") return false;
    }
    std::optional<double> number = NumberOf(*this);
    if (!number) Fail(kTypeMismatch, "Type mismatch", field);
    return *number != 0;
}

std::chrono::year_month_day Value::AsDate(const std::string& field) const {
    RequireValue(*this, field);
    int y = 0;
    unsigned m = 0, d = 0;
    int consumed = 0;
    // The count of consumed characters forces full padding: "2024-3-05" is refused. Text after the
    // separator is not examined.
    bool parsed = kind_ == Kind::Text && text_.size() >= 10 &&
                  std::sscanf(text_.c_str(), "%4d-%2u-%2u%n", &y, &m, &d, &consumed) == 3 && consumed == 10 &&
                  (text_.size() == 10 || text_[10] == ' ' || text_[10] == 'T');
    std::chrono::year_month_day date{std::chrono::year(y), std::chrono::month(m), std::chrono::day(d)};
    // Rejects days the calendar lacks, such as 2023-02-29.
    if (!parsed || !date.ok()) Fail(kTypeMismatch, "Type mismatch", field);
    return date;
}

bool ValuesEqual(const Value& a, const Value& b) {
    if (a.IsNull() || b.IsNull()) return false;
    // Two texts never compare as numbers: "5" and "5.0" differ, though the number 5 equals both.
    if (a.kind() == Value::Kind::Text && b.kind() == Value::Kind::Text) return a.text() == b.text();
    std::optional<double> x = NumberOf(a), y = NumberOf(b);
    return x && y && *x == *y;
}

}  // namespace db
