// Upper memory: the 32 MB of physical RAM from 0x2000000 that the display
// and the blitter can address, mapped through "/dev/mem" and shared out in
// 1 KB blocks by a first-fit table. Frame buffers are reserved runs in it.
#pragma once
#include <cstdint>

constexpr uint32_t kUpperPhysicalBase = 0x2000000;
constexpr uint32_t kUpperSize = 0x2000000;
constexpr uint32_t kUpperBlockSize = 1024;
constexpr int kUpperBlockCount = 32768;

// Maps the window once (a second call while mapped does nothing) after
// making sure the mmuhack module is loaded. Answers whether the window is
// mapped: false when "/dev/mem" cannot be opened or mapped.
bool InitUpperMemory();
// A run of ceil(bytes / 1024) blocks, not cleared; nullptr when none fits.
void* UpperMalloc(uint32_t bytes);
// UpperMalloc with the requested bytes set to 0.
void* UpperCalloc(uint32_t bytes);
// Gives back the run that starts at the pointer's block.
void UpperFree(void* pointer);
// Bytes of the run that starts at the pointer's block (0 inside a run or in
// a free block); -1 outside the window.
int GetUpperSize(const void* pointer);
// The physical address the hardware takes for a pointer into the window;
// 0 for a pointer outside it.
uint32_t GetUpperPhysAddress(const void* pointer);
// Closes the "/dev/mem" descriptor and forgets the window; runs stay.
void CloseUpperMemory();

// The open "/dev/mem" descriptor (-1 when closed) through which the display
// maps its registers and frame buffers.
int UpperMemoryDescriptor();
// The window's base (nullptr when not mapped).
uint8_t* UpperMemoryBase();
