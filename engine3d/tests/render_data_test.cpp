// Expansion of packed runs into triangle lists, decoding, and frame bounds.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine3d/mesh.h"
#include "engine3d/normal_table.h"
#include "engine3d/tests/mesh_test_support.h"

namespace {

using mesh_test::Packed;
using mesh_test::SetSingleFrame;

constexpr uint32_t kWhite = 0x00FFFFFFu;

// Runs are written as colour-table indices: 0 list, 1 strip, 2 fan, 3 a
// vertex. Vertex n of the run has x byte n so triangles can be read back.
std::vector<int> ExpandedXs(const std::vector<int>& run) {
    MeshObjectX mesh;
    std::vector<PackedMeshVertex> packed;
    int n = 0;
    // Marker entries pack with x 0. Each vertex entry takes the next x byte, 0, 1, 2 and so on.
    // The entry itself becomes the colour index.
    for (int entry : run) packed.push_back(Packed(entry == 3 ? static_cast<uint8_t>(n++) : 0, 0, 0, static_cast<uint8_t>(entry)));
    SetSingleFrame(mesh, {kListMarker, kStripMarker, kFanMarker, kWhite}, packed);
    mesh.BuildRenderData();
    std::vector<int> xs;
    const GrowArray<MeshVertex>& list = mesh.frames[0].renderVertices;
    for (int32_t i = 0; i < list.Count(); ++i) xs.push_back(static_cast<int>(list[i].position[0]));
    // The work list has the same length as the render list.
    EXPECT_EQ(list.Count(), mesh.workVertices.Count());
    return xs;
}

TEST(RenderDataExpansion, RunsBecomeTriangles) {
    struct Case {
        const char* name;
        std::vector<int> run;
        std::vector<int> triangles;
    } cases[] = {
        {"strip of six", {1, 3, 3, 3, 3, 3, 3}, {0, 1, 2, 2, 1, 3, 2, 3, 4, 4, 3, 5}},
        {"fan of five", {2, 3, 3, 3, 3, 3}, {0, 1, 2, 0, 2, 3, 0, 3, 4}},
        {"list of five", {0, 3, 3, 3, 3, 3}, {0, 1, 2}},
        {"short strip then fan", {1, 3, 3, 2, 3, 3, 3}, {2, 3, 4}},
        {"no marker is a list", {3, 3, 3, 3, 3, 3}, {0, 1, 2, 3, 4, 5}},
        {"two vertices only", {1, 3, 3}, {}},
        {"list, then strip restarts parity", {1, 3, 3, 3, 3, 1, 3, 3, 3, 3}, {0, 1, 2, 2, 1, 3, 4, 5, 6, 6, 5, 7}},
    };
    // In a strip every second triangle swaps its first two corners, so 0 1 2 is followed by 2 1 3.
    // A fan keeps vertex 0 as its hub, a list drops vertices that don't fill a triangle, and a
    // strip of two yields nothing. A new marker restarts parity, so the second strip opens with 4
    // 5 6.
    for (const Case& c : cases) EXPECT_EQ(c.triangles, ExpandedXs(c.run)) << c.name;
}

TEST(RenderDataExpansion, DecodesPositionsNormalsColoursAndTexture) {
    MeshObjectX mesh;
    // The expected normal z of 1 matches row 5, (0,0,1).
    SetSingleFrame(mesh, {kListMarker, 0x00FF0000u},
                   {Packed(255, 0, 10, 1, 5), Packed(0, 0, 0, 1), Packed(0, 0, 0, 1)});
    MeshFrame& frame = mesh.frames[0];
    frame.offset[0] = 0;
    frame.scale[0] = 0.5f;
    frame.offset[1] = 10;
    frame.scale[1] = 2;
    mesh.vCoords[0] = 0.25f;
    mesh.uCoords[0] = 0.75f;
    mesh.BuildRenderData();
    const MeshVertex& v = frame.renderVertices[0];
    // x is (255 - 0) * 0.5 = 127.5 and y is (0 - 10) * 2 = -20. z keeps its byte, 10.
    EXPECT_FLOAT_EQ(127.5f, v.position[0]);
    EXPECT_FLOAT_EQ(-20.0f, v.position[1]);
    EXPECT_FLOAT_EQ(10.0f, v.position[2]);
    EXPECT_FLOAT_EQ(1.0f, v.normal[2]);
    EXPECT_FLOAT_EQ(0.75f, v.u);
    // v is negated on expansion, so 0.25 becomes -0.25.
    EXPECT_FLOAT_EQ(-0.25f, v.v);
    // The only set byte of 0x00FF0000, bits 16 to 23, lands in blue, so red is read from the low
    // byte.
    EXPECT_FLOAT_EQ(1.0f, v.blue);
    EXPECT_FLOAT_EQ(0.0f, v.red);
    EXPECT_EQ(1, v.colourIndex);
    // The tangent row was never set, so it decodes as row 0.
    EXPECT_FLOAT_EQ(kNormalTable[0][0], v.tangent[0]);
}

TEST(RenderDataExpansion, VertexColoursFlag) {
    struct Case {
        std::vector<uint32_t> colours;
        int expected;
    } cases[] = {{{kListMarker, kWhite}, 0},
                 {{kListMarker, kWhite, 0xFFFFFFFCu}, 0},
                 {{kListMarker, kWhite, 0x00FFFFFEu}, 1}};
    for (const Case& c : cases) {
        MeshObjectX mesh;
        SetSingleFrame(mesh, c.colours, {Packed(0, 0, 0, 1)});
        mesh.hasVertexColours = 7;
        mesh.BuildRenderData();
        EXPECT_EQ(c.expected, mesh.hasVertexColours);
    }
}

TEST(RenderDataExpansion, MeshWithoutFramesIsLeftAlone) {
    MeshObjectX mesh;
    mesh.workVertices.Append(MeshVertex());
    mesh.hasVertexColours = 1;
    // Without frames the method changes nothing: neither the work list nor the flag.
    mesh.BuildRenderData();
    EXPECT_EQ(1, mesh.workVertices.Count());
    EXPECT_EQ(1, mesh.hasVertexColours);
}

TEST(RenderDataBounds, CentreIsMeanOfListAndRadiusTheFarthest) {
    MeshObjectX mesh;
    // A fan of two triangles: (0,0,0) and (6,6,0) appear twice in the list.
    SetSingleFrame(mesh, {kFanMarker, kWhite},
                   {Packed(0, 0, 0, 0), Packed(0, 0, 0, 1), Packed(6, 0, 0, 1), Packed(6, 6, 0, 1), Packed(3, 6, 0, 1)});
    mesh.BuildRenderData();
    mesh.ComputeFrameBounds();
    const MeshFrame& frame = mesh.frames[0];
    EXPECT_FLOAT_EQ(3.5f, frame.centre[0]);  // (0+6+6 + 0+6+3) / 6
    EXPECT_FLOAT_EQ(3.0f, frame.centre[1]);
    // The centre is (3.5, 3, 0), a mean over list entries, so the repeated corners count twice.
    // The farthest vertex is the origin, at 3.5² + 3² = 21.25.
    EXPECT_NEAR(std::sqrt(21.25f), frame.radius, 1e-5);

    // All render vertices at one point: radius 0.
    SetSingleFrame(mesh, {kListMarker, kWhite}, {Packed(3, 3, 3, 1), Packed(3, 3, 3, 1), Packed(3, 3, 3, 1)});
    mesh.BuildRenderData();
    mesh.ComputeFrameBounds();
    EXPECT_FLOAT_EQ(0.0f, mesh.frames[0].radius);
    EXPECT_FLOAT_EQ(3.0f, mesh.frames[0].centre[2]);

    // No triangles: centre at the origin, radius 0.
    SetSingleFrame(mesh, {kListMarker, kWhite}, {Packed(3, 3, 3, 1)});
    mesh.BuildRenderData();
    mesh.ComputeFrameBounds();
    EXPECT_FLOAT_EQ(0.0f, mesh.frames[0].centre[0]);
    EXPECT_FLOAT_EQ(0.0f, mesh.frames[0].radius);
}

}  // namespace
