// Rotating a software picture: a polynomial sine in single precision (no
// maths library on the hot path) and nearest-pixel 16.16 sampling into a
// square large enough for any angle.
#include <cstddef>
#include <algorithm>
#include <cmath>
#include <cstring>

#include "handheld/renderer/soft_surface.h"
#include "handheld/renderer/soft_surface_blocks.h"

namespace {

// Sine of an angle in degrees as 16.16, from a parabola with one correction
// step; the reduction and constants are kept exactly, since pictures depend on them.
int32_t PolySine(float angle) {
    float a = angle;
    while (a > 360.0f) a -= 360.0f;
    while (a < 0.0f) a += 360.0f;
    if (a > 180.0f) a = 180.0f - a;
    const float x = a / 57.296f;
    float y = 1.2732446f * x + (-0.40528795f * x) * std::fabs(x);
    y = 0.225f * (y * std::fabs(y) - y) + y;
    return static_cast<int32_t>(y * 65536.0f);
}

}  // namespace

void SoftSurface::RotateSurface(float angle, SoftSurface& target) const {
    if (&target == this) return;
    const int64_t side = (int64_t{std::max(width, height)} * 71 * 2) / 100;
    FreeSoftSurface(target);
    if (side <= 0 || pixels == nullptr) return;
    if (!AllocateSurfaceBlocks(target, side, side, false)) return;
    target.key = key;
    std::memset(target.rowFlags, 0, static_cast<size_t>(side));
    const int64_t sine = PolySine(angle);
    const int64_t cosine = PolySine(angle + 90.0f);
    const int32_t S = target.width;
    const int32_t t = S >> 1;
    const int32_t halfWidth = width / 2;
    const int32_t halfHeight = height / 2;
    for (int32_t i = 0; i < S; ++i) {
        const int64_t dy = i - t;
        uint16_t* out = target.pixels + static_cast<ptrdiff_t>(i) * S;
        for (int32_t j = 0; j < S; ++j) {
            const int64_t dx = j - t;
            const int64_t sc = ((dx * cosine) >> 16) - ((dy * sine) >> 16) + halfWidth;
            const int64_t sr = ((dx * sine) >> 16) + ((dy * cosine) >> 16) + halfHeight;
            uint16_t sample = key;
            if (sc >= 0 && sc < width && sr >= 0 && sr < height) sample = pixels[sr * width + sc];
            out[j] = sample;
            // Every sample is compared: on a picture without a key (0xFFFF)
            // white pixels become transparent in the copy.
            if (sample == key) {
                target.rowFlags[i] = 1;
                target.keyed = 1;
            }
        }
    }
}
