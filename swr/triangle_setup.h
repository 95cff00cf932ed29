// The arithmetic of the triangle set-up: doubled area, sort by y, plane
// gradients and the exact edge set-up. Used by every triangle instance.
#pragma once

#include "swr/raster_vertex.h"
#include "swr/triangle_records.h"

namespace swr {

// Window coordinates beyond this (28.4, about 1024 pixels) would overflow the
// 32-bit set-up; clipped and projected vertices never come near it.
constexpr i32 kMaxWindowCoordinate = 1 << 14;

inline bool InSetupRange(const RasterVertex& v) {
  return v.x > -kMaxWindowCoordinate && v.x < kMaxWindowCoordinate && v.y > -kMaxWindowCoordinate &&
         v.y < kMaxWindowCoordinate;
}

// Twice the area in 28.4 units squared; positive for counter-clockwise on
// screen (y down). 32-bit products, exact within the set-up range.
inline i32 DoubledArea(const RasterVertex& a, const RasterVertex& b, const RasterVertex& c) {
  return (c.y - a.y) * (a.x - b.x) - (a.y - b.y) * (c.x - a.x);
}

struct SortedTriangle {
  const RasterVertex* top = nullptr;
  const RasterVertex* middle = nullptr;
  const RasterVertex* bottom = nullptr;
  bool middleLeft = false;  // middle vertex left of the long edge top-bottom
  u8 topCorner = 0;         // which received corner is on top: 0 a, 1 b, 2 c
  u8 middleCorner = 0;
};

namespace sort_detail {

struct SortOrder {
  u8 top, middle, bottom;
  bool middleLeft;
};

// Indexed by (a.y < b.y) * 4 + (a.y < c.y) * 2 + (b.y < c.y); entries 2 and 5
// cannot occur. The orders are those of the strict compares in the tree
// a < b ? (a < c ? (b < c ? abc : acb) : cab) : (b < c ? (a < c ? bac : bca) : cba),
// and the flag is set exactly for the rotations of the received order.
constexpr SortOrder kSortOrders[8] = {
    {2, 1, 0, false}, {1, 2, 0, true}, {2, 1, 0, false}, {1, 0, 2, false},
    {2, 0, 1, true},  {2, 0, 1, true}, {0, 2, 1, false}, {0, 1, 2, true},
};

}  // namespace sort_detail

// Sorted by y with strict compares, by table rather than branches: the
// orientation of small triangles is as good as random, and a branch on it
// is mispredicted about every other time.
inline SortedTriangle SortByY(const RasterVertex& a, const RasterVertex& b, const RasterVertex& c) {
  const RasterVertex* corners[3] = {&a, &b, &c};
  int key = (a.y < b.y) * 4 + (a.y < c.y) * 2 + (b.y < c.y);
  const sort_detail::SortOrder& order = sort_detail::kSortOrders[key];
  return {corners[order.top], corners[order.middle], corners[order.bottom], order.middleLeft, order.top,
          order.middle};
}

// Geometry shared by the gradients of all quantities of one triangle.
struct GradientBasis {
  i64 ayb = 0;  // a.y - b.y
  i64 cya = 0;  // c.y - a.y
  i64 cxa = 0;  // c.x - a.x
  i64 axb = 0;  // a.x - b.x
  i64 negR = 0; // -R, R ~ 2^32 / doubled area

  GradientBasis(const RasterVertex& a, const RasterVertex& b, const RasterVertex& c, i32 r)
      : ayb(a.y - b.y), cya(c.y - a.y), cxa(c.x - a.x), axb(a.x - b.x), negR(WrapNeg(r)) {}
};

// d/dx and d/dy of a quantity with values qa, qb, qc at a, b, c (received order).
[[gnu::always_inline]] inline void PlaneGradient(const GradientBasis& basis, i32 qa, i32 qb, i32 qc, i32& dx, i32& dy) {
  i64 pca = WrapSub(qc, qa);
  i64 pab = WrapSub(qa, qb);
  i64 nx = basis.ayb * pca - pab * basis.cya;
  i64 ny = pab * basis.cxa - pca * basis.axb;
  // The products keep their low 64 bits; the gradient its low 32 bits.
  dx = static_cast<i32>(static_cast<i64>(static_cast<u64>(nx) * static_cast<u64>(basis.negR)) >> 28);
  dy = static_cast<i32>(static_cast<i64>(static_cast<u64>(ny) * static_cast<u64>(basis.negR)) >> 28);
}

// Places an edge from s down to e on its first row: column, exact error and
// row count. Returns false when the edge spans no row.
[[gnu::always_inline]] inline bool SetupEdgePosition(EdgeStepper& edge, const RasterVertex& s, const RasterVertex& e) {
  i32 firstRow = WrapAdd(s.y, 15) >> 4;
  edge.row = firstRow;
  edge.rowsLeft = (WrapAdd(e.y, 15) >> 4) - firstRow;
  if (edge.rowsLeft <= 0) return false;
  i32 dx = e.x - s.x;
  i32 dy = e.y - s.y;
  i32 denominator = 16 * dy;
  edge.denominator = denominator;
  FloorDivMod(s.x * dy + dx * (16 * firstRow - s.y) + denominator - 1, denominator, edge.x, edge.error);
  // An edge of one row is never stepped to a row it draws: its step is not
  // needed, and the division is the dearest part of the set-up.
  if (edge.rowsLeft == 1) {
    edge.xStep = 0;
    edge.stepRemainder = 0;
  } else {
    FloorDivMod(16 * dx, denominator, edge.xStep, edge.stepRemainder);
  }
  return true;
}

// The quantity in slot k at the edge's first pixel, from its value vs at the
// start vertex s, and its step per row. The offset products are formed in 64
// bits: a steep gradient times a long offset must not wrap before the shift.
[[gnu::always_inline]] inline void SetupEdgeQuantity(EdgeStepper& edge, const RasterVertex& s, const PlaneGradients& g,
                                                     int k, i32 vs) {
  i64 ox = i64{16} * edge.x - s.x;
  i64 oy = i64{16} * edge.row - s.y;
  i32 fromX = static_cast<i32>((g.dx[k] * ox) >> 4);
  i32 fromY = static_cast<i32>((g.dy[k] * oy) >> 4);
  edge.value[k] = WrapAdd(WrapAdd(vs, fromX), fromY);
  edge.step[0][k] = WrapAdd(g.dy[k], WrapMul(g.dx[k], edge.xStep));
  edge.step[1][k] = WrapAdd(edge.step[0][k], g.dx[k]);
}

// One row down: x by its step plus the carry of the exact error. The carry
// is as good as random from row to row, so it is added, not branched on.
inline bool StepEdgePosition(EdgeStepper& edge) {
  edge.x += edge.xStep;
  edge.row += 1;
  edge.rowsLeft -= 1;
  edge.error += edge.stepRemainder;
  const bool carry = edge.error >= edge.denominator;
  edge.x += carry;
  edge.error -= edge.denominator & -static_cast<i32>(carry);
  return carry;
}

}  // namespace swr
