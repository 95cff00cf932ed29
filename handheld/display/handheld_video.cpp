// The display record, its start-up and shutdown with the display-controller
// register words, the flip at vertical sync, and the fills, copies and lines
// into the back buffer (through the blitter or the pixel routine).
#include "handheld/display/handheld_video.h"

#include <cstdio>
#include <cstdlib>
#include <utility>

#include "handheld/display/blitter.h"
#include "handheld/display/upper_memory.h"
#include "handheld/soft_gl/soft_gl.h"
#include "platform/device/device_io.h"

// InitVideo fills this record, the exit handler shuts it down, and ShowFirstFrameBuffer flips
// through it.
HandheldVideo handheldVideo;

namespace {

constexpr uint32_t kSystemRegistersPhys = 0xC0000000;
constexpr uint32_t kSystemRegistersLength = 0x10000;
constexpr uint32_t kBlitterPhys = 0xE0020000;
constexpr uint32_t kBlitterLength = 0x100;
// Bytes per frame-buffer row: 320 pixels of two bytes each.
constexpr uint32_t kScreenPitch = 640;
constexpr uint16_t kVsyncBit = 0x10;

// 16-bit register offsets in the system window; a 32-bit address goes into a Low and a High
// register.
enum : uint32_t {
  kRegLcdControl = 0x0904, kRegLcdMask = 0x090A, kRegDisplayMode = 0x0910,
  kRegVsync = 0x1182,
  kRegFirstLow = 0x290E, kRegFirstHigh = 0x2910, kRegShownLow = 0x2912, kRegShownHigh = 0x2914,
};

device::IoWindow* systemRegisters = nullptr;
uint16_t* secondFrameBuffer = nullptr;  // mapped once per process
// Physical addresses of the shown and drawn buffers; PlainFlip swaps them together with the
// record's two pointers, so both pairs stay matched.
uint32_t frontPhys = 0;
uint32_t backPhys = 0;
// Read by InitVideo before it changes them, and written back by ShutdownVideo.
uint16_t savedLcdControl = 0;
uint16_t savedLcdMask = 0;

void ShutdownAtExit() { ShutdownVideo(&handheldVideo); }

// Registered before the program starts, so the display is restored after
// every exit handler the program registers later (its program end, which
// still frees pictures in upper memory).
const bool shutdownAtExitRegistered = std::atexit(ShutdownAtExit) == 0;

// If the bit is already set, this first waits for it to clear, so the return always falls at the
// bit's next rise, not partway through a set period.
void WaitVerticalSync() {
  if (systemRegisters->Read16(kRegVsync) & kVsyncBit) {
    while (systemRegisters->Read16(kRegVsync) & kVsyncBit) {
    }
  }
  while (!(systemRegisters->Read16(kRegVsync) & kVsyncBit)) {
  }
}

void ShowAddress(uint32_t physical) {
  systemRegisters->Write16(kRegShownLow, static_cast<uint16_t>(physical));
  systemRegisters->Write16(kRegShownHigh, static_cast<uint16_t>(physical >> 16));
}

// Rows are always 640 bytes apart; x 10, y 2 gives backPhys + 1280 + 20.
uint32_t BackAddress(int x, int y) {
  return backPhys + kScreenPitch * static_cast<uint32_t>(y) + 2 * static_cast<uint32_t>(x);
}

}  // namespace

// The plain store; FlipFrameBuffers puts it back after every flip.
void StorePixel(uint16_t* pixel, uint16_t color) { *pixel = color; }

// width and height set the clip rectangle, pixelCount and the depth buffer size; the frame buffers
// and the blitter's 640-byte rows stay the same.
bool InitVideo(HandheldVideo* video, int /*reserved*/, int width, int height, int swappedAxes) {
  // The frame buffers are fixed 320 x 240 pictures; nothing larger fits.
  if (width <= 0 || height <= 0 || width > kDisplayWidth || height > kDisplayHeight) {
    std::printf("Display size %dx%d not supported\n", width, height);
    return false;
  }
  // Upper memory supplies the /dev/mem descriptor the mappings below use, and holds the depth
  // buffer.
  if (!InitUpperMemory()) return false;
  // A repeated InitVideo gives the earlier depth buffer back before a new one is allocated.
  if (video->depthBuffer) UpperFree(video->depthBuffer);
  video->depthBuffer = nullptr;
  video->backBuffer = nullptr;
  video->swappedAxes = static_cast<uint8_t>(swappedAxes);
  video->screenWidth = width;
  video->screenHeight = height;
  video->clipX = 0;
  video->clipY = 0;
  video->clipWidth = width;
  video->clipHeight = height;
  video->pixelCount = width * height;
  // The buffer pointers stay null until every mapping has succeeded.
  video->frontBuffer = nullptr;

  // Every mapping is checked before a register is touched: a missing one
  // would otherwise be written through as a null pointer.
  int memFd = UpperMemoryDescriptor();
  device::IoWindow* system = device::MapRegisters(memFd, kSystemRegistersPhys, kSystemRegistersLength);
  device::IoWindow* blitter = device::MapRegisters(memFd, kBlitterPhys, kBlitterLength);
  auto* first = static_cast<uint16_t*>(device::MapMemory(memFd, kFirstFrameBufferPhys, kFrameBufferBytes));
  if (!secondFrameBuffer) {
    secondFrameBuffer = static_cast<uint16_t*>(device::MapMemory(memFd, kSecondFrameBufferPhys, kFrameBufferBytes));
  }
  if (!system || !blitter || !first || !secondFrameBuffer) {
    std::puts("Could not map the display from /dev/mem");
    return false;
  }
  systemRegisters = system;
  std::printf("Got blitter at: %p\n", static_cast<void*>(blitter));

  savedLcdControl = system->Read16(kRegLcdControl);
  savedLcdMask = system->Read16(kRegLcdMask);
  system->Write16(kRegLcdMask, 0xFFFF);
  system->Write16(kRegLcdControl, savedLcdControl | 0x0400);

  video->frontBuffer = first;
  system->Write16(kRegDisplayMode, 0x5904);
  // 0x1000 low and 0x0310 high together make 0x03101000, kFirstFrameBufferPhys; each half just
  // written is read back into the matching First register.
  system->Write16(kRegShownLow, 0x1000);
  system->Write16(kRegFirstLow, system->Read16(kRegShownLow));
  system->Write16(kRegShownHigh, 0x0310);
  system->Write16(kRegFirstHigh, system->Read16(kRegShownHigh));
  // Drawing goes to the second buffer while the first is shown.
  backPhys = kSecondFrameBufferPhys;
  frontPhys = kFirstFrameBufferPhys;

  BindBlitter(blitter);
  // Only after BindBlitter do the blitter operations act; before it, each returns at once.
  RunStartupTouch();
  video->backBuffer = secondFrameBuffer;
  RunClear(backPhys);
  std::printf("BackBuffer is %p (virtual)\n", static_cast<void*>(video->backBuffer));

  // Two bytes per pixel; 320 x 240 takes 153,600 bytes, 150 blocks of 1024 bytes.
  video->depthBuffer = static_cast<uint16_t*>(UpperMalloc(static_cast<uint32_t>(width * height * 2)));
  // The GL-like front end draws into the back buffer with this depth buffer.
  softgl::ResetRenderState(video->backBuffer, video->depthBuffer, width, height);
  return true;
}

// Also runs from the exit handler, perhaps without InitVideo having succeeded, so the register
// writes depend on systemRegisters being set.
void ShutdownVideo(HandheldVideo* video) {
  video->backBuffer = nullptr;
  if (video->depthBuffer) UpperFree(video->depthBuffer);
  video->depthBuffer = nullptr;
  std::fputs("Cleaning up...", stdout);
  if (systemRegisters) {
    systemRegisters->Write16(kRegLcdControl, savedLcdControl);
    systemRegisters->Write16(kRegLcdMask, savedLcdMask);
    // The blitter is left idle before the display mode is written and upper memory is closed.
    WaitBlitterIdle();
    systemRegisters->Write16(kRegDisplayMode, 0x4904);
  }
  CloseUpperMemory();
}

// The swap comes first, so frontPhys names the buffer just drawn; the blitter wait lets queued
// fills and copies finish in it before it is shown.
void PlainFlip(HandheldVideo* video) {
  if (!systemRegisters) return;
  std::swap(frontPhys, backPhys);
  std::swap(video->frontBuffer, video->backBuffer);
  WaitBlitterIdle();
  WaitVerticalSync();
  ShowAddress(frontPhys);
}

void FlipFrameBuffers(HandheldVideo* video) {
  if (!systemRegisters) return;
  PlainFlip(video);
  // Points the renderer at the new back buffer and resets the blend, both of which PlainFlip
  // leaves as they are.
  softgl::SetRenderTarget(video->backBuffer, video->depthBuffer);
  video->pixelRoutine = StorePixel;
  video->blendAlpha = 0;
}

void ShowFirstFrameBuffer() {
  // frontPhys is the second buffer after an odd number of flips; one more flip shows the first
  // again.
  if (frontPhys == kSecondFrameBufferPhys) PlainFlip(&handheldVideo);
}

void SetDisplayClock(int n) {
  if (!systemRegisters) return;
  // 3,000,000 x n passes 32 bits from n = 716 on.
  const int64_t divider = int64_t{3000000} * n / 7372800 - 8;
  systemRegisters->Write16(kRegDisplayMode, static_cast<uint16_t>((divider & 0xFF) << 8 | 4));
}

void CloseVideo(HandheldVideo* video) {
  if (video->depthBuffer) UpperFree(video->depthBuffer);
  video->depthBuffer = nullptr;
  video->backBuffer = nullptr;
}

uint32_t BackBufferPhysAddress() { return backPhys; }

// Clears the whole 320 x 240 back buffer, whatever the clip rectangle.
void ClearBackBuffer(HandheldVideo* /*video*/) { RunClear(backPhys); }

void VideoFillRect(HandheldVideo* video, int x, int y, int w, int h, uint16_t color) {
  if (video->screenWidth == 0 || video->screenHeight == 0) return;
  // A negative size starts the rectangle at the other corner: x 10, w -4 becomes x 6, w 4.
  if (w < 0) {
    x += w;
    w = -w;
  }
  if (h < 0) {
    y += h;
    h = -h;
  }
  // Cutting off the part left of 0 shortens the width: x -3, w 10 becomes x 0, w 7.
  if (x < 0) {
    w += x;
    x = 0;
  }
  if (y < 0) {
    h += y;
    y = 0;
  }
  // From here left and top are screen coordinates, with the clip origin added.
  int left = x + video->clipX;
  int top = y + video->clipY;
  if (left + w > video->clipX + video->clipWidth) w = video->clipX + video->clipWidth - left;
  if (top + h > video->clipY + video->clipHeight) h = video->clipY + video->clipHeight - top;
  // A clip rectangle reaching past the screen must not take the fill with it.
  if (left + w > video->screenWidth) w = video->screenWidth - left;
  if (top + h > video->screenHeight) h = video->screenHeight - top;
  // A rectangle wholly outside leaves w or h at zero or below and draws nothing.
  if (w <= 0 || h <= 0 || left < 0 || top < 0) return;
  // A blended fill goes through pixelRoutine one pixel at a time, since the blitter only stores.
  if (video->blendAlpha != 0) {
    for (int row = top; row < top + h; ++row) {
      uint16_t* pixel = video->backBuffer + row * video->screenWidth + left;
      for (int column = 0; column < w; ++column) video->pixelRoutine(pixel + column, color);
    }
    return;
  }
  RunFill(BackAddress(left, top), w, h, color);
}

void BlitterFill(int x, int y, int w, int h, uint16_t color) { RunFill(BackAddress(x, y), w, h, color); }

void BlitterCopy(uint32_t sourcePhys, int sx, int sy, int sourcePitch, int dx, int dy, int w, int h) {
  // sy rows of sourcePitch bytes plus two bytes per pixel; sx 4, sy 1, pitch 640 adds 648.
  uint32_t source = sourcePhys + static_cast<uint32_t>(sourcePitch * sy) + 2 * static_cast<uint32_t>(sx);
  RunCopy(BackAddress(dx, dy), source, sourcePitch, w, h);
}

void BlitterCopyKeyed(uint32_t sourcePhys, int sx, int sy, int sourcePitch, int dx, int dy, int w, int h,
                      uint16_t key) {
  uint32_t source = sourcePhys + static_cast<uint32_t>(sourcePitch * sy) + 2 * static_cast<uint32_t>(sx);
  // RunCopyKeyed puts key in the upper half of the operation word.
  RunCopyKeyed(BackAddress(dx, dy), source, sourcePitch, w, h, key);
}

void ResetBlitterState() {
  WaitBlitterIdle();
  RunFinishing();
}

void VideoDrawLine(HandheldVideo* video, int x0, int y0, int x1, int y1, uint16_t color) {
  // Each point gets the clip origin added and is dropped off screen or without a back buffer, so a
  // line can run past the clip rectangle.
  auto point = [video, color](int x, int y) {
    int px = x + video->clipX;
    int py = y + video->clipY;
    if (px >= 0 && px < video->screenWidth && py >= 0 && py < video->screenHeight && video->backBuffer) {
      video->pixelRoutine(video->backBuffer + py * video->screenWidth + px, color);
    }
  };
  int dx = std::abs(x1 - x0);
  int dy = std::abs(y1 - y0);
  // Step direction: -1, 0 or 1 for each axis.
  int sx = (x1 > x0) - (x1 < x0);
  int sy = (y1 > y0) - (y1 < y0);
  int x = x0;
  int y = y0;
  // A zero-length line still draws its single point.
  if (dx == 0 && dy == 0) {
    point(x, y);
    return;
  }
  // Steep lines step y at every point and x only when the error turns positive; dy + 1 points are
  // drawn, both ends included.
  if (dx <= dy) {
    int e = 2 * dx - dy;
    for (int k = 0; k <= dy; ++k) {
      point(x, y);
      if (e > 0) {
        x += sx;
        e += 2 * dx - 2 * dy;
      } else {
        e += 2 * dx;
      }
      y += sy;
    }
  } else {
    // The shallow case: x steps at every point, y when the error turns positive, dx + 1 points in
    // all.
    int e = 2 * dy - dx;
    for (int k = 0; k <= dx; ++k) {
      point(x, y);
      if (e > 0) {
        y += sy;
        e += 2 * dy - 2 * dx;
      } else {
        e += 2 * dy;
      }
      x += sx;
    }
  }
}
