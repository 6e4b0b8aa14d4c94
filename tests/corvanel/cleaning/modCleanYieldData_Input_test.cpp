// The raw file of a run: the crop names, the count, the John Deere conversion, the record limit and the names made from the output name.
#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <functional>

#include "CleaningEngineTest.h"
#include "FaultInjection.h"

using namespace cleaningenginetest;

// The whole text must match apart from letter case. "Corn " with a trailing space gives no crop,
// so a caller has to trim first, and an empty text gives no crop either.
TEST(CropConstants, MatchTheThreeCropsInAnyLetterCase) {
    struct Case {
        const char* text;
        std::optional<Crop> crop;
    };
    for (const Case& c : std::vector<Case>{{"Corn", Crop::Corn},
                                           {"corn", Crop::Corn},
                                           {"SOYBEANS", Crop::Soybeans},
                                           {"wHeat", Crop::Wheat},
                                           {"Ma\xc3\xafs", std::nullopt},
                                           {"Corn ", std::nullopt},
                                           {"", std::nullopt}}) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(CropFromText(c.text), c.crop);
    }
    // A width in the text wins over the second argument: "20 feet head" with 7 gives 20. "Others"
    // with 0 gives 0, a width that both the minimum yield and the clean file refuse.
    EXPECT_EQ(HeaderWidthFromText("20 feet head", 7), 20);
    EXPECT_EQ(HeaderWidthFromText("22.5 feet head", 22.5), 22.5);
    EXPECT_EQ(HeaderWidthFromText("Others", 0), 0);
}

TEST(CountRawDataRows, CountsRecordsAndKeepsTheLastOne) {
    TempDir dir;
    std::vector<Raw> raw(1000);
    // Only the last record differs from the defaults, so finding its crop and flow in lastRecord
    // proves that no earlier record was kept.
    raw.back().crop = "SOYBEANS";
    raw.back().flow = 7.25;
    WriteFile(dir / "raw.txt", AgFile(raw));
    CountOutcome count = CountRawDataRows(dir / "raw.txt", Layout::AgLeader);
    ASSERT_TRUE(count.ok) << count.message;
    EXPECT_EQ(count.records, 1000);
    ASSERT_EQ(count.lastRecord.size(), 17u);
    // Index 13 is the crop, field 14 of the record, and it comes back without quotes.
    EXPECT_EQ(count.lastRecord[13], "SOYBEANS");
    EXPECT_EQ(count.lastRecord[2], "7.25");

    // The sixth record breaks off after 10 of its 17 items. The count fails, yet records still
    // holds the 5 complete ones, and the message names the record that is cut short.
    WriteFile(dir / "short.txt", AgFile(std::vector<Raw>(5)) + "1,2,3,4,5,6,7,8,9,10\n");
    count = CountRawDataRows(dir / "short.txt", Layout::AgLeader);
    EXPECT_FALSE(count.ok);
    EXPECT_EQ(count.records, 5);
    EXPECT_EQ(count.message, "short.txt ends inside record 6: it has 10 of its 17 items.");

    count = CountRawDataRows(dir / "none.txt", Layout::AgLeader);
    EXPECT_FALSE(count.ok);
    EXPECT_NE(count.message.find("none.txt cannot be opened"), std::string::npos);
}

TEST(ConvertJohnDeereFile, KeepsSixteenFieldsOfEachLineAsTheyStand) {
    TempDir dir;
    // This line has 20 fields, and the four extra ones after the elevation must be dropped.
    std::string line20 = "-93.258294\t39.296978\t2.92\t971213672\t1\t24.00\t288.00\t9.67\t1\t1\t213647360\t"
                         "\"F1: C1N\"\t\"L1: \"\t\"Soybeans\"\t\"F9891RRN\"\t1381.17\textra1\textra2\textra3\textra4";
    // This line has 14 fields, so two empty ones are added to reach sixteen, which gives the ",,"
    // at its end. Its quoted fields test a comma, quotes inside plain text and a doubled quote.
    const std::string withComma = "1\t2\t3\t4\t5\t6\t7\t8\t9\t10\t\"a,b\"\tsay \"x\"\t\"q\"\"q\"\tSoybeans";
    // The blank lines, with either line ending, are skipped and not counted, so four lines give 2
    // records.
    WriteFile(dir / "jd.txt", line20 + "\r\n\r\n" + withComma + "\r\n\n");
    const ConversionOutcome outcome = ConvertJohnDeereFile(dir / "jd.txt", dir.path());
    ASSERT_TRUE(outcome.ok) << outcome.message;
    EXPECT_EQ(outcome.records, 2);
    EXPECT_EQ(outcome.cropName, "Soybeans");
    // Quotes are written only where a field needs them: F1: C1N loses its pair, while "L1: " keeps
    // it for the trailing space and "a,b" for the comma. Inner quotes are doubled. Numbers stay as
    // text, so 24.00 is not shortened to 24.
    EXPECT_EQ(ReadFile(dir / kJohnDeereRawFile),
              "-93.258294,39.296978,2.92,971213672,1,24.00,288.00,9.67,1,1,213647360,F1: C1N,\"L1: \",Soybeans,"
              "F9891RRN,1381.17\r\n"
              "1,2,3,4,5,6,7,8,9,10,\"a,b\",\"say \"\"x\"\"\",\"q\"\"q\",Soybeans,,\r\n");

    const ConversionOutcome missing = ConvertJohnDeereFile(dir / "missing.txt", dir.path());
    EXPECT_FALSE(missing.ok);
    EXPECT_NE(missing.message.find("missing.txt cannot be opened"), std::string::npos);
}

TEST(RawRecordLimit, AnExportAboveTheLimitIsRefusedBeforeAnythingIsWritten) {
    TempDir dir;
    // MaxRawRecords is shared by the whole test program, so the destructor puts the limit back
    // even when an assertion leaves the test early. Without it, later tests would run with a limit
    // of 3 or 4.
    struct LimitGuard {
        ~LimitGuard() { MaxRawRecords = 10'000'000; }
    } restore;
    MaxRawRecords = 3;
    WriteFile(dir / "raw.txt", AgFile(std::vector<Raw>(4)));
    const CountOutcome count = CountRawDataRows(dir / "raw.txt", Layout::AgLeader);
    EXPECT_FALSE(count.ok);
    EXPECT_EQ(count.message, "The raw file raw.txt holds more than 3 records; split it into smaller files before cleaning.");

    // Four lines exceed the limit of 3. The first line has tabs, so the file gets past the check
    // for tabs and it is the limit that refuses it.
    WriteFile(dir / "jd.txt", "1\t2\t3\nx\ny\nz\n");
    const ConversionOutcome converted = ConvertJohnDeereFile(dir / "jd.txt", dir.path());
    EXPECT_FALSE(converted.ok);
    EXPECT_EQ(converted.message, "The raw file jd.txt holds more than 3 records; split it into smaller files before cleaning.");
    EXPECT_FALSE(std::filesystem::exists(dir / kJohnDeereRawFile));

    // The limit is inclusive: the same 4 records pass once it is 4.
    MaxRawRecords = 4;
    EXPECT_TRUE(CountRawDataRows(dir / "raw.txt", Layout::AgLeader).ok);
}

TEST(DerivedNames, TrimAndReplaceTheExtension) {
    EXPECT_EQ(DerivedName("/data/field.csv", ".xlsx"), "/data/field.xlsx");
    EXPECT_EQ(DerivedName(" /data/field.csv ", ".dat"), "/data/field.dat");
    EXPECT_EQ(DerivedName("/data/field.xlsx", ".dat"), "/data/field.dat");
    // Without an extension there is nothing to replace, so the new one is appended.
    EXPECT_EQ(DerivedName("ab", ".dat"), "ab.dat");
    // The default name drops the folder of the raw file and keeps only its stem.
    EXPECT_EQ(DefaultOutputName("/maps/north.txt"), "north.xlsx");
    EXPECT_EQ(DefaultOutputName("x"), "x.xlsx");
}

TEST(DerivedNames, WorkbooksAndReportAreNamedAfterTheOutput) {
    struct Case {
        const char* output;
        std::string workbook, threeColumns, report;
    };
    // The extension is matched in any letter case, but the stem keeps its own: FIELD.CSV gives
    // FIELD.xlsx. A name without an extension stays as it is for the workbook, while the other two
    // names get theirs appended.
    const std::vector<Case> cases = {
        {"/data/field.csv", "/data/field.xlsx", "/data/field_3col.xlsx", "/data/field.dat"},
        {"/data/field.xlsx", "/data/field.xlsx", "/data/field_3col.xlsx", "/data/field.dat"},
        {"/data/field.csv ", "/data/field.xlsx", "/data/field_3col.xlsx", "/data/field.dat"},
        {"/data/FIELD.CSV", "/data/FIELD.xlsx", "/data/FIELD_3col.xlsx", "/data/FIELD.dat"},
        {"/data/ab", "/data/ab", "/data/ab_3col.xlsx", "/data/ab.dat"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.output);
        EXPECT_EQ(CleanYieldOutputWorkbookName(c.output), c.workbook);
        EXPECT_EQ(CleanYieldWorkbookName(c.output), c.threeColumns);
        EXPECT_EQ(ReportCopyName(c.output), c.report);
        EXPECT_FALSE(DerivedNamesClash(c.output));
    }
    // The report copy takes the ending .dat, so for this output it would have the same name as the
    // output itself. An output ending in .xlsx that equals its own workbook name is not a clash,
    // as the second case shows.
    EXPECT_TRUE(DerivedNamesClash("/data/field.dat"));
}

// The output name's folder is checked before any step runs, not at Make Header after all of them:
// a folder that does not exist (a file standing at its name included) and one the user may not
// write are refused, naming the folder and the output file.
TEST(DerivedNames, AnOutputFolderThatCannotTakeTheFilesIsRefused) {
    TempDir dir;
    WriteFile(dir / "notes.txt", "x");
    std::filesystem::create_directory(dir / "locked");
    const auto missing = [](const std::filesystem::path& output) {
        return "The folder " + output.parent_path().string() + " of the output file " + output.string() +
               " does not exist; choose an output file in a folder that does.";
    };
    struct Case {
        const char* name;
        std::filesystem::path output;
        std::string refusal;
    };
    // An empty refusal means that the folder is accepted.
    const Case cases[] = {
        {"a folder that exists", dir / "field.csv", ""},
        {"a folder that does not exist", dir / "missing" / "field.csv", missing(dir / "missing" / "field.csv")},
        {"a file where the folder should be", dir / "notes.txt" / "field.csv", missing(dir / "notes.txt" / "field.csv")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(OutputFolderRefusal(c.output.string()), c.refusal);
    }
    testsupport::OpenToOthers(dir.path());
    const std::filesystem::path locked = dir / "locked" / "field.csv";
    // The check runs in a child process, and its refusal travels back in the message of the step.
    // The leading true is fixed and says nothing about the result, so only the message is
    // compared.
    const testsupport::ChildOutcome child = testsupport::RunInChild({std::nullopt, true}, [&] {
        return testsupport::StepOutcome{true, OutputFolderRefusal(locked.string())};
    });
    ASSERT_TRUE(child.finished);
    EXPECT_EQ(child.step.message, "The folder " + (dir / "locked").string() + " of the output file " + locked.string() +
                                      " cannot be written: " + testsupport::SystemErrorText(EACCES) +
                                      ". Choose an output file in another folder.");
}

// One tab anywhere is enough to pass, even on the last line. A file with no text at all does not
// count as lacking tabs, so this refusal is kept for files that have content.
TEST(ConvertJohnDeereFile, AFileWithoutTabsIsRefusedBeforeAnythingIsWritten) {
    struct Case {
        const char* name;
        std::string content;
        bool lacksTabs;
    };
    const Case cases[] = {
        {"comma-delimited export", AgFile({Raw{}, Raw{}}), true},
        {"one line without a tab", "-93.2 41.5 10\n", true},
        {"a tab on the last line only", "a,b\nc,d\ne\tf\n", false},
        {"tab-delimited export", "-93.2\t41.5\t10\n", false},
        {"empty file", "", false},
        {"blank lines only", "\n\r\n\n", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Separate folders keep the export out of the scratch folder, so the count of entries
        // below sees only what the conversion leaves there.
        TempDir in, scratch;
        WriteFile(in / "export.txt", c.content);
        WriteFile(scratch / kJohnDeereRawFile, "an earlier conversion\r\n");
        EXPECT_EQ(LacksTabs(in / "export.txt"), c.lacksTabs);
        if (!c.lacksTabs) continue;
        const ConversionOutcome out = ConvertJohnDeereFile(in / "export.txt", scratch.path());
        EXPECT_FALSE(out.ok);
        EXPECT_EQ(out.message, NoTabMessage(in / "export.txt"));
        EXPECT_EQ(ReadFile(scratch / kJohnDeereRawFile), "an earlier conversion\r\n");
        // The one entry is the earlier conversion, so no temporary file was left beside it.
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(scratch.path()), {}), 1);
    }
    EXPECT_FALSE(LacksTabs("/no/such/export.txt")) << "the conversion names a file it cannot read";
}
