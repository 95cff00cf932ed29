// Shadow volumes without GL: edge pairing by welded positions, light facing,
// silhouette edges and the closed volume with caps.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <random>
#include <tuple>
#include <vector>

#include "engine3d/mesh.h"
#include "engine3d/shadow_volume.h"
#include "engine3d/tests/mesh_test_support.h"

namespace {

using mesh_test::Packed;

struct Corner {
    uint8_t x, y, z;
};

// A triangle list: a list marker far from every corner, then the corners.
MeshObjectX ListMesh(const std::vector<Corner>& corners) {
    MeshObjectX mesh;
    std::vector<PackedMeshVertex> run = {Packed(250, 250, 250, 1)};
    for (const Corner& c : corners) run.push_back(Packed(c.x, c.y, c.z, 0));
    mesh_test::SetSingleFrame(mesh, {0xFFFFFF, kListMarker}, run);
    mesh.BuildRenderData();
    return mesh;
}

// A tetrahedron with every face wound the same way seen from outside.
const Corner kA{0, 0, 0}, kB{10, 0, 0}, kC{0, 10, 0}, kD{0, 0, 10};
MeshObjectX Tetrahedron() { return ListMesh({kA, kC, kB, kA, kB, kD, kA, kD, kC, kB, kC, kD}); }

Vec3 Position(const MeshObjectX& mesh, int32_t i) {
    const float* p = mesh.frames[0].renderVertices[i].position;
    return {p[0], p[1], p[2]};
}

bool SameEdge(const MeshObjectX& mesh, int32_t item, int32_t other) {
    auto at = [&](int32_t k, int32_t step) { return Position(mesh, 3 * (k / 3) + (k % 3 + step) % 3); };
    auto same = [](Vec3 a, Vec3 b) { return a.x == b.x && a.y == b.y && a.z == b.z; };
    return (same(at(item, 0), at(other, 1)) && same(at(item, 1), at(other, 0))) ||
           (same(at(item, 0), at(other, 0)) && same(at(item, 1), at(other, 1)));
}

TEST(ShadowAdjacency, ClosedMeshPairsEveryEdgeBothWays) {
    MeshObjectX mesh = Tetrahedron();
    BuildTriangleAdjacency(mesh);
    ASSERT_EQ(mesh.edgeNeighbours.Count(), 12);
    for (int32_t k = 0; k < 12; ++k) {
        const int32_t other = mesh.edgeNeighbours[k].neighbour;
        ASSERT_GE(other, 0) << k;
        ASSERT_NE(other, k / 3) << k;
        // The neighbour has an edge with the same ends that points back.
        int32_t back = 0;
        for (int32_t f = 0; f < 3; ++f)
            if (mesh.edgeNeighbours[3 * other + f].neighbour == k / 3 && SameEdge(mesh, k, 3 * other + f)) ++back;
        EXPECT_EQ(back, 1) << k;
    }
}

TEST(ShadowAdjacency, MadeOnceAndNotForAMeshWithoutFrames) {
    MeshObjectX empty;
    BuildTriangleAdjacency(empty);
    EXPECT_EQ(empty.edgeNeighbours.Count(), 0);

    MeshObjectX mesh = ListMesh({kA, kB, kC, kA, kC, kD});
    BuildTriangleAdjacency(mesh);
    ASSERT_EQ(mesh.edgeNeighbours[2].neighbour, 1);  // C-A of the first triangle
    mesh.edgeNeighbours[2].neighbour = 7;
    BuildTriangleAdjacency(mesh);
    EXPECT_EQ(mesh.edgeNeighbours[2].neighbour, 7);
}

TEST(ShadowAdjacency, UnweldedVerticesCountAsOneVertex) {
    MeshObjectX mesh = ListMesh({kA, kB, kC, kD, kB, {5, 5, 5}});
    // Move the first two corners of each triangle off every packed position.
    for (int32_t i : {0, 1, 3, 4}) mesh.frames[0].renderVertices[i].position[0] += 0.5f;
    BuildTriangleAdjacency(mesh);
    EXPECT_EQ(mesh.edgeNeighbours[0].neighbour, 1);  // (-1, -1) meets (-1, -1)
    EXPECT_EQ(mesh.edgeNeighbours[3].neighbour, 0);
    // The other edges join an unwelded corner to two different welded ones.
    for (int32_t k : {1, 2, 4, 5}) EXPECT_EQ(mesh.edgeNeighbours[k].neighbour, -1) << k;
}

TEST(ShadowAdjacency, EdgeOfThreeTrianglesPairsWithTheLastInScanOrder) {
    MeshObjectX mesh = ListMesh({kA, kB, kC, kB, kA, kD, kA, kB, {5, 5, 5}});
    BuildTriangleAdjacency(mesh);
    EXPECT_EQ(mesh.edgeNeighbours[0].neighbour, 2);
    EXPECT_EQ(mesh.edgeNeighbours[3].neighbour, 0);
    EXPECT_EQ(mesh.edgeNeighbours[6].neighbour, 0);
}

TEST(ShadowFacing, LightInTheTrianglePlaneDoesNotFaceIt) {
    const Vec3 p0{0, 0, 0}, p1{1, 0, 0}, p2{0, 1, 0};
    const struct {
        Vec3 light;
        bool facing;
    } cases[] = {{{0.2f, 0.2f, -1}, true}, {{0.2f, 0.2f, 1}, false}, {{5, 5, 0}, false}, {{0.2f, 0.2f, 0}, false}};
    for (const auto& c : cases)
        EXPECT_EQ(TriangleFacesLight(p0, p1, p2, c.light), c.facing) << c.light.x << " " << c.light.z;
}

TEST(ShadowSilhouette, ClosedMeshSilhouetteSeparatesFacingFromTurnedAway) {
    const Vec3 lights[] = {{3, 3, 100}, {-50, 2, 2}, {2, 2, 2}, {30, 30, 30}, {-5, -5, -5}, {3, -40, 3}};
    for (const Vec3& light : lights) {
        MeshObjectX mesh = Tetrahedron();
        BuildTriangleAdjacency(mesh);
        ComputeLightFacing(mesh, mesh.frames[0].renderVertices.Data(), light);
        ASSERT_EQ(mesh.lightFacing.Count(), 4);
        int32_t facing = 0;
        for (int32_t t = 0; t < 4; ++t) {
            facing += mesh.lightFacing[t];
            const bool expected = TriangleFacesLight(Position(mesh, 3 * t), Position(mesh, 3 * t + 1),
                                                     Position(mesh, 3 * t + 2), light);
            EXPECT_EQ(mesh.lightFacing[t] != 0, expected);
        }
        for (int32_t k = 0; k < 12; ++k) {
            const bool mine = mesh.lightFacing[k / 3] != 0;
            const bool theirs = mesh.lightFacing[mesh.edgeNeighbours[k].neighbour] != 0;
            EXPECT_EQ(mesh.edgeNeighbours[k].silhouette != 0, mine && !theirs) << k;
        }
        // Inside the tetrahedron no face is lit from its outer side or all
        // are, and outside some but not all faces are.
        EXPECT_TRUE((facing >= 1 && facing <= 3) || (light.x == 2 && (facing == 0 || facing == 4))) << facing;
    }
}

TEST(ShadowSilhouette, OpenEdgesOfAFacingTriangleAreAlwaysOnIt) {
    MeshObjectX mesh = ListMesh({kA, kB, kC});
    BuildTriangleAdjacency(mesh);
    const struct {
        Vec3 light;
        uint8_t edges;
    } cases[] = {{{1, 1, -10}, 1}, {{1, 1, 10}, 0}};
    for (const auto& c : cases) {
        ComputeLightFacing(mesh, mesh.frames[0].renderVertices.Data(), c.light);
        for (int32_t k = 0; k < 3; ++k) EXPECT_EQ(mesh.edgeNeighbours[k].silhouette, c.edges) << k;
    }
}

TEST(ShadowSilhouette, FacingFollowsTheFrameShownOverFrameZeroAdjacency) {
    MeshObjectX mesh = ListMesh({kA, kB, kC, kA, kC, kD});
    BuildTriangleAdjacency(mesh);
    // Another frame: the second triangle folded over to face the other way.
    std::vector<MeshVertex> folded(mesh.frames[0].renderVertices.Data(), mesh.frames[0].renderVertices.Data() + 6);
    folded[5].position[0] = -20;
    folded[5].position[2] = 0;
    const Vec3 light{2, 2, -10};
    ComputeLightFacing(mesh, mesh.frames[0].renderVertices.Data(), light);
    const uint8_t frameZero[2] = {mesh.lightFacing[0], mesh.lightFacing[1]};
    ComputeLightFacing(mesh, folded.data(), light);
    EXPECT_EQ(mesh.lightFacing[0], frameZero[0]);
    EXPECT_NE(mesh.lightFacing[1], frameZero[1]);
    EXPECT_EQ(mesh.edgeNeighbours[2].neighbour, 1);
}

// Directed edges of the volume's faces; a closed, consistently wound surface
// holds each edge exactly once in each direction.
using Point = std::tuple<float, float, float, float>;
Point AsPoint(const Vec4& v) { return {v.x, v.y, v.z, v.w}; }

TEST(ShadowVolumeGeometry, CappedVolumeOfAClosedMeshIsClosed) {
    const Vec3 lights[] = {{3, 3, 100}, {-50, 2, 2}, {30, 30, 30}, {-5, -5, -5}};
    for (const Vec3& light : lights) {
        MeshObjectX mesh = Tetrahedron();
        BuildTriangleAdjacency(mesh);
        ComputeLightFacing(mesh, mesh.frames[0].renderVertices.Data(), light);
        ShadowVolumeGeometry geometry;
        BuildShadowVolumeGeometry(mesh, mesh.frames[0].renderVertices.Data(), light, true, geometry);
        ASSERT_EQ(geometry.capTriangles.Count(), 12);
        std::map<std::pair<Point, Point>, int> edges;
        auto face = [&](const Vec4* corners, int count) {
            for (int i = 0; i < count; ++i) ++edges[{AsPoint(corners[i]), AsPoint(corners[(i + 1) % count])}];
        };
        for (int32_t q = 0; q < geometry.quads.Count(); q += 4) face(&geometry.quads[q], 4);
        for (int32_t t = 0; t < 12; t += 3) face(&geometry.capTriangles[t], 3);
        int32_t silhouette = 0;
        for (int32_t k = 0; k < 12; ++k) silhouette += mesh.edgeNeighbours[k].silhouette;
        EXPECT_EQ(geometry.quads.Count(), 4 * silhouette);
        for (const auto& edge : edges) {
            EXPECT_EQ(edge.second, 1);
            const auto reverse = edges.find({edge.first.second, edge.first.first});
            EXPECT_TRUE(reverse != edges.end() && reverse->second == 1);
        }
        // Facing triangles stay in place, the others go to infinity.
        for (int32_t t = 0; t < 4; ++t)
            for (int32_t k = 0; k < 3; ++k)
                EXPECT_EQ(geometry.capTriangles[3 * t + k].w, mesh.lightFacing[t] ? 1.0f : 0.0f);
    }
}

// The pairing as first written, kept as the oracle: every render vertex is
// compared with every packed vertex of frame 0 (the first within the weld
// distance on all axes wins), and every edge with every edge of each later
// triangle, a later match overwriting an earlier one.
std::vector<int32_t> LiteralNeighbours(const MeshObjectX& mesh) {
    const MeshFrame& frame = mesh.frames[0];
    const int32_t n = frame.renderVertices.Count() / 3;
    std::vector<int32_t> id(static_cast<size_t>(3 * n), -1);
    for (int32_t i = 0; i < 3 * n; ++i) {
        for (int32_t j = 0; j < frame.packedVertices.Count() && id[i] < 0; ++j) {
            const PackedMeshVertex& p = frame.packedVertices[j];
            const uint8_t bytes[3] = {p.x, p.y, p.z};
            bool near = true;
            for (int a = 0; a < 3; ++a) {
                const float decoded = (static_cast<float>(bytes[a]) - frame.offset[a]) * frame.scale[a];
                near = near && std::fabs(decoded - frame.renderVertices[i].position[a]) < kWeldDistance;
            }
            if (near) id[i] = j;
        }
    }
    std::vector<int32_t> neighbour(static_cast<size_t>(3 * n), -1);
    for (int32_t a = 0; a + 1 < n; ++a) {
        for (int32_t e = 0; e < 3; ++e) {
            if (neighbour[3 * a + e] != -1) continue;
            const int32_t a0 = id[3 * a + e], a1 = id[3 * a + (e + 1) % 3];
            for (int32_t b = a + 1; b < n; ++b) {
                for (int32_t f = 0; f < 3; ++f) {
                    const int32_t b0 = id[3 * b + f], b1 = id[3 * b + (f + 1) % 3];
                    if ((a0 == b0 && a1 == b1) || (a0 == b1 && a1 == b0)) {
                        neighbour[3 * a + e] = b;
                        neighbour[3 * b + f] = a;
                    }
                }
            }
        }
    }
    return neighbour;
}

// A seeded random run over a few byte positions per axis, so that corners,
// edges and whole triangles repeat and degenerate triangles are common; runs
// of every kind; and the given quantisation.
MeshObjectX RandomMesh(uint32_t seed, int32_t length, int byteChoices, const float offset[3], const float scale[3]) {
    std::mt19937 random(seed);
    std::vector<PackedMeshVertex> run;
    for (int32_t i = 0; i < length; ++i) {
        if (random() % 16 == 0) {
            run.push_back(Packed(static_cast<uint8_t>(random() % 256), 0, 0, static_cast<uint8_t>(1 + random() % 3)));
            continue;
        }
        auto byte = [&] { return static_cast<uint8_t>(random() % byteChoices * (255 / byteChoices)); };
        run.push_back(Packed(byte(), byte(), byte(), 0));
    }
    MeshObjectX mesh;
    mesh_test::SetSingleFrame(mesh, {0xFFFFFF, kListMarker, kStripMarker, kFanMarker}, run);
    for (int a = 0; a < 3; ++a) {
        mesh.frames[0].offset[a] = offset[a];
        mesh.frames[0].scale[a] = scale[a];
    }
    mesh.BuildRenderData();
    return mesh;
}

TEST(ShadowAdjacency, MatchesThePairwiseSearchOnRandomMeshes) {
    const float noOffset[3] = {0, 0, 0}, someOffset[3] = {12.5f, -3, 100};
    const float unit[3] = {1, 1, 1}, fine[3] = {0.01f, -0.25f, 3};
    // An axis scaled below the weld distance welds many bytes together: one
    // such axis, and all three.
    const float oneTiny[3] = {1e-8f, 1, 1}, allTiny[3] = {1e-8f, 2e-8f, 1e-9f};
    // Scaled so that the weld distance spans some bytes of every axis (about
    // 5 to 150): boxes that cover part of the object, whatever their width.
    const float fewBytes[3] = {4e-6f, 4e-6f, -4e-6f}, someBytes[3] = {1e-6f, 3e-7f, 1.3e-7f};
    const float manyBytes[3] = {1.3e-7f, 1e-6f, 4e-6f}, highOffset[3] = {-300, 75.5f, 20000};
    struct Case {
        const float* offset;
        const float* scale;
        int byteChoices;
        float stray;  // some render vertices moved by this, 0 for none
    } cases[] = {
        {noOffset, unit, 4, 0},          {someOffset, fine, 6, 0},          {noOffset, unit, 3, 0.5f},
        {noOffset, oneTiny, 4, 0},       {someOffset, allTiny, 5, 0},       {someOffset, fine, 200, 0.5f},
        {noOffset, fewBytes, 200, 0},    {someOffset, someBytes, 255, 0},   {highOffset, manyBytes, 255, 0},
        {noOffset, someBytes, 40, 3e-6f}, {highOffset, fewBytes, 255, 1e-5f},
    };
    for (uint32_t seed = 1; seed <= 4; ++seed) {
        for (const Case& c : cases) {
            MeshObjectX mesh = RandomMesh(seed, 1500, c.byteChoices, c.offset, c.scale);
            GrowArray<MeshVertex>& render = mesh.frames[0].renderVertices;
            for (int32_t i = 0; c.stray != 0 && i < render.Count(); i += 7) render[i].position[1] += c.stray;
            const std::vector<int32_t> expected = LiteralNeighbours(mesh);
            BuildTriangleAdjacency(mesh);
            ASSERT_EQ(mesh.edgeNeighbours.Count(), static_cast<int32_t>(expected.size()));
            int32_t paired = 0;
            for (int32_t k = 0; k < mesh.edgeNeighbours.Count(); ++k) {
                ASSERT_EQ(mesh.edgeNeighbours[k].neighbour, expected[k])
                    << "seed " << seed << " choices " << c.byteChoices << " edge " << k;
                paired += expected[k] >= 0 ? 1 : 0;
            }
            EXPECT_GT(paired, 0) << "seed " << seed << " choices " << c.byteChoices;
        }
    }
}

TEST(ShadowVolumeGeometry, QuadRunsBackAlongTheEdgeThenAwayFromTheLight) {
    MeshObjectX mesh = ListMesh({kA, kB, kC});
    BuildTriangleAdjacency(mesh);
    const Vec3 light{1, 1, -10};
    ComputeLightFacing(mesh, mesh.frames[0].renderVertices.Data(), light);
    ShadowVolumeGeometry geometry;
    BuildShadowVolumeGeometry(mesh, mesh.frames[0].renderVertices.Data(), light, false, geometry);
    ASSERT_EQ(geometry.quads.Count(), 12);
    EXPECT_EQ(geometry.capTriangles.Count(), 0);
    // Edge A-B: B, A, A - L, B - L.
    const Vec4 expected[4] = {{10, 0, 0, 1}, {0, 0, 0, 1}, {-1, -1, 10, 0}, {9, -1, 10, 0}};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(AsPoint(geometry.quads[i]), AsPoint(expected[i])) << i;
}

}  // namespace
