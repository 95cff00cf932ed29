// Packing build vertices into the compact form, and normals and tangents
// derived from the triangles.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine3d/mesh.h"
#include "engine3d/normal_table.h"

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
    SetBuild(mesh, {Marker(kListMarker), Build(-2, 7, 0), Build(508, 7, 0), Build(3, 7, 0)});
    mesh.PackBuildVertices();
    const MeshFrame& frame = mesh.frames[0];
    EXPECT_FLOAT_EQ(2.0f, frame.scale[0]);
    EXPECT_FLOAT_EQ(1.0f, frame.offset[0]);
    EXPECT_FLOAT_EQ(1.0f, frame.scale[1]);
    EXPECT_FLOAT_EQ(-7.0f, frame.offset[1]);
    const uint8_t expectedX[] = {0, 255, 2};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(expectedX[i], frame.packedVertices[i + 1].x) << i;
        EXPECT_EQ(0, frame.packedVertices[i + 1].y) << i;
    }
    EXPECT_EQ(0, frame.buildVertices.Count());
    EXPECT_GT(frame.buildVertices.Capacity(), 0);
    EXPECT_EQ(0, mesh.normalsValid);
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
    for (uint32_t c = 0; c < 300; ++c) vertices.push_back(Build(static_cast<float>(c), 0, 0, c * 3));
    SetBuild(mesh, vertices);
    mesh.PackBuildVertices();
    EXPECT_EQ(256, mesh.colours.Count());
    const MeshFrame& frame = mesh.frames[0];
    for (int32_t i = 1; i < frame.packedVertices.Count(); ++i) {
        const uint32_t colour = mesh.colours[frame.packedVertices[i].colourIndex];
        ASSERT_LT(colour, kFirstNonColour) << i;
    }
    // Colour 897 (red 0x81, green 3) takes the entry nearest per channel:
    // 642 (red 0x82, green 2); the table ends at 762 (green 2).
    EXPECT_EQ(642u, mesh.colours[frame.packedVertices[300].colourIndex]);
    mesh.BuildRenderData();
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
    byRun.ComputeVertexNormals(true, false, false);
    std::vector<int> rows = RenderNormalRows(byRun);
    ASSERT_EQ(6u, rows.size());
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
    EXPECT_NE(rows[0], rows[1]);
    EXPECT_NE(rows[0], rows[4]);
}

TEST(MeshNormals, PlanarStripAndFanShareOneNormal) {
    const std::vector<MeshVertex> strip{Marker(kStripMarker), Build(0, 0, 0), Build(0, 1, 0), Build(1, 0, 0),
                                        Build(1, 1, 0)};
    const std::vector<MeshVertex> fan{Marker(kFanMarker), Build(0, 0, 0), Build(0, 1, 0), Build(1, 1, 0),
                                      Build(1, 0, 0), Build(0.5f, -1, 0)};
    for (const auto* build : {&strip, &fan}) {
        MeshObjectX mesh;
        SetBuild(mesh, *build);
        mesh.PackBuildVertices();
        mesh.ComputeVertexNormals(true, false, false);
        for (int32_t i = 1; i < mesh.frames[0].packedVertices.Count(); ++i) {
            EXPECT_EQ(5, mesh.frames[0].packedVertices[i].normalIndex) << i;  // (0, 0, 1)
        }
    }
}

TEST(MeshNormals, SecondCallAndExistingTangentsAreKept) {
    MeshObjectX mesh;
    SetBuild(mesh, {Marker(kStripMarker), Build(0, 0, 0, kWhite, 0, 0), Build(0, 1, 0, kWhite, 0, 1),
                    Build(1, 0, 0, kWhite, 1, 0), Build(1, 1, 0, kWhite, 1, 1)});
    mesh.PackBuildVertices();
    mesh.ComputeVertexNormals(true, false, true);
    const PackedMeshVertex& corner = mesh.frames[0].packedVertices[1];
    const float* tangent = kNormalTable[corner.tangentIndex];
    EXPECT_GT(tangent[0], 0.9f);  // u grows along +x
    const float* binormal = kNormalTable[corner.binormalIndex];
    EXPECT_LT(binormal[1], -0.9f);  // v is negated when expanded, so dP/dv points along -y

    mesh.frames[0].packedVertices[2].normalIndex = 77;
    const uint8_t tangentRow = corner.tangentIndex;
    mesh.frames[0].packedVertices[1].binormalIndex = 3;
    mesh.ComputeVertexNormals(true, true, true);
    EXPECT_EQ(77, mesh.frames[0].packedVertices[2].normalIndex);
    EXPECT_EQ(tangentRow, mesh.frames[0].packedVertices[1].tangentIndex);
    EXPECT_EQ(3, mesh.frames[0].packedVertices[1].binormalIndex);
}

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
