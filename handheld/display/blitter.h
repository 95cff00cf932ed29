// The blitter's operations as register words: each writes its words, waits
// for the blitter, starts it and waits until it is done. The display code
// (handheld_video.cpp) builds its fills, copies and clears from these.
#pragma once
#include <cstdint>

#include "platform/device/device_io.h"

// The mapped blitter window (nullptr: every operation does nothing).
void BindBlitter(device::IoWindow* registers);
bool BlitterBound();
void WaitBlitterIdle();

// The operations; physical addresses of the first pixel, sizes in pixels.
void RunStartupTouch();
void RunClear(uint32_t destPhys);
void RunFill(uint32_t destPhys, int w, int h, uint16_t color);
void RunCopy(uint32_t destPhys, uint32_t sourcePhys, int sourcePitch, int w, int h);
void RunCopyKeyed(uint32_t destPhys, uint32_t sourcePhys, int sourcePitch, int w, int h, uint16_t key);
// Ends every operation: a no-op run that leaves the blitter in a known state.
void RunFinishing();
