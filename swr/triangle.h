// Triangles of every shader variant: set-up, the exact edge walk over both
// halves, and the two row fills (the affine span, the handheld's road, and the
// perspective-correct span in 16-pixel sub-spans). Included by the variant
// table only, where each variant's instances are made.
#pragma once

#include <type_traits>

#include "swr/fragment.h"
#include "swr/triangle_setup.h"
#include "swr/unroll.h"

namespace swr {

namespace triangle_detail {

// Slots a variant carries on a path.
template <class V, bool Perspective>
struct Carried {
  static constexpr bool kInvW = Perspective && V::kCount > 0;
  static constexpr bool kZ = V::kDepth;
  static constexpr int kVaryings = V::kCount;
};

// The quantities of one corner: 1/w, z and the varyings (over w when perspective).
template <class V, bool Perspective>
void CornerQuantities(const RasterVertex& v, i32 q[kQuantitySlots]) {
  using C = Carried<V, Perspective>;
  i32 invW = 0;
  if constexpr (C::kInvW) {
    invW = FixedReciprocal(v.w);
    q[kInvWSlot] = invW;
  }
  if constexpr (C::kZ) q[kZSlot] = v.z;
  StaticFor<C::kVaryings>([&](int j) SWR_INLINE {
    q[kVaryingSlot + j] = Perspective ? FixedMul(v.varying[j], invW) : v.varying[j];
  });
}

template <class V, bool Perspective, class Fn>
inline void ForEachSlot(Fn fn) {
  using C = Carried<V, Perspective>;
  if constexpr (C::kInvW) fn(kInvWSlot);
  if constexpr (C::kZ) fn(kZSlot);
  StaticFor<C::kVaryings>([&](int j) SWR_INLINE { fn(kVaryingSlot + j); });
}

}  // namespace triangle_detail

// Kept out of line: inlined into the edge walk, its registers spill and
// reload around every row, which costs small triangles more than a call.
template <class V>
[[gnu::noinline]] void RasterizerSubdivAffine::RasterizeAffineSpan(const EdgeStepper& left, const EdgeStepper& right,
                                                                   i32 x0, i32 x1, const FragmentTarget& target) {
  const PlaneGradients& g = *left.gradients;
  i32 xe = right.x < x1 ? right.x : x1;
  i32 xs = left.x;
  i32 z = 0;
  i32 var[V::kSlots] = {};
  if constexpr (V::kDepth) z = left.value[kZSlot];
  StaticFor<V::kCount>([&](int j) SWR_INLINE { var[j] = left.value[kVaryingSlot + j]; });
  if (x0 > xs) {
    i32 d = x0 - xs;
    if constexpr (V::kDepth) z = WrapAdd(z, WrapMul(g.dx[kZSlot], d));
    StaticFor<V::kCount>([&](int j) SWR_INLINE { var[j] = WrapAdd(var[j], WrapMul(g.dx[kVaryingSlot + j], d)); });
    xs = x0;
  }
  if (xs >= xe) return;
  i32 dz = V::kDepth ? g.dx[kZSlot] : 0;
  i32 dvar[V::kSlots] = {};
  StaticFor<V::kCount>([&](int j) SWR_INLINE { dvar[j] = g.dx[kVaryingSlot + j]; });
  const u32 p = PixelIndex(target, xs, left.row);
  const i32 n = xe - xs;
  auto fill = [&](auto hold) {
    u32 q = p;
    for (i32 k = n; k > 0; --k, ++q) {
      ShadeFragment<V, decltype(hold)::value>(target, q, z, var);
      if constexpr (V::kDepth) z = WrapAdd(z, dz);
      StaticFor<V::kCount>([&](int j) SWR_INLINE { var[j] = WrapAdd(var[j], dvar[j]); });
    }
  };
  // Colours move linearly along the row: when both ends lie in [0, 1.0]
  // every pixel does, and the row needs no holding per pixel.
  // Textured rows shorter than six pixels hold every pixel: beside the
  // texel fetch the hold is cheap and the test would cost more than it saves.
  if constexpr (V::kColor) {
    constexpr i32 kShortRow = V::kTexture ? 6 : 0;
    auto inRange = [&](int j) {
      u64 last = static_cast<u64>(i64{var[j]} + i64{dvar[j]} * (n - 1));
      return static_cast<u32>(var[j]) <= static_cast<u32>(kFixedOne) && last <= static_cast<u64>(kFixedOne);
    };
    if (n >= kShortRow && inRange(V::kR) && inRange(V::kG) && inRange(V::kB)) {
      fill(std::false_type{});
      return;
    }
  }
  fill(std::true_type{});
}

namespace triangle_detail {

// (a1 - a0) / 16 truncating toward zero.
inline i32 SixteenthTruncated(i32 diff) { return (diff < 0 ? WrapAdd(diff, 15) : diff) >> 4; }

}  // namespace triangle_detail

template <class V>
void RasterizerSubdivAffine::RasterizeSpan(const EdgeStepper& left, const EdgeStepper& right, i32 x0, i32 x1,
                                           const FragmentTarget& target) {
  using namespace triangle_detail;
  const PlaneGradients& g = *left.gradients;
  constexpr bool kInvW = V::kCount > 0;
  i32 end = right.x < x1 ? right.x : x1;
  i32 x = left.x;
  i32 invW = kInvW ? left.value[kInvWSlot] : 0;
  i32 z = V::kDepth ? left.value[kZSlot] : 0;
  i32 overW[V::kSlots] = {};
  StaticFor<V::kCount>([&](int j) SWR_INLINE { overW[j] = left.value[kVaryingSlot + j]; });
  const i32 dInvW = kInvW ? g.dx[kInvWSlot] : 0;
  const i32 dz = V::kDepth ? g.dx[kZSlot] : 0;
  i32 dOverW[V::kSlots] = {};
  StaticFor<V::kCount>([&](int j) SWR_INLINE { dOverW[j] = g.dx[kVaryingSlot + j]; });

  if (x < x0) {
    i32 d = x0 - x;
    invW = WrapAdd(invW, WrapMul(d, dInvW));
    z = WrapAdd(z, WrapMul(d, dz));
    StaticFor<V::kCount>([&](int j) SWR_INLINE { overW[j] = WrapAdd(overW[j], WrapMul(d, dOverW[j])); });
    x = x0;
  }
  i32 var[V::kSlots] = {};
  i32 step[V::kSlots] = {};

  // Full sub-spans: perspective-correct at both ends, linear between.
  const i32 zStep16 = SixteenthTruncated(WrapMul(16, dz));
  while (end - x >= 16) {
    if constexpr (kInvW) {
      i32 wa = FixedReciprocal(invW);
      i32 wb = FixedReciprocal(WrapAdd(invW, WrapMul(16, dInvW)));
      StaticFor<V::kCount>([&](int j) SWR_INLINE {
        var[j] = FixedMul(overW[j], wa);
        i32 a1 = FixedMul(WrapAdd(overW[j], WrapMul(16, dOverW[j])), wb);
        step[j] = SixteenthTruncated(WrapSub(a1, var[j]));
      });
    }
    i32 zRun = z;
    u32 p = PixelIndex(target, x, left.row);
    for (int k = 0; k < 16; ++k, ++p) {
      ShadeFragment<V>(target, p, zRun, var);
      zRun = WrapAdd(zRun, zStep16);
      StaticFor<V::kCount>([&](int j) SWR_INLINE { var[j] = WrapAdd(var[j], step[j]); });
    }
    // Advance from the start values, not the running sums, so no rounding carries.
    invW = WrapAdd(invW, WrapMul(16, dInvW));
    z = WrapAdd(z, WrapMul(16, dz));
    StaticFor<V::kCount>([&](int j) SWR_INLINE { overW[j] = WrapAdd(overW[j], WrapMul(16, dOverW[j])); });
    x += 16;
  }

  // The remainder of fewer than 16 columns, stepped by the reciprocal of its length.
  i32 n = end - x;
  if (n <= 0) return;
  i32 r = FixedReciprocal(n << 16);
  i32 zStep = FixedMul(WrapMul(n, dz), r);
  if constexpr (kInvW) {
    i32 wa = FixedReciprocal(invW);
    i32 wb = FixedReciprocal(WrapAdd(invW, WrapMul(n, dInvW)));
    StaticFor<V::kCount>([&](int j) SWR_INLINE {
      var[j] = FixedMul(overW[j], wa);
      i32 a1 = FixedMul(WrapAdd(overW[j], WrapMul(n, dOverW[j])), wb);
      step[j] = FixedMul(WrapSub(a1, var[j]), r);
    });
  }
  u32 p = PixelIndex(target, x, left.row);
  for (; n > 0; --n, ++p) {
    ShadeFragment<V>(target, p, z, var);
    z = WrapAdd(z, zStep);
    StaticFor<V::kCount>([&](int j) SWR_INLINE { var[j] = WrapAdd(var[j], step[j]); });
  }
}

template <class V, bool Perspective>
void RasterizerSubdivAffine::WalkTriangle(const RasterVertex& a, const RasterVertex& b, const RasterVertex& c,
                                          i32 r, const PixelBounds& bounds) {
  using namespace triangle_detail;
  SortedTriangle sorted = SortByY(a, b, c);

  // Plane gradients, from the corners in the received order.
  PlaneGradients g;
  // Only the carried slots are written and read.
  i32 qa[kQuantitySlots];
  i32 qb[kQuantitySlots];
  i32 qc[kQuantitySlots];
  CornerQuantities<V, Perspective>(a, qa);
  CornerQuantities<V, Perspective>(b, qb);
  CornerQuantities<V, Perspective>(c, qc);
  GradientBasis basis(a, b, c, r);
  ForEachSlot<V, Perspective>([&](int k) SWR_INLINE { PlaneGradient(basis, qa[k], qb[k], qc[k], g.dx[k], g.dy[k]); });

  // Quantities of the two upper corners of the edges.
  const i32* corners[3] = {qa, qb, qc};
  const i32* qTop = corners[sorted.topCorner];
  const i32* qMiddle = corners[sorted.middleCorner];

  EdgeStepper upper;
  EdgeStepper longEdge;
  EdgeStepper lower;
  upper.gradients = longEdge.gradients = lower.gradients = &g;
  bool upperRows = SetupEdgePosition(upper, *sorted.top, *sorted.middle);
  bool longRows = SetupEdgePosition(longEdge, *sorted.top, *sorted.bottom);
  bool lowerRows = SetupEdgePosition(lower, *sorted.middle, *sorted.bottom);
  if (!longRows) return;
  // Only left edges carry quantities: the spans read nothing else of the right one.
  if (sorted.middleLeft) {
    if (upperRows) {
      ForEachSlot<V, Perspective>([&](int k) SWR_INLINE { SetupEdgeQuantity(upper, *sorted.top, g, k, qTop[k]); });
    }
    if (lowerRows) {
      ForEachSlot<V, Perspective>(
          [&](int k) SWR_INLINE { SetupEdgeQuantity(lower, *sorted.middle, g, k, qMiddle[k]); });
    }
  } else {
    ForEachSlot<V, Perspective>([&](int k) SWR_INLINE { SetupEdgeQuantity(longEdge, *sorted.top, g, k, qTop[k]); });
  }

  const FragmentTarget target(*gl);
  auto walkHalf = [&](EdgeStepper& left, EdgeStepper& right, i32 rows) {
    for (; rows > 0; --rows) {
      i32 row = left.row;
      if (RowDrawn(row) && row >= bounds.y0 && row < bounds.y1) {
        if constexpr (Perspective) {
          RasterizeSpan<V>(left, right, bounds.x0, bounds.x1, target);
        } else {
          RasterizeAffineSpan<V>(left, right, bounds.x0, bounds.x1, target);
        }
      }
      const i32* step = left.step[StepEdgePosition(left) ? 1 : 0];
      ForEachSlot<V, Perspective>([&](int k) SWR_INLINE { left.value[k] = WrapAdd(left.value[k], step[k]); });
      StepEdgePosition(right);
    }
  };
  if (sorted.middleLeft) {
    if (upperRows) walkHalf(upper, longEdge, upper.rowsLeft);
    if (lowerRows) walkHalf(lower, longEdge, lower.rowsLeft);
  } else {
    if (upperRows) walkHalf(longEdge, upper, upper.rowsLeft);
    if (lowerRows) walkHalf(longEdge, lower, lower.rowsLeft);
  }
}

template <class V>
void RasterizerSubdivAffine::RasterizeTriangle(const RasterVertex* a, const RasterVertex* b,
                                               const RasterVertex* c) {
  PixelBounds bounds;
  if (!PrimitiveBounds<V>(bounds)) return;
  if (!InSetupRange(*a) || !InSetupRange(*b) || !InSetupRange(*c)) return;
  i32 minX = a->x < b->x ? a->x : b->x;
  minX = minX < c->x ? minX : c->x;
  i32 minY = a->y < b->y ? a->y : b->y;
  minY = minY < c->y ? minY : c->y;
  i32 maxX = a->x > b->x ? a->x : b->x;
  maxX = maxX > c->x ? maxX : c->x;
  i32 maxY = a->y > b->y ? a->y : b->y;
  maxY = maxY > c->y ? maxY : c->y;
  if ((minX >> 4) >= bounds.x1 || (minY >> 4) >= bounds.y1 || (maxX >> 4) < bounds.x0 ||
      (maxY >> 4) < bounds.y0) {
    return;
  }
  i32 area = DoubledArea(*a, *b, *c);
  if (area <= 15) return;
  i32 r = FixedReciprocalPrecise(area);
  if (perspectiveCorrect != 0 && area >= minPerspectiveArea) {
    WalkTriangle<V, true>(*a, *b, *c, r, bounds);
  } else {
    WalkTriangle<V, false>(*a, *b, *c, r, bounds);
  }
}

}  // namespace swr
