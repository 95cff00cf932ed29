// The engine's life cycle as every program sees it: start-up, the frame step
// and its clock commands, and the shutdown. Each program links its own
// implementation (the desktop one lives in desktop/).
#pragma once

#include <cstdint>

#include "runtime/strval.h"

// Start-up in its fixed order; always returns 0.
int32_t EngineStartup(uintptr_t instance, uintptr_t previousInstance, const char* commandLine, int32_t showMode,
                      const char* title);
// Frees every engine singleton but the 3D object, in the fixed order.
void EngineShutdown();
// Runs the shutdown, starts the command (no shell) and exits with code 0.
[[noreturn]] void RunProgramAndEnd(const StrVal& command);

// One frame step: time stamps, pause loop, keys, present, per-frame reset.
void AdvanceFrame();
double GetTimerMs();
double GetFrameDuration();
void SleepMs(double ms);
void SetFrameLimit(double fps);
double IsFullScreen();
void SetScreenMode(double width, double height, double fullScreen);
