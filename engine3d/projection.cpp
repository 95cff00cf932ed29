// Projecting points to the screen and back through the current view.
#include "engine3d/projection.h"

bool ProjectToScreen(const ViewState& view, float x, float y, float z, float& screenX, float& screenY, float& depth) {
    // The point goes with w = 1 through the model-view matrix, then through the projection.
    const Vec4 eye = TransformVector(view.modelView, {x, y, z, 1.0f});
    const Vec4 clip = TransformVector(view.projection, eye);
    if (clip.w == 0.0f) return false;
    const float nx = clip.x / clip.w, ny = clip.y / clip.w, nz = clip.z / clip.w;
    const float x0 = static_cast<float>(view.viewport[0]), y0 = static_cast<float>(view.viewport[1]);
    const float w = static_cast<float>(view.viewport[2]), h = static_cast<float>(view.viewport[3]);
    // Normalised -1..1 is spread over the viewport: with x0 = 0 and w = 640, nx = 0 gives 320.
    screenX = x0 + (nx + 1.0f) * w * 0.5f;
    // Measured down from the top of the surface drawn on, so that a viewport
    // that does not fill it still gives positions on it.
    screenY = static_cast<float>(view.surfaceHeight) - (y0 + (ny + 1.0f) * h * 0.5f);
    // Normalised depth -1..1 becomes 0..1, so nz = 0 gives 0.5.
    depth = (nz + 1.0f) * 0.5f;
    return true;
}

bool UnprojectFromScreen(const ViewState& view, float windowX, float windowY, float depth, float& x, float& y,
                         float& z) {
    Matrix4 inverse{};
    InvertMatrix(MultiplyMatrices(view.projection, view.modelView), inverse);
    const float x0 = static_cast<float>(view.viewport[0]), y0 = static_cast<float>(view.viewport[1]);
    const float w = static_cast<float>(view.viewport[2]), h = static_cast<float>(view.viewport[3]);
    // The exact reverse of the viewport mapping, with windowY not flipped: windowX = x0 + w / 2
    // gives 0, and depth 0.5 gives 0.
    const Vec4 in = {(windowX - x0) / w * 2.0f - 1.0f, (windowY - y0) / h * 2.0f - 1.0f, 2.0f * depth - 1.0f, 1.0f};
    const Vec4 out = TransformVector(inverse, in);
    if (out.w == 0.0f) return false;
    x = out.x / out.w;
    y = out.y / out.w;
    z = out.z / out.w;
    return true;
}

bool ProjectToScreen(float x, float y, float z, float& screenX, float& screenY, float& depth) {
    ViewState view;
    // The view is read again on every call, so it follows the current viewport and matrices.
    if (!GetViewBackend().ReadViewState(view)) return false;
    return ProjectToScreen(view, x, y, z, screenX, screenY, depth);
}

bool UnprojectFromScreen(float windowX, float windowY, float depth, float& x, float& y, float& z) {
    ViewState view;
    if (!GetViewBackend().ReadViewState(view)) return false;
    return UnprojectFromScreen(view, windowX, windowY, depth, x, y, z);
}
