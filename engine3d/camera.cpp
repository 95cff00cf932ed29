// The camera, the projection set-up that starts a 3D scene, and the view
// frustum: planes taken from projection x model-view and the sphere test that
// drawing uses to skip objects out of view.
#include <cmath>

#include "engine3d/rainbows3d.h"
#include "engine3d/view_backend.h"

namespace {

constexpr float kDegreesToRadians = 0.017453292f;
constexpr float kEightyNineDegrees = 1.553343f;

float TanOf(float radians) { return static_cast<float>(std::tan(static_cast<double>(radians))); }

}  // namespace

void FrustumPlanesOf(const Matrix4& projection, const Matrix4& modelView, float planes[6][4]) {
    const Matrix4 c = MultiplyMatrices(projection, modelView);
    float row[4][4];
    for (int i = 0; i < 4; ++i)
        for (int k = 0; k < 4; ++k) row[i][k] = c.m[4 * k + i];
    // right, left, bottom, top, far, near
    const int axis[6] = {0, 0, 1, 1, 2, 2};
    const float sign[6] = {-1, 1, 1, -1, -1, 1};
    for (int p = 0; p < 6; ++p) {
        for (int k = 0; k < 4; ++k) planes[p][k] = row[3][k] + sign[p] * row[axis[p]][k];
        const float length = std::sqrt(planes[p][0] * planes[p][0] + planes[p][1] * planes[p][1] +
                                       planes[p][2] * planes[p][2]);
        // A degenerate matrix gives a zero normal: keep the plane as it is.
        if (length == 0.0f) continue;
        for (int k = 0; k < 4; ++k) planes[p][k] /= length;
    }
}

bool SphereInFrustum(const Rainbows3D& e, float x, float y, float z, float radius) {
    for (const float* plane : e.frustumPlanes) {
        const float d = plane[0] * x + plane[1] * y + plane[2] * z + plane[3];
        if (-radius >= d) return false;
    }
    return true;
}

void Rainbows3D::ExtractFrustumPlanes() {
    ViewState view;
    if (!GetViewBackend().ReadViewState(view)) return;
    FrustumPlanesOf(view.projection, view.modelView, frustumPlanes);
}

void Rainbows3D::SetCameraUp(float x, float y, float z) {
    cameraUp[0] = x, cameraUp[1] = y, cameraUp[2] = z;
}

void Rainbows3D::SetCamera(float eyeX, float eyeY, float eyeZ, float targetX, float targetY, float targetZ) {
    cameraEye[0] = eyeX, cameraEye[1] = eyeY, cameraEye[2] = eyeZ;
    const Vec3 eye{eyeX, eyeY, eyeZ}, target{targetX, targetY, targetZ}, up{cameraUp[0], cameraUp[1], cameraUp[2]};
    cameraMatrix = LookAtMatrix(eye, target, up);
    GetViewBackend().LoadLookAt(eye, target, up, cameraMatrix);
    ResetEntityStack();
    ExtractFrustumPlanes();
}

void Rainbows3D::Begin3D(float nearZ, float farZ, float fieldOfView) {
    ViewBackend& backend = GetViewBackend();
    SetShadowPass(false);
    viewConeTan = fieldOfView + 5 <= 89 ? TanOf((fieldOfView + 5) * kDegreesToRadians) : TanOf(kEightyNineDegrees);
    SetCameraUp(0, 1, 0);
    nearPlane = nearZ;
    farPlane = farZ;

    // The renderer counts its viewport's y from the top of the surface drawn
    // on, GL from the bottom.
    const RendererView view = backend.GetRendererView();
    backend.SetViewport(view.x, view.surfaceHeight - view.y - view.height, view.width, view.height);
    const float aspect = static_cast<float>(view.width) / static_cast<float>(view.height);

    // GL refuses an empty frustum or box and keeps the identity it was given.
    Matrix4 projection = IdentityMatrix();
    if (fieldOfView > 0) {
        const float h = nearZ * PolynomialTan(fieldOfView * 3.1415927f / 360.0f);
        FrustumMatrix(-aspect * h, aspect * h, -h, h, nearZ, farZ, projection);
    } else {
        const float h = PolynomialTan(fieldOfView * -3.1415927f / 360.0f) * nearZ * 100.0f;
        OrthoMatrix(-aspect * h, aspect * h, -h, h, nearZ, farZ, projection);
        viewConeTan = TanOf(kEightyNineDegrees);
    }
    backend.LoadSceneProjection(fieldOfView, aspect, nearZ, farZ, projection);

    backend.LoadModelView(IdentityMatrix());
    backend.ApplyDefault3DState();
    cameraMatrix = IdentityMatrix();
    sphereMapping = 0;
    shadowCasting = 0;
    ResetEntityStack();

    cullMode = 0;
    backend.ApplyCullMode(0);
    textureOffsetU = textureOffsetV = 0.0f;
    backend.BindTextures(-1, -1, 0);

    cameraEye[0] = cameraEye[1] = cameraEye[2] = 0.0f;
    const Vec3 origin{0, 0, 0}, ahead{0, 0, -1}, up{cameraUp[0], cameraUp[1], cameraUp[2]};
    cameraMatrix = LookAtMatrix(origin, ahead, up);
    backend.LoadLookAt(origin, ahead, up, cameraMatrix);
    ResetEntityStack();
    ExtractFrustumPlanes();
}
