// Pixel-exact collision tests over alpha masks read back from the sprite
// textures, and reading one pixel of the screen or the current render target.
// Masks are texture-sized; a mask texel outside the texture counts as
// transparent, so frames beyond the last cell read nothing outside the mask.
#include <GL/gl.h>

#include <algorithm>
#include <cstdint>
#include <new>

#include "media/desktop/opengl_rainbows.h"

bool OpenGLRainbows::EnsureAlphaMask(int32_t s) {
    if (!IsSpriteSlot(s)) return false;
    const SpriteRecord& r = sprites[s];
    if (r.texture == 0 || r.textureWidth <= 0 || r.textureHeight <= 0) return false;
    if (alphaMasks[s] != nullptr) return true;
    uint8_t* mask = new (std::nothrow) uint8_t[static_cast<size_t>(r.textureWidth) * r.textureHeight];
    if (mask == nullptr) return false;
    glBindTexture(GL_TEXTURE_2D, r.texture);
    // Rows of texture-width bytes, one directly after the other.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_ALPHA, GL_UNSIGNED_BYTE, mask);
    alphaMasks[s] = mask;
    return true;
}

// Two boxes that meet (touching edges do not) go on to the mask test over
// their overlap. Sums are formed in 64 bits: positions come from programs.
uint8_t OpenGLRainbows::TestBoxes(int32_t s1, int32_t x1, int32_t y1, int32_t w1, int32_t h1, int32_t ox1,
                                  int32_t oy1, int32_t s2, int32_t x2, int32_t y2, int32_t w2, int32_t h2,
                                  int32_t ox2, int32_t oy2) {
    const int64_t right = std::min(int64_t{x1} + w1, int64_t{x2} + w2);
    const int64_t left = std::max(x1, x2);
    if (right < left) return 0;
    const int64_t bottom = std::min(int64_t{y1} + h1, int64_t{y2} + h2);
    const int64_t top = std::max(y1, y2);
    if (bottom < top) return 0;
    return TestMaskOverlap(s1, ox1, oy1, s2, ox2, oy2, static_cast<int32_t>(left), static_cast<int32_t>(top),
                           static_cast<int32_t>(std::min<int64_t>(right, INT32_MAX)),
                           static_cast<int32_t>(std::min<int64_t>(bottom, INT32_MAX)));
}

uint8_t OpenGLRainbows::TestSpriteCollision(int32_t s1, int32_t s2, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    if (!IsSpriteSlot(s1) || !IsSpriteSlot(s2)) return 0;
    const SpriteRecord& a = sprites[s1];
    const SpriteRecord& b = sprites[s2];
    return TestBoxes(s1, x1, y1, a.imageWidth, a.imageHeight, x1, y1, s2, x2, y2, b.imageWidth, b.imageHeight, x2, y2);
}

namespace {

// The box of a sprite (its cell when animated) and where its picture's
// top-left corner then lies. False when a frame width leaves no whole cell.
struct CollisionBox {
    int32_t x, y, w, h;
    int32_t originX, originY;
};

bool FindCollisionBox(const SpriteRecord& r, int32_t frame, int32_t x, int32_t y, CollisionBox* box) {
    if (r.frameWidth == 0) {
        *box = {x, y, r.imageWidth, r.imageHeight, x, y};
        return true;
    }
    const int32_t perRow = r.imageWidth / r.frameWidth;
    if (perRow <= 0) return false;
    // Frames are used as given; one so far off that its origin leaves the
    // integer range has no texels under the box either.
    const int64_t originX = int64_t{x} - int64_t{r.frameWidth} * (frame % perRow);
    const int64_t originY = int64_t{y} - int64_t{r.frameHeight} * (frame / perRow);
    if (originX < -(int64_t{1} << 30) || originX > (int64_t{1} << 30) || originY < -(int64_t{1} << 30) ||
        originY > (int64_t{1} << 30))
        return false;
    *box = {x, y, r.frameWidth, r.frameHeight, static_cast<int32_t>(originX), static_cast<int32_t>(originY)};
    return true;
}

}  // namespace

uint8_t OpenGLRainbows::TestAnimCollision(int32_t s1, int32_t f1, int32_t x1, int32_t y1, int32_t s2, int32_t f2,
                                          int32_t x2, int32_t y2) {
    if (!IsSpriteSlot(s1) || !IsSpriteSlot(s2)) return 0;
    CollisionBox a{}, b{};
    if (!FindCollisionBox(sprites[s1], f1, x1, y1, &a) || !FindCollisionBox(sprites[s2], f2, x2, y2, &b)) return 0;
    return TestBoxes(s1, a.x, a.y, a.w, a.h, a.originX, a.originY, s2, b.x, b.y, b.w, b.h, b.originX, b.originY);
}

uint8_t OpenGLRainbows::TestMaskOverlap(int32_t s1, int32_t x1, int32_t y1, int32_t s2, int32_t x2, int32_t y2,
                                        int32_t left, int32_t top, int32_t right, int32_t bottom) {
    // An empty slot has no mask and collides with nothing.
    if (!EnsureAlphaMask(s1) || !EnsureAlphaMask(s2)) return 0;
    const SpriteRecord& a = sprites[s1];
    const SpriteRecord& b = sprites[s2];
    const uint8_t* maskA = alphaMasks[s1];
    const uint8_t* maskB = alphaMasks[s2];
    const auto opaque = [](const SpriteRecord& r, const uint8_t* mask, int32_t column, int32_t row) {
        if (column < 0 || column >= r.textureWidth || row < 0 || row >= r.textureHeight) return false;
        return mask[static_cast<size_t>(row) * r.textureWidth + column] != 0;
    };
    // Four interleaved passes find a hit early in large overlaps.
    static const int32_t passes[4][2] = {{0, 0}, {0, 1}, {1, 0}, {1, 1}};
    const auto opaqueAt = [&](const SpriteRecord& r, const uint8_t* mask, int64_t column, int64_t row) {
        return column >= 0 && row >= 0 && column < r.textureWidth && row < r.textureHeight &&
               opaque(r, mask, static_cast<int32_t>(column), static_cast<int32_t>(row));
    };
    for (const auto& pass : passes) {
        for (int64_t py = int64_t{top} + pass[0]; py < bottom; py += 2) {
            const int64_t rowA = a.imageHeight - 1 - (py - y1);
            const int64_t rowB = b.imageHeight - 1 - (py - y2);
            for (int64_t px = int64_t{left} + pass[1]; px < right; px += 2)
                if (opaqueAt(a, maskA, px - x1, rowA) && opaqueAt(b, maskB, px - x2, rowB)) return 1;
        }
    }
    return 0;
}

uint32_t OpenGLRainbows::ReadScreenPixel(int32_t x, int32_t y) {
    uint8_t rgb[3] = {0, 0, 0};
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(x, DrawingSurfaceHeight() - 1 - y, 1, 1, GL_RGB, GL_UNSIGNED_BYTE, rgb);
    return rgb[0] | (rgb[1] << 8) | (rgb[2] << 16);
}
