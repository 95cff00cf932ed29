// Triangle coverage against a brute-force edge-function oracle with the
// top-left rule, on random triangles (a share snapped to the pixel grid to
// force ties, many crossing the clip rectangle), for several variants and
// both paths; plus shared edges and the worked one-pixel triangle.
#include <gtest/gtest.h>

#include <random>

#include "swr/tests/raster_harness.h"
#include "swr/triangle_setup.h"

namespace swr {
namespace {

constexpr i32 kSize = 80;
constexpr i32 kClip0 = 8;
constexpr i32 kClip1 = 72;

// Twice the signed area of (p, q, s), positive when s lies on the inner side
// of the edge p -> q of a triangle drawn by the rasterizer.
i64 EdgeFunction(const RasterVertex& p, const RasterVertex& q, i64 sx, i64 sy) {
  return (sy - p.y) * i64(p.x - q.x) - i64(p.y - q.y) * (sx - p.x);
}

// On the edge itself a sample belongs to left edges (going down) and to top
// edges (horizontal, going left).
bool OwnsTies(const RasterVertex& p, const RasterVertex& q) {
  return q.y > p.y || (q.y == p.y && q.x < p.x);
}

bool OracleCovers(const RasterVertex& a, const RasterVertex& b, const RasterVertex& c, i32 px, i32 py) {
  const RasterVertex* v[3] = {&a, &b, &c};
  for (int e = 0; e < 3; ++e) {
    const RasterVertex& p = *v[e];
    const RasterVertex& q = *v[(e + 1) % 3];
    i64 f = EdgeFunction(p, q, 16 * i64(px), 16 * i64(py));
    if (f < 0 || (f == 0 && !OwnsTies(p, q))) return false;
  }
  return true;
}

std::vector<bool> OracleMask(const RasterVertex& a, const RasterVertex& b, const RasterVertex& c) {
  std::vector<bool> mask(size_t(kSize) * kSize, false);
  if (DoubledArea(a, b, c) <= 15) return mask;
  for (i32 y = kClip0; y < kClip1; ++y) {
    for (i32 x = kClip0; x < kClip1; ++x) mask[size_t(y) * kSize + x] = OracleCovers(a, b, c, x, y);
  }
  return mask;
}

struct Drawer {
  VaryingGroup group;
  bool depthTest;
  bool perspective;
};

// Pixels a variant writes: colour for noD variants, depth for D variants (a
// keyed texel still writes its depth).
std::vector<bool> DrawnMask(const Drawer& d, RasterVertex a, RasterVertex b, RasterVertex c) {
  RasterHarness h(kSize, kSize);
  h.BindTexture(4, 4);
  for (u16& t : h.texture) t = 0xFFFF;
  h.data.keyEnable = 0;
  h.rasterizer.SetClipRect(kClip0, kClip0, kClip1 - kClip0, kClip1 - kClip0);
  h.rasterizer.perspectiveCorrect = d.perspective ? 1 : 0;
  h.Select(d.group, d.depthTest);
  for (RasterVertex* v : {&a, &b, &c}) {
    v->z = 0x10000000;
    for (int j = 0; j < 6; ++j) v->varying[j] = kOne;  // white in every group
  }
  h.rasterizer.DrawTriangle(&a, &b, &c);
  std::vector<bool> mask(size_t(kSize) * kSize, false);
  for (size_t i = 0; i < mask.size(); ++i) {
    mask[i] = d.depthTest ? h.depth[i] != 0xFFFF : h.color[i] != kBackground;
  }
  return mask;
}

struct RandomTriangles {
  std::mt19937 rng{20240611};

  i32 Coordinate() {
    // Pixels -40 .. 120 around the 8..72 clip rectangle.
    i32 c = std::uniform_int_distribution<i32>(-40 * 16, 120 * 16)(rng);
    return c;
  }

  // Counter-clockwise on screen so the area is positive; a third snapped to
  // whole pixels, a third small.
  void Next(RasterVertex& a, RasterVertex& b, RasterVertex& c) {
    int kind = std::uniform_int_distribution<int>(0, 2)(rng);
    for (RasterVertex* v : {&a, &b, &c}) {
      *v = WindowVertex(Coordinate(), Coordinate(), 0);
      v->w = std::uniform_int_distribution<i32>(kOne, 4 * kOne)(rng);
    }
    if (kind == 1) {
      for (RasterVertex* v : {&a, &b, &c}) {
        v->x &= ~15;
        v->y &= ~15;
      }
    } else if (kind == 2) {
      for (RasterVertex* v : {&b, &c}) {
        v->x = a.x + std::uniform_int_distribution<i32>(-80, 80)(rng);
        v->y = a.y + std::uniform_int_distribution<i32>(-80, 80)(rng);
      }
    }
    if (DoubledArea(a, b, c) < 0) std::swap(b, c);
  }
};

TEST(SwrTriangleCoverage, MatchesTheTopLeftOracle) {
  RandomTriangles random;
  const Drawer drawer{VaryingGroup::None, false, false};
  int mismatches = 0;
  int drawn = 0;
  for (int n = 0; n < 6000; ++n) {
    RasterVertex a, b, c;
    random.Next(a, b, c);
    std::vector<bool> expected = OracleMask(a, b, c);
    std::vector<bool> got = DrawnMask(drawer, a, b, c);
    if (got != expected) {
      ++mismatches;
      ADD_FAILURE() << "triangle (" << a.x << "," << a.y << ") (" << b.x << "," << b.y << ") (" << c.x << ","
                    << c.y << ")";
      if (mismatches > 5) return;
    }
    for (bool p : got) drawn += p;
  }
  EXPECT_EQ(mismatches, 0);
  EXPECT_GT(drawn, 100000);  // the sample really exercises coverage
}

TEST(SwrTriangleCoverage, SameForEveryVariantAndPath) {
  const Drawer drawers[] = {
      {VaryingGroup::None, false, true}, {VaryingGroup::None, true, false}, {VaryingGroup::None, true, true},
      {VaryingGroup::C, false, false},   {VaryingGroup::C, true, true},     {VaryingGroup::L, true, false},
      {VaryingGroup::T, true, false},    {VaryingGroup::T, true, true},     {VaryingGroup::TC, true, false},
      {VaryingGroup::TC, false, true},   {VaryingGroup::TCL, true, true},   {VaryingGroup::CL, true, false},
  };
  RandomTriangles random;
  for (int n = 0; n < 800; ++n) {
    RasterVertex a, b, c;
    random.Next(a, b, c);
    std::vector<bool> expected = OracleMask(a, b, c);
    for (const Drawer& d : drawers) {
      ASSERT_EQ(DrawnMask(d, a, b, c), expected)
          << "group " << int(d.group) << (d.depthTest ? " D" : " noD") << (d.perspective ? " persp" : " affine")
          << " triangle " << n;
    }
  }
}

TEST(SwrTriangleCoverage, SharedEdgesDrawEachPixelOnce) {
  RandomTriangles random;
  const Drawer drawer{VaryingGroup::None, false, false};
  for (int n = 0; n < 2000; ++n) {
    // a-b is shared; c and d lie on opposite sides of it.
    RasterVertex a, b, c;
    random.Next(a, b, c);
    RasterVertex d = WindowVertex(a.x + b.x - c.x, a.y + b.y - c.y, 0);
    if (n % 2) d = WindowVertex(random.Coordinate(), random.Coordinate(), 0);
    if (DoubledArea(b, a, d) <= 15) continue;
    std::vector<bool> first = DrawnMask(drawer, a, b, c);
    std::vector<bool> second = DrawnMask(drawer, b, a, d);
    std::vector<bool> firstOracle = OracleMask(a, b, c);
    std::vector<bool> secondOracle = OracleMask(b, a, d);
    ASSERT_EQ(first, firstOracle);
    ASSERT_EQ(second, secondOracle);
    for (size_t i = 0; i < first.size(); ++i) ASSERT_FALSE(first[i] && second[i]) << "pixel drawn twice";
  }
}

TEST(SwrTriangleCoverage, QuadSplitAlongItsDiagonal) {
  // Every sample of the 10x6 pixel quad is drawn exactly once.
  RasterHarness h;
  h.Select(VaryingGroup::C, false);
  RasterVertex p0 = PixelVertex(10, 10, 0, {kOne, 0, 0});
  RasterVertex p1 = PixelVertex(20, 10, 0, {kOne, 0, 0});
  RasterVertex p2 = PixelVertex(20, 16, 0, {kOne, 0, 0});
  RasterVertex p3 = PixelVertex(10, 16, 0, {kOne, 0, 0});
  ASSERT_GT(DoubledArea(p0, p3, p2), 0);
  h.rasterizer.DrawTriangle(&p0, &p3, &p2);
  for (RasterVertex* v : {&p0, &p1, &p2}) v->varying[0] = 0, v->varying[1] = kOne;
  h.rasterizer.DrawTriangle(&p0, &p2, &p1);
  int red = 0, green = 0;
  for (i32 y = 0; y < 240; ++y) {
    for (i32 x = 0; x < 320; ++x) {
      bool inside = x >= 10 && x < 20 && y >= 10 && y < 16;
      u16 c = h.Color(x, y);
      EXPECT_EQ(c != kBackground, inside) << x << "," << y;
      red += c == 0xF800;
      green += c == 0x07E0;
    }
  }
  EXPECT_EQ(red + green, 60);
  int lowerLeft = 0;
  for (i32 y = 10; y < 16; ++y) {
    for (i32 x = 10; x < 20; ++x) lowerLeft += OracleCovers(p0, p3, p2, x, y);
  }
  EXPECT_EQ(red, lowerLeft);
  EXPECT_GT(red, 0);
  EXPECT_GT(green, 0);
}

TEST(SwrTriangleCoverage, OnePixelTriangle) {
  RasterHarness h;
  h.Select(VaryingGroup::None, false);
  RasterVertex a = WindowVertex(800, 800, 0), b = WindowVertex(800, 801, 0), c = WindowVertex(816, 800, 0);
  h.rasterizer.DrawTriangle(&a, &b, &c);
  EXPECT_EQ(h.DrawnPixels(), (std::vector<std::pair<i32, i32>>{{50, 50}}));
  RasterHarness reversed;
  reversed.Select(VaryingGroup::None, false);
  reversed.rasterizer.DrawTriangle(&a, &c, &b);
  EXPECT_TRUE(reversed.Untouched());
  RasterHarness sliver;
  sliver.Select(VaryingGroup::None, false);
  c.x = 815;  // doubled area 15
  sliver.rasterizer.DrawTriangle(&a, &b, &c);
  EXPECT_TRUE(sliver.Untouched());
}

TEST(SwrTriangleCoverage, FarCoordinatesAreDropped) {
  // Beyond the set-up range the 32-bit set-up would overflow and the walk
  // would crawl through millions of rows; such triangles are dropped.
  RasterHarness h;
  h.Select(VaryingGroup::None, false);
  RasterVertex a = WindowVertex(0, -100000000, 0), b = WindowVertex(-100000000, 100000000, 0),
               c = WindowVertex(100000000, 100000000, 0);
  ASSERT_GT(i64(c.y - a.y) * (a.x - b.x) - i64(a.y - b.y) * (c.x - a.x), 0);
  h.rasterizer.DrawTriangle(&a, &b, &c);
  EXPECT_TRUE(h.Untouched());
  // Just inside the range: drawn.
  a = WindowVertex(0, -16383, 0), b = WindowVertex(-16383, 16383, 0), c = WindowVertex(16383, 16383, 0);
  h.rasterizer.DrawTriangle(&a, &b, &c);
  EXPECT_EQ(h.DrawnPixels().size(), 320u * 240u);
}

}  // namespace
}  // namespace swr
