// The part of the GL-like front end's state (SoftGLState) that the rasterizer
// and the vertex stage read: render target, combined matrix, light, texture
// and colour key. The front end embeds one and hands it to both stages.
#pragma once

#include "swr/fixed.h"

namespace swr {

struct SoftGLRasterData {
  u16* colorBuffer = nullptr;  // RGB565, pixel (x, y) at y * pitch + x
  u16* depthBuffer = nullptr;  // same layout; 0xFFFF is farthest
  i32 pitch = 0;               // pixels per row of both buffers
  // Rows both buffers hold. The rasterizer never writes at or below this row
  // nor at or right of column pitch, whatever the clip rectangle says.
  i32 height = 0;
  i32 matrix[16] = {};     // projection x model-view, row-major 16.16
  i32 lightDir[3] = {};    // 16.16; nothing sets it
  const u16* texturePixels = nullptr;  // RGB565, row 0 first; null = none bound
  i32 textureWidth = 0;
  i32 textureHeight = 0;
  u16 colorKey = 0;  // texel value that is not drawn ...
  u8 keyEnable = 0;  // ... while this is not 0
};

}  // namespace swr
