// The two sound effects: a short blip for every press and a cheer for a
// completed pick; 22050 Hz mono 16-bit samples.
#pragma once

#include <cstdint>
#include <vector>

constexpr int kSoundRate = 22050;

std::vector<int16_t> MakeBlip();
std::vector<int16_t> MakeCheer();
