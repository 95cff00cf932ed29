// Render-data expansion (packed runs of lists, strips and fans into plain
// triangle lists with a fixed winding) and the per-frame bounds.
#include <cmath>

#include "engine3d/gpu_hooks.h"
#include "engine3d/mesh.h"
#include "engine3d/normal_table.h"
#include "engine3d/render_data.h"

namespace {

// Copies the three floats of one kNormalTable row; the row index is a byte, so it spans 0..255.
void CopyRow(float* to, uint8_t row) {
    to[0] = kNormalTable[row][0];
    to[1] = kNormalTable[row][1];
    to[2] = kNormalTable[row][2];
}

// The triangles the expansion makes of a frame's run, counted the same way,
// so that the render list is reserved once rather than grown step by step.
int32_t CountRunTriangles(const MeshObject& mesh, const MeshFrame& frame) {
    int32_t triangles = 0;
    int k = 0;
    uint32_t runType = kListMarker;
    // Vertices before any marker count as a list run. After a third vertex a list starts over,
    // while a strip or fan keeps two, so each further vertex adds a triangle: a strip marker and
    // five vertices give 3 triangles, while a list marker and five vertices give 1, with the last
    // two dropped.
    for (int32_t i = 0; i < frame.packedVertices.Count(); ++i) {
        const uint32_t c = mesh.colours[frame.packedVertices[i].colourIndex];
        if (IsRunMarker(c)) {
            k = 0;
            runType = c;
            continue;
        }
        if (++k < 3) continue;
        ++triangles;
        k = runType == kListMarker ? 0 : 2;
    }
    return triangles;
}

}  // namespace

// Each axis decodes as (byte - offset) * scale, e.g. byte 200, offset 128 and scale 0.5 give 36; u
// and v are read by run position, not by colour index.
void ExpandPackedVertex(const MeshObject& mesh, const MeshFrame& frame, int32_t runPosition, MeshVertex& out) {
    const PackedMeshVertex& packed = frame.packedVertices[runPosition];
    const uint32_t c = mesh.colours[packed.colourIndex];
    const uint8_t bytes[3] = {packed.x, packed.y, packed.z};
    for (int a = 0; a < 3; ++a) {
        out.position[a] = (static_cast<float>(bytes[a]) - frame.offset[a]) * frame.scale[a];
        out.lightVector[a] = 0.0f;
    }
    CopyRow(out.normal, packed.normalIndex);
    CopyRow(out.tangent, packed.tangentIndex);
    CopyRow(out.binormal, packed.binormalIndex);
    out.colour = c;
    ColourToRgb(c, &out.red, &out.green, &out.blue);
    out.colourIndex = packed.colourIndex;
    out.u = mesh.uCoords[runPosition];
    out.v = -mesh.vCoords[runPosition];
}

void MeshObjectX::BuildRenderData() {
    if (frames.Count() == 0) return;
    for (int32_t f = 0; f < frames.Count(); ++f) {
        MeshFrame& frame = frames[f];
        EmptyKeepingStorage(frame.renderVertices);
        const int32_t listLength = 3 * CountRunTriangles(*this, frame);
        // The reservation is the larger of the triangle list length and a third of the packed
        // count, e.g. 9 unmarked vertices make 3 triangles, so 9 records.
        const int32_t thirdOfRun = frame.packedVertices.Count() / 3;
        // Exactly this room, none for a frame without triangles: an object
        // may hold many tiny frames, and the array's default minimum of 512
        // records each would cost far more than the file holds.
        frame.renderVertices.ReserveExactly(listLength > thirdOfRun ? listLength : thirdOfRun);
        MeshVertex corner[3];
        int k = 0;
        uint32_t runType = kListMarker;
        int parity = 0;
        for (int32_t i = 0; i < frame.packedVertices.Count(); ++i) {
            const uint32_t c = colours[frame.packedVertices[i].colourIndex];
            // Marker entries are never expanded; a strip marker also restarts the parity, so every
            // strip begins the same way.
            if (c == kStripMarker) {
                k = 0;
                runType = kStripMarker;
                parity = 0;
                continue;
            }
            if (c == kListMarker || c == kFanMarker) {
                k = 0;
                runType = c;
                continue;
            }
            ExpandPackedVertex(*this, frame, i, corner[k]);
            if (++k < 3) continue;
            frame.renderVertices.Append(corner[0]);
            frame.renderVertices.Append(corner[1]);
            frame.renderVertices.Append(corner[2]);
            if (runType == kListMarker) {
                k = 0;
            } else if (runType == kStripMarker) {
                k = 2;
                // Strip corners alternate so the winding stays that of the first triangle: v0 v1
                // v2 gives (v0,v1,v2), then v2 overwrites corner 0 and v3 gives (v2,v1,v3), then
                // v3 overwrites corner 1 and v4 gives (v2,v3,v4).
                corner[parity == 0 ? 0 : 1] = corner[2];
                parity ^= 1;
            } else {
                k = 2;
                // A fan keeps corner 0 as its hub: v0 v1 v2 v3 gives (v0,v1,v2) then (v0,v2,v3).
                corner[1] = corner[2];
            }
        }
    }
    // workVertices starts as a copy of the first frame's render list.
    EmptyKeepingStorage(workVertices);
    const MeshFrame& first = frames[0];
    workVertices.ReserveExactly(first.renderVertices.Count());
    for (int32_t i = 0; i < first.renderVertices.Count(); ++i) workVertices.Append(first.renderVertices[i]);
    hasVertexColours = 0;
    // hasVertexColours is 1 when any colour below kFirstNonColour differs from 0x00FFFFFF; markers
    // and other values from kFirstNonColour up are not counted.
    for (int32_t i = 0; i < colours.Count(); ++i) {
        if (colours[i] < kFirstNonColour && colours[i] != 0x00FFFFFFu) hasVertexColours = 1;
    }
    // The hook runs last, after every frame and workVertices are filled.
    if (meshGpuHooks.recordFrames) meshGpuHooks.recordFrames(*this);
}

void MeshObjectX::ComputeFrameBounds() {
    for (int32_t f = 0; f < frames.Count(); ++f) {
        MeshFrame& frame = frames[f];
        const GrowArray<MeshVertex>& list = frame.renderVertices;
        // A frame without triangles keeps its centre at the origin.
        double sum[3] = {0, 0, 0};
        // The centre is the mean over render vertices, so a position shared by several triangles
        // weighs once per use; the sums are kept in double.
        for (int32_t i = 0; i < list.Count(); ++i) {
            for (int a = 0; a < 3; ++a) sum[a] += list[i].position[a];
        }
        const double inverse = list.Count() > 0 ? 1.0 / list.Count() : 0.0;
        for (int a = 0; a < 3; ++a) frame.centre[a] = static_cast<float>(sum[a] * inverse);
        float radius = 0.0f;
        for (int32_t i = 0; i < list.Count(); ++i) {
            float d2 = 0.0f;
            for (int a = 0; a < 3; ++a) {
                const float d = list[i].position[a] - frame.centre[a];
                d2 += d * d;
            }
            // Squared distances of 1e-7 or less are skipped, so a frame whose vertices all lie at
            // its centre keeps radius 0.
            if (d2 > 1e-7f) radius = std::fmax(radius, std::sqrt(d2));
        }
        frame.radius = std::fabs(radius);
    }
}
