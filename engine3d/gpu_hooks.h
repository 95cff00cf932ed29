// Where the GL-free mesh and slot code meets the drawing back-end: the
// back-end installs these hooks to delete the GPU objects whose names the
// records keep and to upload model textures. Without hooks names are only
// forgotten and model pictures are read but give no texture.
#pragma once

#include <cstdint>

#include "engine3d/matrix4.h"
#include "engine3d/vec3.h"

struct RgbaImage;
class MeshObjectX;

struct MeshGpuHooks {
    // Deletes a sub-mesh's vertex buffers (0 = none) and its cel ramp texture.
    void (*releaseMeshObjects)(uint32_t staticBuffer, uint32_t streamBuffer, uint32_t celTexture) = nullptr;
    // Deletes count textures that an object slot owns.
    void (*releaseTextures)(int32_t count, const uint32_t* names) = nullptr;
    // Turns a whole picture into a texture; returns its name, 0 for none.
    uint32_t (*uploadModelTexture)(const RgbaImage& image) = nullptr;
    // The 2D renderer's sprite colour key, with which model pictures are read.
    int32_t (*spriteColourKey)() = nullptr;
    // Makes a clamped, linearly filtered RGBA texture of width x height texels
    // (a cel ramp) and leaves it bound; returns its name, 0 for none.
    uint32_t (*uploadCelTexture)(int32_t width, int32_t height, const uint8_t* rgba) = nullptr;
    // Where the drawing keeps each frame recorded: records every frame's
    // render list after an expansion (into mesh.frameBufferSlots), and takes
    // back the places of a sub-mesh that is released.
    void (*recordFrames)(MeshObjectX& mesh) = nullptr;
    void (*releaseFrameSlots)(int32_t count, const int32_t* slots) = nullptr;
};

// The sprite colour key of a renderer that was just built.
constexpr int32_t kDefaultSpriteColourKey = 0x8000FF;

extern MeshGpuHooks meshGpuHooks;

// The stencil shadow pass as the drawing back-end runs it: begin stops colour
// and depth writes and starts the stencil test; end darkens every stencilled
// pixel half-way to black and restores the 3D state (the engine then applies
// its culling mode again). Without hooks the pass is only a flag.
struct ShadowPassHooks {
    void (*begin)() = nullptr;
    void (*end)() = nullptr;
    // Draws the volume of a sub-mesh's first frame under the world matrix,
    // with the light in the sub-mesh's space.
    void (*drawVolume)(MeshObjectX& mesh, int32_t firstFrame, const Matrix4& world, Vec3 light) = nullptr;
};

extern ShadowPassHooks shadowPassHooks;
