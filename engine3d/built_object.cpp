// Objects built vertex by vertex: a slot is opened, runs of triangles are given
// as vertices, and finishing packs, shades, expands and bounds them like a
// loaded object. Rebuilding a slot reuses its storage.
#include "engine3d/mesh.h"
#include "engine3d/object_slot.h"
#include "engine3d/rainbows3d.h"

namespace {

MeshVertex MarkerVertex(uint32_t marker) {
    MeshVertex vertex;
    vertex.colour = marker;
    vertex.red = vertex.green = vertex.blue = 1.0f;
    return vertex;
}

// Vertices arrive one at a time: the storage doubles before it fills, so a
// large object is gathered in linear time (the array's own fixed step would
// copy everything gathered so far again every 128 vertices).
void AppendBuildVertex(GrowArray<MeshVertex>& build, const MeshVertex& vertex) {
    if (build.Count() + 1 >= build.Capacity()) build.Reserve(2 * build.Capacity() + 1);
    build.Append(vertex);
}

}  // namespace

// The frame receiving built vertices, or null when nothing is being built (or
// the slot was emptied by a load since it was opened).
static MeshFrame* BuildFrame(Rainbows3D& owner) {
    ObjectSlot* slot = owner.Slot(currentBuildSlot);
    if (!slot || slot->subMeshes.empty() || slot->subMeshes[0].frames.Count() == 0) return nullptr;
    return &slot->subMeshes[0].frames[0];
}

void Rainbows3D::NewObject(int32_t slotNumber, int32_t primitiveType) {
    ObjectSlot* slot = Slot(slotNumber);
    if (!slot) return;
    for (MeshObjectX& subMesh : slot->subMeshes) subMesh.FreeMeshGpuData(false);
    slot->valid = 0;
    slot->isModel = 0;
    slot->ReleaseTextures(true);
    slot->subMeshes.resize(1);
    currentBuildSlot = slotNumber;
    MeshObjectX& mesh = slot->subMeshes[0];
    mesh.frames.SetCount(1);
    MeshFrame& frame = mesh.frames[0];
    EmptyKeepingStorage(frame.packedVertices);
    EmptyKeepingStorage(frame.buildVertices);
    EmptyKeepingStorage(frame.renderVertices);
    frame.buildVertices.Append(MarkerVertex(MarkerForPrimitive(primitiveType)));
}

void Rainbows3D::BeginPrimitive(int32_t primitiveType) {
    MeshFrame* frame = BuildFrame(*this);
    if (frame) AppendBuildVertex(frame->buildVertices, MarkerVertex(MarkerForPrimitive(primitiveType)));
}

void Rainbows3D::AddObjectVertex(float x, float y, float z, float u, float v, uint32_t colour) {
    MeshFrame* frame = BuildFrame(*this);
    if (!frame) return;
    MeshVertex vertex;
    vertex.position[0] = x;
    vertex.position[1] = y;
    vertex.position[2] = z;
    vertex.u = u;
    vertex.v = v;
    vertex.colour = colour;
    ColourToRgb(colour, &vertex.red, &vertex.green, &vertex.blue);
    AppendBuildVertex(frame->buildVertices, vertex);
}

void Rainbows3D::FinishObject() {
    ObjectSlot* slot = Slot(currentBuildSlot);
    currentBuildSlot = -1;
    if (!slot) return;
    slot->valid = 1;
    slot->isModel = 0;
    if (slot->subMeshes.empty()) return;
    MeshObjectX& mesh = slot->subMeshes[0];
    if (mesh.frames.Count() == 0 || mesh.frames[0].buildVertices.Count() <= 2) {
        mesh.FreeMeshGpuData(false);
        return;
    }
    mesh.PackBuildVertices();
    if (smoothingMode == 1) mesh.ComputeVertexNormals(true, false, false);
    if (smoothingMode == 2) mesh.ComputeVertexNormals(true, true, false);
    mesh.BuildRenderData();
    mesh.ComputeFrameBounds();
}
