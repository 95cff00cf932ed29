// Conversions of the front end's float and integer arguments into 16.16
// fixed point. Values beyond the 16.16 range saturate and NaN becomes 0, as
// the device's soft-float conversion does, instead of being undefined.
#pragma once

#include <cstdint>

namespace softgl {

inline int32_t FloatToFixed(float value) {
  float scaled = value * 65536.0f;
  if (!(scaled == scaled)) return 0;
  if (scaled >= 2147483648.0f) return INT32_MAX;
  if (scaled <= -2147483648.0f) return INT32_MIN;
  return static_cast<int32_t>(scaled);
}

// Whole units shifted left by 16, held to the 16.16 range.
inline int32_t IntToFixed(int32_t value) {
  if (value > 32767) return INT32_MAX;
  if (value < -32768) return INT32_MIN;
  return static_cast<int32_t>(static_cast<uint32_t>(value) << 16);
}

}  // namespace softgl
