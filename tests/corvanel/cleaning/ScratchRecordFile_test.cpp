/*
 * Checks how raw and scratch record files are read, written and put in place. Input is written
 * into a temporary folder and read by a RecordReader, which refills one Record at a time by
 * counting items, 17 for Layout::AgLeader and 16 for Layout::JohnDeere, rather than by counting
 * lines. Output goes through an OutputFile, which works under a .part name until Commit gives the
 * file its own name, so the tests close it in an inner block before they look at the folder.
 * Failures are compared by their full message, since that text is what names the file, record and
 * field.
 */
#include "corvanel/cleaning/ScratchRecordFile.h"

#include <gtest/gtest.h>

#include <cerrno>

#include "TestSupport.h"
#include "platform/forms/Numbers.h"

using namespace ScratchRecordFile;
using testsupport::ReadFile;
using testsupport::TempDir;
using testsupport::WriteFile;

namespace {

// Two consecutive records of 17 items, with text items in quotes. The crop is item 14, index 13
// once copied.
const std::string kLine1 =
    "-93.277204,41.537132,2.70,1347998285,3,74,240,15.0,33,1,2007713498,\"F0:BASSWOODD\",\"L0:12/09/18\",\"CORN\",7,0,896.2";
const std::string kLine2 =
    "-93.277174,41.537134,5.79,1347998288,3,92,240,15.0,33,1,2007713498,\"F0:BASSWOODD\",\"L0:12/09/18\",\"CORN\",7,0,895.1";

// Next fills the same Record again each time, so the items are copied out before the following
// call.
std::vector<std::vector<std::string>> ReadAll(const std::filesystem::path& path, Layout layout) {
    RecordReader reader(path, layout);
    Record record;
    std::vector<std::vector<std::string>> records;
    while (reader.Next(record)) records.push_back(record.Copy());
    return records;
}

}  // namespace

TEST(RecordReader, TakesSeventeenItemsWhateverTheLineBreaks) {
    // The first record broken over two lines, the second record on one line with CR LF, blank
    // lines between them and at the end.
    const std::string split = kLine1.substr(0, kLine1.find(",2007713498")) + "\n" +
                              kLine1.substr(kLine1.find("2007713498")) + "\n";
    TempDir dir;
    // The line holding two blanks must add no empty item, or the second record's items would move
    // along by one.
    WriteFile(dir / "raw.txt", split + "\n  \n" + kLine2 + "\r\n\n");
    const auto records = ReadAll(dir / "raw.txt", Layout::AgLeader);
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0][0], "-93.277204");
    // Item 11 is the first after the break. The comma before it was cut out, so the line break
    // alone separates it from item 10.
    EXPECT_EQ(records[0][10], "2007713498");
    EXPECT_EQ(records[0][13], "CORN");
    EXPECT_EQ(records[1][16], "895.1");
}

TEST(RecordReader, TakesTwoRecordsFromOneLine) {
    TempDir dir;
    // Sixteen items, one whole John Deere record.
    const std::string plain = "1,2,3,4,5,6,7,8,9,10,a,b,c,Corn,x,16";
    WriteFile(dir / "two.csv", plain + "," + plain + "\r\n" + plain + "\r\n");
    RecordReader reader(dir / "two.csv", Layout::JohnDeere);
    Record record;
    std::vector<bool> whole;
    while (reader.Next(record)) {
        // Text counts fields from 1, while the vector from Copy counts from 0.
        EXPECT_EQ(record.Text(16), "16");
        EXPECT_EQ(record.Text(1), "1");
        whole.push_back(record.isWholeLine());
    }
    // The two records sharing a line are not whole lines; the third, alone on its line, is.
    EXPECT_EQ(whole, (std::vector<bool>{false, false, true}));
}

TEST(RecordReader, ReadsItemsByTheCommaRule) {
    struct Case {
        const char* name;
        std::string line;
        // Counted from 1, hence the minus one where the copied items are indexed.
        int field;
        std::string expected;
    };
    // Fills the ten fields before the first text field, so the item under test is number 11.
    const std::string head = "1,2,3,4,5,6,7,8,9,10,";
    const std::vector<Case> cases = {
        {"blanks around a number", " -96.5 , 40.25 ,3,4,5,6,7,8,9,10,a,b,c,Corn,x,1", 2, "40.25"},
        {"quoted text keeps its comma", head + "\"a,b\",c,d,Corn,x,1", 11, "a,b"},
        {"doubled quote inside quotes", head + "\"say \"\"hi\"\"\",c,d,Corn,x,1", 11, "say \"hi\""},
        {"quoted blanks kept", head + "\" L1: \",c,d,Corn,x,1", 11, " L1: "},
        {"unquoted text trimmed", head + "  plain text  ,c,d,Corn,x,1", 11, "plain text"},
        {"empty item", head + ",c,d,Corn,x,1", 11, ""},
        {"non-ASCII crop", head + "a,b,c,\"Ma\xc3\xafs\",x,1", 14, "Ma\xc3\xafs"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        WriteFile(dir / "f.csv", c.line + "\r\n");
        const auto records = ReadAll(dir / "f.csv", Layout::JohnDeere);
        // A comma wrongly taken inside quotes would make 17 items of the line, one more than the
        // record holds.
        ASSERT_EQ(records.size(), 1u);
        EXPECT_EQ(records[0][c.field - 1], c.expected);
    }
}

TEST(RecordReader, ReportsARecordCutShortAndANumberFieldHoldingText) {
    TempDir dir;
    WriteFile(dir / "short.txt", kLine1 + "\n" + "1,2,3,4,5,6,7,8,9,10\n");
    RecordReader reader(dir / "short.txt", Layout::AgLeader);
    Record record;
    // The complete record is still handed over; the failure comes when the reader reaches the
    // short one.
    ASSERT_TRUE(reader.Next(record));
    try {
        reader.Next(record);
        FAIL() << "a record of 10 items was taken whole";
    } catch (const Failure& failure) {
        EXPECT_EQ(failure.message, "short.txt ends inside record 2: it has 10 of its 17 items.");
    }

    WriteFile(dir / "text.txt", "1,2,abc,4,5,6,7,8,9,10,a,b,c,Corn,x,1\n");
    RecordReader textReader(dir / "text.txt", Layout::JohnDeere);
    // Reading does not object to text in a number field, and the record's other numbers can be
    // used. The complaint comes from CheckNumbers.
    ASSERT_TRUE(textReader.Next(record));
    EXPECT_EQ(record.Number(5), 5);
    try {
        record.CheckNumbers(Layout::JohnDeere);
        FAIL() << "text accepted as a number";
    } catch (const Failure& failure) {
        EXPECT_EQ(failure.message, "Record 1 of text.txt holds \"abc\" in field 3, where a number was expected.");
    }

    // A missing file fails on construction, before any call to Next.
    EXPECT_THROW(RecordReader(dir / "missing.txt", Layout::AgLeader), Failure);
}

TEST(RecordWriter, WritesTheScratchFormAndReadsItBackWhole) {
    TempDir dir;
    // The items cover leading zeros, a trailing zero, quotes that are needed and quotes that are
    // not.
    WriteFile(dir / "in.txt", "-96.5, 40.25,0.5,00012,-0.25,1.50,240,15,33,1,a,\"b,c\",\" d\",\"CORN\",\"x\"\"y\",0\n");
    {
        RecordReader reader(dir / "in.txt", Layout::JohnDeere);
        Record record;
        ASSERT_TRUE(reader.Next(record));
        OutputFile out(dir / "out.csv");
        out.WriteRecord(record, Layout::JohnDeere);  // read from a raw line: copied as read
        std::string formatted;
        AppendFormatted(formatted, record, Layout::JohnDeere);
        out.WriteLine(formatted);
        out.Commit();
    }
    // A number gets a blank or its minus sign in front and a blank behind, and loses needless
    // zeros: 00012 becomes " 12 " and -0.25 becomes "-.25 ". Text keeps its quotes for a comma, an
    // outer blank or a quote inside, so CORN goes without.
    const std::string expected =
        "-96.5 , 40.25 , .5 , 12 ,-.25 , 1.5 , 240 , 15 , 33 , 1 ,a,\"b,c\",\" d\",CORN,\"x\"\"y\", 0 \r\n";
    const std::string written = ReadFile(dir / "out.csv");
    // The first CR LF ends the line copied as read, so the comparison covers the formatted line
    // after it.
    ASSERT_EQ(written.substr(written.find("\r\n") + 2), expected);
    EXPECT_FALSE(std::filesystem::exists(dir / "out.csv.part"));

    WriteFile(dir / "formatted.csv", expected);
    const auto back = ReadAll(dir / "formatted.csv", Layout::JohnDeere);
    ASSERT_EQ(back.size(), 1u);
    EXPECT_EQ(back[0][11], "b,c");
    EXPECT_EQ(back[0][12], " d");
    EXPECT_EQ(back[0][14], "x\"y");
    // Items come back as the text in the file, not as a number formatted again.
    EXPECT_EQ(back[0][4], "-.25");
}

// A number item made from its text must match the one made from its value, also where the text is
// written differently, as 2.70 or +7, or has more digits than a double holds.
TEST(RecordWriter, NumbersFromTextAgreeWithThePrintFormOfTheirValue) {
    const std::vector<std::string> texts = {
        "0",     "-0",       "0.0",    "5",      "-5",      "2.70",   "0.5",     "-0.5",     ".25",
        "0.1",   "0.09",     "0.001",  "1e-5",   "1.5E3",   "+7",     "0012.3400", "123456789012345",
        "1234567890123456", "12345678901234567890", "0.123456789012345", "0.1234567890123456",
        "-93.277204", "41.537132", "1347998285", "2007713498", "896.2", "1E+15", "999999999999999.9"};
    for (const std::string& text : texts) {
        SCOPED_TRACE(text);
        // The result is used unchecked, so each text in the list must be a valid number.
        const double value = *forms::ParseNumber(text);
        Record unused;
        std::string fromText, fromValue;
        AppendNumberItem(fromText, text, unused, 1);
        AppendPrintForm(fromValue, value);
        EXPECT_EQ(fromText, forms::PrintForm(value));
        EXPECT_EQ(fromValue, forms::PrintForm(value));
    }
    // Computed values, some without a short exact decimal: 0.1 + 0.2 is slightly more than 0.3.
    for (double value : {31.11428571428571, 1.0 / 3, -2.0 / 3, 0.1 + 0.2, 1e20, 123456.7890123456, 4.5e-7}) {
        SCOPED_TRACE(value);
        std::string out;
        AppendPrintForm(out, value);
        EXPECT_EQ(out, forms::PrintForm(value));
    }
}

TEST(OutputFile, LeavesTheEarlierFileWhenNotCommitted) {
    TempDir dir;
    WriteFile(dir / "combYield.csv", "earlier\r\n");
    {
        // The block ends without Commit, so the destructor has run before the folder is checked.
        OutputFile out(dir / "combYield.csv");
        out.WriteLine("partial");
    }
    EXPECT_EQ(ReadFile(dir / "combYield.csv"), "earlier\r\n");
    EXPECT_FALSE(std::filesystem::exists(dir / "combYield.csv.part"));
    try {
        OutputFile out(dir / "no-such-folder" / "x.csv");
        FAIL() << "a file in a missing folder was created";
    } catch (const Failure& failure) {
        EXPECT_EQ(failure.message,
                  "The file " + (dir / "no-such-folder" / "x.csv").string() + " cannot be written: " +
                      testsupport::SystemErrorText(ENOENT) + ".");
    }
}

// A link left under the temporary name is removed, never written through.
TEST(OutputFile, NeverWritesThroughALinkUnderItsTemporaryName) {
    // The link's target lies in a second folder, so a change to it can come only through the link.
    TempDir dir, elsewhere;
    WriteFile(elsewhere / "notes.txt", "someone else's file");
    std::filesystem::create_symlink(elsewhere / "notes.txt", dir / "combYield.csv.part");
    {
        OutputFile out(dir / "combYield.csv");
        out.WriteLine("new");
        out.Commit();
    }
    EXPECT_TRUE(ReadFile(elsewhere / "notes.txt") == "someone else's file") << "written through the link";
    // If the link itself had been renamed into place, the finished name would be a link too.
    EXPECT_FALSE(std::filesystem::is_symlink(dir / "combYield.csv"));
    // Searching back from position 0 tests for a prefix, which leaves the line ending out of the
    // comparison.
    EXPECT_EQ(ReadFile(dir / "combYield.csv").rfind("new", 0), 0u);
}
