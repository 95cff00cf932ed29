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

  DdaQuantity minor;
  minor.Start(0, xMajor ? dy : dx, length);
  DdaQuantity z;
  if constexpr (V::kDepth) z.Start(a->z, WrapSub(b->z, a->z), length);
  DdaQuantity var[V::kSlots];
  StaticFor<V::kCount>([&](int j) { var[j].Start(a->varying[j], WrapSub(b->varying[j], a->varying[j]), length); });

  FragmentTarget target(*gl);
  i32 x = xa;
  i32 y = ya;
  i32 values[V::kSlots] = {};
  for (i32 k = 0; k < length; ++k) {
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
