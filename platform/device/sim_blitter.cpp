// The blitter (32-bit registers at 0xE0020000): registers that keep their
// last value, an operation run synchronously on a write of 1 to the run
// register, a busy bit for a few reads, a log of decoded operations, and
// faults for writes outside the back frame buffer or reads outside RAM.
#include <cstdio>
#include <cstring>

#include "platform/device/blitter_registers.h"
#include "platform/device/sim_internal.h"

namespace device::sim {
namespace {

using namespace device::blitter;

// Indexes the register copy by word, so the offset must be a multiple of 4 below the window size;
// kSize (0x2C), for example, is slot 11.
uint32_t Reg(uint32_t offset) { return State().blitRegs[offset / 4]; }

// At most 119 characters are kept, and a format may use one or two unsigned values.
std::string Text(const char* format, uint32_t a, uint32_t b = 0) {
  char text[120] = {};
  std::snprintf(text, sizeof text, format, static_cast<unsigned>(a), static_cast<unsigned>(b));
  return text;
}

// Destination rows must lie inside the frame buffer that is not shown.
bool InsideBackBuffer(uint32_t start, uint32_t bytes) {
  // The shown buffer is skipped, so while the display shows one frame buffer only the other
  // accepts rows; when it shows neither, both do.
  uint32_t shown = State().shownAddress;
  for (uint32_t buffer : {kFirstFrameBuffer, kSecondFrameBuffer}) {
    if (buffer == shown) continue;
    // The end is summed in 64 bits so that a start near the top of the address space cannot wrap
    // around and pass.
    if (start >= buffer && static_cast<uint64_t>(start) + bytes <= buffer + kFrameBufferBytes) return true;
  }
  return false;
}

// Each start is counted and, below the log limit, recorded before it is decoded, so unknown or
// faulting operations still appear in the log.
void RunOperation() {
  SimState& state = State();
  BlitRecord record;
  record.destControl = Reg(kDestControl);
  record.destAddress = Reg(kDestAddress);
  record.destPitch = Reg(kDestPitch);
  record.sourceControl = Reg(kSourceControl);
  record.sourceAddress = Reg(kSourceAddress);
  record.sourcePitch = Reg(kSourcePitch);
  record.patternControl = Reg(kPatternControl);
  record.patternColour0 = Reg(kPatternColour0);
  record.patternColour1 = Reg(kPatternColour1);
  record.size = Reg(kSize);
  record.operation = Reg(kOperation);
  ++state.blitCount;
  if (state.blitLog.size() < state.config.blitLogLimit) state.blitLog.push_back(record);

  // The low byte chooses the operation: 0xF0 fills with pattern colour 0, 0xCC copies the source
  // and 0xAA does nothing.
  uint32_t rop = record.operation & 0xFF;
  if (rop == 0xAA) return;  // leaves the destination, reads nothing
  if (rop != 0xF0 && rop != 0xCC) {
    AddFault(Text("blitter: unknown raster operation 0x%X", rop));
    return;
  }
  // The size packs the width in the low half and the height in the high half; 0x00F00140 gives 320
  // x 240.
  uint32_t width = record.size & 0xFFFF;
  uint32_t height = record.size >> 16;
  // The odd-pixel bit moves the start by one 16-bit pixel within its word.
  uint32_t dest = record.destAddress + (record.destControl & kOddPixel ? 2 : 0);
  uint32_t source = record.sourceAddress + (record.sourceControl & kOddPixel ? 2 : 0);
  bool keyed = (record.operation & kKeyEnable) != 0;
  uint16_t key = static_cast<uint16_t>(record.operation >> 16);
  uint16_t colour = static_cast<uint16_t>(record.patternColour0);
  for (uint32_t row = 0; row < height; ++row) {
    // Row addresses are worked out in 64 bits, so a large pitch faults instead of wrapping. A row
    // that faults is skipped and the later rows are still drawn.
    uint64_t destRow = dest + static_cast<uint64_t>(row) * record.destPitch;
    if (destRow > 0xFFFFFFFFu || !InsideBackBuffer(static_cast<uint32_t>(destRow), width * 2)) {
      AddFault(Text("blitter: write outside the back buffer at 0x%X, %u pixels",
                    static_cast<uint32_t>(destRow), width));
      continue;
    }
    uint8_t* to = PhysicalRange(static_cast<uint32_t>(destRow), width * 2);
    if (rop == 0xF0) {
      for (uint32_t x = 0; x < width; ++x) std::memcpy(to + 2 * x, &colour, 2);
      continue;
    }
    uint64_t sourceRow = source + static_cast<uint64_t>(row) * record.sourcePitch;
    const uint8_t* from = sourceRow > 0xFFFFFFFFu ? nullptr : PhysicalRange(static_cast<uint32_t>(sourceRow), width * 2);
    if (!from) {
      AddFault(Text("blitter: read outside RAM at 0x%X, %u pixels", static_cast<uint32_t>(sourceRow), width));
      continue;
    }
    for (uint32_t x = 0; x < width; ++x) {
      uint16_t pixel = 0;
      std::memcpy(&pixel, from + 2 * x, 2);
      // With keying on, source pixels equal to the key leave the destination pixel as it was.
      if (!keyed || pixel != key) std::memcpy(to + 2 * x, &pixel, 2);
    }
  }
}

class Blitter : public IoWindow {
 public:
  // Each read of the run register costs one clock quantum and answers 1 while busy reads remain;
  // with busyReads 2, reads answer 1, 1, then 0.
  uint32_t Read32(uint32_t offset) override {
    if (!Valid(offset)) return 0;
    SimState& state = State();
    if (offset != kRun) return state.blitRegs[offset / 4];
    ClockPoll();
    if (state.blitBusy == 0) return 0;
    --state.blitBusy;
    return 1;
  }

  void Write32(uint32_t offset, uint32_t value) override {
    if (!Valid(offset)) return;
    SimState& state = State();
    if (offset != kRun) {
      state.blitRegs[offset / 4] = value;
      return;
    }
    // Only a value of 1 starts an operation. It runs at once, and only the busy count that follows
    // models the time it takes.
    if (value != 1) return;
    if (state.blitBusy > 0) AddFault("blitter: started while busy");
    RunOperation();
    state.blitBusy = state.config.busyReads;
  }

  // The blitter accepts only 32-bit access, so 16-bit reads and writes fault and do nothing.
  uint16_t Read16(uint32_t offset) override {
    AddFault(Text("blitter: 16-bit read at 0x%X", offset));
    return 0;
  }
  void Write16(uint32_t offset, uint16_t) override { AddFault(Text("blitter: 16-bit write at 0x%X", offset)); }

 private:
  // Offsets without a named register, such as 0x18, still pass and are stored.
  static bool Valid(uint32_t offset) {
    if (offset < kBlitterSize && offset % 4 == 0) return true;
    AddFault(Text("blitter: access at bad offset 0x%X", offset));
    return false;
  }
};

}  // namespace

IoWindow& BlitterWindow() {
  // Built on the first call and kept for the rest of the process.
  static Blitter* window = new Blitter();
  return *window;
}

// Resets only the blitter's part of the state: registers, busy count, log and count.
void ResetBlitter() {
  SimState& state = State();
  std::memset(state.blitRegs, 0, sizeof state.blitRegs);
  state.blitBusy = 0;
  state.blitLog.clear();
  state.blitCount = 0;
}

// Compares the two records byte for byte.
bool BlitRecord::operator==(const BlitRecord& other) const {
  return std::memcmp(this, &other, sizeof *this) == 0;
}

std::string Describe(const BlitRecord& r) {
  char text[300] = {};
  std::snprintf(text, sizeof text,
                "{dctrl 0x%X daddr 0x%X dpitch %u sctrl 0x%X saddr 0x%X spitch %u pctrl 0x%X pcol 0x%X,0x%X "
                "size 0x%X op 0x%X}",
                r.destControl, r.destAddress, r.destPitch, r.sourceControl, r.sourceAddress, r.sourcePitch,
                r.patternControl, r.patternColour0, r.patternColour1, r.size, r.operation);
  return text;
}

const std::vector<BlitRecord>& BlitLog() { return State().blitLog; }
size_t BlitCount() { return State().blitCount; }
// Unlike the log limit, which only stops recording, this clears the count as well.
void ClearBlitLog() {
  State().blitLog.clear();
  State().blitCount = 0;
}

}  // namespace device::sim
