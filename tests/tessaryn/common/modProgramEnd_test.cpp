/*
 * Checks the program's end through child processes where the process really exits, and through a
 * replacement handler where the test must survive; the handler outlives a test, so each test that
 * sets one puts the standard ending back.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "tessaryn/common/modProgramEnd.h"

TEST(modProgramEnd, EndsTheProcessAtOnce) {
    // The threadsafe style runs the test program anew for the child instead of going on from a
    // bare fork.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(modProgramEnd::EndProgram(), ::testing::ExitedWithCode(0), "");
}

TEST(modProgramEnd, EndsWithTheStatusGiven) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(modProgramEnd::EndProgram(EXIT_FAILURE), ::testing::ExitedWithCode(EXIT_FAILURE), "");
    EXPECT_EXIT(modProgramEnd::EndProgram(EXIT_SUCCESS), ::testing::ExitedWithCode(0), "");
}

TEST(modProgramEnd, AReplacementIsToldTheStatus) {
    std::vector<int> statuses;
    modProgramEnd::SetProgramEnd([&](int status) { statuses.push_back(status); });
    modProgramEnd::EndProgram();
    modProgramEnd::EndProgram(EXIT_FAILURE);
    // The handler holds a reference to a local vector, so it must go before the test returns.
    modProgramEnd::SetProgramEnd(nullptr);
    EXPECT_EQ(statuses, (std::vector<int>{EXIT_SUCCESS, EXIT_FAILURE}));
}

TEST(modProgramEnd, AReplacementTakesTheEndingUntilRestored) {
    int ended = 0;
    modProgramEnd::SetProgramEnd([&] { ++ended; });
    modProgramEnd::EndProgram();
    EXPECT_EQ(ended, 1);
    modProgramEnd::SetProgramEnd([] { throw std::runtime_error("unwound"); });
    EXPECT_THROW(modProgramEnd::EndProgram(), std::runtime_error);
    modProgramEnd::SetProgramEnd(nullptr);
    EXPECT_EXIT(modProgramEnd::EndProgram(), ::testing::ExitedWithCode(0), "");
    EXPECT_EQ(ended, 1);
}
