// Reading an object's triangles: the count over the sub-meshes' first frame,
// triangle numbers that count on through the sub-meshes, the 3 x 9 layout of
// one triangle, and numbers that name no triangle leaving an all-zero array.
#include <gtest/gtest.h>

#include <cmath>

#include "engine3d/object_commands.h"
#include "engine3d/rainbows3d.h"
#include "runtime/engine_state.h"

namespace {

constexpr int32_t kSlot = 20;

// Every corner tells where it came from: sub-mesh, frame, triangle, corner.
MeshVertex Corner(int32_t subMesh, int32_t frame, int32_t triangle, int32_t k) {
    MeshVertex v;
    v.position[0] = static_cast<float>(100 * subMesh + triangle);
    v.position[1] = static_cast<float>(k);
    v.position[2] = static_cast<float>(frame);
    v.normal[0] = 0.5f;
    v.normal[1] = static_cast<float>(-k);
    v.normal[2] = 1.0f;
    v.u = triangle + 0.5f;
    v.v = -0.25f * k;
    v.colour = 0x80000000u + static_cast<uint32_t>(16 * triangle + k);
    return v;
}

void AddFrame(MeshObjectX& mesh, int32_t subMesh, int32_t triangles) {
    const int32_t frame = mesh.frames.Count();
    mesh.frames.SetCount(frame + 1);
    for (int32_t t = 0; t < triangles; ++t)
        for (int32_t k = 0; k < 3; ++k) mesh.frames[frame].renderVertices.Append(Corner(subMesh, frame, t, k));
}

class ObjectTriangleTest : public ::testing::Test {
protected:
    // Sub-mesh 0: one frame of 10 triangles; sub-mesh 1: no frames; sub-mesh
    // 2: 4 triangles in frame 0 and 2 in frame 1.
    void SetUp() override {
        engine.rainbows3D = &e;
        ObjectSlot& slot = *e.Slot(kSlot);
        slot.valid = 1;
        slot.subMeshes.resize(3);
        AddFrame(slot.subMeshes[0], 0, 10);
        AddFrame(slot.subMeshes[2], 2, 4);
        AddFrame(slot.subMeshes[2], 2, 2);
    }
    void TearDown() override { engine.rainbows3D = nullptr; }

    // Dimensions the array to something else, full of non-zero values.
    static void Scribble(ValArray& a) {
        ValArrayDim(a, 4, 5);
        for (int32_t i = 0; i < 20; ++i) a.data[i] = 7;
    }

    static ::testing::AssertionResult AllZero(const ValArray& a) {
        if (a.dimensionCount != 2 || a.d1 != 3 || a.d2 != 9)
            return ::testing::AssertionFailure() << "shape " << a.d1 << " x " << a.d2;
        for (int32_t i = 0; i < 27; ++i)
            if (a.data[i] != 0) return ::testing::AssertionFailure() << "element " << i << " is " << a.data[i];
        return ::testing::AssertionSuccess();
    }

    // Element [k][j] lies at k + j * 3.
    static ::testing::AssertionResult HoldsTriangle(const ValArray& a, int32_t subMesh, int32_t frame,
                                                    int32_t triangle) {
        if (a.dimensionCount != 2 || a.d1 != 3 || a.d2 != 9)
            return ::testing::AssertionFailure() << "shape " << a.d1 << " x " << a.d2;
        for (int32_t k = 0; k < 3; ++k) {
            const MeshVertex c = Corner(subMesh, frame, triangle, k);
            const double expected[9] = {c.position[0], c.position[1], c.position[2], c.u, c.v,
                                        double(c.colour), c.normal[0], c.normal[1], c.normal[2]};
            for (int32_t j = 0; j < 9; ++j) {
                if (a.data[k + j * 3] != expected[j])
                    return ::testing::AssertionFailure() << "[" << k << "][" << j << "] is " << a.data[k + j * 3]
                                                         << ", expected " << expected[j];
            }
        }
        return ::testing::AssertionSuccess();
    }

    Rainbows3D e{nullptr};
};

TEST_F(ObjectTriangleTest, CountAddsTheFirstFramesOfAllSubMeshes) {
    EXPECT_EQ(GetTriangleCount(kSlot), 14);
    EXPECT_EQ(GetTriangleCount(kSlot + 0.9), 14);
    EXPECT_EQ(GetTriangleCount(kSlot + 1), 0);  // an empty slot
    for (double outside : {-1.0, 4096.0, 1e12, std::nan("")}) EXPECT_EQ(GetTriangleCount(outside), 0) << outside;
}

TEST_F(ObjectTriangleTest, NumbersCountOnThroughTheSubMeshes) {
    ValArray a;
    GetObjectTriangle(kSlot, 0, 12, a);
    EXPECT_TRUE(HoldsTriangle(a, 2, 0, 2));
    // The layout spelled out once: corner 1 of that triangle.
    EXPECT_EQ(a.data[1 + 0 * 3], 202);             // x
    EXPECT_EQ(a.data[1 + 4 * 3], -0.25);           // v as the render vertex holds it
    EXPECT_EQ(a.data[1 + 5 * 3], 2147483681.0);    // colour 0x80000021, unsigned
    EXPECT_EQ(a.data[1 + 7 * 3], -1);              // normal y

    const struct {
        double frame, triangle;
        int32_t subMesh, frameHeld, triangleHeld;
    } found[] = {
        {0, 0, 0, 0, 0},    {0, 9.99, 0, 0, 9}, {0, 10, 2, 0, 0}, {0, 13.7, 2, 0, 3},
        {0, -0.5, 0, 0, 0},  // truncated toward zero: triangle 0
        {1, 0, 2, 1, 0},     // sub-mesh 0 has no frame 1 and holds nothing there
        {1.5, 1, 2, 1, 1},
    };
    for (const auto& c : found) {
        Scribble(a);
        GetObjectTriangle(kSlot, c.frame, c.triangle, a);
        EXPECT_TRUE(HoldsTriangle(a, c.subMesh, c.frameHeld, c.triangleHeld))
            << "frame " << c.frame << ", triangle " << c.triangle;
    }
}

TEST_F(ObjectTriangleTest, NumbersThatNameNoTriangleLeaveTheArrayZero) {
    const struct {
        double slot, frame, triangle;
    } missing[] = {
        {kSlot, 0, 14},   {kSlot, 0, -1},        {kSlot, 0, -1e300}, {kSlot, 0, std::nan("")},
        {kSlot, 1, 2},    {kSlot, 2, 0},         {kSlot, -1, 0},     {kSlot, 1e10, 0},
        {kSlot + 1, 0, 0}, {-1, 0, 0},           {4096, 0, 0},       {std::nan(""), 0, 0},
    };
    ValArray a;
    for (const auto& c : missing) {
        Scribble(a);
        GetObjectTriangle(c.slot, c.frame, c.triangle, a);
        EXPECT_TRUE(AllZero(a)) << "slot " << c.slot << ", frame " << c.frame << ", triangle " << c.triangle;
    }
}

TEST_F(ObjectTriangleTest, EmptyFramesHoldNoTriangles) {
    // A first sub-mesh whose frame 0 has no render vertices: a number just
    // below 0 must not reach into it.
    ObjectSlot& slot = *e.Slot(kSlot + 2);
    slot.valid = 1;
    slot.subMeshes.resize(2);
    AddFrame(slot.subMeshes[0], 0, 0);
    AddFrame(slot.subMeshes[1], 1, 1);
    EXPECT_EQ(GetTriangleCount(kSlot + 2), 1);
    ValArray a;
    GetObjectTriangle(kSlot + 2, 0, -0.5, a);
    EXPECT_TRUE(HoldsTriangle(a, 1, 0, 0));
    GetObjectTriangle(kSlot + 2, 0, 1, a);
    EXPECT_TRUE(AllZero(a));
}

}  // namespace
