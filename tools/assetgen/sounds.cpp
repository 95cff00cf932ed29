// Sound synthesis: an enveloped sine blip, and a cheer of a rising major
// arpeggio over band-limited noise (a crowd-like hiss) that fades out. Both
// are normalised to the same peak near full scale, since the game plays them
// far below it at its start volume.
#include "tools/assetgen/sounds.h"

#include <cmath>

std::vector<int16_t> NormaliseToPeak(const std::vector<double>& wave, double peakDbfs) {
    double loudest = 0;
    for (double sample : wave) loudest = std::fmax(loudest, std::fabs(sample));
    const double scale = loudest > 0 ? 32767.0 * std::pow(10.0, peakDbfs / 20.0) / loudest : 0.0;
    std::vector<int16_t> out(wave.size());
    for (size_t i = 0; i < wave.size(); ++i) out[i] = static_cast<int16_t>(std::lround(wave[i] * scale));
    return out;
}

std::vector<int16_t> MakeBlip() {
    const int count = kSoundRate * 60 / 1000;  // 60 ms
    std::vector<double> wave(count);
    for (int i = 0; i < count; ++i) {
        const double t = static_cast<double>(i) / kSoundRate;
        const double envelope = std::fmin(1.0, i / 60.0) * std::exp(-t * 40);
        wave[i] = envelope * std::sin(2 * M_PI * 880 * t);
    }
    return NormaliseToPeak(wave, kSoundPeakDbfs);
}

std::vector<int16_t> MakeCheer() {
    const int count = kSoundRate;  // 1 s
    std::vector<double> wave(count);
    const double notes[4] = {523.25, 659.25, 783.99, 1046.5};
    uint32_t noise = 12345;
    double lowPass = 0;
    for (int i = 0; i < count; ++i) {
        const double t = static_cast<double>(i) / kSoundRate;
        double tone = 0;
        for (int n = 0; n < 4; ++n) {
            const double start = n * 0.08;
            if (t >= start) tone += std::sin(2 * M_PI * notes[n] * t) * std::exp(-(t - start) * 3);
        }
        noise = noise * 1664525u + 1013904223u;
        const double white = static_cast<double>(noise >> 8) / 8388608.0 - 1.0;
        lowPass += (white - lowPass) * 0.25;
        const double fade = t < 0.05 ? t / 0.05 : std::exp(-(t - 0.05) * 2.5);
        wave[i] = 0.22 * tone + 0.5 * lowPass * fade;
    }
    return NormaliseToPeak(wave, kSoundPeakDbfs);
}
