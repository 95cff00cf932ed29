// OpenGLRainbows: the desktop program's 2D renderer and window object. It owns
// the window and GL context, frame pacing, the 65536-slot sprite table, the
// render targets, picture layers and colour keys. This header declares the
// whole class; its methods are spread over the rainbows_*.cpp files by topic.
#pragma once

#include <cstdint>

#include "platform/window_system.h"
#include "media/sprite_table.h"
#include "runtime/grow_array.h"

// One corner of a textured quad: position in pixels, texture coordinate.
struct QuadCorner {
    float x, y;
    float u, v;
};

struct PictureLayer {
    uint32_t textures[64];
    int32_t textureWidths[64];
    int32_t textureHeights[64];
    int32_t tileWidths[64];
    int32_t tileHeights[64];
    int32_t columns;  // 0 = empty
    int32_t rows;
};

struct RenderTarget {
    uint32_t framebuffer;
    uint32_t depthRenderbuffer;
    int32_t width, height;  // both 0 unless the framebuffer was created
    int32_t sprite;
    // The framebuffer's alpha bit count for grabs, read on first need; 0 = not yet.
    int32_t alphaBits;
};

constexpr int kFontSlotBase = 0xFFE0;
// Quads drawn between two hand-overs of the queued drawing to the driver.
constexpr int32_t kQuadsPerFlush = 1024;

class OpenGLRainbows {
public:
    OpenGLRainbows();
    virtual ~OpenGLRainbows();
    OpenGLRainbows(const OpenGLRainbows&) = delete;
    OpenGLRainbows& operator=(const OpenGLRainbows&) = delete;

    // Sprite table.
    void FreeSprite(int32_t slot);
    void FreeAllSprites();
    void GetSpriteImageSize(int32_t slot, int32_t* width, int32_t* height) const;
    void GetFontCellSize(int32_t font, int32_t* cellWidth, int32_t* cellHeight) const;
    void SetSpriteColorKey(int32_t color);
    void SetSmoothing(uint8_t on) { smoothing = on; }

    // Window, GL context and frame presentation.
    void StartFrameTimer();
    double NowMs() const;
    void SetFrameRate(int32_t fps);
    uint8_t CreateGameWindow(uintptr_t instance, int32_t width, int32_t height, int32_t colorBits, int32_t fps,
                             int32_t samples, int32_t unusedFullScreen = 0);
    int32_t ChooseMultisampleFormat(int32_t samples);
    int32_t HasGlExtension(const char* name);
    uint8_t SetFullscreenMode();
    uint8_t SetWindowedMode();
    uint8_t ChangeScreenMode(int32_t width, int32_t height, int32_t colorBits, int32_t fullScreenWanted);
    uint8_t HideWindow();
    bool CloseGameWindow();
    uint8_t DispatchPendingMessages();
    double SwapBuffersAndPace();
    void Setup2DView(int32_t x, int32_t y, int32_t width, int32_t height);
    void SetScreenSize(int32_t width, int32_t height);
    void ClearColorBuffer();
    void SaveWindowPlacements();
    void RestoreWindowPlacements();
    void SettleWindowPlacements();

    // Pictures into sprite slots (rainbows_textures.cpp).
    uint8_t LoadSpriteFile(int32_t slot, const char* file, int32_t key, uint8_t makeNormalMap);

    // Sprite and primitive drawing (rainbows_drawing.cpp). Slot numbers outside
    // the table draw nothing.
    void BindSprite(int32_t sprite, int32_t secondSprite, int32_t useTwin, const uint32_t* table);
    void ApplySmoothingFilter();
    void RenderQuad(const QuadCorner corners[4]);
    // Counts drawn quads and flushes the GL after every kQuadsPerFlush of them.
    void CountQuadsDrawn(int32_t quads);
    void RenderSprite(int32_t sprite, float x, float y);
    void RenderSpriteStretched(int32_t sprite, float x, float y, float w, float h);
    void RenderSpriteRotoZoom(int32_t sprite, float x, float y, float angle, float zoom);
    void SetAnimFrameSize(int32_t sprite, int32_t frameWidth, int32_t frameHeight);
    void RenderAnimFrame(int32_t sprite, int32_t frame, float x, float y);
    void RenderAnimFrameRotoZoom(int32_t sprite, int32_t frame, float x, float y, float angle, float zoom);
    void RenderAnimFrameStretched(int32_t sprite, int32_t frame, float x, float y, float w, float h);
    void BeginPolygon(int32_t sprite);
    void AddPolygonVertex(int32_t x, int32_t y, float u, float v, int32_t color);
    void RenderPolygon();
    void RenderPoint(float x, float y, int32_t color);
    void RenderLine(float x1, float y1, float x2, float y2, int32_t color);
    void RenderFilledRect(float x, float y, float w, float h, int32_t color);

    // Pixel collisions and read-back (rainbows_collision.cpp).
    bool EnsureAlphaMask(int32_t sprite);
    uint8_t TestSpriteCollision(int32_t sprite1, int32_t sprite2, int32_t x1, int32_t y1, int32_t x2, int32_t y2);
    uint8_t TestAnimCollision(int32_t sprite1, int32_t frame1, int32_t x1, int32_t y1, int32_t sprite2,
                              int32_t frame2, int32_t x2, int32_t y2);
    uint8_t TestMaskOverlap(int32_t sprite1, int32_t x1, int32_t y1, int32_t sprite2, int32_t x2, int32_t y2,
                            int32_t left, int32_t top, int32_t right, int32_t bottom);
    uint32_t ReadScreenPixel(int32_t x, int32_t y);
    uint8_t TestBoxes(int32_t s1, int32_t x1, int32_t y1, int32_t w1, int32_t h1, int32_t originX1, int32_t originY1,
                      int32_t s2, int32_t x2, int32_t y2, int32_t w2, int32_t h2, int32_t originX2, int32_t originY2);

    // Bitmap fonts and text (rainbows_fonts.cpp). Fonts are 0 to 31.
    uint8_t LoadFontFile(int32_t font, const char* file);
    void LoadDefaultFont(int32_t font);
    int32_t RenderText(int32_t font, const char* text, float x, float y, float z);
    int32_t DrawQuadBatch(uint32_t primitiveMode);
    void RenderBillboard(int32_t sprite, float x, float y, float z, float scale);
    void RenderText3D(int32_t font, const char* text, float x, float y, float z, float size);

    static bool IsSpriteSlot(int32_t slot) { return slot >= 0 && slot < kSpriteSlots; }
    static bool IsFont(int32_t font) { return font >= 0 && font < kSpriteSlots - kFontSlotBase; }

    // Layers and render targets (see their own files).
    void RenderPictureLayer(int32_t layer);
    void FreePictureLayer(int32_t layer);
    void BeginOffscreenDrawing(uint32_t target);
    void EndOffscreenDrawing();
    uint8_t LoadPictureLayer(int32_t layer, const char* file);
    void GrabPictureLayer(int32_t layer);
    uint8_t GrabScreenToSprite(int32_t sprite, int32_t x, int32_t y, int32_t width, int32_t height);
    // Gives the sprite an empty picture of width x height and makes target
    // draw into it; 0 (nothing changed) when the size is beyond the GL's limit.
    uint8_t CreateOffscreenScreen(int32_t target, int32_t sprite, int32_t width, int32_t height);
    // The height that views and read-backs count rows up from: the current
    // screen's picture while it is drawn through its framebuffer, else the
    // window's (the copy path draws into the window's top-left corner).
    int32_t DrawingSurfaceHeight() const;
    // The current screen while it draws through its framebuffer, else null.
    RenderTarget* FramebufferTarget();
    const RenderTarget* FramebufferTarget() const;
    // The alpha-mode command's blending: 0 off (alpha 1), > 0 additive,
    // < 0 translucent, at |alpha| capped at 1.
    void ApplyAlphaMode(float alpha);

    // Saving the screen and sprites as BMP or PNG (rainbows_save.cpp).
    uint32_t ProbeColorKey();
    uint8_t SaveImageFile(const char* file, const uint8_t* pixels, int32_t width, int32_t height, int32_t rowLength,
                          int32_t rowCount, uint8_t topFirst);
    uint8_t SaveSpriteImage(int32_t sprite, const char* file);
    uint8_t SaveScreenImage(const char* file);

    // Fields, in the renderer's order.
    GrowArray<QuadVertex> quadBatch{128, 512};
    int32_t boundSprite = -1;
    int32_t secondBoundSprite = -1;
    int32_t boundTwin = 0;
    SpriteRecord* sprites = nullptr;
    float drawingAlpha = 0.0f;
    RenderTarget renderTargets[kRenderTargets];
    int32_t currentTarget = -1;
    uint8_t* alphaMasks[kSpriteSlots];
    PictureLayer layers[kPictureLayers];
    uint8_t smoothing = 1;
    WindowHandle window = 0;
    int32_t width = 0;
    int32_t height = 0;
    int32_t colorBits = 0;
    uint8_t fullScreen = 0;
    int32_t samples = 0;
    int32_t viewX = 0, viewY = 0, viewWidth = 0, viewHeight = 0;
    int32_t spriteColorKey = 0x8000FF;
    int32_t fontColorKey = 0;
    uint8_t glReady = 0;
    double nextFrameTime = 0.0;
    double msPerFrame = 0.0;  // set by CreateGameWindow
    uintptr_t instance = 0;
    platform::GlContext glContext = 0;
    int32_t quadsSinceFlush = 0;  // quads drawn since the last CountQuadsDrawn flush

private:
    WindowHandle OpenWindow(const char* title, int32_t w, int32_t h);
};

// Render targets and frame-buffer entry points (taking a target, not the renderer).
void LoadFramebufferEntryPoints();
uint8_t CreateRenderTarget(RenderTarget& target, int32_t width, int32_t height);
void DestroyRenderTarget(RenderTarget& target);
uint8_t BindRenderTargetTexture(RenderTarget& target, uint32_t texture);
uint8_t UnbindRenderTarget(RenderTarget& target);
// A target draws through its framebuffer when it has one and every entry
// point that binding and attaching use is there; otherwise it takes the copy
// path, drawing into the window's top-left corner.
bool UsesFramebuffer(const RenderTarget& target);

// Binds the window's framebuffer for its lifetime while the current screen
// draws through its own, and the screen's again at the end, so that reads
// and copies in between take the window.
class WindowFramebufferScope {
public:
    explicit WindowFramebufferScope(const OpenGLRainbows& renderer);
    ~WindowFramebufferScope();
    WindowFramebufferScope(const WindowFramebufferScope&) = delete;
    WindowFramebufferScope& operator=(const WindowFramebufferScope&) = delete;

private:
    uint32_t screenFramebuffer_ = 0;
};

// The window procedure that every game window is created with; the engine
// core installs its own before start-up creates the window.
void SetGameWindowProc(platform::WindowProc proc);

// The renderer string test for software emulation: only the exact name of
// the replaced platform's software driver counts.
bool IsSoftwareRendererName(const char* renderer);
