/*
 * Splits integers into words and bytes and reverses the four bytes of a 32-bit value. The casts to
 * unsigned before each right shift keep a negative argument's sign from being shifted in.
 */
#include "tessaryn/gis/BitTools.h"

#include <array>
#include <cstring>

namespace BitTools {

int16_t LoWord(int32_t value) { return static_cast<int16_t>(static_cast<uint32_t>(value) & 0xFFFFu); }

int16_t HiWord(int32_t value) { return static_cast<int16_t>(static_cast<uint32_t>(value) >> 16); }

uint8_t LoByte(int16_t value) { return static_cast<uint8_t>(static_cast<uint16_t>(value) & 0xFFu); }

uint8_t HiByte(int16_t value) { return static_cast<uint8_t>(static_cast<uint16_t>(value) >> 8); }

int32_t SwapLong(int32_t value) {
    const std::array<uint8_t, 4> bytes{HiByte(HiWord(value)), LoByte(HiWord(value)), HiByte(LoWord(value)),
                                       LoByte(LoWord(value))};
    // Built from the last byte backwards, so that bytes[0], the highest byte of value, ends
    // lowest: 0x0000270A becomes 0x0A270000.
    uint32_t low_first = 0;
    for (int i = 3; i >= 0; --i) low_first = (low_first << 8) | bytes[i];
    int32_t result;
    std::memcpy(&result, &low_first, sizeof result);
    return result;
}

}  // namespace BitTools
