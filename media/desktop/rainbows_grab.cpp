// Screen grabs into sprites: a rectangle of the drawing surface becomes a
// sprite's picture. Without alpha bits in the frame buffer, pixels of the
// sprite colour key (as the frame buffer stores it) become transparent.
#include <GL/gl.h>

#include "media/desktop/opengl_rainbows.h"
#include "media/rgba_image.h"

#ifndef GL_BGRA
#define GL_BGRA 0x80E1
#endif

namespace {

// The window's alpha bit count, read on first need and again while 0. Each
// screen's framebuffer keeps its own in its render target.
GLint windowAlphaBits = 0;

// Grows as needed; released at program end.
RgbaImage grabScratch;

// The alpha bit count of the bound surface, kept in `bits`.
GLint SurfaceAlphaBits(GLint& bits) {
    if (bits == 0) glGetIntegerv(GL_ALPHA_BITS, &bits);
    return bits;
}

// The first of 32, 64, 128, ... that is at least n.
int32_t GrabTextureSize(int32_t n) {
    int32_t size = 32;
    while (size < n) size *= 2;
    return size;
}

}  // namespace

uint8_t OpenGLRainbows::GrabScreenToSprite(int32_t sprite, int32_t x, int32_t y, int32_t w, int32_t h) {
    if (!IsSpriteSlot(sprite)) return 0;
    // Sizes are kept in 16-bit fields and textures cannot outgrow the GL's
    // limit; larger grabs are refused rather than looping or wrapping.
    GLint maxSize = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
    if (w > maxSize || h > maxSize || w > kMaxPictureSide || h > kMaxPictureSide) return 0;
    const int32_t tw = GrabTextureSize(w);
    const int32_t th = GrabTextureSize(h);
    SpriteRecord& record = sprites[sprite];

    if (record.texture && record.textureWidth == tw && record.textureHeight == th) {
        glBindTexture(GL_TEXTURE_2D, record.texture);
    } else {
        if (record.texture) glDeleteTextures(1, &record.texture);
        if (record.twinTexture) glDeleteTextures(1, &record.twinTexture);
        record.twinTexture = 0;
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
        glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
        glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
        glGenTextures(1, &record.texture);
        glBindTexture(GL_TEXTURE_2D, record.texture);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, tw, th, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    }

    const int32_t windowRow = DrawingSurfaceHeight() - y - h;
    RenderTarget* screen = FramebufferTarget();
    if (SurfaceAlphaBits(screen ? screen->alphaBits : windowAlphaBits) > 0) {
        glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, x, windowRow, w, h);
    } else if (SizeRgbaImage(grabScratch, tw, th)) {
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(x, windowRow, tw, th, GL_BGRA, GL_UNSIGNED_BYTE, grabScratch.pixels);
        const uint32_t key = ProbeColorKey();
        const uint8_t keyRed = static_cast<uint8_t>(key >> 24);
        const uint8_t keyGreen = static_cast<uint8_t>(key >> 16);
        const uint8_t keyBlue = static_cast<uint8_t>(key >> 8);
        uint8_t* pixel = grabScratch.pixels;
        for (int64_t i = 0; i < int64_t{tw} * th; ++i, pixel += 4)
            if (pixel[2] == keyRed && pixel[1] == keyGreen && pixel[0] == keyBlue) pixel[3] = 0;
        glBindTexture(GL_TEXTURE_2D, record.texture);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, tw, th, 0, GL_BGRA, GL_UNSIGNED_BYTE, grabScratch.pixels);
    }
    record.textureWidth = static_cast<int16_t>(tw);
    record.textureHeight = static_cast<int16_t>(th);
    record.imageWidth = static_cast<int16_t>(w);
    record.imageHeight = static_cast<int16_t>(h);
    return 1;
}
