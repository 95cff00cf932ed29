// The upper-memory window and its block table. An entry n != 0 says that a
// run of n blocks starts at that block; 0 is a free block or one inside a
// run. Four runs are reserved at set-up and can never be freed.
#include "handheld/display/upper_memory.h"

#include <fcntl.h>

#include <cstdio>
#include <cstring>

#include "platform/device/device_io.h"

namespace {

struct ReservedRun {
  int first;
  int32_t blocks;
};
// Two areas nothing uses and the two 320 x 240 frame buffers (150 blocks).
constexpr ReservedRun kReservedRuns[] = {{16384, 512}, {17412, 150}, {19972, 150}, {22528, 32}};

int memFd = -1;
uint8_t* windowBase = nullptr;
int32_t blockTable[kUpperBlockCount] = {};

// The pointer's offset in the window; false when it lies outside.
bool WindowOffset(const void* pointer, uint32_t* offset) {
  if (!windowBase) return false;
  uintptr_t d = reinterpret_cast<uintptr_t>(pointer) - reinterpret_cast<uintptr_t>(windowBase);
  if (d >= kUpperSize) return false;
  *offset = static_cast<uint32_t>(d);
  return true;
}

bool IsReservedStart(uint32_t block) {
  for (const ReservedRun& run : kReservedRuns) {
    if (static_cast<uint32_t>(run.first) == block) return true;
  }
  return false;
}

// The mmuhack module makes the mapped window cacheable; only tried, never
// required.
void LoadMmuHack() {
  if (device::Exists("/etc/open2x")) {
    std::puts("On Open2X modprobing mmuhack.o");
    device::System("/sbin/modprobe mmuhack");
    return;
  }
  int fd = device::Open("/dev/mmuhack", O_RDWR);
  if (fd < 0) {
    device::System("/sbin/insmod mmuhack.o");
    fd = device::Open("/dev/mmuhack", O_RDWR);
  }
  if (fd < 0) {
    std::puts("MMU hack failed");
  } else {
    device::Close(fd);
  }
}

}  // namespace

bool InitUpperMemory() {
  if (windowBase) return true;
  LoadMmuHack();
  int fd = device::Open("/dev/mem", O_RDWR);
  if (fd < 0) {
    std::puts("Could not open /dev/mem");
    return false;
  }
  void* base = device::MapMemory(fd, kUpperPhysicalBase, kUpperSize);
  if (!base) {
    std::puts("Could not map upper memory from /dev/mem");
    device::Close(fd);
    return false;
  }
  memFd = fd;
  windowBase = static_cast<uint8_t*>(base);
  std::printf("Got /dev/mem at %p\n", base);
  std::memset(blockTable, 0, sizeof blockTable);
  for (const ReservedRun& run : kReservedRuns) blockTable[run.first] = run.blocks;
  return true;
}

void* UpperMalloc(uint32_t bytes) {
  // 0 bytes wraps to 4,194,304 blocks, which never fit.
  uint32_t n = ((bytes - 1) >> 10) + 1;
  uint32_t i = 0;
  while (windowBase) {
    while (i < kUpperBlockCount && blockTable[i] != 0) i += static_cast<uint32_t>(blockTable[i]);
    if (i >= kUpperBlockCount || n > kUpperBlockCount - i) break;
    uint32_t taken = 0;
    for (uint32_t j = i + 1; j < i + n; ++j) {
      if (blockTable[j] != 0) {
        taken = j;
        break;
      }
    }
    if (taken == 0) {
      blockTable[i] = static_cast<int32_t>(n);
      return windowBase + static_cast<size_t>(i) * kUpperBlockSize;
    }
    i = taken;
  }
  std::fputs("UpperMalloc out of mem!", stdout);
  return nullptr;
}

void* UpperCalloc(uint32_t bytes) {
  void* pointer = UpperMalloc(bytes);
  if (pointer) std::memset(pointer, 0, bytes);
  return pointer;
}

void UpperFree(void* pointer) {
  uint32_t d = 0;
  // The frame buffers and the other reserved runs are never given out, so
  // freeing them would let surfaces overlap the shown picture.
  if (!WindowOffset(pointer, &d) || IsReservedStart(d >> 10)) {
    std::fprintf(stderr, "UpperFree of not UpperMalloced mem: %p\n", pointer);
    return;
  }
  if (d % kUpperBlockSize != 0) std::fprintf(stderr, "delete error: %p\n", pointer);
  blockTable[d >> 10] = 0;
}

int GetUpperSize(const void* pointer) {
  uint32_t d = 0;
  if (!WindowOffset(pointer, &d)) {
    std::fprintf(stderr, "GetUpperSize of not UpperMalloced mem: %p\n", pointer);
    return -1;
  }
  return blockTable[d >> 10] * static_cast<int>(kUpperBlockSize);
}

uint32_t GetUpperPhysAddress(const void* pointer) {
  uint32_t d = 0;
  return WindowOffset(pointer, &d) ? d + kUpperPhysicalBase : 0;
}

void CloseUpperMemory() {
  if (!windowBase) return;
  device::Close(memFd);
  memFd = -1;
  windowBase = nullptr;
}

int UpperMemoryDescriptor() { return memFd; }
uint8_t* UpperMemoryBase() { return windowBase; }
