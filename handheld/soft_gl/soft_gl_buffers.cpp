// The front end's vertex buffers: conversion of interleaved float records
// into FixedVertex arrays with their triangle index lists, the numbered
// slots that record them, and drawing through swr's vertex processor.
#include "handheld/soft_gl/fixed_convert.h"
#include "handheld/soft_gl/soft_gl.h"
#include "handheld/soft_gl/soft_gl_math.h"
#include "swr/varying_group.h"

namespace softgl {

namespace {

bool IsSlot(int32_t slot) { return slot >= 0 && slot < softGLState.slots.Count(); }

void DrawSlot(VertexBufferSlot& slot) {
  SoftGLState& gl = softGLState;
  int32_t indexCount = slot.indices.Count();
  if (indexCount == 0) return;
  bool textured = slot.textureFlag != 0 && gl.raster.texturePixels != nullptr;
  swr::VaryingGroup group = swr::ChooseVaryingGroup(slot.textureFlag != 0, textured, slot.colorFlag != 0,
                                                    slot.normalFlag != 0, gl.lightingFlag != 0);
  swr::SetShaderVariant(gl.processor, group);
  swr::SetShaderVariant(gl.rasterizer, group, gl.depthTest != 0);
  gl.processor.SetAttribStream(0, sizeof(swr::FixedVertex), slot.vertices.Data());
  MatrixProduct(gl.projection, gl.Top(), gl.raster.matrix);
  // One call per triangle, so the vertex cache never spans two of them.
  // The index lists are built here from the vertex count, so every index
  // names a vertex of the slot.
  const int32_t* indices = slot.indices.Data();
  for (int32_t i = 0; i + 3 <= indexCount; i += 3) gl.processor.DrawIndexedTriangles(3, indices + i);
}

void AddTriangle(GrowArray<int32_t>& indices, int32_t a, int32_t b, int32_t c) {
  int32_t n = indices.Count();
  indices.SetCount(n + 3);
  indices[n] = a;
  indices[n + 1] = b;
  indices[n + 2] = c;
}

// The triangle that vertex s completes, by the OpenGL rules; strips swap the
// first two corners of every odd triangle so all keep the first's winding.
void AddCompletedTriangle(GrowArray<int32_t>& indices, int32_t type, int32_t s) {
  if (type == kTriangles) {
    if (s % 3 == 2) AddTriangle(indices, s - 2, s - 1, s);
  } else if (type == kTriangleStrip) {
    if (s >= 2) {
      if (s % 2 == 0) {
        AddTriangle(indices, s - 2, s - 1, s);
      } else {
        AddTriangle(indices, s - 1, s - 2, s);
      }
    }
  } else if (type == kTriangleFan) {
    if (s >= 2) AddTriangle(indices, 0, s - 1, s);
  }
}

void CopySlot(const VertexBufferSlot& from, VertexBufferSlot& to) {
  to.vertices.SetCount(from.vertices.Count());
  for (int32_t i = 0; i < from.vertices.Count(); ++i) to.vertices[i] = from.vertices[i];
  to.indices.SetCount(from.indices.Count());
  for (int32_t i = 0; i < from.indices.Count(); ++i) to.indices[i] = from.indices[i];
  to.textureFlag = from.textureFlag;
  to.colorFlag = from.colorFlag;
  to.normalFlag = from.normalFlag;
}

}  // namespace

int32_t ReserveVertexBuffers(int32_t count) {
  GrowArray<VertexBufferSlot>& slots = softGLState.slots;
  int32_t first = slots.Count();
  if (count <= 0 || count > INT32_MAX - first) return first;
  slots.SetCount(first + count);
  for (int32_t i = first; i < first + count; ++i) slots[i] = VertexBufferSlot();
  return first;
}

void BeginVertexBuffer(int32_t slot) {
  softGLState.recordingSlot = slot;
  if (!IsSlot(slot)) return;
  softGLState.slots[slot].vertices.SetCount(0);
  softGLState.slots[slot].indices.SetCount(0);
}

void EndVertexBuffer() { softGLState.recordingSlot = -1; }

void SubmitPrimitive(int32_t type, int32_t count, const float* data, int32_t hasZ, int32_t hasNormals,
                     int32_t useTexture, int32_t useColors, int32_t colorPlaces) {
  SoftGLState& gl = softGLState;
  VertexBufferSlot& slot = gl.immediate;
  // Three indices per vertex at most; beyond that the count is not a primitive.
  if (count < 0 || data == nullptr || count > INT32_MAX / 3) count = 0;
  slot.indices.Reserve(3 * count);
  slot.indices.SetCount(0);
  slot.vertices.SetCount(count);
  slot.textureFlag = useTexture;
  slot.colorFlag = useColors;
  slot.normalFlag = hasNormals;
  const float* p = data;
  for (int32_t s = 0; s < count; ++s) {
    AddCompletedTriangle(slot.indices, type, s);
    swr::FixedVertex& v = slot.vertices[s];
    v = swr::FixedVertex();
    v.x = FloatToFixed(*p++);
    v.y = FloatToFixed(*p++);
    if (hasZ) v.z = FloatToFixed(*p++);
    if (hasNormals) {
      v.nx = FloatToFixed(*p++);
      v.ny = FloatToFixed(*p++);
      if (hasZ) v.nz = FloatToFixed(*p++);
    }
    if (useTexture) {
      v.u = FloatToFixed(p[0]);
      v.v = FloatToFixed(p[1]);
    }
    p += 2;
    if (useColors) {
      v.r = FloatToFixed(p[0]);
      v.g = FloatToFixed(p[1]);
      v.b = FloatToFixed(p[2]);
      p += 4;
    } else {
      v.r = v.g = v.b = swr::kFixedOne;
      if (colorPlaces) p += 4;
    }
  }
  if (gl.recordingSlot == -1) {
    DrawSlot(slot);
  } else if (IsSlot(gl.recordingSlot)) {
    CopySlot(slot, gl.slots[gl.recordingSlot]);
  }
}

void DrawVertexBuffer(int32_t slot) {
  if (IsSlot(slot)) DrawSlot(softGLState.slots[slot]);
}

void DrawVertexBuffers(int32_t first, int32_t count) {
  // Only the reserved slots of the range are drawn.
  int64_t begin = first > 0 ? first : 0;
  int64_t end = int64_t{first} + count;
  if (end > softGLState.slots.Count()) end = softGLState.slots.Count();
  for (int64_t slot = begin; slot < end; ++slot) DrawSlot(softGLState.slots[static_cast<int32_t>(slot)]);
}

}  // namespace softgl
