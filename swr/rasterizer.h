// The rasterizer object and its interface: clip rectangle, row skip, the
// selected shader variant's member-function pointers, and dispatch of
// triangles, segments and points to them. One RasterizerSubdivAffine serves
// the whole program; the vertex stage sees it as an IRasterizer.
#pragma once

#include "swr/raster_vertex.h"
#include "swr/soft_gl_data.h"
#include "swr/triangle_records.h"
#include "swr/varying_group.h"

namespace swr {

struct FragmentTarget;

class IRasterizer {
 public:
  virtual ~IRasterizer() = default;
  // Varyings of the selected variant, which a clipped vertex must carry.
  virtual i32 GetVaryingCount() const = 0;
  virtual void SetClipRect(i32 x, i32 y, i32 width, i32 height) = 0;
  // Vertices in 28.4 window coordinates with the variant's depth and varyings.
  virtual void DrawTriangle(const RasterVertex* a, const RasterVertex* b, const RasterVertex* c) = 0;
  virtual void DrawSegment(const RasterVertex* a, const RasterVertex* b) = 0;
  virtual void DrawPoint(const RasterVertex* v) = 0;
};

// Pixel rectangle a primitive may write: the clip rectangle cut to the buffers.
struct PixelBounds {
  i32 x0 = 0;
  i32 y0 = 0;
  i32 x1 = 0;
  i32 y1 = 0;
};

class RasterizerTemplateShaderBase : public IRasterizer {
 public:
  using LineFn = void (RasterizerTemplateShaderBase::*)(const RasterVertex*, const RasterVertex*);
  using PointFn = void (RasterizerTemplateShaderBase::*)(const RasterVertex*);

  explicit RasterizerTemplateShaderBase(SoftGLRasterData& data) : gl(&data) {}

  i32 GetVaryingCount() const override { return varyingCount; }
  void SetClipRect(i32 x, i32 y, i32 width, i32 height) override;
  void DrawSegment(const RasterVertex* a, const RasterVertex* b) override;
  void DrawPoint(const RasterVertex* v) override;

  // Variant functions, one instance per Variant<G, D>.
  template <class V>
  void RasterizePoint(const RasterVertex* v);
  // The first pixel is never drawn, the last always reached with b's values.
  template <class V>
  void RasterizeLine(const RasterVertex* a, const RasterVertex* b);

  i32 clipX0 = 0;  // leftmost column that may be written
  i32 clipY0 = 0;  // topmost row that may be written
  i32 clipX1 = 0;  // first column right of the rectangle
  i32 clipY1 = 0;  // first row below the rectangle
  i32 rowSkipOffset = 0;
  i32 rowSkipMask = 0;  // row y is drawn only when ((y + offset) & mask) == 0
  i32 varyingCount = 0;
  LineFn lineFn = nullptr;
  PointFn pointFn = nullptr;
  SoftGLRasterData* gl;  // buffers, texture and colour key drawn with

 protected:
  // The pixel rectangle of the next primitive, or false when the variant
  // cannot draw at all (no buffers, or a textured variant without texels).
  template <class V>
  bool PrimitiveBounds(PixelBounds& bounds) const;
  bool RowDrawn(i32 y) const { return (WrapAdd(y, rowSkipOffset) & rowSkipMask) == 0; }
};

class RasterizerSubdivAffine : public RasterizerTemplateShaderBase {
 public:
  using TriangleFn = void (RasterizerSubdivAffine::*)(const RasterVertex*, const RasterVertex*,
                                                      const RasterVertex*);

  explicit RasterizerSubdivAffine(SoftGLRasterData& data) : RasterizerTemplateShaderBase(data) {}

  void DrawTriangle(const RasterVertex* a, const RasterVertex* b, const RasterVertex* c) override;

  // Variant functions, one instance per Variant<G, D>. The corners come in the
  // winding that makes their doubled area positive.
  template <class V>
  void RasterizeTriangle(const RasterVertex* a, const RasterVertex* b, const RasterVertex* c);
  // One row of the perspective path: columns max(left.x, x0) to
  // min(right.x, x1) - 1 of row left.row, corrected every 16 pixels, into
  // the buffers of target (made once per triangle).
  template <class V>
  void RasterizeSpan(const EdgeStepper& left, const EdgeStepper& right, i32 x0, i32 x1,
                     const FragmentTarget& target);
  // One row of the affine path over the same columns, stepped linearly.
  template <class V>
  void RasterizeAffineSpan(const EdgeStepper& left, const EdgeStepper& right, i32 x0, i32 x1,
                           const FragmentTarget& target);

  TriangleFn triangleFn = nullptr;
  // Set: triangles of at least minPerspectiveArea fill their rows with the
  // perspective-correct span. The front end's render-state reset clears it.
  u8 perspectiveCorrect = 1;
  i32 minPerspectiveArea = 0;

 private:
  template <class V, bool Perspective>
  void WalkTriangle(const RasterVertex& a, const RasterVertex& b, const RasterVertex& c, i32 r,
                    const PixelBounds& bounds);
};

// One of the sixteen compiled variants: what a selection writes.
struct ShaderVariant {
  VaryingGroup group = VaryingGroup::None;
  bool depthTest = false;
  i32 varyingCount = 0;
  RasterizerTemplateShaderBase::LineFn lineFn = nullptr;
  RasterizerTemplateShaderBase::PointFn pointFn = nullptr;
  RasterizerSubdivAffine::TriangleFn triangleFn = nullptr;
};

const ShaderVariant& GetShaderVariant(VaryingGroup group, bool depthTest);
// Writes varyingCount, lineFn and pointFn.
void SetShaderVariant(RasterizerTemplateShaderBase& rasterizer, VaryingGroup group, bool depthTest);
// As above, and triangleFn.
void SetShaderVariant(RasterizerSubdivAffine& rasterizer, VaryingGroup group, bool depthTest);

}  // namespace swr
