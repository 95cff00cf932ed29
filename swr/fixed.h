// Fixed-point kernels of the software rasterizer: 16.16 product and quotient,
// the table-seeded reciprocals, floor division, sine and cosine, square roots.
// Everything is integer; sums that may wrap go through the Wrap helpers.
#pragma once

#include <cstdint>

namespace swr {

using i32 = int32_t;
using u32 = uint32_t;
using i64 = int64_t;
using u64 = uint64_t;
using u16 = uint16_t;
using u8 = uint8_t;

constexpr i32 kFixedOne = 0x10000;

// Two's complement wrap-around without signed overflow.
inline i32 WrapAdd(i32 a, i32 b) { return static_cast<i32>(static_cast<u32>(a) + static_cast<u32>(b)); }
inline i32 WrapSub(i32 a, i32 b) { return static_cast<i32>(static_cast<u32>(a) - static_cast<u32>(b)); }
inline i32 WrapMul(i32 a, i32 b) { return static_cast<i32>(static_cast<u32>(a) * static_cast<u32>(b)); }
inline i32 WrapNeg(i32 a) { return static_cast<i32>(0u - static_cast<u32>(a)); }
inline i32 WrapShl(i32 a, int n) { return static_cast<i32>(static_cast<u32>(a) << n); }

// Signed 64-bit product shifted right by 16, low 32 bits kept.
inline i32 FixedMul(i32 a, i32 b) { return static_cast<i32>((static_cast<i64>(a) * b) >> 16); }

// (a << 16) / b as a 64-bit division truncating toward zero; b must not be 0.
i32 FixedDiv(i32 a, i32 b);

extern const u16 ReciprocalSeedTable[8];

// Seed of 1/m (m > 0) to about three bits: the table entry of the three bits
// after the leading one (entry 0 below 8), placed by m's magnitude. Selects
// instead of branches: the vertex and triangle set-up call it per vertex.
inline u32 ReciprocalSeed(u32 m) {
  int n = __builtin_clz(m);
  u32 index = ((m << n) >> 28) & 7;
  index = n <= 28 ? index : 0;
  u32 g = 4u * ReciprocalSeedTable[index];
  u32 up = g << ((n - 16) & 31);
  u32 down = g >> ((16 - n) & 31);
  return n > 16 ? up : down;
}

// 1/x in 16.16 from a table seed and two Newton steps; 0 gives 0x7fffffff.
// Accurate only for |x| >= 8 units.
inline i32 FixedReciprocal(i32 x) {
  if (x == 0) return 0x7fffffff;
  u32 magnitude = x < 0 ? 0u - static_cast<u32>(x) : static_cast<u32>(x);
  i32 a = static_cast<i32>(magnitude);  // -2^31 stays negative, as it always has
  i32 g = static_cast<i32>(ReciprocalSeed(magnitude));
  for (int step = 0; step < 2; ++step) {
    i32 e = WrapSub(0x20000, FixedMul(a, g));
    g = FixedMul(g, e);
  }
  return x < 0 ? WrapNeg(g) : g;
}

// The same seed with both Newton steps kept in 8.24.
[[gnu::always_inline]] inline i32 FixedReciprocalPrecise(i32 x) {
  if (x == 0) return 0x7fffffff;
  u32 magnitude = x < 0 ? 0u - static_cast<u32>(x) : static_cast<u32>(x);
  i32 a = static_cast<i32>(magnitude);
  i32 g = static_cast<i32>(ReciprocalSeed(magnitude));
  for (int step = 0; step < 2; ++step) {
    i32 h = WrapSub(0x2000000, static_cast<i32>((static_cast<i64>(a) * g) >> 8));
    g = static_cast<i32>((static_cast<i64>(g) * h) >> 24);
  }
  return x < 0 ? WrapNeg(g) : g;
}

// q = floor(n / d), r = n - q * d in [0, d) for d > 0, from the unsigned
// quotient of |n| (so n = -2^31 works). The unsigned division is what a
// processor without a divide instruction does by shift-and-subtract. The
// sign fix-up is done with masks: edge slopes come with either sign at
// random, and a branch on it is mispredicted every other edge.
[[gnu::always_inline]] inline i32 FloorDivMod(i32 n, i32 d, i32& q, i32& r) {
  const u32 negative = 0u - (static_cast<u32>(n) >> 31);  // all ones below 0
  const u32 magnitude = (static_cast<u32>(n) ^ negative) - negative;
  const u32 divisor = static_cast<u32>(d);
  const u32 quotient = magnitude / divisor;
  const u32 rest = magnitude - quotient * divisor;
  // Below 0 with a remainder: one further down, the remainder taken from d.
  const u32 borrow = negative & (0u - static_cast<u32>(rest != 0));
  q = static_cast<i32>(((quotient ^ negative) - negative) - (borrow & 1));
  r = static_cast<i32>(rest ^ ((rest ^ (divisor - rest)) & borrow));
  return q;
}

// Sine and cosine of a 16.16 angle in radians, -65534 to 65534.
i32 FixedSin(i32 angle);
i32 FixedCos(i32 angle);
// 1/sqrt(x) for x >= 0; 0 gives 0x7fffffff.
i32 FixedInvSqrt(i32 x);
// sqrt(a) for a >= 0 by six Babylonian steps.
i32 FixedSqrt(i32 a);

// 2*pi and 1/(2*pi) in 16.16, read by the sine and cosine.
extern i32 FixedTwoPi;
extern i32 FixedInvTwoPi;
void InitFixedTrigConstants();

extern const u16 InvSqrtSeedTable[8];
extern const u16 SineQuarterTable[1024];

}  // namespace swr
