// Packing build vertices into the compact form, and normals and tangents
// derived from the triangles.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "engine3d/mesh.h"
#include "engine3d/normal_table.h"
#include "engine3d/render_data.h"

namespace {

constexpr uint32_t kWhite = 0x00FFFFFFu;

MeshVertex Build(float x, float y, float z, uint32_t colour = kWhite, float u = 0, float v = 0) {
    MeshVertex vertex;
    vertex.position[0] = x;
    vertex.position[1] = y;
    vertex.position[2] = z;
    vertex.colour = colour;
    vertex.u = u;
    vertex.v = v;
    return vertex;
}

MeshVertex Marker(uint32_t marker) { return Build(0, 0, 0, marker); }

void SetBuild(MeshObjectX& mesh, const std::vector<MeshVertex>& vertices) {
    mesh.Clear(true);
    MeshFrame frame;
    for (const MeshVertex& v : vertices) frame.buildVertices.Append(v);
    mesh.frames.Append(frame);
}

TEST(MeshPacking, AxisQuantisation) {
    MeshObjectX mesh;
    // Given x values -2, 508 and 3, the scale is range / 255 = 510 / 255 = 2 and the offset is
    // -min / scale = 1. Decoding computes (byte - offset) * scale. Every y is 7, a zero range, so
    // y keeps scale 1 and its offset becomes -7.
    SetBuild(mesh, {Marker(kListMarker), Build(-2, 7, 0), Build(508, 7, 0), Build(3, 7, 0)});
    mesh.PackBuildVertices();
    const MeshFrame& frame = mesh.frames[0];
    EXPECT_FLOAT_EQ(2.0f, frame.scale[0]);
    EXPECT_FLOAT_EQ(1.0f, frame.offset[0]);
    EXPECT_FLOAT_EQ(1.0f, frame.scale[1]);
    EXPECT_FLOAT_EQ(-7.0f, frame.offset[1]);
    const uint8_t expectedX[] = {0, 255, 2};
    for (int i = 0; i < 3; ++i) {
        // Index i + 1 skips the marker, which sits at packed index 0.
        EXPECT_EQ(expectedX[i], frame.packedVertices[i + 1].x) << i;
        // Each y packs to byte 0, which decodes as (0 - (-7)) * 1 = 7.
        EXPECT_EQ(0, frame.packedVertices[i + 1].y) << i;
    }
    // Packing empties the build list but keeps its storage.
    EXPECT_EQ(0, frame.buildVertices.Count());
    EXPECT_GT(frame.buildVertices.Capacity(), 0);
    EXPECT_EQ(0, mesh.normalsValid);
    // The table holds one entry per packed vertex, and the marker counts as one of them.
    EXPECT_EQ(4, mesh.uCoords.Count());
    // Decoding gives the same x back (7 for every y).
    mesh.BuildRenderData();
    EXPECT_FLOAT_EQ(-2.0f, frame.renderVertices[0].position[0]);
    EXPECT_FLOAT_EQ(508.0f, frame.renderVertices[1].position[0]);
    EXPECT_FLOAT_EQ(2.0f, frame.renderVertices[2].position[0]);
    EXPECT_FLOAT_EQ(7.0f, frame.renderVertices[2].position[1]);
}

TEST(MeshPacking, ColourTableHoldsEachValueOnce) {
    MeshObjectX mesh;
    // The table follows the order in which values first appear. The second strip marker reuses
    // entry 0 and the later 5 reuses entry 1.
    SetBuild(mesh, {Marker(kStripMarker), Build(0, 0, 0, 5), Build(1, 0, 0, 5), Build(2, 0, 0, 9),
                    Marker(kStripMarker), Build(3, 0, 0, 5)});
    mesh.PackBuildVertices();
    ASSERT_EQ(3, mesh.colours.Count());
    EXPECT_EQ(kStripMarker, mesh.colours[0]);
    EXPECT_EQ(5u, mesh.colours[1]);
    EXPECT_EQ(9u, mesh.colours[2]);
    const uint8_t indices[] = {0, 1, 1, 2, 0, 1};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(indices[i], mesh.frames[0].packedVertices[i].colourIndex) << i;
}

TEST(MeshPacking, ColoursBeyondTheByteIndexNeverBecomeMarkers) {
    MeshObjectX mesh;
    std::vector<MeshVertex> vertices{Marker(kListMarker)};
    // The colours run 0, 3, ..., 897. Together with the marker that makes 301 distinct values,
    // more than a byte index can address.
    for (uint32_t c = 0; c < 300; ++c) vertices.push_back(Build(static_cast<float>(c), 0, 0, c * 3));
    SetBuild(mesh, vertices);
    mesh.PackBuildVertices();
    EXPECT_EQ(256, mesh.colours.Count());
    const MeshFrame& frame = mesh.frames[0];
    for (int32_t i = 1; i < frame.packedVertices.Count(); ++i) {
        const uint32_t colour = mesh.colours[frame.packedVertices[i].colourIndex];
        // Every vertex's nearest-colour index lands on a real colour and never on the marker
        // entry, even though the marker holds a table slot.
        ASSERT_LT(colour, kFirstNonColour) << i;
    }
    // Colour 897 (red 0x81, green 3) takes the entry nearest per channel:
    // 642 (red 0x82, green 2); the table ends at 762 (green 2).
    EXPECT_EQ(642u, mesh.colours[frame.packedVertices[300].colourIndex]);
    mesh.BuildRenderData();
    // One list of 300 vertices gives 100 whole triangles.
    EXPECT_EQ(300 / 3 * 3, frame.renderVertices.Count());
}

// Normal rows of the render list, one per render vertex.
std::vector<int> RenderNormalRows(const MeshObjectX& mesh) {
    std::vector<int> rows;
    const GrowArray<MeshVertex>& list = mesh.frames[0].renderVertices;
    for (int32_t i = 0; i < list.Count(); ++i) rows.push_back(NearestNormalRow(list[i].normal[0], list[i].normal[1], list[i].normal[2]));
    return rows;
}

TEST(MeshNormals, SharedCornerAveragedOnlyWhenSmoothingByPosition) {
    // Two list triangles in perpendicular planes sharing the corner (0,0,0).
    const std::vector<MeshVertex> build{Marker(kListMarker), Build(0, 0, 0), Build(0, 1, 0), Build(1, 0, 0),
                                        Build(0, 0, 0), Build(0, 0, 1), Build(0, -1, 0)};
    MeshObjectX byRun;
    SetBuild(byRun, build);
    byRun.PackBuildVertices();
    // A second argument of false keys each vertex on its own, so each corner takes only the normal
    // of its own triangle.
    byRun.ComputeVertexNormals(true, false, false);
    std::vector<int> rows = RenderNormalRows(byRun);
    ASSERT_EQ(6u, rows.size());
    // The corners of the first triangle agree with each other, and the second triangle, in a
    // perpendicular plane, gets a different row.
    EXPECT_EQ(rows[0], rows[1]);
    EXPECT_EQ(rows[0], rows[2]);
    EXPECT_EQ(rows[3], rows[4]);
    EXPECT_NE(rows[0], rows[3]);
    EXPECT_EQ(1, byRun.normalsValid);

    MeshObjectX byPosition;
    SetBuild(byPosition, build);
    byPosition.PackBuildVertices();
    byPosition.ComputeVertexNormals(true, true, false);
    rows = RenderNormalRows(byPosition);
    EXPECT_EQ(rows[0], rows[3]);  // the shared corner has one normal
    // The averaged corner lies between the two planes, so it matches neither triangle's own
    // normal.
    EXPECT_NE(rows[0], rows[1]);
    EXPECT_NE(rows[0], rows[4]);
}

TEST(MeshNormals, PlanarStripAndFanShareOneNormal) {
    // A strip reverses the winding of every second triangle. The normal has to be flipped back for
    // all four vertices to end up on the same row.
    const std::vector<MeshVertex> strip{Marker(kStripMarker), Build(0, 0, 0), Build(0, 1, 0), Build(1, 0, 0),
                                        Build(1, 1, 0)};
    const std::vector<MeshVertex> fan{Marker(kFanMarker), Build(0, 0, 0), Build(0, 1, 0), Build(1, 1, 0),
                                      Build(1, 0, 0), Build(0.5f, -1, 0)};
    for (const auto* build : {&strip, &fan}) {
        MeshObjectX mesh;
        SetBuild(mesh, *build);
        mesh.PackBuildVertices();
        mesh.ComputeVertexNormals(true, false, false);
        // Starting at 1 skips the marker.
        for (int32_t i = 1; i < mesh.frames[0].packedVertices.Count(); ++i) {
            EXPECT_EQ(5, mesh.frames[0].packedVertices[i].normalIndex) << i;  // (0, 0, 1)
        }
    }
}

TEST(MeshNormals, SecondCallAndExistingTangentsAreKept) {
    MeshObjectX mesh;
    // u equals x and v equals y, so the mapping's derivatives lie along the axes.
    SetBuild(mesh, {Marker(kStripMarker), Build(0, 0, 0, kWhite, 0, 0), Build(0, 1, 0, kWhite, 0, 1),
                    Build(1, 0, 0, kWhite, 1, 0), Build(1, 1, 0, kWhite, 1, 1)});
    mesh.PackBuildVertices();
    mesh.ComputeVertexNormals(true, false, true);
    const PackedMeshVertex& corner = mesh.frames[0].packedVertices[1];
    const float* tangent = kNormalTable[corner.tangentIndex];
    EXPECT_GT(tangent[0], 0.9f);  // u grows along +x
    const float* binormal = kNormalTable[corner.binormalIndex];
    EXPECT_LT(binormal[1], -0.9f);  // v is negated when expanded, so dP/dv points along -y

    // The normal and binormal rows are overwritten by hand. The second call, this time smoothing
    // by position, is expected to leave both in place, along with the computed tangent.
    mesh.frames[0].packedVertices[2].normalIndex = 77;
    const uint8_t tangentRow = corner.tangentIndex;
    mesh.frames[0].packedVertices[1].binormalIndex = 3;
    mesh.ComputeVertexNormals(true, true, true);
    EXPECT_EQ(77, mesh.frames[0].packedVertices[2].normalIndex);
    EXPECT_EQ(tangentRow, mesh.frames[0].packedVertices[1].tangentIndex);
    EXPECT_EQ(3, mesh.frames[0].packedVertices[1].binormalIndex);
}

// Holds the normal, tangent and binormal rows for each packed vertex, markers included.
struct Rows {
    std::vector<int> normal, tangent, binormal;
};

// The normal and tangent sums as first written, kept as the oracle for one
// frame: shared entries are found by searching their keys from the newest
// back. Gives the rows every packed vertex ends with.
Rows LiteralRows(const MeshObjectX& mesh, bool byPosition) {
    const MeshFrame& frame = mesh.frames[0];
    const int32_t count = frame.packedVertices.Count();
    std::vector<uint32_t> keys;
    std::vector<std::vector<float>> sums;  // normal, tangent, binormal per entry
    std::vector<int32_t> entryOf(static_cast<size_t>(count), 0);  // markers read entry 0
    // A frame that opens without a marker reads as a list.
    uint32_t runType = kListMarker;
    int k = 0, parity = 0;
    float p[3][3], u[3], v[3];
    int32_t entry[3];
    for (int32_t i = 0; i < count; ++i) {
        MeshVertex vertex;
        ExpandPackedVertex(mesh, frame, i, vertex);
        if (vertex.colour >= kFirstNonColour) {
            runType = vertex.colour;
            k = 0;
            parity = 0;
            continue;
        }
        const PackedMeshVertex& packed = frame.packedVertices[i];
        // When smoothing by position the key is the quantised x, y, z bytes, so vertices that pack
        // to the same position share an entry. Otherwise the key is the index, and each vertex
        // gets its own entry.
        const uint32_t key = byPosition ? (uint32_t{packed.z} << 16 | uint32_t{packed.y} << 8 | packed.x) : uint32_t(i);
        int32_t s = static_cast<int32_t>(keys.size()) - 1;
        while (s >= 0 && keys[static_cast<size_t>(s)] != key) --s;
        if (s < 0) {
            keys.push_back(key);
            sums.push_back(std::vector<float>(9, 0.0f));
            s = static_cast<int32_t>(keys.size()) - 1;
        }
        entryOf[static_cast<size_t>(i)] = s;
        for (int a = 0; a < 3; ++a) p[k][a] = vertex.position[a];
        u[k] = vertex.u;
        v[k] = vertex.v;
        entry[k] = s;
        // No triangle forms until three corners have been gathered since the last marker or list
        // triangle.
        if (++k < 3) continue;
        bool flip = false;
        // Strips and fans keep two corners, k = 2, so each further vertex closes a triangle. A
        // list starts over.
        if (runType == kStripMarker) {
            flip = parity == 1;
            parity ^= 1;
            k = 2;
        } else if (runType == kFanMarker) {
            k = 2;
        } else {
            k = 0;
            parity = 0;
        }
        const float e[3] = {p[2][0] - p[1][0], p[2][1] - p[1][1], p[2][2] - p[1][2]};
        const float f[3] = {p[1][0] - p[0][0], p[1][1] - p[0][1], p[1][2] - p[0][2]};
        // The normal is (p2 - p1) x (p1 - p0), unnormalised, so larger triangles weigh more in the
        // sums.
        float n[3] = {e[1] * f[2] - e[2] * f[1], e[2] * f[0] - e[0] * f[2], e[0] * f[1] - e[1] * f[0]};
        if (flip) {
            for (float& c : n) c = -c;
        }
        for (int c = 2; c >= 0; --c)
            for (int a = 0; a < 3; ++a) sums[static_cast<size_t>(entry[c])][a] += n[a];
        const float du1 = u[1] - u[0], dv1 = v[1] - v[0], du2 = u[2] - u[0], dv2 = v[2] - v[0];
        const float det = du1 * dv2 - dv1 * du2;
        // A mapping whose uv determinant is at most 1e-5 adds no tangent or binormal, but the
        // triangle's normal has already been added.
        if (std::fabs(det) > 1e-5f) {
            float tangent[3], binormal[3];
            for (int a = 0; a < 3; ++a) {
                const float e1 = p[1][a] - p[0][a], e2 = p[2][a] - p[0][a];
                tangent[a] = (dv2 * e1 - dv1 * e2) / det;
                binormal[a] = (du1 * e2 - du2 * e1) / det;
            }
            for (int c = 0; c < 3; ++c) {
                for (int a = 0; a < 3; ++a) {
                    sums[static_cast<size_t>(entry[c])][3 + a] += tangent[a];
                    sums[static_cast<size_t>(entry[c])][6 + a] += binormal[a];
                }
            }
        }
        // A fan keeps corner 0 as its hub and slides only corner 1. A strip, or a list whose k was
        // reset, shifts the whole window down by one.
        if (runType == kFanMarker) {
            for (int a = 0; a < 3; ++a) p[1][a] = p[2][a];
            u[1] = u[2], v[1] = v[2], entry[1] = entry[2];
        } else {
            for (int a = 0; a < 3; ++a) p[0][a] = p[1][a], p[1][a] = p[2][a];
            u[0] = u[1], v[0] = v[1], entry[0] = entry[1];
            u[1] = u[2], v[1] = v[2], entry[1] = entry[2];
        }
    }
    Rows rows;
    // A marker reads entry 0 and so copies the rows of the first entry.
    for (int32_t i = 0; i < count; ++i) {
        const std::vector<float>& sum = sums[static_cast<size_t>(entryOf[static_cast<size_t>(i)])];
        rows.normal.push_back(NearestNormalRow(sum[0], sum[1], sum[2]));
        rows.tangent.push_back(NearestNormalRow(sum[3], sum[4], sum[5]));
        rows.binormal.push_back(NearestNormalRow(sum[6], sum[7], sum[8]));
    }
    return rows;
}

TEST(MeshNormals, MatchTheNewestFirstSearchOnRandomMeshes) {
    for (uint32_t seed = 1; seed <= 6; ++seed) {
        for (bool byPosition : {false, true}) {
            // Positions on a coarse grid (shared corners, degenerate and
            // repeated triangles), runs of every kind, random mapping.
            std::mt19937 random(seed);
            std::vector<MeshVertex> build{Marker(kStripMarker)};
            for (int32_t i = 0; i < 2000; ++i) {
                // About one vertex in 12 is a marker of a random kind, so runs are often short or
                // end part-way through a triangle.
                if (random() % 12 == 0) {
                    const uint32_t markers[3] = {kListMarker, kStripMarker, kFanMarker};
                    build.push_back(Marker(markers[random() % 3]));
                    continue;
                }
                auto grid = [&] { return static_cast<float>(random() % 5); };
                // Positions on the 0 to 4 grid repeat often, and u and v take quarter steps from 0
                // to 1, which gives many zero determinants.
                build.push_back(Build(grid(), grid(), grid(), kWhite, grid() / 4, grid() / 4));
            }
            MeshObjectX mesh;
            SetBuild(mesh, build);
            mesh.PackBuildVertices();
            // The oracle reads the freshly packed mesh before ComputeVertexNormals writes any
            // rows.
            const Rows expected = LiteralRows(mesh, byPosition);
            mesh.ComputeVertexNormals(true, byPosition, true);
            const GrowArray<PackedMeshVertex>& packed = mesh.frames[0].packedVertices;
            for (int32_t i = 0; i < packed.Count(); ++i) {
                ASSERT_EQ(packed[i].normalIndex, expected.normal[static_cast<size_t>(i)])
                    << "seed " << seed << " by position " << byPosition << " vertex " << i;
                ASSERT_EQ(packed[i].tangentIndex, expected.tangent[static_cast<size_t>(i)]) << i;
                ASSERT_EQ(packed[i].binormalIndex, expected.binormal[static_cast<size_t>(i)]) << i;
            }
        }
    }
}

// Each frame's normal is computed from its own positions, even though the two frames have the same
// run layout.
TEST(MeshNormals, EachFrameUsesItsOwnPose) {
    // Frame 0 lies in the plane z = 0, frame 1 in the plane x = 0.
    MeshObjectX mesh;
    SetBuild(mesh, {Marker(kListMarker), Build(0, 0, 0), Build(0, 1, 0), Build(1, 0, 0)});
    MeshFrame second;
    for (const MeshVertex& v : {Marker(kListMarker), Build(0, 0, 0), Build(0, 1, 0), Build(0, 0, 1)}) {
        second.buildVertices.Append(v);
    }
    mesh.frames.Append(second);
    mesh.PackBuildVertices();
    mesh.ComputeVertexNormals(true, false, false);
    const float* n0 = kNormalTable[mesh.frames[0].packedVertices[1].normalIndex];
    const float* n1 = kNormalTable[mesh.frames[1].packedVertices[1].normalIndex];
    EXPECT_GT(std::fabs(n0[2]), 0.99f);
    EXPECT_GT(std::fabs(n1[0]), 0.99f);
}

}  // namespace
