// The 3D scene, camera, entity, culling and picking commands.
#include "engine3d/space_commands.h"

#include "engine3d/light_shader_commands.h"
#include "engine3d/projection.h"
#include "engine3d/rainbows3d.h"
#include "engine3d/view_backend.h"
#include "runtime/convert.h"
#include "runtime/engine_state.h"

// Holds only -1, 0 or 1. Start3D resets it to 0 and SetCulling stores a sign here; in this file
// nothing else writes it, so it keeps the program's choice even when the engine's own cull mode is
// changed directly.
int32_t savedCullMode = 0;

namespace {

// Every BASIC number crosses to the engine through this narrowing, so precision beyond a float is
// lost; 0.1, for example, arrives as the nearest float.
float F(double value) { return static_cast<float>(value); }

// Needs engine.rainbows3D to be set before any command here runs, because every one of them goes
// through this reference.
Rainbows3D& Engine3D() { return *engine.rainbows3D; }

}  // namespace

void Start3D(double nearZ, double farZ, double fieldOfView) {
    Rainbows3D& e = Engine3D();
    // The depth buffer is cleared at the start only when the view backend asks for it; ClearDepth
    // clears it regardless.
    if (GetViewBackend().StartClearsDepth()) e.ClearDepthBuffer();
    e.Begin3D(F(nearZ), F(farZ), F(fieldOfView));
    // The saved copy and the engine are both set to off, so anything that later restores
    // savedCullMode restores what is actually in force.
    savedCullMode = 0;
    e.SetCullMode(0);
    e.lightMask = 0;
    e.shadowCasting = 0;
    // -1 in both texture selections means none selected. The backend is told the same, with the
    // mipmap setting, before the sampler uniforms are set.
    selectedTexture = selectedTexture2 = -1;
    GetViewBackend().BindTextures(-1, -1, textureMipmap);
    SetSamplerUniforms();
}

void End3D() {
    // The shadow pass is switched off before the 2D view is restored.
    Engine3D().SetShadowPass(false);
    GetViewBackend().Restore2DView();
}

void ClearDepth() { Engine3D().ClearDepthBuffer(); }

void SetCamera(double eyeX, double eyeY, double eyeZ, double targetX, double targetY, double targetZ) {
    Engine3D().SetCamera(F(eyeX), F(eyeY), F(eyeZ), F(targetX), F(targetY), F(targetZ));
}

void SetCameraUp(double x, double y, double z) { Engine3D().SetCameraUp(F(x), F(y), F(z)); }

// Only the sign counts: 0.5 gives 1 and -3 gives -1. -0.0 compares equal to 0, so it turns culling
// off.
void SetCulling(double mode) {
    // NaN is neither above nor equal to 0 and so culls counter-clockwise faces.
    savedCullMode = mode > 0 ? 1 : mode == 0 ? 0 : -1;
    Engine3D().SetCullMode(savedCullMode);
}

void MoveEntity(double x, double y, double z) { Engine3D().MoveEntity(F(x), F(y), F(z)); }

void ScaleEntity(double x, double y, double z) { Engine3D().ScaleEntity(F(x), F(y), F(z)); }

void RotateEntity(double angle, double x, double y, double z) { Engine3D().RotateEntity(F(angle), F(x), F(y), F(z)); }

void AddEntityMatrix(ValArray& matrix) {
    // A matrix of any other shape, or with no data, is ignored without a message and leaves the
    // entity transform unchanged.
    if (matrix.dimensionCount != 1 || matrix.d1 != 16 || matrix.data == nullptr) return;
    // Zero-initialised, then all 16 entries are overwritten in the array's own order.
    Matrix4 m{};
    for (int k = 0; k < 16; ++k) m.m[k] = F(matrix.data[k]);
    Engine3D().AddEntityMatrix(m);
}

void PushEntity() { Engine3D().PushEntity(); }

void PopEntity() { Engine3D().PopEntity(); }

void ProjectPoint(double x, double y, double z, double& screenX, double& screenY, double& depth) {
    // The results go into floats first, so a failed projection leaves the caller's three variables
    // untouched.
    float sx = 0, sy = 0, d = 0;
    if (!ProjectToScreen(F(x), F(y), F(z), sx, sy, d)) return;
    screenX = sx, screenY = sy, depth = d;
}

void UnprojectPoint(double screenX, double screenY, double depth, double& x, double& y, double& z) {
    const float surfaceHeight = static_cast<float>(GetViewBackend().GetRendererView().surfaceHeight);
    float px = 0, py = 0, pz = 0;
    // Screen y is flipped to count from the bottom row: with a surface 240 high, screenY 0 becomes
    // 239 and screenY 239 becomes 0.
    if (!UnprojectFromScreen(F(screenX), surfaceHeight - 1.0f - F(screenY), F(depth), px, py, pz)) return;
    x = px, y = py, z = pz;
}

namespace {

// Debug colours (0xBBGGRR). A collision test outlines what it tested red
// and wide on a hit, green and thin on a miss.
constexpr int32_t kRed = 0x0000FF;
constexpr int32_t kGreen = 0x00FF00;
constexpr int32_t kYellow = 0x00FFFF;
constexpr int16_t kHitWidth = 5;
constexpr int16_t kMissWidth = 1;

// Any nonzero engine.debug turns on the outlines drawn by the collision and ray commands below.
bool DebugDrawing() { return engine.debug != 0; }

}  // namespace

double CollideSphere(double slot, double frame, double radius, double x, double y, double z) {
    // Slot and frame go through DoubleToInt. The hit flag comes back through FlagToDouble as the
    // BASIC truth value.
    const bool hit = Engine3D().ObjectHitsSphere(DoubleToInt(slot), DoubleToInt(frame), F(radius), F(x), F(y), F(z));
    if (DebugDrawing()) {
        const float centre[3] = {F(x), F(y), F(z)};
        Engine3D().DrawDebugSphere(centre, F(radius), hit ? kRed : kGreen, hit ? kHitWidth : kMissWidth);
    }
    return FlagToDouble(hit);
}

double CollideBox(double slot, double frame, double x, double y, double z, double sizeX, double sizeY, double sizeZ) {
    // The box is passed as half extents on three axes in the order x, z, y. sizeX 4, for example,
    // gives a1 = (2, 0, 0).
    const Vec3 a1 = {F(sizeX) / 2, 0, 0}, a2 = {0, 0, F(sizeZ) / 2}, a3 = {0, F(sizeY) / 2, 0};
    const bool hit = Engine3D().ObjectHitsBox(DoubleToInt(slot), DoubleToInt(frame), {F(x), F(y), F(z)}, a1, a2, a3);
    if (DebugDrawing()) {
        const float centre[3] = {F(x), F(y), F(z)};
        const float a[3] = {a1.x, a1.y, a1.z}, b[3] = {a2.x, a2.y, a2.z}, c[3] = {a3.x, a3.y, a3.z};
        Engine3D().DrawDebugBox(centre, a, b, c, hit ? kRed : kGreen, hit ? kHitWidth : kMissWidth);
    }
    return FlagToDouble(hit);
}

double CastRay(double slot, double frame, double x, double y, double z, double dx, double dy, double dz) {
    const float distance =
        Engine3D().ObjectRayDistance(DoubleToInt(slot), DoubleToInt(frame), F(x), F(y), F(z), F(dx), F(dy), F(dz));
    if (DebugDrawing()) {
        // The ray is drawn along the direction times the distance (1000 on a
        // miss) over L squared, L being the direction's squared length: red
        // and thin on a miss, green ahead, yellow behind.
        const float lengthSquared = F(dx) * F(dx) + F(dy) * F(dy) + F(dz) * F(dz);
        // Worked example: direction (0, 0, 2) has squared length 4, and distance 8 gives k = 8 /
        // 16 = 0.5, so the line ends 1 unit along z from its start.
        const float k = (distance != 0.0f ? distance : 1000.0f) / (lengthSquared * lengthSquared);
        const float from[3] = {F(x), F(y), F(z)};
        const float to[3] = {F(x) + F(dx) * k, F(y) + F(dy) * k, F(z) + F(dz) * k};
        // The sign of the distance picks the colour: 0 is a miss, above 0 a hit ahead, below 0 a
        // hit behind.
        const int32_t colour = distance == 0.0f ? kRed : distance > 0.0f ? kGreen : kYellow;
        Engine3D().DrawDebugLine(from, to, colour, distance == 0.0f ? 1.0f : 5.0f);
    }
    return distance;
}

double CollideEntityBox(double x, double y, double z, double radius, double sizeX, double sizeY, double sizeZ) {
    // Sizes are halved the same way as in CollideBox. This test draws no debug outline.
    const bool hit = Engine3D().SphereHitsEntityBox(F(x), F(y), F(z), F(radius), F(sizeX) / 2, F(sizeY) / 2,
                                                    F(sizeZ) / 2);
    return FlagToDouble(hit);
}
