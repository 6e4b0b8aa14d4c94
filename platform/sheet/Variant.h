#pragma once
#include <string>
#include <utility>

// Values, outcomes and constant codes of the spreadsheet object model.
namespace sheet {

// The outcome of a call: fine, or one sentence naming what failed.
struct Status {
    std::string error;  // empty when the call succeeded

    bool ok() const noexcept { return error.empty(); }
    explicit operator bool() const noexcept { return ok(); }
    static Status Ok() { return {}; }
    static Status Fail(std::string message) { return {std::move(message)}; }
};

// A value or the sentence saying why there is none.
template <class T>
class Result {
public:
    Result(T value) : value_(std::move(value)) {}
    Result(Status failure) : error_(std::move(failure.error)) {
        if (error_.empty()) error_ = "The call failed.";
    }

    bool ok() const noexcept { return error_.empty(); }
    explicit operator bool() const noexcept { return ok(); }
    const T& value() const { return value_; }
    const T& operator*() const { return value_; }
    const T* operator->() const { return &value_; }
    T value_or(T fallback) const { return ok() ? value_ : std::move(fallback); }
    const std::string& error() const noexcept { return error_; }
    Status status() const { return Status{error_}; }

private:
    T value_{};
    std::string error_;
};

// The error values a cell can hold.
enum class CellError { Null, Div0, Value, Ref, Name, Num, NA };
// "#DIV/0!", "#NUM!", "#VALUE!" ...
const char* ErrorText(CellError error);

// What a cell holds: nothing, a number, a text or an error value.
class Variant {
public:
    enum class Type { Empty, Number, Text, Error };

    Variant() = default;
    Variant(double number) : type_(Type::Number), number_(number) {}
    Variant(int number) : type_(Type::Number), number_(number) {}
    Variant(long number) : type_(Type::Number), number_(static_cast<double>(number)) {}
    Variant(const char* text) : type_(Type::Text), text_(text) {}
    Variant(std::string text) : type_(Type::Text), text_(std::move(text)) {}
    Variant(CellError error) : type_(Type::Error), error_(error) {}
    // A date and time as the day number the spreadsheet counts (days since 1899-12-30);
    // a cell given it shows it as a date when its format is General.
    static Variant DateTime(int year, int month, int day, int hour = 0, int minute = 0,
                            int second = 0);

    Type type() const noexcept { return type_; }
    bool IsEmpty() const noexcept { return type_ == Type::Empty; }
    bool IsNumber() const noexcept { return type_ == Type::Number; }
    bool IsText() const noexcept { return type_ == Type::Text; }
    bool IsError() const noexcept { return type_ == Type::Error; }
    bool IsDate() const noexcept { return date_; }

    double Number() const noexcept { return number_; }
    const std::string& Text() const noexcept { return text_; }
    CellError Error() const noexcept { return error_; }

    // Conversion to a double as the old runtime made it: a number as it is, nothing as 0,
    // a text only when the whole of it (blanks trimmed) is a number; error values fail.
    Result<double> AsDouble() const;
    // Conversion to text: a number in the general form (15 significant digits), nothing as "",
    // an error value as its text ("#DIV/0!").
    std::string AsText() const;

    bool operator==(const Variant& other) const;

private:
    Type type_ = Type::Empty;
    bool date_ = false;
    double number_ = 0;
    CellError error_ = CellError::Value;
    std::string text_;
};

// Save formats (SaveAs).
constexpr int xlWorkbookNormal = -4143;  // written as .xlsx content whatever the name
constexpr int xlCSV = 6;                 // comma-delimited text of the active sheet
constexpr int xlDBF4 = 11;               // dBASE IV table of the active sheet
constexpr int xlNoChange = 1;            // access mode

// Horizontal and vertical alignment.
constexpr int xlGeneral = 1;
constexpr int xlLeft = -4131;
constexpr int xlCenter = -4108;
constexpr int xlRight = -4152;
constexpr int xlTop = -4160;
constexpr int xlBottom = -4107;

// Directions for End, Delete and Insert.
constexpr int xlToLeft = -4159;
constexpr int xlToRight = -4161;
constexpr int xlUp = -4162;
constexpr int xlDown = -4121;
constexpr int xlShiftToLeft = xlToLeft;
constexpr int xlShiftUp = xlUp;
constexpr int xlShiftDown = xlDown;
constexpr int xlShiftToRight = xlToRight;

constexpr int xlCellTypeBlanks = 4;      // SpecialCells
constexpr int xlWhole = 1;               // Replace: whole cell
constexpr int xlPart = 2;                // Replace: part of the cell
constexpr int xlByRows = 1;
constexpr int xlColorIndexNone = -4142;  // Interior.ColorIndex: no fill
constexpr int xlPasteValues = -4163;
constexpr int xlPasteAll = -4104;
constexpr int xlPasteSpecialOperationNone = -4142;

// Application.Cursor.
constexpr int xlDefault = -4143;
constexpr int xlNorthwestArrow = 1;
constexpr int xlWait = 2;

}  // namespace sheet
