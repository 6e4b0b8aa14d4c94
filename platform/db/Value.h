#pragma once
#include <chrono>
#include <cstdint>
#include <exception>
#include <string>

namespace db {

// A failure of the database stand-in: a number and a description, as the old data layer gave
// them. Every call of platform/db reports its failures by throwing this; the engine that made
// the call catches it and turns it into its outcome, so none reaches a window.
class Error : public std::exception {
public:
    Error(long number, std::string description) : number_(number), description_(std::move(description)) {}
    long number() const { return number_; }
    const std::string& description() const { return description_; }
    const char* what() const noexcept override { return description_.c_str(); }

private:
    long number_;
    std::string description_;
};

// The numbers callers may test for.
constexpr long kOverflow = 6;
constexpr long kTypeMismatch = 13;
constexpr long kInvalidUseOfNull = 94;
constexpr long kNoCurrentRecord = 3021;
constexpr long kFileInUse = 3045;
constexpr long kItemNotFound = 3265;
constexpr long kCommandFailed = -2147217900;  // a statement the engine rejected or could not run
constexpr long kOpenFailed = -2147467259;     // a database file that cannot be opened or copied

// One field value or one statement parameter: Null, a whole number, a real number or a text.
class Value {
public:
    enum class Kind { Null, Integer, Real, Text };

    Value() = default;
    Value(int v) : kind_(Kind::Integer), integer_(v) {}
    Value(long v) : kind_(Kind::Integer), integer_(v) {}
    Value(long long v) : kind_(Kind::Integer), integer_(v) {}
    Value(double v) : kind_(Kind::Real), real_(v) {}
    Value(const char* v) : kind_(Kind::Text), text_(v) {}
    Value(std::string v) : kind_(Kind::Text), text_(std::move(v)) {}
    Value(bool) = delete;  // a Yes/No value is YesNo(flag), stored as -1 or 0
    // A date is stored as ISO text, "YYYY-MM-DD".
    explicit Value(std::chrono::year_month_day date);

    Kind kind() const { return kind_; }
    bool IsNull() const { return kind_ == Kind::Null; }
    bool IsNumber() const { return kind_ == Kind::Integer || kind_ == Kind::Real; }
    long long integer() const { return integer_; }
    double real() const { return real_; }
    const std::string& text() const { return text_; }

    // Typed reads. Each fails on Null (kInvalidUseOfNull) and on a value of the wrong sort
    // (kTypeMismatch); numbers out of range fail with kOverflow. `field` names the value in the
    // error description.
    std::string AsText(const std::string& field = {}) const;
    double AsDouble(const std::string& field = {}) const;
    // A REAL is rounded half to even before the range check.
    int16_t AsInt16(const std::string& field = {}) const;
    int32_t AsInt32(const std::string& field = {}) const;
    // Non-zero is true, as a Yes/No column holds -1 and 0.
    bool AsBool(const std::string& field = {}) const;
    // ISO text "YYYY-MM-DD", optionally followed by a time.
    std::chrono::year_month_day AsDate(const std::string& field = {}) const;

private:
    Kind kind_ = Kind::Null;
    long long integer_ = 0;
    double real_ = 0;
    std::string text_;
};

// The value of a Yes/No column: -1 for true, 0 for false.
inline Value YesNo(bool flag) { return Value(flag ? -1 : 0); }

// Compares two values as the old runtime compared variants: a number and a text that reads as
// the same number are equal (5 equals "5"); texts compare exactly, letter case included; Null
// equals nothing, not even Null.
bool ValuesEqual(const Value& a, const Value& b);

}  // namespace db
