/*
 * Turns the tables of an SQLite database and the contents of files into plain text, and compares
 * such a text with one stored in the test data folder. The dump functions sort what they list and
 * blank out values that change with the day, so that equal input gives equal text. Their layout is
 * also what the comparison reads back: it finds the section by its "## " heading, a table row by
 * its distance from that heading, and a file byte by its column in the hex dump. A change to a
 * heading or to the hex layout therefore has to be made on both sides, and makes stored records
 * differ. One environment variable switches from comparing to writing the record.
 */
#include "RecordDump.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <stdexcept>

#include "tessaryn/storage/modScenario.h"

namespace fs = std::filesystem;

namespace record {
namespace {

// Keeps a text value on one line of the dump: a'b followed by a line feed becomes 'a''b\n', with
// the line feed as backslash and n. The backslash itself is doubled so that an escape can't be
// confused with the same characters in the data. The length is given, so a zero byte inside the
// text shows as \x00 instead of ending it. Bytes from 0x80 pass unchanged, which keeps UTF-8
// readable.
std::string Quoted(const unsigned char* text, int size) {
    std::string out = "'";
    for (int i = 0; i < size; ++i) {
        const unsigned char c = text[i];
        if (c == '\'') {
            out += "''";
        } else if (c == '\\') {
            out += "\\\\";
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c == '\t') {
            out += "\\t";
        } else if (c < 0x20 || c == 0x7F) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", c);
            out += escaped;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "'";
}

// to_chars gives the shortest digits that read back as the same double and ignores the locale. A
// result that looks like an integer gets ".0", so 20 stored as a real shows as 20.0 and differs
// from the integer 20; the "n" in the search leaves inf and nan alone.
std::string Real(double value) {
    char text[64];
    const auto result = std::to_chars(text, text + sizeof text, value);
    std::string out(text, result.ptr);
    if (out.find_first_of(".eEn") == std::string::npos) out += ".0";
    return out;
}

std::string Hex(const void* data, int size) {
    static const char digits[] = "0123456789ABCDEF";
    std::string out = "x'";
    for (int i = 0; i < size; ++i) {
        const unsigned char c = static_cast<const unsigned char*>(data)[i];
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out + "'";
}

// Goes by the storage class of the value itself, not the declared type of the column, since SQLite
// lets the two differ. A change from 5 to '5' or 5.0 thus shows in the dump.
std::string Field(sqlite3_stmt* statement, int column) {
    switch (sqlite3_column_type(statement, column)) {
        case SQLITE_NULL: return "NULL";
        case SQLITE_INTEGER: return std::to_string(sqlite3_column_int64(statement, column));
        case SQLITE_FLOAT: return Real(sqlite3_column_double(statement, column));
        case SQLITE_BLOB: {
            // The pointer is fetched before the size, here and for text below, because fetching it
            // may convert the value and the size must be that of the converted form. An empty blob
            // may give a null pointer, which Hex doesn't read at size 0.
            const void* data = sqlite3_column_blob(statement, column);
            return Hex(data, sqlite3_column_bytes(statement, column));
        }
        default: {
            const unsigned char* text = sqlite3_column_text(statement, column);
            return Quoted(text, sqlite3_column_bytes(statement, column));
        }
    }
}

class Database {
public:
    explicit Database(const fs::path& path) {
        // Read-only mode makes a missing file an error instead of creating an empty database.
        if (sqlite3_open_v2(path.c_str(), &handle_, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
            // A failed open can still leave a handle, and the destructor doesn't run when the
            // constructor throws, so it is closed here. The message is copied first because it
            // belongs to the handle.
            const std::string message = handle_ ? sqlite3_errmsg(handle_) : "out of memory";
            sqlite3_close(handle_);
            throw std::runtime_error("cannot open " + path.string() + ": " + message);
        }
    }
    ~Database() { sqlite3_close(handle_); }
    // A copy would close the same handle a second time.
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    // The rows of the statement, each a list of fields.
    std::vector<std::vector<std::string>> Rows(const std::string& sql) const {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(handle_, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK)
            throw std::runtime_error(sql + ": " + sqlite3_errmsg(handle_));
        std::vector<std::vector<std::string>> rows;
        int rc;
        while ((rc = sqlite3_step(statement)) == SQLITE_ROW) {
            std::vector<std::string> row;
            for (int c = 0; c < sqlite3_column_count(statement); ++c) row.push_back(Field(statement, c));
            rows.push_back(std::move(row));
        }
        // Finalized before the result code is checked, so that the exception doesn't leave the
        // statement open.
        sqlite3_finalize(statement);
        if (rc != SQLITE_DONE) throw std::runtime_error(sql + ": " + sqlite3_errmsg(handle_));
        return rows;
    }

    // The first column of the statement's rows, as text.
    std::vector<std::string> Texts(const std::string& sql) const {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(handle_, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK)
            throw std::runtime_error(sql + ": " + sqlite3_errmsg(handle_));
        std::vector<std::string> texts;
        while (sqlite3_step(statement) == SQLITE_ROW) {
            const unsigned char* text = sqlite3_column_text(statement, 0);
            // A NULL comes back as a null pointer, from which a string must not be built; it
            // becomes an empty text.
            texts.emplace_back(text ? reinterpret_cast<const char*>(text) : "");
        }
        sqlite3_finalize(statement);
        return texts;
    }

private:
    sqlite3* handle_ = nullptr;
};

// The name as an SQL identifier or as an SQL text literal.
std::string Enclosed(const std::string& name, char quote) {
    // A quote inside the name is doubled: a"b enclosed in double quotes gives "a""b".
    std::string out(1, quote);
    for (char c : name) out += c == quote ? std::string(2, quote) : std::string(1, c);
    return out + quote;
}

std::string Joined(const std::vector<std::string>& fields) {
    std::string line;
    for (size_t i = 0; i < fields.size(); ++i) line += (i ? "|" : "") + fields[i];
    return line;
}

std::string ReadBytes(const fs::path& path) {
    // Binary mode keeps line ends as they are in the file, so the byte count and offsets are true.
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path.string());
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

bool IsText(const std::string& bytes) {
    // The cast matters where char is signed: bytes from 0x80 would be negative and fail the test,
    // while here they count as text. An empty file is text too.
    return std::all_of(bytes.begin(), bytes.end(), [](char c) {
        const auto u = static_cast<unsigned char>(c);
        return u >= 0x20 || c == '\n' || c == '\r' || c == '\t';
    });
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    // A final line feed adds no empty line, and a carriage return stays at the end of its line.
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// The offset of the first byte two hex dump lines differ in; nothing unless both are dump lines
// of the same offset.
std::optional<size_t> FirstDifferentByte(const std::string& recorded, const std::string& now) {
    // Matches HexDump: eight offset digits and two spaces put the first byte at column 10, and two
    // digits with the space after them make a width of 3. In the line of offset 00000010 a
    // difference at column 19 is i = 3, so byte 16 + 3 = 19.
    constexpr size_t kBytes = 10, kWidth = 3;  // the first byte's column, a byte's width
    const auto offset = [](const std::string& text) -> std::optional<size_t> {
        size_t value = 0;
        if (text.size() < kBytes || text.compare(8, 2, "  ") != 0) return std::nullopt;
        const auto result = std::from_chars(text.data(), text.data() + 8, value, 16);
        return result.ptr == text.data() + 8 ? std::optional<size_t>(value) : std::nullopt;
    };
    const std::optional<size_t> start = offset(recorded);
    if (!start || start != offset(now)) return std::nullopt;
    for (size_t i = 0; i < 16; ++i) {
        const size_t column = kBytes + i * kWidth;
        // A byte past the end of the file is padded with spaces, so a file that has grown or
        // shrunk within this line differs at the first byte only one side has.
        if (recorded.compare(column, kWidth, now, column, kWidth) != 0) return *start + i;
    }
    return std::nullopt;
}

// The digest of every set stamp in the workspace file ("SetStamp=" and 32 hex digits at a line's
// start) as zeros: it covers each set's .dbf, whose header holds the day's date. True when one was.
bool MaskSetStamps(std::string& text) {
    static const std::string key = "SetStamp=";
    constexpr size_t kDigits = 32;
    bool masked = false;
    for (size_t at = text.find(key); at != std::string::npos; at = text.find(key, at + 1)) {
        // Exactly 32 lowercase hex digits must follow the key, and then some other character; a
        // longer or shorter run is left as it is. The replacement has the same length, so
        // positions and the file's size stay valid while the search goes on.
        const size_t digits = at + key.size();
        if ((at > 0 && text[at - 1] != '\n') || digits + kDigits > text.size() ||
            text.find_first_not_of("0123456789abcdef", digits) != digits + kDigits)
            continue;
        text.replace(digits, kDigits, kDigits, '0');
        masked = true;
    }
    return masked;
}

bool Updating() {
    const char* update = std::getenv("TESSARYN_RECORD_UPDATE");
    return update && std::string(update) == "1";
}

}  // namespace

// Gives one section per table: a heading with the row count, a "# " line of column names and
// types, then a line per row. FirstDifference counts on exactly one line between heading and rows.
std::string DumpTables(const fs::path& database) {
    const Database db(database);
    std::string out;
    // The underscore is a wildcard in LIKE, so it is escaped to match only itself. SQLite's own
    // tables are left out.
    for (const std::string& table :
         db.Texts("SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\' "
                  "ORDER BY name")) {
        const std::string literal = Enclosed(table, '\'');
        const std::vector<std::string> columns =
            db.Texts("SELECT name || ' ' || type FROM pragma_table_info(" + literal + ") ORDER BY cid");
        // Such a table has no rowid to sort by, so its rows are sorted by the column numbers
        // instead, "1, 2, 3" for three columns, which settles the order whatever the key is.
        const bool withoutRowid =
            !db.Rows("SELECT 1 FROM sqlite_master WHERE name = " + literal + " AND sql LIKE '%WITHOUT ROWID%'").empty();
        std::string order;
        if (withoutRowid) {
            for (size_t c = 1; c <= columns.size(); ++c) order += (order.empty() ? "" : ", ") + std::to_string(c);
        } else {
            order = "rowid";
        }
        auto rows = db.Rows("SELECT * FROM " + Enclosed(table, '"') + " ORDER BY " + order);
        // The digests of the placed set files follow the date in each .dbf's header.
        std::string masked;
        if (table == modScenario::PlacedFilesTable)
            for (size_t c = 0; c < columns.size(); ++c)
                if (columns[c].starts_with("Digest "))
                    for (auto& row : rows) {
                        // Written in the quoted form Field gives a text, and put in place of any
                        // value, NULL included. The space in "Digest " above ends the column name,
                        // so a longer name with the same beginning isn't masked.
                        row[c] = "'" + std::string(32, '0') + "'";
                        masked = ", its digests shown as zeros";
                    }
        out += "## table " + table + " (" + std::to_string(rows.size()) + " rows" + masked + ")\n";
        out += "# " + Joined(columns) + "\n";
        for (const auto& row : rows) out += Joined(row) + "\n";
    }
    return out;
}

// Shows 16 bytes a line. The three bytes 41 42 0A give the offset 00000000, the three pairs,
// blanks for the 13 absent bytes so that the right column lines up, and |AB.|.
std::string HexDump(const std::string& bytes) {
    std::string out;
    for (size_t offset = 0; offset < bytes.size(); offset += 16) {
        char line[96];
        std::snprintf(line, sizeof line, "%08zX ", offset);
        out += line;
        std::string printable;
        for (size_t i = offset; i < offset + 16; ++i) {
            if (i < bytes.size()) {
                const auto c = static_cast<unsigned char>(bytes[i]);
                std::snprintf(line, sizeof line, " %02X", c);
                out += line;
                printable += c >= 0x20 && c < 0x7F ? static_cast<char>(c) : '.';
            } else {
                out += "   ";
            }
        }
        out += "  |" + printable + "|\n";
    }
    return out;
}

std::string DumpFile(const fs::path& file, const std::string& shownAs) {
    std::string bytes = ReadBytes(file);
    std::string heading = "## file " + (shownAs.empty() ? file.filename().string() : shownAs) + " (" +
                          std::to_string(bytes.size()) + " bytes";
    std::string extension = file.extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(), [](unsigned char c) { return std::tolower(c); });
    if (extension == ".dbf" && bytes.size() >= 4) {
        // Bytes 1 to 3 of a .dbf header are year, month and day of the last update. They are
        // zeroed only when month and day are plausible, so a file that merely has the extension is
        // more likely to be shown as it is. The zero bytes then send the file to the hex dump.
        const auto month = static_cast<unsigned char>(bytes[2]), day = static_cast<unsigned char>(bytes[3]);
        if (month >= 1 && month <= 12 && day >= 1 && day <= 31) {
            bytes.replace(1, 3, 3, '\0');
            heading += ", its date of last update shown as zeros";
        }
    }
    if (IsText(bytes)) {
        if (MaskSetStamps(bytes)) heading += ", its set stamps' digests shown as zeros";
        std::string text = bytes;
        // Makes the next section's heading start on a line of its own; the heading's byte count is
        // still that of the file.
        if (!text.empty() && text.back() != '\n') text += "\n";
        return heading + ", text)\n" + text;
    }
    return heading + ")\n" + HexDump(bytes);
}

std::string DumpFiles(const fs::path& folder, std::vector<std::string> names) {
    std::sort(names.begin(), names.end());
    std::string out;
    for (const std::string& name : names) out += DumpFile(folder / name);
    return out;
}

std::vector<std::string> FileNames(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    // The order of a directory iteration is unspecified. Subfolders are not entered, but their
    // names are in the list.
    std::sort(names.begin(), names.end());
    return names;
}

fs::path RecordFile(const std::string& name) { return fs::path(TEST_DATA_DIR) / "tessaryn" / "record" / name; }

std::string FirstDifference(const std::string& recorded, const std::string& dump) {
    if (recorded == dump) return "";
    const std::vector<std::string> expected = Lines(recorded), actual = Lines(dump);
    size_t line = 0;
    while (line < expected.size() && line < actual.size() && expected[line] == actual[line]) ++line;
    // When the record ran out first, the differing line exists only in the new dump, so the
    // heading is looked for there.
    const std::vector<std::string>& lines = line < expected.size() ? expected : actual;
    std::string section = "(before any section)";
    size_t heading = 0;
    // Searches backwards from the differing line itself, so a changed heading is its own section.
    // The limit covers texts that differ only in a final line feed, where both lists have run out.
    for (size_t i = std::min(line + 1, lines.size()); i-- > 0;)
        if (lines[i].starts_with("## ")) {
            section = lines[i];
            heading = i;
            break;
        }
    const auto show = [](const std::vector<std::string>& from, size_t i) {
        return i < from.size() ? from[i] : std::string("(no more lines)");
    };
    std::string where = "line " + std::to_string(line + 1);
    // With the heading at index 10, the columns are at 11 and the first row at 12, so a difference
    // at index 13 is row 13 - 10 - 1 = 2. Differences in the heading or the column line get no row
    // number.
    if (section.starts_with("## table ") && line > heading + 1) where += ", row " + std::to_string(line - heading - 1);
    if (const auto byte = FirstDifferentByte(show(expected, line), show(actual, line)))
        where += ", byte " + std::to_string(*byte);
    return "first difference in " + section + " at " + where + "\n  recorded: " + show(expected, line) +
           "\n  now:      " + show(actual, line) + "\n(" + std::to_string(expected.size()) + " lines recorded, " +
           std::to_string(actual.size()) + " now)";
}

void ExpectMatchesRecord(const std::string& name, const std::string& dump) {
    const fs::path file = RecordFile(name);
    if (Updating()) {
        // The record is written beside the old one and then renamed over it. If writing fails, the
        // assertion returns before the rename and the old record stays; the inner block closes the
        // stream first.
        const fs::path temporary = file.string() + ".new";
        {
            std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
            out << dump;
            ASSERT_TRUE(out.flush()) << "cannot write " << temporary;
        }
        fs::rename(temporary, file);
        std::printf("record %s written\n", file.c_str());
        return;
    }
    // A record that doesn't exist fails the test instead of being created, so a mistyped name
    // can't pass.
    ASSERT_TRUE(fs::exists(file)) << "no record " << file << "; TESSARYN_RECORD_UPDATE=1 writes it";
    const std::string difference = FirstDifference(ReadBytes(file), dump);
    if (!difference.empty())
        ADD_FAILURE() << "the record " << name << " no longer matches: " << difference
                      << "\nWhen the change is meant, TESSARYN_RECORD_UPDATE=1 writes the record anew.";
}

}  // namespace record
