#pragma once
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// A private-profile (INI) file held in memory, read and changed as the Windows private-profile
// functions do:
// - a line "[name]" opens a section, a line "key=value" in a section is a key; other lines
//   (blank lines, comments, lines before the first section) are kept as they are;
// - section and key names are matched regardless of case, and the first occurrence of a name
//   wins, both for reading and for writing;
// - values are read with blanks trimmed at both ends and cut to 255 characters, and so is a
//   default given for a missing file, section or key;
// - a new key goes to the end of its section, a new section to the end of the document, and
//   writing an existing key replaces its value in place;
// - the text is UTF-8, read with LF or CRLF line ends and written with LF.
// Reading never creates or changes a file; Save writes the whole document once.
namespace profile {

// The characters a value read keeps, as a 256-character buffer with its closing NUL holds.
constexpr size_t kValueLimit = 255;

struct Outcome {
    bool ok = true;
    std::string message;  // one sentence naming the file and the fault
};

class IniDocument {
public:
    // Replaces the document by the file's contents; a missing file gives an empty document.
    // A file that exists but cannot be read fails, and the document is left empty.
    Outcome Load(const std::filesystem::path& path);
    // Parses the text of a file.
    void Parse(std::string_view text);
    // The file's text: every line ended by LF.
    std::string Text() const;
    // Writes Text() to a temporary file beside the path, then renames it over the path, so a
    // failed write leaves the old file as it was. The folder must exist.
    Outcome Save(const std::filesystem::path& path) const;

    // The value of the key, blanks trimmed but not cut; nothing when the section or the key is
    // missing.
    std::optional<std::string> Value(std::string_view section, std::string_view key) const;
    // The value, or the default when the key is missing, cut to limit characters.
    std::string GetString(std::string_view section, std::string_view key, std::string_view defaultValue,
                          size_t limit = kValueLimit) const;
    // The default when the key is missing, else the value's leading integer: an optional minus
    // sign and decimal digits (held to the 32-bit range); a value without one gives 0.
    int32_t GetInt(std::string_view section, std::string_view key, int32_t defaultValue) const;

    // Sets the key's value. False, changing nothing, for a blank section or key name, and for
    // texts that would break the file's lines: a line break or NUL anywhere, "]" in the
    // section name, "=" in the key name, a key name beginning with "[".
    bool SetString(std::string_view section, std::string_view key, std::string_view value);
    // Removes the first key of the name from the first section of the name; false when there
    // was none.
    bool DeleteKey(std::string_view section, std::string_view key);

    // The section names in file order, each name once (the first spelling).
    std::vector<std::string> SectionNames() const;
    // The section's key names in file order, each name once; empty for a missing section.
    std::vector<std::string> KeyNames(std::string_view section) const;

    // One line of the document, for a reader that accounts for every line of a file it reads.
    struct LineView {
        size_t number = 0;         // in the file loaded, from 1; 0 for a line added since
        std::string_view text;     // as read, without its line end
        std::string_view section;  // the name of the section it lies in; empty before the first header
        bool header = false;       // the header line of its section
        bool key = false;          // a key line of a section
        std::string_view keyName;  // trimmed
        // What Value reads: a header whose name no header before it holds, a key of such a
        // section whose name no key before it in its section holds.
        bool read = false;
    };
    // Every line in file order, each header before its section's lines.
    std::vector<LineView> Lines() const;
    // The number of the line Value reads for the key, and of the header of the section it reads
    // in; nothing when there is no such line (or it was added since the loading).
    std::optional<size_t> KeyLine(std::string_view section, std::string_view key) const;
    std::optional<size_t> SectionLine(std::string_view section) const;

private:
    struct Line {
        std::string text;   // the line as read, or empty once rewritten
        bool isKey = false;
        std::string key;    // trimmed
        std::string value;  // as written after "=", trimmed when read
        size_t number = 0;  // in the file loaded
    };
    struct Section {
        std::string name;       // trimmed; the lines before the first header have no name
        bool hasHeader = false;
        std::string header;     // the header line as read
        size_t headerNumber = 0;
        std::vector<Line> lines;
        std::unordered_map<std::string, size_t> keys;  // folded name -> first line holding it
        void IndexKeys();
    };

    const Section* FindSection(std::string_view name) const;
    Section& AddSection(std::string name, std::string header, bool hasHeader);
    void Clear();

    std::vector<Section> sections_;
    std::unordered_map<std::string, size_t> index_;  // folded name -> first section
};

// The text cut to at most limit UTF-8 characters.
std::string CutToCharacters(std::string_view text, size_t limit);

}  // namespace profile
