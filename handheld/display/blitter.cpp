// Register words of the blitter's operations. Addresses go to the blitter
// rounded down to 4 bytes, with control bit 0x10 when the first pixel is the
// second half of that word.
#include "handheld/display/blitter.h"

#include "platform/device/blitter_registers.h"

namespace {

using namespace device::blitter;

constexpr uint32_t kScreenPitch = 640;
constexpr uint32_t kFirstFrameBuffer = 0x3101000;

device::IoWindow* blitter = nullptr;

// The half-word flag comes from the address itself: for a source whose rows
// are not 4-byte aligned the x parity would name the wrong pixel.
uint32_t OddFlag(uint32_t address) { return (address & 2) ? kOddPixel : 0; }
uint32_t Aligned(uint32_t address) { return address & ~3u; }
uint32_t Size(int w, int h) { return static_cast<uint32_t>(h) * 65536u + static_cast<uint32_t>(w); }

void Set(uint32_t offset, uint32_t value) { blitter->Write32(offset, value); }

void StartAndWait() {
  Set(kRun, 1);
  WaitBlitterIdle();
}

// Words written, then: wait, start, wait, and the finishing operation.
void RunWithFinishing() {
  WaitBlitterIdle();
  StartAndWait();
  RunFinishing();
}

}  // namespace

void BindBlitter(device::IoWindow* registers) { blitter = registers; }
bool BlitterBound() { return blitter != nullptr; }

void WaitBlitterIdle() {
  if (!blitter) return;
  while (blitter->Read32(kRun) & 1) {
  }
}

void RunStartupTouch() {
  if (!blitter) return;
  Set(kDestControl, 0x60);
  Set(kDestAddress, kFirstFrameBuffer);
  Set(kSourceControl, 0x100);
  Set(kPatternControl, 0);
  Set(kSize, Size(8, 1));
  Set(kOperation, 0x3AA);
  StartAndWait();
}

void RunClear(uint32_t destPhys) {
  if (!blitter) return;
  Set(kDestControl, 0x20);
  Set(kDestAddress, destPhys);
  Set(kDestPitch, kScreenPitch);
  Set(kPatternControl, 0x30);
  Set(kPatternColour0, 0);
  Set(kPatternColour1, 0);
  Set(kSize, Size(320, 240));
  Set(kOperation, 0x3F0);
  RunWithFinishing();
}

void RunFill(uint32_t destPhys, int w, int h, uint16_t color) {
  if (!blitter) return;
  Set(kDestControl, 0x20 | OddFlag(destPhys));
  Set(kDestAddress, Aligned(destPhys));
  Set(kDestPitch, kScreenPitch);
  Set(kSourceControl, 0);
  Set(kPatternControl, 0x30);
  Set(kPatternColour0, color);
  Set(kPatternColour1, color);
  Set(kSize, Size(w, h));
  Set(kOperation, 0x7F0);
  RunWithFinishing();
}

namespace {

void SetCopyWords(uint32_t destPhys, uint32_t sourcePhys, int sourcePitch, int w, int h) {
  Set(kDestControl, 0x20 | OddFlag(destPhys));
  Set(kDestAddress, Aligned(destPhys));
  Set(kDestPitch, kScreenPitch);
  Set(kSourceControl, 0x1A0 | OddFlag(sourcePhys));
  Set(kSourceAddress, Aligned(sourcePhys));
  Set(kSourcePitch, static_cast<uint32_t>(sourcePitch));
  Set(kPatternControl, 0);
  Set(kSize, Size(w, h));
}

}  // namespace

void RunCopy(uint32_t destPhys, uint32_t sourcePhys, int sourcePitch, int w, int h) {
  if (!blitter) return;
  SetCopyWords(destPhys, sourcePhys, sourcePitch, w, h);
  Set(kOperation, 0x7CC);
  RunWithFinishing();
}

void RunCopyKeyed(uint32_t destPhys, uint32_t sourcePhys, int sourcePitch, int w, int h, uint16_t key) {
  if (!blitter) return;
  SetCopyWords(destPhys, sourcePhys, sourcePitch, w, h);
  Set(kOperation, static_cast<uint32_t>(key) * 65536u + 0xFCC);
  RunWithFinishing();
}

void RunFinishing() {
  if (!blitter) return;
  Set(kDestControl, 0x60);
  Set(kDestAddress, kFirstFrameBuffer);
  Set(kDestPitch, 4);
  Set(kSourceControl, 0x120);
  Set(kPatternControl, 0x30);
  Set(kPatternColour0, 0xFFFFFFFF);
  Set(kPatternColour1, 0xFFFFFFFF);
  Set(kSize, Size(32, 1));
  Set(kOperation, 0x7AA);
  StartAndWait();
}
