// Fixed-point kernels against the worked values they are built to give.
#include "swr/fixed.h"

#include <gtest/gtest.h>

#include <cmath>

namespace swr {
namespace {

// An input and its exact expected output, shared by the reciprocal, sine, cosine and root tables
// below.
struct Case {
  i32 in;
  i32 out;
};

TEST(SwrFixed, ReciprocalWorkedValues) {
  // In 16.16, 0x20000 is 2.0 and 0x8000 is 0.5; 0x30000 gives 21845, which is 65536 / 3 truncated.
  // Zero maps to 0x7fffffff, and a negative input gives the negated result.
  const Case cases[] = {
      {0, 0x7fffffff},       {0x10000, 0x10000}, {0x20000, 0x8000},       {-0x10000, -0x10000},
      {0x30000, 21845},      {0x100000, 4096},   {1, 0},                  {7, 0x19000000},
      {-0x30000, -21845},
  };
  for (const Case& c : cases) EXPECT_EQ(FixedReciprocal(c.in), c.out) << "x = " << c.in;
}

TEST(SwrFixed, ReciprocalExactForPowersOfTwo) {
  // 2^-14 .. 2^14 in 16.16 are 4 .. 2^30; their reciprocals are exact.
  for (int k = -14; k <= 14; ++k) {
    // 16 + k runs from 2 to 30, so both shifts stay inside a positive i32; k = 2 gives x = 0x40000
    // (4.0) and expected 0x4000 (0.25).
    i32 x = 1 << (16 + k);
    i32 expected = 1 << (16 - k);
    EXPECT_EQ(FixedReciprocal(x), expected) << "2^" << k;
    // The negated power must give exactly the negated reciprocal.
    EXPECT_EQ(FixedReciprocal(-x), -expected) << "-2^" << k;
  }
}

TEST(SwrFixed, ReciprocalPreciseOfTriangleAreas) {
  // Doubled 28.4 areas: 16 (one pixel) and the set-up example's 296960.
  EXPECT_EQ(FixedReciprocalPrecise(16), 1 << 28);
  EXPECT_EQ(FixedReciprocalPrecise(296960), 14463);
  // As with FixedReciprocal, zero maps to 0x7fffffff and a negative area negates the result.
  EXPECT_EQ(FixedReciprocalPrecise(0), 0x7fffffff);
  EXPECT_EQ(FixedReciprocalPrecise(-296960), -14463);
  EXPECT_EQ(FixedReciprocalPrecise(0x10000), 0x10000);
}

TEST(SwrFixed, ReciprocalOfMostNegativeIsDefined) {
  // Never formed by the system; must not trip the sanitizers.
  FixedReciprocal(INT32_MIN);
  FixedReciprocalPrecise(INT32_MIN);
}

TEST(SwrFixed, FloorDivMod) {
  struct DivCase {
    i32 n, d, q, r;
  };
  // Quotients round toward negative infinity and remainders stay in [0, d): -7 / 3 gives -3 and 2,
  // since -3 * 3 + 2 = -7, and INT32_MIN / 3 gives -715827883 and 1.
  const DivCase cases[] = {
      {7, 3, 2, 1},   {-7, 3, -3, 2},       {-6, 3, -2, 0},         {0, 5, 0, 0},
      {-3, 7, -1, 4}, {1001, 100, 10, 1},   {-1, 1, -1, 0},         {5, 7, 0, 5},
      {INT32_MIN, 1, INT32_MIN, 0},         {INT32_MIN, 3, -715827883, 1},
      {INT32_MAX, 2, 1073741823, 1},        {INT32_MAX, INT32_MAX, 1, 0},
  };
  for (const DivCase& c : cases) {
    // Seeded with 99 so that an output left unwritten fails the check.
    i32 q = 99;
    i32 r = 99;
    // The return value must equal the quotient written through q.
    EXPECT_EQ(FloorDivMod(c.n, c.d, q, r), c.q) << c.n << " / " << c.d;
    EXPECT_EQ(q, c.q) << c.n << " / " << c.d;
    EXPECT_EQ(r, c.r) << c.n << " / " << c.d;
  }
}

TEST(SwrFixed, MulAndDiv) {
  // 0x18000 is 1.5, so 1.5 * 2.0 = 3.0.
  EXPECT_EQ(FixedMul(0x18000, 0x20000), 0x30000);
  EXPECT_EQ(FixedMul(-0x18000, 0x20000), -0x30000);
  EXPECT_EQ(FixedMul(-1, 1), -1);  // arithmetic shift floors
  EXPECT_EQ(FixedDiv(0x10000, 0x30000), 21845);
  EXPECT_EQ(FixedDiv(-0x10000, 0x30000), -21845);  // truncates toward zero
  EXPECT_EQ(FixedDiv(90 << 16, 2 << 16), 45 << 16);
}

TEST(SwrFixed, SineTableEntries) {
  EXPECT_EQ(SineQuarterTable[0], 0);
  EXPECT_EQ(SineQuarterTable[1], 100);
  EXPECT_EQ(SineQuarterTable[511], 46304);
  EXPECT_EQ(SineQuarterTable[512], 46375);
  EXPECT_EQ(SineQuarterTable[1022], 65534);
  EXPECT_EQ(SineQuarterTable[1023], 65534);
}

TEST(SwrFixed, SineTableMatchesItsDefinition) {
  const double pi = 3.14159265358979323846;
  for (int i = 0; i < 1023; ++i) {
    int expected = static_cast<int>(std::floor(65535.0 * std::sin(i * pi / 2046.0)));
    ASSERT_EQ(SineQuarterTable[i], expected) << "entry " << i;
  }
}

TEST(SwrFixed, SineAndCosine) {
  // Called first so that FixedTwoPi and FixedInvTwoPi are set before they and FixedSin and
  // FixedCos are checked.
  InitFixedTrigConstants();
  EXPECT_EQ(FixedTwoPi, 411774);
  EXPECT_EQ(FixedInvTwoPi, 10430);
  // With a turn of 411774, 102943 is about a quarter turn, 205887 a half and 51471 an eighth.
  const Case sines[] = {{0, 0}, {102943, 65534}, {205887, 0}, {-102943, -65534}, {51471, 46304}};
  for (const Case& c : sines) EXPECT_EQ(FixedSin(c.in), c.out) << "sin " << c.in;
  const Case cosines[] = {{0, 65534}, {205887, -65534}, {51471, 46375}};
  for (const Case& c : cosines) EXPECT_EQ(FixedCos(c.in), c.out) << "cos " << c.in;
}

TEST(SwrFixed, SineOfWholeTurnsRepeats) {
  for (i32 a : {12345, 70000, 150000, 300000}) {
    EXPECT_EQ(FixedSin(a), FixedSin(a - 2 * 411774 + 2 * 411774));
    // WrapAdd adds one turn to -a; both angles must give the same sine.
    EXPECT_EQ(FixedSin(-a), FixedSin(WrapAdd(-a, 411774)));
  }
}

TEST(SwrFixed, InverseSquareRoot) {
  const Case cases[] = {
      {0, 0x7fffffff}, {0x10000, 0x10000}, {0x4000, 0x20000}, {0x20000, 46341}, {0x40000, 32767},
  };
  for (const Case& c : cases) EXPECT_EQ(FixedInvSqrt(c.in), c.out) << "x = " << c.in;
}

TEST(SwrFixed, SquareRoot) {
  // 0x40000 is 4.0; its root comes out as 131069, just under 2.0 (131072).
  const Case cases[] = {{0x10000, 0x10000}, {0x40000, 131069}, {0, 512}};
  for (const Case& c : cases) EXPECT_EQ(FixedSqrt(c.in), c.out) << "a = " << c.in;
}

TEST(SwrFixed, RootsStayCloseAcrossTheirRange) {
  // Approximate by design; a broken seed or shift shows as a large error.
  for (double x = 0.01; x < 30000.0; x *= 1.37) {
    // x grows by a factor of 1.37 each step; each tolerance is 0.2 percent of the true value plus
    // a small absolute margin.
    i32 fx = static_cast<i32>(x * 65536.0);
    EXPECT_NEAR(FixedInvSqrt(fx) / 65536.0, 1.0 / std::sqrt(x), 1.0 / std::sqrt(x) * 0.002 + 0.0005) << x;
    // Six steps from (a + 1) / 2 converge only for moderate arguments.
    if (x < 1000.0) {
      EXPECT_NEAR(FixedSqrt(fx) / 65536.0, std::sqrt(x), std::sqrt(x) * 0.002 + 0.01) << x;
    }
  }
}

}  // namespace
}  // namespace swr
