/*
 * Covers IniDocument from parsing text to saving it again: reading strings and integers, listing
 * names and lines, editing in place, refusing unwritable names, and loading and saving files. The
 * reading and listing tests share kFile, a text with mixed line ends, repeated names and letters
 * outside ASCII, while the editing tests parse short texts and compare the whole of Text() so that
 * an unintended change shows. One rule runs through them: names match regardless of case, and the
 * first occurrence of a section or key is the one read and written. The file tests work in a
 * temporary folder and also look for leftover staging files.
 */
#include "platform/profile/IniDocument.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <climits>
#include <optional>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "platform/files/SaveFiles.h"
#include "platform/files/StagingNames.h"

namespace {

namespace fs = std::filesystem;
using profile::IniDocument;
using testsupport::ReadFile;
using testsupport::TempDir;
using testsupport::WriteFile;

// Counts pieces, not bytes: 300 times é is 600 bytes in UTF-8, which is what lets a test tell a
// cut by characters from a cut by bytes. Zero or fewer times gives an empty string.
std::string Repeat(const std::string& piece, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) out += piece;
    return out;
}

// CRLF and LF lines, blanks around names and values, a comment and a line before the first
// section, a key and a section repeated in other case, names and a long value outside ASCII.
const std::string kFile = "Fields_Count=99\r\n"
                          "; workspace\r\n"
                          "[Main]\r\n"
                          "  Fields_Count = 3 \r\n"
                          "Name=  padded value  \n"
                          "Empty=\n"
                          "Negative=-12abc\n"
                          "Plus=+5\n"
                          "Word=abc\n"
                          "Huge=99999999999\n"
                          "Tiny=-99999999999\n"
                          "FIELDS_COUNT=9\n"
                          "no equals sign here\n"
                          "\n"
                          "[main]\n"
                          "Other=x\n"
                          "[Feld Ä]\n"
                          "Schlüssel=Wert\n"
                          "Long=" + Repeat("é", 300) + "\n";

TEST(IniDocument, ReadsValuesTrimmedCutAndMatchedRegardlessOfCase) {
    struct Case {
        const char* name;
        const char* section;
        const char* key;
        // A string rather than a literal, since one case passes a default of 300 characters.
        std::string defaultValue;
        std::string expected;
    };
    // Main has Fields_Count twice, 3 and then 9, and 3 is read. Other stands in the second [main],
    // which the first hides, so asking for it gives the default. Fields_Count=99 precedes the
    // first section and cannot be reached even with a blank section name. Values and defaults
    // alike are cut to 255 characters.
    const std::vector<Case> cases = {
        {"blanks trimmed around names and value", "Main", "Fields_Count", "d", "3"},
        {"names in other case", "MAIN", "fields_count", "d", "3"},
        {"names asked with blanks", " Main ", " Fields_Count ", "d", "3"},
        {"value trimmed", "Main", "Name", "d", "padded value"},
        {"an empty value is a value", "Main", "Empty", "d", ""},
        {"missing key gives the default", "Main", "Missing", "dflt", "dflt"},
        {"missing section gives the default", "Nowhere", "Name", "dflt", "dflt"},
        {"first of a repeated key", "main", "FIELDS_COUNT", "d", "3"},
        {"a repeated section is hidden by the first", "MAIN", "Other", "d", "d"},
        {"lines before the first section belong to none", "", "Fields_Count", "d", "d"},
        {"a line without an equals sign is no key", "Main", "no equals sign here", "d", "d"},
        {"names outside ASCII in other case", "FELD ä", "SCHLÜSSEL", "d", "Wert"},
        {"a long value cut to 255 characters, not bytes", "Feld Ä", "Long", "d", Repeat("é", 255)},
        {"a long default cut likewise", "Main", "Missing", Repeat("x", 300), Repeat("x", 255)},
    };
    // The second pass repeats the readings under a locale with a decimal comma, which must not
    // change them.
    for (bool comma : {false, true}) {
        std::optional<testsupport::ScopedDecimalCommaLocale> locale;
        // The locale is set up in the second pass alone. Where it is missing the test is reported
        // as skipped, though the first pass has already run its checks.
        if (comma && !locale.emplace().ok()) GTEST_SKIP() << "no decimal-comma locale on this system";
        // Parsed anew in each pass, so that parsing too happens under the locale being tried.
        IniDocument document;
        document.Parse(kFile);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (comma ? " (decimal comma)" : ""));
            EXPECT_EQ(document.GetString(c.section, c.key, c.defaultValue), c.expected);
        }
    }
}

TEST(IniDocument, ReadsTheLeadingIntegerOfAValue) {
    struct Case {
        const char* key;
        int32_t expected;
    };
    // The default 7 is for a missing key alone; a value with no leading number reads as 0. Digits
    // are taken up to the first other character, so -12abc gives -12, but a leading plus is not
    // accepted and +5 gives 0. Numbers out of range stop at the limits of int32_t.
    const std::vector<Case> cases = {
        {"Fields_Count", 3}, {"Negative", -12},       {"Plus", 0},         {"Word", 0},
        {"Empty", 0},        {"Huge", INT32_MAX},     {"Tiny", INT32_MIN}, {"Missing", 7},
    };
    IniDocument document;
    document.Parse(kFile);
    for (const Case& c : cases) EXPECT_EQ(document.GetInt("Main", c.key, 7), c.expected) << c.key;
    EXPECT_EQ(document.GetInt("Nowhere", "Fields_Count", -1), -1);
}

TEST(IniDocument, ListsSectionsAndKeysInFileOrderEachOnce) {
    IniDocument document;
    document.Parse(kFile);
    // The second [main] adds no entry, and the first spelling is the one listed.
    EXPECT_EQ(document.SectionNames(), (std::vector<std::string>{"Main", "Feld Ä"}));
    // FIELDS_COUNT is left out as a repeat, and so is Other, because it belongs to the second
    // [main].
    EXPECT_EQ(document.KeyNames("main"), (std::vector<std::string>{"Fields_Count", "Name", "Empty", "Negative", "Plus",
                                                                    "Word", "Huge", "Tiny"}));
    EXPECT_TRUE(document.KeyNames("Nowhere").empty());
    EXPECT_TRUE(IniDocument().SectionNames().empty());
}

// Every line of kFile with its number, and whether a reading of its name reaches it: the first
// of a repeated key or section only, and no key of a section whose name came before.
TEST(IniDocument, ListsEveryLineWithItsNumberAndWhetherAReadingReachesIt) {
    IniDocument document;
    // A UTF-8 byte order mark in front must not shift the line numbers or hide a section.
    document.Parse("\xEF\xBB\xBF" + kFile);
    struct Expected {
        size_t number;
        std::string section;
        bool header, key;
        std::string keyName;
        bool read;
    };
    const std::vector<Expected> expected = {
        {1, "", false, false, "", false},  // a key line before the first section is none
        {2, "", false, false, "", false},
        {3, "Main", true, false, "", true},
        {4, "Main", false, true, "Fields_Count", true},
        {5, "Main", false, true, "Name", true},
        {6, "Main", false, true, "Empty", true},
        {7, "Main", false, true, "Negative", true},
        {8, "Main", false, true, "Plus", true},
        {9, "Main", false, true, "Word", true},
        {10, "Main", false, true, "Huge", true},
        {11, "Main", false, true, "Tiny", true},
        {12, "Main", false, true, "FIELDS_COUNT", false},
        {13, "Main", false, false, "", false},
        {14, "Main", false, false, "", false},
        {15, "main", true, false, "", false},
        {16, "main", false, true, "Other", false},
        {17, "Feld Ä", true, false, "", true},
        {18, "Feld Ä", false, true, "Schlüssel", true},
        {19, "Feld Ä", false, true, "Long", true},
    };
    const std::vector<IniDocument::LineView> lines = document.Lines();
    // Ends the test on a mismatch, as the loop indexes both lists by the same number.
    ASSERT_EQ(lines.size(), expected.size());
    for (size_t i = 0; i < lines.size(); ++i) {
        SCOPED_TRACE("line " + std::to_string(expected[i].number));
        EXPECT_EQ(lines[i].number, expected[i].number);
        EXPECT_EQ(lines[i].section, expected[i].section);
        EXPECT_EQ(lines[i].header, expected[i].header);
        EXPECT_EQ(lines[i].key, expected[i].key);
        EXPECT_EQ(lines[i].keyName, expected[i].keyName);
        EXPECT_EQ(lines[i].read, expected[i].read);
    }
    EXPECT_EQ(lines[3].text, "  Fields_Count = 3 ") << "as read, its CR gone";
    EXPECT_EQ(lines[12].text, "no equals sign here");

    EXPECT_EQ(document.KeyLine("MAIN", "fields_count"), 4u);
    EXPECT_EQ(document.KeyLine("Main", "Other"), std::nullopt) << "in the second [main] only";
    EXPECT_EQ(document.KeyLine("Nowhere", "Name"), std::nullopt);
    EXPECT_EQ(document.SectionLine("main"), 3u);
    EXPECT_EQ(document.SectionLine("feld ä"), 17u);
    EXPECT_EQ(document.SectionLine("Nowhere"), std::nullopt);

    // A key written since the loading has no line of the file.
    ASSERT_TRUE(document.SetString("Main", "Added", "1"));
    ASSERT_TRUE(document.SetString("New", "Key", "1"));
    EXPECT_EQ(document.KeyLine("Main", "Added"), std::nullopt);
    EXPECT_EQ(document.SectionLine("New"), std::nullopt);
    // Lines that came from the file keep their numbers after the additions.
    EXPECT_EQ(document.KeyLine("Main", "Name"), 5u);
}

TEST(IniDocument, WritesReplaceInPlaceAndAppendToTheSectionOrTheDocument) {
    IniDocument document;
    // Covers the places where a new key can go: a section that ends in a blank line and a comment,
    // one with no keys, and one that does not exist yet.
    document.Parse("; workspace\r\n[Main]\r\nA = 1\r\nB=2\r\n\r\n; end of Main\r\n[Empty]\r\n[Other]\r\nC=3\r\n");
    EXPECT_TRUE(document.SetString("main", "a", "10"));       // replaced, the stored spelling kept
    EXPECT_TRUE(document.SetString("Main", "New", " x "));    // after B, above the blank line
    EXPECT_TRUE(document.SetString("EMPTY", "First", "1"));   // the first key of a bare section
    EXPECT_TRUE(document.SetString("Added", "K", "v"));       // a new section at the end
    EXPECT_TRUE(document.SetString("Added", "L", "w"));
    EXPECT_TRUE(document.DeleteKey("OTHER", "c"));
    // The key is already gone, and a deletion that finds nothing reports false.
    EXPECT_FALSE(document.DeleteKey("Other", "C"));
    EXPECT_FALSE(document.DeleteKey("Nowhere", "C"));
    // Line ends become LF throughout. The replaced line is written afresh without blanks around
    // the equals sign, so A = 1 turns into A=10, while the comments and the blank line stay where
    // they were. Other keeps its header though its last key was deleted.
    EXPECT_EQ(document.Text(), "; workspace\n[Main]\nA=10\nB=2\nNew= x \n\n; end of Main\n[Empty]\nFirst=1\n[Other]\n"
                               "[Added]\nK=v\nL=w\n");
    // The blanks around x are stored as given and trimmed on reading.
    EXPECT_EQ(document.GetString("Main", "New", ""), "x");
    EXPECT_EQ(document.KeyNames("Added"), (std::vector<std::string>{"K", "L"}));
    EXPECT_TRUE(document.KeyNames("Other").empty());
}

TEST(IniDocument, RepeatedNamesAreWrittenAtTheirFirstOccurrence) {
    IniDocument document;
    document.Parse("[S]\nK=1\nJ=2\nk=3\n[s]\nK=5\n");
    EXPECT_TRUE(document.SetString("s", "k", "0"));
    // The first K took the value and kept its capital letter; the later k and the second [s] are
    // untouched.
    EXPECT_EQ(document.Text(), "[S]\nK=0\nJ=2\nk=3\n[s]\nK=5\n");
    // Deleting the first of a repeated key shows the next.
    EXPECT_TRUE(document.DeleteKey("S", "K"));
    EXPECT_EQ(document.GetString("S", "K", ""), "3");
    // The line k=3 is now the first match, so it is replaced where it stands and keeps its small
    // letter.
    EXPECT_TRUE(document.SetString("S", "K", "4"));
    EXPECT_EQ(document.Text(), "[S]\nJ=2\nk=4\n[s]\nK=5\n");
}

TEST(IniDocument, RefusesNamesAndValuesThatWouldBreakTheFile) {
    struct Case {
        const char* name;
        std::string section, key, value;
    };
    // Each of these would read back as something else. The value with a line break would add a key
    // named Two, a key [T] would look like a section header, and K=J would split at its first
    // equals sign. The NUL case gives its length of 3, because a plain literal would end at the
    // NUL.
    const std::vector<Case> cases = {
        {"a line break in the value", "S", "K", "one\nTwo=2"},
        {"a carriage return in the value", "S", "K", "one\r"},
        {"a NUL in the value", "S", "K", std::string("a\0b", 3)},
        {"a bracket in the section", "S]x", "K", "v"},
        {"a line break in the section", "S\n[T", "K", "v"},
        {"an equals sign in the key", "S", "K=J", "v"},
        {"a key taken for a section", "S", "[T]", "v"},
        {"a blank key", "S", "  ", "v"},
        {"a blank section", "", "K", "v"},
    };
    IniDocument document;
    document.Parse("[S]\nK=1\n");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(document.SetString(c.section, c.key, c.value));
        // A refusal must leave the document as it was, with neither a new section nor a changed K.
        EXPECT_EQ(document.Text(), "[S]\nK=1\n");
    }
}

TEST(IniDocument, LoadsAMissingFileAsEmptyAndCreatesNothing) {
    TempDir dir;
    IniDocument document;
    // Filled beforehand, to show that loading a missing file clears what the document held.
    document.Parse("[S]\nK=1\n");
    const profile::Outcome loaded = document.Load(dir / "missing.ini");
    // A missing file counts as success, so a first start without settings needs no special
    // handling by the caller.
    EXPECT_TRUE(loaded.ok) << loaded.message;
    EXPECT_EQ(document.Text(), "");
    EXPECT_EQ(document.GetString("S", "K", "d"), "d");
    EXPECT_FALSE(fs::exists(dir / "missing.ini"));
    // The same holds when the folder itself is missing.
    EXPECT_TRUE(document.Load(dir / "no folder" / "missing.ini").ok);
}

TEST(IniDocument, AFileThatCannotBeReadFails) {
    TempDir dir;
    // A folder under the file's name exists but cannot be read as a file, which must be told apart
    // from a missing one.
    fs::create_directory(dir / "folder.ini");
    IniDocument document;
    const profile::Outcome loaded = document.Load(dir / "folder.ini");
    EXPECT_FALSE(loaded.ok);
    // The message has to name the path that failed.
    EXPECT_NE(loaded.message.find((dir / "folder.ini").string()), std::string::npos) << loaded.message;
}

TEST(IniDocument, SavesTheWholeFileOnceInPlaceOfTheOld) {
    TempDir dir;
    const fs::path path = dir / "work.ini";
    WriteFile(path, "[Main]\r\nA=1\r\n");
    // Owner read and write plus group read: a mode new files do not usually get, so the check
    // below shows that it was carried over.
    fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    IniDocument document;
    ASSERT_TRUE(document.Load(path).ok);
    ASSERT_TRUE(document.SetString("Main", "B", "ünï"));
    const profile::Outcome saved = document.Save(path);
    ASSERT_TRUE(saved.ok) << saved.message;
    // The untouched lines are rewritten as well, with LF in place of CRLF.
    EXPECT_EQ(ReadFile(path), "[Main]\nA=1\nB=ünï\n");
    EXPECT_EQ(fs::status(path).permissions(), fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    std::vector<std::string> names;
    // Listing the folder would reveal a staging file left behind.
    for (const auto& entry : fs::directory_iterator(dir.path())) names.push_back(entry.path().filename());
    EXPECT_EQ(names, std::vector<std::string>{"work.ini"}) << "no temporary file is left";

    // A fresh document shows that the text outside ASCII survives the way through the file.
    IniDocument again;
    ASSERT_TRUE(again.Load(path).ok);
    EXPECT_EQ(again.GetString("MAIN", "b", ""), "ünï");
}

TEST(IniDocument, AFailedSaveLeavesTheOldFileAndNoTemporary) {
    TempDir dir;
    IniDocument document;
    document.Parse("[Main]\nA=2\n");
    // Saving does not create folders, so a missing one is an error here, although loading from it
    // succeeds as empty.
    const profile::Outcome noFolder = document.Save(dir / "missing" / "work.ini");
    EXPECT_FALSE(noFolder.ok);
    EXPECT_NE(noFolder.message.find((dir / "missing" / "work.ini").string()), std::string::npos) << noFolder.message;

    // A folder in the file's place cannot be replaced by a file.
    fs::create_directory(dir / "work.ini");
    // The file inside shows that a failed save does not clear the folder out.
    WriteFile(dir / "work.ini" / "inside", "kept");
    EXPECT_FALSE(document.Save(dir / "work.ini").ok);
    EXPECT_EQ(ReadFile(dir / "work.ini" / "inside"), "kept");
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir.path())) names.push_back(entry.path().filename());
    // The staging file must be removed again after the failure.
    EXPECT_EQ(names, std::vector<std::string>{"work.ini"});

    // A folder at the name the file is staged under is named, as what the user must remove.
    fs::remove_all(dir / "work.ini");
    WriteFile(dir / "work.ini", "old");
    // Asks for the name that Save stages under, so the folder put there next gets in its way.
    const fs::path staging = files::StagingName(files::Staging::Settings, dir / "work.ini");
    fs::create_directory(staging);
    const profile::Outcome blocked = document.Save(dir / "work.ini");
    EXPECT_FALSE(blocked.ok);
    // Compared word for word: the message names the file, the staging path in the way and the
    // reason, EISDIR being the error for writing to a folder.
    EXPECT_EQ(blocked.message, "Could not write " + (dir / "work.ini").string() + ", since " + staging.string() +
                                   " could not be written: " + files::DescribeWriteError(EISDIR) + ".");
    // The new text goes to the staging name first, so a failure there leaves the old file whole.
    EXPECT_EQ(ReadFile(dir / "work.ini"), "old");
    // Save must not delete the folder in its way; removing it is left to the user.
    EXPECT_TRUE(fs::is_directory(staging));
}

}  // namespace
