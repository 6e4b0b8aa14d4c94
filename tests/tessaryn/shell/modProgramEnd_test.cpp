/*
 * Checks that EndProgram exits with status 0, and that a function given to SetProgramEnd runs
 * instead until a null one restores the exit.
 */
#include <gtest/gtest.h>

#include "tessaryn/shell/modProgramEnd.h"

TEST(modProgramEnd, EndsTheProcessAtOnce) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(modProgramEnd::EndProgram(), ::testing::ExitedWithCode(0), "");
}

TEST(modProgramEnd, AReplacementTakesTheEndingUntilRestored) {
    int ended = 0;
    modProgramEnd::SetProgramEnd([&] { ++ended; });
    modProgramEnd::EndProgram();
    EXPECT_EQ(ended, 1);
    // An exception from the replacement must pass through EndProgram to the caller.
    modProgramEnd::SetProgramEnd([] { throw std::runtime_error("unwound"); });
    EXPECT_THROW(modProgramEnd::EndProgram(), std::runtime_error);
    modProgramEnd::SetProgramEnd(nullptr);
    EXPECT_EXIT(modProgramEnd::EndProgram(), ::testing::ExitedWithCode(0), "");
    EXPECT_EQ(ended, 1);
}
