// The rasterizer object: start state, clip rectangle, variant selection and
// dispatch through the member-function pointers.
#include "swr/rasterizer.h"

#include <gtest/gtest.h>

#include "swr/tests/raster_harness.h"

namespace swr {
namespace {

// Listed in the order the counts table below follows, so index i / 2 with depth flag i & 1 covers
// all sixteen variants.
const VaryingGroup kGroups[] = {VaryingGroup::None, VaryingGroup::L,  VaryingGroup::C,
                                VaryingGroup::CL,   VaryingGroup::T,  VaryingGroup::TL,
                                VaryingGroup::TC,   VaryingGroup::TCL};

TEST(SwrRasterizer, NothingDrawsBeforeAVariantIsSelected) {
  RasterHarness h;
  EXPECT_EQ(h.rasterizer.GetVaryingCount(), 0);
  // A fresh rasterizer starts with no varyings, the perspective flag set and a zero minimum
  // perspective area.
  EXPECT_EQ(h.rasterizer.perspectiveCorrect, 1);
  EXPECT_EQ(h.rasterizer.minPerspectiveArea, 0);
  RasterVertex a = PixelVertex(10, 10, 0);
  RasterVertex b = PixelVertex(20, 10, 0);
  RasterVertex c = PixelVertex(10, 20, 0);
  // The draws go through the IRasterizer reference, not the concrete type; none of them may write
  // a pixel before Select.
  IRasterizer& r = h.rasterizer;
  r.DrawTriangle(&a, &b, &c);
  r.DrawSegment(&a, &b);
  r.DrawPoint(&a);
  EXPECT_TRUE(h.Untouched());
}

TEST(SwrRasterizer, ClipRectClampsAtZero) {
  RasterHarness h;
  RasterizerSubdivAffine& r = h.rasterizer;
  // Clamping moves only the near edges: clipX1 = -10 + 30 = 20 and clipY1 = -5 + 20 = 15, so the
  // far edges stay where x + width and y + height put them.
  r.SetClipRect(-10, -5, 30, 20);
  EXPECT_EQ(r.clipX0, 0);
  EXPECT_EQ(r.clipY0, 0);
  EXPECT_EQ(r.clipX1, 20);
  EXPECT_EQ(r.clipY1, 15);

  // A negative width gives clipX1 = 10 - 20 = -10, which clamps to 0 and leaves clipX1 below
  // clipX0, so the points drawn across row 12 must not land.
  r.SetClipRect(10, 10, -20, 5);
  EXPECT_EQ(r.clipX0, 10);
  EXPECT_EQ(r.clipX1, 0);
  h.Select(VaryingGroup::None, false);
  for (i32 x = 0; x < 20; ++x) {
    RasterVertex v = PixelVertex(x, 12, 0);
    r.DrawPoint(&v);
  }
  EXPECT_TRUE(h.Untouched());
}

TEST(SwrRasterizer, VaryingCountsOfTheVariants) {
  // Counts add up per group: L is 1, T is 2 and C is 3, so CL is 4, TC is 5 and TCL is 6.
  const i32 counts[] = {0, 1, 3, 4, 2, 3, 5, 6};
  RasterHarness h;
  for (int g = 0; g < 8; ++g) {
    for (bool depth : {false, true}) {
      const ShaderVariant& variant = GetShaderVariant(kGroups[g], depth);
      EXPECT_EQ(variant.group, kGroups[g]);
      EXPECT_EQ(variant.depthTest, depth);
      EXPECT_EQ(variant.varyingCount, counts[g]);
      EXPECT_NE(variant.pointFn, nullptr);
      EXPECT_NE(variant.lineFn, nullptr);
      EXPECT_NE(variant.triangleFn, nullptr);
      h.Select(kGroups[g], depth);
      EXPECT_EQ(h.rasterizer.GetVaryingCount(), counts[g]);
      EXPECT_EQ(h.rasterizer.pointFn, variant.pointFn);
      EXPECT_EQ(h.rasterizer.lineFn, variant.lineFn);
      EXPECT_EQ(h.rasterizer.triangleFn, variant.triangleFn);
    }
  }
  // All sixteen point functions are distinct instances.
  for (int i = 0; i < 16; ++i) {
    for (int j = i + 1; j < 16; ++j) {
      // Pair i maps to group kGroups[i / 2] with depth test i & 1.
      EXPECT_NE(GetShaderVariant(kGroups[i / 2], i & 1).pointFn, GetShaderVariant(kGroups[j / 2], j & 1).pointFn);
    }
  }
}

// Records calls so a test can tell whether its own triangle function is still installed after a
// variant is chosen.
struct CountingRasterizer : RasterizerSubdivAffine {
  using RasterizerSubdivAffine::RasterizerSubdivAffine;
  int triangles = 0;
  const RasterVertex* first = nullptr;
  void CountTriangle(const RasterVertex* a, const RasterVertex*, const RasterVertex*) {
    ++triangles;
    first = a;
  }
};

TEST(SwrRasterizer, BaseSelectionLeavesTheTriangleFunction) {
  SoftGLRasterData data;
  CountingRasterizer r(data);
  // The derived member pointer converts to the base pointer type, so DrawTriangle dispatches to
  // CountTriangle on this object.
  r.triangleFn = static_cast<RasterizerSubdivAffine::TriangleFn>(&CountingRasterizer::CountTriangle);
  // Through the base reference only varyingCount changes; the counting hook still receives the
  // first corner.
  SetShaderVariant(static_cast<RasterizerTemplateShaderBase&>(r), VaryingGroup::TCL, true);
  EXPECT_EQ(r.varyingCount, 6);
  RasterVertex a, b, c;
  r.DrawTriangle(&a, &b, &c);
  EXPECT_EQ(r.triangles, 1);
  EXPECT_EQ(r.first, &a);

  // Through the full rasterizer type, the variant's own triangle function replaces the hook.
  SetShaderVariant(r, VaryingGroup::None, false);
  EXPECT_EQ(r.varyingCount, 0);
  EXPECT_EQ(r.triangleFn, GetShaderVariant(VaryingGroup::None, false).triangleFn);
}

TEST(SwrRasterizer, FrontEndGroupChoice) {
  struct Choice {
    bool texCoords, textureBound, colors, normals, lighting;
    VaryingGroup group;
  };
  // T needs both coordinates and a bound texture, L needs normals with lighting on, and C needs
  // colours alone.
  const Choice choices[] = {
      {false, false, false, false, false, VaryingGroup::None},
      {true, true, false, false, false, VaryingGroup::T},
      {true, false, false, false, false, VaryingGroup::None},  // coordinates, no texture
      {false, true, false, false, false, VaryingGroup::None},  // texture, no coordinates
      {false, false, true, false, false, VaryingGroup::C},
      {false, false, false, true, false, VaryingGroup::None},  // normals, lighting off
      {false, false, false, true, true, VaryingGroup::L},
      {true, true, true, false, false, VaryingGroup::TC},
      {true, true, true, true, true, VaryingGroup::TCL},
      {false, false, true, true, true, VaryingGroup::CL},
      {true, true, false, true, true, VaryingGroup::TL},
      {true, false, true, true, false, VaryingGroup::C},
  };
  for (const Choice& c : choices) {
    EXPECT_EQ(ChooseVaryingGroup(c.texCoords, c.textureBound, c.colors, c.normals, c.lighting), c.group);
  }
}

}  // namespace
}  // namespace swr
