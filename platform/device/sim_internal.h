// What the simulation's own parts share among themselves (not for callers):
// the one state record, physical memory, the clock, faults, the window and
// the two register windows.
#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/device/device_io.h"
#include "platform/device/sim_control.h"

namespace device::sim {

struct AttachedRange {
  uint32_t first = 0;
  uint32_t end = 0;
  RegisterRange* range = nullptr;
};

struct OpenNode {
  std::string path;
  std::unique_ptr<DeviceFile> file;
  bool isMemory = false;
};

// The simulation's state. Allocated once and never destroyed, so exit
// handlers that touch the device after the program end still find it.
struct SimState {
  bool started = false;
  SimConfig config;
  // Physical memory: one memfd, and the simulation's own view of it.
  int memFd = -1;
  uint8_t* phys = nullptr;
  // Clock.
  int64_t virtualNow = 0;
  int64_t startMicros = 0;
  // System registers.
  std::vector<uint16_t> regs;
  std::vector<AttachedRange> ranges;
  uint32_t shownAddress = 0;
  int frameCount = 0;
  std::vector<std::vector<uint16_t>> keptFrames;
  std::vector<std::pair<int, std::function<void(int)>>> presentListeners;
  int nextPresentListener = 1;
  // Blitter.
  uint32_t blitRegs[kBlitterSize / 4] = {};
  int blitBusy = 0;
  std::vector<BlitRecord> blitLog;
  size_t blitCount = 0;
  // Records.
  std::vector<std::string> faults;
  std::vector<std::string> shellLog;
  std::vector<ExecRecord> execLog;
  // Device nodes.
  std::map<std::string, DeviceFileOpener> openers;
  std::map<int, OpenNode> openNodes;
  int nextFd = 0x4000;
  // Host input from the window.
  HostInput hostInput;
};

// The state, started from the environment on first use.
SimState& State();
// A relative path joined to the current folder (the folder a program was
// started from, when called at its start); an absolute path as it is.
std::string AbsoluteFromCurrentFolder(const std::string& path);
void AddFault(const std::string& text);

// Physical memory: the simulation's pointer for [physical, physical+length),
// or nullptr when the range is not all RAM.
uint8_t* PhysicalRange(uint32_t physical, uint64_t length);
void ZeroPhysicalMemory();

// Clock polls from register reads: advance virtual time by one quantum.
void ClockPoll();
// Microseconds since the simulation started (real or virtual).
int64_t ElapsedMicroseconds();

// The two register windows.
IoWindow& SystemRegisterWindow();
IoWindow& BlitterWindow();
void ResetSystemRegisters();
void ResetBlitter();

// Empty functions that Start() calls, so that the device nodes and the shell
// records are linked whenever the core is, even into test programs that carry
// weak stand-ins of the device functions.
void LinkDeviceNodes();
void LinkShell();

// The presented picture reaches the window (when it is on).
void WindowPresent(const uint16_t* pixels);
void WindowReset();
// Opens the window now. False, with the reason, when no window can be shown:
// no display or a bad one, or only SDL's off-screen or text drivers.
bool OpenRealWindow(std::string* reason);

}  // namespace device::sim
