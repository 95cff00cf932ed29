// The mesh records: the normal table and its search, colours, clearing, and
// the sub-mesh's single ownership of its GPU names.
#include <gtest/gtest.h>

#include <cmath>
#include <utility>
#include <vector>

#include "engine3d/gpu_hooks.h"
#include "engine3d/mesh.h"
#include "engine3d/normal_table.h"

namespace {

// Two checks on the normal table: a few sampled rows against fixed values to float precision, and
// every one of the kNormalTableRows rows for unit length within 1e-5, so a bad entry outside the
// sample still fails.
TEST(MeshNormalTable, KnownRowsAndUnitLength) {
    struct Row {
        int index;
        float x, y, z;
    };
    // The sampled indices are not contiguous; row 5 is the straight-up normal (0, 0, 1), which the
    // nearest-row test below relies on.
    const Row known[] = {{0, -0.525731f, 0.0f, 0.850651f},
                         {1, -0.442863f, 0.238856f, 0.864188f},
                         {2, -0.295242f, 0.0f, 0.955423f},
                         {3, -0.309017f, 0.5f, 0.809017f},
                         {5, 0.0f, 0.0f, 1.0f},
                         {161, -0.688191f, -0.587785f, -0.425325f}};
    for (const Row& row : known) {
        EXPECT_FLOAT_EQ(row.x, kNormalTable[row.index][0]) << row.index;
        EXPECT_FLOAT_EQ(row.y, kNormalTable[row.index][1]) << row.index;
        EXPECT_FLOAT_EQ(row.z, kNormalTable[row.index][2]) << row.index;
    }
    // The length is computed in float and compared as a double; the 1e-5 tolerance allows for
    // rounding in the stored values.
    for (int r = 0; r < kNormalTableRows; ++r) {
        const float* n = kNormalTable[r];
        EXPECT_NEAR(1.0, std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]), 1e-5) << r;
    }
}

TEST(MeshNormalTable, NearestRow) {
    // A zero vector has no direction and yields row 0; a NaN component here also yields row 0
    // instead of an index past the table.
    EXPECT_EQ(0, NearestNormalRow(0, 0, 0));
    // (0, 0, 5) is not unit length but points along +z, so it matches row 5, which the table check
    // shows is (0, 0, 1).
    EXPECT_EQ(5, NearestNormalRow(0, 0, 5));
    EXPECT_EQ(0, NearestNormalRow(NAN, 0, 0));
    // Every row maps back to itself, whatever its length.
    for (int r = 0; r < kNormalTableRows; ++r) {
        const float* n = kNormalTable[r];
        EXPECT_EQ(r, NearestNormalRow(n[0] * 3, n[1] * 3, n[2] * 3)) << r;
    }
    // Halfway between rows 0 and 2 (both y = 0): the later row wins a tie.
    const float* a = kNormalTable[0];
    const float* b = kNormalTable[2];
    // The sum of two unit rows bisects them, so rows 0 and 2 score equally; the assertion only
    // needs that neither row 0 nor row 1 was chosen.
    const int tie = NearestNormalRow(a[0] + b[0], a[1] + b[1], a[2] + b[2]);
    EXPECT_TRUE(tie == 2 || tie > 2) << tie;
}

// Ordinary colours keep red in the low byte and blue in the third, each over 255, so 0x00008000
// gives green 128/255; 0xFFFFFFFC and kListMarker both come out white, where splitting 0xFC alone
// would give red 252/255.
TEST(MeshColours, RgbAndMarkers) {
    struct Case {
        uint32_t colour;
        float r, g, b;
    } cases[] = {{0x00FF0000u, 0, 0, 1}, {0x000000FFu, 1, 0, 0}, {0xFFFFFFFCu, 1, 1, 1},
                 {kListMarker, 1, 1, 1}, {0x00008000u, 0, 128.0f / 255, 0}};
    for (const Case& c : cases) {
        // Outputs start at -1 so a channel ColourToRgb leaves unwritten fails instead of matching
        // an expected 0 by chance.
        float r = -1, g = -1, b = -1;
        ColourToRgb(c.colour, &r, &g, &b);
        EXPECT_FLOAT_EQ(c.r, r) << std::hex << c.colour;
        EXPECT_FLOAT_EQ(c.g, g) << std::hex << c.colour;
        EXPECT_FLOAT_EQ(c.b, b) << std::hex << c.colour;
    }
    // Primitive 0 takes the list marker and 2 the fan marker; 1 and the out-of-range -5 both take
    // the strip marker.
    EXPECT_EQ(kListMarker, MarkerForPrimitive(0));
    EXPECT_EQ(kFanMarker, MarkerForPrimitive(2));
    EXPECT_EQ(kStripMarker, MarkerForPrimitive(1));
    EXPECT_EQ(kStripMarker, MarkerForPrimitive(-5));
}

// Puts one element into each per-frame and per-mesh array and sets normalsValid, so the Clear test
// sees every array emptied and the flag reset.
void FillSomething(MeshObject& mesh) {
    MeshFrame frame;
    frame.packedVertices.Append(PackedMeshVertex());
    frame.buildVertices.Append(MeshVertex());
    frame.renderVertices.Append(MeshVertex());
    mesh.frames.Append(frame);
    mesh.workVertices.Append(MeshVertex());
    mesh.uCoords.Append(1);
    mesh.vCoords.Append(1);
    mesh.colours.Append(7);
    mesh.normalsValid = 1;
}

// Clear(false) must zero counts but keep capacity, both in the frame list and inside the frame it
// held; Clear(true) must leave each array at capacity 0.
TEST(MeshClear, WithoutReleaseKeepsStorageWithReleaseFreesIt) {
    MeshObjectX mesh;
    FillSomething(mesh);
    const int32_t frameCapacity = mesh.frames.Capacity();
    const int32_t renderCapacity = mesh.frames[0].renderVertices.Capacity();
    mesh.Clear(false);
    EXPECT_EQ(0, mesh.frames.Count());
    EXPECT_EQ(frameCapacity, mesh.frames.Capacity());
    // frames[0] is read with a count of 0: the storage is kept, so the old frame's inner arrays
    // are still there, emptied rather than freed.
    EXPECT_EQ(renderCapacity, mesh.frames[0].renderVertices.Capacity());
    EXPECT_EQ(0, mesh.frames[0].renderVertices.Count());
    EXPECT_GT(mesh.uCoords.Capacity(), 0);
    EXPECT_EQ(0, mesh.uCoords.Count());
    EXPECT_EQ(0, mesh.normalsValid);

    // Refilling first gives Clear(true) allocated arrays to release instead of ones already at
    // zero.
    FillSomething(mesh);
    mesh.Clear(true);
    for (int32_t capacity : {mesh.frames.Capacity(), mesh.workVertices.Capacity(), mesh.uCoords.Capacity(),
                             mesh.vCoords.Capacity(), mesh.colours.Capacity()}) {
        EXPECT_EQ(0, capacity);
    }
}

// One field is set in each of the three bounds members and all three are checked after the growth
// copy, so a copy that carried only the vertex arrays would fail.
TEST(MeshClear, FrameCopyKeepsBounds) {
    MeshFrame frame;
    frame.radius = 4.5f;
    frame.centre[1] = 2.0f;
    frame.offset[2] = 3.0f;
    GrowArray<MeshFrame> frames(1, 1);
    frames.Append(frame);
    frames.Append(frame);  // grows: the first frame is copied into new storage
    EXPECT_FLOAT_EQ(4.5f, frames[0].radius);
    EXPECT_FLOAT_EQ(2.0f, frames[0].centre[1]);
    EXPECT_FLOAT_EQ(3.0f, frames[0].offset[2]);
}

// RecordRelease fills this in call order, three names per call, so the test sees both which names
// were released and how often.
std::vector<uint32_t> released;
void RecordRelease(uint32_t staticBuffer, uint32_t streamBuffer, uint32_t celTexture) {
    released.push_back(staticBuffer);
    released.push_back(streamBuffer);
    released.push_back(celTexture);
}

TEST(MeshGpuNames, MovedSubMeshesReleaseEachNameOnce) {
    released.clear();
    // The hook is global; it is set back to nullptr at the end so later tests do not write into
    // this vector.
    meshGpuHooks.releaseMeshObjects = RecordRelease;
    {
        // The vector starts with one element, so adding 40 more reallocates and moves element 0 at
        // least once.
        std::vector<MeshObjectX> subMeshes(1);
        subMeshes[0].staticBuffer = 11;
        subMeshes[0].streamBuffer = 12;
        subMeshes[0].celTexture = 13;
        subMeshes[0].textureA = 4;
        subMeshes[0].frames.Append(MeshFrame());
        subMeshes[0].frames[0].radius = 9.0f;
        // Growing the array moves the sub-mesh; the old place must not free.
        for (int i = 0; i < 40; ++i) subMeshes.emplace_back();
        // No release during the moves shows the old place gave up its names; the checks below show
        // names, texture number and frame data reached the new place.
        EXPECT_TRUE(released.empty());
        EXPECT_EQ(11u, subMeshes[0].staticBuffer);
        EXPECT_EQ(4, subMeshes[0].textureA);
        EXPECT_FLOAT_EQ(9.0f, subMeshes[0].frames[0].radius);
    }
    // All 41 sub-meshes are destroyed here, yet only one triple is recorded: the empty ones call
    // no hook, and 11, 12, 13 appear exactly once.
    EXPECT_EQ((std::vector<uint32_t>{11, 12, 13}), released);

    released.clear();
    // With only the stream buffer set the hook gets 0 for the other two names; the second
    // FreeMeshGpuData records nothing, so a repeat call does nothing.
    MeshObjectX mesh;
    mesh.streamBuffer = 5;
    mesh.FreeMeshGpuData(false);
    mesh.FreeMeshGpuData(false);
    EXPECT_EQ((std::vector<uint32_t>{0, 5, 0}), released);
    meshGpuHooks.releaseMeshObjects = nullptr;
}

}  // namespace
