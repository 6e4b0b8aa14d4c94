/*
 * Checks byte swapping and the splitting of integers into halves. The swapped value is copied out
 * as it lies in memory and shown as hex, so the expected strings assume a little-endian host;
 * swapping twice must also give the value back.
 */
#include "tessaryn/gis/BitTools.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "GisTestSupport.h"

namespace {

std::string Stored(int32_t value) {
    std::string bytes(4, '\0');
    std::memcpy(bytes.data(), &value, 4);
    return bytes;
}

TEST(BitTools, SwapLongReversesTheStoredBytes) {
    struct Case {
        int32_t value;
        const char* stored;
    } cases[] = {
        {9994, "00 00 27 0A"},
        {256, "00 00 01 00"},
        {118, "00 00 00 76"},
        {0x12345678, "12 34 56 78"},
        {-2, "FF FF FF FE"},
        {static_cast<int32_t>(0x80000001u), "80 00 00 01"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(gistest::Hex(Stored(BitTools::SwapLong(c.value))), c.stored);
        EXPECT_EQ(BitTools::SwapLong(BitTools::SwapLong(c.value)), c.value);
    }
}

// Words come back signed, so the low word of -1 is -1, while bytes come back unsigned, so the high
// byte of -256 is 0xFF.
TEST(BitTools, WordsAndBytesAreTheLowAndHighHalves) {
    EXPECT_EQ(BitTools::LoWord(0x12345678), 0x5678);
    EXPECT_EQ(BitTools::HiWord(0x12345678), 0x1234);
    EXPECT_EQ(BitTools::LoWord(-1), -1);
    EXPECT_EQ(BitTools::HiWord(static_cast<int32_t>(0x8000FFFFu)), static_cast<int16_t>(0x8000));
    EXPECT_EQ(BitTools::LoByte(0x270A), 0x0A);
    EXPECT_EQ(BitTools::HiByte(0x270A), 0x27);
    EXPECT_EQ(BitTools::HiByte(-256), 0xFF);
    EXPECT_EQ(BitTools::LoByte(-256), 0x00);
}

}  // namespace
