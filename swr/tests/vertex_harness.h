// Test harness of the vertex stage: a rasterizer that records what reaches
// it, a vertex processor bound to it with the identity matrix, and helpers
// for clip-space vertices and direct batches.
#pragma once

#include <initializer_list>
#include <memory>
#include <vector>

#include "swr/process_vertices.h"
#include "swr/projection.h"

namespace swr {

constexpr i32 kUnit = 0x10000;

// Records every primitive as copies of its vertices and their pool slots.
class RecordingRasterizer : public IRasterizer {
 public:
  struct Primitive {
    std::vector<RasterVertex> vertices;
    std::vector<const RasterVertex*> pointers;
  };

  i32 GetVaryingCount() const override {
    ++varyingQueries;
    return varyingCount;
  }
  void SetClipRect(i32, i32, i32, i32) override {}
  void DrawTriangle(const RasterVertex* a, const RasterVertex* b, const RasterVertex* c) override {
    triangles.push_back(Record({a, b, c}));
  }
  void DrawSegment(const RasterVertex* a, const RasterVertex* b) override { segments.push_back(Record({a, b})); }
  void DrawPoint(const RasterVertex* v) override { points.push_back(Record({v})); }

  i32 varyingCount = 0;
  mutable int varyingQueries = 0;
  std::vector<Primitive> triangles;
  std::vector<Primitive> segments;
  std::vector<Primitive> points;

 private:
  static Primitive Record(std::initializer_list<const RasterVertex*> list) {
    Primitive p;
    for (const RasterVertex* v : list) {
      p.vertices.push_back(*v);
      p.pointers.push_back(v);
    }
    return p;
  }
};

inline FixedVertex InputVertex(i32 x, i32 y, i32 z = 0) {
  FixedVertex v;
  v.x = x;
  v.y = y;
  v.z = z;
  return v;
}

inline RasterVertex ClipVertex(i32 x, i32 y, i32 z = 0, i32 w = kUnit, std::initializer_list<i32> varyings = {}) {
  RasterVertex v;
  v.x = x;
  v.y = y;
  v.z = z;
  v.w = w;
  int slot = 0;
  for (i32 value : varyings) v.varying[slot++] = value;
  return v;
}

struct VertexHarness {
  SoftGLRasterData data;
  RecordingRasterizer recorder;
  std::unique_ptr<VertexProcessor> vp;
  std::vector<FixedVertex> vertices;

  VertexHarness() {
    BuildIdentityMatrix(data.matrix);
    vp = std::make_unique<VertexProcessor>(&recorder, data);
    vp->SetViewportTransform(0, 0, 320, 240);
  }

  void Use(std::vector<FixedVertex> input, VaryingGroup group = VaryingGroup::None) {
    vertices = std::move(input);
    vp->SetAttribStream(0, sizeof(FixedVertex), vertices.data());
    SetShaderVariant(*vp, group);
  }

  // Puts clip-space vertices and index entries straight into the batch.
  void Load(const std::vector<RasterVertex>& pool, const std::vector<i32>& list) {
    vp->outputCount = 0;
    for (const RasterVertex& v : pool) *vp->AllocOutputVertex() = v;
    for (size_t i = 0; i < list.size(); ++i) vp->indices[i] = list[i];
    vp->indexCount = i32(list.size());
  }

  std::vector<i32> Entries() const { return std::vector<i32>(vp->indices, vp->indices + vp->indexCount); }

  i32 SlotOf(const RasterVertex* v) const { return i32(v - vp->outputs); }
};

}  // namespace swr
