// Control and inspection of the simulated handheld, for tests and for the
// simulation's own program wrapper: configuration and reset, the presented
// frames, the blitter log, faults, the shell and exec records and registers.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/device/sim_device.h"

namespace device::sim {

// Physical RAM that the device maps through "/dev/mem": 32 MB from 0x2000000.
constexpr uint32_t kPhysicalBase = 0x2000000;
constexpr uint32_t kPhysicalSize = 0x2000000;
// The register blocks.
constexpr uint32_t kSystemRegistersBase = 0xC0000000;
constexpr uint32_t kSystemRegistersSize = 0x10000;
constexpr uint32_t kBlitterBase = 0xE0020000;
constexpr uint32_t kBlitterSize = 0x100;
// The display.
constexpr int kScreenWidth = 320;
constexpr int kScreenHeight = 240;
constexpr uint32_t kFirstFrameBuffer = 0x3101000;
constexpr uint32_t kSecondFrameBuffer = 0x3381000;
constexpr uint32_t kFrameBufferBytes = kScreenWidth * kScreenHeight * 2;
// Virtual time starts at 2007-03-04 05:06:07 UTC so that seeds are fixed.
constexpr int64_t kVirtualEpochMicroseconds = 1172984767LL * 1000000;
// Every clock read, vertical-sync poll and blitter poll advances virtual time
// by this much, so that spin loops end.
constexpr int64_t kVirtualQuantumMicroseconds = 20;
// One display refresh (60 Hz) and the vertical blank at its end.
constexpr int64_t kRefreshMicroseconds = 16667;
constexpr int64_t kBlankMicroseconds = 1250;

enum class ClockMode { Real, Virtual };

struct SimConfig {
  std::string root;        // the device's root file system; empty: "simroot" next to the program
  ClockMode clock = ClockMode::Virtual;
  Model model = Model::F200;
  bool window = false;     // show presented frames in an SDL 1.2 window
  int busyReads = 2;       // reads of the blitter's run register that answer busy after a start
  int keptFrames = 8;      // presented frames kept for Frame(n)
  size_t blitLogLimit = 65536;  // records kept in the blitter log (later ones are only counted)
};

// The settings from SPOTWEN_SIM_ROOT, SPOTWEN_SIM_CLOCK (real|virtual; unset:
// real with a window, else virtual), SPOTWEN_SIM_MODEL (F100|F200) and
// SPOTWEN_SIM_WINDOW (1 shows the window).
SimConfig ConfigFromEnvironment();
// Starts the simulation afresh: physical memory zeroed, registers at their
// power-on values, logs, frames and faults empty, the clock at its epoch, no
// button or touch held, no input script or frame dumps.
// Registered device files, register ranges, listeners and open descriptors stay.
// Without a call the simulation starts from ConfigFromEnvironment().
void ResetSim(const SimConfig& config);
const SimConfig& CurrentConfig();

// The physical address the display shows (latched by the second address pair).
uint32_t ShownAddress();
// Frames presented so far (every write of the shown address's high half).
int FrameCount();
// The picture at the shown address now, 320 x 240 RGB565, top row first.
std::vector<uint16_t> ShownFrame();
// The picture presented as frame n (0 = the first presentation); empty when
// that frame is no longer kept.
std::vector<uint16_t> Frame(int n);
// Pixels of physical memory as a width x height picture with the given pitch.
std::vector<uint16_t> PhysicalPixels(uint32_t physical, int width, int height, int pitchBytes);
// Direct access to physical memory for tests; nullptr outside RAM.
uint8_t* PhysicalPointer(uint32_t physical);
// Called after every presentation with the new frame count (script runners,
// button schedules) until removed by the answered id; resets keep it.
int AddPresentListener(std::function<void(int frameCount)> listener);
void RemovePresentListener(int id);

// One blitter operation as its registers held it when it was started.
struct BlitRecord {
  uint32_t destControl = 0, destAddress = 0, destPitch = 0;
  uint32_t sourceControl = 0, sourceAddress = 0, sourcePitch = 0;
  uint32_t patternControl = 0, patternColour0 = 0, patternColour1 = 0;
  uint32_t size = 0, operation = 0;
  bool operator==(const BlitRecord& other) const;
};
std::string Describe(const BlitRecord& record);
const std::vector<BlitRecord>& BlitLog();
size_t BlitCount();  // all operations, also those past the log limit
void ClearBlitLog();

// Wrong uses of the simulated hardware (blitter writes outside the back frame
// buffer, reads outside RAM, starts while busy, unknown operations, bad
// register offsets). A correct program causes none.
const std::vector<std::string>& Faults();

// Shell commands as given to System ("sync" from Sync too), in order.
const std::vector<std::string>& ShellLog();
struct ExecRecord {
  std::string path;      // as the program gave it
  std::string arg0;
  std::string hostPath;  // where it was looked for on this machine
  bool started = false;  // a stand-in under the sim root was executed
};
const std::vector<ExecRecord>& ExecLog();

// System registers by offset, bypassing attached ranges and vertical sync.
uint16_t Reg16(uint32_t offset);
void SetReg16(uint32_t offset, uint16_t value);

// Virtual time in microseconds (since the epoch); real time in real mode.
int64_t NowMicroseconds();
// Moves virtual time on; nothing in real mode.
void AdvanceClock(int64_t microseconds);

// Replaces what the window's event pump reports (tests of input code).
void SetHostInput(const HostInput& input);
// The window's picture at a window pixel as 0xRRGGBB (the window shows the
// display at twice its size); -1 when no window is shown.
int32_t WindowPixel(int x, int y);

}  // namespace device::sim
