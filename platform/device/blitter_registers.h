// The blitter's 32-bit registers, by offset in its register window, and the
// control bits that both the driver and the simulated device read.
#pragma once

#include <cstdint>

namespace device::blitter {

enum : uint32_t {
  kDestControl = 0x00, kDestAddress = 0x04, kDestPitch = 0x08,
  kSourceControl = 0x0C, kSourceAddress = 0x10, kSourcePitch = 0x14,
  kPatternControl = 0x20, kPatternColour0 = 0x24, kPatternColour1 = 0x28,
  kSize = 0x2C, kOperation = 0x30, kRun = 0x34,
};
// Control: the first pixel is the second half of its 4-byte word.
constexpr uint32_t kOddPixel = 0x10;
// Operation: texels equal to the colour key are not drawn.
constexpr uint32_t kKeyEnable = 0x800;

}  // namespace device::blitter
