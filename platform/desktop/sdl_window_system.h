// The desktop window system over SDL2 and OpenGL (Mesa here).
#pragma once

#include "platform/window_system.h"

namespace platform {

// Installs the SDL2 window system (once per process) and returns it.
WindowSystem* InstallSdlWindowSystem();

}  // namespace platform
