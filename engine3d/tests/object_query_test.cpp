// Collision queries and commands over an object slot's sub-meshes: frame
// numbers, empty and out-of-range slots, and how sub-mesh results combine.
#include <utility>
#include <vector>

#include "engine3d/space_commands.h"
#include "space_fixture.h"

namespace {

// A sub-mesh whose frames each hold copies of the corner triangle at the
// given heights (no heights: an empty frame).
MeshObjectX Layers(std::vector<std::vector<float>> frameHeights) {
    // Each height adds one triangle with corners (0,0,z), (1,0,z) and (0,1,z), so a frame given
    // {0, 0} holds the same triangle twice and one given {} stays empty.
    MeshObjectX mesh;
    mesh.frames.SetCount(static_cast<int32_t>(frameHeights.size()));
    for (size_t f = 0; f < frameHeights.size(); ++f) {
        MeshFrame& frame = mesh.frames[static_cast<int32_t>(f)];
        for (float z : frameHeights[f]) {
            for (Vec3 p : {Vec3{0, 0, z}, Vec3{1, 0, z}, Vec3{0, 1, z}}) {
                MeshVertex v;
                v.position[0] = p.x, v.position[1] = p.y, v.position[2] = p.z;
                frame.renderVertices.Append(v);
            }
        }
        // Every frame gets radius 100, even an empty one; all the query points in these tests lie
        // well inside that distance of the triangles.
        frame.radius = 100;
    }
    return mesh;
}

class CollisionObjectTest : public SpaceTest {
protected:
    // Marks the slot valid and appends the meshes, so filling a slot a second time adds sub-meshes
    // instead of replacing them.
    void Fill(int32_t slot, std::vector<MeshObjectX> meshes) {
        ObjectSlot& s = e.objectSlots[static_cast<size_t>(slot)];
        s.valid = 1;
        for (MeshObjectX& mesh : meshes) s.subMeshes.push_back(std::move(mesh));
    }
};

TEST_F(CollisionObjectTest, FrameNumbersOutOfRangeAndShortFramesNeverHit) {
    std::vector<MeshObjectX> meshes;
    meshes.push_back(Layers({{0}, {0}}));
    // Cutting frame 1 to two render vertices leaves it without a whole triangle, so the queries on
    // that frame are expected to miss.
    meshes[0].frames[1].renderVertices.SetCount(2);
    Fill(3, std::move(meshes));
    struct Case {
        const char* name;
        double frame;
        bool hits;
    };
    const Case cases[] = {{"frame 0", 0, true}, {"two vertices", 1, false}, {"frame count", 2, false},
                          {"negative", -1, false}, {"NaN", NAN, false}};
    for (const Case& c : cases) {
        // The sphere of radius 0.5 centred 0.3 above the triangle reaches it, and the box centred
        // there with size 1 reaches below z 0. The ray starts at z 5 and points straight down, so
        // it is expected to report 5.
        EXPECT_EQ(CollideSphere(3, c.frame, 0.5, 0.2, 0.2, 0.3), c.hits ? 1.0 : 0.0) << c.name;
        EXPECT_EQ(CollideBox(3, c.frame, 0.2, 0.2, 0.3, 1, 1, 1), c.hits ? 1.0 : 0.0) << c.name;
        EXPECT_EQ(CastRay(3, c.frame, 0.2, 0.2, 5, 0, 0, -1), c.hits ? 5.0 : 0.0) << c.name;
        // A NaN cannot be cast to int32_t, and only NaN fails c.frame == c.frame, so NaN is turned
        // into frame -1 before the cast.
        EXPECT_EQ(e.ObjectHitsCone(3, static_cast<int32_t>(c.frame == c.frame ? c.frame : -1), 0.2f, 0.2f, 5, 0, 0,
                                   -1, 10),
                  c.hits ? 1.0f : 0.0f)
            << c.name;
    }
}

TEST_F(CollisionObjectTest, EmptyAndOutOfRangeSlotsNeverHit) {
    // Only slot 3 of this fixture was ever filled, so slot 0 holds no sub-meshes; the other slots
    // are negative or very large.
    for (double slot : {0.0, -1.0, 4096.0, 1e12}) {
        EXPECT_EQ(CollideSphere(slot, 0, 100, 0, 0, 0), 0.0) << slot;
        EXPECT_EQ(CollideBox(slot, 0, 0, 0, 0, 100, 100, 100), 0.0) << slot;
        EXPECT_EQ(CastRay(slot, 0, 0.2, 0.2, 5, 0, 0, -1), 0.0) << slot;
    }
}

TEST_F(CollisionObjectTest, SubMeshesAreAskedInOrderUnderTheCurrentEntity) {
    std::vector<MeshObjectX> meshes;
    meshes.push_back(Layers({{-2}}));
    meshes.push_back(Layers({{3}}));
    meshes.push_back(Layers({{1.5f}}));
    Fill(7, std::move(meshes));
    // Along +z the triangles lie at z -2, 3 and 1.5, and the expected 1.5 is the nearest one ahead
    // of the origin.
    EXPECT_FLOAT_EQ(CastRay(7, 0, 0.2, 0.2, 0, 0, 0, 1), 1.5f);
    // The direction (0,0,-3) has length 3, yet the expected 2 is the world distance to z -2 and
    // not the ray parameter 2/3.
    EXPECT_FLOAT_EQ(CastRay(7, 0, 0.2, 0.2, 0, 0, 0, -3), 2.0f);

    std::vector<MeshObjectX> behind;
    behind.push_back(Layers({{-2}}));
    behind.push_back(Layers({{-1}}));
    Fill(8, std::move(behind));
    // With both triangles behind the origin the result is negative: -1, the signed distance to the
    // nearer plane, z -1.
    EXPECT_FLOAT_EQ(CastRay(8, 0, 0.2, 0.2, 0, 0, 0, 1), -1.0f);

    // The entity moves the object: the third sub-mesh's triangle now lies at
    // x 10..11, z 1.5, and the box command's size y stands along world y.
    MoveEntity(10, 0, 0);
    // The sphere's centre is 0.3 above the moved triangle, which is within radius 0.5. The same
    // point without the 10 in x now misses.
    EXPECT_EQ(CollideSphere(7, 0, 0.5, 10.2, 0.2, 1.8), 1.0);
    EXPECT_EQ(CollideSphere(7, 0, 0.5, 0.2, 0.2, 1.8), 0.0);
    // The first box is tall along z and reaches down to z 1.5. The second box spreads along y
    // instead, stays above the triangle and misses.
    EXPECT_EQ(CollideBox(7, 0, 10.2, 0.2, 2.0, 0.2, 0.2, 1), 1.0);
    EXPECT_EQ(CollideBox(7, 0, 10.2, 0.2, 2.0, 0.2, 1, 0.2), 0.0);
    EXPECT_EQ(e.ObjectHitsCone(7, 0, 10.2f, 0.2f, 5, 0, 0, -1, 10), 1.0f);
}

}  // namespace
