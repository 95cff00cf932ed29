// The two sound effects: a short blip for every press and a cheer for a
// completed pick; 22050 Hz mono 16-bit samples.
#pragma once

#include <cstdint>
#include <vector>

constexpr int kSoundRate = 22050;
// Both sounds peak here, in dB below a full-scale 16-bit sample.
constexpr double kSoundPeakDbfs = -1.0;

std::vector<int16_t> MakeBlip();
std::vector<int16_t> MakeCheer();
// 16-bit samples of a wave scaled so that its loudest sample lies at
// peakDbfs; a silent wave stays silent.
std::vector<int16_t> NormaliseToPeak(const std::vector<double>& wave, double peakDbfs);
