// The per-pixel rule of every shader variant: depth test and write, texel
// fetch with colour key, and the group's RGB565 colour. Expanded in place in
// every point, line and span instance; only the key and depth compare branch.
#pragma once

#include "swr/rasterizer.h"

namespace swr {

// What the fragment rule reads of the front end's state, loaded once per
// primitive (the state never changes during one).
struct FragmentTarget {
  u16* color = nullptr;
  u16* depth = nullptr;
  i32 pitch = 0;
  const u16* texels = nullptr;
  i32 textureWidth = 0;
  u32 widthSpan = 0;   // W - 1
  u32 heightSpan = 0;  // H - 1
  u32 colorKey = 0;  // widened: the 16-bit pixel stores cannot alias it
  bool keyEnabled = false;

  [[gnu::always_inline]] explicit FragmentTarget(const SoftGLRasterData& gl)
      : color(gl.colorBuffer),
        depth(gl.depthBuffer),
        pitch(gl.pitch),
        texels(gl.texturePixels),
        textureWidth(gl.textureWidth),
        widthSpan(static_cast<u32>(gl.textureWidth) - 1),
        heightSpan(static_cast<u32>(gl.textureHeight) - 1),
        colorKey(gl.colorKey),
        keyEnabled(gl.keyEnable != 0) {}
};

// Only the fraction of u and v addresses the texture, so it repeats; the
// factors W - 1 and H - 1 mean column W - 1 and row 0 are never fetched.
inline u32 SampleTexel(const FragmentTarget& target, i32 u, i32 v) {
  u32 col = ((static_cast<u32>(u) & 0xffff) * target.widthSpan) >> 16;
  u32 row = target.heightSpan - (((static_cast<u32>(v) & 0xffff) * target.heightSpan) >> 16);
  return target.texels[row * static_cast<u32>(target.textureWidth) + col];
}

// v held to [0, top] with masks instead of compares, so the per-pixel
// paths carry no branch for it; top is positive.
inline u32 HoldToRange(i32 v, i32 top) {
  i32 low = v & ~(v >> 31);         // negative becomes 0
  i32 over = (top - low) >> 31;     // all ones above top
  return static_cast<u32>((low & ~over) | (top & over));
}

// Light level e: the integer part of i, held to 0..255.
inline u32 LightLevel(i32 i) { return HoldToRange(i >> 16, 255); }

// Colour channels are held to [0, 1.0] before packing: interpolation can
// carry one a little outside, and unheld it would spill into the next field
// (a red of -1 would store full red instead of black).
inline u32 ColorChannel(i32 c) { return HoldToRange(c, kFixedOne); }

// 8-bit channels scaled by the light level: red and blue by e/2048, green by e/1024.
inline u32 LitColor(u32 e, u32 r8, u32 g8, u32 b8) {
  return (((e * r8) >> 11) << 11) + (((e * g8) >> 10) << 5) + ((e * b8) >> 11);
}

// The group's colour for texel t (textured groups) and the pixel's varyings.
// All products are 32-bit unsigned and the fields are added. Hold false
// skips holding the colour channels, for callers that know them in range.
template <class V, bool Hold = true>
inline u32 FragmentColor(u32 t, const i32* varying) {
  auto channel = [](i32 c) { return Hold ? ColorChannel(c) : static_cast<u32>(c); };
  u32 tR = (t >> 11) << 3;
  u32 tG = ((t >> 5) & 63) << 2;
  u32 tB = (t & 31) << 3;
  if constexpr (V::kTexture && !V::kColor && !V::kLight) {
    return t;
  } else if constexpr (!V::kTexture && !V::kColor && !V::kLight) {
    return 0xFFFF;
  } else if constexpr (!V::kTexture && !V::kColor) {  // L: a grey
    u32 f = LightLevel(varying[V::kI]) * 255;
    return ((f >> 11) << 11) + ((f >> 10) << 5) + (f >> 11);
  } else if constexpr (!V::kTexture && !V::kLight) {  // C
    u32 r = channel(varying[V::kR]) * 255;
    u32 g = channel(varying[V::kG]) * 255;
    u32 b = channel(varying[V::kB]) * 255;
    return ((r >> 19) << 11) + ((g >> 18) << 5) + (b >> 19);
  } else if constexpr (!V::kTexture) {  // CL
    u32 r8 = (channel(varying[V::kR]) * 255) >> 16;
    u32 g8 = (channel(varying[V::kG]) * 255) >> 16;
    u32 b8 = (channel(varying[V::kB]) * 255) >> 16;
    return LitColor(LightLevel(varying[V::kI]), r8, g8, b8);
  } else if constexpr (!V::kColor) {
    // TL scales the texel by the light level: it is TCL with colour 1.0.
    return LitColor(LightLevel(varying[V::kI]), tR, tG, tB);
  } else if constexpr (!V::kLight) {  // TC
    u32 r = channel(varying[V::kR]) * tR;
    u32 g = channel(varying[V::kG]) * tG;
    u32 b = channel(varying[V::kB]) * tB;
    return ((r >> 19) << 11) + ((g >> 18) << 5) + (b >> 19);
  } else {  // TCL
    u32 r8 = (channel(varying[V::kR]) * tR) >> 16;
    u32 g8 = (channel(varying[V::kG]) * tG) >> 16;
    u32 b8 = (channel(varying[V::kB]) * tB) >> 16;
    return LitColor(LightLevel(varying[V::kI]), r8, g8, b8);
  }
}

// One pixel at index p: depth test and write first, then texel and key, then colour.
template <class V, bool Hold = true>
inline void ShadeFragment(const FragmentTarget& target, u32 p, i32 z, const i32* varying) {
  if constexpr (V::kDepth) {
    u16 d = static_cast<u16>(static_cast<u32>(z) >> 16);
    if (target.depth[p] < d) return;
    target.depth[p] = d;
  }
  u32 t = 0;
  if constexpr (V::kTexture) {
    t = SampleTexel(target, varying[V::kU], varying[V::kV]);
    if (target.keyEnabled && t == target.colorKey) return;
  }
  target.color[p] = static_cast<u16>(FragmentColor<V, Hold>(t, varying));
}

// Pixel index of (x, y); both lie inside the buffers.
inline u32 PixelIndex(const FragmentTarget& target, i32 x, i32 y) {
  return static_cast<u32>(y) * static_cast<u32>(target.pitch) + static_cast<u32>(x);
}

template <class V>
bool RasterizerTemplateShaderBase::PrimitiveBounds(PixelBounds& bounds) const {
  const SoftGLRasterData& data = *gl;
  if (data.colorBuffer == nullptr) return false;
  if (V::kDepth && data.depthBuffer == nullptr) return false;
  if (V::kTexture && (data.texturePixels == nullptr || data.textureWidth < 1 || data.textureHeight < 1)) {
    return false;
  }
  bounds.x0 = clipX0 > 0 ? clipX0 : 0;
  bounds.y0 = clipY0 > 0 ? clipY0 : 0;
  bounds.x1 = clipX1 < data.pitch ? clipX1 : data.pitch;
  bounds.y1 = clipY1 < data.height ? clipY1 : data.height;
  return bounds.x0 < bounds.x1 && bounds.y0 < bounds.y1;
}

}  // namespace swr
