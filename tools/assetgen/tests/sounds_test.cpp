// The generated sound effects: loud enough to be heard at the game's start
// volume, which plays them 50 dB down, and never clipped.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "tools/assetgen/sounds.h"

namespace {

// Each sample is widened to int before abs, so -32768 reads as 32768.
int Peak(const std::vector<int16_t>& samples) {
    int peak = 0;
    for (int16_t s : samples) peak = std::max(peak, std::abs(static_cast<int>(s)));
    return peak;
}

TEST(GeneratedSounds, BothPeakOneDecibelBelowFullScale) {
    const int expected = static_cast<int>(std::lround(32767 * std::pow(10.0, -1.0 / 20)));  // 29204
    // Runs the same checks on both generated sounds in one loop.
    for (const std::vector<int16_t>& sound : {MakeBlip(), MakeCheer()}) {
        ASSERT_FALSE(sound.empty());
        EXPECT_EQ(Peak(sound), expected);
        // Repeats the check in decibels, independently of the rounded sample count.
        EXPECT_NEAR(20 * std::log10(Peak(sound) / 32767.0), -1.0, 0.01);
    }
}

TEST(GeneratedSounds, NormalisingScalesTheWholeWaveToThePeak) {
    // The loudest input is -0.5, so it maps to exactly minus the -6 dB peak, about 16422, and the
    // other samples scale in proportion.
    const std::vector<int16_t> out = NormaliseToPeak({0.0, 0.25, -0.5, 0.125}, -6.0);
    const int peak = static_cast<int>(std::lround(32767 * std::pow(10.0, -6.0 / 20)));
    EXPECT_EQ(out, (std::vector<int16_t>{0, static_cast<int16_t>(std::lround(peak / 2.0)), static_cast<int16_t>(-peak),
                                         static_cast<int16_t>(std::lround(peak / 4.0))}));
    // A silent wave has no loudest sample, so its scale is zero and it stays all zeros.
    EXPECT_EQ(NormaliseToPeak({0.0, 0.0}, -1.0), (std::vector<int16_t>{0, 0}));
}

}  // namespace
