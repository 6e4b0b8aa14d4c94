/*
 * Checks CDBaseRecordSet from the outside: tables are defined with AddField, created with MakeNew
 * and filled through AddNew, FieldValue and Update. The outcome is judged on the raw bytes of the
 * file, on what gistest::DbfRead makes of them, and on what a table reads after OpenFile. The
 * reading tests also take tables that HandTable builds byte by byte, with odd, damaged or
 * oversized contents. Many tests pin the clock, which all tables share, because the date of a
 * table goes into its header. Each test works in a temporary directory of its own.
 */
#include "tessaryn/gis/CDBaseRecordSet.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <clocale>
#include <csignal>
#include <filesystem>
#include <functional>

#include "GisTestSupport.h"
#include "TestSupport.h"

namespace {

using namespace std::chrono;
using Value = CDBaseRecordSet::Value;
using Null = CDBaseRecordSet::Null;
using testsupport::ReadFile;

// The date shows up in the headers as the bytes 7E 0C 0C (126 years after 1900, month 12, day 12),
// and the time of day in the comment SaveAsHTML writes. Changing it means changing those
// expectations too.
const local_seconds kNow = local_days{2026y / 12 / 12} + 8h + 57min + 19s;

// Pins the clock of every table for the life of the object.
struct ScopedClock {
    explicit ScopedClock(local_seconds now = kNow) {
        CDBaseRecordSet::SetClock([now] { return now; });
    }
    // Clears the clock rather than bringing back an earlier one. Where two of these live in one
    // scope, the one made last rules until it is destroyed, and after that no pinned clock is
    // left.
    ~ScopedClock() { CDBaseRecordSet::SetClock(nullptr); }
};

// Returns void because the ASSERT macros need it; a failed one leaves this helper but not the
// calling test. The 8 decimals of the text fields and the length 16 of the logical field are given
// on purpose: the table stores them as 0 and 1, as kLayerFieldsRead shows.
void AddLayerFields(CDBaseRecordSet& table) {
    ASSERT_TRUE(table.AddField("Id", 'N', 8, 0));
    ASSERT_TRUE(table.AddField("Name", 'C', 50, 8));
    ASSERT_TRUE(table.AddField("Area", 'N', 10, 4));
    ASSERT_TRUE(table.AddField("PatchId", 'C', 100, 8));
    ASSERT_TRUE(table.AddField("MUid", 'N', 8, 0));
    ASSERT_TRUE(table.AddField("InPatchId", 'C', 100, 8));
    ASSERT_TRUE(table.AddField("InMUId", 'N', 8, 0));
    ASSERT_TRUE(table.AddField("Level", 'N', 8, 0));
    ASSERT_TRUE(table.AddField("Intersect", 'L', 16, 0));
}

// Goes through one whole append: AddNew opens a cleared record, FieldValue fills it, Update hands
// it over. Fields without a parameter get the same values in each record, so the expected rows
// differ in Id, Name, Area and Intersect alone.
void AppendLayerRecord(CDBaseRecordSet& table, int id, const std::string& name, double area, bool intersect) {
    ASSERT_TRUE(table.AddNew(true));
    EXPECT_TRUE(table.FieldValue("Id", id));
    EXPECT_TRUE(table.FieldValue("Name", name));
    EXPECT_TRUE(table.FieldValue("Area", area));
    EXPECT_TRUE(table.FieldValue("PatchId", std::string("2,3")));
    EXPECT_TRUE(table.FieldValue("MUid", 1));
    EXPECT_TRUE(table.FieldValue("InPatchId", std::string("")));
    EXPECT_TRUE(table.FieldValue("InMUId", 0));
    EXPECT_TRUE(table.FieldValue("Level", 3));
    EXPECT_TRUE(table.FieldValue("Intersect", intersect));
    ASSERT_TRUE(table.Update()) << table.LastError();
}

// The layer table the tests read: three records, the second "deleted" by hand afterwards.
std::filesystem::path WriteLayerTable(const testsupport::TempDir& dir) {
    // The table is local, so it is gone before the caller opens the file by the returned path.
    // That path has no extension, which is the form MakeNew and OpenFile take; tests that read the
    // raw file add ".dbf" themselves.
    CDBaseRecordSet table;
    AddLayerFields(table);
    EXPECT_TRUE(table.MakeNew((dir / "layer").string()));
    AppendLayerRecord(table, 1, "Field", 40.5, false);
    AppendLayerRecord(table, 2, "Patch", 2.25, true);
    AppendLayerRecord(table, 3, "Unit", 0.0001, false);
    return dir / "layer";
}

// The definition part of what DbfRead prints for the layer table, one line per field with name,
// type, length and decimals. It differs from the arguments in AddLayerFields: names are in upper
// case, text fields have 0 decimals and the logical field has length 1.
const std::string kLayerFieldsRead =
    "ID N 8 0\nNAME C 50 0\nAREA N 10 4\nPATCHID C 100 0\nMUID N 8 0\nINPATCHID C 100 0\n"
    "INMUID N 8 0\nLEVEL N 8 0\nINTERSECT L 1 0\n";

// Also cuts a text that is longer than the width, since resize works both ways.
std::string Pad(std::string text, size_t width) {
    text.resize(width, ' ');
    return text;
}

// The text must not be longer than the width: the subtraction is unsigned and would wrap to a huge
// count.
std::string Right(const std::string& text, size_t width) { return std::string(width - text.size(), ' ') + text; }

TEST(CDBaseRecordSet, NineFieldLayerTableHasItsHeaderAndRecordLengths) {
    ScopedClock clock;
    testsupport::TempDir dir;
    CDBaseRecordSet table;
    AddLayerFields(table);
    ASSERT_TRUE(table.MakeNew((dir / "layer").string())) << table.LastError();
    std::string bytes = ReadFile(dir / "layer.dbf");
    // 32 bytes of header, 9 descriptors of 32 bytes, the 0D that closes them and the 1A end mark
    // make 322.
    ASSERT_EQ(bytes.size(), 322u);
    // Both lengths are stored low byte first: 41 01 is 0x0141 = 321, the offset of the first
    // record, and 26 01 is 0x0126 = 294, one flag byte plus the field lengths
    // 8+50+10+100+8+100+8+8+1. The 01 near the end, at offset 29, is the code page byte.
    EXPECT_EQ(gistest::Hex(bytes.substr(0, 32)),
              "03 7E 0C 0C 00 00 00 00 41 01 26 01 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 01 00 00");
    EXPECT_EQ(gistest::Hex(bytes.substr(32, 32)),
              "49 44 00 00 00 00 00 00 00 00 00 4E 00 00 00 00 08 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00");
    // Eleven bytes of name filled up with NULs, the type, four zero bytes, then length and
    // decimals; the letter d is 100, the length of the field. The count of 18 must be passed
    // because the literal contains NULs.
    EXPECT_EQ(bytes.substr(32 + 32 * 5, 18), std::string("INPATCHID\0\0C\0\0\0\0d\0", 18));
    EXPECT_EQ(bytes.substr(32 + 32 * 8, 18), std::string("INTERSECT\0\0L\0\0\0\0\x01\0", 18));
    EXPECT_EQ(gistest::Hex(bytes.substr(320)), "0D 1A");

    AppendLayerRecord(table, 1, "Field", 40.5, false);
    AppendLayerRecord(table, 12345678, "Patch", 2.25, true);
    table.CloseFile();
    bytes = ReadFile(dir / "layer.dbf");
    // The first record takes the place of the end mark at offset 321 and a new mark follows the
    // last record, so each append adds 294 bytes to the size and the file still ends in one 1A.
    ASSERT_EQ(bytes.size(), 322u + 2 * 294);
    EXPECT_EQ(gistest::LittleLong(bytes, 4), 2);
    EXPECT_EQ(bytes.back(), '\x1A');
    // A record starts with a blank flag byte, meaning not deleted. Numbers stand at the right of
    // their field and text at the left, without separators between the fields.
    const std::string first = " " + Right("1", 8) + Pad("Field", 50) + Right("40.5000", 10) + Pad("2,3", 100) +
                              Right("1", 8) + Pad("", 100) + Right("0", 8) + Right("3", 8) + "F";
    EXPECT_EQ(bytes.substr(321, 294), first);
    // An eight-digit Id fills its field completely, so the one blank in front is the flag and not
    // padding.
    EXPECT_EQ(bytes.substr(321 + 294, 9), " 12345678");

    EXPECT_EQ(gistest::DbfRead(dir / "layer.dbf"),
              kLayerFieldsRead + "1|'Field'|40.5|'2,3'|1|''|0|3|False\n12345678|'Patch'|2.25|'2,3'|1|''|0|3|True\n");
}

// Each case defines one field, stores one value and reads the record's bytes back; a case whose
// definition is refused stores nothing, and a value that cannot be stored leaves the cleared form.
TEST(CDBaseRecordSet, StoredFormsAndRefusals) {
    ScopedClock clock;
    testsupport::TempDir dir;
    struct Case {
        const char* what;
        const char* name;
        char type;
        int16_t length, decimals;
        Value value;
        bool defined;
        int storedLength, storedDecimals;
        const char* stored;  // nullptr: the value is refused
        const char* dbfread;  // nullptr: not read back (refused definition, or text outside ASCII)
    };
    // These strings must outlive the cases below, which keep pointers into them from c_str.
    const std::string sixty(60, 'x'), fifty(50, 'x'), fiftyRead = "'" + fifty + "'";
    // Rounding comes before cutting to the width. 1.25 with nine decimals is 1.250000000, eleven
    // characters, and loses its last one to fit in ten; -123.456 becomes -123.46 and then -123.4
    // in six. Decimals may be lost in this way, but whole digits may not, so 12345 in four places
    // is refused. 1.005 lies slightly below the half in binary and still gives 1.01, because it is
    // judged on 15 digits.
    const Case cases[] = {
        {"number rounded to its decimals", "Area", 'N', 10, 4, 3.14159, true, 10, 4, "    3.1416", "3.1416"},
        {"whole number", "Id", 'N', 8, 0, 2, true, 8, 0, "       2", "2"},
        {"half of the last decimal rounds up", "Area", 'N', 10, 4, 0.03125, true, 10, 4, "    0.0313", "0.0313"},
        {"half judged on 15 digits", "Area", 'N', 10, 2, 1.005, true, 10, 2, "      1.01", "1.01"},
        {"half away from zero", "Id", 'N', 8, 0, 2.5, true, 8, 0, "       3", "3"},
        {"negative half away from zero", "Id", 'N', 8, 0, -2.5, true, 8, 0, "      -3", "-3"},
        {"numeric text", "Id", 'N', 8, 0, std::string(" 12"), true, 8, 0, "      12", "12"},
        {"nine decimals kept", "Area", 'N', 10, 9, 0.5, true, 10, 9, "0.50000000", "0.5"},
        {"twelve decimals become nine", "Area", 'N', 10, 12, 1.25, true, 10, 9, "1.25000000", "1.25"},
        {"surplus decimals cut", "Area", 'N', 5, 4, 3.14159, true, 5, 4, "3.141", "3.141"},
        {"negative with surplus decimal cut", "Area", 'N', 6, 2, -123.456, true, 6, 2, "-123.4", "-123.4"},
        {"Null number is blank", "Id", 'N', 8, 0, Null{}, true, 8, 0, "        ", "None"},
        {"whole digits too wide", "Id", 'N', 4, 0, 12345, true, 4, 0, nullptr, "None"},
        {"whole digits too wide with decimals", "Area", 'N', 8, 2, 1e300, true, 8, 2, nullptr, "None"},
        {"text into a number", "Id", 'N', 8, 0, std::string("abc"), true, 8, 0, nullptr, "None"},
        {"short text padded", "Name", 'C', 5, 0, std::string("abc"), true, 5, 0, "abc  ", "'abc'"},
        {"long text keeps its start", "Name", 'C', 50, 0, sixty, true, 50, 0, fifty.c_str(), fiftyRead.c_str()},
        {"decimals of text dropped", "Name", 'C', 10, 8, std::string("Field 1"), true, 10, 0, "Field 1   ",
         "'Field 1'"},
        {"accented text as one byte", "Name", 'C', 6, 0, std::string("caf\xC3\xA9"), true, 6, 0, "caf\xE9  ",
         nullptr},
        {"unmappable text as question marks", "Name", 'C', 4, 0, std::string("\xE6\x97\xA5\xE6\x9C\xAC"), true, 4,
         0, "?" "?  ", "'?" "?'"},
        {"False", "Intersect", 'L', 1, 0, false, true, 1, 0, "F", "False"},
        {"True, length 16 becomes 1", "Intersect", 'L', 16, 0, true, true, 1, 0, "T", "True"},
        {"Null logical", "Intersect", 'L', 1, 0, Null{}, true, 1, 0, "?", "None"},
        {"date", "Made", 'D', 3, 2, CDBaseRecordSet::Date{2026y / 3 / 5}, true, 8, 0, "20260305",
         "datetime.date(2026, 3, 5)"},
        {"text into a date", "Made", 'D', 8, 0, std::string("2026-03-05"), true, 8, 0, nullptr, "None"},
        {"blank and point in the name", "my field.name", 'C', 4, 0, std::string("x"), true, 4, 0, "x   ", "'x'"},
        {"length 0", "Name", 'C', 0, 0, std::string("x"), false, 0, 0, nullptr, nullptr},
        {"length 256", "Name", 'C', 256, 0, std::string("x"), false, 0, 0, nullptr, nullptr},
        {"memo", "Note", 'M', 10, 0, std::string("x"), false, 0, 0, nullptr, nullptr},
        {"negative decimals", "Area", 'N', 10, -1, 1.0, false, 0, 0, nullptr, nullptr},
    };
    std::vector<std::filesystem::path> readBack;
    std::vector<std::string> expectedBack;
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A file name of its own for each case keeps all the tables on disk until the single
        // DbfRead call at the end.
        const std::string base = (dir / ("t" + std::to_string(index++))).string();
        CDBaseRecordSet table;
        ASSERT_TRUE(table.AddField("Key", 'C', 2, 0));
        ASSERT_EQ(table.AddField(c.name, c.type, c.length, c.decimals), c.defined);
        if (!c.defined) {
            // A refused field leaves the definition as it was: Key alone, with a record length of
            // 3 from the flag and its two characters.
            EXPECT_EQ(table.FieldCount(), 1);
            EXPECT_EQ(table.RecordLength(), 3);
            continue;
        }
        // The name is asked back from the table because the stored form can differ from the given
        // one, at least in its case.
        const std::string name = table.FieldName(1);
        EXPECT_EQ(table.FieldLength(name), c.storedLength);
        EXPECT_EQ(table.FieldDecimalCount(name), c.storedDecimals);
        ASSERT_TRUE(table.MakeNew(base));
        ASSERT_TRUE(table.AddNew(true));
        EXPECT_TRUE(table.FieldValue("Key", std::string("k")));
        EXPECT_EQ(table.FieldValue(name, c.value), c.stored != nullptr) << table.LastError();
        // A refusal must say which file it concerns, so the message is searched for the full path
        // with its extension.
        if (!c.stored) {
            EXPECT_NE(table.LastError().find(base + ".dbf"), std::string::npos) << table.LastError();
        }
        ASSERT_TRUE(table.Update());
        table.CloseFile();
        // The first record starts at 97, after 32 bytes of header, two descriptors of 32 and the
        // 0D. Three more bytes, the flag and Key, lie before the field under test.
        const std::string stored = ReadFile(base + ".dbf").substr(97 + 3, c.storedLength);
        // The refused values all go to number or date fields, whose cleared form is blanks. A
        // logical field would be cleared to a question mark instead.
        EXPECT_EQ(stored, c.stored ? std::string(c.stored) : std::string(c.storedLength, ' '));
        if (c.dbfread) {
            readBack.push_back(base + ".dbf");
            expectedBack.push_back(std::string("KEY C 2 0\n") + name + " " + c.type + " " +
                                   std::to_string(c.storedLength) + " " + std::to_string(c.storedDecimals) +
                                   "\n'k'|" + c.dbfread + "\n");
        }
    }
    EXPECT_EQ(gistest::DbfRead(readBack), expectedBack);
}

TEST(CDBaseRecordSet, MakeNewNeedsANameAndAFieldAndClearsTheOldSet) {
    ScopedClock clock;
    testsupport::TempDir dir;
    const std::string base = (dir / "set").string();
    // All three files of a set exist beforehand, so the test can tell a MakeNew that refuses, and
    // must leave the old files alone, from one that succeeds and removes the .shp and .shx next to
    // the new table.
    for (const char* extension : {".dbf", ".shp", ".shx"}) testsupport::WriteFile(base + extension, "old");

    CDBaseRecordSet empty;
    EXPECT_FALSE(empty.MakeNew(base));
    EXPECT_EQ(ReadFile(base + ".dbf"), "old");

    CDBaseRecordSet table;
    ASSERT_TRUE(table.AddField("Only", 'N', 4, 0));
    EXPECT_FALSE(table.MakeNew(""));
    ASSERT_TRUE(table.MakeNew(base)) << table.LastError();
    EXPECT_FALSE(std::filesystem::exists(base + ".shp"));
    EXPECT_FALSE(std::filesystem::exists(base + ".shx"));
    EXPECT_EQ(table.FileName(), base);
    ASSERT_TRUE(table.AddNew(true));
    // The field was defined as "Only" and is found as "only", because lookups ignore case.
    ASSERT_TRUE(table.FieldValue("only", 7));
    ASSERT_TRUE(table.Update());
    table.CloseFile();
    // A header of 65 bytes (32 + 32 + 1), one record of 5 (flag and four digits) and the end mark.
    EXPECT_EQ(ReadFile(base + ".dbf").size(), 65u + 5 + 1);
    EXPECT_EQ(gistest::DbfRead(base + ".dbf"), "ONLY N 4 0\n7\n");
}

TEST(CDBaseRecordSet, AppendingKeepsTheFileCompleteAndTheDefinitionClosed) {
    ScopedClock clock;
    testsupport::TempDir dir;
    CDBaseRecordSet table;
    AddLayerFields(table);
    ASSERT_TRUE(table.MakeNew((dir / "layer").string()));
    ASSERT_TRUE(table.AddNew(true));
    // Edit mode 2 is a pending append, 1 a pending change of a record and 0 nothing pending.
    // Update must bring it back to 0.
    EXPECT_EQ(table.EditMode(), 2);
    ASSERT_TRUE(table.Update());
    EXPECT_EQ(table.EditMode(), 0);
    EXPECT_EQ(table.RecordCount(), 1);
    const std::string bytes = ReadFile(dir / "layer.dbf");
    // No value was set, so the record is in its cleared form: blanks throughout, except for the
    // question mark of the logical field, which is the last of the 294 bytes.
    EXPECT_EQ(bytes.substr(321), std::string(294 - 1, ' ') + "?\x1A");
    // Once MakeNew has written the header, another field would no longer match the record length
    // on disk, so AddField refuses.
    EXPECT_FALSE(table.AddField("Late", 'C', 5, 0));
    EXPECT_EQ(table.FieldCount(), 9);

    // With nothing pending Update succeeds and must not touch the file. The later date is what
    // makes this visible: a header written again would carry 2027-01-02 and the bytes would
    // differ.
    ScopedClock later(local_days{2027y / 1 / 2});
    EXPECT_TRUE(table.Update());
    EXPECT_EQ(ReadFile(dir / "layer.dbf"), bytes);
    EXPECT_EQ(gistest::DbfRead(dir / "layer.dbf"), kLayerFieldsRead + "None|''|None|''|None|''|None|None|None\n");
}

// Runs the step with files limited to the size, so that a write past it fails.
bool WithFileSizeLimit(size_t size, const std::function<bool()>& step) {
    rlimit old{};
    getrlimit(RLIMIT_FSIZE, &old);
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit tight = old;
    tight.rlim_cur = size;
    setrlimit(RLIMIT_FSIZE, &tight);
    const bool done = step();
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);
    return done;
}

TEST(CDBaseRecordSet, AFailedAppendLeavesCountAndFileInAgreement) {
    ScopedClock clock;
    testsupport::TempDir dir;
    CDBaseRecordSet table;
    AddLayerFields(table);
    ASSERT_TRUE(table.MakeNew((dir / "layer").string()));
    AppendLayerRecord(table, 1, "Field", 40.5, false);
    const std::string before = ReadFile(dir / "layer.dbf");

    // A file size limit just past the table makes the next record's write fail.
    ASSERT_TRUE(table.AddNew(true));
    ASSERT_TRUE(table.FieldValue("Id", 2));
    // The table has 616 bytes and would need 910 with the new record. The limit of 716 leaves room
    // for part of the record, so Update also has to undo whatever it managed to write for the file
    // to equal its earlier bytes.
    const bool updated = WithFileSizeLimit(before.size() + 100, [&] { return table.Update(); });

    EXPECT_FALSE(updated);
    EXPECT_NE(table.LastError().find("layer.dbf"), std::string::npos) << table.LastError();
    EXPECT_EQ(table.RecordCount(), 1);
    EXPECT_EQ(ReadFile(dir / "layer.dbf"), before);
    // The failed record is still pending, so a second Update without another AddNew or FieldValue
    // writes it. It appears below with Id 2 and its other fields cleared.
    ASSERT_TRUE(table.Update()) << table.LastError();
    EXPECT_EQ(table.RecordCount(), 2);
    table.CloseFile();
    EXPECT_EQ(gistest::DbfRead(dir / "layer.dbf"),
              kLayerFieldsRead + "1|'Field'|40.5|'2,3'|1|''|0|3|False\n2|''|None|''|None|''|None|None|None\n");
}

TEST(CDBaseRecordSet, HeldAppendsGiveTheSameTableAndReachTheFileBeforeAnyRead) {
    ScopedClock clock;
    testsupport::TempDir dir;
    // Runs the same steps with and without holding, so that the two files can be compared byte for
    // byte. The pinned clock keeps the date in both headers equal.
    auto write = [&](const std::string& name, bool hold) {
        CDBaseRecordSet table;
        AddLayerFields(table);
        EXPECT_TRUE(table.MakeNew((dir / name).string()));
        table.HoldAppends(hold);
        for (int id = 1; id <= 3; ++id) AppendLayerRecord(table, id, "Cell", id * 0.5, id == 2);
        // Held records count at once, although the file still consists of its 322 bytes of header
        // and end mark.
        EXPECT_EQ(table.RecordCount(), 3);
        if (hold) {
            EXPECT_EQ(ReadFile(dir / (name + ".dbf")).size(), 322u) << "records are held";
        }
        // Reading moves the held records to the file first.
        EXPECT_TRUE(table.MoveFirst(false));
        EXPECT_EQ(table.FieldValueAsString("Id"), "1");
        EXPECT_EQ(ReadFile(dir / (name + ".dbf")).size(), 322u + 3 * 294);
        // Appending goes on after a read. When holding, this record is held again, and CloseFile
        // is what brings it to the file.
        AppendLayerRecord(table, 4, "Cell", 2, false);
        EXPECT_TRUE(table.CloseFile());
    };
    write("plain", false);
    write("held", true);
    EXPECT_EQ(gistest::Hex(ReadFile(dir / "held.dbf")), gistest::Hex(ReadFile(dir / "plain.dbf")));

    // Held records that cannot be written fail the close and leave the table it was.
    CDBaseRecordSet table;
    AddLayerFields(table);
    ASSERT_TRUE(table.MakeNew((dir / "limited").string()));
    table.HoldAppends(true);
    AppendLayerRecord(table, 1, "Cell", 1, false);
    // Moves the first record to the file, so that the earlier bytes hold one complete record and
    // only the second is still held when the close fails.
    ASSERT_TRUE(table.MoveFirst(false));
    const std::string before = ReadFile(dir / "limited.dbf");
    AppendLayerRecord(table, 2, "Cell", 1, false);
    // CloseFile has to write the held record, which would take the file from 616 to 910 bytes and
    // fails at 716. The count must then go back to the one record the file holds.
    const bool closed = WithFileSizeLimit(before.size() + 100, [&] { return table.CloseFile(); });
    EXPECT_FALSE(closed);
    EXPECT_NE(table.LastError().find("limited.dbf"), std::string::npos) << table.LastError();
    EXPECT_EQ(table.RecordCount(), 1);
    EXPECT_EQ(ReadFile(dir / "limited.dbf"), before);
}

TEST(CDBaseRecordSet, RecordsStillHeldWhenHoldingStopsStayBeforeTheNextOne) {
    ScopedClock clock;
    testsupport::TempDir dir;
    auto write = [&](const std::string& name, bool holdFirstTwo) {
        CDBaseRecordSet table;
        AddLayerFields(table);
        EXPECT_TRUE(table.MakeNew((dir / name).string()));
        table.HoldAppends(holdFirstTwo);
        AppendLayerRecord(table, 1, "Cell", 0.5, false);
        AppendLayerRecord(table, 2, "Cell", 1, true);
        // Two records may still be in memory here while the next append goes straight to the file.
        // They have to be written first, or the third record would take their place in the order
        // and the bytes would differ from the plain table.
        table.HoldAppends(false);
        AppendLayerRecord(table, 3, "Cell", 1.5, false);
        EXPECT_TRUE(table.CloseFile()) << table.LastError();
    };
    write("plain", false);
    write("held", true);
    EXPECT_EQ(gistest::Hex(ReadFile(dir / "held.dbf")), gistest::Hex(ReadFile(dir / "plain.dbf")));
}

TEST(CDBaseRecordSet, AChangedRecordIsRewrittenInPlace) {
    ScopedClock clock;
    testsupport::TempDir dir;
    const std::filesystem::path base = WriteLayerTable(dir);
    CDBaseRecordSet table;
    ASSERT_TRUE(table.OpenFile(base.string(), true));
    // Record positions count from 0, so this is the record with Id 2.
    ASSERT_TRUE(table.MoveTo(1));
    ASSERT_TRUE(table.FieldValue("Name", std::string("Changed")));
    EXPECT_EQ(table.EditMode(), 1);
    ASSERT_TRUE(table.Update()) << table.LastError();
    // A change must neither add a record nor move the file's end: count and size stay the same,
    // and the records before and after it are checked as well.
    EXPECT_EQ(table.RecordCount(), 3);
    table.CloseFile();
    EXPECT_EQ(ReadFile(base.string() + ".dbf").size(), 322u + 3 * 294);
    const std::string read = gistest::DbfRead(base.string() + ".dbf");
    // The leading line break ties the match to the start of a row, so that a 2 elsewhere in the
    // output cannot satisfy it.
    EXPECT_NE(read.find("\n2|'Changed'|2.25|"), std::string::npos) << read;
    EXPECT_NE(read.find("\n1|'Field'|"), std::string::npos) << read;
    EXPECT_NE(read.find("\n3|'Unit'|0.0001|"), std::string::npos) << read;
}

TEST(CDBaseRecordSet, ChangesWithoutACurrentRecordOrAMatchingFieldWriteNothing) {
    ScopedClock clock;
    testsupport::TempDir dir;
    CDBaseRecordSet table;
    AddLayerFields(table);
    ASSERT_TRUE(table.MakeNew((dir / "layer").string()));
    const std::string empty = ReadFile(dir / "layer.dbf");

    // Setting an unknown field is reported as success but has no effect, not even on the edit
    // mode. Reading one gives the empty Value.
    EXPECT_TRUE(table.FieldValue("Nothing", 1));
    EXPECT_EQ(table.EditMode(), 0);
    EXPECT_EQ(table.FieldValue("Nothing"), Value{});
    // The table has no records, so there is no current one to rewrite. The value is accepted and
    // the edit mode becomes 1, and the failure comes from Update, which must leave the file as it
    // is.
    ASSERT_TRUE(table.FieldValue("Id", 1));
    EXPECT_EQ(table.EditMode(), 1);
    EXPECT_FALSE(table.Update());
    EXPECT_EQ(ReadFile(dir / "layer.dbf"), empty);
    EXPECT_EQ(gistest::DbfRead(dir / "layer.dbf"), kLayerFieldsRead);

    // An append that is already pending keeps its mode 2 when an unknown field is set.
    ASSERT_TRUE(table.AddNew(true));
    EXPECT_TRUE(table.FieldValue("Nothing", 1));
    EXPECT_EQ(table.EditMode(), 2);
}

TEST(CDBaseRecordSet, ReadingMembersOnAWrittenTable) {
    ScopedClock clock;
    testsupport::TempDir dir;
    const std::filesystem::path base = WriteLayerTable(dir);
    CDBaseRecordSet table;
    ASSERT_TRUE(table.OpenFile(base.string(), true)) << table.LastError();
    EXPECT_EQ(table.Version(), 3);
    EXPECT_EQ(table.CodepageId(), 1);
    EXPECT_EQ(table.LastModified(), CDBaseRecordSet::Date{2026y / 12 / 12});
    EXPECT_EQ(table.RecordCount(), 3);
    EXPECT_EQ(table.RecordLength(), 294);
    EXPECT_EQ(table.FieldCount(), 9);
    EXPECT_TRUE(table.Updateable());

    // Names match regardless of case, and a given name may be the start of a field name: "in"
    // finds INPATCHID, the first of three fields that begin so, and the empty name finds field 0.
    // The reverse does not hold, so "IDX" does not find ID. A name without a match gives index -1
    // and zeros for the rest.
    const struct {
        const char* name;
        int index, type, length, decimals;
    } lookups[] = {
        {"InMUid", 6, 'N', 8, 0}, {"Id", 0, 'N', 8, 0},     {"in", 5, 'C', 100, 0}, {"", 0, 'N', 8, 0},
        {"Area", 2, 'N', 10, 4},  {"intersect", 8, 'L', 1, 0}, {"Nope", -1, 0, 0, 0},  {"IDX", -1, 0, 0, 0},
        {"INTERSECTION", -1, 0, 0, 0},
    };
    for (const auto& l : lookups) {
        SCOPED_TRACE(l.name);
        EXPECT_EQ(table.FindField(l.name), l.index);
        EXPECT_EQ(table.FieldType(l.name), l.type);
        EXPECT_EQ(table.FieldLength(l.name), l.length);
        EXPECT_EQ(table.FieldDecimalCount(l.name), l.decimals);
    }
    // Trailing NULs, as a name has in its 11-byte place in a descriptor, do not prevent a match.
    EXPECT_EQ(table.FindField(std::string_view("INTERSECT\0\0", 11)), 8);
    EXPECT_EQ(table.FieldName(0), "ID");
    EXPECT_EQ(table.FieldName(8), "INTERSECT");
    EXPECT_EQ(table.FieldName(-1), "");
    EXPECT_EQ(table.FieldName(9), "");

    EXPECT_FALSE(table.Eof());
    // OpenFile makes the first record current without a move. A number field without decimals
    // gives an int32_t and one with decimals a double, while text keeps its padding to the full
    // width.
    EXPECT_EQ(table.FieldValue("Id"), Value{int32_t{1}});
    EXPECT_EQ(table.FieldValue("Name"), Value{Pad("Field", 50)});
    EXPECT_EQ(table.FieldValue("Area"), Value{40.5});
    EXPECT_EQ(table.FieldValue("Intersect"), Value{false});
    const struct {
        const char* name;
        const char* text;
    } texts[] = {{"Id", "1"}, {"Name", "Field"}, {"Area", "40.5"}, {"PatchId", "2,3"}, {"InPatchId", ""},
                 {"Intersect", "False"}, {"Nope", ""}};
    // As a string, text loses its trailing blanks, a logical value is spelled out and an unknown
    // field gives an empty string.
    for (const auto& t : texts) EXPECT_EQ(table.FieldValueAsString(t.name), t.text) << t.name;
    // Starts with the flag byte, so the blanks before the 1 are the flag and seven places of
    // padding.
    EXPECT_EQ(table.RecordAsString().substr(0, 15), "        1Field ");

    ASSERT_TRUE(table.MoveNext(false));
    EXPECT_EQ(table.FieldValueAsString("Name"), "Patch");
    EXPECT_EQ(table.FieldValue("Intersect"), Value{true});
    ASSERT_TRUE(table.MoveNext(false));
    EXPECT_EQ(table.FieldValueAsString("Area"), "0.0001");
    EXPECT_FALSE(table.Eof());
    // The step from the last record past the end still succeeds and sets Eof. From there MoveNext
    // and MoveTo both fail, even for a position that exists, until MoveFirst goes back to the
    // start.
    EXPECT_TRUE(table.MoveNext(false));
    EXPECT_TRUE(table.Eof());
    EXPECT_FALSE(table.MoveNext(false));
    EXPECT_FALSE(table.MoveTo(0));

    ASSERT_TRUE(table.MoveFirst(false));
    EXPECT_FALSE(table.Eof());
    EXPECT_EQ(table.FieldValue("Id"), Value{int32_t{1}});
    ASSERT_TRUE(table.MoveTo(2));
    EXPECT_EQ(table.FieldValue("Id"), Value{int32_t{3}});
    EXPECT_FALSE(table.MoveTo(3));
    EXPECT_FALSE(table.MoveTo(-1));
    // Closing gives up the file but not the definition, so the field count is still there.
    EXPECT_TRUE(table.CloseFile());
    EXPECT_EQ(table.FieldCount(), 9);
}

// A table built byte by byte, as other programs or damaged files may present it.
struct HandField {
    std::string name;  // up to 11 bytes, stored as given
    char type;
    int length, decimals;
};

// Each record string must bring its own flag byte and fit the field lengths, since nothing is
// checked here and tests use that to build damaged files. The count goes into one byte, which
// limits a table to 255 records. Without the end mark the bytes stop right after the last record.
std::string HandTable(const std::vector<HandField>& fields, const std::vector<std::string>& records,
                      bool endMark = true) {
    // Starts at 1 for the flag byte in front of the fields.
    int recordLength = 1;
    for (const HandField& f : fields) recordLength += f.length;
    const int headerLength = 33 + 32 * static_cast<int>(fields.size());
    std::string bytes(32, '\0');
    bytes[0] = 3;
    // Year 99 with month 0 and day 0 is no real date. Reading rolls it back: month 0 of 1999 is
    // December 1998, and day 0 of that month is 30 November 1998.
    bytes[1] = 99;
    bytes[2] = 0;
    bytes[3] = 0;
    bytes[4] = static_cast<char>(records.size());
    bytes[8] = static_cast<char>(headerLength & 0xFF);
    bytes[9] = static_cast<char>(headerLength >> 8);
    bytes[10] = static_cast<char>(recordLength & 0xFF);
    bytes[11] = static_cast<char>(recordLength >> 8);
    bytes[29] = 1;
    for (const HandField& f : fields) {
        std::string d(32, '\0');
        // Replaces as many bytes as the name has, so the descriptor stays 32 bytes long and the
        // rest of the name stays NUL. A name of 11 bytes has no NUL after it.
        d.replace(0, f.name.size(), f.name);
        d[11] = f.type;
        d[16] = static_cast<char>(f.length);
        d[17] = static_cast<char>(f.decimals);
        bytes += d;
    }
    bytes += '\x0D';
    for (const std::string& r : records) bytes += r;
    if (endMark) bytes += '\x1A';
    return bytes;
}

TEST(CDBaseRecordSet, ReadingHandMadeTables) {
    testsupport::TempDir dir;
    // The lower-case types n and c must read like N and C, and ABCDEFGHIJK fills all 11 bytes of
    // the name.
    const std::vector<HandField> fields{{"MADE", 'D', 8, 0}, {"OK", 'L', 1, 0},    {"COUNT", 'N', 5, 0},
                                        {"SIZE", 'n', 6, 2}, {"note", 'c', 4, 0},  {"ABCDEFGHIJK", 'C', 2, 0}};
    // Record bytes: flag, MADE, OK, COUNT, SIZE, NOTE, ABCDEFGHIJK.
    const struct Row {
        std::string flag, made8, ok1, count5, size6, note4, last2;
        Value made, ok, count, size, note;
    } rows[] = {
        {" ", "20200230", "T", "   12", " 12.50", std::string("abc\0", 4), "xy", CDBaseRecordSet::Date{2020y / 3 / 1},
         true, int32_t{12}, 12.5, std::string("abc")},
        {"*", "20201305", "t", " 12.5", "      ", "a b ", "xy", CDBaseRecordSet::Date{2021y / 1 / 5}, true,
         int32_t{12}, Null{}, std::string("a b ")},
        {" ", "        ", "Y", "  abc", "  1e2 ", "    ", "xy", Null{}, true, Value{}, 100.0, std::string("    ")},
        {" ", "00000000", "y", "-13.5", " -0.25", "Zoe ", "xy", Null{}, true, int32_t{-14}, -0.25,
         std::string("Zoe ")},
        {" ", "2020-1-5", "1", "    7", "     0", " Zo ", "xy", Null{}, true, int32_t{7}, 0.0, std::string(" Zo ")},
        {" ", "2020 1 5", "?", "    0", "   1.1", " Zo ", "xy", Null{}, Null{}, int32_t{0}, 1.1, std::string(" Zo ")},
        {" ", std::string("1990010\0", 8), "N", "    0", "   1.1", " Zo ", "xy", Null{}, false, int32_t{0}, 1.1, std::string(" Zo ")},
        {" ", "19900101", " ", "    0", "   1.1", " Zo ", "xy", CDBaseRecordSet::Date{1990y / 1 / 1}, Null{},
         int32_t{0}, 1.1, std::string(" Zo ")},
        {" ", "19900101", "x", "    0", "   1.1", " Zo ", "xy", CDBaseRecordSet::Date{1990y / 1 / 1}, false,
         int32_t{0}, 1.1, std::string(" Zo ")},
    };
    std::vector<std::string> records;
    for (const Row& r : rows) records.push_back(r.flag + r.made8 + r.ok1 + r.count5 + r.size6 + r.note4 + r.last2);
    testsupport::WriteFile(dir / "hand.dbf", HandTable(fields, records));

    CDBaseRecordSet table;
    ASSERT_TRUE(table.OpenFile((dir / "hand").string(), true)) << table.LastError();
    EXPECT_EQ(table.LastModified(), CDBaseRecordSet::Date{1998y / 11 / 30});
    EXPECT_EQ(table.FieldName(5), "ABCDEFGHIJK");
    EXPECT_EQ(table.FindField("abcdefghijk"), 5);
    EXPECT_EQ(table.FieldValue("abcdefghijk"), Value{std::string("xy")});
    // The type is given back as stored; only its meaning ignores the case.
    EXPECT_EQ(table.FieldType("note"), 'c');
    for (const Row& r : rows) {
        SCOPED_TRACE(r.made8 + "|" + r.ok1 + "|" + r.count5 + "|" + r.size6);
        ASSERT_FALSE(table.Eof());
        EXPECT_EQ(table.FieldValue("made"), r.made);
        EXPECT_EQ(table.FieldValue("ok"), r.ok);
        EXPECT_EQ(table.FieldValue("count"), r.count);
        EXPECT_EQ(table.FieldValue("size"), r.size);
        EXPECT_EQ(table.FieldValue("note"), r.note);
        ASSERT_TRUE(table.MoveNext(false));
    }
    EXPECT_TRUE(table.Eof());
    // Past the end the 1.1 of the last record is no longer visible.
    EXPECT_EQ(table.FieldValueAsString("size"), "Null");

    // The argument asks for deleted records to be skipped. The loop above passed false and
    // therefore met the second record, whose flag is an asterisk.
    ASSERT_TRUE(table.MoveFirst(true));
    EXPECT_EQ(table.FieldValueAsString("made"), "2020-03-01");
    ASSERT_TRUE(table.MoveNext(true));
    EXPECT_EQ(table.FieldValueAsString("made"), "Null") << "the deleted second record is skipped";
    EXPECT_EQ(table.FieldValueAsString("size"), "100");
    ASSERT_TRUE(table.MoveTo(1));
    EXPECT_EQ(table.FieldValueAsString("size"), "100") << "a deleted target moves on";
    EXPECT_EQ(table.RecordAsString(), records[2]);
    ASSERT_TRUE(table.MoveTo(0));
    // The text ends at the first NUL. In this record it is the last byte of "abc\0": 21 bytes of
    // flag, date, logical and two numbers plus "abc" make 24.
    EXPECT_EQ(table.RecordAsString(), records[0].substr(0, 24));
}

TEST(CDBaseRecordSet, ATableWithoutEndMarkOpensOnlyWhenItsSizeIsNotChecked) {
    testsupport::TempDir dir;
    const std::vector<HandField> fields{{"ID", 'N', 3, 0}};
    // The header promises 65 + 2 * 4 + 1 = 74 bytes and the file has 73. The second argument of
    // OpenFile decides whether that one missing byte matters.
    testsupport::WriteFile(dir / "cut.dbf", HandTable(fields, {"   1", "   2"}, false));
    CDBaseRecordSet table;
    EXPECT_FALSE(table.OpenFile((dir / "cut").string(), true));
    EXPECT_NE(table.LastError().find("cut.dbf"), std::string::npos);
    ASSERT_TRUE(table.OpenFile((dir / "cut").string(), false));
    EXPECT_EQ(table.FieldValue("id"), Value{int32_t{1}});
    ASSERT_TRUE(table.MoveNext(false));
    EXPECT_FALSE(table.Eof()) << "the last record is kept";
    EXPECT_EQ(table.FieldValue("id"), Value{int32_t{2}});
    EXPECT_TRUE(table.MoveNext(false));
    EXPECT_TRUE(table.Eof());
}

TEST(CDBaseRecordSet, DamagedTablesAreRefused) {
    testsupport::TempDir dir;
    std::string tooWide = HandTable({{"ID", 'N', 3, 0}}, {"   1"});
    // The field and the flag need 4 bytes, but the header now gives a record length of 2.
    tooWide[10] = 2;
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"shorter than a header", std::string(10, '\3')},
        {"no fields", HandTable({}, {})},
        {"fields wider than the record", tooWide},
        {"descriptors cut off", HandTable({{"ID", 'N', 3, 0}, {"NAME", 'C', 3, 0}}, {}).substr(0, 70)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        testsupport::WriteFile(dir / "bad.dbf", c.bytes);
        CDBaseRecordSet table;
        EXPECT_FALSE(table.OpenFile((dir / "bad").string(), false));
        EXPECT_NE(table.LastError().find("bad.dbf"), std::string::npos) << table.LastError();
    }
    CDBaseRecordSet table;
    EXPECT_FALSE(table.OpenFile((dir / "absent").string(), false));
    EXPECT_FALSE(table.OpenFile("", false));
}

// The record count a header gives, written over bytes 4 to 7.
std::string WithCount(std::string table, uint32_t count) {
    // Low byte first, so 3 becomes 03 00 00 00. The table is taken by value, which leaves the
    // caller's copy unchanged for the next case.
    for (int i = 0; i < 4; ++i) table[4 + i] = static_cast<char>(count >> (8 * i));
    return table;
}

TEST(CDBaseRecordSet, HeaderCountsThatDoNotFitTheFileAreRefusedWhateverTheSizeCheck) {
    testsupport::TempDir dir;
    // 65 bytes of header, two records of 4 and the end mark: the 74 bytes that the first refusal
    // quotes. Three records would need 77 even without the mark.
    const std::string sound = HandTable({{"ID", 'N', 3, 0}}, {"   1", "   2"});
    const struct {
        const char* what;
        std::string bytes;
        int64_t sparseSize;  // grown to this size without writing, when not 0
        std::string refusal;
    } cases[] = {
        {"one record more than the file holds", WithCount(sound, 3), 0, "gives 3 records of 4 bytes, more than its 74 bytes hold"},
        {"a negative count", WithCount(sound, 0xFFFFFFFF), 0, "gives -1 records"},
        {"the largest count", WithCount(sound, 0x7FFFFFFF), 0, "holds 2147483647 records, more than the 10000000"},
        // Records that are all there (a file of 40 MB, sparse) but more than a table may hold.
        {"one record beyond the limit", WithCount(sound, 10'000'001), 66 + 4 * 10'000'001LL, "holds 10000001 records"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        testsupport::WriteFile(dir / "big.dbf", c.bytes);
        // Growing the file fills it with NULs that take no disk space. The size of 66 + 4 *
        // 10,000,001 is exactly what the header promises, so the limit on the count is the one
        // thing left to refuse it.
        if (c.sparseSize) std::filesystem::resize_file(dir / "big.dbf", c.sparseSize);
        for (const bool checkSize : {true, false}) {
            CDBaseRecordSet table;
            EXPECT_FALSE(table.OpenFile((dir / "big").string(), checkSize));
            // With the size check on, a small file may be refused for its size first, in other
            // words. The wording is therefore compared where the check is off or the size is
            // right; the path must be named in both cases.
            if (!checkSize || c.sparseSize) {
                EXPECT_NE(table.LastError().find(c.refusal), std::string::npos) << table.LastError();
            }
            EXPECT_NE(table.LastError().find((dir / "big.dbf").string()), std::string::npos) << table.LastError();
            // A table that never had a definition reports -1, not 0.
            EXPECT_EQ(table.FieldCount(), -1) << "no definition taken over";
        }
    }
    // At the limit the records are read; a table that ends without its end mark still fits.
    testsupport::WriteFile(dir / "limit.dbf", WithCount(sound, 10'000'000));
    std::filesystem::resize_file(dir / "limit.dbf", 66 + 4 * 10'000'000LL);
    CDBaseRecordSet table;
    // Opened without the size check because the grown file ends in a NUL and not in the end mark.
    ASSERT_TRUE(table.OpenFile((dir / "limit").string(), false)) << table.LastError();
    EXPECT_EQ(table.RecordCount(), 10'000'000);
    EXPECT_EQ(table.FieldValue("id"), Value{int32_t{1}});
    ASSERT_TRUE(table.MoveTo(9'999'999));
    EXPECT_EQ(table.RecordAsString(), "") << "the sparse part reads as NUL bytes";
}

// Takes write permission away from a file for the life of the object: its mode for an ordinary
// user, the immutable attribute for the superuser (whom the mode does not stop).
class ScopedReadOnly {
public:
    explicit ScopedReadOnly(const std::filesystem::path& file) : file_(file) {
        std::filesystem::permissions(file, std::filesystem::perms::owner_read);
        // The attribute counts only if it could be set, since not all file systems have it. The
        // destructor then knows whether there is something to take back.
        if (geteuid() == 0) immutable_ = SetImmutable(true);
    }
    ~ScopedReadOnly() {
        // The attribute goes first: while it is set the mode cannot be changed, nor the file
        // deleted.
        if (immutable_) SetImmutable(false);
        std::filesystem::permissions(file_, std::filesystem::perms::owner_all);
    }
    // Asks the system instead of trusting the two steps above, so a test can skip where neither of
    // them stops writing.
    bool Effective() const { return ::access(file_.c_str(), W_OK) != 0; }

private:
    // Reads the flags, changes the one bit and writes them back, so other attributes of the file
    // survive. If opening or reading fails nothing is written and the result is false; the
    // descriptor is closed either way.
    bool SetImmutable(bool on) {
        const int fd = ::open(file_.c_str(), O_RDONLY);
        int flags = 0;
        bool done = fd >= 0 && ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
        flags = on ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
        done = done && ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        if (fd >= 0) ::close(fd);
        return done;
    }
    std::filesystem::path file_;
    bool immutable_ = false;
};

TEST(CDBaseRecordSet, AReadOnlyTableIsReadButNotChanged) {
    ScopedClock clock;
    testsupport::TempDir dir;
    const std::filesystem::path base = WriteLayerTable(dir);
    const std::string before = ReadFile(base.string() + ".dbf");
    // Declared after the directory, so it is destroyed first and the file can be deleted again
    // when the directory goes.
    ScopedReadOnly readOnly(base.string() + ".dbf");
    if (!readOnly.Effective()) GTEST_SKIP() << "this file system cannot take write permission away";
    CDBaseRecordSet table;
    ASSERT_TRUE(table.OpenFile(base.string(), true));
    EXPECT_FALSE(table.Updateable());
    EXPECT_FALSE(table.AddNew(true));
    // A value set on a read-only table is reported as success but dropped: the edit mode stays 0
    // and the old name is still read. AddNew, in contrast, refuses openly.
    EXPECT_TRUE(table.FieldValue("Name", std::string("Changed")));
    EXPECT_EQ(table.EditMode(), 0);
    EXPECT_EQ(table.FieldValueAsString("Name"), "Field");
    ASSERT_TRUE(table.MoveNext(false));
    EXPECT_EQ(table.FieldValueAsString("Name"), "Patch");
    EXPECT_EQ(ReadFile(base.string() + ".dbf"), before);
}

TEST(CDBaseRecordSet, DescribeRecordSetListsEveryFieldWithItsPlace) {
    testsupport::TempDir dir;
    CDBaseRecordSet table;
    ASSERT_TRUE(table.AddField("Id", 'N', 8, 0));
    ASSERT_TRUE(table.AddField("Name", 'C', 5, 0));
    ASSERT_TRUE(table.AddField("Area", 'N', 10, 4));
    ASSERT_TRUE(table.AddField("Ok", 'L', 1, 0));
    const std::string nul(1, '\0');
    auto name = [&](const std::string& n) { return n + std::string(11 - n.size(), '\0'); };
    // Works on the definition alone, before any file exists. Places count from the flag byte at 0,
    // so ID takes 1 to 8, NAME 9 to 13, AREA 14 to 23 and OK 24. Names are filled with NULs to 11
    // bytes, and the last line ends in a carriage return without a line feed.
    EXPECT_EQ(table.DescribeRecordSet(),
              "Name       \tType\tWidth\tDecimals\tStart\tEnd\r\n"
              "DeleteFlag\t1\t0\t0\r\n" +
                  name("ID") + "\tN\t8\t0\t1\t8\r\n" + name("NAME") + "\tC\t5\t0\t9\t13\r\n" + name("AREA") +
                  "\tN\t10\t4\t14\t23\r\n" + name("OK") + "\tL\t1\t0\t24\t24\r");
}

TEST(CDBaseRecordSet, SaveAsHTMLWritesTheLiveRecordsAsATable) {
    ScopedClock clock;
    testsupport::TempDir dir;
    const std::string base = (dir / "plain").string();
    {
        // The inner scope ends the table's life before its file is read, patched and written back
        // from outside.
        CDBaseRecordSet table;
        ASSERT_TRUE(table.AddField("Name", 'C', 12, 0));
        ASSERT_TRUE(table.AddField("Size", 'N', 8, 2));
        ASSERT_TRUE(table.AddField("Ok", 'L', 1, 0));
        ASSERT_TRUE(table.AddField("Made", 'D', 8, 0));
        ASSERT_TRUE(table.MakeNew(base));
        const Value rows[][4] = {
            {std::string("A&B <\"x\">"), 1.5, true, CDBaseRecordSet::Date{2026y / 3 / 5}},
            {std::string("gone"), 2.0, false, Null{}},
            {std::string(""), Null{}, Null{}, Null{}},
            {std::string("Last"), -10.0, false, CDBaseRecordSet::Date{1999y / 12 / 31}},
        };
        for (const auto& row : rows) {
            ASSERT_TRUE(table.AddNew(true));
            for (int i = 0; i < 4; ++i) ASSERT_TRUE(table.FieldValue(table.FieldName(i), row[i]));
            ASSERT_TRUE(table.Update());
        }
    }
    std::string bytes = ReadFile(base + ".dbf");
    // Marks the second record as deleted. Records start at 161 (32 + 4 * 32 + 1) and are 30 bytes
    // long (1 + 12 + 8 + 1 + 8), so this is its flag byte.
    bytes[161 + 30] = '*';
    testsupport::WriteFile(base + ".dbf", bytes);

    CDBaseRecordSet table;
    ASSERT_TRUE(table.OpenFile(base, true));
    const std::string html = (dir / "plain.html").string();
    ASSERT_TRUE(table.SaveAsHTML(html, true)) << table.LastError();
    // The deleted record is left out of the rows but still counted in the 4 of the comment. Markup
    // characters in text are escaped, numbers stand at the right without surplus zeros, and empty
    // text and Null both become a non-breaking space.
    EXPECT_EQ(ReadFile(html),
              "<html>\r\n<head><title>HTML version of " + base + ".dbf</title></head>\r\n"
              "<!-- Created on 2026-12-12 08:57:19 -->\r\n<!-- Number of records = 4 -->\r\n<body>\r\n"
              "<table border=\"1\">\r\n<tr><th>NAME</th><th>SIZE</th><th>OK</th><th>MADE</th></tr>\r\n"
              "<tr>\r\n<td>A&amp;B &lt;&quot;x&quot;&gt;</td>\r\n<td align=\"right\">1.5</td>\r\n<td>True</td>\r\n"
              "<td>2026-03-05</td>\r\n</tr>\r\n"
              "<tr>\r\n<td>&nbsp;</td>\r\n<td>&nbsp;</td>\r\n<td>&nbsp;</td>\r\n<td>&nbsp;</td>\r\n</tr>\r\n"
              "<tr>\r\n<td>Last</td>\r\n<td align=\"right\">-10</td>\r\n<td>False</td>\r\n<td>1999-12-31</td>\r\n"
              "</tr>\r\n</table></body></html>\r\n");
    // Writing the page walks through the records, so the table stands past its end afterwards.
    EXPECT_TRUE(table.Eof());
    EXPECT_EQ(gistest::DbfRead(base + ".dbf"),
              "NAME C 12 0\nSIZE N 8 2\nOK L 1 0\nMADE D 8 0\n'A&B <\"x\">'|1.5|True|datetime.date(2026, 3, 5)\n"
              "''|None|None|None\n'Last'|-10.0|False|datetime.date(1999, 12, 31)\n");

    table.CloseFile();
    const std::string second = (dir / "closed.html").string();
    // Without an open table the call must fail before it creates the page.
    EXPECT_FALSE(table.SaveAsHTML(second, true));
    EXPECT_FALSE(std::filesystem::exists(second));
}

TEST(CDBaseRecordSet, TextOutsideAsciiRoundTripsThroughWindows1252) {
    testsupport::TempDir dir;
    const std::string base = (dir / "text").string();
    CDBaseRecordSet table;
    // The literal is split so that the e is not read as another digit of the hex escape before it.
    ASSERT_TRUE(table.AddField("Gr\xC3\xB6\xC3\x9F" "e", 'C', 20, 0));
    ASSERT_TRUE(table.MakeNew(base));
    // The name goes to upper case beyond ASCII too, while the sharp s has no single capital and
    // stays.
    EXPECT_EQ(table.FieldName(0), "GR\xC3\x96\xC3\x9F" "E");
    ASSERT_TRUE(table.AddNew(true));
    ASSERT_TRUE(table.FieldValue("gr\xC3\xB6", std::string("Zo\xC3\xAB \xE2\x82\xAC" "5 \xE6\x97\xA5")));
    ASSERT_TRUE(table.Update());
    // Offset 66 is the 65 bytes of header plus the flag. The accented e is the one byte EB, the
    // euro sign is 80, and the last character, which has no place in the code page, becomes a
    // question mark. That loss is final, as the read below shows.
    EXPECT_EQ(ReadFile(base + ".dbf").substr(66, 8), "Zo\xEB \x80" "5 ?");
    ASSERT_TRUE(table.OpenFile(base, true));
    EXPECT_EQ(table.FieldValueAsString("GR\xC3\x96"), "Zo\xC3\xAB \xE2\x82\xAC" "5 ?");
}

TEST(CDBaseRecordSet, ACodePageByteIsWrittenWithTheNextUpdate) {
    testsupport::TempDir dir;
    CDBaseRecordSet table;
    ASSERT_TRUE(table.AddField("Id", 'N', 3, 0));
    ASSERT_TRUE(table.MakeNew((dir / "cp").string()));
    // The value has to fit in one byte, so 256 and -1 are refused.
    EXPECT_FALSE(table.CodepageId(256));
    EXPECT_FALSE(table.CodepageId(-1));
    ASSERT_TRUE(table.CodepageId(3));
    // Setting the code page changes the table in memory only. The file keeps its 1 at offset 29
    // until Update writes the next record.
    EXPECT_EQ(ReadFile(dir / "cp.dbf")[29], 1);
    ASSERT_TRUE(table.AddNew(true));
    ASSERT_TRUE(table.Update());
    EXPECT_EQ(ReadFile(dir / "cp.dbf")[29], 3);
    EXPECT_EQ(table.CodepageId(), 3);
    EXPECT_EQ(gistest::DbfRead(dir / "cp.dbf"), "ID N 3 0\nNone\n");
}

TEST(CDBaseRecordSet, NumbersKeepTheirPointUnderADecimalCommaLocale) {
    if (!std::setlocale(LC_ALL, "de_DE.UTF-8")) GTEST_SKIP() << "no German locale installed";
    testsupport::TempDir dir;
    CDBaseRecordSet table;
    ASSERT_TRUE(table.AddField("Area", 'N', 10, 4));
    ASSERT_TRUE(table.MakeNew((dir / "comma").string()));
    ASSERT_TRUE(table.AddNew(true));
    // Formatting and reading both happen while the locale is active. The results are kept in
    // variables and judged after the C locale is back, so the checks themselves run under the
    // usual settings.
    const bool stored = table.FieldValue("Area", 3.14159);
    ASSERT_TRUE(table.Update());
    ASSERT_TRUE(table.OpenFile((dir / "comma").string(), true));
    const std::string text = table.FieldValueAsString("Area");
    const CDBaseRecordSet::Value value = table.FieldValue("Area");
    std::setlocale(LC_ALL, "C");
    EXPECT_TRUE(stored);
    EXPECT_EQ(ReadFile(dir / "comma.dbf").substr(66, 10), "    3.1416");
    EXPECT_EQ(text, "3.1416");
    EXPECT_EQ(value, Value{3.1416});
}

}  // namespace
