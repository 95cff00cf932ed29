// Per-vertex and per-draw values of the dot3, cel and shadow-volume effects.
#include "engine3d/draw_effects.h"

#include <algorithm>
#include <cmath>

#include "engine3d/cel_shading.h"
#include "engine3d/mesh.h"
#include "engine3d/object_space.h"
#include "engine3d/shadow_volume.h"

namespace {

Vec3 FromArray(const float v[3]) { return {v[0], v[1], v[2]}; }

// Reads elements 4*column to 4*column+2, the first three floats of that column, giving the length
// by which the matrix stretches that axis.
float AxisLength(const Matrix4& m, int column) {
    return Length({m.m[4 * column], m.m[4 * column + 1], m.m[4 * column + 2]});
}

// The upper-left 3x3 is compared exactly, so any rotation, scale or rounding difference counts as
// not identity.
bool UpperIsIdentity(const Matrix4& m) {
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 3; ++r)
            if (m.m[4 * c + r] != (c == r ? 1.0f : 0.0f)) return false;
    return true;
}

}  // namespace

void PrepareDrawEffect(MeshObjectX& mesh, uint8_t kind, int32_t smoothingMode) {
    // The cel and shadow-volume kinds ask for the same normals; any other kind value, 0 included,
    // prepares nothing.
    switch (kind) {
        case kEffectDot3:
            mesh.ComputeVertexNormals(true, smoothingMode == 2, true);
            break;
        case kEffectCel:
            mesh.ComputeVertexNormals(true, false, false);
            MakeCelRampTexture(mesh);
            break;
        case kEffectShadowVolume:
            mesh.ComputeVertexNormals(true, false, false);
            BuildTriangleAdjacency(mesh);
            break;
        default:
            break;
    }
}

Vec3 ObjectSpaceLight(const Matrix4& world, const float worldPoint[3]) {
    return ObjectSpace(world).Point(FromArray(worldPoint));
}

void Dot3VertexValue(MeshVertex& work, const MeshVertex& second, Vec3 light) {
    const Vec3 d = Normalised(light - FromArray(work.position));
    const Vec3 axes[3] = {FromArray(second.tangent), FromArray(second.binormal), FromArray(work.normal)};
    // For unit axes each dot product lies in -1..1, and *0.5+0.5 maps it to 0..1. For example, a
    // light straight along the normal, with T and B perpendicular to it, gives (0.5, 0.5, 1).
    for (int a = 0; a < 3; ++a) work.lightVector[a] = Dot(axes[a], d) * 0.5f + 0.5f;
}

void CelVertexValue(MeshVertex& work, Vec3 light, float celTexelStep) {
    const Vec3 d = Normalised(light - FromArray(work.position));
    const float s = Dot(d, Normalised(FromArray(work.normal)));
    // Written so that a NaN incidence lands on the lowest step.
    work.binormal[0] = s > kCelHighest ? kCelHighest : (s >= kCelLowest ? s : kCelLowest);
    // This centres t in the vertex's row; colourIndex 2 with step 0.25 gives 2.5 * 0.25 = 0.625.
    work.binormal[1] = (static_cast<float>(work.colourIndex) + 0.5f) * celTexelStep;
}

bool CelOutlineWidth(const Matrix4& world, const float cameraEye[3], const MeshFrame& first, float viewConeTan,
                     float& width) {
    const Vec3 eye = ObjectSpaceLight(world, cameraEye);
    const Vec3 offset = eye - FromArray(first.centre);
    const float squared = LengthSquared(offset);
    // A camera within about 3e-4 of the centre counts as distance 0, giving width 0, which the
    // floor below raises to 1e-7.
    const float distance = squared > 1e-7f ? std::sqrt(squared) : 0.0f;
    width = distance * viewConeTan * 0.003f;
    // Example: at 100 units with viewConeTan 1 the width is 0.3. Under a uniform scale of 2 the
    // mean axis is 2, so the width becomes 0.3 / 4 = 0.075.
    if (!UpperIsIdentity(world)) {
        const float scale = (AxisLength(world, 0) + AxisLength(world, 1) + AxisLength(world, 2)) / 3.0f;
        width /= scale * scale;
    }
    // The limit is checked before the floor. With radius 0.1, half is 0.05, so a width of 0.075
    // means no outline.
    if (width > 0.5f * first.radius) return false;
    width = std::max(width, 1e-7f);
    return true;
}

void EffectVertexValues(uint8_t kind, MeshVertex& work, const MeshVertex& second, Vec3 light, float celTexelStep) {
    if (kind == kEffectDot3) {
        Dot3VertexValue(work, second, light);
    } else if (kind == kEffectCel) {
        CelVertexValue(work, light, celTexelStep);
    }
}

// The work vertices must already hold this draw's blended frame; the second frame supplies only
// the tangent and binormal that dot3 reads.
void FillEffectVertexValues(MeshObjectX& mesh, int32_t secondFrame, uint8_t kind, Vec3 light) {
    const GrowArray<MeshVertex>& second = mesh.frames[secondFrame].renderVertices;
    // Frames hold as many vertices as the work list; the bound only guards.
    const int32_t count = std::min(mesh.workVertices.Count(), second.Count());
    for (int32_t i = 0; i < count; ++i)
        EffectVertexValues(kind, mesh.workVertices[i], second[i], light, mesh.celTexelStep);
}

void PushOutAlongNormals(MeshObjectX& mesh, int32_t count, float width) {
    // The count is clamped to the work list's length, and a count of 0 or less moves nothing.
    count = std::min(count, mesh.workVertices.Count());
    for (int32_t i = 0; i < count; ++i) {
        MeshVertex& vertex = mesh.workVertices[i];
        for (int a = 0; a < 3; ++a) vertex.position[a] += vertex.normal[a] * width;
    }
}
