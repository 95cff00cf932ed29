// Lines: the walked pixels and their order, exact value sequences, the pixel
// tests (clip, row skip, depth, key) and the fragment rule of every variant.
#include <gtest/gtest.h>

#include <random>
#include <set>

#include "swr/tests/raster_harness.h"

namespace swr {
namespace {

using Pixels = std::vector<std::pair<i32, i32>>;

// A texture 65537 texels wide whose texel k is k: a T fragment then stores
// the low 16 bits of u, which here counts the line's pixels in order.
void BindProbeTexture(RasterHarness& h) {
  h.texture.assign(65537, 0);
  for (size_t k = 0; k < 65536; ++k) h.texture[k] = u16(k);
  h.data.texturePixels = h.texture.data();
  h.data.textureWidth = 65537;
  h.data.textureHeight = 1;
  h.data.keyEnable = 0;
}

// Draws a line between pixels (with a 20-pixel margin so negative ends show)
// whose u runs 0 .. 100 * length, and returns its pixels in drawing order.
Pixels LinePixels(i32 ax, i32 ay, i32 bx, i32 by) {
  RasterHarness h;
  BindProbeTexture(h);
  h.Select(VaryingGroup::T, false);
  i32 length = std::max(std::abs(bx - ax), std::abs(by - ay));
  RasterVertex a = PixelVertex(ax + 20, ay + 20, 0, {0, 0});
  RasterVertex b = PixelVertex(bx + 20, by + 20, 0, {100 * length, 0});
  h.rasterizer.DrawSegment(&a, &b);
  std::vector<std::pair<u16, std::pair<i32, i32>>> ordered;
  for (auto [x, y] : h.DrawnPixels()) ordered.push_back({h.Color(x, y), {x - 20, y - 20}});
  std::sort(ordered.begin(), ordered.end());
  Pixels pixels;
  for (const auto& entry : ordered) pixels.push_back(entry.second);
  return pixels;
}

TEST(SwrLine, PixelLists) {
  struct Case {
    i32 ax, ay, bx, by;
    Pixels pixels;
  };
  const Case cases[] = {
      {10, 10, 11, 10, {{11, 10}}},
      {0, 0, 4, 2, {{1, 0}, {2, 1}, {3, 1}, {4, 2}}},
      {0, 0, 4, 1, {{1, 0}, {2, 0}, {3, 0}, {4, 1}}},
      {0, 5, 4, 4, {{1, 4}, {2, 4}, {3, 4}, {4, 4}}},
      {4, 4, 0, 5, {{3, 4}, {2, 4}, {1, 4}, {0, 5}}},
      {0, 0, 3, 3, {{1, 1}, {2, 2}, {3, 3}}},  // a diagonal runs along y
      {0, 0, -3, -7, {{-1, -1}, {-1, -2}, {-2, -3}, {-2, -4}, {-3, -5}, {-3, -6}, {-3, -7}}},
      {5, 0, 5, 3, {{5, 1}, {5, 2}, {5, 3}}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(LinePixels(c.ax, c.ay, c.bx, c.by), c.pixels) << c.ax << "," << c.ay << " -> " << c.bx << "," << c.by;
  }
}

TEST(SwrLine, SamePixelDrawsNothing) {
  RasterHarness h;
  h.Select(VaryingGroup::None, true);
  RasterVertex a = WindowVertex(0x10, 0x30, 0), b = WindowVertex(0x1F, 0x3F, 0);
  h.rasterizer.DrawSegment(&a, &b);
  EXPECT_TRUE(h.Untouched());
}

TEST(SwrLine, JoinedSegmentsShareTheirPixelOnce) {
  Pixels first = LinePixels(0, 0, 7, 3);
  Pixels second = LinePixels(7, 3, 12, 9);
  EXPECT_EQ(first.back(), std::make_pair(7, 3));
  for (const auto& p : second) EXPECT_NE(p, std::make_pair(7, 3));
}

// The u values a line of the given length gives its pixels, from u0 to u1.
std::vector<i32> ValueSequence(bool vertical, i32 length, i32 u0, i32 u1, bool depthTest = false) {
  RasterHarness h;
  BindProbeTexture(h);
  h.Select(VaryingGroup::T, depthTest);
  RasterVertex a = PixelVertex(10, 10, 0, {u0, 0});
  RasterVertex b = vertical ? PixelVertex(10, 10 + length, 0, {u1, 0}) : PixelVertex(10 + length, 10, 0, {u1, 0});
  h.rasterizer.DrawSegment(&a, &b);
  std::vector<i32> values;
  for (i32 k = 1; k <= length; ++k) values.push_back(vertical ? h.Color(10, 10 + k) : h.Color(10 + k, 10));
  return values;
}

TEST(SwrLine, ValueSequences) {
  const std::vector<i32> expected = {0, 1, 1, 2, 2, 3, 3, 4, 4, 5};
  EXPECT_EQ(ValueSequence(true, 10, 0, 5), expected);
  EXPECT_EQ(ValueSequence(false, 10, 0, 5), expected);
  // r from 0 to 1.0 over four pixels, seen through u: 0.25, 0.5, 0.75, 1.0.
  EXPECT_EQ(ValueSequence(false, 4, 0, kOne), (std::vector<i32>{0x4000, 0x8000, 0xC000, 0}));
  // Decreasing values floor the same way.
  EXPECT_EQ(ValueSequence(true, 4, 10, 0), (std::vector<i32>{7, 5, 2, 0}));
  // 1001 over 100 rows: steps of 10 and 11 on the last row, ending exactly.
  std::vector<i32> long_ = ValueSequence(true, 100, 0, 1001, true);
  EXPECT_EQ(long_[98], 990);
  EXPECT_EQ(long_[99], 1001);
}

TEST(SwrLine, DepthStepsReachTheEndExactly) {
  // 100 rows, z rising by 1001 from just below a depth-unit boundary: 99
  // steps of 10 stay below it, the last step of 11 crosses it.
  RasterHarness h;
  h.Select(VaryingGroup::None, true);
  RasterVertex a = PixelVertex(5, 0, 65536 - 991);
  RasterVertex b = PixelVertex(5, 100, 65536 - 991 + 1001);
  h.rasterizer.DrawSegment(&a, &b);
  EXPECT_EQ(h.Depth(5, 99), 0);
  EXPECT_EQ(h.Depth(5, 100), 1);
  EXPECT_EQ(h.Depth(5, 0), 0xFFFF);  // the first pixel is never drawn
}

TEST(SwrLine, ClipMatchesTheUnclippedLine) {
  RasterHarness whole;
  BindProbeTexture(whole);
  whole.Select(VaryingGroup::T, false);
  RasterVertex a = WindowVertex(3 * 16 + 5, 2 * 16 + 9, 0, {0, 0});
  RasterVertex b = WindowVertex(90 * 16 + 1, 60 * 16 + 3, 0, {40000, 0});
  RasterVertex c = WindowVertex(2 * 16, 70 * 16, 0, {40000, 0});  // steep, crosses the left edge
  whole.rasterizer.DrawSegment(&a, &b);
  whole.rasterizer.DrawSegment(&c, &b);
  RasterHarness part;
  BindProbeTexture(part);
  part.Select(VaryingGroup::T, false);
  part.rasterizer.SetClipRect(20, 15, 50, 100);  // x 20..69, y 15..114
  part.rasterizer.DrawSegment(&a, &b);
  part.rasterizer.DrawSegment(&c, &b);
  int inside = 0;
  for (i32 y = 0; y < 240; ++y) {
    for (i32 x = 0; x < 320; ++x) {
      bool in = x >= 20 && x < 70 && y >= 15 && y < 115;
      EXPECT_EQ(part.Color(x, y), in ? whole.Color(x, y) : kBackground) << x << "," << y;
      inside += in && whole.Color(x, y) != kBackground;
    }
  }
  EXPECT_GT(inside, 60);
}

// What a None D line from a to b leaves in the depth buffer, from the
// closed form of the walk: pixel k of L lies at start + k * delta / L
// (floored) on both axes and carries depth a.z + floor(k * dz / L).
// Only the steps whose major coordinate lies inside the buffer are formed.
std::vector<u16> ExpectedDepths(const RasterVertex& a, const RasterVertex& b, i32 width, i32 height) {
  std::vector<u16> depth(size_t(width) * height, 0xFFFF);
  i64 xa = a.x >> 4, ya = a.y >> 4, dx = (b.x >> 4) - xa, dy = (b.y >> 4) - ya;
  i64 length = std::max(std::abs(dx), std::abs(dy));
  if (length == 0) return depth;
  bool xMajor = std::abs(dx) > std::abs(dy);
  auto floorDiv = [](i64 n, i64 d) { return n >= 0 ? n / d : -((-n + d - 1) / d); };
  i64 dz = i64(b.z) - a.z;  // the walk steps z by whole-range differences
  i64 start = xMajor ? xa : ya, delta = xMajor ? dx : dy, extent = xMajor ? width : height;
  for (i64 major = 0; major < extent; ++major) {
    i64 k = delta > 0 ? major - start : start - major;
    if (k < 1 || k > length) continue;
    i64 minor = (xMajor ? ya : xa) + floorDiv(k * (xMajor ? dy : dx), length);
    i64 x = xMajor ? major : minor, y = xMajor ? minor : major;
    if (x < 0 || x >= width || y < 0 || y >= height) continue;
    u32 z = u32(i64(a.z) + floorDiv(k * dz, length));
    depth[size_t(y) * width + x] = u16(z >> 16);
  }
  return depth;
}

TEST(SwrLine, SegmentsReachingFarOutsideDrawTheirVisiblePixelsExactly) {
  // Ends thousands, then millions of pixels outside: only the steps inside
  // the buffer are walked, and they land where the whole walk would.
  std::mt19937 rng(208);
  const i32 reaches[] = {40, 3000, 1 << 20, (1 << 27) - 1};
  int drawn = 0;
  for (i32 reach : reaches) {
    // 28.4 ends from reach pixels before the buffer to reach past it,
    // within what a 28.4 value holds.
    auto ends = [&](i64 extent) {
      return std::uniform_int_distribution<i32>(-reach * 16, i32(std::min<i64>((extent + reach) * 16 - 1, INT32_MAX)));
    };
    std::uniform_int_distribution<i32> xDist = ends(320), yDist = ends(240);
    std::uniform_int_distribution<i32> depthDist(0, 0x7fffffff);
    for (int n = 0; n < 60; ++n) {
      RasterHarness h;
      h.Select(VaryingGroup::None, true);
      RasterVertex a = WindowVertex(xDist(rng), yDist(rng), depthDist(rng));
      RasterVertex b = WindowVertex(xDist(rng), yDist(rng), depthDist(rng));
      h.rasterizer.DrawSegment(&a, &b);
      ASSERT_EQ(h.depth, ExpectedDepths(a, b, 320, 240)) << "reach " << reach << " line " << n;
      drawn += !h.DrawnPixels().empty();
    }
  }
  EXPECT_GT(drawn, 40);
  // The longest segment the format holds, across the view's diagonal.
  RasterHarness h;
  h.Select(VaryingGroup::None, true);
  RasterVertex a = WindowVertex(INT32_MIN, INT32_MIN + 7, 0);
  RasterVertex b = WindowVertex(INT32_MAX, INT32_MAX - 5, -1);
  h.rasterizer.DrawSegment(&a, &b);
  EXPECT_EQ(h.depth, ExpectedDepths(a, b, 320, 240));
  EXPECT_EQ(h.DrawnPixels().size(), 240u);
}

TEST(SwrLine, RowSkipKeepsValues) {
  RasterHarness whole;
  BindProbeTexture(whole);
  whole.Select(VaryingGroup::T, false);
  RasterVertex a = PixelVertex(3, 2, 0, {0, 0});
  RasterVertex b = PixelVertex(40, 31, 0, {50000, 0});
  whole.rasterizer.DrawSegment(&a, &b);
  RasterHarness even;
  BindProbeTexture(even);
  even.Select(VaryingGroup::T, false);
  even.rasterizer.rowSkipMask = 1;
  even.rasterizer.DrawSegment(&a, &b);
  for (i32 y = 0; y < 40; ++y) {
    for (i32 x = 0; x < 50; ++x) EXPECT_EQ(even.Color(x, y), y % 2 ? kBackground : whole.Color(x, y));
  }
}

TEST(SwrLine, DepthAndKey) {
  RasterHarness h;
  h.BindTexture(1, 1);
  h.Select(VaryingGroup::None, true);
  h.Depth(2, 1) = 0x4000;  // equal: passes and is rewritten
  h.Depth(3, 1) = 0x3FFF;  // below: both buffers stay
  RasterVertex a = PixelVertex(0, 1, 0x40000000), b = PixelVertex(4, 1, 0x40000000);
  h.rasterizer.DrawSegment(&a, &b);
  EXPECT_EQ(h.Color(2, 1), 0xFFFF);
  EXPECT_EQ(h.Depth(2, 1), 0x4000);
  EXPECT_EQ(h.Color(3, 1), kBackground);
  EXPECT_EQ(h.Depth(3, 1), 0x3FFF);
  EXPECT_EQ(h.Color(4, 1), 0xFFFF);

  h.texture[0] = 0xF810;
  h.Select(VaryingGroup::T, true);
  RasterVertex c = PixelVertex(0, 5, 0x20000000, {0, 0}), d = PixelVertex(3, 5, 0x20000000, {0, 0});
  h.rasterizer.DrawSegment(&c, &d);
  for (i32 x = 1; x <= 3; ++x) {
    EXPECT_EQ(h.Color(x, 5), kBackground);
    EXPECT_EQ(h.Depth(x, 5), 0x2000);
  }
  h.data.keyEnable = 0;
  RasterVertex e = PixelVertex(0, 6, 0x20000000, {0, 0}), f = PixelVertex(3, 6, 0x20000000, {0, 0});
  h.rasterizer.DrawSegment(&e, &f);
  EXPECT_EQ(h.Color(2, 6), 0xF810);
  EXPECT_EQ(h.Depth(2, 6), 0x2000);
}

TEST(SwrLine, EveryVariantShadesItsPixels) {
  // Constant varyings: every pixel gets the group's colour for texel 0xA5B3,
  // colour (1.0, 0.5, 0.25) and light level 200 (as the point test).
  const std::pair<VaryingGroup, u16> rows[] = {
      {VaryingGroup::None, 0xFFFF}, {VaryingGroup::L, 0xC638}, {VaryingGroup::C, 0xFBE7},
      {VaryingGroup::CL, 0xC306},   {VaryingGroup::T, 0xA5B3}, {VaryingGroup::TL, 0x7C6E},
      {VaryingGroup::TC, 0xA2C4},   {VaryingGroup::TCL, 0x7A23},
  };
  for (const auto& [group, color] : rows) {
    for (bool depthTest : {false, true}) {
      RasterHarness h;
      h.BindTexture(1, 1);
      h.texture[0] = 0xA5B3;
      h.Select(group, depthTest);
      std::vector<i32> v;
      if (GroupHasTexture(group)) v.insert(v.end(), {0, 0});
      if (GroupHasColor(group)) v.insert(v.end(), {kOne, kOne / 2, kOne / 4});
      if (GroupHasLight(group)) v.push_back(200 * kOne);
      RasterVertex a = PixelVertex(1, 1, 0x30000000), b = PixelVertex(9, 4, 0x30000000);
      for (size_t j = 0; j < v.size(); ++j) a.varying[j] = b.varying[j] = v[j];
      h.rasterizer.DrawSegment(&a, &b);
      Pixels drawn = h.DrawnPixels();
      EXPECT_EQ(drawn.size(), 8u) << int(group);
      for (auto [x, y] : drawn) {
        EXPECT_EQ(h.Color(x, y), color) << int(group);
        EXPECT_EQ(h.Depth(x, y), depthTest ? 0x3000 : 0xFFFF) << int(group);
      }
    }
  }
}

}  // namespace
}  // namespace swr
