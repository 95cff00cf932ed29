// The vertex record of the vertex and raster stages, and the front end's
// fixed-point input vertex.
#pragma once

#include "swr/fixed.h"

namespace swr {

// x, y, z, w in clip space (16.16) until projection; afterwards x and y are
// 28.4 window coordinates (y down) and z the 32-bit window depth whose upper
// 16 bits meet the depth buffer. A variant uses the first varyingCount
// varyings, in the order u, v, r, g, b, i of the groups it has.
struct RasterVertex {
  i32 x = 0;
  i32 y = 0;
  i32 z = 0;
  i32 w = 0;
  i32 varying[8] = {};
};
static_assert(sizeof(RasterVertex) == 48, "RasterVertex is 48 bytes");

// One vertex of the front end's vertex buffers, all 16.16 (colour 1.0 = full).
struct FixedVertex {
  i32 x = 0, y = 0, z = 0;
  i32 nx = 0, ny = 0, nz = 0;
  i32 r = 0, g = 0, b = 0;
  i32 u = 0, v = 0;
};
static_assert(sizeof(FixedVertex) == 44, "FixedVertex is 44 bytes");

}  // namespace swr
