// The debug shapes' geometry: the sphere outline lies on its sphere, the box
// edges join corners one axis apart, the axes end in their arrow heads.
#include <gtest/gtest.h>

#include <cmath>

#include "engine3d/debug_shapes.h"

namespace {

TEST(DebugShapesTest, SphereOutlineIsEightyTrianglesOnTheSphere) {
    const Vec3 centre{1, -2, 3};
    for (float radius : {0.0f, 1.0f, 2.5f}) {
        Vec3 corners[240];
        int32_t count = 0;
        for (const int32_t* face : kIcosahedronFaceCorners) {
            DrawSubdividedSphere(centre, radius, kIcosahedronVertices[face[0]], kIcosahedronVertices[face[1]],
                                 kIcosahedronVertices[face[2]], 1, corners, 240, count);
        }
        ASSERT_EQ(count, 240);
        for (const Vec3& p : corners) EXPECT_NEAR(Length(p - centre), radius, 1e-5f * (1 + radius));
    }
}

TEST(DebugShapesTest, SubdivisionOrderAndCapacity) {
    const Vec3 a{1, 0, 0}, b{0, 1, 0}, c{0, 0, 1};
    Vec3 corners[12];
    int32_t count = 0;
    DrawSubdividedSphere({0, 0, 0}, 1, a, b, c, 1, corners, 12, count);
    ASSERT_EQ(count, 12);
    const float h = std::sqrt(0.5f);
    const Vec3 ab{h, h, 0}, ca{h, 0, h};
    // First the corner triangle (a, ab, ca), last the middle one (ab, bc, ca).
    EXPECT_NEAR(Length(corners[0] - a), 0, 1e-6f);
    EXPECT_NEAR(Length(corners[1] - ab), 0, 1e-6f);
    EXPECT_NEAR(Length(corners[2] - ca), 0, 1e-6f);
    EXPECT_NEAR(Length(corners[9] - ab), 0, 1e-6f);
    // A full buffer drops further triangles instead of writing past it.
    DrawSubdividedSphere({0, 0, 0}, 1, a, b, c, 1, corners, 12, count);
    EXPECT_EQ(count, 12);
}

TEST(DebugShapesTest, BoxEdgesJoinCornersOneAxisApart) {
    const Vec3 centre{1, 2, 3}, a{2, 0, 0}, b{0, 0, 1}, c{0, 0.5f, 0};
    Vec3 ends[24];
    BoxEdgeEnds(centre, a, b, c, ends);
    EXPECT_NEAR(Length(ends[0] - Vec3{-1, 1.5f, 2}), 0, 1e-6f);  // centre - a - b - c first
    int32_t alongA = 0, alongB = 0, alongC = 0;
    for (int i = 0; i < 24; i += 2) {
        const float length = Length(ends[i + 1] - ends[i]);
        alongA += std::fabs(length - 4) < 1e-5f;
        alongB += std::fabs(length - 2) < 1e-5f;
        alongC += std::fabs(length - 1) < 1e-5f;
    }
    EXPECT_EQ(alongA, 4);
    EXPECT_EQ(alongB, 4);
    EXPECT_EQ(alongC, 4);

    // A zero extent collapses the box into a rectangle with doubled edges.
    BoxEdgeEnds(centre, a, b, {0, 0, 0}, ends);
    int32_t degenerate = 0;
    for (int i = 0; i < 24; i += 2) degenerate += Length(ends[i + 1] - ends[i]) == 0.0f;
    EXPECT_EQ(degenerate, 4);
}

TEST(DebugShapesTest, AxesRunToOneWithHeadsAQuarterBack) {
    for (int axis = 0; axis < 3; ++axis) {
        const Vec3* strip = kAxisStrips[axis];
        const float tip[3] = {strip[1].x, strip[1].y, strip[1].z};
        EXPECT_EQ(tip[axis], 1.0f);
        EXPECT_NEAR(Length(strip[1]), 1.0f, 0);
        for (int k : {2, 3, 5, 6}) {
            const float along[3] = {strip[k].x, strip[k].y, strip[k].z};
            EXPECT_EQ(along[axis], 0.75f);
            EXPECT_NEAR(Length(strip[k] - strip[1] * 0.75f), 0.25f, 1e-6f);
        }
        EXPECT_NEAR(Length(strip[4] - strip[1]), 0, 0);
        EXPECT_NEAR(Length(strip[7] - strip[1]), 0, 0);
    }
}

}  // namespace
