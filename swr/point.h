// Points of every shader variant: the one pixel under the vertex, through
// the clip, row-skip and fragment rules. Included by the variant table only.
#pragma once

#include "swr/fragment.h"

namespace swr {

template <class V>
void RasterizerTemplateShaderBase::RasterizePoint(const RasterVertex* v) {
  PixelBounds bounds;
  if (!PrimitiveBounds<V>(bounds)) return;
  i32 x = v->x >> 4;
  i32 y = v->y >> 4;
  if (x < bounds.x0 || x >= bounds.x1 || y < bounds.y0 || y >= bounds.y1 || !RowDrawn(y)) return;
  FragmentTarget target(*gl);
  ShadeFragment<V>(target, PixelIndex(target, x, y), v->z, v->varying);
}

}  // namespace swr
