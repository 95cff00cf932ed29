// Drawing object slots: the frame pair, sphere culling and the choice of the
// vertex source happen here; the draw backend hands the vertices to the GPU.
#include <algorithm>

#include "engine3d/draw_backend.h"
#include "engine3d/draw_effects.h"
#include "engine3d/gpu_hooks.h"
#include "engine3d/frame_pick.h"
#include "engine3d/rainbows3d.h"

void Rainbows3D::SetTextureOffset(float u, float v) {
    textureOffsetU = u;
    textureOffsetV = v;
}

void Rainbows3D::DrawObject(int32_t slot, int32_t startFrame, int32_t endFrame, float t, bool loop) {
    ObjectSlot* object = Slot(slot);
    if (!object) return;
    if (!object->isModel) {
        if (!object->subMeshes.empty()) DrawMeshFrame(object->subMeshes[0], startFrame, endFrame, t, loop, nullptr, 0);
        return;
    }
    DrawBackend& backend = GetDrawBackend();
    const uint32_t* table = object->textureIds.Count() > 0 ? object->textureIds.Data() : nullptr;
    for (MeshObjectX& mesh : object->subMeshes) {
        if (table) {
            backend.BindSprites(mesh.textureA, mesh.textureB, 0, table);
        } else {
            backend.BindSprites(-1, -1, 0, nullptr);
        }
        DrawMeshFrame(mesh, startFrame, endFrame, t, loop, table, object->textureIds.Count());
    }
}

namespace {

// The cel outline: the faces that the culling mode drops, pushed out along
// their normals and drawn black, so that they show only as a rim around the
// silhouette. The culling mode is turned round for it and back again.
void DrawCelOutline(Rainbows3D& e, MeshObjectX& mesh, const MeshFrame& first, const MeshDrawCall& call) {
    float width = 0.0f;
    if (!CelOutlineWidth(call.world, e.cameraEye, first, e.viewConeTan, width)) return;
    const int32_t mode = e.cullMode;
    e.SetCullMode(-mode);
    PushOutAlongNormals(mesh, call.count, width);
    GetDrawBackend().DrawCelOutline(call);
    e.SetCullMode(mode);
}

}  // namespace

void Rainbows3D::DrawMeshFrame(MeshObjectX& mesh, int32_t startFrame, int32_t endFrame, float t, bool loop,
                               const uint32_t* table, int32_t tableCount) {
    DrawBackend& backend = GetDrawBackend();
    if (backend.DrawsRecordedFrames()) {
        // The start frame as recorded; a frame outside the frames draws nothing.
        if (startFrame < 0 || startFrame >= mesh.frames.Count()) return;
        BuildEntityMatrix();
        backend.DrawRecordedFrame(mesh, startFrame, CurrentEntity().worldMatrix);
        return;
    }
    if (mesh.frames.Count() == 0 || mesh.frames[0].packedVertices.Count() == 0) return;
    const FramePick pick = PickFrames(startFrame, endFrame, t, loop, mesh.frames.Count());

    // Culling comes before any vertex work or drawing call.
    BuildEntityMatrix();
    const Matrix4 world = CurrentEntity().worldMatrix;
    const MeshFrame& shown = mesh.frames[pick.first];
    if (SphereOutsideFrustum(frustumPlanes, world, shown.centre, shown.radius)) return;

    Vec3 light{};
    if (shadowCasting) {
        PrepareDrawEffect(mesh, shadowLightKind, smoothingMode);
        light = ObjectSpaceLight(world, shadowLightPos);
        // The shadow-volume effect draws only the volume of the first frame.
        if (shadowLightKind == kEffectShadowVolume) {
            if (shadowPassHooks.drawVolume) shadowPassHooks.drawVolume(mesh, pick.first, world, light);
            return;
        }
    }
    if (mesh.workVertices.Count() == 0) mesh.BuildRenderData();

    MeshDrawCall call;
    call.mesh = &mesh;
    call.count = mesh.workVertices.Count();
    call.table = table;
    call.tableCount = table ? tableCount : 0;
    call.world = world;
    call.lightMask = lightMask;
    call.sphereMapping = sphereMapping;
    if (!shadowCasting && pick.weight == 0.0f && textureOffsetU == 0.0f && textureOffsetV == 0.0f) {
        // The frame as it stands: frame 0 stays on the GPU after its first upload.
        const GrowArray<MeshVertex>& vertices = mesh.frames[pick.second].renderVertices;
        call.source = vertices.Data();
        call.count = std::min(call.count, vertices.Count());
        call.staticSource = pick.second == 0;
    } else {
        // Effects always draw the work vertices, which carry their per-vertex values.
        FillWorkVertices(mesh, pick, textureOffsetU, textureOffsetV);
        if (shadowCasting && backend.TakesEffectVertexValues())
            FillEffectVertexValues(mesh, pick.second, shadowLightKind, light);
        call.source = mesh.workVertices.Data();
    }
    const bool dot3OrCel = shadowCasting && (shadowLightKind == kEffectDot3 || shadowLightKind == kEffectCel);
    call.effect = dot3OrCel ? shadowLightKind : 0;
    backend.DrawMesh(call);
    if (shadowCasting && shadowLightKind == kEffectCel && cullMode != 0) DrawCelOutline(*this, mesh, shown, call);
}
