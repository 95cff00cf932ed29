// The vertex stage: batching and its flush thresholds, projection to 28.4
// window coordinates, culling by winding, and the process functions' vertex
// cache and shading.
#include <gtest/gtest.h>

#include <vector>

#include "swr/tests/vertex_harness.h"

namespace swr {
namespace {

constexpr i32 kHalf = 0x8000;

// Built directly rather than through the harness, so no viewport has been set yet: the viewport
// fields are still zero, while the depth centre and half already hold their defaults.
TEST(SwrVertexProcessor, ConstructorDefaults) {
  VertexHarness h;
  VertexProcessor vp(&h.recorder, h.data);
  EXPECT_EQ(vp.cullWinding, 2);
  EXPECT_EQ(vp.process, nullptr);
  EXPECT_EQ(vp.outputCount, 0);
  EXPECT_EQ(vp.indexCount, 0);
  EXPECT_EQ(vp.centreX, 0);
  EXPECT_EQ(vp.halfHeight, 0);
  EXPECT_EQ(vp.depthHalf, 0x1fffffff);
  EXPECT_EQ(vp.depthCentre, 0x1fffffff);
}

TEST(SwrVertexProcessor, SetUpOperations) {
  VertexHarness h;
  VertexProcessor& vp = *h.vp;
  // Width 101 halves to 50 by integer division, and each centre is origin plus half, shifted into
  // 16.16: -10 + 50 = 40.
  vp.SetViewportTransform(-10, -10, 101, 100);
  EXPECT_EQ(vp.centreX, 40 << 16);
  EXPECT_EQ(vp.centreY, 40 << 16);
  EXPECT_EQ(vp.halfWidth, 50);
  EXPECT_EQ(vp.halfHeight, 50);
  vp.SetViewportTransform(0, 0, -7, -3);  // division truncates toward zero
  EXPECT_EQ(vp.halfWidth, -3);
  // Height -3 halves to -1, so the centre lands one unit above the origin, at -1 << 16.
  EXPECT_EQ(vp.centreY, -0x10000);

  // Centre is (10 + 1001) / 2 = 505 and half is (1001 - 10) / 2 = 495, both truncated.
  vp.SetDepthRange(10, 1001);
  EXPECT_EQ(vp.depthCentre, 505);
  EXPECT_EQ(vp.depthHalf, 495);

  int data[4] = {};
  // Stream indices run from 0 to 7; the stride and pointer are stored as given.
  vp.SetAttribStream(7, 16, data);
  EXPECT_EQ(vp.streams[7].stride, 16);
  EXPECT_EQ(vp.streams[7].pointer, data);
  vp.SetAttribStream(8, 4, data);  // no ninth stream: ignored
  // A negative index is ignored as well, and stream 0 keeps the null pointer it started with.
  vp.SetAttribStream(-1, 4, data);
  EXPECT_EQ(vp.streams[0].pointer, nullptr);

  vp.SetCullWinding(1);
  EXPECT_EQ(vp.cullWinding, 1);
}

// Use was never called, so no process function exists; the draw calls record mode 2, 1 or 0 for
// points, lines or triangles and allocate nothing.
TEST(SwrVertexProcessor, DrawWithoutProcessFunctionOnlyStoresTheMode) {
  VertexHarness h;
  const i32 list[3] = {0, 1, 2};
  h.vp->DrawIndexedPoints(3, list);
  EXPECT_EQ(h.vp->mode, 2);
  h.vp->DrawIndexedLines(3, list);
  EXPECT_EQ(h.vp->mode, 1);
  h.vp->DrawIndexedTriangles(3, list);
  EXPECT_EQ(h.vp->mode, 0);
  EXPECT_EQ(h.vp->outputCount, 0);
  EXPECT_TRUE(h.recorder.triangles.empty());
}

// For each mode, flushAt is the push that fills the batch: 96 entries for triangles, 64 for lines
// and 32 for points, which is 32 primitives every time.
TEST(SwrVertexProcessor, PushIndexFlushesAtWholeBatches) {
  struct Case {
    i32 mode;
    int flushAt;
    size_t primitives;
  };
  for (const Case& c : {Case{0, 96, 32}, Case{1, 64, 32}, Case{2, 32, 32}}) {
    VertexHarness h;
    VertexProcessor& vp = *h.vp;
    // Every entry names slot 0, so each triangle has zero area; winding 0 keeps it from being
    // culled, so all 32 reach the recorder.
    vp.SetCullWinding(0);
    vp.mode = c.mode;
    *vp.AllocOutputVertex() = ClipVertex(0, 0);
    // Each push before the batch fills returns 0; the filling push returns 1 after flushing, which
    // resets both counts.
    for (int n = 1; n < c.flushAt; ++n) ASSERT_EQ(vp.PushIndex(0), 0) << c.mode << " push " << n;
    EXPECT_EQ(vp.PushIndex(0), 1) << c.mode;
    EXPECT_EQ(vp.outputCount, 0);
    EXPECT_EQ(vp.indexCount, 0);
    size_t drawn = h.recorder.triangles.size() + h.recorder.segments.size() + h.recorder.points.size();
    EXPECT_EQ(drawn, c.primitives) << c.mode;
    // An empty batch draws nothing.
    vp.FlushBatch();
    EXPECT_EQ(h.recorder.triangles.size() + h.recorder.segments.size() + h.recorder.points.size(), drawn);
  }
}

// Only slot 0 is allocated, so 5 and -3 name no slot and are stored as -1; the flush draws no
// triangle that holds such an entry.
TEST(SwrVertexProcessor, IndexNamingNoPoolSlotIsDropped) {
  VertexHarness h;
  VertexProcessor& vp = *h.vp;
  vp.SetCullWinding(0);
  *vp.AllocOutputVertex() = ClipVertex(0, 0);
  vp.PushIndex(0);
  vp.PushIndex(5);
  vp.PushIndex(-3);
  EXPECT_EQ(h.Entries(), (std::vector<i32>{0, -1, -1}));
  vp.FlushBatch();
  EXPECT_TRUE(h.recorder.triangles.empty());
}

TEST(SwrVertexProcessor, ProjectionToWindowCoordinates) {
  VertexHarness h;
  VertexProcessor& vp = *h.vp;
  h.Load({ClipVertex(-kUnit, kUnit), ClipVertex(kUnit, -kUnit), ClipVertex(0, 0, 0, kUnit, {7}),
          ClipVertex(kHalf, kHalf, kHalf, 2 * kUnit), ClipVertex(0, 0, 0, 0), ClipVertex(3, 4, 5, 6)},
         {0, 1, 2, 3, 2, 4});
  // Only the slots named by the entries are rewritten, each once, into 28.4 window units (pixel
  // times 16).
  vp.ProjectToWindow();
  const RasterVertex* out = vp.outputs;
  // Normalised (-1, +1) is the top-left corner, (+1, -1) pixel (320, 240).
  EXPECT_EQ(out[0].x, 0);
  EXPECT_EQ(out[0].y, 0);
  // x is centre 160 plus 1.0 times half-width 160, giving pixel 320, and 320 * 16 = 0x1400; y is
  // 120 minus -1.0 times 120, giving 240 and 0xF00.
  EXPECT_EQ(out[1].x, 0x1400);
  EXPECT_EQ(out[1].y, 0xF00);
  // Normalised z 0 is the middle of the default depth range; w and the
  // varyings stay.
  EXPECT_EQ(out[2].x, 160 * 16);
  EXPECT_EQ(out[2].y, 120 * 16);
  EXPECT_EQ(out[2].z, 0x1fffffff);
  EXPECT_EQ(out[2].w, kUnit);
  EXPECT_EQ(out[2].varying[0], 7);
  // Divided by w = 2: normalised 0.25 each.
  EXPECT_EQ(out[3].x, 200 * 16);
  EXPECT_EQ(out[3].y, 90 * 16);
  // z is the depth centre plus 0.25 of the depth half; by default the half equals the centre.
  EXPECT_EQ(out[3].z, 0x1fffffff + (0x1fffffff >> 2));
  // w = 0 (reciprocal 0x7fffffff) at the origin lands on the centre.
  EXPECT_EQ(out[4].x, 160 * 16);
  EXPECT_EQ(out[4].z, 0x1fffffff);
  // Slot 2 is named twice and projected once; slot 5 is named by no entry.
  EXPECT_EQ(out[5].x, 3);
  EXPECT_EQ(out[5].y, 4);
  EXPECT_EQ(out[5].z, 5);
}

TEST(SwrVertexProcessor, UnitWProjectsAsTheReciprocalDoes) {
  // w = 1.0 skips the reciprocal; it must land where x * (1/w) lands, over
  // coordinates of every size, beside w one unit either side of 1.0 and -1.0.
  uint32_t seed = 12345;
  // A fixed linear congruential generator, so every run sees the same coordinates.
  auto next = [&seed] {
    seed = seed * 1664525u + 1013904223u;
    return static_cast<i32>(seed);
  };
  for (int round = 0; round < 200; ++round) {
    std::vector<RasterVertex> in;
    const i32 ws[4] = {kUnit - 1, kUnit, kUnit + 1, -kUnit};
    for (i32 w : ws) {
      // Shifting right by an amount that changes each round spreads the values from full 32-bit
      // magnitude down to small ones.
      i32 x = next() >> (round % 16), y = next() >> (round % 13), z = next() >> (round % 17);
      in.push_back(ClipVertex(x, y, z, w));
    }
    VertexHarness h;
    VertexProcessor& vp = *h.vp;
    h.Load(in, {0, 1, 2, 3});
    vp.ProjectToWindow();
    for (int k = 0; k < 4; ++k) {
      // The reference takes the reciprocal, multiplies, then applies the same wrapping viewport
      // arithmetic, so the result must match bit for bit even when it overflows.
      i32 r = FixedReciprocal(in[k].w);
      i32 nx = FixedMul(in[k].x, r), ny = FixedMul(in[k].y, r), nz = FixedMul(in[k].z, r);
      EXPECT_EQ(vp.outputs[k].x, WrapAdd(vp.centreX, WrapMul(nx, vp.halfWidth)) >> 12) << round << " " << k;
      EXPECT_EQ(vp.outputs[k].y, WrapSub(vp.centreY, WrapMul(ny, vp.halfHeight)) >> 12) << round << " " << k;
      EXPECT_EQ(vp.outputs[k].z, WrapAdd(vp.depthCentre, FixedMul(nz, vp.depthHalf))) << round << " " << k;
    }
  }
}

TEST(SwrVertexProcessor, ProjectionNumbersWrapWithoutSkippingSlots) {
  // A slot stamped by projection 1 long ago must not count as done when the
  // numbers wrap round to 1 again.
  VertexHarness h;
  VertexProcessor& vp = *h.vp;
  h.Load({ClipVertex(kUnit, -kUnit), ClipVertex(-kUnit, kUnit)}, {0, 1, 0});
  // Slot 0 already carries stamp 1, the very number this projection takes; the counter moves from
  // 0xFFFFFFFF to 1 without passing through 0.
  vp.projectionNumber = 0xFFFFFFFFu;
  vp.projectedIn[0] = 1;
  vp.ProjectToWindow();
  // Slot 0 is projected even so, landing at pixel (320, 240).
  EXPECT_EQ(vp.outputs[0].x, 0x1400);
  EXPECT_EQ(vp.outputs[0].y, 0xF00);
  EXPECT_EQ(vp.outputs[1].x, 0);
  EXPECT_EQ(vp.projectionNumber, 1u);
}

TEST(SwrVertexProcessor, ViewportOffsetAndFlip) {
  VertexHarness h;
  // Half-sizes are 100 and 75 and the centre is (140, 105), so (-1, +1) maps to (40, 30) and (+1,
  // -1) maps to (240, 180).
  h.vp->SetViewportTransform(40, 30, 200, 150);
  h.Load({ClipVertex(-kUnit, kUnit), ClipVertex(kUnit, -kUnit)}, {0, 1});
  h.vp->ProjectToWindow();
  EXPECT_EQ(h.vp->outputs[0].x, 40 * 16);
  EXPECT_EQ(h.vp->outputs[0].y, 30 * 16);
  EXPECT_EQ(h.vp->outputs[1].x, 240 * 16);
  EXPECT_EQ(h.vp->outputs[1].y, 180 * 16);
}

TEST(SwrVertexProcessor, SidePlanesAreDrawnInOnlyForViewportsPastTheGuard) {
  VertexHarness h;
  struct Row {
    i32 x, y, width, height;
    i32 reach[4];
  };
  // A reach of kUnit (1.0) leaves a side plane at w; a smaller value is the 16.16 fraction of w
  // where the plane sits, for example 800 / 2000 = 0.4, which gives 26214.
  const Row rows[] = {
      {0, 0, 320, 240, {kUnit, kUnit, kUnit, kUnit}},
      {-640, -680, 1600, 1600, {kUnit, kUnit, kUnit, kUnit}},
      // Centre (5000, 5000), half 5000: x = +w at (960 - 5000) / 5000 of w.
      {0, 0, 10000, 10000, {-52953, kUnit, kUnit, -52953}},
      // Centre (160, 120), half 2000: 800, 1120, 1080 and 840 of 2000.
      {-1840, -1880, 4000, 4000, {26214, 36700, 35389, 27525}},
      // Far right of the window and beyond the guard: nothing left inside.
      {2000000000, 0, 100, 240, {-kUnit, kUnit, kUnit, kUnit}},
  };
  for (const Row& row : rows) {
    // One harness serves every row, so each SetViewportTransform call must recompute all four
    // reaches regardless of the row before.
    h.vp->SetViewportTransform(row.x, row.y, row.width, row.height);
    for (int k = 0; k < 4; ++k) EXPECT_EQ(h.vp->sideReach[k], row.reach[k]) << row.width << " plane " << k;
  }
}

// Window corners of what DrawTriangle received, in order.
std::vector<std::pair<i32, i32>> Corners(const RecordingRasterizer::Primitive& p) {
  // Keeps the order in which DrawTriangle received the corners, so a reversed triangle shows up as
  // a different sequence.
  std::vector<std::pair<i32, i32>> corners;
  for (const RasterVertex& v : p.vertices) corners.emplace_back(v.x, v.y);
  return corners;
}

TEST(SwrVertexProcessor, CullingByWinding) {
  // Normalised (-0.5, -0.5), (0.5, -0.5), (0, 0.5) on 320 x 240: counter-clockwise.
  const std::pair<i32, i32> a{80 * 16, 180 * 16}, b{240 * 16, 180 * 16}, c{160 * 16, 60 * 16};
  // Vertex 3, at (0, -0.5), lies on the line from vertex 0 to vertex 1, so list {0, 3, 1} has zero
  // area.
  std::vector<FixedVertex> input = {InputVertex(-kHalf, -kHalf), InputVertex(kHalf, -kHalf), InputVertex(0, kHalf),
                                    InputVertex(0, -kHalf)};
  using Corners3 = std::vector<std::pair<i32, i32>>;
  struct Case {
    std::vector<i32> list;
    i32 winding;
    Corners3 drawn;  // empty: culled
  };
  // Winding 0 draws both orders, winding 1 only clockwise and winding 2 only counter-clockwise;
  // list {0, 2, 1} has corners a, c, b, so its reversal is b, c, a.
  const Case cases[] = {
      {{0, 1, 2}, 0, {a, b, c}},
      {{0, 1, 2}, 2, {a, b, c}},
      {{0, 1, 2}, 1, {}},
      // Listed clockwise: passed reversed unless culled.
      {{0, 2, 1}, 0, {b, c, a}},
      {{0, 2, 1}, 1, {b, c, a}},
      {{0, 2, 1}, 2, {}},
      // A cross product of 0 counts as clockwise.
      {{0, 3, 1}, 0, {b, {160 * 16, 180 * 16}, a}},
      {{0, 3, 1}, 1, {b, {160 * 16, 180 * 16}, a}},
      {{0, 3, 1}, 2, {}},
  };
  for (const Case& t : cases) {
    VertexHarness h;
    h.Use(input);
    h.vp->SetCullWinding(t.winding);
    h.vp->DrawIndexedTriangles(3, t.list.data());
    // The draw call flushes before returning, leaving no pooled vertex or entry behind.
    EXPECT_EQ(h.vp->outputCount, 0);
    EXPECT_EQ(h.vp->indexCount, 0);
    if (t.drawn.empty()) {
      EXPECT_TRUE(h.recorder.triangles.empty()) << t.list[1] << " winding " << t.winding;
    } else {
      ASSERT_EQ(h.recorder.triangles.size(), 1u) << t.list[1] << " winding " << t.winding;
      EXPECT_EQ(Corners(h.recorder.triangles[0]), t.drawn) << t.list[1] << " winding " << t.winding;
    }
  }
}

TEST(SwrVertexProcessor, DefaultWindingDrawsOnlyCounterClockwise) {
  VertexHarness h;
  h.Use({InputVertex(-kHalf, -kHalf), InputVertex(kHalf, -kHalf), InputVertex(0, kHalf)});
  // The same triangle in both orders; under the default winding only the first, whose first corner
  // is a at pixel 80, is drawn.
  const i32 list[6] = {0, 1, 2, 0, 2, 1};
  h.vp->DrawIndexedTriangles(6, list);
  ASSERT_EQ(h.recorder.triangles.size(), 1u);
  EXPECT_EQ(h.recorder.triangles[0].vertices[0].x, 80 * 16);
}

TEST(SwrVertexProcessor, TrailingIndicesAreNeverDrawn) {
  VertexHarness h;
  h.Use({InputVertex(-kHalf, -kHalf), InputVertex(kHalf, -kHalf), InputVertex(0, kHalf)});
  h.vp->SetCullWinding(0);
  // Five entries: one full triangle and two left over, two pairs and one left over, and five
  // points.
  const i32 list[5] = {0, 1, 2, 0, 1};
  h.vp->DrawIndexedTriangles(5, list);
  EXPECT_EQ(h.recorder.triangles.size(), 1u);
  h.vp->DrawIndexedLines(5, list);
  EXPECT_EQ(h.recorder.segments.size(), 2u);
  // Segments keep the order of their pair.
  EXPECT_EQ(h.recorder.segments[1].vertices[0].x, 160 * 16);
  EXPECT_EQ(h.recorder.segments[1].vertices[1].x, 80 * 16);
  h.vp->DrawIndexedPoints(5, list);
  EXPECT_EQ(h.recorder.points.size(), 5u);
  EXPECT_EQ(h.vp->outputCount, 0);
  EXPECT_EQ(h.vp->indexCount, 0);
}

TEST(SwrVertexProcessor, AFullPassEndsOnAnEmptyBatch) {
  VertexHarness h;
  std::vector<FixedVertex> input;
  std::vector<i32> list;
  // Thirty-two counter-clockwise triangles, each 1/32 wide, side by side across x.
  for (int t = 0; t < 32; ++t) {
    i32 x = (t - 16) * 0x800;
    input.push_back(InputVertex(x, -kHalf));
    input.push_back(InputVertex(x + 0x800, -kHalf));
    input.push_back(InputVertex(x, kHalf));
    for (int k = 0; k < 3; ++k) list.push_back(t * 3 + k);
  }
  h.Use(input);
  // 96 entries exactly fill one triangle batch, so all 32 are drawn and both counts end at zero.
  h.vp->DrawIndexedTriangles(96, list.data());
  EXPECT_EQ(h.recorder.triangles.size(), 32u);
  EXPECT_EQ(h.vp->outputCount, 0);
  EXPECT_EQ(h.vp->indexCount, 0);
}

// Pool slots of the points a pass hands over, and the vertices shaded.
struct PointPass {
  std::vector<i32> slots;
  i32 shaded = 0;
};

PointPass RunPoints(const std::vector<i32>& list) {
  VertexHarness h;
  std::vector<FixedVertex> input;
  // Forty distinct vertices, enough for indices that share cache entries.
  for (int i = 0; i < 40; ++i) input.push_back(InputVertex(i * 0x100, 0));
  h.Use(input);
  // Stop the flush from emptying the batch, to count what the pass shaded.
  h.vp->mode = 3;
  h.vp->ProcessVertices<VaryingGroup::None>(i32(list.size()), list.data());
  PointPass pass;
  // Each shaded vertex takes one pool slot, so outputCount counts the vertices shaded.
  pass.shaded = h.vp->outputCount;
  pass.slots = h.Entries();
  return pass;
}

TEST(SwrVertexProcessor, VertexCacheHitsAndMisses) {
  // Repeated indices 0 and 2 reuse their slots, so the six entries shade only four vertices.
  PointPass shared = RunPoints({0, 1, 2, 0, 2, 3});
  EXPECT_EQ(shared.shaded, 4);
  EXPECT_EQ(shared.slots, (std::vector<i32>{0, 1, 2, 0, 2, 3}));
  // 1 and 17 share cache entry 1: each return is shaded again.
  PointPass clash = RunPoints({1, 17, 1});
  EXPECT_EQ(clash.shaded, 3);
  EXPECT_EQ(clash.slots, (std::vector<i32>{0, 1, 2}));
  // 5, 21 and 37 also lie 16 apart, and every one of the five references is shaded again.
  PointPass far = RunPoints({5, 21, 37, 5, 21});
  EXPECT_EQ(far.shaded, 5);
}

TEST(SwrVertexProcessor, PointsHandOverTheirPoolSlots) {
  VertexHarness h;
  h.Use({InputVertex(0, 0), InputVertex(kHalf, 0), InputVertex(0, kHalf), InputVertex(kHalf, kHalf)});
  const i32 list[6] = {0, 1, 2, 0, 2, 3};
  // A repeated index hands the rasterizer the same pool slot again rather than a copy.
  h.vp->DrawIndexedPoints(6, list);
  std::vector<i32> slots;
  for (const auto& p : h.recorder.points) slots.push_back(h.SlotOf(p.pointers[0]));
  EXPECT_EQ(slots, (std::vector<i32>{0, 1, 2, 0, 2, 3}));
  // Point 3 is vertex 0 again, at the origin: pixel 160.
  EXPECT_EQ(h.recorder.points[3].vertices[0].x, 160 * 16);
}

TEST(SwrVertexProcessor, AFlushInsideAPassEmptiesTheCache) {
  VertexHarness h;
  std::vector<FixedVertex> input;
  // Each group of three inputs is the same counter-clockwise triangle: (0, 0), (0.5, 0) and (0,
  // 0.5).
  for (int i = 0; i < 96; ++i) input.push_back(InputVertex((i % 3 == 1) ? kHalf : 0, (i % 3 == 2) ? kHalf : 0));
  h.Use(input);
  std::vector<i32> list;
  for (int i = 0; i < 96; ++i) list.push_back(i);
  for (int i : {0, 1, 2}) list.push_back(i);
  h.vp->DrawIndexedTriangles(i32(list.size()), list.data());
  // Vertex 0 was shaded before the flush and is shaded again into slot 0.
  ASSERT_EQ(h.recorder.triangles.size(), 33u);
  const RecordingRasterizer::Primitive& last = h.recorder.triangles.back();
  EXPECT_EQ(h.SlotOf(last.pointers[0]), 0);
  EXPECT_EQ(h.SlotOf(last.pointers[1]), 1);
  EXPECT_EQ(h.SlotOf(last.pointers[2]), 2);
  // Vertex 0 maps to pixel 160 and vertex 1, at x = 0.5, to 160 + 80 = 240.
  EXPECT_EQ(last.vertices[0].x, 160 * 16);
  EXPECT_EQ(last.vertices[1].x, 240 * 16);
}

TEST(SwrVertexProcessor, ShadeVertexPosition) {
  SoftGLRasterData gl;
  BuildIdentityMatrix(gl.matrix);
  FixedVertex s = InputVertex(0x12345, -0x6789, 0x30000);
  RasterVertex o;
  // Under the identity matrix the position passes through, and w comes out 1.0.
  ShadeVertex<VaryingGroup::None>(gl, s, o);
  EXPECT_EQ(o.x, 0x12345);
  EXPECT_EQ(o.y, -0x6789);
  EXPECT_EQ(o.z, 0x30000);
  EXPECT_EQ(o.w, kUnit);
  // Translation in the last column; row 3 takes w from z.
  gl.matrix[3] = 5 * kUnit;
  gl.matrix[15] = 0;
  gl.matrix[14] = -kUnit;
  ShadeVertex<VaryingGroup::None>(gl, s, o);
  EXPECT_EQ(o.x, 0x12345 + 5 * kUnit);
  EXPECT_EQ(o.w, -0x30000);
  // Products beyond 32 bits: 4.0 x 16.0 + 0.5 x -3.0.
  BuildIdentityMatrix(gl.matrix);
  gl.matrix[0] = 4 * kUnit;
  gl.matrix[1] = kHalf;
  s = InputVertex(16 * kUnit, -3 * kUnit);
  ShadeVertex<VaryingGroup::None>(gl, s, o);
  // 64.0 - 1.5 = 62.5 = 0x3E8000; the 4.0 * 16.0 product alone needs more than 32 bits before it
  // is shifted back to 16.16.
  EXPECT_EQ(o.x, 0x3E8000);
}

TEST(SwrVertexProcessor, VaryingsInGroupOrder) {
  SoftGLRasterData gl;
  BuildIdentityMatrix(gl.matrix);
  FixedVertex s;
  s.r = 11;
  s.g = 12;
  s.b = 13;
  s.u = 21;
  s.v = 22;
  // Texture coordinates come first, then colour, then light; each group takes only the slots it
  // needs.
  const i32 i = 0xF8000;  // light direction 0: 15.5
  struct Case {
    VaryingGroup group;
    std::vector<i32> varyings;
  };
  const Case cases[] = {
      {VaryingGroup::None, {}},
      {VaryingGroup::L, {i}},
      {VaryingGroup::C, {11, 12, 13}},
      {VaryingGroup::CL, {11, 12, 13, i}},
      {VaryingGroup::T, {21, 22}},
      {VaryingGroup::TL, {21, 22, i}},
      {VaryingGroup::TC, {21, 22, 11, 12, 13}},
      {VaryingGroup::TCL, {21, 22, 11, 12, 13, i}},
  };
  for (const Case& c : cases) {
    VertexHarness h;
    FixedVertex input = s;
    h.Use({input}, c.group);
    h.vp->mode = 3;
    const i32 list[1] = {0};
    (h.vp.get()->*h.vp->process)(1, list);
    ASSERT_EQ(h.vp->outputCount, 1);
    std::vector<i32> got(h.vp->outputs[0].varying, h.vp->outputs[0].varying + c.varyings.size());
    EXPECT_EQ(got, c.varyings) << int(c.group);
    // Slots past the group's varyings stay zero.
    for (size_t k = c.varyings.size(); k < 8; ++k) EXPECT_EQ(h.vp->outputs[0].varying[k], 0) << int(c.group);
  }
}

TEST(SwrVertexProcessor, LightIntensity) {
  struct Case {
    i32 normal[3];
    i32 light[3];
    i32 intensity;
  };
  // Every case fits 15.5 plus 15.5 times the dot product of normal and light: 1 gives 31, -1 gives
  // 0, 0 gives 15.5, and 2 * 2 = 4 gives 77.5, with no clamp.
  const Case cases[] = {
      {{kUnit, 0, 0}, {0, 0, 0}, 0xF8000},              // 15.5
      {{0, kUnit, 0}, {0, kUnit, 0}, 31 * kUnit},       // along the light
      {{0, 0, -kUnit}, {0, 0, kUnit}, 0},               // against it
      {{kUnit, 0, 0}, {0, kUnit, 0}, 0xF8000},          // perpendicular
      {{2 * kUnit, 0, 0}, {2 * kUnit, 0, 0}, 0x4D8000}, // not held: 77.5
  };
  for (const Case& c : cases) {
    FixedVertex s;
    s.nx = c.normal[0];
    s.ny = c.normal[1];
    s.nz = c.normal[2];
    EXPECT_EQ(LightIntensity(s, c.light), c.intensity);
  }
}

TEST(SwrVertexProcessor, SelectingAVariantSetsTheProcessFunction) {
  VertexHarness h;
  // Each call replaces the earlier choice with the ProcessVertices instance for the given group.
  SetShaderVariant(*h.vp, VaryingGroup::TC);
  EXPECT_EQ(h.vp->process, &VertexProcessor::ProcessVertices<VaryingGroup::TC>);
  SetShaderVariant(*h.vp, VaryingGroup::None);
  EXPECT_EQ(h.vp->process, &VertexProcessor::ProcessVertices<VaryingGroup::None>);
}

}  // namespace
}  // namespace swr
