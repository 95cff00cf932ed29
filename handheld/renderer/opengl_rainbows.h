// OpenGLRainbows: the handheld program's 2D renderer, in software. Same
// operations as the desktop renderer; pictures are SoftSurfaces, drawing goes
// into the display's back frame buffer, frames are shown by flipping the two
// frame buffers and paced on the time-of-day clock.
#pragma once

#include <cstdint>

#include "media/sprite_table.h"
#include "runtime/grow_array.h"

struct SoftSurface;
struct FontRecord;
struct RgbaImage;

// An offscreen screen: only the sprite slot that receives its picture.
struct RenderTarget {
    int32_t sprite;
};

constexpr int kFontRecords = 32;

class OpenGLRainbows {
public:
    OpenGLRainbows();
    virtual ~OpenGLRainbows();
    OpenGLRainbows(const OpenGLRainbows&) = delete;
    OpenGLRainbows& operator=(const OpenGLRainbows&) = delete;

    // Window, frame and pacing (rainbows_frame.cpp). CreateGameWindow answers
    // 0 when the display cannot be set up.
    uint8_t CreateGameWindow(uintptr_t instance, int32_t width, int32_t height, int32_t colorBits, int32_t fps,
                             int32_t samples, int32_t unusedFullScreen = 0);
    void SetFrameRate(int32_t fps);
    void StartFrameTimer();
    // The renderer's clock in ms: time of day since the start stamp.
    double NowMs() const;
    double SwapBuffersAndPace();
    uint8_t DispatchPendingMessages() { return 1; }
    uint8_t SetFullscreenMode();
    uint8_t SetWindowedMode();
    uint8_t HideWindow() { return 1; }
    uint8_t ChangeScreenMode(int32_t, int32_t, int32_t, int32_t) { return 1; }
    bool CloseGameWindow();
    void Setup2DView(int32_t x, int32_t y, int32_t width, int32_t height);
    void SetScreenSize(int32_t width, int32_t height);
    void SetSmoothing(uint8_t) {}
    void ApplySmoothingFilter() {}

    // Sprite table (rainbows_sprites.cpp).
    void SetSpriteColorKey(int32_t color);
    void FreeSprite(int32_t slot);
    void SetAnimFrameSize(int32_t sprite, int32_t frameWidth, int32_t frameHeight);
    void GetSpriteImageSize(int32_t slot, int32_t* width, int32_t* height) const;
    // Makes the sprite the GL-like front end's texture; negative: none.
    void BindSprite(int32_t sprite);
    uint8_t TestSpriteCollision(int32_t sprite1, int32_t sprite2, int32_t x1, int32_t y1, int32_t x2, int32_t y2);
    uint8_t TestAnimCollision(int32_t sprite1, int32_t frame1, int32_t x1, int32_t y1, int32_t sprite2,
                              int32_t frame2, int32_t x2, int32_t y2);

    // Sprite drawing (rainbows_sprites.cpp).
    void RenderSprite(int32_t sprite, float x, float y);
    void RenderSpriteStretched(int32_t sprite, float x, float y, float w, float h);
    void RenderSpriteRotoZoom(int32_t sprite, float x, float y, float angle, float zoom);
    void RenderAnimFrame(int32_t sprite, int32_t frame, float x, float y);
    void RenderAnimFrameStretched(int32_t sprite, int32_t frame, float x, float y, float w, float h);
    void RenderAnimFrameRotoZoom(int32_t sprite, int32_t frame, float x, float y, float angle, float zoom);
    void RenderBillboard(int32_t, float, float, float, float) {}
    void RenderText3D(int32_t, const char*, float, float, float, float) {}

    // Primitives, polygons, blending and read-back (rainbows_primitives.cpp).
    void BeginPolygon(int32_t sprite);
    void AddPolygonVertex(int32_t x, int32_t y, float u, float v, int32_t color);
    void RenderPolygon();
    void RenderPoint(float x, float y, int32_t color);
    void RenderLine(float x1, float y1, float x2, float y2, int32_t color);
    void RenderFilledRect(float x, float y, float w, float h, int32_t color);
    uint32_t ReadScreenPixel(int32_t x, int32_t y);
    uint32_t ProbeColorKey();
    // The alpha-mode command: the software blend level and the drawing alpha.
    void ApplyAlphaMode(float alpha);
    // Fills the back frame buffer with black.
    void ClearColorBuffer();

    // Layers and grabs (rainbows_layers.cpp).
    void RenderPictureLayer(int32_t layer);
    void GrabPictureLayer(int32_t layer);
    void FreePictureLayer(int32_t layer);
    uint8_t GrabScreenToSprite(int32_t sprite, int32_t x, int32_t y, int32_t width, int32_t height);

    // Pictures, fonts, offscreen screens and saving (the handheld picture files).
    uint8_t LoadSpriteFile(int32_t slot, const char* file, int32_t key, uint8_t makeNormalMap);
    uint8_t LoadPictureLayer(int32_t layer, const char* file);
    uint8_t LoadFontFile(int32_t font, const char* file);
    void LoadDefaultFont(int32_t font);
    int32_t RenderText(int32_t font, const char* text, float x, float y, float z);
    void GetFontCellSize(int32_t font, int32_t* cellWidth, int32_t* cellHeight) const;
    void CreateOffscreenScreen(int32_t target, int32_t sprite, int32_t width, int32_t height);
    void BeginOffscreenDrawing(uint32_t target);
    void EndOffscreenDrawing();
    uint8_t SaveSpriteImage(int32_t sprite, const char* file);
    uint8_t SaveScreenImage(const char* file);

    // Fields, in the renderer's order. The surface and font tables are
    // allocated once by the constructor and live as long as the object.
    GrowArray<QuadVertex> quadBatch{128, 512};
    SpriteRecord* sprites = nullptr;
    float drawingAlpha = 0.0f;
    RenderTarget renderTargets[kRenderTargets] = {};
    int32_t currentTarget = -1;
    SoftSurface* spriteSurfaces = nullptr;  // kSpriteSlots
    SoftSurface* layers = nullptr;          // kPictureLayers
    FontRecord* fonts = nullptr;            // kFontRecords
    int32_t width = 0;
    int32_t height = 0;
    int32_t colorBits = 0;
    uint8_t fullScreen = 0;
    int32_t samples = 0;
    int32_t viewX = 0, viewY = 0, viewWidth = 0, viewHeight = 0;
    int32_t spriteColorKey = 0x8000FF;
    int32_t fontColorKey = 0;
    uint8_t displayReady = 0;
    double nextFrameTime = 0.0;
    double msPerFrame = 0.0;
    long startSeconds = 0;  // the clock's origin; 0 counts from the epoch
    long startMicroseconds = 0;
};

// Render targets: the handheld has no framebuffer objects.
inline uint8_t CreateRenderTarget(RenderTarget&, int32_t, int32_t) { return 0; }
inline void DestroyRenderTarget(RenderTarget&) {}
inline void LoadFramebufferEntryPoints() {}

// The sprite the GL-like front end textures polygons with; negative: none.
int32_t BoundSprite();
