// Variants, addresses, number formats and the colour palette.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "platform/forms/Numbers.h"
#include "platform/sheet/Store.h"

namespace sheet {

// Converts cell values, dates, addresses, sheet names and colours between their stored and written
// forms. Dates are day numbers with the time as a fraction: DateTime builds them through
// DaysFromCivil, and Display turns them back through CivilFromDays when the number format asks for
// a date. Addresses pass from ParseAddress through ParseRef to ColumnNumber, with 0 standing for a
// missing or invalid part on the way. The functions keep no state between calls; they report bad
// input through their return value.
const char* ErrorText(CellError error) {
    switch (error) {
    case CellError::Null: return "#NULL!";
    case CellError::Div0: return "#DIV/0!";
    case CellError::Value: return "#VALUE!";
    case CellError::Ref: return "#REF!";
    case CellError::Name: return "#NAME?";
    case CellError::Num: return "#NUM!";
    case CellError::NA: return "#N/A";
    }
    return "#VALUE!";
}

namespace {

// Days from 1899-12-30 to the date (proleptic Gregorian).
long DaysFromCivil(int y, int m, int d) {
    // The year is taken to start in March, which puts the leap day last, where it shifts no other
    // month. January and February therefore belong to the year before.
    y -= m <= 2;
    // Division truncates towards zero, so the 399 is taken off first to round negative years down
    // to their era.
    const long era = (y >= 0 ? y : y - 399) / 400;
    const long yoe = y - era * 400;
    const long doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468 + 25569;  // 25569: 1899-12-30 to 1970-01-01
}

// Exact inverse of DaysFromCivil: 2 gives day 109513 of era 4, then year 299, day 306, month index
// 10, and so 1900-01-01.
void CivilFromDays(long z, int& y, int& m, int& d) {
    z -= 25569;
    z += 719468;
    const long era = (z >= 0 ? z : z - 146096) / 146097;
    const long doe = z - era * 146097;
    // Leap days are taken out before dividing by 365, or late days of an era would fall into the
    // following year.
    const long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const long mp = (5 * doy + 2) / 153;
    d = int(doy - (153 * mp + 2) / 5 + 1);
    m = int(mp < 10 ? mp + 3 : mp - 9);
    y = int(yoe + era * 400 + (m <= 2));
}

}  // namespace

// The time becomes a fraction of a day: 1900-01-01 18:00 is 2.75. The value stays of type Number,
// and date_ only marks it as a date.
Variant Variant::DateTime(int year, int month, int day, int hour, int minute, int second) {
    Variant v(double(DaysFromCivil(year, month, day)) + (hour * 3600.0 + minute * 60.0 + second) / 86400.0);
    v.date_ = true;
    return v;
}

Result<double> Variant::AsDouble() const {
    switch (type_) {
    case Type::Empty: return 0.0;
    case Type::Number: return number_;
    case Type::Text: {
        if (auto n = forms::ParseNumber(text_)) return *n;
        return Status::Fail("The text \"" + text_ + "\" is not a number.");
    }
    case Type::Error: return Status::Fail(std::string("The cell holds the error value ") + ErrorText(error_) + ".");
    }
    return Status::Fail("The value is not a number.");
}

std::string Variant::AsText() const {
    switch (type_) {
    case Type::Empty: return {};
    case Type::Number: return forms::GeneralForm(number_);
    case Type::Text: return text_;
    case Type::Error: return ErrorText(error_);
    }
    return {};
}

// No conversion between types: the number 1 and the text "1" differ. The date mark is ignored, so
// a date equals a plain number of the same value.
bool Variant::operator==(const Variant& other) const {
    if (type_ != other.type_) return false;
    switch (type_) {
    case Type::Empty: return true;
    case Type::Number: return number_ == other.number_;
    case Type::Text: return text_ == other.text_;
    case Type::Error: return error_ == other.error_;
    }
    return false;
}

namespace detail {

// Letters are digits from 1 to 26 with no zero, so "AB" is 1 * 26 + 2 = 28. Either case is
// accepted; 0 means no valid column. The limit of three letters also keeps n far from overflow.
int32_t ColumnNumber(std::string_view letters) {
    if (letters.empty() || letters.size() > 3) return 0;
    int32_t n = 0;
    for (char ch : letters) {
        const int up = std::toupper(static_cast<unsigned char>(ch));
        if (up < 'A' || up > 'Z') return 0;
        n = n * 26 + (up - 'A' + 1);
    }
    return n <= kMaxColumns ? n : 0;
}

std::string ColumnLetters(int32_t column) {
    std::string s;
    while (column > 0) {
        // Taking 1 off first makes Z a digit of its own: 52 gives remainder 25, "Z", then 51 / 26
        // = 1, "A", so "AZ". Zero or a negative column gives an empty string.
        const int rem = (column - 1) % 26;
        s.insert(s.begin(), char('A' + rem));
        column = (column - 1) / 26;
    }
    return s;
}

namespace {

std::string_view TrimBlanks(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

// One side of a reference: column letters, row digits or both, each with an optional "$".
bool ParseRef(std::string_view s, int32_t& row, int32_t& col) {
    row = col = 0;
    size_t i = 0;
    if (i < s.size() && s[i] == '$') ++i;
    const size_t lettersStart = i;
    while (i < s.size() && std::isalpha(static_cast<unsigned char>(s[i]))) ++i;
    if (i > lettersStart) {
        col = ColumnNumber(s.substr(lettersStart, i - lettersStart));
        if (col == 0) return false;
    }
    if (i < s.size() && s[i] == '$') ++i;
    const size_t digitsStart = i;
    while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) ++i;
    if (i != s.size()) return false;
    if (i > digitsStart) {
        // The length is checked before stoi, which would throw on a number too large for an int.
        if (i - digitsStart > 7) return false;
        row = std::stoi(std::string(s.substr(digitsStart, i - digitsStart)));
        if (row < 1 || row > kMaxRows) return false;
    }
    return row != 0 || col != 0;
}

}  // namespace

// Areas is emptied first and filled part by part, so after a false return it may hold the parts
// before the bad one. Empty text and a trailing comma fail, because the empty part is no
// reference.
bool ParseAddress(std::string_view text, std::vector<Area>& areas) {
    areas.clear();
    size_t start = 0;
    while (start <= text.size()) {
        const size_t comma = text.find(',', start);
        const std::string_view part =
            TrimBlanks(text.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start));
        const size_t colon = part.find(':');
        int32_t r1, c1, r2, c2;
        if (!ParseRef(part.substr(0, colon), r1, c1)) return false;
        if (colon == std::string_view::npos) {
            // A single reference needs both parts: "A" alone fails, while "A:A" is the whole
            // column.
            if (r1 == 0 || c1 == 0) return false;
            r2 = r1;
            c2 = c1;
        } else if (!ParseRef(part.substr(colon + 1), r2, c2)) {
            return false;
        }
        // Both sides must have the same form, so "A1:B" and "A:3" are rejected.
        if ((r1 == 0) != (r2 == 0) || (c1 == 0) != (c2 == 0)) return false;
        if (r1 == 0) { r1 = 1; r2 = kMaxRows; }          // whole columns
        if (c1 == 0) { c1 = 1; c2 = kMaxColumns; }       // whole rows
        // Corners may come in any order: "C3:A1" gives the area from row 1, column 1 to row 3,
        // column 3.
        areas.push_back(Area{std::min(r1, r2), std::min(c1, c2), std::max(r1, r2), std::max(c1, c2)});
        if (comma == std::string_view::npos) break;
        start = comma + 1;
    }
    return !areas.empty();
}

// Counts UTF-8 characters by skipping continuation bytes, those of the form 10xxxxxx, so "é"
// counts as 1 though it takes two bytes.
size_t CharacterCount(std::string_view text) {
    return size_t(std::count_if(text.begin(), text.end(),
                                [](char ch) { return (static_cast<unsigned char>(ch) & 0xC0) != 0x80; }));
}

std::string SheetNameOf(std::string stem) {
    for (auto& ch : stem)
        if (std::strchr("[]:*?/\\", ch)) ch = '_';
    // Removes whole characters from the end, continuation bytes first and then their lead byte, so
    // the cut leaves no partial character. Apostrophes are stripped afterwards, as the cut may
    // bring one to the end.
    while (CharacterCount(stem) > 31) {
        while (!stem.empty() && (static_cast<unsigned char>(stem.back()) & 0xC0) == 0x80) stem.pop_back();
        if (!stem.empty()) stem.pop_back();
    }
    while (!stem.empty() && stem.front() == '\'') stem.erase(0, 1);
    while (!stem.empty() && stem.back() == '\'') stem.pop_back();
    return stem.empty() ? "Sheet1" : stem;
}

// Blanks around the number are allowed, but "1,234" fails at the comma. The character test only
// filters; ParseNumber decides whether the rest is a number. On false, number is unchanged.
bool ParseCellNumber(std::string_view text, double& number) {
    text = TrimBlanks(text);
    if (text.empty()) return false;
    // Only plain decimal notation: no hexadecimal, no "inf" or "nan".
    for (char ch : text)
        if (!std::isdigit(static_cast<unsigned char>(ch)) && ch != '.' && ch != '-' && ch != '+' && ch != 'e' && ch != 'E')
            return false;
    if (auto n = forms::ParseNumber(text)) {
        number = *n;
        return true;
    }
    return false;
}

namespace {

std::string DateText(double serial, bool withTime) {
    // Floor rather than truncation keeps the time part positive for negative serials: -0.25 is day
    // -1 plus 0.75.
    const double days = std::floor(serial);
    int y, m, d;
    CivilFromDays(long(days), y, m, d);
    char buf[64];
    if (!withTime) {
        std::snprintf(buf, sizeof buf, "%d/%d/%04d", m, d, y);
    } else {
        const long secs = std::lround((serial - days) * 86400.0);
        std::snprintf(buf, sizeof buf, "%d/%d/%04d %ld:%02ld", m, d, y, (secs / 3600) % 24, (secs / 60) % 60);
    }
    return buf;
}

}  // namespace

// Only numbers follow the format; texts, errors and empty cells show as they are. A format that
// matches none of the tests falls back to the general form.
std::string Display(const Variant& value, const std::string& numberFormat) {
    if (!value.IsNumber()) return value.AsText();
    const double v = value.Number();
    const std::string& f = numberFormat;
    if (f.empty() || f == "General" || f == "@") return forms::GeneralForm(v);
    // "0", "0.00", "0.000000": a fixed count of decimals.
    if (f[0] == '0' && std::all_of(f.begin(), f.end(), [](char c) { return c == '0' || c == '.'; })) {
        const size_t point = f.find('.');
        // The zeros after the point are counted: "0.00" gives 4 - 1 - 1 = 2, and "0" gives 0.
        const int decimals = point == std::string::npos ? 0 : int(f.size() - point - 1);
        return forms::FixedForm(v, decimals);
    }
    // The order of the date parts in the format is not followed: "yyyy-mm-dd" also shows
    // month/day/year. An h adds hours and minutes, so 2.75 reads "1/1/1900 18:00".
    if (f.find('y') != std::string::npos || f.find('d') != std::string::npos)
        return DateText(v, f.find('h') != std::string::npos);
    return forms::GeneralForm(v);
}

namespace {

// The default 56-colour palette, indexes 1 to 56.
constexpr uint32_t kPalette[56] = {
    0x000000, 0xFFFFFF, 0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00, 0xFF00FF, 0x00FFFF,
    0x800000, 0x008000, 0x000080, 0x808000, 0x800080, 0x008080, 0xC0C0C0, 0x808080,
    0x9999FF, 0x993366, 0xFFFFCC, 0xCCFFFF, 0x660066, 0xFF8080, 0x0066CC, 0xCCCCFF,
    0x000080, 0xFF00FF, 0xFFFF00, 0x00FFFF, 0x800080, 0x800000, 0x008080, 0x0000FF,
    0x00CCFF, 0xCCFFFF, 0xCCFFCC, 0xFFFF99, 0x99CCFF, 0xFF99CC, 0xCC99FF, 0xFFCC99,
    0x3366FF, 0x33CCCC, 0x99CC00, 0xFFCC00, 0xFF9900, 0xFF6600, 0x666699, 0x969696,
    0x003366, 0x339966, 0x003300, 0x333300, 0x993300, 0x993366, 0x333399, 0x333333};

}  // namespace

// Indexes start at 1; others, xlColorIndexNone among them, give white.
uint32_t PaletteRgb(int index) { return index >= 1 && index <= 56 ? kPalette[index - 1] : 0xFFFFFF; }

// Needs an exact match, ignoring bits above the low 24, and gives -1 without one. Repeated colours
// return their first index, so 0x000080, held at 11 and 25, gives 11.
int PaletteIndex(uint32_t rgb) {
    for (int i = 0; i < 56; ++i)
        if (kPalette[i] == (rgb & 0xFFFFFF)) return i + 1;
    return -1;
}

}  // namespace detail
}  // namespace sheet
