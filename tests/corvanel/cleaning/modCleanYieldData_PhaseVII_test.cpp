// Phase VII: the moisture range and the flow-rate index.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "CleaningEngineTest.h"

using namespace cleaningenginetest;

namespace {
// The figures in this file fit an index of distance over cycle time over flow: 50 in 1 s at flow
// 10 gives 5, and distance 5 gives 0.5. With the default cycle time of 1 the distance is also the
// speed.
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
    // After the two moisture limits comes the number of records used for the index statistics. The
    // callback sets a local flag, so the check below shows that a successful phase has called it
    // by then; the other tests leave it out.
    const MoistureOutcome out = RemoveMoistureOutliers(Phase(dir), 6, 35, 4, [&] { screening = true; });
    ASSERT_TRUE(out.ok) << out.message;
    EXPECT_TRUE(screening);
    EXPECT_EQ(out.inRange, 2);
    EXPECT_EQ(out.lowMoisture, 1);
    EXPECT_EQ(out.highMoisture, 1);
    // The two records left after the moisture check both have index 5, so neither stands out. The
    // other two have already gone for their moisture of 5 and 36.
    EXPECT_EQ(out.lowFlowRate, 0);
    auto moistures = [](const std::filesystem::path& path) {
        std::vector<std::string> found;
        for (const std::string& line : Lines(path)) {
            size_t at = 0;
            // Moisture is the eighth field, so seven commas are skipped. Comparing text rather
            // than numbers also shows that the value is passed on as it was written.
            for (int i = 0; i < 7; ++i) at = line.find(',', at) + 1;
            found.push_back(line.substr(at, line.find(',', at) - at));
        }
        return found;
    };
    EXPECT_EQ(moistures(dir / kWorkingFile), (std::vector<std::string>{"15", "20"}));
    EXPECT_EQ(moistures(dir / kLowMoistureFile), std::vector<std::string>{"5"});
    EXPECT_EQ(moistures(dir / kHighMoistureFile), std::vector<std::string>{"36"});
    EXPECT_TRUE(Lines(dir / kLowFlowRateFile).empty());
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
        // With the limits crossed at 30 and 10, moisture 20 breaks both and counts as low, because
        // that check comes first. So 6 and 20 are low and 35 is high. In the first case all three
        // share index 5, and equal indices must pass the flow-rate bound.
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
    for (int i = 0; i < 200; ++i) records.push_back(MoistureRecord(10, 50, 20));
    records.push_back(MoistureRecord(0, 50, 20));
    records.push_back(MoistureRecord(10, 5, 20));
    records.push_back(MoistureRecord(10, 50, 20, 0));
    TempDir dir;
    WriteFile(dir / kWorkingFile, AgFile(records));
    // The total is 204, the size of the whole file, although only 201 records have an index of
    // their own.
    const MoistureOutcome out = RemoveMoistureOutliers(Phase(dir), 6, 35, static_cast<double>(records.size()));
    ASSERT_TRUE(out.ok) << out.message;
    EXPECT_EQ(out.lowFlowRate, 3);
    // The 200 normal records plus the zero-flow one that takes over their index of 5.
    EXPECT_EQ(out.inRange, 201);
    // Flow 0 is the very first record; the two tens are the slow record and the zero-cycle one
    // that takes over its 0.5.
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
        // The total comes from the caller and not from the file: the case with 0 still has one
        // record on disk. A total of 4 gets the last case past that check, so the missing file is
        // what ends it.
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
