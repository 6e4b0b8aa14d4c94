// Phase VI: flow outliers per block.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "CleaningEngineTest.h"
#include "corvanel/common/modGeodesy.h"

using namespace cleaningenginetest;

namespace {

// Records on one latitude at the given distances (feet) east of a west edge; each with its flow.
std::vector<Raw> EastOf(double latitude, const std::vector<std::pair<double, double>>& feetAndFlow,
                        double westLongitude = -93.3) {
    std::vector<Raw> records;
    for (const auto& [feet, flow] : feetAndFlow) {
        Raw r;
        r.latitude = latitude;
        // Dividing by the feet in one degree at this latitude turns the distance into degrees of
        // longitude. The phase measures at the middle latitude of the field, so for records on a
        // single latitude it gets back the same feet, apart from the rounding of the written text.
        r.longitude = westLongitude + feet / modGeodesy::FeetPerDegreeLong(latitude);
        r.flow = flow;
        records.push_back(r);
    }
    return records;
}

// Counts the records that reached an output file. It can be lower than the number read, because
// records of blocks with fewer than three are in none of the three counts.
long long Written(const YieldOutliersOutcome& out) { return out.good + out.high + out.low; }

}  // namespace

TEST(YieldOutliers, BlockSizeIsThreeHeaderWidths) {
    // The 99 must not show up in the result: for this text the width comes from the text itself,
    // 15 * 3 = 45.
    EXPECT_EQ(BlockSize("15 feet head", 99), 45);
    EXPECT_EQ(BlockSize("20 feet head", 99), 60);
    EXPECT_EQ(BlockSize("30 feet head", 99), 90);
    EXPECT_EQ(BlockSize("25 feet head", 25), 75);
    // A width of 0 gives a block size of 0, which RemoveYieldOutliers refuses in a later test.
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
        // One foot between records keeps even ten of them within 9 feet, a tenth of the 90-foot
        // block, so rounding puts them all in the first block.
        for (size_t i = 0; i < c.flows.size(); ++i) points.emplace_back(static_cast<double>(i), c.flows[i]);
        WriteFile(dir / kWorkingFile, AgFile(EastOf(41.5, points)));
        const YieldOutliersOutcome out = RemoveYieldOutliers(Phase(dir), 90);
        ASSERT_TRUE(out.ok) << out.message;
        // The deviation divides by n - 1. For nine 10s and one 30 the mean is 12 and the squares
        // sum to 360, so the deviation is sqrt(360 / 9) = 6.32 and the band ends at 12 + 12.65 =
        // 24.65. In the mirrored case the mean is 28 and the band starts at 15.35, above the
        // single 10.
        EXPECT_EQ(out.good, c.good);
        EXPECT_EQ(out.high, c.high);
        EXPECT_EQ(out.low, c.low);
        // For 2.7 three times the deviation is about 0 while the computed mean can lie a hair
        // above 2.7, so a bare comparison would drop all three as low. The block of two records
        // leaves all three files without a line.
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
    // The column is the distance over the block size plus 1, rounded: 440 / 90 + 1 = 5.89 gives 6,
    // and 900 / 90 + 1 = 11 is the last one. Column 6 has mean 22 and deviation 2, so its band of
    // 18 to 26 keeps all three records.
    const YieldOutliersOutcome out = RemoveYieldOutliers(Phase(dir), 90);
    ASSERT_TRUE(out.ok) << out.message;
    EXPECT_NEAR(out.eastWestFeet, 900, 1e-6);
    EXPECT_EQ(out.northSouthFeet, 0);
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
    // Each run rewrites the working file, so the untouched records stay in a second file and are
    // copied back before the next run.
    WriteFile(dir / kWorkingFile, ReadFile(dir / "field.csv"));
    // The width is taken as the phase itself measures it, rounding included, so that the block
    // sizes derived from it hit the half as closely as possible.
    const double feet = RemoveYieldOutliers(Phase(dir), 90).eastWestFeet;
    // Block sizes that make the real column count 11.5, 12.5 and 2.5.
    for (double count : {11.5, 12.5, 2.5}) {
        SCOPED_TRACE(count);
        WriteFile(dir / kWorkingFile, ReadFile(dir / "field.csv"));
        // This solves count = feet / size + 1 for the size: 11.5 over about 1000 feet gives blocks
        // of 95.24 feet. The record on the east edge then lies on a half, where rounding may go
        // either way, and its column must still exist in the grid.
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
        // Moving one record north by 0.001 degrees gives the field a height and shifts its middle
        // latitude by half of that, which is why the expected figures below use 0.0005.
        records[1].latitude += 0.001;
        WriteFile(dir / kWorkingFile, AgFile(records));
        const YieldOutliersOutcome out = RemoveYieldOutliers(Phase(dir), 90);
        ASSERT_TRUE(out.ok) << out.message;
        const double mid = c.latitude + 0.0005;
        // EastOf placed the last record with the feet per degree at the southern latitude, while
        // the phase measures at the middle one. The expected width therefore goes from feet to
        // degrees with the first factor and back with the second.
        EXPECT_NEAR(out.eastWestFeet, 500 / modGeodesy::FeetPerDegreeLong(c.latitude) * modGeodesy::FeetPerDegreeLong(mid),
                    1e-6);
        EXPECT_NEAR(out.northSouthFeet, 0.001 * modGeodesy::FeetPerDegreeLat(mid), 1e-6);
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
        // The first three records lie within 2 feet and share a block; the fourth alone sets the
        // width of the field.
        WriteFile(dir / kWorkingFile, AgFile(EastOf(41.5, {{0, 10}, {1, 10}, {2, 10}, {c.feet, 10}})));
        const std::string before = ReadFile(dir / kWorkingFile);
        const YieldOutliersOutcome out = RemoveYieldOutliers(Phase(dir), 45);
        EXPECT_EQ(out.ok, c.passes) << out.message;
        // The refusal comes after measuring, so the caller can still show the extent of a field
        // that is too large.
        EXPECT_TRUE(out.measured);
        EXPECT_NEAR(out.eastWestFeet, c.feet, 1e-6);
        if (c.passes) continue;
        EXPECT_TRUE(out.tooLarge);
        EXPECT_EQ(out.message, kDistanceProblem);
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
        // This flag marks input the phase declines to work on. A record that cannot be read fails
        // with it unset, as the test with the flow "x" shows.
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
    // Both extents are 0, so the grid must still have one column and one row. The flows have mean
    // 18.25 and deviation 14.5, which puts even 40 inside the band, and all four are written.
    ASSERT_TRUE(out.ok) << out.message;
    EXPECT_EQ(out.eastWestFeet, 0);
    EXPECT_EQ(Written(out), 4);
}

TEST(YieldOutliers, AFlowThatIsNoNumberEndsThePhaseWithTheWorkingFileKept) {
    TempDir dir;
    std::string records = AgFile(EastOf(41.5, {{0, 10}, {1, 11}, {2, 12}}));
    // The first match is the flow of record 1, since neither coordinate before it reads as 10.
    // Messages count records and fields from 1, hence field 3.
    records.replace(records.find(",10,"), 4, ",x,");
    WriteFile(dir / kWorkingFile, records);
    const YieldOutliersOutcome out = RemoveYieldOutliers(Phase(dir), 90);
    EXPECT_FALSE(out.ok);
    EXPECT_FALSE(out.refused);
    EXPECT_EQ(out.message, "Record 1 of combHeadDownData.csv holds \"x\" in field 3, where a number was expected.");
    EXPECT_EQ(ReadFile(dir / kWorkingFile), records);
    EXPECT_FALSE(std::filesystem::exists(dir / kNewWorkingFile));
}
