// The front end's vertex buffers: index lists of lists, strips and fans,
// the interleaved record layouts, recording into slots and slot reservation.
#include "handheld/tests/front_end_fixture.h"

namespace softgl {
namespace {

using Indices = std::vector<int32_t>;

// Records one primitive into a fresh slot and answers that slot.
const VertexBufferSlot& Record(int32_t type, int32_t count, const float* data, int32_t hasZ, int32_t normals,
                               int32_t texture, int32_t colors, int32_t places) {
  int32_t slot = ReserveVertexBuffers(1);
  BeginVertexBuffer(slot);
  SubmitPrimitive(type, count, data, hasZ, normals, texture, colors, places);
  EndVertexBuffer();
  return softGLState.slots[slot];
}

Indices IndexList(const VertexBufferSlot& slot) {
  return Indices(slot.indices.Data(), slot.indices.Data() + slot.indices.Count());
}

TEST_F(FrontEndTest, PrimitiveTypesGiveTheirIndexLists) {
  std::vector<float> data(7 * 4, 0.0f);  // x, y, u, v
  struct Case {
    int32_t type;
    int32_t count;
    Indices expected;
  } cases[] = {
      {kTriangles, 7, {0, 1, 2, 3, 4, 5}},
      {kTriangles, 2, {}},
      {kTriangleStrip, 5, {0, 1, 2, 2, 1, 3, 2, 3, 4}},
      {kTriangleFan, 4, {0, 1, 2, 0, 2, 3}},
      {kTriangleFan, 2, {}},
      {7, 4, {}},
      {1, 6, {}},
      {kTriangles, 0, {}},
      {kTriangles, -3, {}},
  };
  for (const Case& c : cases) {
    const VertexBufferSlot& slot = Record(c.type, c.count, data.data(), 0, 0, 0, 0, 0);
    EXPECT_EQ(IndexList(slot), c.expected) << "type " << c.type << " count " << c.count;
    EXPECT_EQ(slot.vertices.Count(), c.count > 0 ? c.count : 0) << "type " << c.type;
  }
}

TEST_F(FrontEndTest, RecordLayoutsFollowTheFlags) {
  // Every float is 100 x vertex + place, so a stored value shows where it was read.
  std::vector<float> data(2 * 16);
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<float>((i / 16) * 100 + i % 16);
  auto place = [](int32_t vertex, int32_t at) { return static_cast<float>(vertex * 100 + at); };
  struct Case {
    const char* name;
    int32_t hasZ, normals, texture, colors, places;
    int32_t stride;  // floats per record
    // Places of x, y, z, nx, ny, nz, r, g, b, u, v; -1: not read.
    int32_t at[11];
  } cases[] = {
      {"everything", 1, 1, 1, 1, 1, 12, {0, 1, 2, 3, 4, 5, 8, 9, 10, 6, 7}},
      {"2D normals, no colour places", 0, 1, 1, 0, 0, 6, {0, 1, -1, 2, 3, -1, -1, -1, -1, 4, 5}},
      {"2D, colour places unused", 0, 0, 0, 0, 1, 8, {0, 1, -1, -1, -1, -1, -1, -1, -1, -1, -1}},
      {"3D, texture only", 1, 0, 1, 0, 0, 5, {0, 1, 2, -1, -1, -1, -1, -1, -1, 3, 4}},
      {"2D coloured polygon", 0, 0, 1, 1, 1, 8, {0, 1, -1, -1, -1, -1, 4, 5, 6, 2, 3}},
  };
  for (const Case& c : cases) {
    const VertexBufferSlot& slot = Record(kTriangleFan, 2, data.data(), c.hasZ, c.normals, c.texture, c.colors,
                                          c.places);
    for (int32_t vertex = 0; vertex < 2; ++vertex) {
      // Vertex 1 starts one stride in; its places count from there.
      const float* base = data.data() + vertex * c.stride;
      int32_t recordBase = static_cast<int32_t>(base - data.data());
      const swr::FixedVertex& v = slot.vertices[vertex];
      const int32_t got[11] = {v.x, v.y, v.z, v.nx, v.ny, v.nz, v.r, v.g, v.b, v.u, v.v};
      for (int k = 0; k < 11; ++k) {
        int32_t expected = 0;
        if (c.at[k] >= 0) {
          int32_t index = recordBase + c.at[k];
          expected = static_cast<int32_t>(place(index / 16, index % 16) * 65536.0f);
        } else if (k >= 6 && k <= 8) {
          expected = kOne;  // no colours: full white
        }
        EXPECT_EQ(got[k], expected) << c.name << " vertex " << vertex << " field " << k;
      }
    }
    EXPECT_EQ(slot.textureFlag, c.texture) << c.name;
    EXPECT_EQ(slot.colorFlag, c.colors) << c.name;
    EXPECT_EQ(slot.normalFlag, c.normals) << c.name;
  }
}

TEST_F(FrontEndTest, RecordingKeepsTheLastPrimitiveAndDrawsNothing) {
  ResetRenderState(color.data(), depth.data(), kWidth, kHeight);
  int32_t slot = ReserveVertexBuffers(2);
  const float first[] = {0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0};
  const float second[] = {5, 5, 0, 0, 6, 5, 0, 0, 6, 6, 0, 0, 5, 6, 0, 0};
  BeginVertexBuffer(slot + 1);
  SubmitPrimitive(kTriangles, 3, first, 0, 0, 1, 0, 0);
  SubmitPrimitive(kTriangleFan, 4, second, 0, 0, 0, 0, 0);
  EndVertexBuffer();
  const VertexBufferSlot& recorded = softGLState.slots[slot + 1];
  EXPECT_EQ(IndexList(recorded), (Indices{0, 1, 2, 0, 2, 3}));
  ASSERT_EQ(recorded.vertices.Count(), 4);
  EXPECT_EQ(recorded.vertices[2].x, 6 * kOne);
  EXPECT_EQ(recorded.textureFlag, 0);
  EXPECT_EQ(softGLState.slots[slot].indices.Count(), 0);
  EXPECT_EQ(DrawnCount(), 0);

  // Beginning again empties the slot.
  BeginVertexBuffer(slot + 1);
  EndVertexBuffer();
  EXPECT_EQ(recorded.indices.Count(), 0);
  EXPECT_EQ(recorded.vertices.Count(), 0);
}

TEST_F(FrontEndTest, ReservedSlotsNumberOnAndSurviveGrowth) {
  EXPECT_EQ(ReserveVertexBuffers(3), 0);
  EXPECT_EQ(softGLState.slots.Capacity(), 512);
  EXPECT_EQ(ReserveVertexBuffers(1), 3);
  EXPECT_EQ(ReserveVertexBuffers(0), 4);
  EXPECT_EQ(ReserveVertexBuffers(-5), 4);
  EXPECT_EQ(softGLState.slots.Count(), 4);

  const float tri[] = {0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0};
  BeginVertexBuffer(2);
  SubmitPrimitive(kTriangles, 3, tri, 0, 0, 0, 0, 0);
  EndVertexBuffer();
  // Reaching the capacity moves every slot into a larger array.
  EXPECT_EQ(ReserveVertexBuffers(600), 4);
  EXPECT_GT(softGLState.slots.Capacity(), 604);
  EXPECT_EQ(IndexList(softGLState.slots[2]), (Indices{0, 1, 2}));
  EXPECT_EQ(softGLState.slots[2].vertices[1].x, kOne);
  EXPECT_EQ(softGLState.slots[603].vertices.Count(), 0);
}

// Numbers that were never reserved are ignored: nothing is recorded, drawn
// or read outside the slot array.
TEST_F(FrontEndTest, UnreservedSlotNumbersAreIgnored) {
  SetUp2DTarget();
  ReserveVertexBuffers(2);
  const float quad[] = {10, 10, 0, 0, 10, 50, 0, 0, 50, 50, 0, 0, 50, 10, 0, 0};
  for (int32_t bad : {-2, 2, 1000, INT32_MAX}) {
    BeginVertexBuffer(bad);
    SubmitPrimitive(kTriangleFan, 4, quad, 0, 0, 0, 0, 0);
    EndVertexBuffer();
    DrawVertexBuffer(bad);
    DrawVertexBuffers(bad, 3);
  }
  DrawVertexBuffers(INT32_MAX - 1, INT32_MAX);
  DrawVertexBuffers(0, -1);
  EXPECT_EQ(DrawnCount(), 0);
  EXPECT_EQ(softGLState.slots[0].indices.Count(), 0);
  EXPECT_EQ(softGLState.slots[1].indices.Count(), 0);
}

}  // namespace
}  // namespace softgl
