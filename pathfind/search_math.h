// The planner's float arithmetic in its two rounding modes. The desktop
// program works from float operands at double precision and rounds once when
// a value is stored; the handheld program rounds to float after every step.
// Ties in f, and with them the path chosen, can differ between the two.
#pragma once

#include <cstdint>

#if defined(SPOTWEN_HANDHELD)
constexpr bool kPathRoundEachStep = true;
#else
constexpr bool kPathRoundEachStep = false;
#endif

// The step cost of a free cell: value / largest value + 1, in [1, 2].
template <bool kRoundEachStep = kPathRoundEachStep>
inline float NormalisedCost(float value, float largest) {
    if (kRoundEachStep) {
        const float ratio = value / largest;
        return ratio + 1.0f;
    }
    return static_cast<float>(static_cast<double>(value) / static_cast<double>(largest) + 1.0);
}

// g' = g + c * factor (factor 1 for orthogonal steps).
template <bool kRoundEachStep = kPathRoundEachStep>
inline float StepCost(float g, float cost, float factor) {
    if (kRoundEachStep) {
        const float step = cost * factor;
        return g + step;
    }
    return static_cast<float>(static_cast<double>(g) +
                              static_cast<double>(cost) * static_cast<double>(factor));
}

// f' = g' + w * (h - g'): w blends the cost so far with the Manhattan estimate.
template <bool kRoundEachStep = kPathRoundEachStep>
inline float BlendKey(float g, int64_t h, float w) {
    if (kRoundEachStep) {
        const float difference = static_cast<float>(h) - g;
        const float scaled = w * difference;
        return g + scaled;
    }
    return static_cast<float>(static_cast<double>(g) +
                              static_cast<double>(w) * (static_cast<double>(h) - static_cast<double>(g)));
}
