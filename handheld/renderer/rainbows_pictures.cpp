// The software renderer's picture files, fonts, offscreen screens and
// saving: the renderer-side steps around the software pictures and fonts.
#include <cstdio>
#include <vector>

#include "handheld/renderer/font_record.h"
#include "handheld/renderer/opengl_rainbows.h"
#include "handheld/renderer/soft_surface.h"
#include "handheld/display/handheld_video.h"
#include "media/default_font.h"
#include "media/picture_save.h"
#include "media/rgba_image.h"

namespace {


int32_t PowerOfTwoAround(int32_t size) {
    int32_t power = 2;
    // Bounded so that a huge size cannot overflow; such a picture is refused when built.
    while (power < size && power < (1 << 30)) power *= 2;
    return power;
}

// The surface's pixels as B, G, R bytes, rows packed top first.
std::vector<uint8_t> SurfaceBgr(const SoftSurface& surface) {
    std::vector<uint8_t> bytes(static_cast<size_t>(surface.width) * static_cast<size_t>(surface.height) * 3, 0);
    if (!surface.pixels) return bytes;
    for (int32_t i = 0; i < surface.width * surface.height; ++i) {
        const uint32_t color = Rgb565ToColor(surface.pixels[i]);
        bytes[i * 3 + 0] = static_cast<uint8_t>(color >> 16);
        bytes[i * 3 + 1] = static_cast<uint8_t>(color >> 8);
        bytes[i * 3 + 2] = static_cast<uint8_t>(color);
    }
    return bytes;
}

}  // namespace

uint8_t OpenGLRainbows::LoadSpriteFile(int32_t slot, const char* file, int32_t key, uint8_t) {
    FreeSprite(slot);
    RgbaImage image;
    if (!ReadPictureFile(image, file, key)) return 0;
    spriteSurfaces[slot].UploadImageTexture(image, key, nullptr);
    // Without upper memory the surface stays empty: the load failed, the slot stays free.
    if (spriteSurfaces[slot].pixels == nullptr) return 0;
    SpriteRecord& record = sprites[slot];
    record.imageWidth = record.textureWidth = static_cast<int16_t>(image.width);
    record.imageHeight = record.textureHeight = static_cast<int16_t>(image.height);
    return 1;
}

uint8_t OpenGLRainbows::LoadPictureLayer(int32_t layer, const char* file) {
    RgbaImage image;
    if (!ReadPictureFile(image, file, -1)) return 0;
    layers[layer].UploadImageTexture(image, -1, nullptr);
    return layers[layer].pixels != nullptr ? 1 : 0;
}

uint8_t OpenGLRainbows::LoadFontFile(int32_t font, const char* file) {
    return fonts[font].LoadFontGlyphs(file, fontColorKey);
}

void OpenGLRainbows::LoadDefaultFont(int32_t font) {
    RgbaImage image;
    BuildDefaultFontImage(image);
    fonts[font].BuildFontFromImage(image);
}

int32_t OpenGLRainbows::RenderText(int32_t font, const char* text, float x, float y, float) {
    fonts[font].PrintFontText(text, static_cast<int32_t>(x), static_cast<int32_t>(y));
    return 0;
}

void OpenGLRainbows::GetFontCellSize(int32_t font, int32_t* cellWidth, int32_t* cellHeight) const {
    *cellWidth = fonts[font].cellWidth;
    *cellHeight = fonts[font].cellHeight;
}

void OpenGLRainbows::CreateOffscreenScreen(int32_t target, int32_t sprite, int32_t w, int32_t h) {
    if (static_cast<uint32_t>(target) >= kRenderTargets) return;
    const int32_t pw = PowerOfTwoAround(w);
    const int32_t ph = PowerOfTwoAround(h);
    FreeSprite(sprite);
    // All bytes 0: every pixel transparent, so the surface is all key colour.
    RgbaImage image;
    if (SizeRgbaImage(image, pw, ph)) spriteSurfaces[sprite].UploadImageTexture(image, spriteColorKey, nullptr);
    renderTargets[target].sprite = sprite;
    SpriteRecord& record = sprites[sprite];
    record.imageWidth = static_cast<int16_t>(w);
    record.imageHeight = static_cast<int16_t>(h);
    record.textureWidth = static_cast<int16_t>(pw);
    record.textureHeight = static_cast<int16_t>(ph);
}

void OpenGLRainbows::BeginOffscreenDrawing(uint32_t target) {
    if (target >= kRenderTargets) return;
    if (currentTarget >= 0) EndOffscreenDrawing();
    currentTarget = static_cast<int32_t>(target);
    const int32_t sprite = renderTargets[target].sprite;
    const int32_t w = sprites[sprite].imageWidth;
    const int32_t h = sprites[sprite].imageHeight;
    Setup2DView(0, 0, w, h);
    GrabScreenToSprite(kScratchSpriteSlot, 0, 0, w, h);
    RenderFilledRect(0, 0, static_cast<float>(w), static_cast<float>(h), spriteColorKey);
    RenderSprite(sprite, 0, 0);
}

void OpenGLRainbows::EndOffscreenDrawing() {
    if (currentTarget >= 0) {
        const int32_t sprite = renderTargets[currentTarget].sprite;
        GrabScreenToSprite(sprite, 0, 0, sprites[sprite].imageWidth, sprites[sprite].imageHeight);
        RenderFilledRect(0, 0, sprites[sprite].textureWidth, sprites[sprite].textureHeight, 0);
        RenderSprite(kScratchSpriteSlot, 0, 0);
    }
    Setup2DView(0, 0, 0, 0);
    currentTarget = -1;
}

uint8_t OpenGLRainbows::SaveSpriteImage(int32_t sprite, const char* file) {
    const SoftSurface& surface = spriteSurfaces[sprite];
    const SpriteRecord& record = sprites[sprite];
    // The writer reads the record's size from a buffer of the surface's size:
    // a record larger than its surface (or empty) has nothing to save.
    if (record.imageWidth <= 0 || record.imageHeight <= 0 || record.imageWidth > surface.width ||
        record.imageHeight > surface.height)
        return 0;
    const std::vector<uint8_t> bytes = SurfaceBgr(surface);
    return SaveKeyedPicture(file, bytes.data(), record.imageWidth, record.imageHeight, surface.width, surface.height,
                            1, ProbeColorKey());
}

uint8_t OpenGLRainbows::SaveScreenImage(const char* file) {
    // The whole display is saved; its size, not the drawing size, bounds the copy.
    SoftSurface screen;
    screen.GrabScreenRect(0, 0, handheldVideo.screenWidth, handheldVideo.screenHeight,
                          static_cast<uint32_t>(spriteColorKey));
    if (!screen.pixels) return 0;
    const std::vector<uint8_t> bytes = SurfaceBgr(screen);
    return SaveKeyedPicture(file, bytes.data(), screen.width, screen.height, screen.width, screen.height, 1,
                            ProbeColorKey());
}
