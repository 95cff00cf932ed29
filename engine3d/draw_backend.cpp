// The installed draw backend and the one that draws nothing.
#include "engine3d/draw_backend.h"

namespace {

// Each pure drawing call is overridden with an empty body, and the optional hooks keep the base
// class defaults, so nothing is drawn and no recorded or effect path is taken.
class NoDrawing : public DrawBackend {
public:
    void BindSprites(int32_t, int32_t, int32_t, const uint32_t*) override {}
    void DrawMesh(const MeshDrawCall&) override {}
    void DrawAxes(const Matrix4&, Vec3, bool) override {}
    void DrawPoint(Vec3, uint32_t, float, bool) override {}
    void DrawLine(Vec3, Vec3, uint32_t, float, bool) override {}
    void DrawSphereOutline(const Vec3*, int32_t, uint32_t, int16_t, bool) override {}
    void DrawBoxOutline(const Vec3*, uint32_t, int16_t, bool) override {}
};

NoDrawing noDrawing;
DrawBackend* installed = nullptr;

}  // namespace

// A null pointer, before any SetDrawBackend call or after SetDrawBackend(nullptr), falls back to
// the static do-nothing backend, so callers get a usable reference in either state.
DrawBackend& GetDrawBackend() { return installed ? *installed : noDrawing; }

void SetDrawBackend(DrawBackend* backend) { installed = backend; }
