// Frame dumps of the simulated display: "at <frame> dump <file.png>" lines of
// the simulation's script write the picture presented at that script frame
// (the picture shown then, also while the program waits) as a PNG file.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace device::sim {

// Takes the dump lines of a script; relative file names are taken from
// folder. Other lines are skipped. False, with the line, when one is bad.
bool LoadFrameDumps(const std::string& text, const std::string& folder, std::string* error);
// Writes the last presented picture for the pending dumps whose frame the
// script has reached; called whenever the script's frame moves.
void RunFrameDumps();
// A 320 x 240 RGB565 picture as an 8-bit RGB PNG file; false when it fails.
bool WriteFramePng(const std::string& path, const std::vector<uint16_t>& pixels);

}  // namespace device::sim
