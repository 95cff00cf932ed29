// Triangles cut by the view volume against the same triangles drawn whole
// and cut only by the rasterizer's clip rectangle: both must cover the same
// pixels of the viewport.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <random>

#include "swr/tests/raster_harness.h"
#include "swr/tests/vertex_harness.h"

namespace swr {
namespace {

constexpr i32 kViewX = 40, kViewY = 30, kViewW = 200, kViewH = 150;

struct ClipScene {
  RasterHarness target;
  std::unique_ptr<VertexProcessor> vp = std::make_unique<VertexProcessor>(&target.rasterizer, target.data);

  ClipScene() {
    // Clip x and y as given, clip z 0, w from the input z.
    target.data.matrix[0] = kUnit;
    target.data.matrix[5] = kUnit;
    target.data.matrix[14] = kUnit;
    vp->SetViewportTransform(kViewX, kViewY, kViewW, kViewH);
    target.rasterizer.SetClipRect(kViewX, kViewY, kViewW, kViewH);
    vp->SetCullWinding(0);
    target.Select(VaryingGroup::None, false);
  }
};

// Clip-space corners (x, y, w).
struct Corner {
  i32 x, y, w;
};

std::vector<std::pair<i32, i32>> ThroughTheVertexStage(const Corner (&c)[3]) {
  ClipScene s;
  std::vector<FixedVertex> input;
  for (const Corner& k : c) input.push_back(InputVertex(k.x, k.y, k.w));
  s.vp->SetAttribStream(0, sizeof(FixedVertex), input.data());
  SetShaderVariant(*s.vp, VaryingGroup::None);
  const i32 list[3] = {0, 1, 2};
  s.vp->DrawIndexedTriangles(3, list);
  return s.target.DrawnPixels();
}

// The whole triangle projected and handed straight to the rasterizer;
// the window corners go to `window`.
std::vector<std::pair<i32, i32>> Unclipped(const Corner (&c)[3], RasterVertex* window) {
  ClipScene s;
  for (int k = 0; k < 3; ++k) *s.vp->AllocOutputVertex() = ClipVertex(c[k].x, c[k].y, 0, c[k].w);
  for (int k = 0; k < 3; ++k) s.vp->indices[k] = k;
  s.vp->indexCount = 3;
  s.vp->ProjectToWindow();
  const RasterVertex* p = s.vp->outputs;
  i64 cross = i64(p[2].y - p[1].y) * (p[0].x - p[1].x) - i64(p[0].y - p[1].y) * (p[2].x - p[1].x);
  if (cross > 0) {
    s.target.rasterizer.DrawTriangle(&p[0], &p[1], &p[2]);
  } else {
    s.target.rasterizer.DrawTriangle(&p[2], &p[1], &p[0]);
  }
  for (int k = 0; k < 3; ++k) window[k] = p[k];
  return s.target.DrawnPixels();
}

TEST(SwrClipCoverage, ExactCutsDrawTheSamePixels) {
  constexpr i32 h = 0x8000, one = kUnit;
  struct Case {
    const char* name;
    Corner corners[3];
  };
  const Case cases[] = {
      {"one corner beyond x = +w", {{h, 0, one}, {3 * h, h, one}, {h, one, one}}},
      {"cut at the corner of x = +w and y = +w", {{h, h, one}, {3 * h, h, one}, {h, 3 * h, one}}},
      {"the same with w = 2", {{one, one, 2 * one}, {3 * one, one, 2 * one}, {one, 3 * one, 2 * one}}},
      {"beyond x = -w and y = -w", {{-h, -h, one}, {-3 * h, -h, one}, {-h, -3 * h, one}}},
      {"across both x planes", {{-3 * one, 0, one}, {3 * one, 0, one}, {0, h, one}}},
  };
  for (const Case& c : cases) {
    RasterVertex window[3];
    std::vector<std::pair<i32, i32>> whole = Unclipped(c.corners, window);
    std::vector<std::pair<i32, i32>> cut = ThroughTheVertexStage(c.corners);
    EXPECT_FALSE(whole.empty()) << c.name;
    EXPECT_EQ(cut, whole) << c.name;
  }
}

TEST(SwrClipCoverage, EnclosingTriangleFillsTheViewportExactly) {
  const Corner corners[3] = {{-4 * kUnit, -4 * kUnit, kUnit}, {8 * kUnit, -4 * kUnit, kUnit}, {-4 * kUnit, 8 * kUnit, kUnit}};
  std::vector<std::pair<i32, i32>> cut = ThroughTheVertexStage(corners);
  std::vector<std::pair<i32, i32>> viewport;
  for (i32 y = kViewY; y < kViewY + kViewH; ++y) {
    for (i32 x = kViewX; x < kViewX + kViewW; ++x) viewport.emplace_back(x, y);
  }
  EXPECT_EQ(cut, viewport);
}

// Distance in 28.4 units from the sample point of pixel (x, y) to the
// nearest line through two window corners.
double NearestEdge(const RasterVertex* p, i32 x, i32 y) {
  double best = 1e30;
  for (int k = 0; k < 3; ++k) {
    const RasterVertex& a = p[k];
    const RasterVertex& b = p[(k + 1) % 3];
    double dx = b.x - a.x, dy = b.y - a.y;
    double cross = dx * (16.0 * y - a.y) - dy * (16.0 * x - a.x);
    best = std::min(best, std::fabs(cross) / std::sqrt(dx * dx + dy * dy));
  }
  return best;
}

TEST(SwrClipCoverage, RandomCutTrianglesMatchTheirWholeShapeInside) {
  // A cut corner is placed with a 16.16 reciprocal, so it may sit a unit
  // or two off the edge it cuts: only pixels whose sample point lies that
  // close to an edge may differ.
  std::mt19937 rng(1616);
  std::uniform_int_distribution<i32> coord(-5 * 0x8000, 5 * 0x8000);
  std::uniform_int_distribution<i32> wDist(3 * 0x4000, 6 * 0x4000);
  size_t covered = 0, mismatched = 0;
  int clipped = 0;
  for (int n = 0; n < 400; ++n) {
    Corner c[3];
    bool outside = false;
    for (Corner& k : c) {
      k.w = wDist(rng);
      k.x = i32(i64(coord(rng)) * k.w >> 16);
      k.y = i32(i64(coord(rng)) * k.w >> 16);
      outside = outside || k.x > k.w || k.x < -k.w || k.y > k.w || k.y < -k.w;
    }
    clipped += outside;
    RasterVertex window[3];
    std::vector<std::pair<i32, i32>> whole = Unclipped(c, window);
    std::vector<std::pair<i32, i32>> cut = ThroughTheVertexStage(c);
    covered += whole.size();
    std::sort(whole.begin(), whole.end());
    std::sort(cut.begin(), cut.end());
    std::vector<std::pair<i32, i32>> differ;
    std::set_symmetric_difference(whole.begin(), whole.end(), cut.begin(), cut.end(), std::back_inserter(differ));
    for (const auto& px : differ) {
      ++mismatched;
      EXPECT_LE(NearestEdge(window, px.first, px.second), 2.0) << "triangle " << n << " pixel " << px.first << ","
                                                                 << px.second;
    }
  }
  EXPECT_GT(clipped, 300);
  EXPECT_GT(covered, 100000u);
  EXPECT_LT(mismatched * 1000, covered);  // under 0.1 %: edge samples only
}

}  // namespace
}  // namespace swr
