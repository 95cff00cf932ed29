// The simulated handheld as the handheld program starts it: configured from
// the environment before the program's own start-up, and reporting its
// records (frames, faults, shell commands, exec attempts) when it ends.
#pragma once

#include <string>

namespace device::sim {

// Resets the simulation from the SPOTWEN_SIM_* settings and arranges the
// report on standard output at process exit (after the program end). A
// script that cannot be read or has a bad line ends the process with exit
// code 2 and a message naming the file and the line, before the program
// starts. With SPOTWEN_SIM_WINDOW=1 the window opens here; when none can be
// shown the process ends with exit code 1 and a line saying why.
void StartSimulatedDevice();

// Loads a script file: its input events and its frame dumps, whose files
// are relative to the script's folder. A relative path is taken from the
// current folder now, so the program's later change of folder does not
// move it. False, with a message naming the file (and the line), when the
// file cannot be read or a line is bad.
bool LoadScriptFile(const std::string& path, std::string* error);

}  // namespace device::sim
