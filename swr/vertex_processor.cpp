// Batching, projection, culling and the flushes of the vertex stage. Clipping
// is in clipping.cpp, the process functions in process_vertices.cpp.
#include "swr/vertex_processor.h"

#include "swr/triangle_setup.h"

namespace swr {

namespace {

// c / w in 16.16 by one 64-bit division, held to [-low, high]: a cut vertex
// is inside the clipped volume up to the rounding of its interpolation.
i32 NormalisedOnVolume(i32 c, i32 w, i32 low, i32 high) {
  i64 n = i64{c} * kFixedOne / w;
  if (n < -i64{low}) return -low;
  if (n > high) return high;
  return static_cast<i32>(n);
}

// The share of w (16.16, -1.0 to 1.0) at which a side plane keeps the
// window position centre + n * half within kGuardPixels of the origin;
// room is the guard's distance from the centre on that side. Below -1.0
// nothing of the viewport lies inside the guard, as at -1.0.
i32 SideReach(i64 room, i32 half) {
  if (half <= 0 || room >= half) return kFixedOne;
  if (room <= -i64{half}) return -kFixedOne;
  return static_cast<i32>(room * kFixedOne / half);
}

}  // namespace

void VertexProcessor::SetViewportTransform(i32 x, i32 y, i32 width, i32 height) {
  centreX = WrapShl(WrapAdd(x, width / 2), 16);
  centreY = WrapShl(WrapAdd(y, height / 2), 16);
  halfWidth = width / 2;
  halfHeight = height / 2;
  // Window x = centre + nx * halfWidth, window y = centre - ny * halfHeight.
  const i64 cx = i64{x} + width / 2;
  const i64 cy = i64{y} + height / 2;
  sideReach[0] = SideReach(kGuardPixels - cx, halfWidth);
  sideReach[1] = SideReach(kGuardPixels + cx, halfWidth);
  sideReach[2] = SideReach(kGuardPixels + cy, halfHeight);
  sideReach[3] = SideReach(kGuardPixels - cy, halfHeight);
}

void VertexProcessor::SetDepthRange(i32 nearDepth, i32 farDepth) {
  depthCentre = static_cast<i32>((static_cast<i64>(nearDepth) + farDepth) / 2);
  depthHalf = static_cast<i32>((static_cast<i64>(farDepth) - nearDepth) / 2);
}

void VertexProcessor::SetAttribStream(i32 slot, i32 stride, const void* pointer) {
  if (slot < 0 || slot >= 8) return;
  streams[slot].stride = stride;
  streams[slot].pointer = pointer;
}

void VertexProcessor::Draw(i32 primitiveMode, i32 count, const i32* list) {
  mode = primitiveMode;
  if (process != nullptr) (this->*process)(count, list);
}

void VertexProcessor::DrawIndexedTriangles(i32 count, const i32* list) { Draw(0, count, list); }
void VertexProcessor::DrawIndexedLines(i32 count, const i32* list) { Draw(1, count, list); }
void VertexProcessor::DrawIndexedPoints(i32 count, const i32* list) { Draw(2, count, list); }

void VertexProcessor::FlushBatch() {
  switch (mode) {
    case 0: FlushTriangles(); break;
    case 1: FlushLines(); break;
    case 2: FlushPoints(); break;
    default: break;
  }
}

void VertexProcessor::ProjectToWindow() {
  // A slot is done when it carries this projection's number, so nothing is
  // cleared per flush; only when the number wraps are the old ones wiped.
  if (++projectionNumber == 0) {
    for (u32& number : projectedIn) number = 0;
    projectionNumber = 1;
  }
  for (i32 i = 0; i < indexCount; ++i) {
    i32 s = indices[i];
    if (s < 0 || projectedIn[s] == projectionNumber) continue;
    projectedIn[s] = projectionNumber;
    RasterVertex& v = outputs[s];
    i32 nx, ny, nz;
    if (s >= firstCutSlot && v.w > 0) {
      // The reciprocal keeps few bits for a large w, which would move a cut
      // vertex off the viewport's border; divide exactly instead.
      nx = NormalisedOnVolume(v.x, v.w, sideReach[1], sideReach[0]);
      ny = NormalisedOnVolume(v.y, v.w, sideReach[3], sideReach[2]);
      nz = NormalisedOnVolume(v.z, v.w, kFixedOne, kFixedOne);
    } else if (v.w == kFixedOne) {
      // Orthographic and 2D drawing: 1/w is exactly 1.0 and the products
      // are the coordinates themselves.
      nx = v.x;
      ny = v.y;
      nz = v.z;
    } else {
      i32 r = FixedReciprocal(v.w);
      nx = FixedMul(v.x, r);
      ny = FixedMul(v.y, r);
      nz = FixedMul(v.z, r);
    }
    v.x = WrapAdd(centreX, WrapMul(nx, halfWidth)) >> 12;
    v.y = WrapSub(centreY, WrapMul(ny, halfHeight)) >> 12;
    v.z = WrapAdd(depthCentre, FixedMul(nz, depthHalf));
  }
}

void VertexProcessor::FlushTriangles() {
  ClipTriangles();
  ProjectToWindow();
  for (i32 i = 0; static_cast<u32>(i) + 3 <= static_cast<u32>(indexCount); i += 3) {
    if (indices[i] < 0 || indices[i + 1] < 0 || indices[i + 2] < 0) continue;
    const RasterVertex* p0 = &outputs[indices[i]];
    const RasterVertex* p1 = &outputs[indices[i + 1]];
    const RasterVertex* p2 = &outputs[indices[i + 2]];
    // Beyond about 1024 pixels the set-up's 32-bit sums would overflow;
    // clipped vertices in a sane viewport never get there.
    if (!InSetupRange(*p0) || !InSetupRange(*p1) || !InSetupRange(*p2)) continue;
    i32 cross = WrapSub(WrapMul(WrapSub(p2->y, p1->y), WrapSub(p0->x, p1->x)),
                        WrapMul(WrapSub(p0->y, p1->y), WrapSub(p2->x, p1->x)));
    if (cross > 0) {
      if (cullWinding != 1) rasterizer->DrawTriangle(p0, p1, p2);
    } else if (cullWinding != 2) {
      rasterizer->DrawTriangle(p2, p1, p0);
    }
  }
  EndBatch();
}

void VertexProcessor::FlushLines() {
  ClipLines();
  ProjectToWindow();
  for (i32 i = 0; i + 2 <= indexCount; i += 2) {
    if (indices[i] < 0 || indices[i + 1] < 0) continue;
    rasterizer->DrawSegment(&outputs[indices[i]], &outputs[indices[i + 1]]);
  }
  EndBatch();
}

void VertexProcessor::FlushPoints() {
  RejectOutsidePoints();
  ProjectToWindow();
  for (i32 i = 0; i < indexCount; ++i) {
    if (indices[i] >= 0) rasterizer->DrawPoint(&outputs[indices[i]]);
  }
  EndBatch();
}

}  // namespace swr
