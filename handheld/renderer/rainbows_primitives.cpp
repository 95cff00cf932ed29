// The software renderer's primitives: polygons through the GL-like front
// end, points, lines and rectangles into the back buffer, the software blend
// of the alpha-mode command, pixel read-back and the colour-key probe.
#include <cmath>

#include "handheld/renderer/opengl_rainbows.h"
#include "handheld/soft_gl/soft_gl.h"
#include "handheld/renderer/soft_surface.h"
#include "handheld/display/handheld_video.h"

namespace {

// The polygon being built: {x, y, u, v, r, g, b, a} floats per vertex.
GrowArray<PolyVertex> polygon{128, 512};
constexpr int32_t kPolygonMinimumRoom = 8;

bool InsideDisplay(int32_t x, int32_t y) {
    return x >= 0 && y >= 0 && x < handheldVideo.screenWidth && y < handheldVideo.screenHeight;
}

uint16_t* DisplayPixel(int32_t x, int32_t y) {
    return handheldVideo.backBuffer + y * handheldVideo.screenWidth + x;
}

// The back-buffer pixel at display (x, y) as 0xBBGGRR; 0 outside.
uint32_t DisplayColor(int32_t x, int32_t y) {
    if (!InsideDisplay(x, y) || !handheldVideo.backBuffer) return 0;
    return Rgb565ToColor(*DisplayPixel(x, y));
}

}  // namespace

void OpenGLRainbows::BeginPolygon(int32_t sprite) {
    BindSprite(sprite);
    if (polygon.Capacity() <= kPolygonMinimumRoom) polygon.Reserve(kPolygonMinimumRoom);
    polygon.SetCount(0);
}

void OpenGLRainbows::AddPolygonVertex(int32_t x, int32_t y, float u, float v, int32_t color) {
    PolyVertex vertex{};
    vertex.x = static_cast<float>(x);
    vertex.y = static_cast<float>(y);
    const int32_t sprite = BoundSprite();
    if (sprite >= 0) {
        // v counts upward from the picture's bottom row, as on the desktop.
        const SpriteRecord& record = sprites[sprite];
        vertex.u = u / static_cast<float>(record.textureWidth);
        vertex.v = (static_cast<float>(record.imageHeight) - v) / static_cast<float>(record.textureHeight);
    }
    vertex.red = static_cast<float>(color & 0xFF) / 255.0f;
    vertex.green = static_cast<float>((color >> 8) & 0xFF) / 255.0f;
    vertex.blue = static_cast<float>((color >> 16) & 0xFF) / 255.0f;
    vertex.alpha = color == spriteColorKey ? 0.0f : drawingAlpha;
    polygon.Append(vertex);
}

void OpenGLRainbows::RenderPolygon() {
    if (polygon.Count() == 0) return;
    softgl::SubmitPrimitive(softgl::kTriangleFan, polygon.Count(), &polygon.Data()->x, 0, 0, BoundSprite() >= 0 ? 1 : 0,
                            1, 1);
}

void OpenGLRainbows::RenderPoint(float x, float y, int32_t color) {
    const int32_t px = handheldVideo.clipX + static_cast<int32_t>(x);
    const int32_t py = handheldVideo.clipY + static_cast<int32_t>(y);
    if (!InsideDisplay(px, py) || !handheldVideo.backBuffer) return;
    handheldVideo.pixelRoutine(DisplayPixel(px, py), ColorToRgb565(static_cast<uint32_t>(color)));
}

void OpenGLRainbows::RenderLine(float x1, float y1, float x2, float y2, int32_t color) {
    VideoDrawLine(&handheldVideo, static_cast<int32_t>(x1), static_cast<int32_t>(y1), static_cast<int32_t>(x2),
                  static_cast<int32_t>(y2), ColorToRgb565(static_cast<uint32_t>(color)));
}

void OpenGLRainbows::RenderFilledRect(float x, float y, float w, float h, int32_t color) {
    if (w < 0) {
        x = x + w + 1.0f;
        w = -w;
    }
    if (h < 0) {
        y = y + h + 1.0f;
        h = -h;
    }
    VideoFillRect(&handheldVideo, static_cast<int32_t>(x), static_cast<int32_t>(y), static_cast<int32_t>(w),
                  static_cast<int32_t>(h), ColorToRgb565(static_cast<uint32_t>(color)));
}

uint32_t OpenGLRainbows::ReadScreenPixel(int32_t x, int32_t y) {
    return DisplayColor(handheldVideo.clipX + x, handheldVideo.clipY + y);
}

uint32_t OpenGLRainbows::ProbeColorKey() {
    if (spriteColorKey == 0) return 0;
    const int32_t px = handheldVideo.clipX + 4;
    const int32_t py = handheldVideo.clipY + 4;
    const bool inside = InsideDisplay(px, py) && handheldVideo.backBuffer;
    uint16_t remembered = 0;
    if (inside) {
        remembered = *DisplayPixel(px, py);
        handheldVideo.pixelRoutine(DisplayPixel(px, py), ColorToRgb565(static_cast<uint32_t>(spriteColorKey)));
    }
    const uint32_t read = DisplayColor(px, py);
    // The pixel comes back exactly as it was, whatever the blend.
    if (inside) *DisplayPixel(px, py) = remembered;
    return (read & 0xFF) << 24 | ((read >> 8) & 0xFF) << 16 | ((read >> 16) & 0xFF) << 8;
}

void OpenGLRainbows::ApplyAlphaMode(float alpha) {
    int32_t level = 0;
    if (alpha != 0.0f) {
        // Levels beyond +-255 all blend alike; limiting the factor first keeps
        // large alphas from wrapping the 16-bit level into the other blend.
        level = static_cast<int32_t>(std::fmax(-1.0f, std::fmin(alpha, 1.0f)) * 255.0f);
        if (alpha > 0.0f && level < 1) level = 1;
        if (alpha < 0.0f && level > -1) level = -1;
    }
    SetBlendAlpha(handheldVideo, static_cast<int16_t>(level));
    drawingAlpha = alpha == 0.0f ? 1.0f : std::fmin(std::fabs(alpha), 1.0f);
}

void OpenGLRainbows::ClearColorBuffer() { ClearBackBuffer(&handheldVideo); }
