// DrawBackend: the seam between the 3D engine's object and debug drawing and
// the program's drawing API. The engine decides what to draw (frames, blend,
// culling, shape geometry); the backend issues the calls. Until a program
// installs its own, a backend that draws nothing stands in.
#pragma once

#include <cstdint>

#include "engine3d/matrix4.h"
#include "engine3d/vec3.h"

class MeshObjectX;
struct MeshVertex;

// One sub-mesh draw: count vertices of source (88-byte records), kept in the
// mesh's static buffer (uploaded once) or its stream buffer (refilled).
struct MeshDrawCall {
    MeshObjectX* mesh = nullptr;
    const MeshVertex* source = nullptr;
    int32_t count = 0;
    bool staticSource = false;
    // Texture names by sprite number for a model slot; null: the sprite table.
    const uint32_t* table = nullptr;
    int32_t tableCount = 0;
    Matrix4 world = IdentityMatrix();
    uint8_t lightMask = 0;
    uint8_t sphereMapping = 0;
    // The special light's texture-unit set-up (kEffectDot3 or kEffectCel of
    // draw_effects.h); 0 for the plain one.
    uint8_t effect = 0;
};

class DrawBackend {
public:
    virtual ~DrawBackend() = default;
    // The renderer's sprite binding (-1 switches a unit off).
    virtual void BindSprites(int32_t first, int32_t second, int32_t useTwin, const uint32_t* table) = 0;
    virtual void DrawMesh(const MeshDrawCall& call) = 0;
    // Whether the per-vertex effect values (dot3 light vector, cel
    // coordinates) reach the GPU; without, the draw does not compute them.
    virtual bool TakesEffectVertexValues() { return false; }
    // The cel outline: the call's vertices, already pushed out along their
    // normals, drawn black under the culling mode in force; then the sprite
    // textures and the lighting are as before.
    virtual void DrawCelOutline(const MeshDrawCall&) {}
    // A backend that keeps every frame recorded (meshGpuHooks.recordFrames)
    // draws one frame as recorded, under the entity's world matrix, instead
    // of the blended, culled and effect-driven DrawMesh.
    virtual bool DrawsRecordedFrames() const { return false; }
    virtual void DrawRecordedFrame(MeshObjectX&, int32_t, const Matrix4&) {}
    // Debug shapes; lightsOn: some light is switched on and must be paused.
    virtual void DrawAxes(const Matrix4& camera, Vec3 at, bool lightsOn) = 0;
    virtual void DrawPoint(Vec3 point, uint32_t colour, float size, bool lightsOn) = 0;
    virtual void DrawLine(Vec3 from, Vec3 to, uint32_t colour, float width, bool lightsOn) = 0;
    // triangleCount outline triangles, three corners each.
    virtual void DrawSphereOutline(const Vec3* corners, int32_t triangleCount, uint32_t colour, int16_t width,
                                   bool lightsOn) = 0;
    // 12 edges as 24 segment ends.
    virtual void DrawBoxOutline(const Vec3* ends, uint32_t colour, int16_t width, bool lightsOn) = 0;
    // The 2D renderer's camera-facing sprite and text at a 3D point; a
    // program whose renderer has no such drawing keeps these empty ones.
    virtual void DrawBillboard(int32_t /*sprite*/, Vec3 /*at*/, float /*scale*/) {}
    virtual void DrawText3D(int32_t /*font*/, const char* /*text*/, Vec3 /*at*/, float /*size*/) {}
};

// The installed backend (one that draws nothing until a program installs its own).
DrawBackend& GetDrawBackend();
// Installs a backend; null goes back to drawing nothing. Not owned.
void SetDrawBackend(DrawBackend* backend);
