// ViewBackend: the seam between the 3D engine's camera and projection maths
// and the program's drawing API. The desktop program installs its OpenGL
// implementation at start-up; until one is installed, a plain matrix store
// (no drawing) stands in, which is also what the tests drive.
#pragma once

#include <cstdint>

#include "engine3d/matrix4.h"
#include "engine3d/vec3.h"

// The viewport (GL window coordinates, y from the bottom) and the two
// matrices the projection commands map points through; the projection
// commands count y down from the top of the surface drawn on.
struct ViewState {
    int32_t viewport[4] = {0, 0, 0, 0};
    Matrix4 projection = IdentityMatrix();
    Matrix4 modelView = IdentityMatrix();
    int32_t surfaceHeight = 0;
};

// The 2D renderer's viewport as the 3D start reads it: y from the top of the
// surface drawn on, which is the window, or an offscreen screen's picture
// while the screen draws through its framebuffer.
struct RendererView {
    int32_t x = 0, y = 0, width = 0, height = 0;
    int32_t surfaceHeight = 0;
};

class ViewBackend {
public:
    virtual ~ViewBackend() = default;
    virtual RendererView GetRendererView() = 0;
    virtual void SetViewport(int32_t x, int32_t y, int32_t width, int32_t height) = 0;
    virtual void LoadProjection(const Matrix4& projection) = 0;
    virtual void LoadModelView(const Matrix4& modelView) = 0;
    virtual void MultiplyModelView(const Matrix4& matrix) = 0;
    // The 3D start's projection: fov in degrees (0 or less: orthographic),
    // aspect, near, far, and the matrix the engine built from them. A drawing
    // API that builds its own projection from the values may ignore the matrix.
    virtual void LoadSceneProjection(float, float, float, float, const Matrix4& projection) {
        LoadProjection(projection);
    }
    // The camera: eye, target and up, and the look-at matrix built from them.
    virtual void LoadLookAt(Vec3, Vec3, Vec3, const Matrix4& lookAt) { LoadModelView(lookAt); }
    // The 3D start's fixed render state (depth test, culling off, alpha test,
    // shading, lighting off, ...).
    virtual void ApplyDefault3DState() = 0;
    // 0 no culling, 1 clockwise faces are front faces, -1 counter-clockwise;
    // other modes change nothing.
    virtual void ApplyCullMode(int8_t mode) = 0;
    virtual void ClearDepthBuffer() = 0;
    // Whether the 3D start command clears the depth buffer (a display that
    // clears it with every frame it presents does not need it).
    virtual bool StartClearsDepth() const { return true; }
    // Binds two sprites as the 3D textures (-1 switches a unit off).
    virtual void BindTextures(int32_t first, int32_t second, int32_t useTwin) = 0;
    // Back to the 2D view of the whole window.
    virtual void Restore2DView() = 0;
    // The current viewport and matrices; false where points cannot be
    // projected.
    virtual bool ReadViewState(ViewState& out) = 0;
};

// The matrix store that stands in when no drawing API is installed: it keeps
// what it is given and reports a renderer view of the size it was told.
class MatrixViewBackend : public ViewBackend {
public:
    RendererView GetRendererView() override { return rendererView; }
    void SetViewport(int32_t x, int32_t y, int32_t width, int32_t height) override;
    void LoadProjection(const Matrix4& projection) override { state.projection = projection; }
    void LoadModelView(const Matrix4& modelView) override { state.modelView = modelView; }
    void MultiplyModelView(const Matrix4& matrix) override;
    void ApplyDefault3DState() override {}
    void ApplyCullMode(int8_t) override {}
    void ClearDepthBuffer() override {}
    void BindTextures(int32_t, int32_t, int32_t) override {}
    void Restore2DView() override {}
    bool ReadViewState(ViewState& out) override;

    RendererView rendererView{0, 0, 320, 240, 240};
    ViewState state;
};

// The installed backend (the matrix store until a program installs its own).
ViewBackend& GetViewBackend();
// Installs a backend; null goes back to the matrix store. Not owned.
void SetViewBackend(ViewBackend* backend);
