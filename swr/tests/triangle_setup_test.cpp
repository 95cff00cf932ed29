// Triangle set-up arithmetic against the worked numbers: doubled area, its
// reciprocal, the sort table, plane gradients and the exact edge stepping.
#include "swr/triangle_setup.h"

#include <gtest/gtest.h>

#include "swr/tests/raster_harness.h"

namespace swr {
namespace {

RasterVertex At(i32 x, i32 y) { return WindowVertex(x, y, 0); }

TEST(SwrTriangleSetup, WorkedExample) {
  RasterVertex a = At(160, 160), b = At(480, 640), c = At(800, 192);
  i32 area = DoubledArea(a, b, c);
  EXPECT_EQ(area, 296960);
  i32 r = FixedReciprocalPrecise(area);
  EXPECT_EQ(r, 14463);
  SortedTriangle sorted = SortByY(a, b, c);
  EXPECT_EQ(sorted.top, &a);
  EXPECT_EQ(sorted.middle, &c);
  EXPECT_EQ(sorted.bottom, &b);
  EXPECT_FALSE(sorted.middleLeft);

  GradientBasis basis(a, b, c, r);
  i32 dx = 0, dy = 0;
  PlaneGradient(basis, 0x20000000, 0x30000000, 0x40000000, dx, dy);  // z
  EXPECT_EQ(dx, 13421664);
  EXPECT_EQ(dy, 0);
  i32 wa = FixedReciprocal(kOne), wb = FixedReciprocal(2 * kOne), wc = FixedReciprocal(3 * kOne);
  PlaneGradient(basis, wa, wb, wc, dx, dy);  // 1/w
  EXPECT_EQ(dx, -1074);
  EXPECT_EQ(dy, -377);
  PlaneGradient(basis, FixedMul(kOne, wa), FixedMul(7 * kOne, wb), FixedMul(13 * kOne, wc), dx, dy);
  EXPECT_EQ(dx, 5367);  // a varying of 1, 7, 13 over w
  EXPECT_EQ(dy, 1883);
  PlaneGradient(basis, kOne, 7 * kOne, 13 * kOne, dx, dy);  // the same varying, affine
  EXPECT_EQ(dx, 19660);
  EXPECT_EQ(dy, 0);
}

TEST(SwrTriangleSetup, OnePixelArea) {
  RasterVertex a = At(800, 800), b = At(800, 801), c = At(816, 800);
  EXPECT_EQ(DoubledArea(a, b, c), 16);
  EXPECT_EQ(FixedReciprocalPrecise(16), 268435456);
  EXPECT_EQ(DoubledArea(a, c, b), -16);
  c.x = 815;
  EXPECT_EQ(DoubledArea(a, b, c), 15);
}

// The sort as a tree of strict compares, the form the table must reproduce.
SortedTriangle SortByYTree(const RasterVertex& a, const RasterVertex& b, const RasterVertex& c) {
  auto at = [](const RasterVertex* t, const RasterVertex* m, const RasterVertex* b, bool left) {
    SortedTriangle s;
    s.top = t;
    s.middle = m;
    s.bottom = b;
    s.middleLeft = left;
    return s;
  };
  if (a.y < b.y) {
    if (a.y < c.y) return b.y < c.y ? at(&a, &b, &c, true) : at(&a, &c, &b, false);
    return at(&c, &a, &b, true);
  }
  if (b.y < c.y) return a.y < c.y ? at(&b, &a, &c, false) : at(&b, &c, &a, true);
  return at(&c, &b, &a, false);
}

TEST(SwrTriangleSetup, SortMatchesTheCompareTreeWithEveryTie) {
  for (i32 ya = 0; ya < 3; ++ya) {
    for (i32 yb = 0; yb < 3; ++yb) {
      for (i32 yc = 0; yc < 3; ++yc) {
        RasterVertex v[3] = {At(0, ya), At(0, yb), At(0, yc)};
        SortedTriangle table = SortByY(v[0], v[1], v[2]);
        SortedTriangle tree = SortByYTree(v[0], v[1], v[2]);
        EXPECT_EQ(table.top, tree.top) << ya << yb << yc;
        EXPECT_EQ(table.middle, tree.middle) << ya << yb << yc;
        EXPECT_EQ(table.bottom, tree.bottom) << ya << yb << yc;
        EXPECT_EQ(table.middleLeft, tree.middleLeft) << ya << yb << yc;
        EXPECT_EQ(&v[table.topCorner], table.top) << ya << yb << yc;
        EXPECT_EQ(&v[table.middleCorner], table.middle) << ya << yb << yc;
      }
    }
  }
}

TEST(SwrTriangleSetup, SortTable) {
  struct Row {
    i32 ya, yb, yc;
    int top, middle, bottom;  // 0 = a, 1 = b, 2 = c
    bool middleLeft;
  };
  const Row rows[] = {
      {1, 2, 3, 0, 1, 2, true},  {1, 3, 2, 0, 2, 1, false}, {2, 3, 1, 2, 0, 1, true},
      {2, 1, 3, 1, 0, 2, false}, {3, 1, 2, 1, 2, 0, true},  {3, 2, 1, 2, 1, 0, false},
      {1, 1, 2, 1, 0, 2, false},  // ya = yb < yc
      {2, 1, 2, 1, 2, 0, true},   // ya = yc > yb
  };
  for (const Row& row : rows) {
    RasterVertex v[3] = {At(0, row.ya), At(0, row.yb), At(0, row.yc)};
    SortedTriangle sorted = SortByY(v[0], v[1], v[2]);
    EXPECT_EQ(sorted.top, &v[row.top]) << row.ya << row.yb << row.yc;
    EXPECT_EQ(sorted.middle, &v[row.middle]) << row.ya << row.yb << row.yc;
    EXPECT_EQ(sorted.bottom, &v[row.bottom]) << row.ya << row.yb << row.yc;
    EXPECT_EQ(sorted.middleLeft, row.middleLeft) << row.ya << row.yb << row.yc;
  }
}

TEST(SwrTriangleSetup, EdgeMovingLeft) {
  EdgeStepper edge;
  ASSERT_TRUE(SetupEdgePosition(edge, At(160, 0), At(144, 48)));
  EXPECT_EQ(edge.xStep, -1);
  EXPECT_EQ(edge.stepRemainder, 512);
  EXPECT_EQ(edge.denominator, 768);
  EXPECT_EQ(edge.rowsLeft, 3);
  // Exact positions 10, 9.67, 9.33 pixels: ceilings 10, 10, 10; then 9 at the end vertex.
  std::vector<i32> xs = {edge.x};
  for (int i = 0; i < 3; ++i) {
    StepEdgePosition(edge);
    xs.push_back(edge.x);
  }
  EXPECT_EQ(xs, (std::vector<i32>{10, 10, 10, 9}));
}

TEST(SwrTriangleSetup, EdgeRowsAndNegativeCoordinates) {
  EdgeStepper edge;
  ASSERT_TRUE(SetupEdgePosition(edge, At(-40, -17), At(-40, 40)));
  EXPECT_EQ(edge.row, -1);  // ceil(-17 / 16)
  EXPECT_EQ(edge.rowsLeft, 4);  // rows -1, 0, 1, 2
  EXPECT_EQ(edge.x, -2);        // ceil(-40 / 16)
  // Both ends in one band of 16: no rows.
  EXPECT_FALSE(SetupEdgePosition(edge, At(0, 17), At(100, 32)));
  // An end exactly on a row does not own it.
  ASSERT_TRUE(SetupEdgePosition(edge, At(0, 16), At(0, 48)));
  EXPECT_EQ(edge.row, 1);
  EXPECT_EQ(edge.rowsLeft, 2);
}

TEST(SwrTriangleSetup, EdgeValuesDoNotWrapBeforeTheShift) {
  // A flat edge whose first row lies 280 pixels right of its start vertex:
  // the gradient times that offset overflows 32 bits as a product, though the
  // value it stands for is only taken mod 2^32.
  PlaneGradients g{};
  g.dx[kZSlot] = 1 << 28;
  g.dy[kZSlot] = 0;
  EdgeStepper edge;
  ASSERT_TRUE(SetupEdgePosition(edge, At(0, 1), At(4800, 17)));
  EXPECT_EQ(edge.x, 282);
  SetupEdgeQuantity(edge, At(0, 1), g, kZSlot, 0);
  i64 exact = (i64{1 << 28} * 16 * edge.x) >> 4;
  EXPECT_EQ(edge.value[kZSlot], static_cast<i32>(static_cast<u32>(exact)));
}

}  // namespace
}  // namespace swr
