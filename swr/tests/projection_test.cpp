// Projection builders: worked matrices, identity fallbacks for degenerate
// bounds, and depth ranges whose near-far product exceeds 16.16.
#include "swr/projection.h"

#include <gtest/gtest.h>

namespace swr {
namespace {

constexpr i32 kOne = 0x10000;

// The matrix is read in row-major order, so the diagonal sits at indices 0, 5, 10 and 15, which
// are exactly the i with i % 5 == 0.
void ExpectIdentity(const i32 m[16]) {
  for (int i = 0; i < 16; ++i) EXPECT_EQ(m[i], i % 5 == 0 ? kOne : 0) << "element " << i;
}

TEST(SwrProjection, PerspectiveNinetyDegrees) {
  i32 m[16];
  BuildPerspectiveMatrix(m, 90 * kOne, kOne, kOne, 100 * kOne);
  // With near 1 and far 100, m[10] is -(f+n)/(f-n) = -101/99 and m[11] is -2fn/(f-n) = -200/99.
  // m[0] and m[5] are about cot(45°) = 1, each within the builder's fixed-point rounding.
  const i32 expected[16] = {65636, 0, 0, 0, 0, 65636, 0, 0, 0, 0, -66859, -132395, 0, 0, -kOne, 0};
  for (int i = 0; i < 16; ++i) EXPECT_EQ(m[i], expected[i]) << "element " << i;
  EXPECT_NEAR(m[0] / 65536.0, 1.0, 0.01);
  EXPECT_NEAR(m[10] / 65536.0, -1.0202, 0.0001);
  EXPECT_NEAR(m[11] / 65536.0, -2.0202, 0.0001);
}

TEST(SwrProjection, PerspectiveFallsBackToIdentity) {
  i32 m[16];
  // Each call makes one divisor zero: the depth range, the sine of half the angle, or the aspect.
  BuildPerspectiveMatrix(m, 90 * kOne, kOne, 5 * kOne, 5 * kOne);  // near = far
  ExpectIdentity(m);
  BuildPerspectiveMatrix(m, 0, kOne, kOne, 100 * kOne);  // sine 0
  ExpectIdentity(m);
  BuildPerspectiveMatrix(m, 90 * kOne, 0, kOne, 100 * kOne);  // aspect 0
  ExpectIdentity(m);
}

TEST(SwrProjection, FarRangeDoesNotWrap) {
  // 2 * near * far = 40000 does not fit in 16.16; the depth row must still
  // map near to -1 and far to +1.
  i32 m[16];
  // 87381 is about 4/3 in 16.16. Here m[10] = -2010/1990 ≈ -1.01005, which is -66194 after
  // scaling.
  BuildPerspectiveMatrix(m, 60 * kOne, 87381, 10 * kOne, 2000 * kOne);
  EXPECT_EQ(m[11], -1317306);  // -2 * 10 * 2000 / 1990
  EXPECT_EQ(m[10], -66194);
  // The depth row does not depend on the side bounds, so the frustum gives the same two values.
  BuildFrustumMatrix(m, -kOne, kOne, -kOne, kOne, 10 * kOne, 2000 * kOne);
  EXPECT_EQ(m[11], -1317306);
  EXPECT_EQ(m[10], -66194);
}

TEST(SwrProjection, Ortho) {
  i32 m[16];
  BuildOrthoMatrix(m, -kOne, kOne, -kOne, kOne, -kOne, kOne);
  const i32 expected[16] = {kOne, 0, 0, 0, 0, kOne, 0, 0, 0, 0, -kOne, 0, 0, 0, 0, kOne};
  for (int i = 0; i < 16; ++i) EXPECT_EQ(m[i], expected[i]) << "element " << i;

  // The 2D view: (0, 320, 240, 0, -1, 1) maps x 0..320 to -1..1 and flips y.
  BuildOrthoMatrix(m, 0, 320 * kOne, 240 * kOne, 0, -kOne, kOne);
  // Bottom 240 and top 0 make 2/(t-b) negative, which flips y. The offsets -(r+l)/(r-l) and
  // -(t+b)/(t-b) come to -1 and +1.
  EXPECT_EQ(m[0], FixedDiv(2 * kOne, 320 * kOne));
  EXPECT_EQ(m[3], -kOne);
  EXPECT_EQ(m[5], FixedDiv(2 * kOne, -240 * kOne));
  EXPECT_EQ(m[7], kOne);
  EXPECT_EQ(m[15], kOne);
}

TEST(SwrProjection, Frustum) {
  i32 m[16];
  BuildFrustumMatrix(m, -kOne, kOne, -kOne, kOne, kOne, 3 * kOne);
  // With near 1 and far 3: m[10] = -(3+1)/2 = -2 and m[11] = -2*3*1/2 = -3.
  const i32 expected[16] = {kOne, 0, 0, 0, 0, kOne, 0, 0, 0, 0, -2 * kOne, -3 * kOne, 0, 0, -kOne, 0};
  for (int i = 0; i < 16; ++i) EXPECT_EQ(m[i], expected[i]) << "element " << i;
  BuildFrustumMatrix(m, -kOne, 3 * kOne, 0, kOne, kOne, 3 * kOne);  // off-centre
  // (r+l)/(r-l) = 2/4 and (t+b)/(t-b) = 1/1.
  EXPECT_EQ(m[2], kOne / 2);
  EXPECT_EQ(m[6], kOne);
}

TEST(SwrProjection, EqualBoundsGiveIdentity) {
  i32 m[16];
  // Each row makes one pair equal: left and right, then bottom and top, then near and far.
  const i32 bounds[3][6] = {
      {kOne, kOne, -kOne, kOne, kOne, 2 * kOne},
      {-kOne, kOne, kOne, kOne, kOne, 2 * kOne},
      {-kOne, kOne, -kOne, kOne, kOne, kOne},
  };
  for (const auto& b : bounds) {
    BuildOrthoMatrix(m, b[0], b[1], b[2], b[3], b[4], b[5]);
    ExpectIdentity(m);
    BuildFrustumMatrix(m, b[0], b[1], b[2], b[3], b[4], b[5]);
    ExpectIdentity(m);
  }
}

}  // namespace
}  // namespace swr
