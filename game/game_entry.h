// The game's entry and its one main loop.
#pragma once

#include <cstdint>

// The full-screen setting the entry writes: 0 for the desktop program, which
// opens a window; the handheld program sets 1 before calling the entry.
extern int32_t gameFullScreenSetting;

int32_t GameEntry(uintptr_t instance, uintptr_t previousInstance, const char* commandLine, int32_t showMode);
[[noreturn]] void GameMain();
