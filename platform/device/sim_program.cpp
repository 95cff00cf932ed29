// Start-up and final report of the simulated handheld for the handheld
// program. The report comes after the program end's own lines, because it is
// registered with atexit before the program registers its end.
#include "platform/device/sim_program.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/device/sim_control.h"
#include "platform/device/sim_frame_dump.h"
#include "platform/device/sim_input.h"
#include "platform/device/sim_internal.h"

namespace device::sim {
namespace {

void PrintReport() {
  // A message of the program may have left the line open.
  std::printf("\n");
  std::printf("sim: frames %d\n", FrameCount());
  std::printf("sim: faults %zu\n", Faults().size());
  for (const std::string& fault : Faults()) std::printf("sim: fault %s\n", fault.c_str());
  for (const std::string& command : ShellLog()) std::printf("sim: shell %s\n", command.c_str());
  for (const ExecRecord& exec : ExecLog())
    std::printf("sim: exec %s %s %s\n", exec.path.c_str(), exec.arg0.c_str(), exec.started ? "started" : "failed");
  std::fflush(stdout);
}

}  // namespace

bool LoadScriptFile(const std::string& path, std::string* error) {
  const std::string absolute = AbsoluteFromCurrentFolder(path);
  std::ifstream file(absolute);
  if (!file) {
    if (error) *error = "cannot read script " + absolute;
    return false;
  }
  std::stringstream text;
  text << file.rdbuf();
  const std::string folder = absolute.substr(0, absolute.rfind('/'));
  std::string line;
  if (!LoadInputScript(text.str(), &line) || !LoadFrameDumps(text.str(), folder, &line)) {
    if (error) *error = "bad script " + absolute + ", " + line;
    return false;
  }
  return true;
}

void StartSimulatedDevice() {
  ResetSim(ConfigFromEnvironment());
  // Buttons, touch screen, battery and identity, and the input script.
  InstallInputNodes();
  AddScriptFrameListener([](uint32_t) { RunFrameDumps(); });
  if (const char* script = std::getenv("SPOTWEN_SIM_SCRIPT"); script && *script) {
    std::string error;
    if (!LoadScriptFile(script, &error)) {
      // A run that cannot follow its script must not start and wait for
      // input that never comes; nothing has started that needs an end.
      std::fprintf(stderr, "sim: %s\n", error.c_str());
      std::fflush(nullptr);
      std::_Exit(2);
    }
  }
  // Asked to show the device, a run that cannot must not play on unseen,
  // with no key to end it.
  if (CurrentConfig().window) {
    std::string reason;
    if (!OpenRealWindow(&reason)) {
      std::fprintf(stderr, "sim: SPOTWEN_SIM_WINDOW=1, but no window can be opened: %s\n", reason.c_str());
      std::fflush(nullptr);
      std::_Exit(1);
    }
  }
  std::atexit(PrintReport);
}

}  // namespace device::sim
