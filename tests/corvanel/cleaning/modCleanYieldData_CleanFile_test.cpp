// Make Header: the clean yield file.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "CleaningEngineTest.h"

using namespace cleaningenginetest;

// The crop argument picks the title of the yield column, the moisture and the bushel weight, while
// the Crop column is copied from the record: the "soybeans" case runs on records that say CORN,
// and the line still prints CORN.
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
        Raw negative = r;
        // Values between -1 and 1 show that numbers are written without a leading zero, as -.5 and
        // .25.
        negative.longitude = -0.5;
        negative.latitude = 0.25;
        WriteFile(dir / kWorkingFile, AgFile({r, negative}));
        const CleanYieldOutcome out = MakeCleanYieldFile(Phase(dir), c.crop, 30);
        ASSERT_TRUE(out.ok) << out.message;
        EXPECT_EQ(out.records, 2);
        const std::vector<std::string> lines = Lines(dir / kCleanYieldFile);
        // ASSERT ends the test here, because the indexing below would read past the end of the
        // vector if a line were missing.
        ASSERT_EQ(lines.size(), 3u);
        EXPECT_EQ(lines[0], "Longitude,Latitude,Flow,Distance,Swath,Moisture,Crop,Elevation," + c.header);
        // Seconds per foot 0.2, dry flow 8 corrected to the crop's moisture, per foot of a
        // 30-foot header, to bushels per acre.
        const double yield = 0.2 * (8 + 8 * c.m / (1 - c.m)) / 30 * 43560 / c.pounds;
        // The prefix ends just before the yield, so what follows it is the yield alone, which
        // std::stod can parse.
        const std::string prefix = "-93.2772 , 41.5371 , 10 , 60 , 240 , 20 ,CORN, 896.2 , ";
        ASSERT_EQ(lines[1].substr(0, prefix.size()), prefix);
        EXPECT_EQ(lines[1].back(), ' ');
        EXPECT_NEAR(std::stod(lines[1].substr(prefix.size())), yield, 1e-11);
        EXPECT_EQ(lines[2].substr(0, 12), "-.5 , .25 , ");
        EXPECT_FALSE(std::filesystem::exists(dir / kWorkingFile));
        EXPECT_FALSE(std::filesystem::exists(dir / kNewWorkingFile));
    }
    EXPECT_NEAR(0.2 * 9.467455621301776 / 30 * 43560 / 56, 49.10, 0.005) << "the corn worked figure";
}

// This layout has sixteen fields, so the elevation comes one place earlier than in the
// seventeen-item AgLeader record. Fields 4 and 5 are left out of the clean line, and numbers are
// rewritten rather than copied: 24.00 becomes 24.
TEST(CleanYieldFile, JohnDeereElevationIsTheSixteenthField) {
    TempDir dir;
    WriteFile(dir / kWorkingFile,
              "-93.258294,39.296978,2.92,971213672,1,24.00,288.00,9.67,1,1,213647360,\"F1: C1N\",\"L1: \","
              "\"Soybeans\",\"F9891RRN\",1381.17\r\n");
    const CleanYieldOutcome out = MakeCleanYieldFile(Phase(dir, Layout::JohnDeere), "Soybeans", 24);
    ASSERT_TRUE(out.ok) << out.message;
    const std::vector<std::string> lines = Lines(dir / kCleanYieldFile);
    ASSERT_EQ(lines.size(), 2u);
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
    // The distance divides the cycle time to give seconds per foot, so 0 leaves no yield to work
    // out.
    Raw noDistance;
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
        // The tested record comes second, so the distance failure is met after a good record has
        // been read, and the message counts records from 1.
        const std::string records = AgFile({Raw{}, c.record});
        WriteFile(dir / kWorkingFile, records);
        // A clean file from an earlier run must survive a failed one byte for byte, as must the
        // working file, so the step can be run again.
        WriteFile(dir / kCleanYieldFile, "an earlier run\r\n");
        const CleanYieldOutcome out = MakeCleanYieldFile(Phase(dir), c.crop, c.width);
        EXPECT_FALSE(out.ok);
        EXPECT_EQ(out.message, c.message);
        EXPECT_EQ(ReadFile(dir / kWorkingFile), records);
        EXPECT_EQ(ReadFile(dir / kCleanYieldFile), "an earlier run\r\n");
        EXPECT_FALSE(std::filesystem::exists(dir / kNewWorkingFile));
    }
}
