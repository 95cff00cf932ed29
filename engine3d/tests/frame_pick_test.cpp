// The draw's frame pair and weight, the bounding-sphere culling and the
// blended work vertices with the texture offset.
#include <gtest/gtest.h>

#include <cmath>

#include "engine3d/frame_pick.h"
#include "engine3d/mesh.h"

namespace {

struct PickCase {
    int32_t start, end;
    float t;
    bool loop;
    int32_t frameCount;
    int32_t first, second;
    float weight;
};

TEST(FramePickTest, PairAndWeightFollowLoopingAndClamping) {
    const PickCase cases[] = {
        {0, 4, 0.5f, true, 5, 2, 3, 1.0f},      // frame 2 exactly (weight 1 on the first)
        {0, 4, 0.6f, true, 5, 2, 3, 0.6f},      // 0.6 x frame 2 + 0.4 x frame 3
        {4, 0, 0.25f, true, 5, 4, 3, 0.0f},     // pos 3: frame 3 as it stands
        {0, 4, 1.25f, true, 5, 1, 2, 1.0f},     // wraps to 0.25
        {0, 4, -0.25f, true, 5, 1, 2, 1.0f},    // |fmod| gives 0.25 too
        {0, 4, 1.0f, true, 5, 4, 4, 1.0f},      // the last frame: second clamped
        {2, 2, 0.7f, true, 5, 2, 2, 0.0f},      // equal frames never blend
        {1, 3, 0.0f, false, 5, 3, 1, 0.0f},     // not looping: t 0 shows start
        {1, 3, 1.0f, false, 5, 3, 1, 1.0f},     // t 1 shows end
        {1, 3, 0.25f, false, 5, 3, 1, 0.25f},   // 0.25 x frame 3 + 0.75 x frame 1
        {1, 3, 2.0f, false, 5, 3, 1, 2.0f},     // extrapolates
        {9, 9, 0.0f, false, 5, 4, 4, 0.0f},     // beyond the last: the last
        {-3, -3, 0.0f, false, 5, 0, 0, 0.0f},   // negative: frame 0
    };
    for (const PickCase& c : cases) {
        const FramePick pick = PickFrames(c.start, c.end, c.t, c.loop, c.frameCount);
        EXPECT_EQ(pick.first, c.first) << c.start << ".." << c.end << " t " << c.t << " loop " << c.loop;
        EXPECT_EQ(pick.second, c.second) << c.start << ".." << c.end << " t " << c.t << " loop " << c.loop;
        EXPECT_NEAR(pick.weight, c.weight, 1e-6f) << c.start << ".." << c.end << " t " << c.t;
    }
}

TEST(FramePickTest, NanTimeStaysInsideTheFrames) {
    const FramePick pick = PickFrames(0, 4, std::nanf(""), true, 5);
    EXPECT_GE(pick.first, 0);
    EXPECT_LT(pick.first, 5);
    EXPECT_GE(pick.second, 0);
    EXPECT_LT(pick.second, 5);
}

// Frame numbers whose span does not fit 32 bits, and times that are no
// number, still give frames of the object (the sanitizer build aborts on
// any overflow here).
TEST(FramePickTest, ExtremeFramesAndTimesStayInsideTheFrames) {
    const PickCase cases[] = {
        {-2000000000, 2000000000, 0.5f, true, 5, 0, 1, 1.0f},  // pos 0, the middle of the span
        {2000000000, -2000000000, 0.5f, true, 5, 1, 0, 0.0f},
        {INT32_MIN, INT32_MAX, 1.0f, true, 5, 4, 4, 1.0f},      // pos 2^31 - 1 and the one after
        {INT32_MAX, INT32_MIN, 1.0f, true, 5, 0, 0, 0.0f},
        {0, INT32_MAX, 1.0f, true, 5, 4, 4, 1.0f},
        {0, 4, std::nanf(""), true, 5, 0, 1, 1.0f},             // NaN: the start frame
        {0, 4, INFINITY, true, 5, 0, 1, 1.0f},
        {0, 4, -INFINITY, true, 5, 0, 1, 1.0f},
    };
    for (const PickCase& c : cases) {
        const FramePick pick = PickFrames(c.start, c.end, c.t, c.loop, c.frameCount);
        EXPECT_EQ(pick.first, c.first) << c.start << ".." << c.end << " t " << c.t;
        EXPECT_EQ(pick.second, c.second) << c.start << ".." << c.end << " t " << c.t;
        EXPECT_EQ(pick.weight, c.weight) << c.start << ".." << c.end << " t " << c.t;
    }
}

TEST(FramePickTest, CulledAtExactlyTheScaledRadiusOutside) {
    // Only the right plane x < 10 matters: -x + 10 > 0 is inside.
    float planes[6][4] = {{-1, 0, 0, 10}};
    for (int p = 1; p < 6; ++p) planes[p][3] = 1000;
    const float centre[3] = {0, 0, 0};
    struct {
        Matrix4 world;
        float radius;
        bool culled;
    } cases[] = {
        {TranslationMatrix(12, 0, 0), 2.0f, true},      // exactly R beyond the plane
        {TranslationMatrix(11.9f, 0, 0), 2.0f, false},  // less than R beyond
        // Scale 2, 3, 0.5: the smallest axis halves the radius.
        {MultiplyMatrices(TranslationMatrix(11.5f, 0, 0), ScaleMatrix(2, 3, 0.5f)), 4.0f, false},
        {MultiplyMatrices(TranslationMatrix(12, 0, 0), ScaleMatrix(2, 3, 0.5f)), 4.0f, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SphereOutsideFrustum(planes, c.world, centre, c.radius), c.culled)
            << "centre x " << c.world.m[12] << " radius " << c.radius;
    }
}

class WorkVertexTest : public ::testing::Test {
protected:
    void SetUp() override {
        mesh.frames.SetCount(2);
        for (int32_t f = 0; f < 2; ++f) {
            MeshVertex vertex;
            vertex.position[0] = static_cast<float>(10 * f);
            vertex.normal[1] = static_cast<float>(f);
            vertex.u = 0.5f + static_cast<float>(f);
            vertex.colour = 0x123456u + static_cast<uint32_t>(f);
            mesh.frames[f].renderVertices.Append(vertex);
        }
        mesh.workVertices.Append(mesh.frames[0].renderVertices[0]);
    }
    MeshObject mesh;
};

TEST_F(WorkVertexTest, BlendingMovesOnlyPositionAndNormal) {
    FillWorkVertices(mesh, {1, 0, 0.25f}, 0.0f, 0.0f);
    const MeshVertex& out = mesh.workVertices[0];
    EXPECT_FLOAT_EQ(out.position[0], 2.5f);
    EXPECT_FLOAT_EQ(out.normal[1], 0.25f);
    EXPECT_FLOAT_EQ(out.u, 0.5f);               // left from frame 0's copy
    EXPECT_EQ(out.colour, 0x123456u);
}

TEST_F(WorkVertexTest, OffsetAddsUpOnBlendedDrawsAndShiftsCopiedOnesOnce) {
    for (int draw = 1; draw <= 3; ++draw) {
        FillWorkVertices(mesh, {1, 0, 0.5f}, 0.01f, -0.02f);
        EXPECT_NEAR(mesh.workVertices[0].u, 0.5f + 0.01f * static_cast<float>(draw), 1e-6f);
    }
    for (int draw = 1; draw <= 3; ++draw) {
        FillWorkVertices(mesh, {1, 1, 0.0f}, 0.01f, -0.02f);
        EXPECT_NEAR(mesh.workVertices[0].u, 1.51f, 1e-6f);
        EXPECT_NEAR(mesh.workVertices[0].v, -0.02f, 1e-6f);
        EXPECT_EQ(mesh.workVertices[0].colour, 0x123457u);
    }
}

}  // namespace
