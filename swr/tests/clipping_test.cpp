// Clipping against the view volume: the polygon fan of a cut triangle, the
// clip fraction and its clamp, trimmed and dropped segments, points on and
// off a plane, and the bounds of the polygon, pool and index lists.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "swr/tests/vertex_harness.h"

namespace swr {
namespace {

constexpr i32 kHalf = 0x8000;
constexpr i32 kQuarter = 0x4000;

void ExpectVertex(const RasterVertex& v, i32 x, i32 y, i32 z, i32 w, const char* what) {
  EXPECT_EQ(v.x, x) << what;
  EXPECT_EQ(v.y, y) << what;
  EXPECT_EQ(v.z, z) << what;
  EXPECT_EQ(v.w, w) << what;
}

TEST(SwrClipping, CleanBatchIsUntouched) {
  VertexHarness h;
  h.recorder.varyingCount = 3;
  // Two corners lie exactly on planes (x = +w, z = -w): still inside.
  h.Load({ClipVertex(kUnit, 0), ClipVertex(0, kHalf, -kUnit), ClipVertex(-kHalf, 0)}, {0, 1, 2});
  h.vp->ClipTriangles();
  h.vp->ClipLines();
  h.vp->RejectOutsidePoints();
  EXPECT_EQ(h.vp->outputCount, 3);
  EXPECT_EQ(h.Entries(), (std::vector<i32>{0, 1, 2}));
  EXPECT_EQ(h.recorder.varyingQueries, 0);
}

TEST(SwrClipping, OneCornerOutsideMakesAQuadrilateral) {
  VertexHarness h;
  h.recorder.varyingCount = 3;
  // B is beyond x = +w; the cuts are halfway along A-B and B-C.
  h.Load({ClipVertex(0, 0, 0, kUnit, {0, 100, 0x10000}), ClipVertex(2 * kUnit, 0, kHalf, kUnit, {0x20000, 300, 0}),
          ClipVertex(0, kHalf, 0, kUnit, {0x40000, 500, 0})},
         {0, 1, 2});
  h.vp->ClipTriangles();
  EXPECT_EQ(h.Entries(), (std::vector<i32>{0, 3, 4, 0, 4, 2}));
  ASSERT_EQ(h.vp->outputCount, 5);
  const RasterVertex& ab = h.vp->outputs[3];
  const RasterVertex& bc = h.vp->outputs[4];
  ExpectVertex(ab, kUnit, 0, kQuarter, kUnit, "A-B cut");
  EXPECT_EQ(ab.varying[0], 0x10000);
  EXPECT_EQ(ab.varying[1], 200);
  EXPECT_EQ(ab.varying[2], 0x8000);
  ExpectVertex(bc, kUnit, kQuarter, kQuarter, kUnit, "B-C cut");
  EXPECT_EQ(bc.varying[0], 0x30000);
  EXPECT_EQ(bc.varying[1], 400);
  EXPECT_EQ(bc.varying[2], 0);
  // Varyings past the variant's count keep what the slot held.
  EXPECT_EQ(ab.varying[3], 0);
}

TEST(SwrClipping, TriangleOutsideOnePlaneIsDropped) {
  VertexHarness h;
  h.Load({ClipVertex(2 * kUnit, 0), ClipVertex(3 * kUnit, 0), ClipVertex(2 * kUnit, kUnit)}, {0, 1, 2});
  h.vp->ClipTriangles();
  EXPECT_EQ(h.Entries(), (std::vector<i32>{-1, -1, -1}));
  EXPECT_EQ(h.vp->outputCount, 3);
}

TEST(SwrClipping, InsideTriangleKeepsItsSlotsInAClippedBatch) {
  VertexHarness h;
  h.Load({ClipVertex(0, 0), ClipVertex(kHalf, 0), ClipVertex(0, kHalf), ClipVertex(0, 0), ClipVertex(0, 3 * kUnit),
          ClipVertex(kHalf, kHalf)},
         {0, 1, 2, 3, 4, 5});
  h.vp->ClipTriangles();
  std::vector<i32> entries = h.Entries();
  EXPECT_EQ(std::vector<i32>(entries.begin(), entries.begin() + 3), (std::vector<i32>{0, 1, 2}));
  EXPECT_GT(h.vp->outputCount, 6);
}

TEST(SwrClipping, CornerOnAPlaneGivesZeroAreaFanTriangles) {
  VertexHarness h;
  // A lies on x = +w; the last vertex, outside, only puts that plane in the mask.
  h.Load({ClipVertex(kUnit, 0), ClipVertex(0, 0), ClipVertex(0, kHalf), ClipVertex(2 * kUnit, 0)}, {0, 1, 2});
  h.vp->ClipTriangles();
  // Both neighbours of A cut the plane at A itself (fraction 0 and 1.0).
  EXPECT_EQ(h.Entries(), (std::vector<i32>{0, 4, 1, 0, 1, 2, 0, 2, 5}));
  ExpectVertex(h.vp->outputs[4], kUnit, 0, 0, kUnit, "cut from A");
  ExpectVertex(h.vp->outputs[5], kUnit, 0, 0, kUnit, "cut towards A");
  // The two slivers have no area; only the original triangle is drawn.
  h.vp->SetCullWinding(0);
  h.vp->ProjectToWindow();
  int withArea = 0;
  for (int t = 0; t < 3; ++t) {
    const RasterVertex& p0 = h.vp->outputs[h.vp->indices[t * 3]];
    const RasterVertex& p1 = h.vp->outputs[h.vp->indices[t * 3 + 1]];
    const RasterVertex& p2 = h.vp->outputs[h.vp->indices[t * 3 + 2]];
    withArea += (i64(p2.y - p1.y) * (p0.x - p1.x) - i64(p0.y - p1.y) * (p2.x - p1.x)) != 0;
  }
  EXPECT_EQ(withArea, 1);
}

TEST(SwrClipping, TriangleAcrossSeveralPlanes) {
  VertexHarness h;
  // A corner beyond x = +w and y = +w, cut on both planes.
  h.Load({ClipVertex(0, 0), ClipVertex(3 * kUnit, 3 * kUnit), ClipVertex(-kHalf, kHalf)}, {0, 1, 2});
  h.vp->ClipTriangles();
  std::vector<i32> entries = h.Entries();
  ASSERT_EQ(entries.size() % 3, 0u);
  ASSERT_GE(entries.size(), 6u);
  for (i32 slot : entries) {
    ASSERT_GE(slot, 0);
    const RasterVertex& v = h.vp->outputs[slot];
    EXPECT_LE(v.x, v.w);
    EXPECT_LE(v.y, v.w);
    EXPECT_GE(v.x, -v.w);
  }
  // Every fan triangle starts at the polygon's first vertex.
  for (size_t i = 0; i < entries.size(); i += 3) EXPECT_EQ(entries[i], 0);
}

TEST(SwrClipping, AddClipVertexEnds) {
  VertexHarness h;
  h.recorder.varyingCount = 6;
  RasterVertex a = ClipVertex(-12345, 67, 0x7fff0000, 3, {1, -2, 3, -4, 5, -6});
  RasterVertex b = ClipVertex(0x7fffffff, -0x7fffffff, -5, 0x10000, {-0x7fffffff, 9, 8, 7, 6, 0x7fffffff});
  h.Load({a, b}, {});
  i32 first = h.vp->AddClipVertex(0, 0, 1);
  i32 second = h.vp->AddClipVertex(kClipFractionOne, 0, 1);
  EXPECT_EQ(first, 2);
  EXPECT_EQ(second, 3);
  const RasterVertex& atA = h.vp->outputs[2];
  const RasterVertex& atB = h.vp->outputs[3];
  ExpectVertex(atA, a.x, a.y, a.z, a.w, "t = 0");
  ExpectVertex(atB, b.x, b.y, b.z, b.w, "t = 1.0");
  for (int j = 0; j < 6; ++j) {
    EXPECT_EQ(atA.varying[j], a.varying[j]);
    EXPECT_EQ(atB.varying[j], b.varying[j]);
  }
}

TEST(SwrClipping, ClipFractionIsHeldToTheEdge) {
  // Distances 2 and 0 apart by less than 8 units, where a reciprocal
  // would be poor: every new vertex still lands on the edge it cuts.
  VertexHarness h;
  h.Load({ClipVertex(kUnit + 2, 0x1000, 0, kUnit), ClipVertex(kUnit, 0x2000, 0, kUnit), ClipVertex(0, 0x3000)},
         {0, 1, 2});
  h.vp->ClipTriangles();
  for (i32 slot : h.Entries()) {
    if (slot < 0) continue;
    const RasterVertex& v = h.vp->outputs[slot];
    EXPECT_LE(v.x, kUnit + 2);
    EXPECT_GE(v.x, 0);
    EXPECT_GE(v.y, 0);
    EXPECT_LE(v.y, 0x3000);
  }
  ASSERT_EQ(h.vp->outputCount, 5);
  // The cut on B-A (A is 2 units outside) is B itself.
  ExpectVertex(h.vp->outputs[3], kUnit, 0x2000, 0, kUnit, "cut held at B");
}

TEST(SwrClipping, PolygonPastTwelveVerticesIsDropped) {
  // Corners lying on several planes at once make every plane add two
  // vertices: on the x and y planes the polygon reaches 11, the z plane
  // would make it 13. Two outside vertices put the planes in the mask.
  auto run = [](i32 farZ) {
    VertexHarness h;
    h.Load({ClipVertex(kUnit, kUnit, kUnit), ClipVertex(-kUnit, -kUnit), ClipVertex(0, 0),
            ClipVertex(2 * kUnit, 2 * kUnit, farZ), ClipVertex(-2 * kUnit, -2 * kUnit)},
           {0, 1, 2});
    h.vp->ClipTriangles();
    return h.Entries();
  };
  std::vector<i32> xy = run(0);
  EXPECT_EQ(xy.size(), 3u * 9);  // 11 vertices: 9 fan triangles
  std::vector<i32> xyz = run(2 * kUnit);
  EXPECT_EQ(xyz, (std::vector<i32>{-1, -1, -1}));
}

TEST(SwrClipping, Segments) {
  struct Case {
    const char* name;
    RasterVertex a, b;
    bool drawn;
  };
  const Case cases[] = {
      {"both beyond x = +w", ClipVertex(2 * kUnit, 0), ClipVertex(3 * kUnit, kUnit), false},
      // From x = 3 to x = -5: x = +w a quarter of the way from a, x = -w
      // halfway back from b.
      {"through the volume", ClipVertex(3 * kUnit, 0), ClipVertex(-5 * kUnit, 0), true},
      // x = +w halfway from a, y = -w halfway from b: the cuts meet.
      {"cuts meet", ClipVertex(2 * kUnit, kUnit), ClipVertex(0, -3 * kUnit), false},
  };
  for (const Case& c : cases) {
    VertexHarness h;
    h.recorder.varyingCount = 1;
    RasterVertex a = c.a, b = c.b;
    a.varying[0] = 0;
    b.varying[0] = 0x800000;
    h.Load({a, b}, {0, 1});
    h.vp->ClipLines();
    std::vector<i32> entries = h.Entries();
    if (!c.drawn) {
      EXPECT_EQ(entries, (std::vector<i32>{-1, -1})) << c.name;
      continue;
    }
    ASSERT_EQ(entries, (std::vector<i32>{2, 3})) << c.name;
    ExpectVertex(h.vp->outputs[2], kUnit, 0, 0, kUnit, c.name);
    ExpectVertex(h.vp->outputs[3], -kUnit, 0, 0, kUnit, c.name);
    EXPECT_EQ(h.vp->outputs[2].varying[0], 0x200000) << c.name;
    EXPECT_EQ(h.vp->outputs[3].varying[0], 0x400000) << c.name;
  }
}

TEST(SwrClipping, EndOutsideIsReplacedEvenAtFractionZero) {
  VertexHarness h;
  // a is outside z = +w only by 1 unit, on a plane the segment hardly crosses.
  h.Load({ClipVertex(0, 0, kUnit + 1), ClipVertex(0, 0, 0)}, {0, 1});
  h.vp->ClipLines();
  EXPECT_EQ(h.Entries(), (std::vector<i32>{2, 1}));
}

TEST(SwrClipping, PointsOnAndOffAPlane) {
  VertexHarness h;
  h.Load({ClipVertex(kUnit, 0), ClipVertex(kUnit + 1, 0), ClipVertex(0, 0, -kUnit - 1), ClipVertex(0, 0)},
         {0, 1, 2, 3, 1});
  h.vp->RejectOutsidePoints();
  EXPECT_EQ(h.Entries(), (std::vector<i32>{0, -1, -1, 3, -1}));
  EXPECT_EQ(h.vp->outputCount, 4);
}

TEST(SwrClipping, ThroughTheFlushes) {
  VertexHarness h;
  h.Use({InputVertex(0, 0), InputVertex(3 * kUnit, 0), InputVertex(0, kHalf), InputVertex(5 * kUnit, 5 * kUnit)});
  h.vp->SetCullWinding(0);
  const i32 list[3] = {0, 1, 2};
  h.vp->DrawIndexedTriangles(3, list);
  EXPECT_EQ(h.recorder.triangles.size(), 2u);
  h.vp->DrawIndexedLines(2, list);
  ASSERT_EQ(h.recorder.segments.size(), 1u);
  EXPECT_EQ(h.recorder.segments[0].vertices[1].x, 320 * 16);
  const i32 points[4] = {0, 1, 2, 3};
  h.vp->DrawIndexedPoints(4, points);
  EXPECT_EQ(h.recorder.points.size(), 2u);
}

TEST(SwrClipping, FansThatDoNotFitTheIndexListAreDropped) {
  // 31 triangles with corners on two planes each grow to 11-gons (24 fan
  // entries each); the last triangle puts the planes in the batch mask.
  VertexHarness h;
  h.Use({InputVertex(kUnit, kUnit), InputVertex(-kUnit, -kUnit), InputVertex(0, 0), InputVertex(2 * kUnit, 2 * kUnit),
         InputVertex(-2 * kUnit, -2 * kUnit), InputVertex(3 * kUnit, -3 * kUnit)});
  h.vp->SetCullWinding(0);
  std::vector<i32> list;
  for (int t = 0; t < 31; ++t) list.insert(list.end(), {0, 1, 2});
  list.insert(list.end(), {3, 4, 5});
  h.vp->DrawIndexedTriangles(96, list.data());
  // 96 + 16 x 24 entries fill the list: 16 triangles are drawn as nine fan
  // triangles each, the other 16 are dropped whole.
  EXPECT_EQ(h.recorder.triangles.size(), 16u * 9);
  EXPECT_EQ(h.vp->indexCount, 0);
}

TEST(SwrClipping, HeavilyClippedBatchesStayInsideTheirLists) {
  // Whole batches of 32 triangles (and 32 segments) cut by all six planes:
  // the clipped vertices fill the pool to its last slot.
  std::mt19937 rng(16);
  std::uniform_real_distribution<double> turn(0.0, 6.2831853);
  std::uniform_real_distribution<double> radius(12.0, 30.0);
  std::uniform_int_distribution<i32> wDist(kHalf, 4 * kUnit);
  size_t drawn = 0;
  for (int pass = 0; pass < 40; ++pass) {
    VertexHarness h;
    // w is the input z and clip z = 1.5 x + 0.2 y, so the z planes cut all
    // four corners of the x and y planes' square.
    h.data.matrix[8] = 0x18000;
    h.data.matrix[9] = 0x3333;
    h.data.matrix[10] = 0;
    h.data.matrix[14] = kUnit;
    h.data.matrix[15] = 0;
    h.vp->SetCullWinding(0);
    h.recorder.varyingCount = 6;
    // Triangles around the origin, most of them enclosing the volume's
    // cross-section: each is cut into an octagon, six fan triangles.
    std::vector<FixedVertex> input;
    for (int t = 0; t < 32; ++t) {
      double start = turn(rng);
      double r = radius(rng);
      for (int k = 0; k < 3; ++k) {
        double angle = start + k * 2.0943951;
        input.push_back(InputVertex(i32(r * std::cos(angle) * kUnit), i32(r * std::sin(angle) * kUnit), wDist(rng)));
      }
    }
    h.Use(input, VaryingGroup::TCL);
    std::vector<i32> list(96);
    for (int i = 0; i < 96; ++i) list[size_t(i)] = i;
    h.vp->DrawIndexedTriangles(96, list.data());
    h.vp->DrawIndexedLines(64, list.data());
    EXPECT_EQ(h.vp->outputCount, 0);
    EXPECT_EQ(h.vp->indexCount, 0);
    EXPECT_LE(h.recorder.triangles.size(), size_t(kIndexListSize / 3));
    drawn += h.recorder.triangles.size();
    // Everything drawn lies in the viewport, give or take a few pixels: a
    // cut's reciprocal is 16.16 (1/40 is 2.4e-4 off), so a cut on an edge
    // 40 units long with w down to 0.5 may land up to 3 pixels off.
    for (const auto& t : h.recorder.triangles) {
      for (const RasterVertex& v : t.vertices) {
        EXPECT_GE(v.x, -64);
        EXPECT_LE(v.x, 320 * 16 + 64);
        EXPECT_GE(v.y, -64);
        EXPECT_LE(v.y, 240 * 16 + 64);
      }
    }
  }
  EXPECT_GT(drawn, 0u);
}

}  // namespace
}  // namespace swr
