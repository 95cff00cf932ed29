// The desktop window system over SDL2 and OpenGL (Mesa here).
#pragma once

#include "platform/window_system.h"

namespace platform {

// Installs the SDL2 window system (once per process) and returns it.
WindowSystem* InstallSdlWindowSystem();

// Whether SDL's video driver `driver` shows windows to a person. SDL's
// off-screen and dummy drivers (its fallbacks when there is no display) only
// count when `requested`, the SDL_VIDEODRIVER list (may be null), names them.
bool VideoDriverShowsWindows(const char* driver, const char* requested);

// Queues a key event (DirectInput scan code) for the window as the keyboard
// would send it, for tests and replays; false when SDL did not take it.
bool PushKeyEvent(WindowHandle window, uint8_t scanCode, bool down);

}  // namespace platform
