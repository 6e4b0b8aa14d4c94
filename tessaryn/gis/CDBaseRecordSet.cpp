/*
 * Reads and writes dBASE tables through a file descriptor, one record at a time in buffer_. The
 * move functions set or keep position_ and read through ReadRecord, and field values are decoded
 * from and encoded into buffer_. A changed field reaches the file only through Update, which
 * rewrites the current record or, after AddNew, appends a new one. While holdAppends_ is on,
 * appended records gather in held_, and WriteHeld must bring them into the file before a record is
 * read or rewritten or the file is closed. A new table gets its fields from AddField first and its
 * file from MakeNew afterwards. Texts are UTF-8 outside the class and Windows-1252 in the table.
 */
#include "tessaryn/gis/CDBaseRecordSet.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QSaveFile>
#include <QString>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <optional>

#include "platform/forms/EventQueue.h"
#include "platform/forms/Numbers.h"
#include "platform/files/SaveFiles.h"
#include "platform/map/Layer.h"
#include "tessaryn/gis/ShapeFileTools.h"

namespace {

using namespace std::chrono;
using Value = CDBaseRecordSet::Value;
using Null = CDBaseRecordSet::Null;

// The local wall-clock time without a zone. tm_year counts from 1900 and tm_mon from 0, hence the
// two additions.
local_seconds SystemNow() {
    const std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    return local_days{year{tm.tm_year + 1900} / (tm.tm_mon + 1) / tm.tm_mday} + hours{tm.tm_hour} +
           minutes{tm.tm_min} + seconds{tm.tm_sec};
}

// One clock for all record sets of the process, made at the first call. SetClock assigns through
// the reference returned here.
CDBaseRecordSet::Clock& SharedClock() {
    static CDBaseRecordSet::Clock clock = SystemNow;
    return clock;
}

// Characters 0x80-0x9F of Windows-1252; the five it leaves undefined map to the same code point.
constexpr char16_t kHigh1252[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// Below 0x80 and from 0xA0 to 0xFF the byte equals the code point; the rest is looked up by its
// index in the table, so 0x20AC at index 0 becomes byte 0x80.
char CodePointTo1252(char32_t c) {
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return static_cast<char>(c);
    for (int i = 0; i < 32; ++i)
        if (kHigh1252[i] == c) return static_cast<char>(0x80 + i);
    return '?';
}

// UTF-8 text as Windows-1252 bytes; what it cannot hold (and malformed UTF-8) becomes "?".
std::string ToAnsi(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        // The high bits of the lead byte tell how many bytes follow: 110 one, 1110 two, 11110
        // three. A continuation byte standing alone, or another pattern, gives -1.
        const int extra = lead < 0x80 ? 0 : (lead >> 5) == 6 ? 1 : (lead >> 4) == 14 ? 2 : (lead >> 3) == 30 ? 3 : -1;
        char32_t c = extra == 0 ? lead : extra == 1 ? (lead & 0x1F) : extra == 2 ? (lead & 0x0F) : (lead & 0x07);
        // The test of extra comes first because -1 added to the unsigned position would pass the
        // length test everywhere but at position 0.
        bool ok = extra >= 0 && i + extra < text.size();
        for (int k = 1; ok && k <= extra; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            ok = (next & 0xC0) == 0x80;
            c = (c << 6) | (next & 0x3F);
        }
        if (!ok) {
            // Only the one byte is given up and decoding resumes at the next, so a three-byte
            // character cut off after its second byte gives two question marks.
            out.push_back('?');
            ++i;
            continue;
        }
        out.push_back(CodePointTo1252(c));
        i += extra + 1;
    }
    return out;
}

// Windows-1252 bytes as UTF-8. No code point here exceeds 0xFFFF, so three bytes are enough: byte
// 0x80 becomes 0x20AC and is stored as E2 82 AC.
std::string FromAnsi(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (char b : bytes) {
        const auto u = static_cast<unsigned char>(b);
        const char32_t c = u >= 0x80 && u < 0xA0 ? kHigh1252[u - 0x80] : u;
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
        } else if (c < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (c >> 6)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xE0 | (c >> 12)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
    return out;
}

// Upper case of a Windows-1252 byte.
char Upper1252(char b) {
    const auto u = static_cast<unsigned char>(b);
    if (u >= 'a' && u <= 'z') return static_cast<char>(u - 32);
    // Small letters lie 32 above their capitals here, except that 0xF7 and 0xD7 are the division
    // and multiplication signs and no pair of letters.
    if (u >= 0xE0 && u <= 0xFE && u != 0xF7) return static_cast<char>(u - 32);
    if (u == 0x9A || u == 0x9C || u == 0x9E) return static_cast<char>(u - 0x10);
    // The capital of this letter lies outside the block of the others, at 0x9F.
    if (u == 0xFF) return static_cast<char>(0x9F);
    return b;
}

std::string UpperAnsi(std::string_view text) {
    std::string out = ToAnsi(text);
    std::transform(out.begin(), out.end(), out.begin(), Upper1252);
    return out;
}

// The result is a view into the caller's text, so it must be copied if that text is a temporary.
std::string_view TrimBlanks(std::string_view text) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    return text;
}

// Division rounding down, where C++ rounds toward zero: -1 / 12 is 0 with a remainder of other
// sign than the divisor, so the result is -1. CarryDate needs this for months before January.
int FloorDiv(int a, int b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0)) ? 1 : 0); }

// A date from year, month and day, a month or day beyond its range carrying over.
CDBaseRecordSet::Date CarryDate(int y, int m, int d) {
    // Months are counted from 0 for the carry. Month 13 of 2023 gives 12, carry 1 and so January
    // 2024; month 0 gives -1, carry -1 and so December of the year before. Days are added to the
    // first of the month, so 31 February 2023 becomes 3 March.
    const int months = m - 1;
    const int carry = FloorDiv(months, 12);
    const auto mon = static_cast<unsigned>(months - 12 * carry + 1);
    return year_month_day{sys_days{year{y + carry} / month{mon} / 1} + days{d - 1}};
}

// Without dashes this is the form a date field stores: exactly eight characters for years 0 to
// 9999, the range the setter FieldValue lets through.
std::string DateText(const CDBaseRecordSet::Date& date, bool withDashes) {
    char text[32];
    std::snprintf(text, sizeof text, withDashes ? "%04d-%02u-%02u" : "%04d%02u%02u", static_cast<int>(date.year()),
                  static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()));
    return text;
}

// The fewest digits that read back as the same double; plain notation from 1E-5 to below 1E+16.
std::string ShortestNumber(double value) {
    char text[400];
    const double size = std::fabs(value);
    // Zero is named apart because it fails the lower bound and would otherwise be written with an
    // exponent.
    const auto format = size == 0 || (size >= 1e-5 && size < 1e16) ? std::chars_format::fixed
                                                                    : std::chars_format::scientific;
    const auto [end, ec] = std::to_chars(text, text + sizeof text, value, format);
    // Should the conversion fail, the text is empty rather than a partly filled buffer.
    return std::string(text, ec == std::errc() ? end : text);
}

// A value as text: dates yyyy-mm-dd, numbers in their shortest C-locale form, True and False.
std::string ValueText(const Value& value) {
    if (const auto* s = std::get_if<std::string>(&value)) return *s;
    if (const auto* b = std::get_if<bool>(&value)) return *b ? "True" : "False";
    if (const auto* i = std::get_if<int32_t>(&value)) return std::to_string(*i);
    if (const auto* d = std::get_if<double>(&value)) return ShortestNumber(*d);
    if (const auto* date = std::get_if<CDBaseRecordSet::Date>(&value)) return DateText(*date, true);
    return {};
}

// Both kinds of empty value count as nothing to store: the setter writes either one as blanks, or
// as "?" in a logical field.
bool IsBlank(const Value& value) {
    return std::holds_alternative<std::monostate>(value) || std::holds_alternative<Null>(value);
}

// Truth values and dates give no number, so the setter refuses them for a number field. Text
// counts when forms::ParseNumber can read it.
std::optional<double> NumberOf(const Value& value) {
    if (const auto* i = std::get_if<int32_t>(&value)) return *i;
    if (const auto* d = std::get_if<double>(&value)) return *d;
    if (const auto* s = std::get_if<std::string>(&value)) return forms::ParseNumber(*s);
    return std::nullopt;
}

std::string EscapeHtml(std::string_view text) {
    std::string out;
    for (char c : text) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            default: out.push_back(c);
        }
    }
    return out;
}

void PutShort(std::string& out, uint16_t v) {
    out.push_back(static_cast<char>(v & 0xFF));
    out.push_back(static_cast<char>(v >> 8));
}

// Low byte first, through unsigned char because a plain char may be signed: bytes C1 00 must give
// 193, not a negative number.
uint16_t GetShort(const char* p) {
    return static_cast<uint16_t>(static_cast<unsigned char>(p[0]) | (static_cast<unsigned char>(p[1]) << 8));
}

// The top bit is kept as the sign, so four bytes of FF give -1; OpenFile refuses a negative record
// count.
int32_t GetLong(const char* p) {
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(p[i]);
    return static_cast<int32_t>(v);
}

// The largest header or record length AddField accepts, below the 65535 that the two-byte header
// entries could hold.
constexpr int kMaxShort = 32767;

}  // namespace

CDBaseRecordSet::CDBaseRecordSet() = default;

// Held records are still written here, but a failure cannot be reported any more. A caller that
// must know calls CloseFile first.
CDBaseRecordSet::~CDBaseRecordSet() { CloseFile(); }

// An empty clock brings back the system time. The change applies to all record sets, open ones
// included.
void CDBaseRecordSet::SetClock(Clock clock) { SharedClock() = clock ? std::move(clock) : Clock(SystemNow); }

// Keeps the message and returns false, so that a failing method can report and leave in one
// statement.
bool CDBaseRecordSet::Fail(const std::string& message) {
    lastError_ = message;
    return false;
}

bool CDBaseRecordSet::CodepageId(int32_t codepageId) {
    if (codepageId < 0 || codepageId > 255) return Fail("A code page byte must lie from 0 to 255.");
    // Only remembered here; it reaches the file with the next header written. OpenFile and MakeNew
    // both replace it.
    codepage_ = static_cast<uint8_t>(codepageId);
    return true;
}

void CDBaseRecordSet::SetToday() {
    const year_month_day today{floor<days>(SharedClock()())};
    // The header holds the year as one byte counted from 1900, so 2024 is stored as 124;
    // LastModified adds the 1900 again.
    year_ = static_cast<uint8_t>(static_cast<int>(today.year()) - 1900);
    month_ = static_cast<uint8_t>(static_cast<unsigned>(today.month()));
    day_ = static_cast<uint8_t>(static_cast<unsigned>(today.day()));
}

std::string CDBaseRecordSet::HeaderBytes() const {
    std::string out{static_cast<char>(version_), static_cast<char>(year_), static_cast<char>(month_),
                    static_cast<char>(day_)};
    const auto count = static_cast<uint32_t>(recordCount_);
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((count >> (8 * i)) & 0xFF));
    PutShort(out, headerLength_);
    PutShort(out, recordLength_);
    // These zeros fill bytes 12 to 28, which puts the code page at byte 29, where OpenFile reads
    // it, and makes the whole header 32 bytes.
    out.append(17, '\0');
    out.push_back(static_cast<char>(codepage_));
    out.append(2, '\0');
    return out;
}

bool CDBaseRecordSet::WriteAt(int64_t offset, const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        // One call may write fewer bytes than asked, so the loop goes on behind what is done. The
        // offset is given each time and the descriptor's own position plays no part.
        const ssize_t n = ::pwrite(fd_, bytes.data() + done, bytes.size() - done, offset + static_cast<int64_t>(done));
        if (n < 0 && errno == EINTR) continue;
        // Zero bytes written sets no errno; it is reported as a full disk, which also keeps the
        // loop from running on forever.
        if (n <= 0)
            return Fail("Could not write " + dbfPath_ + ": " + files::DescribeWriteError(n < 0 ? errno : ENOSPC) + ".");
        done += static_cast<size_t>(n);
    }
    return true;
}

// Takes the name without its extension and leaves the first record current, deleted or not.
bool CDBaseRecordSet::OpenFile(const std::string& fileName, bool failOnInvalidFileSize) {
    if (fileName.empty()) return Fail("No table name was given.");
    const std::string path = fileName + ".dbf";
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) return Fail(path + " does not exist.");
    // The table open until now is closed only when the new file is known to exist, so a mistyped
    // name leaves it open. It must happen before dbfPath_ changes, so that a failed write of held
    // records is reported under the right name.
    CloseFile();
    fileName_ = fileName;
    dbfPath_ = path;
    writable_ = ::access(path.c_str(), W_OK) == 0;
    // A file without write permission is still opened, for reading only; Updateable then answers
    // false.
    fd_ = ::open(path.c_str(), (writable_ ? O_RDWR : O_RDONLY) | O_CLOEXEC);
    if (fd_ < 0) return Fail("Could not open " + path + ".");
    // The definition and header are taken over only once the whole of them has been checked.
    auto refuse = [this](const std::string& message) {
        CloseFile();
        return Fail(message);
    };
    char header[32];
    if (::pread(fd_, header, sizeof header, 0) != static_cast<ssize_t>(sizeof header))
        return refuse(path + " is too short for a dBASE table.");
    const int32_t recordCount = GetLong(header + 4);
    const uint16_t headerLength = GetShort(header + 8);
    const uint16_t recordLength = GetShort(header + 10);
    struct stat info{};
    ::fstat(fd_, &info);
    // The added 1 is the end mark after the last record. With a 97-byte header and 3 records of 11
    // bytes the file should have 131 bytes. The product is taken in 64 bits, as both factors come
    // from the file.
    const int64_t expected = int64_t(recordLength) * recordCount + headerLength + 1;
    if (failOnInvalidFileSize && info.st_size != expected)
        return refuse(path + " is " + std::to_string(info.st_size) + " bytes long; its header gives " +
                      std::to_string(expected) + ".");
    // 65 bytes is the least for one field: 32 of header, 32 of descriptor and the closing byte.
    if (headerLength < 65 || recordLength < 1) return refuse(path + " has no valid dBASE header.");
    if (recordCount > map::kRecordLimit)
        return refuse(path + " holds " + std::to_string(recordCount) + " records, more than the " +
                      std::to_string(map::kRecordLimit) + " a table may hold.");
    // Takes off the 32 header bytes and the closing byte; a header of 97 bytes gives 2 fields. A
    // remainder under 32 bytes is ignored.
    const int count = (headerLength - 33) / 32;
    std::string descriptors(static_cast<size_t>(count) * 32, '\0');
    if (::pread(fd_, descriptors.data(), descriptors.size(), 32) != static_cast<ssize_t>(descriptors.size()))
        return refuse(path + " ends inside its field descriptors.");
    std::vector<DbfFieldDescriptor> fields(count);
    // Byte 0 of a record is its deletion flag, so the first field starts at 1.
    int offset = 1;
    for (int i = 0; i < count; ++i) {
        const char* d = descriptors.data() + 32 * i;
        std::copy(d, d + 11, fields[i].name.begin());
        fields[i].type = d[11];
        fields[i].length = static_cast<uint8_t>(d[16]);
        fields[i].decimals = static_cast<uint8_t>(d[17]);
        fields[i].offset = offset;
        offset += fields[i].length;
    }
    // The field readers take offset and length from the descriptor without a further check, so
    // this test keeps them inside buffer_. Fields that leave part of the record unused are
    // accepted.
    if (offset > recordLength) return refuse("The fields of " + path + " do not fit its record length.");
    // Whatever the size check asked, the records the header counts must lie in the file.
    if (recordCount < 0 || int64_t(recordLength) * recordCount + headerLength > info.st_size)
        return refuse(path + " is damaged: its header gives " + std::to_string(recordCount) + " records of " +
                      std::to_string(recordLength) + " bytes, more than its " + std::to_string(info.st_size) +
                      " bytes hold.");
    version_ = static_cast<uint8_t>(header[0]);
    year_ = static_cast<uint8_t>(header[1]);
    month_ = static_cast<uint8_t>(header[2]);
    day_ = static_cast<uint8_t>(header[3]);
    recordCount_ = recordCount;
    headerLength_ = headerLength;
    recordLength_ = recordLength;
    codepage_ = static_cast<uint8_t>(header[29]);
    fields_ = std::move(fields);
    hasFieldList_ = true;
    // The buffer always has the length of one record; reading and Update rely on that.
    buffer_.assign(recordLength_, '\0');
    editMode_ = 0;
    currentRecord_ = -1;
    return MoveFirst(false);
}

// Writes what is held and gives up the descriptor even when something fails. A second call finds
// nothing held and nothing open and returns true.
bool CDBaseRecordSet::CloseFile() {
    const bool written = WriteHeld();
    // A file system may report a failed write only when the file is closed.
    const bool closed = fd_ < 0 || ::close(fd_) == 0 || !writable_;
    // Kept before a later call can change errno.
    const int error = errno;
    fd_ = -1;
    // When the held records already failed, the message from WriteHeld is the one kept.
    if (!closed && written) return Fail("Could not write " + dbfPath_ + ": " + files::DescribeWriteError(error) + ".");
    return written;
}

bool CDBaseRecordSet::WriteHeld() {
    if (held_.empty()) return true;
    // Counted before the end mark is added, as that byte belongs to no record.
    const auto records = static_cast<int32_t>(held_.size() / recordLength_);
    held_ += '\x1A';
    // The records go before the header, so that the header in the file does not count records that
    // are not there yet.
    const bool written = fd_ >= 0 && WriteAt(heldAt_, held_) && WriteAt(0, HeaderBytes());
    // Emptied after a failure as well; otherwise the next read or close would try the same records
    // again.
    held_.clear();
    if (written) return true;
    // The records never reached the file: the table keeps the ones before them.
    recordCount_ -= records;
    if (fd_ >= 0) {
        [[maybe_unused]] const ssize_t ignored = ::pwrite(fd_, "\x1A", 1, heldAt_);
        [[maybe_unused]] const int truncated = ::ftruncate(fd_, heldAt_ + 1);
        return false;  // WriteAt has said why
    }
    return Fail("Could not write " + dbfPath_ + ".");
}

// Letter case is ignored, accented letters included. The pointer leads into fields_ and is good
// only until the field list changes.
const CDBaseRecordSet::DbfFieldDescriptor* CDBaseRecordSet::Find(std::string_view name) const {
    const std::string wanted = UpperAnsi(name);
    // Stored names have 11 bytes; a longer name would make the comparison below run past them.
    if (wanted.size() > 11) return nullptr;
    for (const DbfFieldDescriptor& field : fields_) {
        if (std::equal(wanted.begin(), wanted.end(), field.name.begin(),
                       [](char w, char stored) { return w == Upper1252(stored); }))
            return &field;
    }
    return nullptr;
}

int16_t CDBaseRecordSet::FindField(std::string_view fieldName) const {
    const DbfFieldDescriptor* field = Find(fieldName);
    return field ? static_cast<int16_t>(field - fields_.data()) : int16_t{-1};
}

// Reads the record at position_ and moves position_ behind it. Arriving at the end is a success
// that sets eof_, so loops must test eof_; a further call while it is set returns false.
bool CDBaseRecordSet::ReadRecord(bool skipDeleted) {
    if (!WriteHeld()) return false;
    if (eof_) return false;
    if (fd_ < 0) return Fail("The table " + dbfPath_ + " is not open.");
    // A record counts only when the header counts it and the file holds all of it, so that a
    // table without its end mark keeps its last record and trailing bytes are never a record.
    const int64_t end = headerLength_ + int64_t(std::max(recordCount_, 0)) * recordLength_;
    for (;;) {
        // Cleared first, so that a short read leaves nothing of the earlier record behind it.
        std::fill(buffer_.begin(), buffer_.end(), '\0');
        const ssize_t got = ::pread(fd_, buffer_.data(), recordLength_, position_);
        if (got < 0) return Fail("Could not read " + dbfPath_ + ".");
        if (got < recordLength_ || position_ + recordLength_ > end) {
            eof_ = true;
            currentRecord_ = -1;
            position_ += got;
            return true;
        }
        // A byte offset, not a record number; Update writes a changed record back to this place.
        currentRecord_ = position_;
        position_ += recordLength_;
        // Otherwise the loop passes on to the next record, so deleted records at the end of the
        // table lead to eof_.
        if (!(skipDeleted && buffer_[0] == '*')) return true;
    }
}

bool CDBaseRecordSet::MoveFirst(bool skipDeletedRecords) {
    position_ = headerLength_;
    if (recordCount_ <= 0) {
        eof_ = true;
        currentRecord_ = -1;
        return true;
    }
    // Must be cleared before the call, since ReadRecord refuses to read while it is set.
    eof_ = false;
    return ReadRecord(skipDeletedRecords);
}

bool CDBaseRecordSet::MoveTo(int32_t recordNumber) {
    if (recordNumber < 0 || recordNumber >= recordCount_)
        return Fail("Record " + std::to_string(recordNumber) + " is not in " + dbfPath_ + ".");
    // Records are numbered from 0: with a 97-byte header and 11-byte records, record 2 starts at
    // byte 119. A deleted record is passed over in favour of a later one.
    position_ = headerLength_ + int64_t(recordNumber) * recordLength_;
    return ReadRecord(true);
}

bool CDBaseRecordSet::MoveNext(bool skipDeletedRecords) { return ReadRecord(skipDeletedRecords); }

int16_t CDBaseRecordSet::FieldCount() const { return hasFieldList_ ? static_cast<int16_t>(fields_.size()) : -1; }

// A header with zero month and day still gives a valid date, because CarryDate carries them back:
// 1900, 0, 0 becomes 30 November 1899.
CDBaseRecordSet::Date CDBaseRecordSet::LastModified() const { return CarryDate(1900 + year_, month_, day_); }

std::string CDBaseRecordSet::GetFieldText(const DbfFieldDescriptor& field) const {
    const std::string_view bytes(buffer_.data() + field.offset, field.length);
    // The text ends at the first zero byte or, without one, at the field's end. Trailing blanks
    // stay; callers trim where they need to.
    return FromAnsi(bytes.substr(0, bytes.find('\0')));
}

Value CDBaseRecordSet::FieldValue(std::string_view fieldName) const {
    const DbfFieldDescriptor* field = Find(fieldName);
    return field ? ValueOf(*field) : Value{};
}

Value CDBaseRecordSet::ValueOf(const DbfFieldDescriptor& field) const {
    switch (Upper1252(field.type)) {
        case 'C': return GetFieldText(field);
        case 'L': {
            // A field of length zero has no byte of its own, so it counts as blank.
            const char b = field.length ? buffer_[field.offset] : ' ';
            if (b == '?' || b == ' ') return Null{};
            // Every other byte means False, not only F and N.
            return std::string_view("TtYy1").find(b) != std::string_view::npos;
        }
        case 'N': {
            // The trimmed view points into a temporary, so it is copied into a string within the
            // same statement.
            const std::string text(TrimBlanks(GetFieldText(field)));
            if (text.empty()) return Null{};
            const std::optional<double> number = forms::ParseNumber(text);
            // Text that is no number gives an empty value, not the Null of a blank field.
            if (!number) return {};
            if (field.decimals > 0) return *number;
            // Without decimals the value is a 32-bit integer; where RoundToLong gives none, the
            // number stays a double.
            if (const std::optional<int32_t> whole = forms::RoundToLong(*number)) return *whole;
            return *number;
        }
        case 'D': {
            const std::string text = GetFieldText(field);
            // Blank, all-zero or non-digit dates are Null, and the digit test also keeps std::stoi
            // from throwing. A day beyond its month carries over, so 20230231 reads as 3 March
            // 2023.
            if (text.size() != 8 || text == "00000000" ||
                !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
                return Null{};
            return CarryDate(std::stoi(text.substr(0, 4)), std::stoi(text.substr(4, 2)), std::stoi(text.substr(6, 2)));
        }
        default: return {};
    }
}

std::string CDBaseRecordSet::FieldValueAsString(std::string_view fieldName) const {
    const Value value = FieldValue(fieldName);
    // Handled apart because ValueText gives no text for Null.
    if (std::holds_alternative<Null>(value)) return "Null";
    return std::string(TrimBlanks(ValueText(value)));
}

// Encodes the value into the buffer; nothing reaches the file before Update. It returns true with
// nothing changed when the field is unknown or the table cannot be updated, and false for a value
// its field cannot take.
bool CDBaseRecordSet::FieldValue(std::string_view fieldName, const Value& value) {
    // A record begun by AddNew has passed the test already; this call runs once per field.
    if (editMode_ != 2 && !Updateable()) return true;
    const DbfFieldDescriptor* field = Find(fieldName);
    if (!field) return true;
    auto refuse = [&](const std::string& what, const std::string& kind) {
        return Fail("\"" + what + "\" " + kind + " field " + FieldName(static_cast<int16_t>(field - fields_.data())) +
                    " of " + dbfPath_ + ".");
    };
    // Text is read as a number only for a number field, so the text "1" is refused by a logical
    // field while the number 1 is stored as T.
    const std::optional<double> number =
        std::holds_alternative<std::string>(value) && field->type != 'N' ? std::nullopt : NumberOf(value);
    std::string text;
    switch (field->type) {
        case 'C':
            // Converted before it is cut, so the length counts table bytes, one for each
            // character, and no UTF-8 sequence is split.
            if (!IsBlank(value)) text = ToAnsi(ValueText(value)).substr(0, field->length);
            break;
        case 'N':
            if (IsBlank(value)) break;
            if (!number || !std::isfinite(*number)) return refuse(ValueText(value), "is not a number for the number");
            // A whole number without decimals is its digits, as the fixed form gives it.
            if (const auto* whole = std::get_if<int32_t>(&value); whole && field->decimals == 0)
                text = std::to_string(*whole);
            else
                text = forms::FixedForm(*number, field->decimals);
            // Without a point, find gives a position beyond any length, so the size decides. In 4
            // characters "12345" and "12345.6" are refused, "123" fits, and "1234.5" passes
            // because only its decimals are cut below.
            if (text.find('.') > field->length && text.size() > field->length)
                return refuse(text, "has more whole-number digits than the " + std::to_string(field->length) +
                                        "-character number");
            break;
        case 'L':
            if (IsBlank(value)) text = "?";
            else if (const auto* truth = std::get_if<bool>(&value)) text = *truth ? "T" : "F";
            else if (number) text = *number != 0 ? "T" : "F";
            else return refuse(ValueText(value), "is not True or False for the logical");
            break;
        case 'D': {
            const auto* date = std::get_if<Date>(&value);
            if (IsBlank(value)) break;
            // Years outside 0 to 9999 would not fit the eight characters of the stored form.
            if (!date || !date->ok() || int(date->year()) < 0 || int(date->year()) > 9999)
                return refuse(ValueText(value), "is not a date for the date");
            text = DateText(*date, false);
            break;
        }
        default: return true;
    }
    // Every field is filled to its exact length, or bytes of the earlier value would remain.
    // Numbers are set to the right, "12" in 5 characters having three blanks before it, and the
    // rest to the left.
    if (text.size() >= field->length) text.resize(field->length);
    else if (field->type == 'N') text.insert(0, field->length - text.size(), ' ');
    else text.append(field->length - text.size(), ' ');
    std::copy(text.begin(), text.end(), buffer_.begin() + field->offset);
    // 0 means no change, 1 a changed record and 2 a new one. A new record stays at 2, so that
    // Update appends it.
    if (editMode_ == 0) editMode_ = 1;
    return true;
}

int16_t CDBaseRecordSet::FieldType(std::string_view fieldName) const {
    const DbfFieldDescriptor* field = Find(fieldName);
    return field ? static_cast<int16_t>(static_cast<unsigned char>(field->type)) : int16_t{0};
}

int16_t CDBaseRecordSet::FieldLength(std::string_view fieldName) const {
    const DbfFieldDescriptor* field = Find(fieldName);
    return field ? field->length : int16_t{0};
}

int16_t CDBaseRecordSet::FieldDecimalCount(std::string_view fieldName) const {
    const DbfFieldDescriptor* field = Find(fieldName);
    return field ? field->decimals : int16_t{0};
}

std::string CDBaseRecordSet::FieldName(int16_t fieldIndex) const {
    if (fieldIndex < 0 || fieldIndex >= static_cast<int>(fields_.size())) return {};
    // The view is limited to 11 bytes because a stored name may use all of them and have no
    // closing zero.
    const std::string_view name(fields_[fieldIndex].name.data(), 11);
    return FromAnsi(name.substr(0, name.find('\0')));
}

// Writes the buffer according to editMode_. After a failure before the record is stored or held,
// editMode_ keeps its value, so the change still counts as pending.
bool CDBaseRecordSet::Update() {
    if (editMode_ == 0) return true;
    if (fd_ < 0) return Fail("The table " + dbfPath_ + " is not open.");
    if (editMode_ == 1) {
        // A change is rewritten over the record in the buffer; with none read there is no place.
        if (currentRecord_ < 0) return Fail("No record of " + dbfPath_ + " is current to rewrite.");
        // The current record may itself be among the held ones; written later, they would
        // overwrite this change with the old contents.
        if (!WriteHeld()) return false;
        SetToday();
        if (!WriteAt(currentRecord_, buffer_) || !WriteAt(0, HeaderBytes())) return false;
    } else {
        // Records held before holding was turned off go first, so this one follows them.
        if (!holdAppends_ && !WriteHeld()) return false;
        const int64_t at = headerLength_ + int64_t(recordCount_) * recordLength_;
        if (holdAppends_) {
            // Only the first held record fixes the place in the file; those after it follow
            // without gaps, so one write covers them all.
            if (held_.empty()) {
                SetToday();
                heldAt_ = at;
            }
            held_ += buffer_;
            // Held records count at once, which gives the next one its place behind this.
            // WriteHeld takes them off again if it fails.
            ++recordCount_;
            currentRecord_ = at;
            position_ = at + recordLength_;
            editMode_ = 0;
            // Held records are written once they reach 1048576 bytes; with records of 100 bytes
            // that is at the 10486th. The result can therefore report a failure of records
            // accepted earlier.
            return held_.size() < (size_t(1) << 20) || WriteHeld();
        }
        SetToday();
        // A failed append puts the end mark back, so the file stays the table it was.
        auto restore = [&] {
            [[maybe_unused]] const ssize_t ignored = ::pwrite(fd_, "\x1A", 1, at);
            [[maybe_unused]] const int truncated = ::ftruncate(fd_, at + 1);
            return false;
        };
        // The record goes over the old end mark and brings a new one behind it. The header follows
        // only afterwards, so it does not count a record that failed to be written.
        if (!WriteAt(at, buffer_ + '\x1A')) return restore();
        // Raised before the header is built, because HeaderBytes takes the count from here.
        ++recordCount_;
        if (!WriteAt(0, HeaderBytes())) {
            --recordCount_;
            return restore();
        }
        currentRecord_ = at;
        position_ = at + recordLength_;
    }
    editMode_ = 0;
    return true;
}

bool CDBaseRecordSet::Updateable() const {
    std::error_code ec;
    // The path is looked up on each call, so a table whose file was removed while open is no
    // longer updateable.
    return !fileName_.empty() && writable_ && std::filesystem::exists(dbfPath_, ec);
}

// Creates the file for the fields AddField has gathered, which also set the header and record
// lengths written here. Files of the same name are deleted first, so an existing table is lost
// even if a later step fails.
bool CDBaseRecordSet::MakeNew(const std::string& fileName) {
    if (fileName.empty()) return Fail("No table name was given.");
    if (fields_.empty()) return Fail("The table " + fileName + ".dbf has no fields.");
    fileName_ = fileName;
    dbfPath_ = fileName + ".dbf";
    CloseFile();
    forms::DoEvents();
    for (const char* extension : ShapeFileTools::SetExtensions) {
        std::error_code ec;
        std::filesystem::remove(fileName + extension, ec);
        // A file that does not exist sets no error code, so only a deletion that really failed
        // ends here.
        if (ec) return Fail("Could not delete " + fileName + extension + ": " + ec.message() + ".");
    }
    forms::DoEvents();
    fd_ = files::CreateNewFile(dbfPath_, O_RDWR);
    if (fd_ < 0) return Fail("Could not create " + dbfPath_ + ": " + files::DescribeWriteError(errno) + ".");
    SetToday();
    recordCount_ = 0;
    version_ = 3;
    codepage_ = 1;
    std::string bytes = HeaderBytes();
    for (const DbfFieldDescriptor& field : fields_) {
        bytes.append(field.name.data(), 11);
        bytes.push_back(field.type);
        // These four bytes put the length at 16 and the decimals at 17 of the descriptor, where
        // OpenFile reads them; the 14 zeros at the end fill it to 32 bytes.
        bytes.append(4, '\0');
        bytes.push_back(static_cast<char>(field.length));
        bytes.push_back(static_cast<char>(field.decimals));
        bytes.append(14, '\0');
    }
    // The first byte closes the descriptors and is counted in the header length; the second is the
    // end mark of a table without records.
    bytes += "\x0D\x1A";
    // The code page file names the Windows-1252 of the texts, which the code page byte (1, as
    // the old tables have it) does not.
    bool written = WriteAt(0, bytes);
    int cpgError = 0;
    const std::string codePageFile = fileName + ShapeFileTools::CodePageExtension;
    if (written && !files::WriteNewFile(codePageFile, "1252", cpgError))
        written = Fail("Could not write " + codePageFile + ": " + files::DescribeWriteError(cpgError) + ".");
    if (!written) {
        // A table whose header could not be written whole is not left behind.
        ::close(fd_);
        fd_ = -1;
        std::error_code ignored;
        std::filesystem::remove(dbfPath_, ignored);
        return false;
    }
    writable_ = true;
    editMode_ = 0;
    currentRecord_ = -1;
    // Where the first record will start.
    position_ = headerLength_;
    return true;
}

std::string CDBaseRecordSet::DescribeRecordSet() const {
    std::string text = "Name       \tType\tWidth\tDecimals\tStart\tEnd\r\nDeleteFlag\t1\t0\t0\r\n";
    // Byte 0 is the deletion flag, so a first field of 10 characters is shown from 1 to 10 and the
    // next one starts at 11.
    int start = 1;
    for (const DbfFieldDescriptor& field : fields_) {
        text += FromAnsi(std::string_view(field.name.data(), 11)) + '\t' + field.type + '\t' +
                std::to_string(field.length) + '\t' + std::to_string(field.decimals) + '\t' + std::to_string(start) +
                '\t' + std::to_string(start + field.length - 1) + "\r\n";
        start += field.length;
    }
    text.pop_back();
    return text;
}

// The deletion flag comes first in the text, as the buffer is taken from byte 0 up to its first
// zero byte.
std::string CDBaseRecordSet::RecordAsString() const { return FromAnsi(std::string_view(buffer_).substr(0, buffer_.find('\0'))); }

bool CDBaseRecordSet::AddField(std::string_view fieldName, int32_t fieldType, int16_t fieldLength,
                               int16_t decimalPlaces) {
    // Another field changes the record length, and the records already written would no longer lie
    // where the header says.
    if (recordCount_ >= 1) return Fail("Fields cannot be added to " + dbfPath_ + " once it holds records.");
    if (fieldLength < 1 || fieldLength > 255)
        return Fail("A field length of " + std::to_string(fieldLength) + " is outside 1 to 255.");
    DbfFieldDescriptor field;
    std::string name = UpperAnsi(fieldName);
    std::replace(name.begin(), name.end(), ' ', '_');
    std::replace(name.begin(), name.end(), '.', '_');
    // Only the first 10 bytes are kept, so two longer names that agree in these become the same
    // field name.
    std::copy_n(name.begin(), std::min<size_t>(name.size(), 10), field.name.begin());
    field.type = static_cast<char>(fieldType);
    switch (fieldType) {
        case 'C': field.length = static_cast<uint8_t>(fieldLength); break;
        case 'D': field.length = 8; break;
        case 'L': field.length = 1; break;
        case 'N':
            if (decimalPlaces < 0) return Fail("A number field cannot have a negative decimal count.");
            field.length = static_cast<uint8_t>(fieldLength);
            field.decimals = static_cast<uint8_t>(decimalPlaces > fieldLength - 2 ? fieldLength - 1 : decimalPlaces);
            break;
        default: return Fail("A field of type code " + std::to_string(fieldType) + " cannot be added.");
    }
    // 32 bytes of header, 32 for each field with the new one, and the closing byte: 65 for the
    // first field, 97 for the second.
    const int header = 32 * (static_cast<int>(fields_.size()) + 1) + 33;
    // The first field follows the deletion flag. A field of 10 characters makes a record of 11,
    // and a second one of 8 makes it 19.
    const int record = (fields_.empty() ? 1 : fields_.back().offset + fields_.back().length) + field.length;
    if (header > kMaxShort || record > kMaxShort) return Fail("The table has no room for another field.");
    field.offset = record - field.length;
    // All tests come before this point, so a refused field leaves the definition as it was.
    fields_.push_back(field);
    hasFieldList_ = true;
    headerLength_ = static_cast<uint16_t>(header);
    recordLength_ = static_cast<uint16_t>(record);
    // The buffer must match the new record length; values set in it before are lost.
    buffer_.assign(recordLength_, '\0');
    return true;
}

bool CDBaseRecordSet::AddNew(bool clearExisting) {
    // While records are held, an open writable table is taken as updateable without asking the
    // file system for each new record.
    if (!(holdAppends_ && writable_ && fd_ >= 0) && !Updateable())
        return Fail("The table " + (dbfPath_.empty() ? fileName_ : dbfPath_) + " cannot be updated.");
    // A blank flag marks a record that is not deleted; the buffer may still hold one that was.
    buffer_[0] = ' ';
    // Without clearing, the new record starts as a copy of the values in the buffer.
    if (clearExisting) {
        for (const DbfFieldDescriptor& field : fields_) {
            char* at = buffer_.data() + field.offset;
            switch (field.type) {
                case 'C':
                case 'N':
                case 'D': std::fill_n(at, field.length, ' '); break;
                // The mark of an unknown truth value, which reads back as Null.
                case 'L': *at = '?'; break;
                default: break;
            }
        }
    }
    editMode_ = 2;
    return true;
}

// Goes through the table from its first record, so the current record is lost and the table stands
// at its end afterwards.
bool CDBaseRecordSet::SaveAsHTML(const std::string& fileName, bool skipDeletedRecords) {
    if (!MoveFirst(skipDeletedRecords)) return false;
    // QSaveFile writes to a temporary file and replaces the target only on commit, so leaving
    // early keeps an existing file as it was.
    QSaveFile file(QString::fromStdString(fileName));
    if (!file.open(QIODevice::WriteOnly)) return Fail("Could not create " + fileName + ".");
    const local_seconds now = SharedClock()();
    const hh_mm_ss time{now - floor<days>(now)};
    char stamp[64];
    std::snprintf(stamp, sizeof stamp, "%s %02d:%02d:%02d",
                  DateText(year_month_day{floor<days>(now)}, true).c_str(), static_cast<int>(time.hours().count()),
                  static_cast<int>(time.minutes().count()), static_cast<int>(time.seconds().count()));
    std::string html = "<html>\r\n<head><title>HTML version of " + EscapeHtml(fileName_) +
                       ".dbf</title></head>\r\n<!-- Created on " + stamp + " -->\r\n<!-- Number of records = " +
                       std::to_string(recordCount_) + " -->\r\n<body>\r\n<table border=\"1\">\r\n<tr>";
    for (size_t i = 0; i < fields_.size(); ++i) html += "<th>" + EscapeHtml(FieldName(static_cast<int16_t>(i))) + "</th>";
    html += "</tr>\r\n";
    bool ok = true;
    // MoveNext returns true on reaching the end, so eof_ ends the loop normally and a false result
    // means a failed read.
    while (ok && !eof_) {
        html += "<tr>\r\n";
        for (size_t i = 0; i < fields_.size(); ++i) {
            // Taken by descriptor, which saves a search by name for each cell.
            const Value value = ValueOf(fields_[i]);
            const char type = Upper1252(fields_[i].type);
            if (type != 'C' && type != 'D' && type != 'L' && type != 'N') continue;
            const std::string text(TrimBlanks(ValueText(value)));
            // An empty cell gets a non-breaking space, so that it still has content.
            if (std::holds_alternative<Null>(value) || (type == 'C' && text.empty()))
                html += "<td>&nbsp;</td>\r\n";
            else if (type == 'N')
                html += "<td align=\"right\">" + text + "</td>\r\n";
            else
                html += "<td>" + EscapeHtml(text) + "</td>\r\n";
        }
        html += "</tr>\r\n";
        // Text is passed on whenever it exceeds 65536 bytes, so memory does not grow with the
        // table.
        if (html.size() > (1 << 16)) {
            ok = file.write(html.data(), static_cast<qint64>(html.size())) == static_cast<qint64>(html.size());
            html.clear();
        }
        ok = ok && MoveNext(skipDeletedRecords);
    }
    html += "</table></body></html>\r\n";
    ok = ok && file.write(html.data(), static_cast<qint64>(html.size())) == static_cast<qint64>(html.size());
    // After a failed read or write the commit is not tried, and this message replaces the one
    // ReadRecord left.
    if (!ok || !files::CommitWhole(file)) return Fail("Could not write " + fileName + ".");
    return true;
}
