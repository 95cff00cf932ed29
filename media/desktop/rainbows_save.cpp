// Saving the screen and sprites as picture files, and the colour-key probe
// that finds how the frame buffer stores the sprite key (grabs use it too).
// The file formats themselves are media/picture_save.cpp.
#include <GL/gl.h>

#include <vector>

#include "media/desktop/opengl_rainbows.h"
#include "media/picture_save.h"

#ifndef GL_BGR
#define GL_BGR 0x80E0
#endif

namespace {

uint32_t ReadRgbAt(int32_t column, int32_t row) {
    uint8_t rgb[3] = {0, 0, 0};
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(column, row, 1, 1, GL_RGB, GL_UNSIGNED_BYTE, rgb);
    return rgb[0] | rgb[1] << 8 | static_cast<uint32_t>(rgb[2]) << 16;
}

}  // namespace

uint32_t OpenGLRainbows::ProbeColorKey() {
    if (spriteColorKey == 0) return 0;
    // Read the pixel where a point at view position (4, 4) lands: the view
    // is a rectangle of the drawing surface, y from its top.
    const int32_t column = viewX + 4;
    const int32_t row = DrawingSurfaceHeight() - 1 - (viewY + 4);
    const uint32_t old = ReadRgbAt(column, row);
    RenderPoint(4, 4, spriteColorKey);
    const uint32_t stored = ReadRgbAt(column, row);
    RenderPoint(4, 4, static_cast<int32_t>(old));
    return (stored & 0xFF) << 24 | ((stored >> 8) & 0xFF) << 16 | ((stored >> 16) & 0xFF) << 8;
}

uint8_t OpenGLRainbows::SaveImageFile(const char* file, const uint8_t* pixels, int32_t w, int32_t h,
                                      int32_t rowLength, int32_t rowCount, uint8_t topFirst) {
    const uint32_t key = ProbeColorKey();
    return SaveKeyedPicture(file, pixels, w, h, rowLength, rowCount, topFirst, key);
}

uint8_t OpenGLRainbows::SaveSpriteImage(int32_t sprite, const char* file) {
    if (!IsSpriteSlot(sprite)) return 0;
    const SpriteRecord& record = sprites[sprite];
    // An empty slot has nothing to read back; the file stays as it is.
    if (!record.texture || record.textureWidth <= 0 || record.textureHeight <= 0 || record.imageWidth <= 0 ||
        record.imageHeight <= 0)
        return 0;
    std::vector<uint8_t> pixels(static_cast<size_t>(record.textureWidth) * record.textureHeight * 3);
    GLint previous = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &previous);
    glBindTexture(GL_TEXTURE_2D, record.texture);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_BGR, GL_UNSIGNED_BYTE, pixels.data());
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(previous));
    return SaveImageFile(file, pixels.data(), record.imageWidth, record.imageHeight, record.textureWidth,
                         record.textureHeight, 0);
}

uint8_t OpenGLRainbows::SaveScreenImage(const char* file) {
    if (width <= 0 || height <= 0) return 0;
    // The window is saved, also while a screen draws through its framebuffer.
    WindowFramebufferScope windowFramebuffer(*this);
    std::vector<uint8_t> pixels(static_cast<size_t>(width) * height * 3);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_BGR, GL_UNSIGNED_BYTE, pixels.data());
    return SaveImageFile(file, pixels.data(), width, height, width, height, 0);
}
