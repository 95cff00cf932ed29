// What the object draw hands to the draw backend: which slot and sub-meshes,
// which frame's vertices or the work vertices, which buffer, which textures.
#include <gtest/gtest.h>

#include <vector>

#include "engine3d/draw_backend.h"
#include "engine3d/draw_commands.h"
#include "engine3d/rainbows3d.h"
#include "runtime/engine_state.h"

namespace {

struct Binding {
    int32_t first, second, useTwin;
    const uint32_t* table;
};

class RecordingBackend : public DrawBackend {
public:
    void BindSprites(int32_t first, int32_t second, int32_t useTwin, const uint32_t* table) override {
        bindings.push_back({first, second, useTwin, table});
    }
    void DrawMesh(const MeshDrawCall& call) override { draws.push_back(call); }
    void DrawAxes(const Matrix4&, Vec3, bool) override {}
    void DrawPoint(Vec3, uint32_t, float size, bool) override { sizes.push_back(size); }
    void DrawLine(Vec3, Vec3, uint32_t, float width, bool) override { sizes.push_back(width); }
    void DrawSphereOutline(const Vec3*, int32_t, uint32_t, int16_t, bool) override {}
    void DrawBoxOutline(const Vec3*, uint32_t, int16_t, bool) override {}

    std::vector<Binding> bindings;
    std::vector<MeshDrawCall> draws;
    std::vector<float> sizes;
};

class ObjectDrawingTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetDrawBackend(&backend);
        engine.rainbows3D = &e;
        for (auto& plane : e.frustumPlanes) plane[3] = 1000;  // everything inside
        selectedTexture = 4;
        selectedTexture2 = -1;
    }
    void TearDown() override {
        engine.rainbows3D = nullptr;
        SetDrawBackend(nullptr);
        selectedTexture = selectedTexture2 = -1;
    }

    // A sub-mesh of frameCount frames, each one triangle, ready to draw.
    static void FillFrames(MeshObjectX& mesh, int32_t frameCount) {
        mesh.frames.SetCount(frameCount);
        for (int32_t f = 0; f < frameCount; ++f) {
            mesh.frames[f].packedVertices.Append(PackedMeshVertex{});
            for (int k = 0; k < 3; ++k) mesh.frames[f].renderVertices.Append(MeshVertex{});
            mesh.frames[f].radius = 1;
        }
        for (int k = 0; k < 3; ++k) mesh.workVertices.Append(MeshVertex{});
    }

    ObjectSlot& PlainSlot(int32_t number, int32_t frameCount) {
        ObjectSlot& slot = *e.Slot(number);
        slot.valid = 1;
        slot.subMeshes.resize(1);
        FillFrames(slot.subMeshes[0], frameCount);
        return slot;
    }

    RecordingBackend backend;
    Rainbows3D e{nullptr};
};

TEST_F(ObjectDrawingTest, SlotsOutsideTheRangeAndEmptyOnesDrawNothing) {
    e.DrawObject(-1, 0, 0, 0, false);
    e.DrawObject(kObjectSlotCount, 0, 0, 0, false);
    e.DrawObject(7, 0, 0, 0, false);
    e.Slot(8)->subMeshes.resize(1);  // a sub-mesh without frames
    e.DrawObject(8, 0, 0, 0, false);
    EXPECT_TRUE(backend.draws.empty());
    EXPECT_TRUE(backend.bindings.empty());
}

TEST_F(ObjectDrawingTest, UnblendedFramesAreSubmittedAsTheyStand) {
    ObjectSlot& slot = PlainSlot(3, 8);
    MeshObjectX& mesh = slot.subMeshes[0];
    e.DrawObject(3, 0, 0, 0, false);
    DrawObjectFrame(3, 7);
    DrawObjectFrame(3, 99);  // clamped to the last frame
    ASSERT_EQ(backend.draws.size(), 3u);
    EXPECT_EQ(backend.draws[0].source, mesh.frames[0].renderVertices.Data());
    EXPECT_TRUE(backend.draws[0].staticSource);
    EXPECT_EQ(backend.draws[1].source, mesh.frames[7].renderVertices.Data());
    EXPECT_FALSE(backend.draws[1].staticSource);
    EXPECT_EQ(backend.draws[2].source, mesh.frames[7].renderVertices.Data());
    EXPECT_EQ(backend.draws[1].count, 3);
    // The commands bind the texture selection before each draw, without a table.
    ASSERT_EQ(backend.bindings.size(), 2u);
    EXPECT_EQ(backend.bindings[0].first, 4);
    EXPECT_EQ(backend.bindings[0].table, nullptr);
}

TEST_F(ObjectDrawingTest, BlendsAndOffsetsGoThroughTheWorkVertices) {
    ObjectSlot& slot = PlainSlot(3, 2);
    MeshObjectX& mesh = slot.subMeshes[0];
    mesh.frames[1].renderVertices[0].position[0] = 4;
    DrawObject(3, 0, 1, 0.25, 0);
    e.SetTextureOffset(0.5f, 0);
    e.DrawObject(3, 0, 0, 0, false);
    ASSERT_EQ(backend.draws.size(), 2u);
    for (const MeshDrawCall& call : backend.draws) {
        EXPECT_EQ(call.source, mesh.workVertices.Data());
        EXPECT_FALSE(call.staticSource);
    }
    EXPECT_FLOAT_EQ(mesh.workVertices[0].u, 0.5f);
}

TEST_F(ObjectDrawingTest, SpheresOutsideTheViewAreNotDrawn) {
    PlainSlot(3, 1);
    e.frustumPlanes[4][0] = 1;  // inside where x > -d
    e.frustumPlanes[4][3] = -10;
    e.MoveEntity(9, 0, 0);  // 1 short of the plane, radius 1: culled
    e.DrawObject(3, 0, 0, 0, false);
    EXPECT_TRUE(backend.draws.empty());
    e.MoveEntity(9.5f, 0, 0);
    e.DrawObject(3, 0, 0, 0, false);
    EXPECT_EQ(backend.draws.size(), 1u);
    EXPECT_FLOAT_EQ(backend.draws[0].world.m[12], 9.5f);
}

TEST_F(ObjectDrawingTest, ModelSlotsBindEachSubMeshsTexturesFromTheirList) {
    ObjectSlot& slot = *e.Slot(5);
    slot.valid = slot.isModel = 1;
    slot.subMeshes.resize(2);
    FillFrames(slot.subMeshes[0], 1);
    FillFrames(slot.subMeshes[1], 1);
    slot.subMeshes[1].textureA = 1;
    slot.subMeshes[1].textureB = -1;
    e.DrawObject(5, 0, 0, 0, false);
    ASSERT_EQ(backend.bindings.size(), 2u);
    EXPECT_EQ(backend.bindings[0].first, -1);  // no texture names: untextured
    EXPECT_EQ(backend.bindings[0].second, -1);
    EXPECT_EQ(backend.draws[1].table, nullptr);

    slot.textureIds.Append(11);
    slot.textureIds.Append(12);
    e.DrawObject(5, 0, 0, 0, false);
    ASSERT_EQ(backend.bindings.size(), 4u);
    EXPECT_EQ(backend.bindings[3].first, 1);
    EXPECT_EQ(backend.bindings[3].second, -1);
    EXPECT_EQ(backend.bindings[3].table, slot.textureIds.Data());
    EXPECT_EQ(backend.draws[3].table, slot.textureIds.Data());
    EXPECT_EQ(backend.draws[3].tableCount, 2);
}

TEST_F(ObjectDrawingTest, SelectionAndDebugSizeConversions) {
    SelectTextures(2.9, -1);
    EXPECT_EQ(selectedTexture, 2);
    EXPECT_EQ(selectedTexture2, -1);
    ASSERT_EQ(backend.bindings.size(), 1u);
    EXPECT_EQ(backend.bindings[0].first, 2);

    DrawLine3D(0, 0, 0, 1, 1, 1, 0, 0xFF);
    DrawLine3D(0, 0, 0, 1, 1, 1, 1000, 0xFF);
    DrawPoint3D(0, 0, 0, 7.5, -1);
    EXPECT_EQ(backend.sizes, (std::vector<float>{1, 512, 7.5f}));
}

}  // namespace
