// Checking a mesh against the limits its expansion relies on.
#include "engine3d/mesh_limits.h"

#include "engine3d/mesh.h"
#include "engine3d/normal_table.h"

bool MeshDataWithinLimits(const MeshObject& mesh) {
    // A mesh with no frames has nothing to index and passes.
    if (mesh.frames.Count() == 0) return true;
    const GrowArray<PackedMeshVertex>& first = mesh.frames[0].packedVertices;
    const int32_t count = first.Count();
    // u and v are one shared pair of arrays for all frames, indexed by run position, so they must
    // match in count and cover frame 0's vertices.
    if (mesh.uCoords.Count() != mesh.vCoords.Count() || count > mesh.uCoords.Count()) return false;
    const int32_t colourCount = mesh.colours.Count();
    for (int32_t f = 0; f < mesh.frames.Count(); ++f) {
        const GrowArray<PackedMeshVertex>& run = mesh.frames[f].packedVertices;
        if (run.Count() != count) return false;
        for (int32_t i = 0; i < count; ++i) {
            const PackedMeshVertex& p = run[i];
            if (p.colourIndex >= colourCount || first[i].colourIndex >= colourCount) return false;
            if (p.normalIndex >= kNormalTableRows || p.tangentIndex >= kNormalTableRows ||
                p.binormalIndex >= kNormalTableRows) {
                return false;
            }
            const uint32_t here = mesh.colours[p.colourIndex];
            const uint32_t there = mesh.colours[first[i].colourIndex];
            // Ordinary colours may differ between frames, but a position that is a run marker in
            // either frame must be the same marker in both. Checking against frame 0 makes every
            // frame run the same way.
            if ((IsRunMarker(here) || IsRunMarker(there)) && here != there) return false;
        }
    }
    return true;
}
