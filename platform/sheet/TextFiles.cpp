// Format detection, safe replacement of files, delimited text and dBASE IV tables.
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <map>
#include <set>
#include <system_error>

#include "platform/forms/Numbers.h"
#include "platform/files/SaveFiles.h"
#include "platform/files/StagingNames.h"
#include "platform/sheet/Store.h"

namespace sheet {

// Recognises a file by its leading bytes, loads delimited text into a new book of one sheet, and
// writes a sheet as comma-delimited text or as a dBASE IV table. Reading is a single pass:
// CharReader supplies bytes, ReadText splits them into fields and stores the nonempty ones. Both
// writers build rows in memory and send them through BlockWriter, whose Finish must come last
// because it writes the remainder and keeps the file only once closing succeeds. The table writer
// goes over the data twice, since field types and widths stand in the header, ahead of the records
// that depend on them.
std::string SheetNameOf(const std::filesystem::path& file) { return detail::SheetNameOf(file.stem().string()); }

// Both container kinds, Zip and Ole, give xlWorkbookNormal, and whatever Sniff takes for text
// gives xlCSV without a look at its delimiter. A file that cannot be opened passes on Sniff's
// failure.
Result<int> DetectFormat(const std::filesystem::path& path) {
    auto kind = detail::Sniff(path);
    if (!kind) return kind.status();
    return *kind == detail::FileKind::Text ? xlCSV : xlWorkbookNormal;
}

namespace detail {

// Text is the fallback, not a finding: an empty file or unknown binary data also comes out as
// Text, and ReadText turns the latter down when it meets a zero byte.
Result<FileKind> Sniff(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return Status::Fail("The file " + path.string() + " cannot be opened.");
    unsigned char magic[8] = {};
    in.read(reinterpret_cast<char*>(magic), sizeof magic);
    // A file shorter than 8 bytes puts the stream in a failed state, but gcount still gives the
    // bytes that arrived. The length tests below use it, so a 5-byte file can match the 4-byte Zip
    // mark but not the Ole one.
    const auto got = in.gcount();
    static const unsigned char kZip[4] = {'P', 'K', 3, 4};
    static const unsigned char kOle[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
    if (got >= 4 && std::memcmp(magic, kZip, 4) == 0) return FileKind::Zip;
    if (got >= 8 && std::memcmp(magic, kOle, 8) == 0) return FileKind::Ole;
    return FileKind::Text;
}

std::filesystem::path TempPathFor(const std::filesystem::path& target) { return files::StagedOutput(target); }

// Rename puts the finished file in the target's place in one step, so a reader finds the old
// content or the new, not half of each. When it fails the target stays as it was and the temporary
// file is removed.
Status Commit(const std::filesystem::path& temp, const std::filesystem::path& target) {
    std::error_code ec;
    std::filesystem::rename(temp, target, ec);
    if (ec) {
        // The reason is taken before the removal, which reuses ec and would overwrite the rename's
        // error.
        const std::string reason = files::DescribeWriteError(ec.value());
        std::filesystem::remove(temp, ec);
        return Status::Fail("Could not replace " + target.string() + ": " + reason + ".");
    }
    return Status::Ok();
}

namespace {

// Characters of a file through a buffer of at most 64 KiB (of the file's size when smaller), so
// large files are never held whole.
class CharReader {
public:
    // The stream must outlive the reader, which holds it by reference. The first block is loaded
    // at once, so Buffered can be inspected before any character is taken. The extra byte in the
    // buffer size lets a small file meet its end within that first read.
    CharReader(std::ifstream& in, uintmax_t fileSize)
        : in_(in), buffer_(size_t(std::clamp<uintmax_t>(fileSize + 1, 4096, 1 << 16))) {
        Fill();
    }
    // Gives the next byte as 0 to 255, or -1 at the end; the unsigned cast keeps a byte such as
    // 0xFF from looking like the end. The recursion goes one level deep, because Fill returns true
    // only with at least one byte loaded.
    int Peek() { return pos_ < size_ ? static_cast<unsigned char>(buffer_[pos_]) : (Fill() ? Peek() : -1); }
    int Next() {
        const int ch = Peek();
        if (ch >= 0) ++pos_;
        return ch;
    }
    // A view of the loaded bytes not yet taken, not of the rest of the file. The next Fill
    // overwrites them, so a view must not be used after reading past the block.
    std::string_view Buffered() const { return {buffer_.data() + pos_, size_ - pos_}; }

private:
    bool Fill() {
        // A read that met the end of the file leaves the stream false, so later calls stop here
        // and leave size_ and pos_ alone.
        if (!in_) return false;
        in_.read(buffer_.data(), std::streamsize(buffer_.size()));
        size_ = size_t(in_.gcount());
        pos_ = 0;
        return size_ > 0;
    }
    std::ifstream& in_;
    std::vector<char> buffer_;
    size_t size_ = 0, pos_ = 0;
};

}  // namespace

Result<std::shared_ptr<BookData>> ReadText(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return Status::Fail("The file " + path.string() + " cannot be opened.");
    const Status notText = Status::Fail("The file " + path.string() + " is not a workbook or a delimited text file.");
    std::error_code ec;
    const uintmax_t size = std::filesystem::file_size(path, ec);
    // Without a known size the reader gets 65536, which means the largest buffer.
    CharReader reader(in, ec ? uintmax_t(1) << 16 : size);
    if (reader.Buffered().substr(0, 3) == "\xEF\xBB\xBF")  // a UTF-8 byte-order mark
        for (int k = 0; k < 3; ++k) reader.Next();
    const std::string_view start = reader.Buffered();
    const std::string_view firstLine = start.substr(0, start.find_first_of("\r\n"));
    // Tab is chosen only when the first line has a tab and no comma: "a\tb" splits at tabs,
    // "a,b\tc" at commas. The line is judged as far as the first block holds it, and quotes are
    // not considered.
    const char delim = firstLine.find('\t') != std::string_view::npos && firstLine.find(',') == std::string_view::npos ? '\t' : ',';

    auto sheetData = std::make_shared<SheetData>();
    sheetData->name = SheetNameOf(path.stem().string());
    SheetData& s = *sheetData;

    int32_t row = 1, col = 1;
    std::string field;
    // A field quoted at its start is text; an unquoted one is a number when it reads as one.
    while (reader.Peek() >= 0) {
        field.clear();
        bool quoted = false;
        int ch;
        if (reader.Peek() == '"') {
            quoted = true;
            reader.Next();
            // Delimiters and line breaks inside the quotes belong to the field. A doubled quote
            // stands for one, so "a""b" gives a"b, and a field with no closing quote runs to the
            // end of the file.
            while ((ch = reader.Next()) >= 0) {
                if (ch == '"') {
                    if (reader.Peek() == '"') { field += '"'; reader.Next(); continue; }
                    break;
                }
                if (ch == 0) return notText;
                field += char(ch);
            }
        }
        // Takes an unquoted field, or whatever follows a closing quote, so "ab"c becomes abc and
        // still counts as quoted.
        while ((ch = reader.Peek()) >= 0 && ch != delim && ch != '\r' && ch != '\n') {
            if (ch == 0) return notText;
            field += char(ch);
            reader.Next();
        }
        // Empty fields leave no cell behind, even when written as "". Fields beyond the sheet's
        // limits are read but not stored, which keeps the row count going for the test after the
        // loop.
        if (row <= kMaxRows && col <= kMaxColumns && !field.empty()) {
            double number = 0;
            if (!quoted && ParseCellNumber(field, number)) s.Store(row, col, Variant(number));
            else s.Store(row, col, Variant(field));
        }
        if (reader.Peek() == delim) {
            reader.Next();
            ++col;
            if (reader.Peek() < 0) break;
            continue;
        }
        // CR LF, a lone CR and a lone LF each end one line, because either test may find nothing.
        if (reader.Peek() == '\r') reader.Next();
        if (reader.Peek() == '\n') reader.Next();
        ++row;
        col = 1;
    }
    // Closing a line moves row one past it, so a file of exactly kMaxRows lines leaves kMaxRows +
    // 1 here and is accepted.
    if (row > kMaxRows + 1)
        return Status::Fail("The file " + path.string() + " has more lines than a sheet has rows.");
    auto book = std::make_shared<BookData>();
    book->sheets.push_back(sheetData);
    return book;
}

namespace {

// A file written a block at a time through a staged file of its own, which tells why a write
// failed (a full disk, a file too large) and is synced before it counts as written.
class BlockWriter {
public:
    explicit BlockWriter(const std::filesystem::path& path) : file_(path) {}
    // The bytes not yet written, to append to; Written hands them on once they fill a block.
    std::string& Buffer() { return buffer_; }
    // Must be called after appending through Buffer, or the text piles up in memory. The block
    // size is a threshold, not a cap: the whole buffer goes out, even when one long row carried it
    // past the limit.
    void Written() {
        if (buffer_.size() >= kBlock) Flush();
    }
    void Append(std::string_view bytes) {
        buffer_.append(bytes);
        Written();
    }
    bool Good() const { return file_.error() == 0; }
    // Keep comes only after a successful Close, so a failed write is reported with its reason and
    // the staged file is not marked to be kept.
    Status Finish() {
        Flush();
        if (!file_.Close()) return Status::Fail(file_.Reason() + ".");
        file_.Keep();
        return Status::Ok();
    }

private:
    static constexpr size_t kBlock = (1 << 20) - 4096;
    // The buffer is emptied even when an earlier write failed, so memory stays bounded until the
    // caller's loop sees Good turn false.
    void Flush() {
        if (Good() && !buffer_.empty()) file_.Write(buffer_);
        buffer_.clear();
    }
    files::StagedFile file_;
    std::string buffer_;
};

// The cell as shown under its number format. A blank cell without a formula returns early; a blank
// one with an entry in formulas still goes through Get, which supplies its value.
std::string CellText(SheetData& s, int32_t r, int32_t c) {
    if (s.IsBlank(r, c) && (s.formulas.empty() || !s.formulas.count(SheetData::Key(r, c)))) return {};
    return Display(s.Get(r, c), StyleOf(s.StyleAt(r, c)).numberFormat);
}

}  // namespace

// Each row gets lastCol - 1 commas, so short rows are padded with empty fields and all lines have
// the same number of fields.
Status WriteText(SheetData& s, const std::filesystem::path& path) {
    BlockWriter out(path);
    const int32_t lastRow = s.LastRow(), lastCol = s.LastColumn();
    for (int32_t r = 1; r <= lastRow && out.Good(); ++r) {
        std::string& buffer = out.Buffer();
        for (int32_t c = 1; c <= lastCol; ++c) {
            if (c > 1) buffer += ',';
            const std::string text = CellText(s, r, c);
            // Only text that would break the layout is quoted, with inner quotes doubled: 5" pipe,
            // long becomes "5"" pipe, long".
            if (text.find_first_of(",\"\r\n") != std::string::npos) {
                buffer += '"';
                for (char ch : text) {
                    if (ch == '"') buffer += '"';
                    buffer += ch;
                }
                buffer += '"';
            } else {
                buffer += text;
            }
        }
        buffer += "\r\n";
        out.Written();
    }
    return out.Finish();
}

namespace {

struct DbfField {
    std::string name;
    char type = 'C';
    int width = 1;
    int decimals = 0;
};

// Field names from row 1: letters, digits and "_", at most 10 characters, unique.
std::vector<std::string> FieldNames(SheetData& s, int32_t columns) {
    std::vector<std::string> names;
    std::set<std::string> taken;
    // Per name, the first suffix not yet tried: a row of equal names costs no search from _2 each.
    std::map<std::string, int> nextSuffix;
    auto upper = [](std::string x) {
        for (auto& ch : x) ch = char(std::toupper(static_cast<unsigned char>(ch)));
        return x;
    };
    for (int32_t c = 1; c <= columns; ++c) {
        // Letters are tested byte by byte, so in the C locale a two-byte UTF-8 letter turns into
        // two underscores.
        std::string name;
        for (char ch : s.Get(1, c).AsText())
            name += std::isalnum(static_cast<unsigned char>(ch)) || ch == '_' ? ch : '_';
        // A name must start with a letter: "2020" becomes "F2020" and an empty heading "F". The
        // cut to 10 comes after the prefix, so the prefix counts towards the length.
        if (name.empty() || !std::isalpha(static_cast<unsigned char>(name[0]))) name = "F" + name;
        if (name.size() > 10) name.resize(10);
        std::string unique = name;
        // Keys are in upper case, so "Total" and "TOTAL" clash. The reference keeps the advanced
        // suffix in the map for the next equal name.
        int& k = nextSuffix.try_emplace(upper(name), 2).first->second;
        for (; taken.count(upper(unique)); ++k) {
            const std::string suffix = "_" + std::to_string(k);
            // The base is shortened to make room for the suffix: a second "Descriptio" becomes
            // "Descript_2", still 10 characters.
            unique = name.substr(0, 10 - suffix.size()) + suffix;
        }
        taken.insert(upper(unique));
        names.push_back(unique);
    }
    return names;
}

// Decimals come from the format when it starts with "0.", so "0.00" gives 4 - 2 = 2; otherwise
// from the general form, where 12.5 gives 1. An exponent form shows no usable count, so it gives
// 15, which FieldOf cuts to what fits.
int DecimalsOf(const std::string& format, double value) {
    if (format.size() > 1 && format[0] == '0' && format[1] == '.') return int(format.size() - 2);
    if (format == "0") return 0;
    const std::string g = forms::GeneralForm(value);
    if (g.find('E') != std::string::npos) return 15;
    const size_t point = g.find('.');
    return point == std::string::npos ? 0 : int(g.size() - point - 1);
}

// The field of column c: numeric (with the decimals and width its numbers need) when the column
// holds numbers and no text, else character as wide as its longest text.
DbfField FieldOf(SheetData& s, int32_t c, int32_t lastRow, const std::string& name) {
    DbfField f;
    f.name = name;
    bool anyText = false, anyNumber = false;
    int decimals = 0;
    double biggest = 0, lowest = 0, highest = 0;
    for (int32_t r = 2; r <= lastRow; ++r) {
        const Variant v = s.Get(r, c);
        if (v.IsNumber()) {
            anyNumber = true;
            decimals = std::max(decimals, DecimalsOf(StyleOf(s.StyleAt(r, c)).numberFormat, v.Number()));
            biggest = std::max(biggest, std::fabs(v.Number()));
            lowest = std::min(lowest, v.Number());
            highest = std::max(highest, v.Number());
        } else if (!v.IsEmpty()) {
            anyText = true;
        }
    }
    if (anyNumber && !anyText) {
        char digits[400];
        // The 400 characters hold the largest double, which has 309 digits before the point.
        const int whole = std::snprintf(digits, sizeof digits, "%.0f", std::floor(biggest)) + 1;  // with the sign
        f.type = 'N';
        // Digits, sign and point share 20 places, and whole digits come first. With 1234.5 and
        // -7.25, whole is 5, decimals 2 and the width 5 + 3 = 8.
        f.decimals = std::min(decimals, std::max(0, 20 - whole - 1));
        if (f.decimals > 15) f.decimals = 15;
        // Rounding to the decimals can add a digit (-9.9996 shows as -10.000).
        const size_t longest = std::max(forms::FixedForm(lowest, f.decimals).size(),
                                        forms::FixedForm(highest, f.decimals).size());
        f.width = std::min(20, std::max(whole + (f.decimals ? f.decimals + 1 : 0), int(longest)));
    } else {
        // Mixed columns and columns without values land here, the latter with width 1. Width
        // counts bytes of the displayed text and is capped at 254.
        f.type = 'C';
        int width = 1;
        for (int32_t r = 2; r <= lastRow; ++r) width = std::max(width, int(CellText(s, r, c).size()));
        f.width = std::min(width, 254);
    }
    return f;
}

// The dBASE IV header: the table's date, record count and lengths, one descriptor a field and
// the header's end mark.
void WriteDbfHeader(BlockWriter& out, const std::vector<DbfField>& fields, uint32_t records) {
    // Starts at 1 for the mark that opens each record. With 255 fields of 254 bytes the length is
    // 64771, which still fits the header's two bytes.
    int recordLength = 1;
    for (const auto& f : fields) recordLength += f.width;
    const uint16_t headerLength = uint16_t(32 + 32 * fields.size() + 1);
    unsigned char head[32] = {};
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    head[0] = 0x03;
    head[1] = static_cast<unsigned char>(tm.tm_year % 256);
    head[2] = static_cast<unsigned char>(tm.tm_mon + 1);
    head[3] = static_cast<unsigned char>(tm.tm_mday);
    // Numbers of several bytes are stored lowest byte first, whatever the machine's own order.
    for (int k = 0; k < 4; ++k) head[4 + k] = static_cast<unsigned char>(records >> (8 * k));
    head[8] = static_cast<unsigned char>(headerLength & 0xFF);
    head[9] = static_cast<unsigned char>(headerLength >> 8);
    head[10] = static_cast<unsigned char>(recordLength & 0xFF);
    head[11] = static_cast<unsigned char>(recordLength >> 8);
    out.Append(std::string_view(reinterpret_cast<const char*>(head), 32));
    for (const auto& f : fields) {
        unsigned char d[32] = {};
        // At most 10 bytes are copied into the zeroed descriptor, so the name is always followed
        // by a zero byte.
        std::memcpy(d, f.name.data(), std::min<size_t>(f.name.size(), 10));
        d[11] = static_cast<unsigned char>(f.type);
        d[16] = static_cast<unsigned char>(f.width);
        d[17] = static_cast<unsigned char>(f.decimals);
        out.Append(std::string_view(reinterpret_cast<const char*>(d), 32));
    }
    out.Append("\x0D");
}

// Row r as a record: numbers right-aligned in their fixed form ("*" when too wide), texts
// left-aligned and cut to the field.
void AppendDbfRecord(std::string& record, SheetData& s, int32_t r, const std::vector<DbfField>& fields) {
    // The leading blank marks the record as not deleted. Assign also discards the previous row, as
    // WriteDbf passes the same string each time.
    record.assign(1, ' ');
    for (int32_t c = 1; c <= int32_t(fields.size()); ++c) {
        const DbfField& f = fields[size_t(c - 1)];
        const Variant v = s.Get(r, c);
        std::string text;
        if (f.type == 'N') {
            // An empty cell in a numeric field leaves text empty and so becomes blanks, not 0.
            if (v.IsNumber()) text = forms::FixedForm(v.Number(), f.decimals);
            if (int(text.size()) > f.width) text.assign(size_t(f.width), '*');
            record.append(size_t(f.width - int(text.size())), ' ');
            record += text;
        } else {
            text = v.IsEmpty() ? std::string() : CellText(s, r, c);
            if (int(text.size()) > f.width) text.resize(size_t(f.width));
            record += text;
            record.append(size_t(f.width - int(text.size())), ' ');
        }
    }
}

}  // namespace

// Row 1 supplies the field names and is not a record, so a sheet with headings alone gives a table
// of 0 records. The checks and field measurements come before the writer is created, so a refused
// sheet starts no output.
Status WriteDbf(SheetData& s, const std::filesystem::path& path) {
    const int32_t lastRow = s.LastRow(), lastCol = s.LastColumn();
    if (lastCol == 0) return Status::Fail("the sheet is empty");
    if (lastCol > 255) return Status::Fail("a dBASE table holds at most 255 fields");
    const auto names = FieldNames(s, lastCol);
    std::vector<DbfField> fields;
    for (int32_t c = 1; c <= lastCol; ++c) fields.push_back(FieldOf(s, c, lastRow, names[size_t(c - 1)]));
    BlockWriter out(path);
    WriteDbfHeader(out, fields, uint32_t(std::max(0, lastRow - 1)));
    std::string record;
    for (int32_t r = 2; r <= lastRow && out.Good(); ++r) {
        AppendDbfRecord(record, s, r, fields);
        out.Append(record);
    }
    // The end-of-file mark follows the last record and is not in the record count.
    out.Append("\x1A");
    return out.Finish();
}

}  // namespace detail
}  // namespace sheet
