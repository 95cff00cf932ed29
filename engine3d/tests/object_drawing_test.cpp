// What the object draw hands to the draw backend: which slot and sub-meshes,
// which frame's vertices or the work vertices, which buffer, which textures.
#include <gtest/gtest.h>

#include <vector>

#include "engine3d/cel_shading.h"
#include "engine3d/draw_backend.h"
#include "engine3d/draw_commands.h"
#include "engine3d/draw_effects.h"
#include "engine3d/rainbows3d.h"
#include "runtime/engine_state.h"

namespace {

// One BindSprites call as received: the two texture numbers, the twin flag and the name table
// pointer, which may be null.
struct Binding {
    int32_t first, second, useTwin;
    const uint32_t* table;
};

// Records each call the drawing code makes; DrawMesh copies the vertices at call time because the
// source may be the mesh's work vertices, which a later draw can change.
class RecordingBackend : public DrawBackend {
public:
    void BindSprites(int32_t first, int32_t second, int32_t useTwin, const uint32_t* table) override {
        bindings.push_back({first, second, useTwin, table});
    }
    void DrawMesh(const MeshDrawCall& call) override {
        draws.push_back(call);
        drawnVertices.push_back(std::vector<MeshVertex>(call.source, call.source + call.count));
    }
    // effectValues sets whether the backend claims to take per-vertex effect values; the effect
    // cases check the vertices carry them only when it answers true.
    bool TakesEffectVertexValues() override { return effectValues; }
    void DrawCelOutline(const MeshDrawCall& call) override {
        // The cull mode is read during the outline draw, so the test can see it reversed there and
        // restored afterwards.
        outlineCullModes.push_back(engine.rainbows3D->cullMode);
        outlineVertices.push_back(std::vector<MeshVertex>(call.source, call.source + call.count));
    }
    void DrawAxes(const Matrix4&, Vec3, bool) override {}
    // Point size and line width both go into sizes, in call order.
    void DrawPoint(Vec3, uint32_t, float size, bool) override { sizes.push_back(size); }
    void DrawLine(Vec3, Vec3, uint32_t, float width, bool) override { sizes.push_back(width); }
    void DrawSphereOutline(const Vec3*, int32_t, uint32_t, int16_t, bool) override {}
    void DrawBoxOutline(const Vec3*, uint32_t, int16_t, bool) override {}

    std::vector<Binding> bindings;
    std::vector<MeshDrawCall> draws;
    std::vector<std::vector<MeshVertex>> drawnVertices;
    std::vector<float> sizes;
    bool effectValues = true;
    std::vector<int8_t> outlineCullModes;
    std::vector<std::vector<MeshVertex>> outlineVertices;
};

class ObjectDrawingTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetDrawBackend(&backend);
        engine.rainbows3D = &e;
        for (auto& plane : e.frustumPlanes) plane[3] = 1000;  // everything inside
        // Texture 4 with no second texture is the selection the commands bind before drawing;
        // TearDown sets both back to -1.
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
        // Each frame gets one packed vertex, three render vertices (one triangle) and radius 1 for
        // culling; the mesh gets three work vertices to match.
        mesh.frames.SetCount(frameCount);
        for (int32_t f = 0; f < frameCount; ++f) {
            mesh.frames[f].packedVertices.Append(PackedMeshVertex{});
            for (int k = 0; k < 3; ++k) mesh.frames[f].renderVertices.Append(MeshVertex{});
            mesh.frames[f].radius = 1;
        }
        for (int k = 0; k < 3; ++k) mesh.workVertices.Append(MeshVertex{});
    }

    // e.Slot hands back the slot itself, so the caller's later changes reach what DrawObject
    // reads.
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

// -1 and kObjectSlotCount fall outside the slots, 7 was never filled, and 8 has a sub-mesh without
// frames; none reaches the backend, not even as a binding.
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
    // DrawObject draws frame 0 straight from its render vertices as staticSource; the
    // DrawObjectFrame command draws frame 7 with staticSource false, and 99 is clamped to 7 of 8
    // frames.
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
    // Blending frame 0 to frame 1 at 0.25, and a texture offset, both write into the work vertices
    // and draw from there.
    DrawObject(3, 0, 1, 0.25, 0);
    e.SetTextureOffset(0.5f, 0);
    e.DrawObject(3, 0, 0, 0, false);
    ASSERT_EQ(backend.draws.size(), 2u);
    for (const MeshDrawCall& call : backend.draws) {
        EXPECT_EQ(call.source, mesh.workVertices.Data());
        EXPECT_FALSE(call.staticSource);
    }
    // The frame's u is 0, so 0.5 shows the offset added to it.
    EXPECT_FLOAT_EQ(mesh.workVertices[0].u, 0.5f);
}

TEST_F(ObjectDrawingTest, SpheresOutsideTheViewAreNotDrawn) {
    PlainSlot(3, 1);
    e.frustumPlanes[4][0] = 1;  // inside where x > -d
    e.frustumPlanes[4][3] = -10;
    // With normal (1, 0, 0) and d = -10, a centre at x = 9 is 1 outside, a full radius: culled; at
    // 9.5 it is 0.5 outside, within radius 1: drawn.
    e.MoveEntity(9, 0, 0);  // 1 short of the plane, radius 1: culled
    e.DrawObject(3, 0, 0, 0, false);
    EXPECT_TRUE(backend.draws.empty());
    e.MoveEntity(9.5f, 0, 0);
    e.DrawObject(3, 0, 0, 0, false);
    EXPECT_EQ(backend.draws.size(), 1u);
    // m[12] holds the x translation, so the entity's position reaches the world matrix the backend
    // gets.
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
    // With textureIds empty, sub-mesh 0 binds -1 and -1, and sub-mesh 1's draw gets no table even
    // though its textureA is 1.
    e.DrawObject(5, 0, 0, 0, false);
    ASSERT_EQ(backend.bindings.size(), 2u);
    EXPECT_EQ(backend.bindings[0].first, -1);  // no texture names: untextured
    EXPECT_EQ(backend.bindings[0].second, -1);
    EXPECT_EQ(backend.draws[1].table, nullptr);

    slot.textureIds.Append(11);
    slot.textureIds.Append(12);
    e.DrawObject(5, 0, 0, 0, false);
    ASSERT_EQ(backend.bindings.size(), 4u);
    // With two names listed, sub-mesh 1 binds textureA 1 and textureB -1 with the slot's own
    // table, and its draw carries that table and count 2.
    EXPECT_EQ(backend.bindings[3].first, 1);
    EXPECT_EQ(backend.bindings[3].second, -1);
    EXPECT_EQ(backend.bindings[3].table, slot.textureIds.Data());
    EXPECT_EQ(backend.draws[3].table, slot.textureIds.Data());
    EXPECT_EQ(backend.draws[3].tableCount, 2);
}

TEST_F(ObjectDrawingTest, SelectionAndDebugSizeConversions) {
    // SelectTextures truncates 2.9 to 2 and binds at once.
    SelectTextures(2.9, -1);
    EXPECT_EQ(selectedTexture, 2);
    EXPECT_EQ(selectedTexture2, -1);
    ASSERT_EQ(backend.bindings.size(), 1u);
    EXPECT_EQ(backend.bindings[0].first, 2);

    DrawLine3D(0, 0, 0, 1, 1, 1, 0, 0xFF);
    DrawLine3D(0, 0, 0, 1, 1, 1, 1000, 0xFF);
    DrawPoint3D(0, 0, 0, 7.5, -1);
    // Line width 0 becomes 1 and 1000 becomes 512; point size 7.5 passes through.
    EXPECT_EQ(backend.sizes, (std::vector<float>{1, 512, 7.5f}));
}

// The special light's dot3 and cel draws: which set-up the backend is asked
// for, the per-vertex values only where the backend takes them, and the cel
// outline only with culling on and a width below half the radius, drawn with
// the culling turned round and the vertices pushed out along their normals.
TEST_F(ObjectDrawingTest, EffectDrawsAndTheCelOutline) {
    struct Case {
        const char* name;
        uint8_t kind;
        int32_t cullMode;
        float radius;
        bool effectValues;
        bool outline;
    };
    // The outline width here is 0.03; radius 1 leaves half-radius 0.5, room for it, while radius
    // 0.05 leaves 0.025, less than 0.03, so that case draws no outline.
    const Case cases[] = {
        {"cel, culling clockwise", kEffectCel, 1, 1.0f, true, true},
        {"cel, culling counter-clockwise", kEffectCel, -1, 1.0f, true, true},
        {"cel, culling off", kEffectCel, 0, 1.0f, true, false},
        {"cel, outline wider than half the radius", kEffectCel, 1, 0.05f, true, false},
        {"cel, no per-vertex values", kEffectCel, 1, 1.0f, false, true},
        {"dot3", kEffectDot3, 1, 1.0f, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        backend.draws.clear();
        backend.drawnVertices.clear();
        backend.outlineCullModes.clear();
        backend.outlineVertices.clear();
        backend.effectValues = c.effectValues;
        // Clearing sub-meshes first lets PlainSlot rebuild slot 3 from scratch each case, since
        // FillFrames only resizes and appends.
        e.Slot(3)->subMeshes.clear();
        ObjectSlot& slot = PlainSlot(3, 1);
        MeshObjectX& mesh = slot.subMeshes[0];
        mesh.normalsValid = 1;
        mesh.frames[0].packedVertices[0].tangentIndex = 1;  // tangents already made
        // Every vertex faces +z with tangent +x; vertex 1 sits at x = 1 so the outline check can
        // see positions apart from the push.
        for (int32_t i = 0; i < 3; ++i) {
            mesh.frames[0].renderVertices[i].normal[2] = 1;
            mesh.frames[0].renderVertices[i].tangent[0] = 1;
        }
        mesh.frames[0].renderVertices[1].position[0] = 1;
        mesh.frames[0].radius = c.radius;
        e.SetCullMode(c.cullMode);
        e.cameraEye[2] = 10;
        e.viewConeTan = 1;
        // -1 asks for the dot3 light and -2 for the cel light.
        e.SetLight(c.kind == kEffectDot3 ? -1 : -2, 0, 0, 0, 100, 0, 0, 0, 1, 0);
        e.DrawObject(3, 0, 0, 0, false);

        ASSERT_EQ(backend.draws.size(), 1u);
        EXPECT_EQ(backend.draws[0].effect, c.kind);
        EXPECT_EQ(backend.draws[0].source, mesh.workVertices.Data());
        const MeshVertex& drawn = backend.drawnVertices[0][0];
        if (c.kind == kEffectCel) {
            // Facing the light: the top of the ramp; otherwise the binormal's own value.
            EXPECT_FLOAT_EQ(drawn.binormal[0], c.effectValues ? kCelHighest : 0.0f);
        } else {
            // For dot3, the light vector's z is 1 with per-vertex values and stays 0 without them.
            EXPECT_FLOAT_EQ(drawn.lightVector[2], c.effectValues ? 1.0f : 0.0f);
        }
        ASSERT_EQ(backend.outlineVertices.size(), c.outline ? 1u : 0u);
        // The cull mode is back to the case's value after the draw, outline or not.
        EXPECT_EQ(e.cullMode, c.cullMode);
        if (!c.outline) continue;
        // The outline is drawn with the cull mode negated: 1 becomes -1 and -1 becomes 1.
        EXPECT_EQ(backend.outlineCullModes[0], -c.cullMode);
        // Eye 10 away, view cone tangent 1: 0.03 along the normal (0, 0, 1).
        const std::vector<MeshVertex>& shell = backend.outlineVertices[0];
        ASSERT_EQ(shell.size(), 3u);
        // The push moves along the normal only, so vertex 1 keeps x = 1.
        EXPECT_NEAR(shell[1].position[0], 1.0f, 1e-6f);
        for (const MeshVertex& v : shell) EXPECT_NEAR(v.position[2], 0.03f, 1e-6f);
    }
    // Shadow casting and the cel ramp are global, so they are reset here for tests that follow.
    e.shadowCasting = 0;
    FreeCelRamp();
}

}  // namespace
