// The handheld draw backend and mesh hooks: every frame of a sub-mesh is
// recorded into a vertex buffer of the GL-like front end when it is expanded,
// and a draw replays the start frame's buffer under the entity's matrix.
// There are no lights, effects or debug shapes; model pictures are read into
// a software picture and dropped, so model slots keep no textures.
#include <cstdint>
#include <vector>

#include "engine3d/draw_backend.h"
#include "engine3d/gpu_hooks.h"
#include "engine3d/mesh.h"
#include "handheld/draw3d/handheld_3d.h"
#include "handheld/renderer/opengl_rainbows.h"
#include "handheld/renderer/soft_surface.h"
#include "handheld/soft_gl/soft_gl.h"

namespace {

OpenGLRainbows* current = nullptr;
// Vertex buffers handed back by released sub-meshes; the front end has no
// way to return them, so later recordings take these first.
std::vector<int32_t> freeSlots;

// Floats per recorded vertex: x, y, z, normal, u, v, red, green, blue, alpha.
constexpr int32_t kRecordFloats = 12;

class HandheldDrawBackend : public DrawBackend {
public:
    // A model slot's texture list holds no textures here: its sub-meshes bind
    // nothing and draw with whatever is bound.
    void BindSprites(int32_t first, int32_t, int32_t, const uint32_t* table) override {
        if (!table) BindSpriteTexture(*current, first);
    }
    void DrawMesh(const MeshDrawCall&) override {}
    bool DrawsRecordedFrames() const override { return true; }
    void DrawRecordedFrame(MeshObjectX& mesh, int32_t frame, const Matrix4& world) override {
        if (frame < 0 || frame >= mesh.frameBufferSlots.Count()) return;
        softgl::PushMatrix();
        softgl::MultiplyMatrix(world.m);
        softgl::DrawVertexBuffers(mesh.frameBufferSlots[frame], 1);
        softgl::PopMatrix();
    }
    void DrawAxes(const Matrix4&, Vec3, bool) override {}
    void DrawPoint(Vec3, uint32_t, float, bool) override {}
    void DrawLine(Vec3, Vec3, uint32_t, float, bool) override {}
    void DrawSphereOutline(const Vec3*, int32_t, uint32_t, int16_t, bool) override {}
    void DrawBoxOutline(const Vec3*, uint32_t, int16_t, bool) override {}
};

HandheldDrawBackend backend;

// One vertex buffer per frame: the sub-mesh keeps the ones it has, takes
// returned ones next and reserves the rest; buffers beyond its frames go back.
void AssignFrameSlots(MeshObjectX& mesh) {
    GrowArray<int32_t>& slots = mesh.frameBufferSlots;
    const int32_t frameCount = mesh.frames.Count();
    const int32_t held = slots.Count();
    for (int32_t k = frameCount; k < held; ++k) freeSlots.push_back(slots[k]);
    slots.SetCount(frameCount);
    int32_t k = held;
    for (; k < frameCount && !freeSlots.empty(); ++k) {
        slots[k] = freeSlots.back();
        freeSlots.pop_back();
    }
    if (k == frameCount) return;
    const int32_t base = softgl::ReserveVertexBuffers(frameCount - k);
    for (int32_t next = base; k < frameCount; ++k, ++next) slots[k] = next;
}

void RecordFrames(MeshObjectX& mesh) {
    AssignFrameSlots(mesh);
    // Sized per frame, so a frame longer than frame 0 cannot overrun it.
    std::vector<float> records;
    for (int32_t l = 0; l < mesh.frames.Count(); ++l) {
        const GrowArray<MeshVertex>& list = mesh.frames[l].renderVertices;
        const int32_t count = list.Count();
        records.resize(static_cast<size_t>(count) * kRecordFloats);
        bool coloured = false;
        float* out = records.data();
        for (int32_t i = 0; i < count; ++i, out += kRecordFloats) {
            const MeshVertex& v = list[i];
            const float values[kRecordFloats] = {v.position[0], v.position[1], v.position[2], v.normal[0],
                                                 v.normal[1],   v.normal[2],   v.u,           v.v,
                                                 v.red,         v.green,       v.blue,        1.0f};
            for (int32_t f = 0; f < kRecordFloats; ++f) out[f] = values[f];
            if (v.red != 1.0f || v.green != 1.0f || v.blue != 1.0f) coloured = true;
        }
        softgl::BeginVertexBuffer(mesh.frameBufferSlots[l]);
        softgl::SubmitPrimitive(softgl::kTriangles, count, records.data(), 1, 1, 1, coloured ? 1 : 0, 1);
        softgl::EndVertexBuffer();
    }
}

void ReleaseFrameSlots(int32_t count, const int32_t* slots) { freeSlots.insert(freeSlots.end(), slots, slots + count); }

int32_t SpriteColourKey() { return current ? current->spriteColorKey : kDefaultSpriteColourKey; }

// The picture is converted as a sprite would be and dropped: no texture name.
uint32_t ReadModelPicture(const RgbaImage& image) {
    SoftSurface surface;
    surface.UploadImageTexture(image, SpriteColourKey(), nullptr);
    FreeSoftSurface(surface);
    return 0;
}

}  // namespace

void InstallHandheldDrawBackend(OpenGLRainbows* renderer) {
    current = renderer;
    // Buffers returned before belong to an earlier front-end reset.
    freeSlots.clear();
    if (!renderer) {
        SetDrawBackend(nullptr);
        meshGpuHooks = MeshGpuHooks{};
        return;
    }
    SetDrawBackend(&backend);
    meshGpuHooks = MeshGpuHooks{};
    meshGpuHooks.uploadModelTexture = ReadModelPicture;
    meshGpuHooks.spriteColourKey = SpriteColourKey;
    meshGpuHooks.recordFrames = RecordFrames;
    meshGpuHooks.releaseFrameSlots = ReleaseFrameSlots;
}
