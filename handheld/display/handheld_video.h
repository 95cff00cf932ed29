// The handheld's display: the two RGB565 frame buffers in upper memory, the
// display-controller registers that show one of them, the flip at vertical
// sync, and the drawing the display offers (blitter fills and copies into the
// back buffer, CPU lines). The pictures and the renderer draw through it.
#pragma once
#include <cstdint>

// Writes one pixel of CPU drawing (the plain store or a blend).
using PixelRoutine = void (*)(uint16_t* pixel, uint16_t color);
void StorePixel(uint16_t* pixel, uint16_t color);

constexpr int kDisplayWidth = 320;
constexpr int kDisplayHeight = 240;
constexpr uint32_t kFirstFrameBufferPhys = 0x3101000;
constexpr uint32_t kSecondFrameBufferPhys = 0x3381000;
constexpr uint32_t kFrameBufferBytes = kDisplayWidth * kDisplayHeight * 2;

struct HandheldVideo {
  uint8_t swappedAxes = 1;
  int32_t blendAlpha = 0;             // -255..255; 0 draws opaque
  uint16_t* frontBuffer = nullptr;    // the frame buffer being shown
  int32_t screenWidth = 0;
  int32_t screenHeight = 0;
  int32_t clipX = 0;                  // drawing origin and clip rectangle
  int32_t clipY = 0;
  int32_t clipWidth = 0;
  int32_t clipHeight = 0;
  int32_t pixelCount = 0;
  uint16_t* backBuffer = nullptr;     // the frame buffer being drawn into
  uint16_t* depthBuffer = nullptr;    // screen-sized, in upper memory
  PixelRoutine pixelRoutine = StorePixel;
};

// The one display record.
extern HandheldVideo handheldVideo;

// Maps upper memory, the registers and the frame buffers, shows the first
// frame buffer, clears the second (the back buffer) and allocates the depth
// buffer. Answers false, with a message, when a mapping fails; nothing may
// be drawn then.
bool InitVideo(HandheldVideo* video, int reserved, int width, int height, int swappedAxes);
// Restores the display registers and closes upper memory; runs at exit.
void ShutdownVideo(HandheldVideo* video);
// Shows the back buffer at the next vertical sync and draws into the other
// one from now on; the blend returns to plain stores.
void FlipFrameBuffers(HandheldVideo* video);
// The flip's swap, blitter wait, vertical-sync wait and address write only
// (the front end and the blend stay as they are).
void PlainFlip(HandheldVideo* video);
// Flips once when the second frame buffer is shown.
void ShowFirstFrameBuffer();
// Programs the display controller's clock for n (register 0x0910); nothing
// before the display is mapped.
void SetDisplayClock(int n);
// Gives the depth buffer back to upper memory and forgets the back buffer;
// the display stays mapped and shown.
void CloseVideo(HandheldVideo* video);
// Physical address of the frame buffer being drawn into.
uint32_t BackBufferPhysAddress();

// Blitter work into the back buffer; every call waits for the blitter.
void ClearBackBuffer(HandheldVideo* video);
// A rectangle relative to the clip origin, cut to the clip rectangle; the
// blitter fills it at blend alpha 0, the pixel routine otherwise.
void VideoFillRect(HandheldVideo* video, int x, int y, int w, int h, uint16_t color);
// Absolute back-buffer coordinates, no clipping (the caller clips).
void BlitterFill(int x, int y, int w, int h, uint16_t color);
void BlitterCopy(uint32_t sourcePhys, int sx, int sy, int sourcePitch, int dx, int dy, int w, int h);
void BlitterCopyKeyed(uint32_t sourcePhys, int sx, int sy, int sourcePitch, int dx, int dy, int w, int h,
                      uint16_t key);
// Waits until the blitter is idle, then runs the finishing operation.
void ResetBlitterState();
// A line relative to the clip origin, drawn by the CPU; points are tested
// against the screen, not the clip rectangle.
void VideoDrawLine(HandheldVideo* video, int x0, int y0, int x1, int y1, uint16_t color);
