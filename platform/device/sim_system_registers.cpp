// The system-register window (16-bit registers at 0xC0000000): read-back
// storage, the vertical-sync level from the clock, the shown-address latch
// that presents a frame, and the ranges other components attach (I2C).
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/device/sim_internal.h"

namespace device::sim {
namespace {

constexpr uint32_t kVsyncRegister = 0x1182;
constexpr uint16_t kVsyncBit = 0x10;
// A write to kShownHigh presents the address held in these two halves. kShownHigh is kShownLow +
// 2, so one 32-bit write at kShownLow sets both halves before presenting.
constexpr uint32_t kShownLow = 0x2912;
constexpr uint32_t kShownHigh = 0x2914;

std::string Hex(const char* what, uint32_t value) {
  char text[80] = {};
  std::snprintf(text, sizeof text, "%s 0x%X", what, static_cast<unsigned>(value));
  return text;
}

// Ranges are searched in attach order and their end is exclusive, so where two overlap, the one
// attached first takes the offset.
RegisterRange* FindRange(uint32_t offset) {
  for (const AttachedRange& attached : State().ranges) {
    if (offset >= attached.first && offset < attached.end) return attached.range;
  }
  return nullptr;
}

// Offsets must be even and inside the window. An odd one such as 0x1183 records a fault, reads 0
// and drops the write.
bool ValidOffset(uint32_t offset) {
  if (offset < kSystemRegistersSize && offset % 2 == 0) return true;
  AddFault(Hex("system register access at bad offset", offset));
  return false;
}

void Present() {
  SimState& state = State();
  uint32_t address = (static_cast<uint32_t>(state.regs[kShownHigh / 2]) << 16) | state.regs[kShownLow / 2];
  state.shownAddress = address;
  // The kept frames form a ring indexed by the count before this presentation: with 3 kept, the
  // fourth frame (count 3) overwrites slot 0.
  std::vector<uint16_t>& kept = state.keptFrames[static_cast<size_t>(state.frameCount) % state.keptFrames.size()];
  const uint8_t* picture = PhysicalRange(address, kFrameBufferBytes);
  if (picture) {
    std::memcpy(kept.data(), picture, kFrameBufferBytes);
    WindowPresent(kept.data());
  } else {
    AddFault(Hex("display shows an address outside RAM", address));
    std::fill(kept.begin(), kept.end(), 0);
  }
  // The frame is counted and the listeners run even when the address was outside RAM and the slot
  // was cleared. Listeners see the new count, which is 1 for the first frame.
  ++state.frameCount;
  for (auto& listener : state.presentListeners) listener.second(state.frameCount);
}

class SystemRegisters : public IoWindow {
 public:
  uint16_t Read16(uint32_t offset) override {
    if (!ValidOffset(offset)) return 0;
    // Attached ranges are checked first, so one covering the sync or shown-address offsets takes
    // them over.
    if (RegisterRange* range = FindRange(offset)) return range->Read16(offset);
    SimState& state = State();
    if (offset == kVsyncRegister) {
      ClockPoll();
      // High during the blank at the end of every refresh period.
      bool blank = ElapsedMicroseconds() % kRefreshMicroseconds >= kRefreshMicroseconds - kBlankMicroseconds;
      // The stored sync bit is dropped, so that bit reflects only the clock.
      uint16_t level = state.regs[offset / 2] & ~kVsyncBit;
      return blank ? level | kVsyncBit : level;
    }
    return state.regs[offset / 2];
  }

  void Write16(uint32_t offset, uint16_t value) override {
    if (!ValidOffset(offset)) return;
    if (RegisterRange* range = FindRange(offset)) {
      range->Write16(offset, value);
      return;
    }
    // Stored before Present, which reads the new high half from storage.
    State().regs[offset / 2] = value;
    // The high half is written last, so it latches the whole address.
    if (offset == kShownHigh) Present();
  }

  uint32_t Read32(uint32_t offset) override {
    return Read16(offset) | static_cast<uint32_t>(Read16(offset + 2)) << 16;
  }

  void Write32(uint32_t offset, uint32_t value) override {
    // The low half is written first, so a 32-bit write at kShownLow presents an address with both
    // halves new.
    Write16(offset, static_cast<uint16_t>(value));
    Write16(offset + 2, static_cast<uint16_t>(value >> 16));
  }
};

}  // namespace

IoWindow& SystemRegisterWindow() {
  static SystemRegisters* window = new SystemRegisters();
  return *window;
}

void ResetSystemRegisters() {
  SimState& state = State();
  // Only the storage and the frame counters are reset; attached ranges and present listeners
  // remain.
  state.regs.assign(kSystemRegistersSize / 2, 0);
  // Power-on values of the display registers that start-up saves and restores.
  state.regs[0x0904 / 2] = 0x0302;
  state.regs[0x090A / 2] = 0x00F0;
  state.regs[0x0910 / 2] = 0x4904;
  state.shownAddress = 0;
  state.frameCount = 0;
}

void AttachSystemRegisters(uint32_t firstOffset, uint32_t endOffset, RegisterRange* range) {
  State().ranges.push_back(AttachedRange{firstOffset, endOffset, range});
}

void DetachSystemRegisters(RegisterRange* range) {
  auto& ranges = State().ranges;
  ranges.erase(std::remove_if(ranges.begin(), ranges.end(), [range](const AttachedRange& a) { return a.range == range; }),
               ranges.end());
}

uint16_t Reg16(uint32_t offset) {
  // Reg16 and SetReg16 reach the storage directly, with no fault, attached range, sync bit or
  // presentation. Offsets outside the window read 0 or are ignored, and an odd offset shares the
  // slot of the even offset below it.
  return offset < kSystemRegistersSize ? State().regs[offset / 2] : 0;
}

void SetReg16(uint32_t offset, uint16_t value) {
  if (offset < kSystemRegistersSize) State().regs[offset / 2] = value;
}

uint32_t ShownAddress() { return State().shownAddress; }
int FrameCount() { return State().frameCount; }

std::vector<uint16_t> ShownFrame() {
  // Reads the memory at the shown address now, so writes made after the presentation appear here
  // but not in Frame.
  return PhysicalPixels(State().shownAddress, kScreenWidth, kScreenHeight, kScreenWidth * 2);
}

std::vector<uint16_t> Frame(int n) {
  SimState& state = State();
  int kept = static_cast<int>(state.keptFrames.size());
  // Only the last kept frames exist: with 10 presented and 3 kept, n from 7 to 9 is returned from
  // slot n % 3, and any other n gives an empty vector.
  if (n < 0 || n >= state.frameCount || n < state.frameCount - kept) return {};
  return state.keptFrames[static_cast<size_t>(n) % state.keptFrames.size()];
}

int AddPresentListener(std::function<void(int frameCount)> listener) {
  SimState& state = State();
  const int id = state.nextPresentListener++;
  state.presentListeners.emplace_back(id, std::move(listener));
  return id;
}

void RemovePresentListener(int id) {
  auto& listeners = State().presentListeners;
  listeners.erase(std::remove_if(listeners.begin(), listeners.end(), [id](const auto& l) { return l.first == id; }),
                  listeners.end());
}

}  // namespace device::sim
