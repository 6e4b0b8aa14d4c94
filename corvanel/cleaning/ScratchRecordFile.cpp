/*
 * Reads comma-separated records from text files and writes them out again. LineSource hands out
 * views into one buffer, RecordReader cuts those lines into the items of a Record, and OutputFile
 * gathers text in memory and gives the file its final name in Commit. A record that fills its line
 * without quotes is only marked with its comma positions and can be copied out as it stands;
 * others are gathered item by item and written through AppendFormatted. The views hold only until
 * the next read, so text needed longer must be copied. Errors leave as a thrown Failure.
 */
#include "corvanel/cleaning/ScratchRecordFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <system_error>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/forms/Message.h"
#include "platform/forms/Numbers.h"
#include "platform/files/SaveFiles.h"
#include "platform/files/StagingNames.h"

namespace ScratchRecordFile {
namespace {

constexpr size_t kBlock = 1 << 20;
constexpr size_t kSmallestBlock = 4096;

bool IsBlank(char c) { return c == ' ' || c == '\t'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

std::string ErrorText(int error) { return std::generic_category().message(error); }

// A plain decimal text (sign, digits, point, digits) of at most 15 significant digits and a
// magnitude of 0.1 or more (or zero) prints as its own digits, trimmed of the zeros that carry
// nothing: the general form of the value it reads as gives back the same digits.
bool AppendCanonical(std::string& out, std::string_view s) {
    size_t i = 0;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
    size_t intStart = i;
    while (i < s.size() && IsDigit(s[i])) ++i;
    size_t intEnd = i, fracStart = i, fracEnd = i;
    if (i < s.size() && s[i] == '.') {
        fracStart = ++i;
        while (i < s.size() && IsDigit(s[i])) ++i;
        fracEnd = i;
    }
    // Blanks, exponents and texts without a digit, such as "-" or ".", end here. Nothing has been
    // appended at any of the false returns, so the caller can go on with another form.
    if (i != s.size() || (intEnd == intStart && fracEnd == fracStart)) return false;
    while (intStart < intEnd && s[intStart] == '0') ++intStart;
    while (fracEnd > fracStart && s[fracEnd - 1] == '0') --fracEnd;
    const size_t intLen = intEnd - intStart, fracLen = fracEnd - fracStart;
    if (intLen == 0 && fracLen == 0) {
        out += " 0 ";
        return true;
    }
    if (intLen == 0 && s[fracStart] == '0') return false;
    if (intLen + fracLen > 15) return false;
    // "+012.340" comes out as " 12.34 " and "-0.5" as "-.5 ".
    out += negative ? '-' : ' ';
    out.append(s.substr(intStart, intLen));
    if (fracLen) {
        out += '.';
        out.append(s.substr(fracStart, fracLen));
    }
    out += ' ';
    return true;
}

// Digits with an optional sign and point: a number without converting it.
bool IsPlainDecimal(std::string_view s) {
    size_t i = (!s.empty() && (s[0] == '-' || s[0] == '+')) ? 1 : 0;
    bool digit = false, point = false;
    for (; i < s.size(); ++i) {
        if (IsDigit(s[i]))
            digit = true;
        else if (s[i] == '.' && !point)
            point = true;
        else
            return false;
    }
    return digit;
}

bool ParseDouble(std::string_view text, double& value) {
    while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
    if (text.empty()) {
        value = 0;
        return true;
    }
    if (text.front() == '+') text.remove_prefix(1);
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be used up, so "12abc" fails, and so do "inf", "nan" and values beyond
    // the range of a double.
    return ec == std::errc() && end == text.data() + text.size() && std::isfinite(value);
}

// The comma positions of a line holding no double quote, at most `max` of them; false when
// the line holds a quote or more commas.
bool FindCommas(std::string_view line, size_t* commas, int max, int& found) {
    const char* data = line.data();
    const size_t length = line.size();
    int n = 0;
    size_t i = 0;
#if defined(__SSE2__)
    const __m128i comma = _mm_set1_epi8(',');
    const __m128i quote = _mm_set1_epi8('"');
    for (; i + 16 <= length; i += 16) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i));
        if (_mm_movemask_epi8(_mm_cmpeq_epi8(block, quote))) return false;
        unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, comma)));
        // Each set bit is a comma at that offset in the block: commas at bytes 3 and 9 give the
        // mask 0x208, read as 3 and, once the lowest bit is cleared, as 9.
        while (mask) {
            if (n == max) return false;
            commas[n++] = i + static_cast<size_t>(__builtin_ctz(mask));
            mask &= mask - 1;
        }
    }
#endif
    for (; i < length; ++i) {
        if (data[i] == '"') return false;
        if (data[i] == ',') {
            if (n == max) return false;
            commas[n++] = i;
        }
    }
    found = n;
    return true;
}

}  // namespace

int FieldCount(Layout layout) { return layout == Layout::AgLeader ? 17 : 16; }

// Fields 1 to 10 are numbers in both layouts. After them Ag Leader has 15 to 17 and John Deere
// only 16; the rest are text.
bool IsNumberField(Layout layout, int field) {
    if (field <= 10) return true;
    if (layout == Layout::AgLeader) return field >= 15;
    return field == 16;
}

int ElevationField(Layout layout) { return FieldCount(layout); }

LineSource::LineSource(const std::filesystem::path& path) : name_(path.filename().string()) {
    file_ = std::fopen(path.c_str(), "rb");
    if (!file_) throw Failure{"The file " + path.string() + " cannot be opened: " + ErrorText(errno) + "."};
    // A file smaller than a block is read into a buffer of its size: the many short record files
    // of a run (and every input of the fuzz targets) then cost no block each.
    size_t size = kBlock;
    struct stat status {};
    const bool known = ::fstat(::fileno(file_), &status) == 0;
    // A folder opens for reading as a file does; only its first read would fail.
    if (known && S_ISDIR(status.st_mode)) {
        // A constructor that throws gets no destructor call, so the handle is closed by hand
        // first.
        std::fclose(file_);
        file_ = nullptr;
        throw Failure{path.string() + " is a folder, not a file."};
    }
    // The byte beyond the file's size leaves room for the read that finds the end, so the buffer
    // need not double for it: 10000 bytes get 10001, while 100 bytes get the least size, 4096.
    if (known && S_ISREG(status.st_mode))
        size = std::clamp<size_t>(static_cast<size_t>(status.st_size) + 1, kSmallestBlock, kBlock);
    buffer_.resize(size);
}

LineSource::~LineSource() {
    if (file_) std::fclose(file_);
}

// Moves the unread bytes to the front and reads more behind them. Both the move and the growth
// make earlier views invalid. False means the end of the file.
bool LineSource::Refill() {
    if (begin_ > 0) {
        std::memmove(buffer_.data(), buffer_.data() + begin_, end_ - begin_);
        end_ -= begin_;
        begin_ = 0;
    }
    // Still full after the move means that one unfinished line fills the buffer, so only a long
    // line makes it grow.
    if (end_ == buffer_.size()) buffer_.resize(buffer_.size() * 2);
    const size_t got = std::fread(buffer_.data() + end_, 1, buffer_.size() - end_, file_);
    if (got == 0) {
        if (std::ferror(file_)) throw Failure{"The file " + name_ + " cannot be read."};
        eof_ = true;
        return false;
    }
    end_ += got;
    return true;
}

bool LineSource::Next(std::string_view& line) {
    size_t scanned = 0;  // bytes after begin_ already searched for a line end
    for (;;) {
        const char* start = buffer_.data() + begin_;
        const void* nl = std::memchr(start + scanned, '\n', end_ - begin_ - scanned);
        if (nl) {
            const char* stop = static_cast<const char*>(nl);
            line = std::string_view(start, stop - start);
            begin_ = stop - buffer_.data() + 1;
            break;
        }
        scanned = end_ - begin_;
        // At the end of the file the leftover bytes are a last line without a line end; with none
        // left the call returns false, and so does each later one.
        if (eof_ || !Refill()) {
            if (begin_ == end_) return false;
            line = std::string_view(buffer_.data() + begin_, end_ - begin_);
            begin_ = end_;
            break;
        }
    }
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    ++lineNumber_;
    return true;
}

double Record::Number(int field) const {
    double value = 0;
    if (!ParseDouble(Text(field), value))
        throw Failure{"Record " + std::to_string(number_) + " of " + *fileName_ + " holds " +
                      forms::Quoted(Text(field)) + " in field " + std::to_string(field) +
                      ", where a number was expected."};
    return value;
}

// Plain decimals pass by their pattern alone. An item such as "" or "1e3" goes through Number,
// whose value is dropped because only its Failure matters.
void Record::CheckNumbers(Layout layout) const {
    for (int field = 1; field <= size(); ++field)
        if (IsNumberField(layout, field) && !IsPlainDecimal(Text(field))) Number(field);
}

std::vector<std::string> Record::Copy() const {
    std::vector<std::string> copy;
    for (int field = 1; field <= size(); ++field) copy.emplace_back(Text(field));
    return copy;
}

RecordReader::RecordReader(const std::filesystem::path& path, Layout layout)
    : name_(path.filename().string()), lines_(path), layout_(layout) {}

// Fills the record it is given, reusing its strings. The line is first tried as a whole; failing
// that, items are gathered one by one, over line breaks if need be, and a line holding more than
// this record stays open for the next call.
bool RecordReader::Next(Record& record) {
    const int count = FieldCount(layout_);
    record.items_.resize(count);
    record.owned_.resize(count);
    record.split_ = false;
    // The record points at the reader's own name, so it must not be asked for the name after the
    // reader is gone.
    record.fileName_ = &name_;
    auto openLine = [this] {
        std::string_view line;
        while (lines_.Next(line)) {
            size_t i = 0;
            while (i < line.size() && IsBlank(line[i])) ++i;
            if (i == line.size()) continue;
            line_ = line;
            pos_ = 0;
            lineOpen_ = true;
            return true;
        }
        return false;
    };
    if (!lineOpen_ && !openLine()) return false;
    if (pos_ == 0 && SplitWholeLine(record, count)) return true;
    const bool startsLine = pos_ == 0;
    const std::string_view firstLine = line_;
    bool crossed = false;
    for (int i = 0; i < count; ++i) {
        if (!lineOpen_) {
            // The items read so far point into the line buffer, which the next line may move.
            for (int k = 0; k < i; ++k)
                if (record.items_[k].data() != record.owned_[k].data()) {
                    record.owned_[k].assign(record.items_[k]);
                    record.items_[k] = record.owned_[k];
                }
            if (!openLine())
                throw Failure{name_ + " ends inside record " + std::to_string(records_ + 1) + ": it has " +
                              std::to_string(i) + " of its " + std::to_string(count) + " items."};
            crossed = true;
        }
        NextItem(record, i);
    }
    // True only for a record that began at the line's start, stayed on that line and used it up.
    // No other line has been read in that case, so firstLine is still valid.
    record.wholeLine_ = startsLine && !crossed && !lineOpen_;
    record.line_ = record.wholeLine_ ? firstLine : std::string_view();
    record.number_ = ++records_;
    return true;
}

// The common case: a record that fills its line, without quotes. One pass finds its commas.
bool RecordReader::SplitWholeLine(Record& record, int count) {
    int found = 0;
    // The commas must match exactly: 16 for 17 items. The limit of 32 is the size of the record's
    // comma table.
    if (count > 32 || !FindCommas(line_, record.commas_, count - 1, found) || found != count - 1) return false;
    // The entries of items_ are not filled here; split_ makes Text cut its answers from line_
    // instead.
    record.split_ = true;
    record.wholeLine_ = true;
    record.line_ = line_;
    record.number_ = ++records_;
    pos_ = line_.size();
    lineOpen_ = false;
    return true;
}

// Items are short: a plain scan beats a library search call per item.
bool RecordReader::NextItem(Record& record, int index) {
    const char* data = line_.data();
    const char* p = data + pos_;
    const char* e = data + line_.size();
    while (p < e && IsBlank(*p)) ++p;
    const char* after = p;
    if (p < e && *p == '"') {
        const char* begin = ++p;
        bool doubled = false;
        const char* q = p;
        while (q < e) {
            if (*q != '"') {
                ++q;
            } else if (q + 1 < e && q[1] == '"') {
                doubled = true;
                q += 2;
            } else {
                break;
            }
        }
        if (doubled) {
            std::string& owned = record.owned_[index];
            // A doubled quote makes the text differ from the line, so the item is built in owned_:
            // "a""b" is read as a"b.
            owned.clear();
            for (const char* c = begin; c < q; ++c) {
                owned += *c;
                if (*c == '"') ++c;
            }
            record.items_[index] = owned;
        } else {
            record.items_[index] = std::string_view(begin, q - begin);
        }
        // Whatever stands between the closing quote and the comma is dropped; a quote left open
        // runs to the end of the line.
        after = q < e ? q + 1 : e;
        while (after < e && *after != ',') ++after;
    } else {
        while (after < e && *after != ',') ++after;
        const char* stop = after;
        while (stop > p && IsBlank(stop[-1])) --stop;
        record.items_[index] = std::string_view(p, stop - p);
    }
    if (after < e) {
        // A comma promises another item even at the end of the line: a, holds an a and an empty
        // item.
        pos_ = after + 1 - data;
    } else {
        pos_ = line_.size();
        lineOpen_ = false;
    }
    return true;
}

void AppendPrintForm(std::string& out, double value) {
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 15);
    const std::string_view digits(buffer, result.ptr - buffer);
    // The sum 0.1 + 0.2 becomes "0.3" in 15 digits and goes out as " .3 ". Exponents, and whatever
    // AppendCanonical refuses, go to forms::PrintForm.
    const bool plain = result.ec == std::errc() && digits.find('e') == std::string_view::npos;
    if (plain && AppendCanonical(out, digits)) return;
    out += forms::PrintForm(value);
}

void AppendNumberItem(std::string& out, std::string_view text, const Record& record, int field) {
    if (text.empty()) {
        out += " 0 ";
        return;
    }
    if (AppendCanonical(out, text)) return;
    double value = 0;
    if (!ParseDouble(text, value)) value = record.Number(field);  // throws, naming the record
    AppendPrintForm(out, value);
}

void AppendTextItem(std::string& out, std::string_view text) {
    // Blanks at either end need the quotes because reading trims unquoted items.
    const bool quote = !text.empty() && (text.find_first_of(",\"") != std::string_view::npos ||
                                         IsBlank(text.front()) || IsBlank(text.back()));
    if (!quote) {
        out.append(text);
        return;
    }
    out += '"';
    for (char c : text) {
        if (c == '"') out += '"';
        out += c;
    }
    out += '"';
}

void AppendFormatted(std::string& out, const Record& record, Layout layout) {
    for (int field = 1; field <= record.size(); ++field) {
        if (field > 1) out += ',';
        if (IsNumberField(layout, field))
            AppendNumberItem(out, record.Text(field), record, field);
        else
            AppendTextItem(out, record.Text(field));
    }
}

OutputFile::OutputFile(const std::filesystem::path& finalPath, const std::filesystem::path& tempPath)
    : final_(finalPath), temp_(tempPath.empty() ? files::StagedOutput(finalPath) : tempPath) {
    const int fd = files::CreateNewFile(temp_, O_WRONLY);
    file_ = fd >= 0 ? ::fdopen(fd, "wb") : nullptr;
    if (!file_) {
        const int error = errno;
        if (fd >= 0) ::close(fd);
        throw Failure{"The file " + final_.string() + " cannot be written: " + ErrorText(error) + "."};
    }
}

// A file still open was not committed. The error_code form keeps the removal from throwing out of
// a destructor.
OutputFile::~OutputFile() {
    if (file_) {
        std::fclose(file_);
        std::error_code ec;
        std::filesystem::remove(temp_, ec);
    }
}

void OutputFile::Flush() {
    if (buffer_.empty()) return;
    // After the first failure nothing more is written, yet the buffer is still emptied; the error
    // waits in error_ for Commit.
    if (!error_ && std::fwrite(buffer_.data(), 1, buffer_.size(), file_) != buffer_.size()) error_ = errno ? errno : EIO;
    buffer_.clear();
}

// The buffer grows with what is written, up to a block, so a short file costs no block.
void OutputFile::Write(std::string_view text) {
    buffer_.append(text);
    if (buffer_.size() >= kBlock) Flush();
}

void OutputFile::WriteRecord(const Record& record, Layout layout) {
    if (record.isWholeLine()) {
        WriteLine(record.line());
        return;
    }
    scratch_.clear();
    AppendFormatted(scratch_, record, layout);
    WriteLine(scratch_);
}

// Has to be the last call on the file, since it closes file_. A failure on the way removes the
// temporary file and is thrown, and the earlier final file stays.
void OutputFile::Commit() {
    Flush();
    // Cleared so that an old error number is not reported for a failing fflush or fclose; EIO is
    // used when neither sets one.
    errno = 0;
    if (!error_ && std::fflush(file_) != 0) error_ = errno ? errno : EIO;
    // Runs even after an error, to release the handle, and may be the first to report a late write
    // error.
    if (std::fclose(file_) != 0 && !error_) error_ = errno ? errno : EIO;
    file_ = nullptr;
    std::error_code ec;
    if (error_) {
        std::filesystem::remove(temp_, ec);
        throw Failure{"The file " + final_.string() + " could not be written in full: " +
                      files::DescribeWriteError(error_) + "."};
    }
    std::filesystem::rename(temp_, final_, ec);
    if (ec) {
        std::filesystem::remove(temp_, ec);
        throw Failure{"The file " + final_.string() + " cannot be replaced: " + ec.message() + "."};
    }
}

}  // namespace ScratchRecordFile
