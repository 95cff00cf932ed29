// Per-vertex values of the dot3 and cel effects, the light in object space
// and the cel outline's width.
#include <gtest/gtest.h>

#include <cmath>

#include "engine3d/draw_effects.h"
#include "engine3d/mesh.h"

namespace {

MeshVertex VertexAt(Vec3 position, Vec3 normal, uint8_t colourIndex = 0) {
    MeshVertex v;
    const float p[3] = {position.x, position.y, position.z}, n[3] = {normal.x, normal.y, normal.z};
    for (int a = 0; a < 3; ++a) {
        v.position[a] = p[a];
        v.normal[a] = n[a];
    }
    v.colourIndex = colourIndex;
    return v;
}

TEST(CelVertexValue, IncidenceClampedToTheInnerRamp) {
    const struct {
        Vec3 normal;
        Vec3 light;
        float s;
    } cases[] = {
        {{0, 0, 1}, {0, 0, 10}, 0.95f},        // straight at the light
        {{0, 0, 3}, {0, 0, 10}, 0.95f},        // the normal is normalised first
        {{1, 0, 0}, {0, 0, 10}, 0.05f},        // right angle
        {{0, 0, -1}, {0, 0, 10}, 0.05f},       // turned away
        {{0, 0, 1}, {0, 10, 10}, 0.70710677f},  // 45 degrees
        {{0, 0, 1}, {0, 0, 0}, 0.05f},         // light on the vertex: no direction
    };
    for (const auto& c : cases) {
        MeshVertex v = VertexAt({0, 0, 0}, c.normal);
        CelVertexValue(v, c.light, 0.25f);
        EXPECT_NEAR(v.binormal[0], c.s, 1e-6f) << c.light.y;
    }
}

TEST(CelVertexValue, RowMiddleOfTheColourIndex) {
    const struct {
        uint8_t index;
        float step, t;
    } cases[] = {{0, 0.25f, 0.125f}, {3, 0.25f, 0.875f}, {255, 1.0f / 256, 255.5f / 256}, {0, 1.0f, 0.5f}};
    for (const auto& c : cases) {
        MeshVertex v = VertexAt({0, 0, 0}, {0, 0, 1}, c.index);
        v.binormal[2] = 7;
        CelVertexValue(v, {0, 0, 1}, c.step);
        EXPECT_FLOAT_EQ(v.binormal[1], c.t);
        EXPECT_EQ(v.binormal[2], 7);  // only s and t are written
    }
}

TEST(Dot3VertexValue, LightDirectionInTheTangentFrameAsAColour) {
    MeshVertex second = VertexAt({9, 9, 9}, {0, 0, 0});
    second.tangent[0] = 1;   // T = x
    second.binormal[1] = 1;  // B = y
    const struct {
        Vec3 position;
        Vec3 light;
        float expected[3];
    } cases[] = {
        {{0, 0, 0}, {0, 0, 5}, {0.5f, 0.5f, 1.0f}},
        {{0, 0, 0}, {-4, 0, 0}, {0.0f, 0.5f, 0.5f}},
        {{1, 1, 0}, {1, 4, 0}, {0.5f, 1.0f, 0.5f}},
        {{0, 0, 0}, {0, 0, 0}, {0.5f, 0.5f, 0.5f}},  // light at the vertex
    };
    for (const auto& c : cases) {
        MeshVertex work = VertexAt(c.position, {0, 0, 1});
        Dot3VertexValue(work, second, c.light);
        for (int a = 0; a < 3; ++a) EXPECT_NEAR(work.lightVector[a], c.expected[a], 1e-6f) << a;
    }
}

TEST(ObjectSpaceLight, RigidInverseOfTheWorldMatrix) {
    // Turned 90 degrees about z, then moved by (10, 0, 0).
    Matrix4 world = IdentityMatrix();
    world.m[0] = 0;
    world.m[1] = 1;
    world.m[4] = -1;
    world.m[5] = 0;
    world.m[12] = 10;
    const float light[3] = {10, 5, 2};
    const Vec3 local = ObjectSpaceLight(world, light);
    EXPECT_NEAR(local.x, 5, 1e-6f);
    EXPECT_NEAR(local.y, 0, 1e-6f);
    EXPECT_NEAR(local.z, 2, 1e-6f);
    // A scale is not undone.
    const float far[3] = {4, 0, 0};
    const Vec3 scaled = ObjectSpaceLight(ScaleMatrix(2, 2, 2), far);
    EXPECT_NEAR(scaled.x, 8, 1e-6f);
}

TEST(CelOutlineWidth, GrowsWithDistanceShrinksWithScaleAndStopsPastHalfTheRadius) {
    MeshFrame frame;
    frame.radius = 1;
    const float eye[3] = {0, 0, 100};
    const struct {
        Matrix4 world;
        float radius;
        bool drawn;
        float width;
    } cases[] = {
        {IdentityMatrix(), 1, true, 100 * 1.0f * 0.003f},
        {ScaleMatrix(2, 2, 2), 1, true, 200 * 1.0f * 0.003f / 4},  // the rigid inverse keeps the scale
        {IdentityMatrix(), 0.5f, false, 0},                        // 0.3 > half the radius
        {IdentityMatrix(), 0.62f, true, 0.3f},
    };
    for (const auto& c : cases) {
        frame.radius = c.radius;
        float width = -1;
        EXPECT_EQ(CelOutlineWidth(c.world, eye, frame, 1.0f, width), c.drawn);
        if (c.drawn) {
            EXPECT_NEAR(width, c.width, 1e-6f);
        }
    }
    // The camera at the centre still gives the smallest width.
    const float centre[3] = {0, 0, 0};
    float width = -1;
    EXPECT_TRUE(CelOutlineWidth(IdentityMatrix(), centre, frame, 1.0f, width));
    EXPECT_FLOAT_EQ(width, 1e-7f);
}

}  // namespace
