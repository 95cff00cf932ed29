// Fragment rules of all sixteen variants, drawn as points: colour formulas,
// depth test and write, texel addressing, colour key, and the pixel tests.
#include <gtest/gtest.h>

#include "swr/fragment.h"
#include "swr/tests/raster_harness.h"

namespace swr {
namespace {

// Varyings for a group from u, v, r, g, b, i, in the group's slot order.
RasterVertex GroupVertex(VaryingGroup group, i32 px, i32 py, i32 z, i32 u, i32 v, i32 r, i32 g, i32 b, i32 i) {
  RasterVertex vertex = PixelVertex(px, py, z);
  int slot = 0;
  if (GroupHasTexture(group)) {
    vertex.varying[slot++] = u;
    vertex.varying[slot++] = v;
  }
  if (GroupHasColor(group)) {
    vertex.varying[slot++] = r;
    vertex.varying[slot++] = g;
    vertex.varying[slot++] = b;
  }
  if (GroupHasLight(group)) vertex.varying[slot++] = i;
  return vertex;
}

void DrawPoint(RasterHarness& h, const RasterVertex& v) { h.rasterizer.DrawPoint(&v); }

TEST(SwrFragment, EveryVariantColour) {
  // Texel 0xA5B3, colour (1.0, 0.5, 0.25), light level 200.
  struct Row {
    VaryingGroup group;
    u16 color;
  };
  const Row rows[] = {
      {VaryingGroup::None, 0xFFFF}, {VaryingGroup::L, 0xC638}, {VaryingGroup::C, 0xFBE7},
      {VaryingGroup::CL, 0xC306},   {VaryingGroup::T, 0xA5B3}, {VaryingGroup::TL, 0x7C6E},
      {VaryingGroup::TC, 0xA2C4},   {VaryingGroup::TCL, 0x7A23},
  };
  for (const Row& row : rows) {
    for (bool depthTest : {false, true}) {
      RasterHarness h;
      h.BindTexture(4, 4);
      h.texture[3 * 4 + 0] = 0xA5B3;  // u = 0, v = 0 addresses column 0, row H - 1
      h.Select(row.group, depthTest);
      DrawPoint(h, GroupVertex(row.group, 7, 9, 0x12345678, 0, 0, kOne, kOne / 2, kOne / 4, 200 * kOne));
      EXPECT_EQ(h.Color(7, 9), row.color) << int(row.group) << (depthTest ? " D" : " noD");
      EXPECT_EQ(h.Depth(7, 9), depthTest ? 0x1234 : 0xFFFF) << int(row.group);
      EXPECT_EQ(h.DrawnPixels().size(), 1u);
    }
  }
}

TEST(SwrFragment, WorkedColours) {
  struct Row {
    VaryingGroup group;
    i32 r, g, b, i;
    u16 texel;
    u16 color;
  };
  const Row rows[] = {
      {VaryingGroup::L, 0, 0, 0, 255 * kOne, 0, 0xFFFF},
      {VaryingGroup::L, 0, 0, 0, 31 * kOne, 0, 0x18E3},
      {VaryingGroup::L, 0, 0, 0, -kOne, 0, 0x0000},
      {VaryingGroup::L, 0, 0, 0, 300 * kOne, 0, 0xFFFF},
      {VaryingGroup::L, 0, 0, 0, kOne - 1, 0, 0x0000},
      {VaryingGroup::C, kOne, kOne, kOne, 0, 0, 0xFFFF},
      {VaryingGroup::C, kOne, 0, 0, 0, 0, 0xF800},
      {VaryingGroup::C, 0, kOne / 2, 0, 0, 0, 0x03E0},
      {VaryingGroup::CL, kOne, kOne, kOne, 255 * kOne, 0, 0xFFFF},
      {VaryingGroup::CL, kOne, kOne, kOne, -5 * kOne, 0, 0x0000},
      {VaryingGroup::CL, kOne, 0, 33411, 255 * kOne, 0, 0xF810},  // equals the key: no key test in CL
      {VaryingGroup::T, 0, 0, 0, 0, 0xF81F, 0xF81F},
      {VaryingGroup::TL, 0, 0, 0, 255 * kOne, 0xFFFF, 0xF7DE},
      {VaryingGroup::TL, 0, 0, 0, 0, 0xFFFF, 0x0000},
      {VaryingGroup::TCL, kOne, kOne, kOne, 255 * kOne, 0xFFFF, 0xF7DE},
      {VaryingGroup::TC, kOne, kOne, kOne, 0, 0xA5B3, 0xA5B3},
      {VaryingGroup::TC, kOne, kOne, kOne, 0, 0xFFFF, 0xFFFF},
      {VaryingGroup::TC, 0, 0, 0, 0, 0xA5B3, 0x0000},
  };
  for (const Row& row : rows) {
    RasterHarness h;
    h.BindTexture(1, 1);
    h.texture[0] = row.texel;
    h.Select(row.group, false);
    DrawPoint(h, GroupVertex(row.group, 3, 4, 0, 0, 0, row.r, row.g, row.b, row.i));
    EXPECT_EQ(h.Color(3, 4), row.color) << "group " << int(row.group) << " i " << row.i;
  }
}

TEST(SwrFragment, ColourChannelsAreHeldToTheirRange) {
  // Slightly outside [0, 1.0] must not spill into a neighbouring field.
  struct Row {
    VaryingGroup group;
    i32 r, g, b;
    u16 color;
  };
  const Row rows[] = {
      {VaryingGroup::C, -1, 0, 0, 0x0000},       {VaryingGroup::C, 0, -1, 0, 0x0000},
      {VaryingGroup::C, 0, 0, -1, 0x0000},       {VaryingGroup::C, kOne + 5, kOne, kOne, 0xFFFF},
      {VaryingGroup::C, -kOne, kOne + 9, -3, 0x07E0},
      {VaryingGroup::TC, -1, -1, -1, 0x0000},    {VaryingGroup::TC, kOne + 1, kOne + 1, kOne + 1, 0xFFFF},
  };
  for (const Row& row : rows) {
    RasterHarness h;
    h.BindTexture(1, 1);
    h.texture[0] = 0xFFFF;
    h.Select(row.group, false);
    DrawPoint(h, GroupVertex(row.group, 3, 4, 0, 0, 0, row.r, row.g, row.b, 0));
    EXPECT_EQ(h.Color(3, 4), row.color) << row.r << " " << row.g << " " << row.b;
  }
}

TEST(SwrFragment, RowsWithColoursOutOfRangeAreHeldPixelByPixel) {
  // Red runs from -1.0 to 2.0 across every row, blue stays at -0.25: the
  // rows in range and the rows that need holding must both pack cleanly.
  RasterHarness h;
  h.Select(VaryingGroup::C, false);
  RasterVertex a = PixelVertex(10, 10, 0, {-kOne, kOne / 2, -kOne / 4});
  RasterVertex b = PixelVertex(10, 110, 0, {-kOne, kOne / 2, -kOne / 4});
  RasterVertex c = PixelVertex(310, 10, 0, {2 * kOne, kOne / 2, -kOne / 4});
  h.rasterizer.DrawTriangle(&a, &b, &c);
  int rows = 0;
  for (i32 y = 10; y < 110; ++y) {
    u32 previousRed = 0;
    bool sawBlack = false, sawFull = false;
    for (i32 x = 0; x < 320; ++x) {
      u16 color = h.Color(x, y);
      if (color == kBackground) continue;
      u32 red = color >> 11;
      EXPECT_EQ((color >> 5) & 63, 31u) << x << "," << y;
      EXPECT_EQ(color & 31, 0u) << x << "," << y;
      EXPECT_GE(red, previousRed) << x << "," << y;
      previousRed = red;
      sawBlack = sawBlack || red == 0;
      sawFull = sawFull || red == 31;
    }
    rows += sawBlack && sawFull;
  }
  EXPECT_GT(rows, 30);
}

TEST(SwrFragment, MaskedHoldMatchesAPlainClamp) {
  const i32 tops[] = {255, kOne};
  for (i32 top : tops) {
    const i32 values[] = {INT32_MIN, INT32_MIN + 1, -top - 1, -1, 0, 1, top - 1, top, top + 1, INT32_MAX - 1, INT32_MAX};
    for (i32 v : values) {
      u32 plain = u32(v < 0 ? 0 : (v > top ? top : v));
      EXPECT_EQ(HoldToRange(v, top), plain) << v << " to " << top;
    }
  }
}

TEST(SwrFragment, DepthTest) {
  RasterHarness h;
  h.Select(VaryingGroup::None, true);
  // Equal passes and rewrites.
  h.Depth(5, 5) = 0x4000;
  DrawPoint(h, PixelVertex(5, 5, 0x4000FFFF));
  EXPECT_EQ(h.Color(5, 5), 0xFFFF);
  EXPECT_EQ(h.Depth(5, 5), 0x4000);
  // A stored depth one below rejects: nothing is written.
  h.Depth(6, 5) = 0x3FFF;
  DrawPoint(h, PixelVertex(6, 5, 0x40000000));
  EXPECT_EQ(h.Color(6, 5), kBackground);
  EXPECT_EQ(h.Depth(6, 5), 0x3FFF);
  // Nearer passes and writes its depth.
  DrawPoint(h, PixelVertex(7, 5, 0x00010000));
  EXPECT_EQ(h.Depth(7, 5), 0x0001);
  // z with its top bit set is read unsigned: far.
  DrawPoint(h, PixelVertex(8, 5, i32(0x80000000u)));
  EXPECT_EQ(h.Depth(8, 5), 0x8000);
  h.Depth(9, 5) = 0x7FFF;
  DrawPoint(h, PixelVertex(9, 5, i32(0x80000000u)));
  EXPECT_EQ(h.Color(9, 5), kBackground);
}

TEST(SwrFragment, NoDepthVariantsNeverTouchDepth) {
  for (VaryingGroup group : {VaryingGroup::None, VaryingGroup::C, VaryingGroup::T, VaryingGroup::TCL}) {
    RasterHarness h;
    h.BindTexture(2, 2);
    h.Depth(5, 5) = 0;  // nearest possible: a depth test would reject
    h.Select(group, false);
    DrawPoint(h, GroupVertex(group, 5, 5, -1, 0, 0, kOne, kOne, kOne, 255 * kOne));
    EXPECT_NE(h.Color(5, 5), kBackground) << int(group);
    EXPECT_EQ(h.Depth(5, 5), 0) << int(group);
  }
}

TEST(SwrFragment, ColourKey) {
  RasterHarness h;
  h.BindTexture(1, 1);
  h.texture[0] = 0xF810;
  // Keyed: the depth is written, the colour is not.
  for (VaryingGroup group : {VaryingGroup::T, VaryingGroup::TL, VaryingGroup::TC, VaryingGroup::TCL}) {
    h.Select(group, true);
    DrawPoint(h, GroupVertex(group, 2, 2, 0x20000000, 0, 0, kOne, kOne, kOne, 255 * kOne));
    EXPECT_EQ(h.Color(2, 2), kBackground) << int(group);
    EXPECT_EQ(h.Depth(2, 2), 0x2000) << int(group);
  }
  // Key disabled: the key colour is drawn unchanged by T.
  h.data.keyEnable = 0;
  h.Select(VaryingGroup::T, true);
  DrawPoint(h, PixelVertex(2, 2, 0x20000000, {0, 0}));
  EXPECT_EQ(h.Color(2, 2), 0xF810);
}

TEST(SwrFragment, TexelAddressing) {
  struct Row {
    i32 w, h, u, v, col, row;
  };
  const Row rows[] = {
      {64, 32, kOne / 4, 0, 15, 31},          // v = 0 is the last stored row
      {64, 32, kOne + kOne / 4, 0, 15, 31},   // 1.25 fetches what 0.25 does
      {64, 32, -kOne * 3 / 4, 0, 15, 31},     // so does -0.75
      {64, 32, 0xFFFF, 0xFFFF, 62, 1},        // column W - 1 and row 0 are never fetched
      {64, 32, kOne, kOne, 0, 31},            // 1.0 wraps to 0
      {64, 32, kOne / 2, kOne / 2, 31, 16},
      {1, 1, 0xFFFF, 0xFFFF, 0, 0},
      {1, 8, 0x8000, 0x8000, 0, 4},
  };
  for (const Row& row : rows) {
    RasterHarness h;
    h.BindTexture(row.w, row.h);
    h.data.keyEnable = 0;
    h.Select(VaryingGroup::T, false);
    DrawPoint(h, PixelVertex(1, 1, 0, {row.u, row.v}));
    EXPECT_EQ(h.Color(1, 1), row.row * 64 + row.col + 1) << "u " << row.u << " v " << row.v << " W " << row.w;
  }
}

TEST(SwrFragment, TexturedVariantsNeedTexels) {
  // No texture, or one with no texels, draws nothing rather than reading wild memory.
  RasterHarness h;
  h.Select(VaryingGroup::T, true);
  DrawPoint(h, PixelVertex(1, 1, 0, {0, 0}));
  EXPECT_TRUE(h.Untouched());
  u16 texel = 0x1111;
  h.data.texturePixels = &texel;
  h.data.textureWidth = 0;
  h.data.textureHeight = 1;
  DrawPoint(h, PixelVertex(1, 1, 0, {0, 0}));
  h.data.textureWidth = 1;
  h.data.textureHeight = 0;
  DrawPoint(h, PixelVertex(1, 1, 0, {0, 0}));
  EXPECT_TRUE(h.Untouched());
}

TEST(SwrPoint, PixelTests) {
  RasterHarness h;
  h.Select(VaryingGroup::None, false);
  h.rasterizer.SetClipRect(10, 20, 100, 50);  // columns 10..109, rows 20..69
  const i32 points[][2] = {
      // 28.4 positions; only the second and fourth lie inside.
      {-8, 40},                          // column -1
      {10 * 16, 20 * 16},                // top-left corner of the rectangle
      {10 * 16 - 1, 30 * 16},            // column 9
      {109 * 16 + 15, 69 * 16 + 15},     // bottom-right pixel
      {110 * 16, 30 * 16},               // column = clipX1
      {50 * 16, 70 * 16},                // row = clipY1
      {50 * 16, 19 * 16 + 15},           // row 19
      {400 * 16, 19 * 16},               // above the rectangle whatever the column
  };
  for (const auto& p : points) {
    RasterVertex v = WindowVertex(p[0], p[1], 0);
    h.rasterizer.DrawPoint(&v);
  }
  std::vector<std::pair<i32, i32>> expected = {{10, 20}, {109, 69}};
  EXPECT_EQ(h.DrawnPixels(), expected);
}

TEST(SwrPoint, RowSkip) {
  RasterHarness h;
  h.Select(VaryingGroup::None, false);
  h.rasterizer.rowSkipMask = 1;
  for (i32 y = 0; y < 6; ++y) {
    RasterVertex v = PixelVertex(3, y, 0);
    h.rasterizer.DrawPoint(&v);
  }
  h.rasterizer.rowSkipOffset = 1;
  for (i32 y = 0; y < 6; ++y) {
    RasterVertex v = PixelVertex(4, y, 0);
    h.rasterizer.DrawPoint(&v);
  }
  std::vector<std::pair<i32, i32>> expected = {{3, 0}, {4, 1}, {3, 2}, {4, 3}, {3, 4}, {4, 5}};
  EXPECT_EQ(h.DrawnPixels(), expected);
}

TEST(SwrPoint, ClipRectangleIsCutToTheBuffers) {
  // A viewport reaching past the display must not write past the buffers.
  RasterHarness h(32, 24);
  h.Select(VaryingGroup::None, true);
  h.rasterizer.SetClipRect(20, 10, 100, 100);
  const i32 pixels[][2] = {{31, 23}, {32, 23}, {31, 24}, {100, 100}, {40, 5}};
  for (const auto& p : pixels) {
    RasterVertex v = PixelVertex(p[0], p[1], 0);
    h.rasterizer.DrawPoint(&v);
  }
  std::vector<std::pair<i32, i32>> expected = {{31, 23}};
  EXPECT_EQ(h.DrawnPixels(), expected);
  // Fields written directly, negative ones included, are cut as well.
  h.rasterizer.clipX0 = -50;
  h.rasterizer.clipY0 = -50;
  RasterVertex v = PixelVertex(-1, 0, 0);
  h.rasterizer.DrawPoint(&v);
  EXPECT_EQ(h.DrawnPixels().size(), 1u);
  // No buffers yet: nothing is drawn.
  h.data.colorBuffer = nullptr;
  v = PixelVertex(25, 15, 0);
  h.rasterizer.DrawPoint(&v);
  EXPECT_EQ(h.DrawnPixels().size(), 1u);
}

}  // namespace
}  // namespace swr
