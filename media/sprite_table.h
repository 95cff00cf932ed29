// The sprite table's record and sizes and the renderers' vertex records,
// shared by the desktop and handheld renderers (which are never linked
// together), so that both keep one layout.
#pragma once

#include <cstdint>

// One vertex of the text and billboard quad batch; the desktop hands it to
// OpenGL with a 20-byte stride (nothing fills it on the handheld).
struct QuadVertex {
    float x, y, z;
    float u, v;
};
static_assert(sizeof(QuadVertex) == 20, "QuadVertex keeps its 20-byte stride");

// One vertex of the polygon list; the desktop hands it to OpenGL as
// interleaved arrays with a 32-byte stride (position at 0, texture
// coordinate at 8, colour at 16).
struct PolyVertex {
    float x, y;
    float u, v;
    float red, green, blue, alpha;
};
static_assert(sizeof(PolyVertex) == 32, "PolyVertex keeps its 32-byte stride");

// A sprite slot. On the handheld the texture numbers are only cleared and the
// texture size equals the picture size.
struct SpriteRecord {
    uint32_t texture;
    uint32_t twinTexture;
    int16_t textureWidth, textureHeight;  // -1 when empty
    int16_t imageWidth, imageHeight;      // 0 when empty
    int16_t frameWidth, frameHeight;      // animation cell size; 0 = not set
};

constexpr int kSpriteSlots = 65536;
constexpr int kRenderTargets = 32;
constexpr int kPictureLayers = 8;
// The slot where offscreen drawing on the copy path keeps the screen corner.
constexpr int kScratchSpriteSlot = 0xFFDF;
