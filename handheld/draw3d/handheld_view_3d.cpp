// The handheld view backend: the 3D start's projection, the camera and the
// entity matrices go to the GL-like front end in fixed point; its viewport is
// the one the 2D view set, and points cannot be projected back.
#include <algorithm>
#include <cstdint>

#include "engine3d/view_backend.h"
#include "handheld/display/handheld_video.h"
#include "handheld/draw3d/handheld_3d.h"
#include "handheld/renderer/opengl_rainbows.h"
#include "handheld/soft_gl/soft_gl.h"

namespace {

constexpr uint16_t kFarDepth = 0xFFFF;

// A float matrix given column by column as the front end's row-major 16.16.
void ToFixedRows(const Matrix4& matrix, int32_t* rows) {
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) rows[r * 4 + c] = static_cast<int32_t>(matrix.m[c * 4 + r] * 65536.0f);
}

class HandheldViewBackend : public ViewBackend {
public:
    // Offscreen screens here always draw into the window's corner (the copy
    // path), so the window is the surface rows count on.
    RendererView GetRendererView() override {
        return {renderer->viewX, renderer->viewY, renderer->viewWidth, renderer->viewHeight, renderer->height};
    }

    // The 2D view already gave the front end this rectangle.
    void SetViewport(int32_t, int32_t, int32_t, int32_t) override {}

    void LoadProjection(const Matrix4& projection) override {
        ToFixedRows(projection, softgl::softGLState.projection);
    }

    // The front end builds its own perspective in fixed point, also for the
    // orthographic field-of-view values.
    void LoadSceneProjection(float fieldOfView, float aspect, float nearZ, float farZ, const Matrix4&) override {
        softgl::SetPerspectiveProjection(fieldOfView, aspect, nearZ, farZ);
    }

    void LoadModelView(const Matrix4& modelView) override {
        softgl::LoadIdentityMatrix();
        softgl::MultiplyMatrix(modelView.m);
    }

    void MultiplyModelView(const Matrix4& matrix) override { softgl::MultiplyMatrix(matrix.m); }

    void LoadLookAt(Vec3 eye, Vec3 target, Vec3 up, const Matrix4&) override {
        softgl::LookAt(eye.x, eye.y, eye.z, target.x, target.y, target.z, up.x, up.y, up.z);
    }

    void ApplyDefault3DState() override { softgl::EnableDepthTest(1); }

    void ApplyCullMode(int8_t mode) override {
        if (mode == 0) {
            softgl::SetCullFace(0);
        } else if (mode == 1) {
            softgl::SetCullFace(softgl::kCullBackFace);
        } else if (mode == -1) {
            softgl::SetCullFace(softgl::kCullFrontFace);
        }
    }

    void ClearDepthBuffer() override {
        HandheldVideo& video = handheldVideo;
        if (video.depthBuffer) std::fill_n(video.depthBuffer, video.screenWidth * video.screenHeight, kFarDepth);
    }

    // Every presented frame starts with a cleared depth buffer.
    bool StartClearsDepth() const override { return false; }

    void BindTextures(int32_t first, int32_t, int32_t) override { BindSpriteTexture(*renderer, first); }

    void Restore2DView() override { renderer->Setup2DView(0, 0, 0, 0); }

    bool ReadViewState(ViewState&) override { return false; }

    OpenGLRainbows* renderer = nullptr;
};

HandheldViewBackend backend;

}  // namespace

void BindSpriteTexture(OpenGLRainbows& renderer, int32_t sprite) {
    // A number past the sprite table names no texture, as on the desktop.
    renderer.BindSprite(sprite < kSpriteSlots ? sprite : -1);
}

void InstallHandheldViewBackend(OpenGLRainbows* renderer) {
    backend.renderer = renderer;
    SetViewBackend(renderer ? &backend : nullptr);
}

void InstallHandheld3D(OpenGLRainbows* renderer) {
    InstallHandheldViewBackend(renderer);
    InstallHandheldDrawBackend(renderer);
}
