// The simulation's SDL 1.2 window: shows every presented frame at twice the
// display's size and pumps the host's keyboard and mouse into HostInput.
// Opened on the first presentation when the configuration asks for it, or
// at once by the program, which refuses the drivers that show no window.
#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/device/sim_internal.h"

namespace device::sim {
namespace {

constexpr int kScale = 2;
SDL_Surface* screen = nullptr;
bool openFailed = false;

// SDL's drivers that show nothing in a window: the off-screen one and the two
// that draw the picture as text on the terminal.
bool ShowsAWindow(const char* driver) {
  for (const char* none : {"dummy", "aalib", "caca"})
    if (std::strcmp(driver, none) == 0) return false;
  return true;
}

// The X display SDL was asked for, named as the desktop program names it.
std::string DisplayTried() {
  const char* display = std::getenv("DISPLAY");
  if (display && *display) return std::string("display \"") + display + "\" could not be opened";
  return "no display (DISPLAY is not set)";
}

// Opens the window; with realOnly, refuses a driver that shows none before
// it draws anything. False, with the reason, when there is no window.
bool OpenScreen(bool realOnly, std::string& reason) {
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    reason = DisplayTried() + " (" + SDL_GetError() + ")";
    return false;
  }
  char driver[32] = {};
  if (realOnly && SDL_VideoDriverName(driver, sizeof driver) && !ShowsAWindow(driver)) {
    reason = std::string("SDL's video driver \"") + driver + "\" shows no window";
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return false;
  }
  screen = SDL_SetVideoMode(kScreenWidth * kScale, kScreenHeight * kScale, 32, SDL_SWSURFACE);
  if (!screen) {
    reason = SDL_GetError();
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return false;
  }
  SDL_WM_SetCaption("Spotwen handheld", nullptr);
  return true;
}

bool EnsureWindow() {
  if (screen) return true;
  if (openFailed || !State().config.window) return false;
  std::string reason;
  if (!OpenScreen(false, reason)) {
    std::fprintf(stderr, "simulated display: no window: %s\n", reason.c_str());
    openFailed = true;
    return false;
  }
  return true;
}

int ToDeviceX(int x) { return x / kScale < 0 ? 0 : (x / kScale > kScreenWidth - 1 ? kScreenWidth - 1 : x / kScale); }
int ToDeviceY(int y) { return y / kScale < 0 ? 0 : (y / kScale > kScreenHeight - 1 ? kScreenHeight - 1 : y / kScale); }

}  // namespace

void WindowPresent(const uint16_t* pixels) {
  if (!EnsureWindow()) return;
  if (SDL_MUSTLOCK(screen) && SDL_LockSurface(screen) != 0) return;
  const SDL_PixelFormat* format = screen->format;
  for (int y = 0; y < kScreenHeight; ++y) {
    for (int x = 0; x < kScreenWidth; ++x) {
      uint16_t p = pixels[y * kScreenWidth + x];
      // RGB565 widened with the low bits zero.
      Uint32 colour = SDL_MapRGB(format, static_cast<Uint8>((p >> 11) << 3), static_cast<Uint8>(((p >> 5) & 63) << 2),
                                 static_cast<Uint8>((p & 31) << 3));
      for (int dy = 0; dy < kScale; ++dy) {
        auto* row = reinterpret_cast<Uint32*>(static_cast<Uint8*>(screen->pixels) + (y * kScale + dy) * screen->pitch);
        for (int dx = 0; dx < kScale; ++dx) row[x * kScale + dx] = colour;
      }
    }
  }
  if (SDL_MUSTLOCK(screen)) SDL_UnlockSurface(screen);
  SDL_Flip(screen);
  // The frame before this presentation has seen every key tap, and every
  // touch tap that a touch read took.
  HostInput& input = State().hostInput;
  input.keysTapped.reset();
  if (input.mouseTapRead) input.mouseTapped = input.mouseTapRead = false;
  PumpHostEvents();
}

bool OpenRealWindow(std::string* reason) {
  if (screen) return true;
  std::string why;
  if (OpenScreen(true, why)) return true;
  openFailed = true;
  if (reason) *reason = why;
  return false;
}

void WindowReset() {
  if (screen) SDL_QuitSubSystem(SDL_INIT_VIDEO);
  screen = nullptr;
  openFailed = false;
}

void PumpHostEvents() {
  if (!screen) return;
  HostInput& input = State().hostInput;
  // A program that presents nothing (a wait for a key) lets taps go by time.
  if (input.keysTapped.any() && NowMicroseconds() - input.lastTapMicroseconds >= kTapHoldMicroseconds)
    input.keysTapped.reset();
  if (input.mouseTapped && NowMicroseconds() - input.mouseTapMicroseconds >= kTapHoldMicroseconds)
    input.mouseTapped = input.mouseTapRead = false;
  SDL_Event event;
  while (SDL_PollEvent(&event)) {
    switch (event.type) {
      case SDL_KEYDOWN:
      case SDL_KEYUP:
        if (event.key.keysym.sym >= 0 && static_cast<size_t>(event.key.keysym.sym) < input.keysDown.size()) {
          input.keysDown[event.key.keysym.sym] = event.type == SDL_KEYDOWN;
          if (event.type == SDL_KEYDOWN) {
            input.keysTapped[event.key.keysym.sym] = true;
            input.lastTapMicroseconds = NowMicroseconds();
          }
        }
        break;
      case SDL_MOUSEMOTION:
        input.mouseX = ToDeviceX(event.motion.x);
        input.mouseY = ToDeviceY(event.motion.y);
        break;
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP:
        input.mouseX = ToDeviceX(event.button.x);
        input.mouseY = ToDeviceY(event.button.y);
        if (event.button.button == SDL_BUTTON_LEFT) {
          input.mouseDown = event.type == SDL_MOUSEBUTTONDOWN;
          if (input.mouseDown) {
            input.mouseTapped = true;
            input.mouseTapRead = false;
            input.tapX = input.mouseX;
            input.tapY = input.mouseY;
            input.mouseTapMicroseconds = NowMicroseconds();
          }
        }
        break;
      case SDL_QUIT:
        input.quitRequested = true;
        break;
      default:
        break;
    }
  }
}

const HostInput& CurrentHostInput() { return State().hostInput; }
void SetHostInput(const HostInput& input) { State().hostInput = input; }

int32_t WindowPixel(int x, int y) {
  if (!screen || x < 0 || y < 0 || x >= screen->w || y >= screen->h) return -1;
  if (SDL_MUSTLOCK(screen) && SDL_LockSurface(screen) != 0) return -1;
  Uint32 value = reinterpret_cast<Uint32*>(static_cast<Uint8*>(screen->pixels) + y * screen->pitch)[x];
  if (SDL_MUSTLOCK(screen)) SDL_UnlockSurface(screen);
  Uint8 r = 0, g = 0, b = 0;
  SDL_GetRGB(value, screen->format, &r, &g, &b);
  return (r << 16) | (g << 8) | b;
}

}  // namespace device::sim
