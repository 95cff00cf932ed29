// The OpenGL side of the 3D engine's camera and projection: the few GL calls
// that load its matrices and set the 3D scene's state.
#include "engine3d/desktop/gl_view_backend.h"

#include <GL/gl.h>

#include "engine3d/view_backend.h"
#include "media/desktop/opengl_rainbows.h"

namespace {

// Sends viewport, matrix and state calls to GL, and sends the 2D view, texture binding and surface
// height to `renderer`, which methods use without checking for null.
class GlViewBackend : public ViewBackend {
public:
    // The 3D view counts rows on the surface the 2D view does.
    RendererView GetRendererView() override {
        return {renderer->viewX, renderer->viewY, renderer->viewWidth, renderer->viewHeight,
                renderer->DrawingSurfaceHeight()};
    }

    void SetViewport(int32_t x, int32_t y, int32_t width, int32_t height) override {
        glViewport(x, y, width, height);
    }

    // Ends in model-view mode, so later LoadModelView and MultiplyModelView calls act on the right
    // stack.
    void LoadProjection(const Matrix4& projection) override {
        glMatrixMode(GL_PROJECTION);
        glLoadMatrixf(projection.m);
        glMatrixMode(GL_MODELVIEW);
    }

    void LoadModelView(const Matrix4& modelView) override {
        glMatrixMode(GL_MODELVIEW);
        glLoadMatrixf(modelView.m);
    }

    // Multiplies whatever matrix mode is current. Both load methods leave that mode at model-view.
    void MultiplyModelView(const Matrix4& matrix) override { glMultMatrixf(matrix.m); }

    // A fixed baseline for 3D. The alpha test drops fragments with alpha at or below 0.05,
    // one-sided lighting is chosen, and the nine listed capabilities are all switched off.
    void ApplyDefault3DState() override {
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LESS);
        glEnable(GL_CULL_FACE);
        glFrontFace(GL_CCW);
        glEnable(GL_ALPHA_TEST);
        glAlphaFunc(GL_GREATER, 0.05f);
        glColor4f(1, 1, 1, renderer->drawingAlpha);
        glClearColor(0, 0, 0, 1);
        for (GLenum capability : {GL_FOG, GL_LINE_SMOOTH, GL_POINT_SMOOTH, GL_POLYGON_SMOOTH, GL_STENCIL_TEST,
                                  GL_POLYGON_OFFSET_POINT, GL_AUTO_NORMAL, GL_NORMALIZE, GL_LIGHTING})
            glDisable(capability);
        glShadeModel(GL_SMOOTH);
        glEnable(GL_COLOR_MATERIAL);
        glEnable(GL_DITHER);
        glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);
        glHint(GL_POLYGON_SMOOTH_HINT, GL_NICEST);
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LESS);
        glLightModelf(GL_LIGHT_MODEL_TWO_SIDE, 0);
    }

    // 0 turns culling off. 1 makes clockwise faces the front ones, and -1 makes counter-clockwise
    // ones the front. Any other value leaves culling as it was.
    void ApplyCullMode(int8_t mode) override {
        if (mode == 0) {
            glDisable(GL_CULL_FACE);
        } else if (mode == 1) {
            glFrontFace(GL_CW);
            glEnable(GL_CULL_FACE);
        } else if (mode == -1) {
            glEnable(GL_CULL_FACE);
            glFrontFace(GL_CCW);
        }
    }

    void ClearDepthBuffer() override { glClear(GL_DEPTH_BUFFER_BIT); }

    void BindTextures(int32_t first, int32_t second, int32_t useTwin) override {
        renderer->BindSprite(first, second, useTwin, nullptr);
    }

    void Restore2DView() override { renderer->Setup2DView(0, 0, 0, 0); }

    // Reads the live GL viewport and matrices, and always reports success.
    bool ReadViewState(ViewState& out) override {
        glGetIntegerv(GL_VIEWPORT, out.viewport);
        glGetFloatv(GL_PROJECTION_MATRIX, out.projection.m);
        glGetFloatv(GL_MODELVIEW_MATRIX, out.modelView.m);
        out.surfaceHeight = renderer->DrawingSurfaceHeight();
        return true;
    }

    OpenGLRainbows* renderer = nullptr;
};

GlViewBackend backend;

}  // namespace

// One static backend object serves all calls; calling again points the same object at another
// renderer.
void InstallDesktopViewBackend(OpenGLRainbows* renderer) {
    backend.renderer = renderer;
    SetViewBackend(&backend);
}
