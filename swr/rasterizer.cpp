// Clip rectangle and primitive dispatch of the rasterizer object. A primitive
// that arrives while no variant is selected is dropped.
#include "swr/rasterizer.h"

namespace swr {

void RasterizerTemplateShaderBase::SetClipRect(i32 x, i32 y, i32 width, i32 height) {
  clipX0 = x > 0 ? x : 0;
  clipY0 = y > 0 ? y : 0;
  i32 right = WrapAdd(x, width);
  i32 bottom = WrapAdd(y, height);
  clipX1 = right > 0 ? right : 0;
  clipY1 = bottom > 0 ? bottom : 0;
}

void RasterizerTemplateShaderBase::DrawSegment(const RasterVertex* a, const RasterVertex* b) {
  if (lineFn != nullptr) (this->*lineFn)(a, b);
}

void RasterizerTemplateShaderBase::DrawPoint(const RasterVertex* v) {
  if (pointFn != nullptr) (this->*pointFn)(v);
}

void RasterizerSubdivAffine::DrawTriangle(const RasterVertex* a, const RasterVertex* b,
                                          const RasterVertex* c) {
  if (triangleFn != nullptr) (this->*triangleFn)(a, b, c);
}

}  // namespace swr
