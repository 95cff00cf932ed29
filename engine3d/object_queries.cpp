// Collision queries against the current entity: shapes given in world
// coordinates are mapped into the entity's space once and tested there.
#include <cstddef>

#include "engine3d/collision_geometry.h"
#include "engine3d/frame_queries.h"
#include "engine3d/object_space.h"
#include "engine3d/rainbows3d.h"

namespace {

// The frame's render triangles and bounds; false when the frame number is
// out of range (negative numbers arrive as large unsigned ones) or the frame
// has fewer than 3 render vertices.
bool FrameOf(const MeshObjectX& mesh, uint32_t frame, FrameGeometry& out) {
    // The count is cast to unsigned for the comparison, so a frame of -1 arrives as 4294967295 and
    // fails it.
    if (frame >= static_cast<uint32_t>(mesh.frames.Count())) return false;
    const MeshFrame& f = mesh.frames[static_cast<int32_t>(frame)];
    // The vertex pointer doubles as a pointer to the first position, and stepping strideBytes
    // reaches each later position.
    static_assert(offsetof(MeshVertex, position) == 0, "positions lead each render vertex");
    out.positions = f.renderVertices.Data();
    out.strideBytes = sizeof(MeshVertex);
    out.vertexCount = f.renderVertices.Count();
    out.radius = f.radius;
    out.centre = {f.centre[0], f.centre[1], f.centre[2]};
    // The null check also rejects a frame whose render vertex storage was never allocated.
    return out.positions != nullptr && out.vertexCount >= 3;
}

}  // namespace

bool Rainbows3D::SubMeshHitsBox(const MeshObjectX& mesh, uint32_t frame, Vec3 centre, Vec3 a1, Vec3 a2, Vec3 a3) {
    FrameGeometry g;
    if (!FrameOf(mesh, frame, g)) return false;
    // Built before the current entity's world matrix is read, so the test uses the entity's
    // present placement.
    BuildEntityMatrix();
    return FrameHitsBox(g, CurrentEntity().worldMatrix, centre, a1, a2, a3);
}

bool Rainbows3D::ObjectHitsBox(int32_t slot, int32_t frame, Vec3 centre, Vec3 a1, Vec3 a2, Vec3 a3) {
    const ObjectSlot* object = Slot(slot);
    if (!object) return false;
    // The first sub-mesh that hits ends the loop. A slot without sub-meshes, or one whose
    // sub-meshes all lack the frame, answers false.
    for (const MeshObjectX& mesh : object->subMeshes)
        if (SubMeshHitsBox(mesh, static_cast<uint32_t>(frame), centre, a1, a2, a3)) return true;
    return false;
}

bool Rainbows3D::SubMeshHitsSphere(const MeshObjectX& mesh, uint32_t frame, float radius, float x, float y, float z) {
    FrameGeometry g;
    if (!FrameOf(mesh, frame, g)) return false;
    BuildEntityMatrix();
    return FrameHitsSphere(g, CurrentEntity().worldMatrix, radius, {x, y, z});
}

bool Rainbows3D::ObjectHitsSphere(int32_t slot, int32_t frame, float radius, float x, float y, float z) {
    const ObjectSlot* object = Slot(slot);
    if (!object) return false;
    for (const MeshObjectX& mesh : object->subMeshes)
        if (SubMeshHitsSphere(mesh, static_cast<uint32_t>(frame), radius, x, y, z)) return true;
    return false;
}

float Rainbows3D::SubMeshRayDistance(const MeshObjectX& mesh, uint32_t frame, float x, float y, float z, float dx,
                                     float dy, float dz) {
    FrameGeometry g;
    if (!FrameOf(mesh, frame, g)) return 0.0f;
    BuildEntityMatrix();
    return FrameRayDistance(g, CurrentEntity().worldMatrix, {x, y, z}, {dx, dy, dz});
}

float Rainbows3D::ObjectRayDistance(int32_t slot, int32_t frame, float x, float y, float z, float dx, float dy,
                                    float dz) {
    const ObjectSlot* object = Slot(slot);
    if (!object) return 0.0f;
    float kept = 0.0f;
    for (const MeshObjectX& mesh : object->subMeshes)
        kept = NearerRayDistance(kept, SubMeshRayDistance(mesh, static_cast<uint32_t>(frame), x, y, z, dx, dy, dz));
    return kept;
}

float Rainbows3D::SubMeshHitsCone(const MeshObjectX& mesh, uint32_t frame, float x, float y, float z, float dx,
                                  float dy, float dz, float halfAngle) {
    FrameGeometry g;
    if (!FrameOf(mesh, frame, g)) return 0.0f;
    BuildEntityMatrix();
    return FrameHitsCone(g, CurrentEntity().worldMatrix, {x, y, z}, {dx, dy, dz}, halfAngle);
}

float Rainbows3D::ObjectHitsCone(int32_t slot, int32_t frame, float x, float y, float z, float dx, float dy, float dz,
                                 float halfAngle) {
    const ObjectSlot* object = Slot(slot);
    if (!object) return 0.0f;
    for (const MeshObjectX& mesh : object->subMeshes)
        if (SubMeshHitsCone(mesh, static_cast<uint32_t>(frame), x, y, z, dx, dy, dz, halfAngle) != 0.0f) return 1.0f;
    return 0.0f;
}

bool Rainbows3D::SphereHitsEntityBox(float x, float y, float z, float radius, float hx, float hy, float hz) {
    BuildEntityMatrix();
    const ObjectSpace space(CurrentEntity().worldMatrix);
    // Only the centre is mapped into the entity's space. The radius is used as given and squared
    // here; hx, hy and hz are taken in the entity's own space.
    return SphereHitsBox(space.Point({x, y, z}), radius * radius, hx, hy, hz);
}
