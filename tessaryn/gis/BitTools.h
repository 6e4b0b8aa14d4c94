#pragma once
#include <cstdint>

// Byte helpers for the big-endian fields of shapefiles; each reads its argument as it lies in
// memory, low byte first.
namespace BitTools {

int16_t LoWord(int32_t value);
int16_t HiWord(int32_t value);
uint8_t LoByte(int16_t value);
uint8_t HiByte(int16_t value);
// The four bytes in reverse order: stored, SwapLong(9994) gives 00 00 27 0A.
int32_t SwapLong(int32_t value);

}  // namespace BitTools
