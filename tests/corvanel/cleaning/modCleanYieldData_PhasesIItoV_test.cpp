// Phases II to V: head up, rapid speed change, slow speed and low flow.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "CleaningEngineTest.h"

using namespace cleaningenginetest;

TEST(RemoveHeadUpRecords, PassesEveryNonZeroHeadStatus) {
    TempDir dir;
    Raw up, down, odd;
    up.head = 0;
    // The flow serves as a label here, so that the output files show which record went where.
    up.flow = 1;
    down.head = 1;
    down.flow = 2;
    odd.head = 7;
    odd.flow = 3;
    WriteFile(dir / kYieldFile, AgFile({up, down, odd, up}));
    const HeadUpOutcome out = RemoveHeadUpRecords(Phase(dir));
    ASSERT_TRUE(out.ok) << out.message;
    // Only status 0 counts as head up; 7 passes just as 1 does.
    EXPECT_EQ(out.headDown, 2);
    EXPECT_EQ(out.headUp, 2);
    EXPECT_EQ(Flows(dir / kWorkingFile), (std::vector<std::string>{"2", "3"}));
    EXPECT_EQ(Flows(dir / kHeadUpFile), (std::vector<std::string>{"1", "1"}));

    WriteFile(dir / kYieldFile, AgFile({up, up}));
    const HeadUpOutcome allUp = RemoveHeadUpRecords(Phase(dir));
    ASSERT_TRUE(allUp.ok);
    EXPECT_EQ(allUp.headDown, 0);
    // A run that passes nothing still succeeds and replaces the working file of the run before,
    // which held two records.
    EXPECT_EQ(ReadFile(dir / kWorkingFile), "");
}

TEST(FilterPhases, AnEmptyInputGivesZeroCountsAndAnEmptyWorkingFile) {
    struct Case {
        const char* name;
        const char* input;
        // A failed phase returns -1 so that it cannot be taken for a run with zero counts.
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
        // For the head-up phase this is the output of an earlier run; for the other two it is the
        // input once more. The speed-change phase is not in the table because it fails on an empty
        // file.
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
            // With the default cycle time of 1 the distance in inches is the speed in inches per
            // second.
            r.distance = c.speeds[i];
            r.flow = static_cast<double>(i + 1);
            raw.push_back(r);
        }
        WriteFile(dir / kWorkingFile, AgFile(raw));
        // At tolerance 0.25 a record after speed 100 may reach 125, and that limit passes; 90
        // after 125 lies below 93.75 and is slower. In the second case 205 is compared with the
        // rejected 200, not with 100, and passes.
        const SpeedChangeOutcome out = RemoveSpeedChangeRecords(Phase(dir), c.tolerance);
        ASSERT_TRUE(out.ok) << out.message;
        // The first record has nothing before it, so it is in no count and no file; the three
        // counts add up to one less than the records read.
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
    EXPECT_TRUE(std::filesystem::exists(dir / kWorkingFile));
    EXPECT_FALSE(std::filesystem::exists(dir / kNewWorkingFile));
}

TEST(RemoveSlowSpeedRecords, KeepsOneMilePerHourAndFaster) {
    TempDir dir;
    Raw exact, slower, zero;
    // One mile per hour is 63360 inches in 3600 seconds, or 17.6 inches per second, and the limit
    // itself passes.
    exact.distance = 17.6;
    exact.flow = 1;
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

    // The good record comes first, so the phase fails only at record 2, and the reject file of the
    // run above must survive that.
    WriteFile(dir / kWorkingFile, AgFile({exact, zero}));
    const SlowSpeedOutcome failed = RemoveSlowSpeedRecords(Phase(dir));
    EXPECT_FALSE(failed.ok);
    EXPECT_EQ(failed.message, "Record 2 of combHeadDownData.csv has a cycle time of 0, so it has no speed.");
    // Input lines end in LF and output lines in CR LF; otherwise the record is passed on as it
    // stood.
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
    high = worked;
    high.flow = 20;  // 124.46 bu/ac
    // Without a swath there is no area to divide by. Such a record is only counted as skipped and
    // goes to neither file, and the phase carries on.
    noSwath.swath = 0;
    WriteFile(dir / kWorkingFile, AgFile({worked, high, noSwath}));
    const LowFlowOutcome out = RemoveLowFlowRecords(Phase(dir), Crop::Corn, 100);
    ASSERT_TRUE(out.ok) << out.message;
    EXPECT_EQ(out.inRange, 1);
    EXPECT_EQ(out.low, 1);
    EXPECT_EQ(out.skipped, 1);
    EXPECT_EQ(Flows(dir / kWorkingFile), std::vector<std::string>{"20"});
    EXPECT_EQ(Flows(dir / kLowYieldFile), std::vector<std::string>{"5"});

    WriteFile(dir / kWorkingFile, AgFile({worked, high}));
    // This is the exact yield of the first record: 5 * 6272640 / (56 * 50 * 360), with 6272640
    // square inches to the acre.
    const LowFlowOutcome floor = RemoveLowFlowRecords(Phase(dir), Crop::Corn, 31.114285714285714);
    ASSERT_TRUE(floor.ok);
    EXPECT_EQ(floor.inRange, 2) << "a yield equal to the minimum passes";

    Raw wet;
    // At 100 % moisture no dry share is left to work with. Unlike a missing swath, this ends the
    // whole phase.
    wet.moisture = 100;
    WriteFile(dir / kWorkingFile, AgFile({worked, wet}));
    const LowFlowOutcome failed = RemoveLowFlowRecords(Phase(dir), Crop::Soybeans, 0);
    EXPECT_FALSE(failed.ok);
    EXPECT_EQ(failed.message, "Record 2 of combHeadDownData.csv has a moisture of 100 %, which leaves no dry matter.");
}
