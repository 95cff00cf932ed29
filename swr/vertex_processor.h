// The vertex stage: batches of transformed vertices and pool-slot indices,
// clipping against the view volume, projection to 28.4 window coordinates,
// culling by winding and hand-over of primitives to the rasterizer.
#pragma once

#include "swr/raster_vertex.h"
#include "swr/rasterizer.h"
#include "swr/soft_gl_data.h"

namespace swr {

// One input stream: element k lies at pointer + k * stride bytes.
struct AttribStream {
  i32 stride = 0;
  const void* pointer = nullptr;
};

// Fixed sizes of the batch lists and of a clipped polygon.
constexpr i32 kVertexPoolSize = 480;
constexpr i32 kIndexListSize = 480;
constexpr i32 kMaxClipPolygon = 12;
// Window positions clipped primitives may reach, in whole pixels either side
// of the origin: inside the triangle set-up's range with room for the
// rounding of the projection.
constexpr i32 kGuardPixels = 960;
// Clip fractions are 8.24.
constexpr i32 kClipFractionOne = 0x1000000;

// Outcode bit of each plane of the view volume, visited in this order:
// x = +w, x = -w, y = +w, y = -w, z = +w, z = -w.
constexpr int kClipPlaneCount = 6;

// Batch limits: whole primitives of 32 triangles, segments or points.
constexpr u32 kBatchLimit[3] = {95, 63, 31};

class VertexProcessor {
 public:
  using ProcessFn = void (VertexProcessor::*)(i32 count, const i32* indices);

  // data holds the combined matrix and the light direction the process
  // functions read; both it and the rasterizer outlive the processor.
  VertexProcessor(IRasterizer* r, const SoftGLRasterData& data) : rasterizer(r), gl(&data) {}

  // Set-up.
  void SetViewportTransform(i32 x, i32 y, i32 width, i32 height);
  void SetDepthRange(i32 nearDepth, i32 farDepth);
  // Slots outside 0..7 are ignored.
  void SetAttribStream(i32 slot, i32 stride, const void* pointer);
  void SetCullWinding(i32 mode) { cullWinding = mode; }

  // Draw entry points: store the mode, then run the process function if any.
  void DrawIndexedTriangles(i32 count, const i32* indices);
  void DrawIndexedLines(i32 count, const i32* indices);
  void DrawIndexedPoints(i32 count, const i32* indices);

  // Process functions, one instance per varying group (process_vertices.h).
  template <VaryingGroup G>
  void ProcessVertices(i32 count, const i32* indices);

  // Offered to the process functions; the two per vertex are expanded in place.
  void BeginProcess() {}
  RasterVertex* AllocOutputVertex() {
    // The batch limits keep a pass far below the pool size; should a caller
    // still run past it, its vertex goes to a record no index can name.
    if (outputCount >= kVertexPoolSize) return &overflowVertex;
    return &outputs[outputCount++];
  }
  // 1 when the push filled the batch and it was drawn and emptied.
  i32 PushIndex(i32 slot) {
    if (indexCount >= kIndexListSize) return 0;
    // Every entry is -1 or a slot of the pool in use, so no flush reads past it.
    indices[indexCount++] = (slot >= 0 && slot < outputCount) ? slot : -1;
    if (mode < 0 || mode > 2 || static_cast<u32>(indexCount) <= kBatchLimit[mode]) return 0;
    FlushBatch();
    return 1;
  }
  void FlushBatch();

  void FlushTriangles();
  void FlushLines();
  void FlushPoints();
  void ProjectToWindow();

  // Clipping (clipping.cpp).
  void ClipTriangles();
  void ClipLines();
  void RejectOutsidePoints();
  // Appends the vertex a fraction t (8.24) of the way from slot a to slot b;
  // returns its slot, or -1 when the pool is full.
  i32 AddClipVertex(i32 t, i32 a, i32 b);

  AttribStream streams[8];
  ProcessFn process = nullptr;
  i32 mode = 0;  // 0 triangles, 1 lines, 2 points
  RasterVertex outputs[kVertexPoolSize];
  i32 outputCount = 0;
  i32 indices[kIndexListSize] = {};  // pool slots, -1 for a dropped vertex or primitive
  i32 indexCount = 0;
  // The number of the projection that last placed each pool slot: a slot
  // named by several entries is projected once per flush.
  u32 projectedIn[kVertexPoolSize] = {};
  u32 projectionNumber = 0;
  // Slots from here on were made by the clippers and lie on the volume's
  // faces; the projection places them exactly.
  i32 firstCutSlot = kVertexPoolSize;
  i32 centreX = 0;     // 16.16 pixels
  i32 centreY = 0;     // 16.16 pixels
  i32 halfWidth = 0;   // whole pixels
  i32 halfHeight = 0;  // whole pixels
  // Where the planes x = +w, x = -w, y = +w, y = -w lie, as a 16.16 share
  // of w: 1.0 but where the viewport reaches more than kGuardPixels from
  // the window origin; there the plane is drawn in so that what is clipped
  // still fits the triangle set-up.
  i32 sideReach[4] = {kFixedOne, kFixedOne, kFixedOne, kFixedOne};
  i32 depthHalf = 0x1fffffff;
  i32 depthCentre = 0x1fffffff;
  // 0 draws every triangle, 1 skips those counter-clockwise on screen,
  // 2 skips the clockwise and degenerate ones.
  i32 cullWinding = 2;
  IRasterizer* rasterizer;
  const SoftGLRasterData* gl;

 private:
  void Draw(i32 primitiveMode, i32 count, const i32* list);
  // Empties the pool and the index list.
  void EndBatch() {
    outputCount = indexCount = 0;
    firstCutSlot = kVertexPoolSize;
  }
  RasterVertex overflowVertex;  // written instead of the pool when it is full
  bool ClipOneTriangle(i32 entry, u32 mask);
};

// Stores the group's process function in the processor (the depth test does
// not change how vertices are processed).
void SetShaderVariant(VertexProcessor& processor, VaryingGroup group);

}  // namespace swr
