// Start-up and final report of the simulated handheld for the handheld
// program. The report comes after the program end's own lines, because it is
// registered with atexit before the program registers its end.
#include "platform/device/sim_program.h"

#include <cstdio>
#include <cstdlib>

#include "platform/device/sim_control.h"

namespace device::sim {
namespace {

void PrintReport() {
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
  std::atexit(PrintReport);
}

}  // namespace device::sim
