// The game's entry and its one main loop.
#pragma once

#include <cstdint>

int32_t GameEntry(uintptr_t instance, uintptr_t previousInstance, const char* commandLine, int32_t showMode);
[[noreturn]] void GameMain();
