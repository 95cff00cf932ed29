// The installed view backend and the matrix store that stands in for a
// drawing API in programs and tests that have none.
#include "engine3d/view_backend.h"

namespace {

MatrixViewBackend& DefaultBackend() {
    static MatrixViewBackend backend;
    return backend;
}

ViewBackend* installed = nullptr;

}  // namespace

void MatrixViewBackend::SetViewport(int32_t x, int32_t y, int32_t width, int32_t height) {
    state.viewport[0] = x;
    state.viewport[1] = y;
    state.viewport[2] = width;
    state.viewport[3] = height;
}

void MatrixViewBackend::MultiplyModelView(const Matrix4& matrix) {
    state.modelView = MultiplyMatrices(state.modelView, matrix);
}

bool MatrixViewBackend::ReadViewState(ViewState& out) {
    out = state;
    out.surfaceHeight = rendererView.surfaceHeight;
    return true;
}

ViewBackend& GetViewBackend() { return installed ? *installed : DefaultBackend(); }

void SetViewBackend(ViewBackend* backend) { installed = backend; }
