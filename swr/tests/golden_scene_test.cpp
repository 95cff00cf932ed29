// Golden frames: a small textured, coloured, depth-tested scene rendered at
// 320x240 on the affine path (the handheld's) and on the perspective path,
// compared by checksum; PNG copies are written for a person to look at.
#include <gtest/gtest.h>

#include "swr/tests/golden_image.h"
#include "swr/tests/raster_harness.h"

namespace swr {
namespace {

// 32x32 checker of two colours with a keyed disc in the middle.
void BindSceneTexture(RasterHarness& h) {
  h.texture.assign(32 * 32, 0);
  for (i32 y = 0; y < 32; ++y) {
    for (i32 x = 0; x < 32; ++x) {
      bool light = ((x >> 3) ^ (y >> 3)) & 1;
      i32 dx = x - 16, dy = y - 16;
      h.texture[size_t(y) * 32 + x] = dx * dx + dy * dy < 36 ? 0xF810 : (light ? 0xFFE0 : 0x001F);
    }
  }
  h.data.texturePixels = h.texture.data();
  h.data.textureWidth = 32;
  h.data.textureHeight = 32;
  h.data.keyEnable = 1;
  h.data.colorKey = 0xF810;
}

RasterVertex V(i32 x, i32 y, u32 z, i32 w, std::initializer_list<i32> varyings) {
  RasterVertex v = WindowVertex(x, y, static_cast<i32>(z), varyings);
  v.w = w;
  return v;
}

void Triangle(RasterHarness& h, VaryingGroup group, const RasterVertex& a, const RasterVertex& b,
              const RasterVertex& c) {
  h.Select(group, true);
  h.rasterizer.DrawTriangle(&a, &b, &c);
}

void RenderScene(RasterHarness& h) {
  BindSceneTexture(h);
  // Backdrop: a far, vertex-coloured full-screen quad.
  RasterVertex b0 = V(0, 0, 0xF0000000, kOne, {0, 0, kOne / 3});
  RasterVertex b1 = V(320 * 16, 0, 0xF0000000, kOne, {0, kOne / 4, kOne / 2});
  RasterVertex b2 = V(320 * 16, 240 * 16, 0xF0000000, kOne, {kOne / 5, kOne / 2, kOne / 4});
  RasterVertex b3 = V(0, 240 * 16, 0xF0000000, kOne, {kOne / 3, 0, kOne / 5});
  Triangle(h, VaryingGroup::C, b0, b3, b2);
  Triangle(h, VaryingGroup::C, b0, b2, b1);
  // A textured floor receding into the distance: w grows with depth.
  RasterVertex f0 = V(10 * 16, 230 * 16, 0x40000000, kOne, {0, 0});
  RasterVertex f1 = V(310 * 16, 230 * 16, 0x40000000, kOne, {4 * kOne, 0});
  RasterVertex f2 = V(220 * 16 + 8, 120 * 16, 0xC0000000, 4 * kOne, {4 * kOne, 4 * kOne});
  RasterVertex f3 = V(100 * 16 - 8, 120 * 16, 0xC0000000, 4 * kOne, {0, 4 * kOne});
  Triangle(h, VaryingGroup::T, f0, f1, f2);
  Triangle(h, VaryingGroup::T, f0, f2, f3);
  // A colour fan cutting through the floor in depth.
  const i32 cx = 160 * 16, cy = 150 * 16;
  const i32 rim[9][2] = {{0, -90}, {64, -64}, {90, 0}, {64, 64}, {0, 90}, {-64, 64}, {-90, 0}, {-64, -64}, {0, -90}};
  RasterVertex centre = V(cx, cy, 0x20000000, kOne, {kOne, kOne, kOne});
  for (int i = 0; i < 8; ++i) {
    RasterVertex p = V(cx + rim[i][0] * 16, cy + rim[i][1] * 16, 0x90000000, 2 * kOne,
                       {i & 1 ? kOne : 0, i & 2 ? kOne : kOne / 4, i & 4 ? kOne : 0});
    RasterVertex q = V(cx + rim[i + 1][0] * 16, cy + rim[i + 1][1] * 16, 0x90000000, 2 * kOne,
                       {(i + 1) & 1 ? kOne : 0, (i + 1) & 2 ? kOne : kOne / 4, (i + 1) & 4 ? kOne : 0});
    Triangle(h, VaryingGroup::C, centre, q, p);
  }
  // A tinted, textured sprite in front of everything, with its keyed hole.
  RasterVertex s0 = V(20 * 16, 20 * 16, 0x10000000, kOne, {0, kOne, kOne, kOne / 2, kOne / 2});
  RasterVertex s1 = V(100 * 16, 30 * 16, 0x10000000, 3 * kOne / 2, {kOne, kOne, kOne / 2, kOne, kOne / 2});
  RasterVertex s2 = V(90 * 16, 110 * 16, 0x10000000, 2 * kOne, {kOne, 0, kOne / 2, kOne / 2, kOne});
  RasterVertex s3 = V(15 * 16, 100 * 16, 0x10000000, 3 * kOne / 2, {0, 0, kOne, kOne, kOne});
  Triangle(h, VaryingGroup::TC, s0, s3, s2);
  Triangle(h, VaryingGroup::TC, s0, s2, s1);
}

struct Golden {
  const char* name;
  u8 perspective;
  uint32_t colorCrc;
  uint32_t depthCrc;
};

TEST(SwrGoldenScene, MatchesItsChecksums) {
  const Golden goldens[] = {
      {"swr_scene_affine.png", 0, 0x8b5d4b77u, 0x7c6f8696u},
      {"swr_scene_perspective.png", 1, 0xf51afa27u, 0xbc92d2efu},
  };
  for (const Golden& golden : goldens) {
    RasterHarness h;
    h.rasterizer.perspectiveCorrect = golden.perspective;
    RenderScene(h);
    EXPECT_TRUE(WriteRgb565Png(ArtifactPath(golden.name), h.color, 320, 240));
    EXPECT_EQ(BufferCrc(h.color), golden.colorCrc) << golden.name << std::hex << " 0x" << BufferCrc(h.color);
    EXPECT_EQ(BufferCrc(h.depth), golden.depthCrc) << golden.name << std::hex << " 0x" << BufferCrc(h.depth);
  }
}

}  // namespace
}  // namespace swr
