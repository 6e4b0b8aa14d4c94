/*
 * Runs the phases of the yield cleaning module one by one on small record files in a temporary
 * directory. A test describes its records as Raw values, AgFile turns them into text, the phase
 * reads that from the directory, and the checks look at both the returned outcome and the files
 * left behind. The phases hand over through these files: CalculateMinimumYield writes the yield
 * file, RemoveHeadUpRecords turns it into the working file, the later filters replace that file,
 * and MakeCleanYieldFile uses it up. Several tests also check that a failing phase leaves earlier
 * files as they were. The one global setting changed here is MaxRawRecords.
 */
#include "corvanel/cleaning/modCleanYieldData.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <sstream>

#include "TestSupport.h"
#include "corvanel/shell/modGeodesy.h"

using namespace modCleanYieldData;
using ScratchRecordFile::Layout;
using testsupport::ReadFile;
using testsupport::TempDir;
using testsupport::WriteFile;

namespace {

std::string Num(double value) {
    std::ostringstream out;
    // Fifteen digits give short decimals back as typed: 41.5371 stays 41.5371, where 17 digits
    // would show the binary rounding. Whole numbers come out without a point, so 10 is written as
    // "10" and can be compared as text.
    out.precision(15);
    out << value;
    return out.str();
}

// The defaults describe a record that passes: 60 inches in 1 s is well above walking pace, the
// swath of 240 inches is the 20-foot header of PhaseOne, and the non-zero head status counts as
// head down. A test sets only the fields it is about.
struct Raw {
    double flow = 10, cycle = 1, distance = 60, swath = 240, moisture = 20;
    int head = 33;
    std::string crop = "CORN";
    double longitude = -93.2772, latitude = 41.5371;
};

// One line of an Ag Leader advanced export.
std::string AgLine(const Raw& r) {
    // The order of the 17 fields matters, since the helpers and expected messages count on it:
    // flow is field 3, moisture 8, head status 9, crop 14 and elevation 17. The fixed values in
    // between play no part in the checks on counts.
    return Num(r.longitude) + "," + Num(r.latitude) + "," + Num(r.flow) + ",1347998285," + Num(r.cycle) + "," +
           Num(r.distance) + "," + Num(r.swath) + "," + Num(r.moisture) + "," + std::to_string(r.head) +
           ",1,2007713498,\"F0:FIELD\",\"L0:LOAD\",\"" + r.crop + "\",7,0,896.2";
}

std::string AgFile(const std::vector<Raw>& records) {
    std::string text;
    // Lines end in LF alone, while the phases write CR LF. Calling Lines on a file that no phase
    // has rewritten therefore reports a failure. No records give an empty text, not an empty line.
    for (const Raw& r : records) text += AgLine(r) + "\n";
    return text;
}

// Lines of a record file, without their CR LF.
std::vector<std::string> Lines(const std::filesystem::path& path) {
    std::vector<std::string> lines;
    const std::string text = ReadFile(path);
    size_t start = 0;
    while (start < text.size()) {
        const size_t end = text.find("\r\n", start);
        if (end == std::string::npos) {
            // A line with a bare LF, or a last line cut short, fails the test here; the lines
            // found so far are still returned.
            ADD_FAILURE() << path << " has a line without CR LF";
            break;
        }
        lines.push_back(text.substr(start, end - start));
        start = end + 2;
    }
    return lines;
}

// The flow field of each record line of a scratch file.
std::vector<std::string> Flows(const std::filesystem::path& path) {
    std::vector<std::string> flows;
    for (const std::string& line : Lines(path)) {
        // This finds the second comma; the flow is the text up to the third. It suits files whose
        // records are passed on unchanged. In the yield file of the first phase numbers stand
        // between blanks, so the result there would be " 10 ".
        const size_t a = line.find(',', line.find(',') + 1);
        flows.push_back(line.substr(a + 1, line.find(',', a + 1) - a - 1));
    }
    return flows;
}

// The dry yield the monitor's own software reports, at 15.5 % moisture for corn.
double MonitorDryYield(double flow, double interval, double distance, double swath, double moisture) {
    // Flow times interval gives pounds, the moisture ratio brings them to 15.5 %, 56 pounds make a
    // bushel of corn, and 6272640 square inches make an acre. Grain drier than 15.5 % is not
    // scaled up, because of the maximum. For flow 10, 1 s, 60 by 240 inches and 20 % this gives
    // about 73.64 bushels per acre.
    return flow * interval * (100 - std::max(moisture, 15.5)) / (100 - 15.5) / 56 / (distance * swath / 6272640);
}

// The working file has a fixed name, so a phase needs only the directory and the layout of the
// records; the third member stays at its default.
PhaseInput Phase(const TempDir& dir, Layout layout = Layout::AgLeader) { return PhaseInput{dir.path(), layout, {}}; }

MinimumYieldInput PhaseOne(const TempDir& dir, const std::string& raw, double records) {
    MinimumYieldInput in;
    in.rawInput = dir / "raw.txt";
    // The raw file is written here as a side effect, so a test must not put its own raw.txt in
    // place before this call.
    WriteFile(in.rawInput, raw);
    in.scratch = dir.path();
    in.cropText = "Corn";
    // The crop in the form and the one in the file differ in letter case on purpose; the phase
    // must accept that as a match.
    in.fileCropText = "CORN";
    in.headerWidth = 20;
    // The count is passed apart from the text, and the phase takes it from here: it has to include
    // the records that will be dropped.
    in.numDataPoints = records;
    return in;
}

}  // namespace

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
        // Only letter case is ignored. The trailing blank in "Corn " is not trimmed, and a name
        // outside the three gives no crop rather than a default.
        EXPECT_EQ(CropFromText(c.text), c.crop);
    }
    // The 7 must be ignored, because this text names its own width; for "Others" the typed number
    // is the width.
    EXPECT_EQ(HeaderWidthFromText("20 feet head", 7), 20);
    EXPECT_EQ(HeaderWidthFromText("22.5 feet head", 22.5), 22.5);
    EXPECT_EQ(HeaderWidthFromText("Others", 0), 0);
}

TEST(PointYield, GivesTheWorkedFigureAndTheMonitorsDryYield) {
    // Corn, 30 ft header, 10 lb/s at 20 % moisture over 60 in in 1 s: about 49.10 bu/ac.
    EXPECT_NEAR(PointYield(ConstantsOf(Crop::Corn), 10, 20, 60, 1, 30), 49.10, 0.005);
    // The same yield by two routes: PointYield takes the header width of 20 feet, the monitor's
    // formula the swath of 240 inches. A moisture of 17.2 lies above 15.5, so the lower limit in
    // that formula plays no part.
    EXPECT_NEAR(PointYield(ConstantsOf(Crop::Corn), 5.79, 17.2, 92, 3, 20), MonitorDryYield(5.79, 3, 92, 240, 17.2),
                1e-9);
}

TEST(CountRawDataRows, CountsRecordsAndKeepsTheLastOne) {
    TempDir dir;
    std::vector<Raw> raw(1000);
    // Only the last record differs from the other 999, so the checks on lastRecord cannot pass
    // with any other one.
    raw.back().crop = "SOYBEANS";
    raw.back().flow = 7.25;
    WriteFile(dir / "raw.txt", AgFile(raw));
    CountOutcome count = CountRawDataRows(dir / "raw.txt", Layout::AgLeader);
    ASSERT_TRUE(count.ok) << count.message;
    EXPECT_EQ(count.records, 1000);
    ASSERT_EQ(count.lastRecord.size(), 17u);
    // The items are counted from 0 here, so 13 is the fourteenth field. The quotes around the crop
    // in the file are gone.
    EXPECT_EQ(count.lastRecord[13], "SOYBEANS");
    EXPECT_EQ(count.lastRecord[2], "7.25");

    // Five whole records and then ten items. The count must stay at the five complete ones, while
    // the message names the sixth, broken one.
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
    // Twenty tab-separated fields, of which the last four must be cut off. Texts such as 24.00
    // must come through with their zeros, so the conversion may not read them as numbers.
    std::string line20 = "-93.258294\t39.296978\t2.92\t971213672\t1\t24.00\t288.00\t9.67\t1\t1\t213647360\t"
                         "\"F1: C1N\"\t\"L1: \"\t\"Soybeans\"\t\"F9891RRN\"\t1381.17\textra1\textra2\textra3\textra4";
    // Only fourteen fields, so two empty ones must be added to reach sixteen. The fields hold a
    // comma, bare quotes and doubled quotes, each of which needs quoting in the output.
    const std::string withComma = "1\t2\t3\t4\t5\t6\t7\t8\t9\t10\t\"a,b\"\tsay \"x\"\t\"q\"\"q\"\tSoybeans";
    WriteFile(dir / "jd.txt", line20 + "\r\n\r\n" + withComma + "\r\n\n");
    const ConversionOutcome outcome = ConvertJohnDeereFile(dir / "jd.txt", dir.path());
    ASSERT_TRUE(outcome.ok) << outcome.message;
    // The empty lines, with CR LF or LF alone, are not counted as records.
    EXPECT_EQ(outcome.records, 2);
    EXPECT_EQ(outcome.cropName, "Soybeans");
    // Quotes are written only where the text needs them: F1: C1N loses its pair, while "L1: "
    // keeps it for the blank at the end. The two commas at the end of the second line are the
    // added empty fields.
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
    // The limit is global, so a value left at 3 would make later tests in the same process fail.
    // The destructor puts it back however the test ends. The figure is a literal here and has to
    // follow if the normal limit changes.
    struct LimitGuard {
        ~LimitGuard() { MaxRawRecords = 10'000'000; }
    } restore;
    MaxRawRecords = 3;
    WriteFile(dir / "raw.txt", AgFile(std::vector<Raw>(4)));
    const CountOutcome count = CountRawDataRows(dir / "raw.txt", Layout::AgLeader);
    EXPECT_FALSE(count.ok);
    EXPECT_EQ(count.message, "The raw file raw.txt holds more than 3 records; split it into smaller files before cleaning.");

    // Four lines against a limit of 3. They have fewer than sixteen fields, but that is no error
    // in this conversion, so the limit is the only reason to refuse them.
    WriteFile(dir / "jd.txt", "1\t2\t3\nx\ny\nz\n");
    const ConversionOutcome converted = ConvertJohnDeereFile(dir / "jd.txt", dir.path());
    EXPECT_FALSE(converted.ok);
    EXPECT_EQ(converted.message, "The raw file jd.txt holds more than 3 records; split it into smaller files before cleaning.");
    EXPECT_FALSE(std::filesystem::exists(dir / kJohnDeereRawFile));

    // Four records at a limit of 4 pass: the limit itself is still allowed.
    MaxRawRecords = 4;
    EXPECT_TRUE(CountRawDataRows(dir / "raw.txt", Layout::AgLeader).ok);
}

TEST(CalculateMinimumYield, CountsDroppedRecordsAsZeroYields) {
    TempDir dir;
    Raw zeroCycle, zeroDistance;
    zeroCycle.cycle = 0;
    zeroDistance.distance = 0;
    // The count of 4 includes the two records without a cycle time or distance. They have no yield
    // and are not written, but they enter the average and the deviation as zeros.
    MinimumYieldInput in = PhaseOne(dir, AgFile({Raw{}, zeroCycle, Raw{}, zeroDistance}), 4);
    const MinimumYieldOutcome out = CalculateMinimumYield(in);
    ASSERT_TRUE(out.ok) << out.message;
    const double y = MonitorDryYield(10, 1, 60, 240, 20);
    EXPECT_EQ(out.kept, 2);
    EXPECT_EQ(out.dropped, 2);
    // Two yields y and two zeros: average y/2, deviation sqrt((4 * 2y^2 - 4y^2) / 12) = y/sqrt(3).
    EXPECT_NEAR(out.average, y / 2, 1e-9);
    EXPECT_NEAR(out.stdDev, y / std::sqrt(3.0), 1e-9);
    // The average less even one deviation is already negative, 0.5y - 0.577y, and a minimum below
    // zero is raised to 0.
    EXPECT_EQ(out.minimumYield, 0);

    const auto yieldLines = Lines(dir / kYieldFile);
    ASSERT_EQ(yieldLines.size(), 2u);
    // The phase rewrites the records: numbers stand between blanks, text fields lose their quotes
    // and get no blanks. Later phases must be able to read this form.
    EXPECT_EQ(yieldLines[0],
              "-93.2772 , 41.5371 , 10 , 1347998285 , 1 , 60 , 240 , 20 , 33 , 1 ,2007713498,F0:FIELD,L0:LOAD,CORN, 7 , 0 , 896.2 ");
    const auto rawLines = Lines(dir / kYieldRawFile);
    ASSERT_EQ(rawLines.size(), 2u);
    // The second file holds the same line with the computed yield added after a comma, so the
    // number starts one place after the length of the first line.
    EXPECT_EQ(rawLines[0].substr(0, yieldLines[0].size() + 1), yieldLines[0] + ",");
    EXPECT_NEAR(std::stod(rawLines[0].substr(yieldLines[0].size() + 1)), y, 1e-9);
}

TEST(CalculateMinimumYield, AllRecordsDroppedGiveZeroFigures) {
    TempDir dir;
    Raw zeroCycle, zeroDistance;
    zeroCycle.cycle = 0;
    zeroDistance.distance = 0;
    // Both records are dropped, yet the phase succeeds. It must not divide by the number of kept
    // records, which is 0 here.
    const MinimumYieldOutcome out = CalculateMinimumYield(PhaseOne(dir, AgFile({zeroCycle, zeroDistance}), 2));
    ASSERT_TRUE(out.ok) << out.message;
    EXPECT_EQ(out.average, 0);
    EXPECT_EQ(out.stdDev, 0);
    EXPECT_EQ(out.minimumYield, 0);
    EXPECT_EQ(FigureText(out.average), "0");
    // Both files are created even with nothing to put in them, so the next phase finds an input.
    EXPECT_EQ(ReadFile(dir / kYieldFile), "");
    EXPECT_EQ(ReadFile(dir / kYieldRawFile), "");
}

TEST(CalculateMinimumYield, EqualYieldsGiveADeviationOfZeroNotNaN) {
    TempDir dir;
    Raw r;
    // Flow 0.1 has no exact binary form. With equal yields the difference n * sum(y^2) - (sum y)^2
    // should be 0 but can round to just below it, and the square root of a negative number is NaN.
    r.flow = 0.1;
    r.distance = 7;
    const MinimumYieldOutcome out = CalculateMinimumYield(PhaseOne(dir, AgFile({r, r, r}), 3));
    ASSERT_TRUE(out.ok) << out.message;
    EXPECT_FALSE(std::isnan(out.stdDev));
    EXPECT_NEAR(out.stdDev, 0, 1e-6);
    // Without spread the minimum yield falls together with the average.
    EXPECT_NEAR(out.minimumYield, out.average, 1e-5);
}

TEST(CalculateMinimumYield, RefusesBeforeTouchingAnyFile) {
    struct Case {
        const char* name;
        std::string crop, fileCrop;
        double width, records;
        std::string raw;
        std::string message;
    };
    const std::string good = AgFile({Raw{}, Raw{}});
    const std::vector<Case> cases = {
        {"crop none of the three", "Ma\xc3\xafs", "Ma\xc3\xafs", 20, 2, good,
         "The crop \"Ma\xc3\xafs\" is none of Corn, Soybeans and Wheat; choose one of them."},
        {"crop of the file differs", "Soybeans", "CORN", 20, 2, good,
         "Crop name in raw data file and the crop name in the form did not match."},
        {"header width 0", "Corn", "CORN", 0, 2, good,
         "The header width is 0 feet: choose a header width, or type one through \"Others\"."},
        {"one record", "Corn", "CORN", 20, 1, AgFile({Raw{}}),
         "The raw file raw.txt holds 1 record(s); the minimum yield needs at least two."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        MinimumYieldInput in = PhaseOne(dir, c.raw, c.records);
        // Text from an earlier run stands in the output file, so even opening it for writing would
        // show up in the check below.
        WriteFile(dir / kYieldFile, "earlier run\r\n");
        // In the first case the file names the same crop as the form, so the refusal can only come
        // from the crop being none of the three.
        in.cropText = c.crop;
        in.fileCropText = c.fileCrop;
        in.headerWidth = c.width;
        const MinimumYieldOutcome out = CalculateMinimumYield(in);
        EXPECT_FALSE(out.ok);
        EXPECT_EQ(out.message, c.message);
        EXPECT_EQ(ReadFile(dir / kYieldFile), "earlier run\r\n");
        EXPECT_FALSE(std::filesystem::exists(dir / kYieldRawFile));
    }
}

TEST(CalculateMinimumYield, AMalformedRecordFailsAndKeepsTheEarlierOutputs) {
    TempDir dir;
    std::string raw = AgFile({Raw{}, Raw{}});
    // The line has all 17 items, so only the word in place of a number can fail it. Two good
    // records come before it, which means that the error is met partway through the file.
    raw += "-93.2,41.5,ten,1,1,60,240,20,33,1,2,\"F\",\"L\",\"CORN\",7,0,1\n";
    MinimumYieldInput in = PhaseOne(dir, raw, 3);
    WriteFile(dir / kYieldFile, "earlier run\r\n");
    const MinimumYieldOutcome out = CalculateMinimumYield(in);
    EXPECT_FALSE(out.ok);
    EXPECT_EQ(out.message, "Record 3 of raw.txt holds \"ten\" in field 3, where a number was expected.");
    EXPECT_EQ(ReadFile(dir / kYieldFile), "earlier run\r\n");
    // The unfinished output must not be left lying under its temporary name either.
    EXPECT_FALSE(std::filesystem::exists(dir / (std::string(kYieldFile) + ".part")));
}

TEST(RemoveHeadUpRecords, PassesEveryNonZeroHeadStatus) {
    TempDir dir;
    Raw up, down, odd;
    up.head = 0;
    up.flow = 1;
    down.head = 1;
    down.flow = 2;
    odd.head = 7;
    odd.flow = 3;
    WriteFile(dir / kYieldFile, AgFile({up, down, odd, up}));
    const HeadUpOutcome out = RemoveHeadUpRecords(Phase(dir));
    ASSERT_TRUE(out.ok) << out.message;
    // Status 7 is counted with the lowered heads: the test is for zero, not for one.
    EXPECT_EQ(out.headDown, 2);
    EXPECT_EQ(out.headUp, 2);
    EXPECT_EQ(Flows(dir / kWorkingFile), (std::vector<std::string>{"2", "3"}));
    EXPECT_EQ(Flows(dir / kHeadUpFile), (std::vector<std::string>{"1", "1"}));

    WriteFile(dir / kYieldFile, AgFile({up, up}));
    const HeadUpOutcome allUp = RemoveHeadUpRecords(Phase(dir));
    ASSERT_TRUE(allUp.ok);
    EXPECT_EQ(allUp.headDown, 0);
    // No record passes, yet the file exists and is empty. The lines from the first run must not
    // remain in it.
    EXPECT_EQ(ReadFile(dir / kWorkingFile), "");
}

TEST(FilterPhases, AnEmptyInputGivesZeroCountsAndAnEmptyWorkingFile) {
    struct Case {
        const char* name;
        const char* input;
        // Adding the counts together lets one comparison with 0 cover them all, as none can be
        // negative.
        std::function<long long(const PhaseInput&)> run;  // the phase's passed count, -1 when it failed
    };
    const std::vector<Case> cases = {
        {"head up", kYieldFile,
         [](const PhaseInput& in) {
             const HeadUpOutcome out = RemoveHeadUpRecords(in);
             return out.ok ? out.headDown + out.headUp : -1;
         }},
        {"slow speed", kWorkingFile,
         [](const PhaseInput& in) {
             const SlowSpeedOutcome out = RemoveSlowSpeedRecords(in);
             return out.ok ? out.inRange + out.slow : -1;
         }},
        {"low flow", kWorkingFile,
         [](const PhaseInput& in) {
             const LowFlowOutcome out = RemoveLowFlowRecords(in, Crop::Wheat, 10);
             return out.ok ? out.inRange + out.low + out.skipped : -1;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        WriteFile(dir / c.input, "");
        // The head-up phase reads the yield file, so only for that case does this line create a
        // second file.
        WriteFile(dir / kWorkingFile, "");
        EXPECT_EQ(c.run(Phase(dir)), 0);
        EXPECT_EQ(ReadFile(dir / kWorkingFile), "");
    }
}

TEST(RemoveSpeedChangeRecords, ComparesEachRecordWithTheOneBefore) {
    struct Case {
        const char* name;
        double tolerance;
        std::vector<double> speeds;  // inches per second, cycle time 1 s
        long long inRange, slower, faster;
        std::vector<std::string> passed, slow, fast;  // flows, which number the records 1, 2, 3...
    };
    const std::vector<Case> cases = {
        {"upper bound passes, slower after it", 0.25, {100, 125, 90}, 1, 1, 0, {"2"}, {"3"}, {}},
        {"compared with a rejected record", 0.25, {100, 200, 205}, 1, 0, 1, {"3"}, {}, {"2"}},
        {"tolerance 0 needs equal speeds", 0, {50, 50, 50.5, 50.5}, 2, 0, 1, {"2", "4"}, {}, {"3"}},
        {"one record: counted nowhere", 0.15, {80}, 0, 0, 0, {}, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        std::vector<Raw> raw;
        for (size_t i = 0; i < c.speeds.size(); ++i) {
            Raw r;
            r.distance = c.speeds[i];
            // Flow numbers the records from 1, so the lists in the table say which ones went
            // where.
            r.flow = static_cast<double>(i + 1);
            raw.push_back(r);
        }
        WriteFile(dir / kWorkingFile, AgFile(raw));
        // For tolerance 0 the speeds 50, 50, 50.5 and 50.5 give pass, faster and pass: the fourth
        // equals the third, even though the third was rejected.
        const SpeedChangeOutcome out = RemoveSpeedChangeRecords(Phase(dir), c.tolerance);
        ASSERT_TRUE(out.ok) << out.message;
        // A single record leaves all three counts at 0 and all three files empty, and the phase
        // still succeeds.
        EXPECT_EQ(out.inRange, c.inRange);
        EXPECT_EQ(out.slower, c.slower);
        EXPECT_EQ(out.faster, c.faster);
        EXPECT_EQ(Flows(dir / kWorkingFile), c.passed);
        EXPECT_EQ(Flows(dir / kSlowFile), c.slow);
        EXPECT_EQ(Flows(dir / kFastFile), c.fast);
        EXPECT_FALSE(std::filesystem::exists(dir / kNewWorkingFile));
    }
}

TEST(RemoveSpeedChangeRecords, AnEmptyWorkingFileFailsAndStays) {
    TempDir dir;
    WriteFile(dir / kWorkingFile, "");
    const SpeedChangeOutcome out = RemoveSpeedChangeRecords(Phase(dir), 0.15);
    EXPECT_FALSE(out.ok);
    EXPECT_EQ(out.message, "combHeadDownData.csv holds no record, so there is no first speed to compare with.");
    // The failure must not cost the user the input, and no half-made replacement may remain beside
    // it.
    EXPECT_TRUE(std::filesystem::exists(dir / kWorkingFile));
    EXPECT_FALSE(std::filesystem::exists(dir / kNewWorkingFile));
}

TEST(RemoveSlowSpeedRecords, KeepsOneMilePerHourAndFaster) {
    TempDir dir;
    Raw exact, slower, zero;
    exact.distance = 17.6;
    exact.flow = 1;
    // Only 0.01 inch per second under the limit of 17.6, which is one mile per hour, so a rounded
    // comparison would let this record through.
    slower.distance = 17.59;
    slower.flow = 2;
    zero.cycle = 0;
    WriteFile(dir / kWorkingFile, AgFile({exact, slower}));
    const SlowSpeedOutcome out = RemoveSlowSpeedRecords(Phase(dir));
    ASSERT_TRUE(out.ok) << out.message;
    EXPECT_EQ(out.inRange, 1);
    EXPECT_EQ(out.slow, 1);
    EXPECT_EQ(Flows(dir / kWorkingFile), std::vector<std::string>{"1"});
    EXPECT_EQ(Flows(dir / kZeroToOneMphFile), std::vector<std::string>{"2"});

    // A cycle time of 0 cannot be divided by. It ends the phase instead of being sorted as slow or
    // fast.
    WriteFile(dir / kWorkingFile, AgFile({exact, zero}));
    const SlowSpeedOutcome failed = RemoveSlowSpeedRecords(Phase(dir));
    EXPECT_FALSE(failed.ok);
    EXPECT_EQ(failed.message, "Record 2 of combHeadDownData.csv has a cycle time of 0, so it has no speed.");
    EXPECT_EQ(ReadFile(dir / kZeroToOneMphFile), AgLine(slower) + "\r\n") << "the earlier reject file stays";
}

TEST(RemoveLowFlowRecords, ScreensTheTestWeightYield) {
    TempDir dir;
    // Corn at 15.5 %: test weight 56; 5 lb/s over 50 in and a 360 in swath gives 31.11 bu/ac.
    Raw worked, high, noSwath;
    worked.flow = 5;
    worked.moisture = 15.5;
    worked.distance = 50;
    worked.swath = 360;
    // A copy with four times the flow has four times the yield, since moisture and area are the
    // same.
    high = worked;
    high.flow = 20;  // 124.46 bu/ac
    noSwath.swath = 0;
    WriteFile(dir / kWorkingFile, AgFile({worked, high, noSwath}));
    const LowFlowOutcome out = RemoveLowFlowRecords(Phase(dir), Crop::Corn, 100);
    ASSERT_TRUE(out.ok) << out.message;
    // With a minimum of 100 the yield of 31.11 is low and 124.46 passes; the record without a
    // swath is in neither file.
    EXPECT_EQ(out.inRange, 1);
    EXPECT_EQ(out.low, 1);
    EXPECT_EQ(out.skipped, 1);
    EXPECT_EQ(Flows(dir / kWorkingFile), std::vector<std::string>{"20"});
    EXPECT_EQ(Flows(dir / kLowYieldFile), std::vector<std::string>{"5"});

    WriteFile(dir / kWorkingFile, AgFile({worked, high}));
    const LowFlowOutcome floor = RemoveLowFlowRecords(Phase(dir), Crop::Corn, 31.114285714285714);
    ASSERT_TRUE(floor.ok);
    // The minimum passed in equals the computed yield of the first record, so the comparison has
    // to include equality.
    EXPECT_EQ(floor.inRange, 2) << "a yield equal to the minimum passes";

    Raw wet;
    wet.moisture = 100;
    WriteFile(dir / kWorkingFile, AgFile({worked, wet}));
    // A minimum of 0 would let any yield pass, so the failure comes from the moisture and not from
    // the limit.
    const LowFlowOutcome failed = RemoveLowFlowRecords(Phase(dir), Crop::Soybeans, 0);
    EXPECT_FALSE(failed.ok);
    EXPECT_EQ(failed.message, "Record 2 of combHeadDownData.csv has a moisture of 100 %, which leaves no dry matter.");
}

TEST(DerivedNames, TrimAndReplaceTheExtension) {
    EXPECT_EQ(DerivedName("/data/field.csv", ".xlsx"), "/data/field.xlsx");
    // Blanks are trimmed before the extension is looked at; otherwise the one at the end would
    // hide it.
    EXPECT_EQ(DerivedName(" /data/field.csv ", ".dat"), "/data/field.dat");
    EXPECT_EQ(DerivedName("/data/field.xlsx", ".dat"), "/data/field.dat");
    // A name without an extension gets the new one added and loses nothing.
    EXPECT_EQ(DerivedName("ab", ".dat"), "ab.dat");
    // The default name drops the directory of the input and keeps only its base name.
    EXPECT_EQ(DefaultOutputName("/maps/north.txt"), "north.xlsx");
    EXPECT_EQ(DefaultOutputName("x"), "x.xlsx");
}

namespace {

// Records on one latitude at the given distances (feet) east of a west edge; each with its flow.
std::vector<Raw> EastOf(double latitude, const std::vector<std::pair<double, double>>& feetAndFlow,
                        double westLongitude = -93.3) {
    std::vector<Raw> records;
    for (const auto& [feet, flow] : feetAndFlow) {
        Raw r;
        r.latitude = latitude;
        // Numbers are written with 15 digits, which for these longitudes is far below a thousandth
        // of a foot, so the measured widths can be checked to 1e-6.
        r.longitude = westLongitude + feet / modGeodesy::FeetPerDegreeLong(latitude);
        r.flow = flow;
        records.push_back(r);
    }
    return records;
}

// Comparing this sum with the number of records put in shows how many were left out with blocks
// that were too small.
long long Written(const YieldOutliersOutcome& out) { return out.good + out.high + out.low; }

}  // namespace

TEST(YieldOutliers, BlockSizeIsThreeHeaderWidths) {
    EXPECT_EQ(BlockSize("15 feet head", 99), 45);
    EXPECT_EQ(BlockSize("20 feet head", 99), 60);
    EXPECT_EQ(BlockSize("30 feet head", 99), 90);
    // The argument is also 25 here, so unlike the 99 above it agrees with the width in the text.
    EXPECT_EQ(BlockSize("25 feet head", 25), 75);
    EXPECT_EQ(BlockSize("Others", 0), 0);
}

TEST(YieldOutliers, ScreensEachBlockWithTwoDeviationsAroundItsMean) {
    struct Case {
        const char* name;
        std::vector<double> flows;
        long long good, high, low;
    };
    // All records within a few feet: one block.
    const std::vector<Case> cases = {
        {"10, 12 and 14: band 8 to 16", {10, 12, 14}, 3, 0, 0},
        {"nine of 10 and one of 30: band ends near 24.65", {10, 10, 10, 10, 10, 10, 10, 10, 10, 30}, 9, 1, 0},
        {"nine of 30 and one of 10", {30, 30, 30, 30, 30, 30, 30, 30, 30, 10}, 9, 0, 1},
        {"three equal flows whose mean rounds above them", {2.7, 2.7, 2.7}, 3, 0, 0},
        {"two records: a block too small", {10, 12}, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        std::vector<std::pair<double, double>> points;
        for (size_t i = 0; i < c.flows.size(); ++i) points.emplace_back(static_cast<double>(i), c.flows[i]);
        WriteFile(dir / kWorkingFile, AgFile(EastOf(41.5, points)));
        // The band is the mean plus and minus two sample deviations. For 10, 12 and 14 these are
        // 12 and 2, which gives 8 to 16.
        const YieldOutliersOutcome out = RemoveYieldOutliers(Phase(dir), 90);
        ASSERT_TRUE(out.ok) << out.message;
        EXPECT_EQ(out.good, c.good);
        EXPECT_EQ(out.high, c.high);
        EXPECT_EQ(out.low, c.low);
        // The working file afterwards holds just the good records; the high and low ones are moved
        // to files of their own and do not stay in it.
        EXPECT_EQ(Lines(dir / kWorkingFile).size(), static_cast<size_t>(c.good));
        EXPECT_EQ(Lines(dir / kHighFlowFile).size(), static_cast<size_t>(c.high));
        EXPECT_EQ(Lines(dir / kLowFlowFile).size(), static_cast<size_t>(c.low));
        EXPECT_FALSE(std::filesystem::exists(dir / kNewWorkingFile));
    }
}

TEST(YieldOutliers, RoundsEachRecordToItsBlockAcrossTheField) {
    // A 900-foot field on one latitude with 90-foot blocks: 11 columns, one row. 440 feet east
    // lies in column 6 (5.89), 490 too (6.44), 400 in column 5 (5.44).
    TempDir dir;
    const std::vector<Raw> records = EastOf(41.5, {{0, 10}, {0, 12}, {0, 14},          // column 1: kept
                                                   {440, 20}, {440, 22}, {490, 24},    // column 6: kept
                                                   {400, 5}, {400, 5},                 // column 5: dropped
                                                   {900, 8}, {900, 8}});               // column 11: dropped
    WriteFile(dir / kWorkingFile, AgFile(records));
    // 490 / 90 + 1 = 6.44 rounds down to column 6, and 400 / 90 + 1 = 5.44 to column 5. Cutting
    // off the fraction instead would put the records at 440 feet into column 5 as well.
    const YieldOutliersOutcome out = RemoveYieldOutliers(Phase(dir), 90);
    ASSERT_TRUE(out.ok) << out.message;
    EXPECT_NEAR(out.eastWestFeet, 900, 1e-6);
    EXPECT_EQ(out.northSouthFeet, 0);
    // Columns 1 and 6 have three records each. The four records in columns 5 and 11 come in pairs,
    // too few for a deviation to be judged by.
    EXPECT_EQ(out.good, 6);
    EXPECT_EQ(Written(out), 6) << "records of blocks under three records are written nowhere";
    EXPECT_EQ(Flows(dir / kWorkingFile), (std::vector<std::string>{"10", "12", "14", "20", "22", "24"}));
}

TEST(YieldOutliers, GridsWhoseCountsEndInAHalfKeepEveryRecordInside) {
    TempDir dir;
    std::vector<std::pair<double, double>> points;
    for (int i = 0; i <= 40; ++i) points.emplace_back(i * 25.0, 10 + i % 3);
    const std::vector<Raw> records = EastOf(41.5, points);
    WriteFile(dir / "field.csv", AgFile(records));
    WriteFile(dir / kWorkingFile, ReadFile(dir / "field.csv"));
    // This first run is only for its measured width; its output is thrown away when the file is
    // copied back.
    const double feet = RemoveYieldOutliers(Phase(dir), 90).eastWestFeet;
    // Block sizes that make the real column count 11.5, 12.5 and 2.5.
    for (double count : {11.5, 12.5, 2.5}) {
        SCOPED_TRACE(count);
        WriteFile(dir / kWorkingFile, ReadFile(dir / "field.csv"));
        // For 2.5 the blocks are about 667 feet wide, for 12.5 about 87. Halves after odd and even
        // numbers are both tried, since rounding to even treats them differently.
        const YieldOutliersOutcome out = RemoveYieldOutliers(Phase(dir), feet / (count - 1));
        ASSERT_TRUE(out.ok) << out.message;
        EXPECT_GT(Written(out), 0);
    }
}

TEST(YieldOutliers, MeasuresFieldsOnEitherSideOfTheMeridianAndTheEquator) {
    struct Case {
        const char* name;
        double longitude, latitude;
    };
    for (const Case& c : std::vector<Case>{{"west and north", -93.3, 41.5},
                                           {"east of the prime meridian", 150.1, 41.5},
                                           {"south of the equator", -60.2, -33.9},
                                           {"east and south", 150.1, -33.9}}) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        std::vector<Raw> records = EastOf(c.latitude, {{0, 10}, {30, 11}, {60, 12}, {500, 10}}, c.longitude);
        // 0.001 degrees of latitude is about 364 feet, four rows of 90 feet. No block is left with
        // three records, so nothing is kept, and the phase must still report success with its
        // measurements.
        records[1].latitude += 0.001;
        WriteFile(dir / kWorkingFile, AgFile(records));
        const YieldOutliersOutcome out = RemoveYieldOutliers(Phase(dir), 90);
        ASSERT_TRUE(out.ok) << out.message;
        const double mid = c.latitude + 0.0005;
        EXPECT_NEAR(out.eastWestFeet, 500 / modGeodesy::FeetPerDegreeLong(c.latitude) * modGeodesy::FeetPerDegreeLong(mid),
                    1e-6);
        EXPECT_NEAR(out.northSouthFeet, 0.001 * modGeodesy::FeetPerDegreeLat(mid), 1e-6);
        // The smallest longitude is the west edge on both sides of the meridian: the records run
        // east, toward larger values, whether the sign is minus or plus.
        EXPECT_DOUBLE_EQ(out.minLongitude, c.longitude);
        EXPECT_DOUBLE_EQ(out.minLatitude, c.latitude);
        EXPECT_DOUBLE_EQ(out.maxLatitude, c.latitude + 0.001);
    }
}

TEST(YieldOutliers, RefusesAFieldBeyondTheSizeLimitWithoutTouchingTheFiles) {
    struct Case {
        double feet;
        bool passes;
    };
    for (const Case& c : std::vector<Case>{{10559.99, true}, {10560.01, false}}) {
        SCOPED_TRACE(c.feet);
        TempDir dir;
        WriteFile(dir / kWorkingFile, AgFile(EastOf(41.5, {{0, 10}, {1, 10}, {2, 10}, {c.feet, 10}})));
        const std::string before = ReadFile(dir / kWorkingFile);
        // The two widths lie 0.01 foot on either side of the limit, much more than the 1e-6
        // allowed for rounding, so each case falls clearly on its own side.
        const YieldOutliersOutcome out = RemoveYieldOutliers(Phase(dir), 45);
        EXPECT_EQ(out.ok, c.passes) << out.message;
        EXPECT_TRUE(out.measured);
        EXPECT_NEAR(out.eastWestFeet, c.feet, 1e-6);
        if (c.passes) continue;
        EXPECT_TRUE(out.tooLarge);
        EXPECT_EQ(out.message, kDistanceProblem);
        // The refusal comes before anything is written: the input is the same byte for byte and
        // none of the output files exists.
        EXPECT_EQ(ReadFile(dir / kWorkingFile), before);
        for (const char* file : {kNewWorkingFile, kHighFlowFile, kLowFlowFile})
            EXPECT_FALSE(std::filesystem::exists(dir / file)) << file;
    }
}

TEST(YieldOutliers, RefusesAnEmptyFileAndBlockSizesTheGridCannotTake) {
    struct Case {
        const char* name;
        std::string records;
        double blockSize;
        std::string message;
    };
    // The field is 1000 feet wide, so blocks of 0.01 feet would make about 100000 columns, well
    // over the 32767 the grid allows.
    const std::string field = AgFile(EastOf(41.5, {{0, 10}, {500, 10}, {1000, 10}}));
    const std::vector<Case> cases = {
        {"empty working file", "", 90, "combHeadDownData.csv holds no record, so the field has no extent to measure."},
        {"block size 0", field, 0, "The block size is 0 feet; it must be above 0: choose a header width above 0."},
        {"negative block size", field, -3,
         "The block size is -3 feet; it must be above 0: choose a header width above 0."},
        {"more than 32767 blocks", field, 0.01,
         "Blocks of 0.01 feet make more than 32767 blocks across the field; choose a wider header."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        WriteFile(dir / kWorkingFile, c.records);
        const YieldOutliersOutcome out = RemoveYieldOutliers(Phase(dir), c.blockSize);
        EXPECT_FALSE(out.ok);
        // In each of these cases the phase stops over its input or settings as a whole, not over a
        // single record.
        EXPECT_TRUE(out.refused);
        EXPECT_EQ(out.message, c.message);
        EXPECT_EQ(ReadFile(dir / kWorkingFile), c.records);
        EXPECT_FALSE(std::filesystem::exists(dir / kHighFlowFile));
    }
}

TEST(YieldOutliers, ASinglePointFieldIsOneBlock) {
    TempDir dir;
    WriteFile(dir / kWorkingFile, AgFile(EastOf(41.5, {{0, 10}, {0, 11}, {0, 12}, {0, 40}})));
    const YieldOutliersOutcome out = RemoveYieldOutliers(Phase(dir), 45);
    ASSERT_TRUE(out.ok) << out.message;
    EXPECT_EQ(out.eastWestFeet, 0);
    // With 40 among four flows the deviation grows to 14.5, so the band reaches 47.3 and the
    // record is not taken as high.
    EXPECT_EQ(Written(out), 4);
}

TEST(YieldOutliers, AFlowThatIsNoNumberEndsThePhaseWithTheWorkingFileKept) {
    TempDir dir;
    std::string records = AgFile(EastOf(41.5, {{0, 10}, {1, 11}, {2, 12}}));
    // Four characters are replaced by three, commas included, so the number of fields stays the
    // same and only the flow becomes unreadable.
    records.replace(records.find(",10,"), 4, ",x,");
    WriteFile(dir / kWorkingFile, records);
    const YieldOutliersOutcome out = RemoveYieldOutliers(Phase(dir), 90);
    EXPECT_FALSE(out.ok);
    // A bad record is a failure during the work and not a refusal, so a caller can tell the two
    // apart by this flag.
    EXPECT_FALSE(out.refused);
    EXPECT_EQ(out.message, "Record 1 of combHeadDownData.csv holds \"x\" in field 3, where a number was expected.");
    EXPECT_EQ(ReadFile(dir / kWorkingFile), records);
    EXPECT_FALSE(std::filesystem::exists(dir / kNewWorkingFile));
}

namespace {
// The parameters are the fields that moisture screening and the flow-rate index depend on; the
// others keep the defaults of Raw.
Raw MoistureRecord(double flow, double distance, double moisture, double cycle = 1) {
    Raw r;
    r.flow = flow;
    r.distance = distance;
    r.moisture = moisture;
    r.cycle = cycle;
    return r;
}
}  // namespace

TEST(MoistureOutliers, WorkedFiguresSplitByMoistureThenFlowRateIndex) {
    TempDir dir;
    WriteFile(dir / kWorkingFile, AgFile({MoistureRecord(10, 40, 5), MoistureRecord(10, 50, 15),
                                          MoistureRecord(10, 60, 36), MoistureRecord(10, 50, 20)}));
    bool screening = false;
    // The limits of 6 and 35 take out moisture 5 and 36. The total of 4 matches the number of
    // records in the file.
    const MoistureOutcome out = RemoveMoistureOutliers(Phase(dir), 6, 35, 4, [&] { screening = true; });
    ASSERT_TRUE(out.ok) << out.message;
    EXPECT_TRUE(screening);
    EXPECT_EQ(out.inRange, 2);
    EXPECT_EQ(out.lowMoisture, 1);
    EXPECT_EQ(out.highMoisture, 1);
    EXPECT_EQ(out.lowFlowRate, 0);
    auto moistures = [](const std::filesystem::path& path) {
        std::vector<std::string> found;
        for (const std::string& line : Lines(path)) {
            size_t at = 0;
            // After seven commas the position is at the start of the moisture, and the text runs
            // to the next comma.
            for (int i = 0; i < 7; ++i) at = line.find(',', at) + 1;
            found.push_back(line.substr(at, line.find(',', at) - at));
        }
        return found;
    };
    EXPECT_EQ(moistures(dir / kWorkingFile), (std::vector<std::string>{"15", "20"}));
    EXPECT_EQ(moistures(dir / kLowMoistureFile), std::vector<std::string>{"5"});
    EXPECT_EQ(moistures(dir / kHighMoistureFile), std::vector<std::string>{"36"});
    EXPECT_TRUE(Lines(dir / kLowFlowRateFile).empty());
    // The replacement file has taken the place of the working file and is no longer there under
    // its own name.
    EXPECT_FALSE(std::filesystem::exists(dir / kNewWorkingFile));
}

TEST(MoistureOutliers, LimitsAreInclusiveAndTheFirstReasonCounts) {
    struct Case {
        const char* name;
        double low, high;
        long long inRange, lowMoisture, highMoisture;
    };
    // Moistures 6, 20 and 35.
    for (const Case& c : std::vector<Case>{{"limits equal to the extremes", 6, 35, 3, 0, 0},
                                           {"low above high", 30, 10, 0, 2, 1}}) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        WriteFile(dir / kWorkingFile,
                  AgFile({MoistureRecord(10, 50, 6), MoistureRecord(10, 50, 20), MoistureRecord(10, 50, 35)}));
        // Moistures of exactly 6 and 35 pass in the first case. In the second no value can satisfy
        // both limits, and each record is counted once, for the first limit it breaks.
        const MoistureOutcome out = RemoveMoistureOutliers(Phase(dir), c.low, c.high, 3);
        ASSERT_TRUE(out.ok) << out.message;
        EXPECT_EQ(out.inRange, c.inRange);
        EXPECT_EQ(out.lowMoisture, c.lowMoisture);
        EXPECT_EQ(out.highMoisture, c.highMoisture);
    }
}

TEST(MoistureOutliers, RecordsWithoutAnIndexTakeTheLastOneAndCountInTheTotal) {
    // Two hundred records of index 5 and one of index 0.5 put the bound near 3.17 (the three
    // records without an index count in n). A zero-flow record first is judged by 0 (low), one
    // after a normal record by 5 (passes), a zero cycle time after the slow record by 0.5 (low).
    std::vector<Raw> records{MoistureRecord(0, 50, 20)};
    // So many equal records keep the average close to 5 and the deviation small, which leaves the
    // single index of 0.5 clearly below the bound.
    for (int i = 0; i < 200; ++i) records.push_back(MoistureRecord(10, 50, 20));
    records.push_back(MoistureRecord(0, 50, 20));
    records.push_back(MoistureRecord(10, 5, 20));
    // This record follows the slow one on purpose: without a cycle time it has no index and is
    // judged by the 0.5 before it, although its own flow and distance are normal.
    records.push_back(MoistureRecord(10, 50, 20, 0));
    TempDir dir;
    WriteFile(dir / kWorkingFile, AgFile(records));
    const MoistureOutcome out = RemoveMoistureOutliers(Phase(dir), 6, 35, static_cast<double>(records.size()));
    ASSERT_TRUE(out.ok) << out.message;
    // The leading zero-flow record, the slow one and the one after it. The second zero-flow record
    // has the same fields as the first but follows an index of 5, so it passes.
    EXPECT_EQ(out.lowFlowRate, 3);
    EXPECT_EQ(out.inRange, 201);
    EXPECT_EQ(Flows(dir / kLowFlowRateFile), (std::vector<std::string>{"0", "10", "10"}));
}

TEST(MoistureOutliers, TooFewRecordsOrNoWorkingFileEndThePhase) {
    struct Case {
        const char* name;
        bool file;
        double total;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"one record", true, 1, "Phase VI passed 1 record(s); the flow-rate index needs at least two."},
        {"none", true, 0, "Phase VI passed 0 record(s); the flow-rate index needs at least two."},
        {"working file gone", false, 4, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string records = AgFile({MoistureRecord(10, 50, 20)});
        if (c.file) WriteFile(dir / kWorkingFile, records);
        // The message reports the total passed in, even where the file says otherwise. With two or
        // more the phase goes on to open the file, and a missing one must be named in the message.
        const MoistureOutcome out = RemoveMoistureOutliers(Phase(dir), 6, 35, c.total);
        EXPECT_FALSE(out.ok);
        if (c.file) {
            EXPECT_EQ(out.message, c.message);
            EXPECT_EQ(ReadFile(dir / kWorkingFile), records);
        } else {
            EXPECT_NE(out.message.find(kWorkingFile), std::string::npos) << out.message;
        }
        EXPECT_FALSE(std::filesystem::exists(dir / kLowMoistureFile));
        EXPECT_FALSE(std::filesystem::exists(dir / kNewWorkingFile));
    }
}

TEST(CleanYieldFile, WritesTheHeaderAndOneYieldLinePerRecord) {
    struct Case {
        const char* crop;
        std::string header;
        double m, pounds;
    };
    const std::vector<Case> cases = {
        {"Corn", "Yield_Bu/Ac15.5", 0.155, 56},
        {"soybeans", "Yield_Bu/Ac13", 0.13, 60},
        {"Wheat", "Yield_Bu/Ac13", 0.135, 60},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.crop);
        TempDir dir;
        Raw r;  // flow 10, moisture 20, distance 60, cycle 1
        // The second record has coordinates between -1 and 1, to show how numbers with no whole
        // part are written.
        Raw negative = r;
        negative.longitude = -0.5;
        negative.latitude = 0.25;
        WriteFile(dir / kWorkingFile, AgFile({r, negative}));
        // The crop is passed as text in any letter case, and the width of 30 feet is used for the
        // yield in place of the swath of 240 inches in the record.
        const CleanYieldOutcome out = MakeCleanYieldFile(Phase(dir), c.crop, 30);
        ASSERT_TRUE(out.ok) << out.message;
        EXPECT_EQ(out.records, 2);
        const std::vector<std::string> lines = Lines(dir / kCleanYieldFile);
        // One header line and one line for each of the two records.
        ASSERT_EQ(lines.size(), 3u);
        EXPECT_EQ(lines[0], "Longitude,Latitude,Flow,Distance,Swath,Moisture,Crop,Elevation," + c.header);
        // Seconds per foot 0.2, dry flow 8 corrected to the crop's moisture, per foot of a
        // 30-foot header, to bushels per acre.
        const double yield = 0.2 * (8 + 8 * c.m / (1 - c.m)) / 30 * 43560 / c.pounds;
        // Nine of the values are kept or computed; time, cycle time, head status and the field and
        // load names are left out. The crop has no blanks around it, unlike the numbers.
        const std::string prefix = "-93.2772 , 41.5371 , 10 , 60 , 240 , 20 ,CORN, 896.2 , ";
        ASSERT_EQ(lines[1].substr(0, prefix.size()), prefix);
        EXPECT_EQ(lines[1].back(), ' ');
        EXPECT_NEAR(std::stod(lines[1].substr(prefix.size())), yield, 1e-11);
        // The zero before the point is dropped: -0.5 becomes -.5 and 0.25 becomes .25.
        EXPECT_EQ(lines[2].substr(0, 12), "-.5 , .25 , ");
        // Success removes the working file, so a second call would first need the earlier phases
        // to run again.
        EXPECT_FALSE(std::filesystem::exists(dir / kWorkingFile));
        EXPECT_FALSE(std::filesystem::exists(dir / kNewWorkingFile));
    }
    EXPECT_NEAR(0.2 * 9.467455621301776 / 30 * 43560 / 56, 49.10, 0.005) << "the corn worked figure";
}

TEST(CleanYieldFile, JohnDeereElevationIsTheSixteenthField) {
    TempDir dir;
    WriteFile(dir / kWorkingFile,
              "-93.258294,39.296978,2.92,971213672,1,24.00,288.00,9.67,1,1,213647360,\"F1: C1N\",\"L1: \","
              "\"Soybeans\",\"F9891RRN\",1381.17\r\n");
    // This layout has sixteen fields and its elevation comes last, where an Ag Leader record still
    // has one more. Reading with the wrong layout would miss it.
    const CleanYieldOutcome out = MakeCleanYieldFile(Phase(dir, Layout::JohnDeere), "Soybeans", 24);
    ASSERT_TRUE(out.ok) << out.message;
    const std::vector<std::string> lines = Lines(dir / kCleanYieldFile);
    ASSERT_EQ(lines.size(), 2u);
    // Unlike the conversion of the raw file, this step reads the fields as numbers, so 24.00 and
    // 288.00 come out as 24 and 288.
    const std::string fields = "-93.258294 , 39.296978 , 2.92 , 24 , 288 , 9.67 ,Soybeans, 1381.17 ,";
    EXPECT_EQ(lines[1].substr(0, fields.size()), fields);
}

TEST(CleanYieldFile, FailuresLeaveTheWorkingFileAndNoCleanFile) {
    struct Case {
        const char* name;
        std::string crop;
        double width;
        Raw record;
        std::string message;
    };
    Raw noDistance;
    // The time per foot divides by the distance, so a record with 0 here can have no yield.
    noDistance.distance = 0;
    const std::vector<Case> cases = {
        {"crop none of the three", "Ma\xc3\xafs", 20, Raw{},
         "The crop \"Ma\xc3\xafs\" is none of Corn, Soybeans and Wheat; choose one of them."},
        {"header width 0", "Corn", 0, Raw{}, "The header width is 0 feet; it must be above 0."},
        {"distance 0", "Corn", 20, noDistance, "Record 2 of combHeadDownData.csv has a distance of 0, so it has no yield."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        // The first record is good in every case, so the distance of 0 is met only after one
        // record has been worked on.
        const std::string records = AgFile({Raw{}, c.record});
        WriteFile(dir / kWorkingFile, records);
        WriteFile(dir / kCleanYieldFile, "an earlier run\r\n");
        const CleanYieldOutcome out = MakeCleanYieldFile(Phase(dir), c.crop, c.width);
        EXPECT_FALSE(out.ok);
        EXPECT_EQ(out.message, c.message);
        EXPECT_EQ(ReadFile(dir / kWorkingFile), records);
        // An earlier clean file survives each failure, and the working file is kept so that the
        // step can be run again with other settings.
        EXPECT_EQ(ReadFile(dir / kCleanYieldFile), "an earlier run\r\n");
        EXPECT_FALSE(std::filesystem::exists(dir / kNewWorkingFile));
    }
}

TEST(DerivedNames, WorkbooksAndReportAreNamedAfterTheOutput) {
    struct Case {
        const char* output;
        std::string workbook, threeColumns, report;
    };
    const std::vector<Case> cases = {
        {"/data/field.csv", "/data/field.xlsx", "/data/field_3col.xlsx", "/data/field.dat"},
        {"/data/field.xlsx", "/data/field.xlsx", "/data/field_3col.xlsx", "/data/field.dat"},
        {"/data/field.csv ", "/data/field.xlsx", "/data/field_3col.xlsx", "/data/field.dat"},
        {"/data/FIELD.CSV", "/data/FIELD.xlsx", "/data/FIELD_3col.xlsx", "/data/FIELD.dat"},
        {"/data/ab", "/data/ab", "/data/ab_3col.xlsx", "/data/ab.dat"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.output);
        // A name without an extension is its own workbook name, while the other two names add an
        // ending to it. The upper-case .CSV is recognised and the rest of the name keeps its
        // letter case.
        EXPECT_EQ(CleanYieldOutputWorkbookName(c.output), c.workbook);
        EXPECT_EQ(CleanYieldWorkbookName(c.output), c.threeColumns);
        EXPECT_EQ(ReportCopyName(c.output), c.report);
        EXPECT_FALSE(DerivedNamesClash(c.output));
    }
    // An output that ends in .dat already has the name the report copy would get. An output ending
    // in .xlsx equals its workbook name too, but that is not counted as a clash.
    EXPECT_TRUE(DerivedNamesClash("/data/field.dat"));
}
