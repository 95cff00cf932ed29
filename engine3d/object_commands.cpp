// The 3D object commands over the engine's Rainbows3D object.
#include "engine3d/object_commands.h"

#include "engine3d/rainbows3d.h"
#include "runtime/archive.h"
#include "runtime/convert.h"
#include "runtime/engine_state.h"

void NewObject(double slot) {
    if (engine.rainbows3D) engine.rainbows3D->NewObject(DoubleToInt(slot), 1);
}

void NewObjectStrip() {
    if (engine.rainbows3D) engine.rainbows3D->BeginPrimitive(1);
}

void AddObjectVertex(double x, double y, double z, double u, double v, double colour) {
    if (!engine.rainbows3D) return;
    engine.rainbows3D->AddObjectVertex(static_cast<float>(x), static_cast<float>(y), static_cast<float>(z),
                                       static_cast<float>(u), static_cast<float>(v), DoubleToColor(colour));
}

void FinishObject() {
    if (engine.rainbows3D) engine.rainbows3D->FinishObject();
}

double LoadObject(StrVal& file, double slot) {
    // A name of kArchivePathSize characters or more answers 0 before the buffer is requested, so
    // the resolved path written back into the same buffer always fits it.
    if (!engine.rainbows3D || StrValLength(file) >= kArchivePathSize) return 0.0;
    char* buffer = StrValBuffer(file, kArchivePathSize);
    const int found = ResolveMediaFile(engine.mediaArchive, buffer, buffer);
    // Recounted before the found check, so the text's length follows whatever the buffer holds
    // after the lookup, whether or not a file was found.
    StrValRecount(file);
    if (!found) return 0.0;
    return engine.rainbows3D->LoadObject(StrValCStr(file), DoubleToInt(slot));
}

double SaveObject(StrVal& file, double slot) {
    if (!engine.rainbows3D) return 0.0;
    return engine.rainbows3D->SaveObject(StrValCStr(file), DoubleToInt(slot));
}

void SetSmoothingMode(double mode) {
    if (!engine.rainbows3D) return;
    const int32_t m = DoubleToInt(mode);
    // C++ % keeps the sign of the left operand, so the stored value lies in -2..2: mode 4 stores 1
    // and mode -4 stores -1.
    engine.rainbows3D->smoothingMode = m % 3;
}

namespace {

// Triangles of one frame of a sub-mesh; a frame it does not have holds none,
// so no number reaches past its frame table.
int32_t FrameTriangles(const MeshObjectX& mesh, int32_t frame) {
    if (frame < 0 || frame >= mesh.frames.Count()) return 0;
    // Three render vertices make one triangle; integer division drops any remainder, so 7 vertices
    // count as 2 triangles.
    return mesh.frames[frame].renderVertices.Count() / 3;
}

}  // namespace

double GetTriangleCount(double slot) {
    const ObjectSlot* s = engine.rainbows3D ? engine.rainbows3D->Slot(DoubleToInt(slot)) : nullptr;
    if (!s) return 0.0;
    double count = 0;
    // Only frame 0 is counted; a sub-mesh with no frames adds 0.
    for (const MeshObjectX& mesh : s->subMeshes) count += FrameTriangles(mesh, 0);
    return count;
}

void GetObjectTriangle(double slot, double frame, double triangle, ValArray& out) {
    // Dimensioned first, so every early return below leaves a zeroed 3 x 9 array.
    ValArrayDim(out, 3, 9);
    const ObjectSlot* s = engine.rainbows3D ? engine.rainbows3D->Slot(DoubleToInt(slot)) : nullptr;
    if (!s) return;
    const int32_t f = DoubleToInt(frame);
    double before = 0;
    for (const MeshObjectX& mesh : s->subMeshes) {
        const int32_t held = FrameTriangles(mesh, f);
        if (held == 0) continue;
        // The number counts on across sub-meshes. With 4 and then 6 triangles in frame f, triangle
        // 5 fails 0 + 4 > 5, so before becomes 4; then 4 + 6 > 5 holds and index is 1. Triangle 10
        // or more passes every sub-mesh and leaves zeros.
        if (before + held > triangle) {
            // Numbers of -1 and below truncate to a negative index: no triangle.
            const int32_t index = DoubleToInt(triangle - before);
            if (index < 0) return;
            // index * 3 is the first of the triangle's three consecutive render vertices.
            const MeshVertex* corners = &mesh.frames[f].renderVertices[index * 3];
            for (int32_t k = 0; k < 3; ++k) {
                const MeshVertex& c = corners[k];
                const double values[9] = {c.position[0], c.position[1], c.position[2], c.u, c.v,
                                          double(c.colour), c.normal[0], c.normal[1], c.normal[2]};
                for (int32_t j = 0; j < 9; ++j) *ValArrayElement(out, k, j) = values[j];
            }
            return;
        }
        before += held;
    }
}
