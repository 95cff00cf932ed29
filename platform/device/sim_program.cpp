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

namespace device::sim {
namespace {

// The dump lines of the script named by SPOTWEN_SIM_SCRIPT, files relative
// to the script's folder.
void LoadScriptDumps() {
  const char* path = std::getenv("SPOTWEN_SIM_SCRIPT");
  if (!path || !*path) return;
  std::ifstream file(path);
  if (!file) return;
  std::stringstream text;
  text << file.rdbuf();
  const std::string name = path;
  const size_t slash = name.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : name.substr(0, slash);
  std::string error;
  if (!LoadFrameDumps(text.str(), folder, &error)) std::fprintf(stderr, "sim: bad script line: %s\n", error.c_str());
}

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

void StartSimulatedDevice() {
  ResetSim(ConfigFromEnvironment());
  // Buttons, touch screen, battery and identity, and the input script.
  InstallInputNodes();
  LoadScriptDumps();
  AddScriptFrameListener([](uint32_t) { RunFrameDumps(); });
  std::atexit(PrintReport);
}

}  // namespace device::sim
