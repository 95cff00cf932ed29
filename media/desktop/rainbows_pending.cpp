// OpenGLRainbows methods whose full behaviour comes with the picture-layer
// and render-target work. Until then each does the least that keeps its callers'
// contract: layers are empty, drawing goes to the screen.
#include <GL/gl.h>

#include <cstring>

#include "media/desktop/opengl_rainbows.h"

void OpenGLRainbows::RenderPictureLayer(int32_t) {}

void OpenGLRainbows::FreePictureLayer(int32_t layer) {
    PictureLayer& picture = layers[layer];
    if (glReady == 1) {
        for (int32_t tile = 0; tile < picture.columns * 8; ++tile)
            if (picture.textures[tile]) glDeleteTextures(1, &picture.textures[tile]);
    }
    std::memset(&picture, 0, sizeof picture);
}

void OpenGLRainbows::BeginOffscreenDrawing(uint32_t) {}

void OpenGLRainbows::EndOffscreenDrawing() { currentTarget = -1; }

void LoadFramebufferEntryPoints() {}

uint8_t CreateRenderTarget(RenderTarget&, int32_t, int32_t) { return 0; }

void DestroyRenderTarget(RenderTarget& target) { std::memset(&target, 0, sizeof target); }
