// The software renderer's picture layers and screen grabs: layer 0 is the
// background every frame starts from; grabs copy the back buffer into a
// layer or a sprite slot.
#include "handheld/renderer/opengl_rainbows.h"
#include "handheld/renderer/soft_surface.h"
#include "handheld/display/handheld_video.h"

void OpenGLRainbows::RenderPictureLayer(int32_t layer) {
    const SoftSurface& surface = layers[layer];
    surface.DrawSurfaceClipped(0, 0, 0, 0, surface.width, surface.height);
}

void OpenGLRainbows::GrabPictureLayer(int32_t layer) {
    layers[layer].GrabScreenRect(0, 0, handheldVideo.screenWidth, handheldVideo.screenHeight,
                                 static_cast<uint32_t>(spriteColorKey));
}

void OpenGLRainbows::FreePictureLayer(int32_t layer) { FreeSoftSurface(layers[layer]); }

uint8_t OpenGLRainbows::GrabScreenToSprite(int32_t sprite, int32_t x, int32_t y, int32_t w, int32_t h) {
    spriteSurfaces[sprite].GrabScreenRect(x, y, x + w, y + h, static_cast<uint32_t>(spriteColorKey));
    // The record keeps the size as asked, even a negative one.
    SpriteRecord& record = sprites[sprite];
    record.textureWidth = record.imageWidth = static_cast<int16_t>(w);
    record.textureHeight = record.imageHeight = static_cast<int16_t>(h);
    return 1;
}
