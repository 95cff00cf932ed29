// OpenGLRainbows construction and destruction, and the sprite table.
#include "media/desktop/opengl_rainbows.h"

#include <GL/gl.h>

#include <cstring>

OpenGLRainbows::OpenGLRainbows() {
    std::memset(renderTargets, 0, sizeof renderTargets);
    spriteColorKey = 0x8000FF;
    fontColorKey = 0;
    sprites = new SpriteRecord[kSpriteSlots];
    // The sprites and the alphaMasks must be zeroed before the FreeSprite loop, because FreeSprite
    // runs delete[] on each slot's mask; on null that does nothing.
    std::memset(sprites, 0, sizeof(SpriteRecord) * kSpriteSlots);
    glContext = 0;
    glReady = 0;
    std::memset(layers, 0, sizeof layers);
    std::memset(alphaMasks, 0, sizeof alphaMasks);
    StartFrameTimer();
    // Frame pacing counts from construction.
    nextFrameTime = NowMs();
    smoothing = 1;
    window = 0;
    // Leaves every slot with texture sizes -1 and image sizes 0.
    for (int32_t slot = 0; slot < kSpriteSlots; ++slot) FreeSprite(slot);
    for (int32_t layer = 0; layer < kPictureLayers; ++layer) FreePictureLayer(layer);
    drawingAlpha = 0.0f;
    currentTarget = -1;
}

OpenGLRainbows::~OpenGLRainbows() {
    // Offscreen drawing ends before its render targets are destroyed.
    EndOffscreenDrawing();
    for (RenderTarget& target : renderTargets) DestroyRenderTarget(target);
    CloseGameWindow();
    if (glContext) platform::Windows().DeleteGlContext(glContext);
    glContext = 0;
    delete[] sprites;
    sprites = nullptr;
    quadBatch.Clear();
}

void OpenGLRainbows::FreeSprite(int32_t slot) {
    SpriteRecord& record = sprites[slot];
    // GL names are deleted and cleared only when glReady is 1. Without GL, the names stay and only
    // the sizes and the mask are reset.
    if (glReady == 1) {
        if (record.texture) glDeleteTextures(1, &record.texture);
        if (record.twinTexture) glDeleteTextures(1, &record.twinTexture);
        record.texture = 0;
        record.twinTexture = 0;
    }
    record.textureWidth = -1;
    record.textureHeight = -1;
    record.imageWidth = 0;
    record.imageHeight = 0;
    delete[] alphaMasks[slot];
    alphaMasks[slot] = nullptr;
}

void OpenGLRainbows::FreeAllSprites() {
    for (int32_t slot = 0; slot < kSpriteSlots; ++slot) FreeSprite(slot);
    for (int32_t layer = 0; layer < kPictureLayers; ++layer) FreePictureLayer(layer);
}

void OpenGLRainbows::GetSpriteImageSize(int32_t slot, int32_t* width, int32_t* height) const {
    *width = sprites[slot].imageWidth;
    *height = sprites[slot].imageHeight;
}

void OpenGLRainbows::GetFontCellSize(int32_t font, int32_t* cellWidth, int32_t* cellHeight) const {
    // Cells are always a sixteenth of the width. Sheets taller than wide hold 16 rows, the rest 8:
    // 256×256 gives 16×32 cells, and 256×512 also gives 16×32.
    const SpriteRecord& record = sprites[kFontSlotBase + font];
    *cellWidth = record.imageWidth / 16;
    // Fonts hold 16 glyph columns and 16 or 8 glyph rows.
    *cellHeight = record.imageWidth < record.imageHeight ? record.imageHeight / 16 : record.imageHeight / 8;
}

// One key serves both sprites and fonts.
void OpenGLRainbows::SetSpriteColorKey(int32_t color) {
    spriteColorKey = color;
    fontColorKey = color;
}
