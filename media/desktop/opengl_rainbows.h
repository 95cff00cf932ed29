// OpenGLRainbows: the desktop program's 2D renderer and window object. It owns
// the window and GL context, frame pacing, the 65536-slot sprite table, the
// render targets, picture layers and colour keys. This header declares the
// whole class; its methods are spread over the rainbows_*.cpp files by topic.
#pragma once

#include <cstdint>

#include "platform/window_system.h"
#include "runtime/grow_array.h"

// One vertex of the text and billboard quad batch; handed to OpenGL as
// interleaved arrays with a 20-byte stride.
struct QuadVertex {
    float x, y, z;
    float u, v;
};
static_assert(sizeof(QuadVertex) == 20, "QuadVertex is handed to OpenGL with a 20-byte stride");

struct SpriteRecord {
    uint32_t texture;
    uint32_t twinTexture;
    int16_t textureWidth, textureHeight;  // -1 when empty
    int16_t imageWidth, imageHeight;      // 0 when empty
    int16_t frameWidth, frameHeight;      // animation cell size; 0 = not set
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
};

constexpr int kSpriteSlots = 65536;
constexpr int kRenderTargets = 32;
constexpr int kPictureLayers = 8;
constexpr int kFontSlotBase = 0xFFE0;
constexpr int kScratchSpriteSlot = 0xFFDF;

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

    // Drawing, layers and render targets (see their own files).
    void BindSprite(int32_t sprite, int32_t secondSprite, int32_t useTwin, const uint32_t* table);
    void RenderPictureLayer(int32_t layer);
    void FreePictureLayer(int32_t layer);
    void BeginOffscreenDrawing(uint32_t target);
    void EndOffscreenDrawing();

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

private:
    WindowHandle OpenWindow(const char* title, int32_t w, int32_t h);
};

// Render targets and frame-buffer entry points (taking a target, not the renderer).
void LoadFramebufferEntryPoints();
uint8_t CreateRenderTarget(RenderTarget& target, int32_t width, int32_t height);
void DestroyRenderTarget(RenderTarget& target);

// The window procedure that every game window is created with; the engine
// core installs its own before start-up creates the window.
void SetGameWindowProc(platform::WindowProc proc);

// The renderer string test for software emulation: only the exact name of
// the replaced platform's software driver counts.
bool IsSoftwareRendererName(const char* renderer);
