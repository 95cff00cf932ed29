// The simulation's state record: its start from the environment, reset,
// physical memory as one 32 MB memfd, and the fault list.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/device/sim_frame_dump.h"
#include "platform/device/sim_input.h"
#include "platform/device/sim_internal.h"

namespace device::sim {
namespace {

std::string ProgramFolder() {
  char buffer[4096] = {};
  ssize_t length = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  if (length <= 0) return ".";
  std::string path(buffer, static_cast<size_t>(length));
  size_t slash = path.rfind('/');
  return slash == std::string::npos || slash == 0 ? std::string(".") : path.substr(0, slash);
}

// Physical memory is a memfd so that every mapping of a range, the program's
// and the simulation's, sees the same bytes, as on the device.
void CreatePhysicalMemory(SimState& state) {
  if (state.memFd >= 0) return;
  state.memFd = memfd_create("spotwen-physical", MFD_CLOEXEC);
  if (state.memFd < 0 || ftruncate(state.memFd, kPhysicalSize) != 0) {
    std::perror("simulated physical memory");
    std::abort();
  }
  void* view = mmap(nullptr, kPhysicalSize, PROT_READ | PROT_WRITE, MAP_SHARED, state.memFd, 0);
  if (view == MAP_FAILED) {
    std::perror("simulated physical memory");
    std::abort();
  }
  state.phys = static_cast<uint8_t*>(view);
}

void Start(SimState& state, const SimConfig& config) {
  state.config = config;
  if (state.config.root.empty()) state.config.root = ProgramFolder() + "/simroot";
  if (state.config.keptFrames < 1) state.config.keptFrames = 1;
  if (state.config.busyReads < 0) state.config.busyReads = 0;
  state.started = true;
  LinkDeviceNodes();
  LinkShell();
  CreatePhysicalMemory(state);
  ZeroPhysicalMemory();
  state.virtualNow = kVirtualEpochMicroseconds;
  state.startMicros = 0;
  state.startMicros = NowMicroseconds();
  state.faults.clear();
  state.shellLog.clear();
  state.execLog.clear();
  state.hostInput = HostInput();
  // The buttons, touch and script of the run before must not reach this one.
  SetTestButtons(0);
  ReleaseTestTouch();
  SetButtonReadBytes(4);
  SetTouchIdleReadsNothing(false);
  LoadInputScript("", nullptr);
  LoadFrameDumps("", "", nullptr);
  state.keptFrames.assign(static_cast<size_t>(state.config.keptFrames),
                          std::vector<uint16_t>(kScreenWidth * kScreenHeight, 0));
  ResetSystemRegisters();
  ResetBlitter();
  WindowReset();
}

}  // namespace

SimState& State() {
  static SimState* state = new SimState();
  if (!state->started) Start(*state, ConfigFromEnvironment());
  return *state;
}

std::string AbsoluteFromCurrentFolder(const std::string& path) {
  if (path.empty() || path[0] == '/') return path;
  char* current = getcwd(nullptr, 0);
  const std::string folder = current ? current : "";
  std::free(current);
  if (folder.empty()) return path;
  return folder == "/" ? "/" + path : folder + "/" + path;
}

SimConfig ConfigFromEnvironment() {
  SimConfig config;
  // The program changes into its own folder later; a relative root must not follow.
  if (const char* root = std::getenv("SPOTWEN_SIM_ROOT"); root && *root) config.root = AbsoluteFromCurrentFolder(root);
  const char* window = std::getenv("SPOTWEN_SIM_WINDOW");
  config.window = window && std::strcmp(window, "1") == 0;
  const char* clock = std::getenv("SPOTWEN_SIM_CLOCK");
  if (clock && std::strcmp(clock, "real") == 0) {
    config.clock = ClockMode::Real;
  } else if (clock && std::strcmp(clock, "virtual") == 0) {
    config.clock = ClockMode::Virtual;
  } else {
    config.clock = config.window ? ClockMode::Real : ClockMode::Virtual;
  }
  const char* model = std::getenv("SPOTWEN_SIM_MODEL");
  config.model = model && std::strcmp(model, "F100") == 0 ? Model::F100 : Model::F200;
  return config;
}

void ResetSim(const SimConfig& config) {
  static SimState* state = &State();
  Start(*state, config);
}

const SimConfig& CurrentConfig() { return State().config; }
const std::string& SimRoot() { return State().config.root; }
Model CurrentModel() { return State().config.model; }

void AddFault(const std::string& text) {
  SimState& state = State();
  // A runaway program could fault every pixel; the count still tells.
  if (state.faults.size() < 10000) state.faults.push_back(text);
}

const std::vector<std::string>& Faults() { return State().faults; }

uint8_t* PhysicalRange(uint32_t physical, uint64_t length) {
  SimState& state = State();
  if (physical < kPhysicalBase) return nullptr;
  uint64_t offset = physical - kPhysicalBase;
  if (offset + length > kPhysicalSize) return nullptr;
  return state.phys + offset;
}

uint8_t* PhysicalPointer(uint32_t physical) { return PhysicalRange(physical, 1); }

void ZeroPhysicalMemory() {
  SimState& state = State();
  // Dropping the pages and growing the file again zeroes it without touching
  // 32 MB; the mappings stay valid.
  if (ftruncate(state.memFd, 0) != 0 || ftruncate(state.memFd, kPhysicalSize) != 0) {
    std::memset(state.phys, 0, kPhysicalSize);
  }
}

std::vector<uint16_t> PhysicalPixels(uint32_t physical, int width, int height, int pitchBytes) {
  std::vector<uint16_t> pixels;
  if (width <= 0 || height <= 0) return pixels;
  pixels.assign(static_cast<size_t>(width) * height, 0);
  for (int y = 0; y < height; ++y) {
    uint64_t row = physical + static_cast<uint64_t>(y) * pitchBytes;
    const uint8_t* source = row <= 0xFFFFFFFFu ? PhysicalRange(static_cast<uint32_t>(row), width * 2ull) : nullptr;
    if (source) std::memcpy(&pixels[static_cast<size_t>(y) * width], source, width * 2ull);
  }
  return pixels;
}

}  // namespace device::sim
