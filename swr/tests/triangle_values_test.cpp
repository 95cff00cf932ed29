// Values along triangles: clip and row-skip invariance, flat halves, path
// choice, and the two row fills (affine span and perspective sub-spans)
// observed exactly through a probe texture whose texel k holds k.
#include <gtest/gtest.h>

#include <random>

#include "swr/tests/raster_harness.h"
#include "swr/triangle.h"

namespace swr {
namespace {

using TProbe = Variant<VaryingGroup::T, false>;
using TProbeD = Variant<VaryingGroup::T, true>;

// A texture 65537 texels wide whose texel k is k: a T fragment then stores
// the low 16 bits of u unchanged.
void BindProbeTexture(RasterHarness& h) {
  h.texture.assign(65537, 0);
  for (size_t k = 0; k < 65536; ++k) h.texture[k] = u16(k);
  h.data.texturePixels = h.texture.data();
  h.data.textureWidth = 65537;
  h.data.textureHeight = 1;
  h.data.keyEnable = 0;
}

struct Scene {
  RasterVertex a, b, c;
};

// A coloured, depth-tested triangle with different w at its corners.
Scene ColouredTriangle() {
  return {WindowVertex(37 * 16 + 5, 11 * 16 + 3, 0x20000000, {kOne, 0, kOne / 3}),
          WindowVertex(12 * 16 + 9, 90 * 16 + 1, 0x60000000, {0, kOne, kOne / 2}),
          WindowVertex(150 * 16 + 7, 70 * 16 + 12, 0x40000000, {kOne / 2, kOne / 2, kOne})};
}

void Draw(RasterHarness& h, Scene s, i32 wa = kOne, i32 wb = 2 * kOne, i32 wc = 3 * kOne) {
  s.a.w = wa;
  s.b.w = wb;
  s.c.w = wc;
  h.rasterizer.DrawTriangle(&s.a, &s.b, &s.c);
}

TEST(SwrTriangleValues, ClipRectangleInvariance) {
  // Affine rows are the same under any clip rectangle. Perspective rows count
  // their 16-pixel sub-spans from the first drawn column, so there a clip that
  // cuts columns may change values (never coverage); one that cuts rows may not.
  struct Case {
    bool perspective;
    i32 clip[4];
    bool sameValues;
  };
  const Case cases[] = {
      {false, {20, 30, 40, 25}, true},  {false, {0, 50, 320, 1}, true}, {false, {30, 0, 1, 240}, true},
      {false, {100, 60, 220, 180}, true}, {true, {0, 30, 320, 25}, true}, {true, {0, 71, 320, 3}, true},
      {true, {20, 30, 40, 25}, false},  {true, {30, 0, 1, 240}, false},
  };
  for (const Case& t : cases) {
    RasterHarness whole;
    whole.rasterizer.perspectiveCorrect = t.perspective;
    whole.Select(VaryingGroup::C, true);
    Draw(whole, ColouredTriangle());
    RasterHarness part;
    part.rasterizer.perspectiveCorrect = t.perspective;
    part.Select(VaryingGroup::C, true);
    part.rasterizer.SetClipRect(t.clip[0], t.clip[1], t.clip[2], t.clip[3]);
    Draw(part, ColouredTriangle());
    for (i32 y = 0; y < 240; ++y) {
      for (i32 x = 0; x < 320; ++x) {
        bool inside = x >= t.clip[0] && x < t.clip[0] + t.clip[2] && y >= t.clip[1] && y < t.clip[1] + t.clip[3];
        bool covered = inside && whole.Depth(x, y) != 0xFFFF;
        ASSERT_EQ(part.Depth(x, y) != 0xFFFF, covered) << x << "," << y;
        ASSERT_EQ(part.Color(x, y) != kBackground, covered) << x << "," << y;
        if (t.sameValues && covered) {
          ASSERT_EQ(part.Color(x, y), whole.Color(x, y)) << x << "," << y;
          ASSERT_EQ(part.Depth(x, y), whole.Depth(x, y)) << x << "," << y;
        }
      }
    }
  }
}

TEST(SwrTriangleValues, RowSkipDrawsEvenRowsUnchanged) {
  for (bool perspective : {false, true}) {
    RasterHarness whole;
    whole.rasterizer.perspectiveCorrect = perspective;
    whole.Select(VaryingGroup::C, true);
    Draw(whole, ColouredTriangle());
    RasterHarness even;
    even.rasterizer.perspectiveCorrect = perspective;
    even.rasterizer.rowSkipMask = 1;
    even.Select(VaryingGroup::C, true);
    Draw(even, ColouredTriangle());
    for (i32 y = 0; y < 240; ++y) {
      for (i32 x = 0; x < 320; ++x) {
        ASSERT_EQ(even.Color(x, y), y % 2 == 0 ? whole.Color(x, y) : kBackground) << x << "," << y;
      }
    }
  }
}

TEST(SwrTriangleValues, FlatHalvesDoNotDependOnCornerOrder) {
  // Flat top, then flat bottom: every rotation of the corners draws the same.
  const Scene scenes[] = {
      {PixelVertex(10, 10, 0, {0, kOne, 0}), WindowVertex(40 * 16 + 3, 50 * 16 + 5, 0, {kOne, 0, 0}),
       PixelVertex(60, 10, 0, {0, 0, kOne})},
      {PixelVertex(30, 5, 0, {0, kOne, 0}), PixelVertex(10, 50, 0, {kOne, 0, 0}),
       WindowVertex(60 * 16 + 7, 50 * 16, 0, {0, 0, kOne})},
  };
  for (const Scene& s : scenes) {
    RasterHarness first;
    first.rasterizer.perspectiveCorrect = 0;
    first.Select(VaryingGroup::C, false);
    first.rasterizer.DrawTriangle(&s.a, &s.b, &s.c);
    EXPECT_GT(first.DrawnPixels().size(), 500u);
    for (int rotation = 1; rotation < 3; ++rotation) {
      RasterHarness other;
      other.rasterizer.perspectiveCorrect = 0;
      other.Select(VaryingGroup::C, false);
      if (rotation == 1) other.rasterizer.DrawTriangle(&s.b, &s.c, &s.a);
      if (rotation == 2) other.rasterizer.DrawTriangle(&s.c, &s.a, &s.b);
      EXPECT_EQ(other.color, first.color) << "rotation " << rotation;
    }
  }
}

TEST(SwrTriangleValues, AffineValuesFollowThePlane) {
  // Every drawn pixel's u equals the plane's value at its top-left corner,
  // within the rounding of gradients and offsets; along a row consecutive
  // pixels differ by exactly du/dx.
  RasterHarness h;
  BindProbeTexture(h);
  h.rasterizer.perspectiveCorrect = 0;
  h.Select(VaryingGroup::T, false);
  RasterVertex a = WindowVertex(20 * 16 + 3, 10 * 16 + 9, 0, {1000, 0});
  RasterVertex b = WindowVertex(15 * 16 + 1, 60 * 16 + 2, 0, {21000, 0});
  RasterVertex c = WindowVertex(90 * 16 + 14, 40 * 16 + 7, 0, {61000, 0});
  h.rasterizer.DrawTriangle(&a, &b, &c);
  i32 area = DoubledArea(a, b, c);
  GradientBasis basis(a, b, c, FixedReciprocalPrecise(area));
  i32 dudx = 0, dudy = 0;
  PlaneGradient(basis, 1000, 21000, 61000, dudx, dudy);
  // Gradients are floored and the area's reciprocal has about 12 bits for a
  // triangle this large, so errors grow by up to a unit or so per row and per
  // pixel: check each row's first pixel against the exact plane with that
  // allowance, and the rest of the row against du/dx exactly.
  int checked = 0;
  for (auto [x, y] : h.DrawnPixels()) {
    bool rowStart = x == 0 || h.Color(x - 1, y) == kBackground;
    if (rowStart) {
      RasterVertex s = WindowVertex(16 * x, 16 * y, 0);
      double la = double(DoubledArea(s, b, c)) / area;
      double lb = double(DoubledArea(a, s, c)) / area;
      double lc = double(DoubledArea(a, b, s)) / area;
      EXPECT_NEAR(h.Color(x, y), la * 1000 + lb * 21000 + lc * 61000, 2.0 + 1.0 * (y - 11)) << x << "," << y;
    } else {
      EXPECT_EQ(u16(h.Color(x, y) - h.Color(x - 1, y)), u16(dudx)) << x << "," << y;
    }
    ++checked;
  }
  EXPECT_GT(checked, 1000);
}

TEST(SwrTriangleValues, PathChoice) {
  auto render = [](u8 flag, i32 minArea) {
    RasterHarness h;
    h.rasterizer.perspectiveCorrect = flag;
    h.rasterizer.minPerspectiveArea = minArea;
    h.Select(VaryingGroup::C, false);
    Draw(h, ColouredTriangle(), kOne, 4 * kOne, 2 * kOne);
    return h.color;
  };
  Scene s = ColouredTriangle();
  i32 area = DoubledArea(s.a, s.b, s.c);
  std::vector<u16> affine = render(0, 0);
  std::vector<u16> perspective = render(1, 0);
  ASSERT_NE(affine, perspective);
  EXPECT_EQ(render(1, area), perspective);
  EXPECT_EQ(render(1, area + 1), affine);
  EXPECT_EQ(render(0, -5), affine);
}

TEST(SwrTriangleValues, DepthTestOnTriangles) {
  RasterHarness h;
  h.rasterizer.perspectiveCorrect = 0;
  h.Select(VaryingGroup::None, true);
  // A flat triangle at depth 0x4000; pixels stored equal pass, one below fail.
  RasterVertex a = PixelVertex(10, 10, 0x40000000), b = PixelVertex(10, 20, 0x40000000),
               c = PixelVertex(20, 10, 0x40000000);
  h.Depth(12, 12) = 0x4000;
  h.Depth(13, 12) = 0x3FFF;
  h.rasterizer.DrawTriangle(&a, &b, &c);
  EXPECT_EQ(h.Color(12, 12), 0xFFFF);
  EXPECT_EQ(h.Depth(12, 12), 0x4000);
  EXPECT_EQ(h.Color(13, 12), kBackground);
  EXPECT_EQ(h.Depth(13, 12), 0x3FFF);
  EXPECT_EQ(h.Color(14, 12), 0xFFFF);
  EXPECT_EQ(h.Depth(14, 12), 0x4000);
}

// Row records for driving the spans directly, every slot zeroed.
struct Row {
  PlaneGradients g{};
  EdgeStepper left{};
  EdgeStepper right{};
  Row(i32 xl, i32 xr, i32 y) {
    left.x = xl;
    left.row = y;
    left.gradients = &g;
    right.x = xr;
  }
};

TEST(SwrAffineSpan, LeftClipMatchesTheUnclippedRow) {
  RasterHarness whole;
  BindProbeTexture(whole);
  Row row(5, 60, 7);
  row.left.value[kVaryingSlot] = 1234;
  row.g.dx[kVaryingSlot] = 777;
  whole.rasterizer.RasterizeAffineSpan<TProbe>(row.left, row.right, 0, 320, FragmentTarget(*whole.rasterizer.gl));
  RasterHarness clipped;
  BindProbeTexture(clipped);
  clipped.rasterizer.RasterizeAffineSpan<TProbe>(row.left, row.right, 23, 41, FragmentTarget(*clipped.rasterizer.gl));
  for (i32 x = 0; x < 320; ++x) {
    EXPECT_EQ(whole.Color(x, 7), x >= 5 && x < 60 ? u16(1234 + (x - 5) * 777) : kBackground) << x;
    EXPECT_EQ(clipped.Color(x, 7), x >= 23 && x < 41 ? whole.Color(x, 7) : kBackground) << x;
  }
  // Empty and inverted rows write nothing.
  RasterHarness empty;
  BindProbeTexture(empty);
  empty.rasterizer.RasterizeAffineSpan<TProbe>(row.left, row.right, 60, 320, FragmentTarget(*empty.rasterizer.gl));
  Row inverted(30, 29, 7);
  empty.rasterizer.RasterizeAffineSpan<TProbe>(inverted.left, inverted.right, 0, 320,
                                               FragmentTarget(*empty.rasterizer.gl));
  EXPECT_TRUE(empty.Untouched());
}

TEST(SwrAffineSpan, FailedDepthStillSteps) {
  RasterHarness h;
  BindProbeTexture(h);
  Row row(0, 10, 3);
  row.left.value[kZSlot] = -1;  // read unsigned: depth 65535, the farthest
  row.left.value[kVaryingSlot] = 100;
  row.g.dx[kVaryingSlot] = 10;
  h.Depth(4, 3) = 0xFFFE;
  h.rasterizer.RasterizeAffineSpan<TProbeD>(row.left, row.right, 0, 320, FragmentTarget(*h.rasterizer.gl));
  for (i32 x = 0; x < 10; ++x) {
    EXPECT_EQ(h.Color(x, 3), x == 4 ? kBackground : u16(100 + 10 * x)) << x;
    EXPECT_EQ(h.Depth(x, 3), x == 4 ? 0xFFFE : 0xFFFF) << x;
  }
}

// Expected perspective values of a span computed the long way.
struct PerspectiveRow {
  i32 invW, dInvW, overW, dOverW;
  i32 At(i32 k) const { return FixedMul(overW + k * dOverW, FixedReciprocal(invW + k * dInvW)); }
};

TEST(SwrPerspectiveSpan, SubSpansAndRemainder) {
  const PerspectiveRow pr{0x10000, -1500, 5000, 900};
  for (i32 width : {1, 9, 16, 17, 40}) {
    RasterHarness h;
    BindProbeTexture(h);
    Row row(3, 3 + width, 5);
    row.left.value[kInvWSlot] = pr.invW;
    row.g.dx[kInvWSlot] = pr.dInvW;
    row.left.value[kVaryingSlot] = pr.overW;
    row.g.dx[kVaryingSlot] = pr.dOverW;
    h.rasterizer.RasterizeSpan<TProbe>(row.left, row.right, 0, 320, FragmentTarget(*h.rasterizer.gl));
    // Each sub-span starts exact and steps by its truncated sixteenth (or
    // by the remainder's reciprocal step).
    i32 start = 0;
    while (start < width) {
      i32 n = width - start >= 16 ? 16 : width - start;
      i32 a0 = pr.At(start);
      i32 a1 = pr.At(start + n);
      i32 step = n == 16 ? (a1 - a0 + (a1 < a0 ? 15 : 0)) >> 4 : FixedMul(a1 - a0, FixedReciprocal(n << 16));
      for (i32 k = 0; k < n; ++k) {
        EXPECT_EQ(h.Color(3 + start + k, 5), u16(a0 + k * step)) << "width " << width << " pixel " << start + k;
      }
      if (n == 16) {
        EXPECT_NE(u16(a0 + 15 * step), u16(a1));  // the last pixel is not a1
      }
      start += n;
    }
    EXPECT_EQ(h.DrawnPixels().size(), size_t(width));
  }
}

TEST(SwrPerspectiveSpan, LeftClipAlignsSubSpansToTheClip) {
  const PerspectiveRow pr{0x10000, -1200, 7000, 1300};
  RasterHarness h;
  BindProbeTexture(h);
  Row row(10, 60, 5);
  row.left.value[kInvWSlot] = pr.invW;
  row.g.dx[kInvWSlot] = pr.dInvW;
  row.left.value[kVaryingSlot] = pr.overW;
  row.g.dx[kVaryingSlot] = pr.dOverW;
  h.rasterizer.RasterizeSpan<TProbe>(row.left, row.right, 15, 50, FragmentTarget(*h.rasterizer.gl));
  // Sub-spans start exact at 15, 31 and 47; the right clip ends at 49.
  for (i32 x : {15, 31, 47}) EXPECT_EQ(h.Color(x, 5), u16(pr.At(x - 10))) << x;
  EXPECT_EQ(h.Color(14, 5), kBackground);
  EXPECT_NE(h.Color(49, 5), kBackground);
  EXPECT_EQ(h.Color(50, 5), kBackground);
  EXPECT_EQ(h.DrawnPixels().size(), 35u);
  // An empty or inverted row draws nothing.
  RasterHarness empty;
  BindProbeTexture(empty);
  empty.rasterizer.RasterizeSpan<TProbe>(row.left, row.right, 60, 320, FragmentTarget(*empty.rasterizer.gl));
  Row inverted(30, 20, 5);
  inverted.left.value[kInvWSlot] = kOne;
  empty.rasterizer.RasterizeSpan<TProbe>(inverted.left, inverted.right, 0, 320, FragmentTarget(*empty.rasterizer.gl));
  EXPECT_TRUE(empty.Untouched());
}

TEST(SwrPerspectiveSpan, RemainderDepthStep) {
  // n = 9, dz/dx = 1000: the remainder steps z by 999, so the ninth pixel
  // stays below the 65536 boundary that exact steps would reach.
  EXPECT_EQ(FixedMul(9 * 1000, FixedReciprocal(9 << 16)), 999);
  for (i32 n : {1, 2, 4, 8}) EXPECT_EQ(FixedMul(n * 1000, FixedReciprocal(n << 16)), 1000) << n;
  using NoneD = Variant<VaryingGroup::None, true>;
  RasterHarness h;
  Row row(0, 9, 2);
  row.left.value[kZSlot] = 65536 - 8000;
  row.g.dx[kZSlot] = 1000;
  h.rasterizer.RasterizeSpan<NoneD>(row.left, row.right, 0, 320, FragmentTarget(*h.rasterizer.gl));
  EXPECT_EQ(h.Depth(8, 2), 0);  // 65536 - 8000 + 8 * 999
  // Full sub-spans step z by exactly dz/dx.
  RasterHarness full;
  Row wide(0, 16, 2);
  wide.left.value[kZSlot] = 65536 - 8000;
  wide.g.dx[kZSlot] = 1000;
  full.rasterizer.RasterizeSpan<NoneD>(wide.left, wide.right, 0, 320, FragmentTarget(*full.rasterizer.gl));
  EXPECT_EQ(full.Depth(7, 2), 0);
  EXPECT_EQ(full.Depth(8, 2), 1);
}

}  // namespace
}  // namespace swr
