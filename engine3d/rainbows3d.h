// Rainbows3D: the single 3D engine object. Start-up creates it with the 2D
// renderer and never frees it; the frame step ends its shadow pass and
// deselects its shader once a frame.
#pragma once

#include <cstdint>
#include <vector>

#include "engine3d/object_slot.h"

class OpenGLRainbows;

class Rainbows3D {
public:
    explicit Rainbows3D(OpenGLRainbows* renderer);

    // Switching the pass off ends the stencil-shadow pass; same state: nothing.
    void SetShadowPass(bool on);
    // Slots below 255 make that shader current; anything else selects none.
    void UseShader(uint32_t slot);

    // Objects built by code (built_object.cpp). The slot must be 0..4095;
    // other numbers are ignored.
    void NewObject(int32_t slot, int32_t primitiveType);
    void BeginPrimitive(int32_t primitiveType);
    void AddObjectVertex(float x, float y, float z, float u, float v, uint32_t colour);
    void FinishObject();

    // Object files (object_loading.cpp): 1 when the slot holds an object
    // afterwards, else 0. SaveObject writes the first sub-mesh; 1 when the
    // file was written, 0 otherwise (a slot without sub-mesh writes nothing).
    int32_t LoadObject(const char* file, int32_t slot);
    int32_t SaveObject(const char* file, int32_t slot);

    // The slot of that number, or null outside 0..4095.
    ObjectSlot* Slot(int32_t slot);

    OpenGLRainbows* renderer;
    bool shadowPass = false;
    int32_t currentShader = -1;
    std::vector<ObjectSlot> objectSlots;
    // How objects built by code get normals: 0 none, 1 per run position,
    // 2 smoothed by position.
    int32_t smoothingMode = 2;
};

// Makes the 3D texture selection use the mip-mapped twin textures.
void SetTextureMipmap(double flag);
extern int32_t textureMipmap;
