// Test harness: a 320x240 colour and depth buffer pair, a texture and one
// rasterizer drawing into them, with helpers to build window-space vertices.
#pragma once

#include "swr/rasterizer.h"

#include <cstdint>
#include <initializer_list>
#include <vector>

namespace swr {

constexpr i32 kOne = 0x10000;
constexpr u16 kBackground = 0x1234;

struct RasterHarness {
  i32 width;
  i32 height;
  std::vector<u16> color;
  std::vector<u16> depth;
  std::vector<u16> texture;
  SoftGLRasterData data;
  RasterizerSubdivAffine rasterizer{data};

  explicit RasterHarness(i32 w = 320, i32 h = 240)
      : width(w), height(h), color(size_t(w) * h, kBackground), depth(size_t(w) * h, 0xFFFF) {
    data.colorBuffer = color.data();
    data.depthBuffer = depth.data();
    data.pitch = w;
    data.height = h;
    data.colorKey = 0xF810;
    data.keyEnable = 1;
    rasterizer.SetClipRect(0, 0, w, h);
  }

  // A w x h texture whose texel (col, row) is row * 64 + col + 1.
  void BindTexture(i32 w, i32 h) {
    texture.assign(size_t(w) * h, 0);
    for (i32 row = 0; row < h; ++row) {
      for (i32 col = 0; col < w; ++col) texture[size_t(row) * w + col] = u16(row * 64 + col + 1);
    }
    data.texturePixels = texture.data();
    data.textureWidth = w;
    data.textureHeight = h;
  }

  void Select(VaryingGroup group, bool depthTest) { SetShaderVariant(rasterizer, group, depthTest); }

  u16& Color(i32 x, i32 y) { return color[size_t(y) * width + x]; }
  u16& Depth(i32 x, i32 y) { return depth[size_t(y) * width + x]; }

  // Pixels whose colour differs from the background.
  std::vector<std::pair<i32, i32>> DrawnPixels() const {
    std::vector<std::pair<i32, i32>> pixels;
    for (i32 y = 0; y < height; ++y) {
      for (i32 x = 0; x < width; ++x) {
        if (color[size_t(y) * width + x] != kBackground) pixels.emplace_back(x, y);
      }
    }
    return pixels;
  }

  bool Untouched() const {
    for (u16 c : color) {
      if (c != kBackground) return false;
    }
    for (u16 d : depth) {
      if (d != 0xFFFF) return false;
    }
    return true;
  }
};

// A vertex at 28.4 window position (x, y) with depth z and varyings.
inline RasterVertex WindowVertex(i32 x, i32 y, i32 z, std::initializer_list<i32> varyings = {}) {
  RasterVertex v;
  v.x = x;
  v.y = y;
  v.z = z;
  v.w = kOne;
  int slot = 0;
  for (i32 value : varyings) v.varying[slot++] = value;
  return v;
}

// A vertex at the top-left corner of pixel (px, py).
inline RasterVertex PixelVertex(i32 px, i32 py, i32 z, std::initializer_list<i32> varyings = {}) {
  return WindowVertex(px * 16, py * 16, z, varyings);
}

}  // namespace swr
