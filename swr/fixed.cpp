// Fixed-point kernels: reciprocals, floor division, sine, cosine and roots.
// The recipes are bit-exact contracts; the rest of the rasterizer is built
// against their exact results, inaccuracies included.
#include "swr/fixed.h"

#include <cassert>

namespace swr {

const u16 ReciprocalSeedTable[8] = {32768, 29127, 26214, 23831, 21845, 20164, 18724, 17476};
const u16 InvSqrtSeedTable[8] = {46340, 43690, 41448, 39519, 37837, 36352, 35030, 33842};

i32 FixedTwoPi = 411774;
i32 FixedInvTwoPi = 10430;

void InitFixedTrigConstants() {
  FixedTwoPi = 411774;
  FixedInvTwoPi = 10430;
}

namespace {

int LeadingZeros(u32 a) { return a == 0 ? 32 : __builtin_clz(a); }

// The three bits after the leading one; 0 below 8.
int SeedIndex(u32 a, int n) { return n <= 28 ? static_cast<int>((a >> (28 - n)) & 7) : 0; }

}  // namespace

i32 FixedDiv(i32 a, i32 b) {
  assert(b != 0);
  return static_cast<i32>(static_cast<i64>(a) * 65536 / b);
}

namespace {

// r is the angle in 4096 steps per turn; bits above 0x800 do not matter.
i32 QuarterWaveLookup(i32 r) {
  int q = r & 0x3ff;
  int index = (r & 0x400) ? 1023 - q : q;
  i32 v = SineQuarterTable[index];
  return (r & 0x800) ? -v : v;
}

i32 AngleInTurns(i32 angle) {
  while (angle < 0) angle = WrapAdd(angle, FixedTwoPi);
  return FixedMul(angle, FixedInvTwoPi);
}

}  // namespace

i32 FixedSin(i32 angle) { return QuarterWaveLookup(AngleInTurns(angle) >> 4); }

i32 FixedCos(i32 angle) { return QuarterWaveLookup(WrapAdd(AngleInTurns(angle), 0x4000) >> 4); }

i32 FixedInvSqrt(i32 x) {
  if (x == 0) return 0x7fffffff;
  if (x == 0x10000) return 0x10000;
  u32 a = static_cast<u32>(x);
  int n = LeadingZeros(a);
  i32 s = 2 * InvSqrtSeedTable[SeedIndex(a, n)];
  int e = n - 16;
  i32 g = e > 0 ? WrapShl(s, (e >> 1) + (e & 1)) : s >> ((-e) >> 1);
  if (e & 1) g = FixedMul(g, 46340);
  for (int step = 0; step < 3; ++step) {
    i32 t = FixedMul(g, x);
    t = FixedMul(g, t);
    g = FixedMul(g >> 1, WrapSub(0x30000, t));
  }
  return g;
}

i32 FixedSqrt(i32 a) {
  i32 x = WrapAdd(a, 0x10000) >> 1;
  for (int step = 0; step < 6; ++step) {
    i32 q = (x >= -(1 << 24) && x < (1 << 24)) ? FixedMul(a, FixedReciprocal(x))
                                               : FixedMul(a >> 8, FixedReciprocal(x >> 8));
    x = WrapAdd(q, x) >> 1;
  }
  return x;
}

}  // namespace swr
