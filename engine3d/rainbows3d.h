// Rainbows3D: the single 3D engine object. Start-up creates it with the 2D
// renderer and never frees it; the frame step ends its shadow pass and
// deselects its shader once a frame.
#pragma once

#include <cstdint>

class OpenGLRainbows;

class Rainbows3D {
public:
    explicit Rainbows3D(OpenGLRainbows* renderer);

    // Switching the pass off ends the stencil-shadow pass; same state: nothing.
    void SetShadowPass(bool on);
    // Slots below 255 make that shader current; anything else selects none.
    void UseShader(uint32_t slot);

    OpenGLRainbows* renderer;
    bool shadowPass = false;
    int32_t currentShader = -1;
};

// Makes the 3D texture selection use the mip-mapped twin textures.
void SetTextureMipmap(double flag);
extern int32_t textureMipmap;
