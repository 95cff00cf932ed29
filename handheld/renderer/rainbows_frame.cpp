// The software renderer's object, its display set-up, the 2D view and the
// frame presentation: flip at vertical blank, background or black, depth
// cleared, then a busy wait on the time-of-day clock to the frame deadline.
#include <algorithm>

#include "handheld/renderer/font_record.h"
#include "handheld/renderer/opengl_rainbows.h"
#include "handheld/soft_gl/soft_gl.h"
#include "handheld/renderer/soft_surface.h"
#include "handheld/display/handheld_video.h"
#include "platform/device/device_io.h"

namespace {

constexpr uint16_t kFarDepth = 0xFFFF;

double MsPerFrame(int32_t fps) { return fps <= 0 ? 2.0 : 1000.0 / static_cast<double>(fps); }

}  // namespace

// Allocates the surface, font and sprite tables, which live until the destructor. It then runs
// FreeSprite on every slot and frees every layer before any loading.
OpenGLRainbows::OpenGLRainbows() {
    spriteSurfaces = new SoftSurface[kSpriteSlots];
    layers = new SoftSurface[kPictureLayers];
    fonts = new FontRecord[kFontRecords];
    spriteColorKey = 0x8000FF;
    fontColorKey = 0;
    sprites = new SpriteRecord[kSpriteSlots]();
    displayReady = 0;
    for (int32_t slot = 0; slot < kSpriteSlots; ++slot) FreeSprite(slot);
    for (int32_t layer = 0; layer < kPictureLayers; ++layer) FreeSoftSurface(layers[layer]);
    currentTarget = -1;
    drawingAlpha = 0.0f;
}

// Offscreen drawing is ended first, because that step grabs into sprite surfaces. Sprites and
// layers are then freed through CloseGameWindow before the tables themselves are deleted.
OpenGLRainbows::~OpenGLRainbows() {
    EndOffscreenDrawing();
    CloseGameWindow();
    delete[] fonts;
    delete[] layers;
    delete[] spriteSurfaces;
    delete[] sprites;
}

// The size and frame time are stored before the display is set up, so a failed InitVideo leaves
// them set with displayReady still 0.
uint8_t OpenGLRainbows::CreateGameWindow(uintptr_t, int32_t w, int32_t h, int32_t bits, int32_t fps,
                                         int32_t sampleCount, int32_t) {
    msPerFrame = MsPerFrame(fps);
    samples = sampleCount;
    colorBits = bits;
    height = h;
    width = w;
    fullScreen = 0;
    // Without the display nothing can be drawn: start-up ends the program.
    if (!InitVideo(&handheldVideo, 0, width, height, 0)) return 0;
    // The first deadline is the current time, so the first SwapBuffersAndPace barely waits.
    nextFrameTime = NowMs();
    LoadFramebufferEntryPoints();
    Setup2DView(0, 0, 0, 0);
    displayReady = 1;
    return 1;
}

void OpenGLRainbows::SetFrameRate(int32_t fps) { msPerFrame = MsPerFrame(fps); }

void OpenGLRainbows::StartFrameTimer() { device::TimeOfDay(&startSeconds, &startMicroseconds); }

double OpenGLRainbows::NowMs() const {
    long seconds = 0, microseconds = 0;
    device::TimeOfDay(&seconds, &microseconds);
    return static_cast<double>(seconds - startSeconds) * 1000.0 +
           static_cast<double>(microseconds - startMicroseconds) / 1000.0;
}

double OpenGLRainbows::SwapBuffersAndPace() {
    EndOffscreenDrawing();
    FlipFrameBuffers(&handheldVideo);
    // After the flip, the new back buffer starts from the layer 0 picture when one is loaded, else
    // it is cleared.
    if (layers[0].height != 0)
        layers[0].BlitSurfaceAtOrigin();
    else
        ClearBackBuffer(&handheldVideo);
    // Every depth entry is reset to the farthest value, so the new frame's 3D drawing starts
    // unobstructed.
    if (handheldVideo.depthBuffer)
        std::fill_n(handheldVideo.depthBuffer, handheldVideo.screenWidth * handheldVideo.screenHeight, kFarDepth);

    // Busy-waits until the clock passes the deadline, then moves the deadline on by whole frames.
    // With 16.67 ms frames, a deadline of 100 and now 140, it goes to 116.67, 133.33, then 150.
    const double start = NowMs();
    double now = start;
    while (now <= nextFrameTime) now = NowMs();
    // Missed frames are skipped, not caught up.
    nextFrameTime += msPerFrame;
    while (msPerFrame > 0 && now > nextFrameTime) nextFrameTime += msPerFrame;
    // The wait in ms plus 1, so never less than 1.
    return now - start + 1.0;
}

uint8_t OpenGLRainbows::SetFullscreenMode() {
    fullScreen = 1;
    return 1;
}

uint8_t OpenGLRainbows::SetWindowedMode() {
    fullScreen = 0;
    return 1;
}

bool OpenGLRainbows::CloseGameWindow() {
    for (int32_t slot = 0; slot < kSpriteSlots; ++slot) FreeSprite(slot);
    for (int32_t layer = 0; layer < kPictureLayers; ++layer) FreePictureLayer(layer);
    return true;
}

// A width or height of 0 or less means the whole screen. The clip is the view cut at the screen's
// right and bottom edges; a negative x or y moves the clip start to 0 without shrinking its width.
void OpenGLRainbows::Setup2DView(int32_t x, int32_t y, int32_t w, int32_t h) {
    HandheldVideo& video = handheldVideo;
    if (w <= 0 || h <= 0) {
        w = video.screenWidth;
        h = video.screenHeight;
    }
    viewX = x;
    viewY = y;
    viewWidth = w;
    viewHeight = h;
    video.clipX = std::max(x, 0);
    video.clipY = std::max(y, 0);
    video.clipWidth = video.clipX + w > video.screenWidth ? video.screenWidth - video.clipX : w;
    video.clipHeight = video.clipY + h > video.screenHeight ? video.screenHeight - video.clipY : h;

    // Resets the soft GL state to a pixel-for-pixel orthographic view with y pointing down and
    // depth testing off.
    softgl::SetCullFace(softgl::kCullFrontFace);
    softgl::LoadIdentityMatrix();
    softgl::EnableDepthTest(0);
    softgl::SetViewportRect(x, y, w, h);
    softgl::SetOrthoProjection(0, w, h, 0, -1.0f, 1.0f);
}

// The view is rebuilt from the display's screen size, not from the width and height just stored.
void OpenGLRainbows::SetScreenSize(int32_t w, int32_t h) {
    width = w;
    height = h;
    Setup2DView(0, 0, 0, 0);
}
