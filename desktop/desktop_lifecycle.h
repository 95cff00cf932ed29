// The desktop program's own parts of the life cycle: the engine clock read
// through the renderer, the main window's procedure and the program end.
#pragma once

#include <cstdint>

#include "platform/window_handle.h"
#include "runtime/lifecycle.h"

// The raw engine clock in milliseconds (the renderer's frame clock).
double RawClockMs();

intptr_t MainWindowProc(WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam);

// Installs the desktop program end as the engine's ProgramEnd.
void InstallDesktopProgramEnd();

// The program end of a start-up that could not make its window: ProgramEnd,
// but the process exits with kFailedStartExitCode.
constexpr int kFailedStartExitCode = 1;
[[noreturn]] void EndFailedStartup();
