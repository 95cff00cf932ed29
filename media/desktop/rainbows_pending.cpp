// OpenGLRainbows methods whose full behaviour comes with the picture-layer,
// render-target and drawing work. Until then each does the least that keeps
// its callers' contract: nothing is bound, layers are empty, drawing goes to
// the screen.
#include <GL/gl.h>

#include <cstring>

#include "media/desktop/opengl_rainbows.h"

void OpenGLRainbows::BindSprite(int32_t sprite, int32_t second, int32_t useTwin, const uint32_t*) {
    boundSprite = sprite;
    secondBoundSprite = second;
    boundTwin = useTwin;
    glBindTexture(GL_TEXTURE_2D, 0);
}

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
