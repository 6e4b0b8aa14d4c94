#include "tessaryn/gis/CDBaseRecordSet.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>

#include "GisTestSupport.h"
#include "TestSupport.h"

namespace {

using namespace std::chrono;
using Value = CDBaseRecordSet::Value;
using Null = CDBaseRecordSet::Null;
using testsupport::ReadFile;

const local_seconds kNow = local_days{2026y / 12 / 12} + 8h + 57min + 19s;

// Pins the clock of every table for the life of the object.
struct ScopedClock {
    explicit ScopedClock(local_seconds now = kNow) {
        CDBaseRecordSet::SetClock([now] { return now; });
    }
    ~ScopedClock() { CDBaseRecordSet::SetClock(nullptr); }
};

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
    CDBaseRecordSet table;
    AddLayerFields(table);
    EXPECT_TRUE(table.MakeNew((dir / "layer").string()));
    AppendLayerRecord(table, 1, "Field", 40.5, false);
    AppendLayerRecord(table, 2, "Patch", 2.25, true);
    AppendLayerRecord(table, 3, "Unit", 0.0001, false);
    return dir / "layer";
}

std::string Pad(std::string text, size_t width) {
    text.resize(width, ' ');
    return text;
}

std::string Right(const std::string& text, size_t width) { return std::string(width - text.size(), ' ') + text; }

TEST(CDBaseRecordSet, NineFieldLayerTableHasItsHeaderAndRecordLengths) {
    ScopedClock clock;
    testsupport::TempDir dir;
    CDBaseRecordSet table;
    AddLayerFields(table);
    ASSERT_TRUE(table.MakeNew((dir / "layer").string())) << table.LastError();
    std::string bytes = ReadFile(dir / "layer.dbf");
    ASSERT_EQ(bytes.size(), 322u);
    EXPECT_EQ(gistest::Hex(bytes.substr(0, 32)),
              "03 7E 0C 0C 00 00 00 00 41 01 26 01 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 01 00 00");
    EXPECT_EQ(gistest::Hex(bytes.substr(32, 32)),
              "49 44 00 00 00 00 00 00 00 00 00 4E 00 00 00 00 08 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00");
    EXPECT_EQ(bytes.substr(32 + 32 * 5, 18), std::string("INPATCHID\0\0C\0\0\0\0d\0", 18));
    EXPECT_EQ(bytes.substr(32 + 32 * 8, 18), std::string("INTERSECT\0\0L\0\0\0\0\x01\0", 18));
    EXPECT_EQ(gistest::Hex(bytes.substr(320)), "0D 1A");

    AppendLayerRecord(table, 1, "Field", 40.5, false);
    AppendLayerRecord(table, 12345678, "Patch", 2.25, true);
    table.CloseFile();
    bytes = ReadFile(dir / "layer.dbf");
    ASSERT_EQ(bytes.size(), 322u + 2 * 294);
    EXPECT_EQ(gistest::LittleLong(bytes, 4), 2);
    EXPECT_EQ(bytes.back(), '\x1A');
    const std::string first = " " + Right("1", 8) + Pad("Field", 50) + Right("40.5000", 10) + Pad("2,3", 100) +
                              Right("1", 8) + Pad("", 100) + Right("0", 8) + Right("3", 8) + "F";
    EXPECT_EQ(bytes.substr(321, 294), first);
    EXPECT_EQ(bytes.substr(321 + 294, 9), " 12345678");

    EXPECT_EQ(gistest::DbfRead(dir / "layer.dbf"),
              "ID N 8 0\nNAME C 50 0\nAREA N 10 4\nPATCHID C 100 0\nMUID N 8 0\nINPATCHID C 100 0\n"
              "INMUID N 8 0\nLEVEL N 8 0\nINTERSECT L 1 0\n"
              "1|'Field'|40.5|'2,3'|1|''|0|3|False\n12345678|'Patch'|2.25|'2,3'|1|''|0|3|True\n");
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
    const std::string sixty(60, 'x'), fifty(50, 'x'), fiftyRead = "'" + fifty + "'";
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
         0, "??  ", "'??'"},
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
        const std::string base = (dir / ("t" + std::to_string(index++))).string();
        CDBaseRecordSet table;
        ASSERT_TRUE(table.AddField("Key", 'C', 2, 0));
        ASSERT_EQ(table.AddField(c.name, c.type, c.length, c.decimals), c.defined);
        if (!c.defined) {
            EXPECT_EQ(table.FieldCount(), 1);
            EXPECT_EQ(table.RecordLength(), 3);
            continue;
        }
        const std::string name = table.FieldName(1);
        EXPECT_EQ(table.FieldLength(name), c.storedLength);
        EXPECT_EQ(table.FieldDecimalCount(name), c.storedDecimals);
        ASSERT_TRUE(table.MakeNew(base));
        ASSERT_TRUE(table.AddNew(true));
        EXPECT_TRUE(table.FieldValue("Key", std::string("k")));
        EXPECT_EQ(table.FieldValue(name, c.value), c.stored != nullptr) << table.LastError();
        if (!c.stored) EXPECT_NE(table.LastError().find(base + ".dbf"), std::string::npos) << table.LastError();
        ASSERT_TRUE(table.Update());
        table.CloseFile();
        const std::string stored = ReadFile(base + ".dbf").substr(97 + 3, c.storedLength);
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

}  // namespace
