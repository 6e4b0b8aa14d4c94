/*
 * Turns INI text into a list of sections holding their lines in file order, answers lookups by
 * name, and writes the text back with untouched lines as they were read. Loading passes the file's
 * bytes to the parser, which fills the sections and, beside them, maps from folded names to
 * positions in the vectors. Readers go through those maps, so a change that moves lines must bring
 * them up to date. Entries are added with emplace, which leaves an existing one alone; that is how
 * the first of several equal names wins. Changes stay in memory until the document is saved.
 */
#include "platform/profile/IniDocument.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QString>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>

#include "platform/files/SaveFiles.h"
#include "platform/files/StagingNames.h"

namespace profile {
namespace {

namespace fs = std::filesystem;

std::string_view Trim(std::string_view text) {
    const size_t first = text.find_first_not_of(" \t");
    // Text of blanks alone ends here, so the search from the back below is sure to find a
    // character.
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// Names compared regardless of case: ASCII directly, other letters by Unicode case folding.
std::string Fold(std::string_view name) {
    // Trimming here lets a caller's " Name " match "name", and every map entry and lookup takes
    // its key from this function.
    name = Trim(name);
    const bool ascii = std::all_of(name.begin(), name.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    if (!ascii)
        return QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size())).toCaseFolded().toUtf8().toStdString();
    // Plain byte arithmetic keeps the result independent of the process locale.
    std::string folded(name);
    for (char& c : folded)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return folded;
}

// The explicit length 3 keeps the NUL in the search set; taken as a C string, the literal would
// end before it.
bool HasLineBreakOrNul(std::string_view text) { return text.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos; }

std::string SystemMessage(int error) { return std::strerror(error); }

}  // namespace

// Counts the bytes that start a character and cuts just before the first one over the limit, so a
// multi-byte character is never split. With limit 1, the bytes C3 A9 61 ("éa") reach a count of 2
// at index 2, and the first two bytes are returned.
std::string CutToCharacters(std::string_view text, size_t limit) {
    size_t characters = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        // A byte that does not continue a UTF-8 sequence starts a character.
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80 && ++characters > limit)
            return std::string(text.substr(0, i));
    }
    return std::string(text);
}

// Rebuilds the map from scratch, going from the top so that the first line of a repeated key is
// the one entered.
void IniDocument::Section::IndexKeys() {
    keys.clear();
    for (size_t i = 0; i < lines.size(); ++i)
        if (lines[i].isKey) keys.emplace(Fold(lines[i].key), i);
}

void IniDocument::Clear() {
    sections_.clear();
    index_.clear();
}

// The position is entered before the push, while size() is still the index the section will get.
// Lines before the first header form a section that is not indexed, so lookups by name cannot
// reach it. The returned reference holds only until the next section is added, as the vector may
// then move its elements.
IniDocument::Section& IniDocument::AddSection(std::string name, std::string header, bool hasHeader) {
    Section section;
    section.name = std::move(name);
    section.header = std::move(header);
    section.hasHeader = hasHeader;
    if (hasHeader) index_.emplace(Fold(section.name), sections_.size());
    sections_.push_back(std::move(section));
    return sections_.back();
}

void IniDocument::Parse(std::string_view text) {
    Clear();
    // A UTF-8 byte order mark would otherwise hide a "[" at the start of the first line. It is not
    // kept, so Text() writes none.
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    Section* current = nullptr;
    // The loop stops once the text is used up, so a final line end adds no empty line: "a\n" gives
    // one line, "a\n\n" gives two.
    for (size_t number = 1; !text.empty(); ++number) {
        const size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);

        const std::string_view trimmed = Trim(line);
        if (!trimmed.empty() && trimmed.front() == '[') {
            // The name runs to the first "]", or to the end of the line without one.
            const std::string_view name = Trim(trimmed.substr(1, trimmed.find(']') - 1));
            // The whole line is kept as the header, so anything after the "]" survives a save.
            current = &AddSection(std::string(name), std::string(line), true);
            current->headerNumber = number;
            continue;
        }
        // Made on the first line that needs it; a file starting with a header gets no headerless
        // section.
        if (!current) current = &AddSection({}, {}, false);
        Line entry;
        entry.text = line;
        entry.number = number;
        const size_t equals = line.find('=');
        // The first "=" divides the line: " Key = a=b " gives key "Key" and value "a=b". A line
        // with nothing but blanks before the "=" stays plain text.
        if (current->hasHeader && equals != std::string_view::npos && !Trim(line.substr(0, equals)).empty()) {
            entry.isKey = true;
            entry.key = Trim(line.substr(0, equals));
            entry.value = Trim(line.substr(equals + 1));
            // Must come before the push, since lines.size() is the index this entry is about to
            // take.
            current->keys.emplace(Fold(entry.key), current->lines.size());
        }
        current->lines.push_back(std::move(entry));
    }
}

Outcome IniDocument::Load(const fs::path& path) {
    Clear();
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        // A missing file or folder counts as success with an empty document; other open errors are
        // reported.
        if (errno == ENOENT || errno == ENOTDIR) return {};
        return {false, "Could not read " + path.string() + ": " + SystemMessage(errno) + "."};
    }
    std::string bytes;
    char buffer[1 << 14];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            // Saved first because close may overwrite errno.
            const int error = errno;
            ::close(fd);
            return {false, "Could not read " + path.string() + ": " + SystemMessage(error) + "."};
        }
        if (n == 0) break;
        bytes.append(buffer, static_cast<size_t>(n));
    }
    ::close(fd);
    Parse(bytes);
    return {};
}

std::string IniDocument::Text() const {
    std::string out;
    for (const Section& section : sections_) {
        if (section.hasHeader) out += (section.header.empty() ? "[" + section.name + "]" : section.header) + "\n";
        // An empty text on a key line marks it as set in memory, to be built from its key and
        // value. A blank line has an empty text too but is no key, so it comes out blank.
        for (const Line& line : section.lines)
            out += (line.isKey && line.text.empty() ? line.key + "=" + line.value : line.text) + "\n";
    }
    return out;
}

Outcome IniDocument::Save(const fs::path& path) const {
    files::StagedFile staged(files::StagingName(files::Staging::Settings, path));
    // What lies at the staging name and cannot be replaced (a folder) is named for the user.
    struct stat there {};
    if (staged.error() != 0 && ::lstat(staged.path().c_str(), &there) == 0)
        return {false, "Could not write " + path.string() + ", since " + staged.path().string() +
                           " could not be written: " + staged.Reason() + "."};
    staged.TakeModeOf(path);
    // The rename is tried only after the write has succeeded.
    if (!staged.Write(Text()) || !staged.Rename(path))
        return {false, "Could not write " + path.string() + ": " + staged.Reason() + "."};
    return {};
}

// The pointer leads into the section vector, so it must not be kept across a change to the
// document.
const IniDocument::Section* IniDocument::FindSection(std::string_view name) const {
    const auto found = index_.find(Fold(name));
    return found == index_.end() ? nullptr : &sections_[found->second];
}

std::optional<std::string> IniDocument::Value(std::string_view section, std::string_view key) const {
    const Section* s = FindSection(section);
    if (!s) return std::nullopt;
    const auto found = s->keys.find(Fold(key));
    if (found == s->keys.end()) return std::nullopt;
    // SetString stores a value with its outer blanks, so trimming here gives the same result
    // before a save as after a reload.
    return std::string(Trim(s->lines[found->second].value));
}

std::string IniDocument::GetString(std::string_view section, std::string_view key, std::string_view defaultValue,
                                   size_t limit) const {
    const std::optional<std::string> value = Value(section, key);
    // A key that is present with an empty value gives the empty text, not the default.
    return CutToCharacters(value ? std::string_view(*value) : defaultValue, limit);
}

int32_t IniDocument::GetInt(std::string_view section, std::string_view key, int32_t defaultValue) const {
    const std::optional<std::string> value = Value(section, key);
    if (!value) return defaultValue;
    std::string_view digits = *value;
    const bool negative = !digits.empty() && digits.front() == '-';
    if (negative) digits.remove_prefix(1);
    int64_t number = 0;
    // One above the largest int32_t, so that the magnitude of the smallest, 2147483648, can be
    // held before the sign is applied.
    constexpr int64_t kLimit = int64_t(std::numeric_limits<int32_t>::max()) + 1;
    for (char c : digits) {
        if (c < '0' || c > '9') break;
        // Capping at each step keeps any number of digits within 64 bits. "2147483648" reaches the
        // cap and is clamped to 2147483647 below, while "-2147483648" comes out exactly.
        number = std::min<int64_t>(number * 10 + (c - '0'), kLimit);
    }
    if (negative) number = -number;
    return static_cast<int32_t>(std::clamp<int64_t>(number, std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
}

bool IniDocument::SetString(std::string_view section, std::string_view key, std::string_view value) {
    section = Trim(section);
    key = Trim(key);
    // All checks come before the first change. A text let through here would read back
    // differently: a key "a=b" would return as key "a" with "b=" at the start of its value.
    if (section.empty() || key.empty() || HasLineBreakOrNul(section) || HasLineBreakOrNul(key) ||
        HasLineBreakOrNul(value) || section.find(']') != std::string_view::npos ||
        key.find('=') != std::string_view::npos || key.front() == '[')
        return false;

    const auto found = index_.find(Fold(section));
    // The empty header makes Text() write "[name]", and the header number stays 0, which marks a
    // section added since loading.
    Section& s = found != index_.end() ? sections_[found->second] : AddSection(std::string(section), {}, true);
    if (const auto line = s.keys.find(Fold(key)); line != s.keys.end()) {
        Line& existing = s.lines[line->second];
        existing.value = value;
        // Makes Text() write the new value instead of the line as read. The key keeps its spelling
        // and line number, but blanks around the "=" are lost.
        existing.text.clear();
        return true;
    }
    // After the section's last key, so that blank lines and comments below it stay there.
    size_t at = s.lines.size();
    while (at > 0 && !s.lines[at - 1].isKey) --at;
    // A section without keys takes the new one below all its lines. With lines "a=1", "" and ";
    // note", the search stops at 1 instead, and the key goes directly under "a=1".
    if (at == 0) at = s.lines.size();
    Line added;
    added.isKey = true;
    added.key = key;
    added.value = value;
    s.lines.insert(s.lines.begin() + static_cast<std::ptrdiff_t>(at), std::move(added));
    if (at + 1 == s.lines.size()) s.keys.emplace(Fold(key), at);
    else s.IndexKeys();
    return true;
}

bool IniDocument::DeleteKey(std::string_view section, std::string_view key) {
    const auto found = index_.find(Fold(section));
    if (found == index_.end()) return false;
    Section& s = sections_[found->second];
    const auto line = s.keys.find(Fold(key));
    if (line == s.keys.end()) return false;
    s.lines.erase(s.lines.begin() + static_cast<std::ptrdiff_t>(line->second));
    // The lines below have moved up, so their positions are stale. A later duplicate also takes
    // over: deleting "a" from a=1, b=2, a=3 leaves "a" reading 3. The section remains even when
    // its last key goes.
    s.IndexKeys();
    return true;
}

std::vector<std::string> IniDocument::SectionNames() const {
    std::vector<std::string> names;
    for (size_t i = 0; i < sections_.size(); ++i) {
        // A section is listed only if the index points back at it, which leaves out repeated names
        // and the headerless lines.
        const auto first = sections_[i].hasHeader ? index_.find(Fold(sections_[i].name)) : index_.end();
        if (first != index_.end() && first->second == i) names.push_back(sections_[i].name);
    }
    return names;
}

// The views point into the document's own strings, so they must be used before it is changed or
// destroyed. Lines set since loading have an empty text.
std::vector<IniDocument::LineView> IniDocument::Lines() const {
    std::vector<LineView> lines;
    size_t count = 0;
    for (const Section& s : sections_) count += s.lines.size() + (s.hasHeader ? 1 : 0);
    lines.reserve(count);
    for (size_t i = 0; i < sections_.size(); ++i) {
        const Section& s = sections_[i];
        const auto firstSection = s.hasHeader ? index_.find(Fold(s.name)) : index_.end();
        const bool sectionRead = firstSection != index_.end() && firstSection->second == i;
        if (s.hasHeader) lines.push_back({s.headerNumber, s.header, s.name, true, false, {}, sectionRead});
        for (size_t k = 0; k < s.lines.size(); ++k) {
            const Line& line = s.lines[k];
            const auto first = line.isKey ? s.keys.find(Fold(line.key)) : s.keys.end();
            // The values follow the field order of LineView. A key in a repeated section is marked
            // unread even if its name occurs nowhere else, because lookups stop at the first
            // section of that name.
            lines.push_back({line.number, line.text, s.name, false, line.isKey, line.key,
                             sectionRead && first != s.keys.end() && first->second == k});
        }
    }
    return lines;
}

std::optional<size_t> IniDocument::KeyLine(std::string_view section, std::string_view key) const {
    const Section* s = FindSection(section);
    if (!s) return std::nullopt;
    const auto found = s->keys.find(Fold(key));
    // Number 0 marks a line added in memory. Other lines keep their number from the loaded file,
    // even after lines above them are deleted.
    if (found == s->keys.end() || s->lines[found->second].number == 0) return std::nullopt;
    return s->lines[found->second].number;
}

std::optional<size_t> IniDocument::SectionLine(std::string_view section) const {
    const Section* s = FindSection(section);
    if (!s || s->headerNumber == 0) return std::nullopt;
    return s->headerNumber;
}

std::vector<std::string> IniDocument::KeyNames(std::string_view section) const {
    std::vector<std::string> names;
    const Section* s = FindSection(section);
    if (!s) return names;
    for (size_t i = 0; i < s->lines.size(); ++i) {
        if (!s->lines[i].isKey) continue;
        const auto first = s->keys.find(Fold(s->lines[i].key));
        // Repeats of a key are skipped, as the map holds the position of the first one.
        if (first != s->keys.end() && first->second == i) names.push_back(s->lines[i].key);
    }
    return names;
}

}  // namespace profile
