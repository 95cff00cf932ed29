// The process functions of the vertex stage, one per varying group: walk the
// index list through a 16-entry vertex cache, shade each new vertex into the
// batch (combined matrix, the group's varyings) and push its pool slot.
#pragma once

#include <cstddef>
#include <cstring>

#include "swr/unroll.h"
#include "swr/vertex_processor.h"

namespace swr {

// Light intensity 0 .. 31.0 from the stored normal and the light direction;
// not held to a range (the lit groups are never chosen).
inline i32 LightIntensity(const FixedVertex& s, const i32 light[3]) {
  u64 dot = static_cast<u64>(static_cast<i64>(s.nx) * light[0]) + static_cast<u64>(static_cast<i64>(s.ny) * light[1]) +
            static_cast<u64>(static_cast<i64>(s.nz) * light[2]);
  i32 d = static_cast<i32>(dot >> 16);
  return WrapMul(WrapAdd(0x8000, FixedMul(0x8000, d)), 31);
}

// One row of M times (x, y, z, 1.0): four 64-bit products summed, bits 16..47.
inline i32 TransformRow(const i32* row, const FixedVertex& s) {
  u64 sum = static_cast<u64>(static_cast<i64>(row[0]) * s.x) + static_cast<u64>(static_cast<i64>(row[1]) * s.y) +
            static_cast<u64>(static_cast<i64>(row[2]) * s.z) + static_cast<u64>(static_cast<i64>(row[3]) * kFixedOne);
  return static_cast<i32>(sum >> 16);
}

// Clip-space position and the group's varyings in the order u, v, r, g, b, i.
template <VaryingGroup G>
void ShadeVertex(const SoftGLRasterData& gl, const FixedVertex& s, RasterVertex& o) {
  using V = Variant<G, false>;
  o.x = TransformRow(gl.matrix + 0, s);
  o.y = TransformRow(gl.matrix + 4, s);
  o.z = TransformRow(gl.matrix + 8, s);
  o.w = TransformRow(gl.matrix + 12, s);
  if constexpr (V::kTexture) {
    o.varying[V::kU] = s.u;
    o.varying[V::kV] = s.v;
  }
  if constexpr (V::kColor) {
    o.varying[V::kR] = s.r;
    o.varying[V::kG] = s.g;
    o.varying[V::kB] = s.b;
  }
  if constexpr (V::kLight) o.varying[V::kI] = LightIntensity(s, gl.lightDir);
}

// The fields of one stream element that group G reads, each copied on its
// own: copying the whole record first cost more than the fields it skips.
// The stream may be unaligned, hence the copies.
template <VaryingGroup G>
inline FixedVertex LoadVertex(const unsigned char* element) {
  FixedVertex v;
  auto field = [element](i32& out, size_t offset) SWR_INLINE { std::memcpy(&out, element + offset, sizeof out); };
  field(v.x, offsetof(FixedVertex, x));
  field(v.y, offsetof(FixedVertex, y));
  field(v.z, offsetof(FixedVertex, z));
  if constexpr (GroupHasLight(G)) {
    field(v.nx, offsetof(FixedVertex, nx));
    field(v.ny, offsetof(FixedVertex, ny));
    field(v.nz, offsetof(FixedVertex, nz));
  }
  if constexpr (GroupHasColor(G)) {
    field(v.r, offsetof(FixedVertex, r));
    field(v.g, offsetof(FixedVertex, g));
    field(v.b, offsetof(FixedVertex, b));
  }
  if constexpr (GroupHasTexture(G)) {
    field(v.u, offsetof(FixedVertex, u));
    field(v.v, offsetof(FixedVertex, v));
  }
  return v;
}

template <VaryingGroup G>
void VertexProcessor::ProcessVertices(i32 count, const i32* list) {
  constexpr int kCacheSize = 16;
  i32 tag[kCacheSize];
  i32 slot[kCacheSize];  // read only where the tag matches, so written first
  for (i32& t : tag) t = -1;
  BeginProcess();
  const auto* base = static_cast<const unsigned char*>(streams[0].pointer);
  const i64 stride = streams[0].stride;
  i32 next = 0;
  for (i32 k = 0; k < count; ++k) {
    i32 index = list[k];
    int e = index & (kCacheSize - 1);
    if (tag[e] != index) {
      ShadeVertex<G>(*gl, LoadVertex<G>(base + index * stride), *AllocOutputVertex());
      slot[e] = next++;
      tag[e] = index;
    }
    if (PushIndex(slot[e]) != 0) {
      // The batch was drawn: its slots are gone.
      next = 0;
      for (i32& t : tag) t = -1;
    }
  }
  FlushBatch();
}

}  // namespace swr
