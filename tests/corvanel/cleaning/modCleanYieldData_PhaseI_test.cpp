// Phase I: the point yield and the minimum yield.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "CleaningEngineTest.h"

using namespace cleaningenginetest;

TEST(PointYield, GivesTheWorkedFigureAndTheMonitorsDryYield) {
    // Corn, 30 ft header, 10 lb/s at 20 % moisture over 60 in in 1 s: about 49.10 bu/ac.
    EXPECT_NEAR(PointYield(ConstantsOf(Crop::Corn), 10, 20, 60, 1, 30), 49.10, 0.005);
    // The two functions take their arguments in different orders and units: PointYield ends with
    // the header width in feet, 20, and MonitorDryYield takes the same width as a swath of 240
    // inches before the moisture.
    EXPECT_NEAR(PointYield(ConstantsOf(Crop::Corn), 5.79, 17.2, 92, 3, 20), MonitorDryYield(5.79, 3, 92, 240, 17.2),
                1e-9);
}

// A record with a cycle or distance of 0 has no yield to compute. It is left out of both output
// files but stays in the number of records that the average and deviation divide by, so it pulls
// the average down.
TEST(CalculateMinimumYield, CountsDroppedRecordsAsZeroYields) {
    TempDir dir;
    Raw zeroCycle, zeroDistance;
    zeroCycle.cycle = 0;
    zeroDistance.distance = 0;
    MinimumYieldInput in = PhaseOne(dir, AgFile({Raw{}, zeroCycle, Raw{}, zeroDistance}), 4);
    const MinimumYieldOutcome out = CalculateMinimumYield(in);
    ASSERT_TRUE(out.ok) << out.message;
    const double y = MonitorDryYield(10, 1, 60, 240, 20);
    EXPECT_EQ(out.kept, 2);
    EXPECT_EQ(out.dropped, 2);
    // Two yields y and two zeros: average y/2, deviation sqrt((4 * 2y^2 - 4y^2) / 12) = y/sqrt(3).
    EXPECT_NEAR(out.average, y / 2, 1e-9);
    EXPECT_NEAR(out.stdDev, y / std::sqrt(3.0), 1e-9);
    // The deviation, about 0.577y, is larger than the average of 0.5y, and the minimum comes out
    // as 0, not as a negative yield.
    EXPECT_EQ(out.minimumYield, 0);

    const auto yieldLines = Lines(dir / kYieldFile);
    ASSERT_EQ(yieldLines.size(), 2u);
    // Numbers are written with a space on either side and text without, and the quotes of the raw
    // file are gone. The eleventh field is made of digits but is written like text.
    EXPECT_EQ(yieldLines[0],
              "-93.2772 , 41.5371 , 10 , 1347998285 , 1 , 60 , 240 , 20 , 33 , 1 ,2007713498,F0:FIELD,L0:LOAD,CORN, 7 , 0 , 896.2 ");
    const auto rawLines = Lines(dir / kYieldRawFile);
    ASSERT_EQ(rawLines.size(), 2u);
    // The second file repeats the line of the first and adds a comma and the point yield, so the
    // two must stay in step line by line.
    EXPECT_EQ(rawLines[0].substr(0, yieldLines[0].size() + 1), yieldLines[0] + ",");
    EXPECT_NEAR(std::stod(rawLines[0].substr(yieldLines[0].size() + 1)), y, 1e-9);
}

// With no record kept the step still succeeds. The average is taken over two zeros, and both
// output files exist but are empty, so a later reader finds a file with no lines.
TEST(CalculateMinimumYield, AllRecordsDroppedGiveZeroFigures) {
    TempDir dir;
    Raw zeroCycle, zeroDistance;
    zeroCycle.cycle = 0;
    zeroDistance.distance = 0;
    const MinimumYieldOutcome out = CalculateMinimumYield(PhaseOne(dir, AgFile({zeroCycle, zeroDistance}), 2));
    ASSERT_TRUE(out.ok) << out.message;
    EXPECT_EQ(out.average, 0);
    EXPECT_EQ(out.stdDev, 0);
    EXPECT_EQ(out.minimumYield, 0);
    EXPECT_EQ(FigureText(out.average), "0");
    EXPECT_EQ(ReadFile(dir / kYieldFile), "");
    EXPECT_EQ(ReadFile(dir / kYieldRawFile), "");
}

// For equal yields the two terms under the square root should cancel, but rounding can leave a
// tiny negative difference, whose root is NaN. The flow of 0.1 and distance of 7 give yields that
// are not exact in binary.
TEST(CalculateMinimumYield, EqualYieldsGiveADeviationOfZeroNotNaN) {
    TempDir dir;
    Raw r;
    r.flow = 0.1;
    r.distance = 7;
    const MinimumYieldOutcome out = CalculateMinimumYield(PhaseOne(dir, AgFile({r, r, r}), 3));
    ASSERT_TRUE(out.ok) << out.message;
    EXPECT_FALSE(std::isnan(out.stdDev));
    // The tolerance is wide because the root enlarges a rounding error: 1e-12 under it becomes
    // 1e-6.
    EXPECT_NEAR(out.stdDev, 0, 1e-6);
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
    // In the first case both crop names agree, so the refusal can only come from the crop being
    // unknown. A single record is refused because the deviation divides by n(n - 1), which is 0
    // for n = 1.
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
        WriteFile(dir / kYieldFile, "earlier run\r\n");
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
    // Two good records come before the bad one, so the failure happens partway through the file.
    // The earlier yield file must still be whole, and no .part file may stay behind.
    raw += "-93.2,41.5,ten,1,1,60,240,20,33,1,2,\"F\",\"L\",\"CORN\",7,0,1\n";
    MinimumYieldInput in = PhaseOne(dir, raw, 3);
    WriteFile(dir / kYieldFile, "earlier run\r\n");
    const MinimumYieldOutcome out = CalculateMinimumYield(in);
    EXPECT_FALSE(out.ok);
    EXPECT_EQ(out.message, "Record 3 of raw.txt holds \"ten\" in field 3, where a number was expected.");
    EXPECT_EQ(ReadFile(dir / kYieldFile), "earlier run\r\n");
    EXPECT_FALSE(std::filesystem::exists(dir / (std::string(kYieldFile) + ".part")));
}
