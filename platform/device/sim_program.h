// The simulated handheld as the handheld program starts it: configured from
// the environment before the program's own start-up, and reporting its
// records (frames, faults, shell commands, exec attempts) when it ends.
#pragma once

namespace device::sim {

// Resets the simulation from the SPOTWEN_SIM_* settings and arranges the
// report on standard output at process exit (after the program end).
void StartSimulatedDevice();

}  // namespace device::sim
