// Lines of every shader variant: an exact DDA in whole pixels. The longer
// axis moves one pixel per step; the other axis, depth and every varying
// move by a floor-divided step with a carried remainder, so each reaches the
// end vertex's value at the last pixel. Included by the variant table only.
#pragma once

#include "swr/fragment.h"
#include "swr/unroll.h"

namespace swr {

namespace line_detail {

// One quantity stepped k/L of its delta at a time, exactly.
struct DdaQuantity {
  i32 value = 0;
  i32 q = 0;  // floor(delta / L)
  i32 r = 0;  // remainder in [0, L)
  i32 error = 0;

  void Start(i32 start, i32 delta, i32 length) {
    value = start;
    FloorDivMod(delta, length, q, r);
  }
  // Jumps n steps at once, exactly where n single steps would land:
  // value + n q + floor(n r / L), error n r mod L.
  void Skip(i32 n, i32 length) {
    u64 carried = static_cast<u64>(static_cast<u32>(n)) * static_cast<u32>(r);
    u64 whole = carried / static_cast<u32>(length);
    value = WrapAdd(value, WrapAdd(WrapMul(n, q), static_cast<i32>(whole)));
    error = static_cast<i32>(carried - whole * static_cast<u32>(length));
  }
  // Returns whether the remainder carried.
  bool Step(i32 length) {
    error += r;
    bool carry = error >= length;
    if (carry) error -= length;
    value = WrapAdd(value, carry ? WrapAdd(q, 1) : q);
    return carry;
  }
};

}  // namespace line_detail

template <class V>
void RasterizerTemplateShaderBase::RasterizeLine(const RasterVertex* a, const RasterVertex* b) {
  using line_detail::DdaQuantity;
  i32 xa = a->x >> 4;
  i32 ya = a->y >> 4;
  i32 dx = (b->x >> 4) - xa;
  i32 dy = (b->y >> 4) - ya;
  if (dx == 0 && dy == 0) return;
  PixelBounds bounds;
  if (!PrimitiveBounds<V>(bounds)) return;
  i32 adx = dx < 0 ? -dx : dx;
  i32 ady = dy < 0 ? -dy : dy;
  bool xMajor = adx > ady;
  i32 length = xMajor ? adx : ady;
  i32 majorStep = (xMajor ? dx : dy) > 0 ? 1 : -1;

  // Only the steps whose major coordinate lies inside the bounds can draw:
  // steps first..last of 1..length. The rest are jumped or never walked, so
  // a segment reaching far outside costs no more than its visible part.
  i32 majorStart = xMajor ? xa : ya;
  i32 lo = xMajor ? bounds.x0 : bounds.y0;
  i32 hi = (xMajor ? bounds.x1 : bounds.y1) - 1;
  i32 first = majorStep > 0 ? lo - majorStart : majorStart - hi;
  i32 last = majorStep > 0 ? hi - majorStart : majorStart - lo;
  if (first < 1) first = 1;
  if (last > length) last = length;
  if (first > last) return;

  DdaQuantity minor;
  minor.Start(0, xMajor ? dy : dx, length);
  DdaQuantity z;
  if constexpr (V::kDepth) z.Start(a->z, WrapSub(b->z, a->z), length);
  DdaQuantity var[V::kSlots];
  StaticFor<V::kCount>([&](int j) { var[j].Start(a->varying[j], WrapSub(b->varying[j], a->varying[j]), length); });
  i32 skipped = first - 1;
  if (skipped > 0) {
    minor.Skip(skipped, length);
    if constexpr (V::kDepth) z.Skip(skipped, length);
    StaticFor<V::kCount>([&](int j) { var[j].Skip(skipped, length); });
  }

  FragmentTarget target(*gl);
  i32 x = xMajor ? xa + majorStep * skipped : xa;
  i32 y = xMajor ? ya : ya + majorStep * skipped;
  i32 values[V::kSlots] = {};
  for (i32 k = first; k <= last; ++k) {
    minor.Step(length);
    if (xMajor) {
      x += majorStep;
      y = ya + minor.value;
    } else {
      y += majorStep;
      x = xa + minor.value;
    }
    if constexpr (V::kDepth) z.Step(length);
    StaticFor<V::kCount>([&](int j) {
      var[j].Step(length);
      values[j] = var[j].value;
    });
    if (!RowDrawn(y) || x < bounds.x0 || x >= bounds.x1 || y < bounds.y0 || y >= bounds.y1) continue;
    ShadeFragment<V>(target, PixelIndex(target, x, y), z.value, values);
  }
}

}  // namespace swr
