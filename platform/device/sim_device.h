// The simulated handheld: the pieces of it that its components share. The
// core (physical memory, system registers, blitter, clock, window, shell and
// exec records) owns the registries below; device-node and register-range
// components register themselves in them.
#pragma once
#include <bitset>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <sys/types.h>

namespace device::sim {

// One open device node.
class DeviceFile {
 public:
  virtual ~DeviceFile() = default;
  virtual ssize_t Read(void* buffer, size_t size) = 0;
  virtual ssize_t Write(const void*, size_t) { return -1; }
  virtual int Ioctl(unsigned long, void*) { return -1; }
};

// Opens a node; answers nullptr when the node is absent in the current model.
using DeviceFileOpener = std::function<std::unique_ptr<DeviceFile>(int flags)>;
void RegisterDeviceFile(const std::string& devicePath, DeviceFileOpener opener);
// The path no longer opens a registered node; descriptors already open stay.
void RemoveDeviceFile(const std::string& devicePath);

// A range of 16-bit system registers with behaviour (the I2C controller);
// offsets are relative to the system register window; endOffset is the
// first offset behind the range.
class RegisterRange {
 public:
  virtual ~RegisterRange() = default;
  virtual uint16_t Read16(uint32_t offset) = 0;
  virtual void Write16(uint32_t offset, uint16_t value) = 0;
};
void AttachSystemRegisters(uint32_t firstOffset, uint32_t endOffset, RegisterRange* range);
// The range's offsets are plain registers again.
void DetachSystemRegisters(RegisterRange* range);

// What the host's keyboard and mouse do in the device window, filled by the
// window's event pump (which runs inside device reads on the main thread).
struct HostInput {
  std::bitset<512> keysDown;    // by SDL 1.2 key symbol
  // Keys pressed since the last presentation, released or not: a tap shorter
  // than one poll still reaches the program's next frame. They are let go
  // at the next presentation, or after kTapHoldMicroseconds without one.
  std::bitset<512> keysTapped;
  int64_t lastTapMicroseconds = 0;
  bool mouseDown = false;
  int mouseX = 0;             // in device pixels, 0..319
  int mouseY = 0;             // 0..239
  // A left press, released or not, that the touch screen keeps reporting at
  // its position until a presented frame has seen it: taken by a touch read,
  // then let go at the next presentation, or kTapHoldMicroseconds after the
  // press when no presentation follows the read (or no read comes).
  bool mouseTapped = false;
  bool mouseTapRead = false;
  int tapX = 0, tapY = 0;
  int64_t mouseTapMicroseconds = 0;
  bool quitRequested = false;
};
constexpr int64_t kTapHoldMicroseconds = 100000;
const HostInput& CurrentHostInput();
// Pumps the window's events (when a window is shown) into CurrentHostInput().
void PumpHostEvents();

// Device model: the F100 has buttons only, the F200 adds the touch screen
// and the battery node.
enum class Model { F100, F200 };
Model CurrentModel();

// The folder that stands for the device's root file system.
const std::string& SimRoot();

}  // namespace device::sim
