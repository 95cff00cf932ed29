// The OpenGL draw backend and GPU hooks of the desktop program.
#include "engine3d/desktop/gl_draw_backend.h"

#include <GL/gl.h>

#include "engine3d/draw_backend.h"
#include "engine3d/gpu_hooks.h"
#include "media/desktop/gl_entry_points.h"
#include "media/desktop/opengl_rainbows.h"
#include "media/desktop/texture_upload.h"

namespace {

// The renderer that every backend method forwards to. The methods dereference it without checking,
// so the backend is installed only while it is non-null.
OpenGLRainbows* current = nullptr;

// Holds no state. Each override passes its arguments on to the current renderer or to the matching
// Gl* function.
class GlDrawBackend : public DrawBackend {
public:
    void BindSprites(int32_t first, int32_t second, int32_t useTwin, const uint32_t* table) override {
        current->BindSprite(first, second, useTwin, table);
    }
    void DrawMesh(const MeshDrawCall& call) override { GlDrawMesh(*current, call); }
    void DrawAxes(const Matrix4& camera, Vec3 at, bool lightsOn) override {
        GlDrawAxes(*current, camera, at, lightsOn);
    }
    void DrawPoint(Vec3 point, uint32_t colour, float size, bool lightsOn) override {
        GlDrawPoint(*current, point, colour, size, lightsOn);
    }
    void DrawLine(Vec3 from, Vec3 to, uint32_t colour, float width, bool lightsOn) override {
        GlDrawLine(*current, from, to, colour, width, lightsOn);
    }
    void DrawSphereOutline(const Vec3* corners, int32_t triangleCount, uint32_t colour, int16_t width,
                           bool lightsOn) override {
        GlDrawSphereOutline(*current, corners, triangleCount, colour, width, lightsOn);
    }
    void DrawBoxOutline(const Vec3* ends, uint32_t colour, int16_t width, bool lightsOn) override {
        GlDrawBoxOutline(*current, ends, colour, width, lightsOn);
    }
    void DrawBillboard(int32_t sprite, Vec3 at, float scale) override {
        current->RenderBillboard(sprite, at.x, at.y, at.z, scale);
    }
    void DrawText3D(int32_t font, const char* text, Vec3 at, float size) override {
        current->RenderText3D(font, text, at.x, at.y, at.z, size);
    }
};

GlDrawBackend backend;

// Zero names are skipped. Buffer names are deleted only when the buffer-object entry point was
// loaded, while the cel texture always goes through core GL.
void ReleaseMeshObjects(uint32_t staticBuffer, uint32_t streamBuffer, uint32_t celTexture) {
    if (gl.glDeleteBuffersARB) {
        if (staticBuffer != 0) gl.glDeleteBuffersARB(1, &staticBuffer);
        if (streamBuffer != 0) gl.glDeleteBuffersARB(1, &streamBuffer);
    }
    if (celTexture != 0) glDeleteTextures(1, &celTexture);
}

void ReleaseTextures(int32_t count, const uint32_t* names) { glDeleteTextures(count, names); }

// The name starts at 0, so the function returns 0 if the upload never writes one.
uint32_t UploadModelTexture(const RgbaImage& image) {
    uint32_t name = 0;
    // The upload recolours transparent pixels in place; the loader frees the
    // picture right after, so nobody sees the change.
    UploadImageTexture(const_cast<RgbaImage&>(image), 0, 0, 0, 0, &name, nullptr, 0, 0);
    return name;
}

// Falls back to the default key while no renderer is installed.
int32_t SpriteColourKey() { return current ? current->spriteColorKey : kDefaultSpriteColourKey; }

}  // namespace

// With null, the draw backend is removed and every mesh hook field is reset, including the cel
// upload that InstallDesktopEffects sets. Otherwise only these four hooks are set, and the rest
// keep their values.
void InstallDesktopDrawBackend(OpenGLRainbows* renderer) {
    current = renderer;
    if (!renderer) {
        SetDrawBackend(nullptr);
        meshGpuHooks = MeshGpuHooks{};
        return;
    }
    SetDrawBackend(&backend);
    meshGpuHooks.releaseMeshObjects = ReleaseMeshObjects;
    meshGpuHooks.releaseTextures = ReleaseTextures;
    meshGpuHooks.uploadModelTexture = UploadModelTexture;
    meshGpuHooks.spriteColourKey = SpriteColourKey;
}
