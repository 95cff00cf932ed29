// The software blend: the blend level of the display state and the two
// blending pixel routines (the plain store is the display's).
#include "handheld/renderer/soft_surface.h"
#include "handheld/display/handheld_video.h"

namespace {

// The red, green and blue fields of RGB565. Each blend scales a field in place without shifting it
// down, then masks off bits that spill out of it.
constexpr uint32_t kChannelMasks[3] = {0xF800, 0x07E0, 0x001F};

}  // namespace

void SetBlendAlpha(HandheldVideo& video, int32_t alpha) {
    // The value is taken as signed 16 bits first, so 65535 becomes -1. -256 and below clamp to
    // -255.
    int32_t level = static_cast<int16_t>(alpha);
    if (level <= -256) level = -255;
    if (level >= 255) level = 255;
    video.blendAlpha = level;
    video.pixelRoutine = level == 0 ? StorePixel : level > 0 ? BlendPixelAdditive : BlendPixelTranslucent;
}

void BlendPixelTranslucent(uint16_t* pixel, uint16_t color) {
    const int32_t b = handheldVideo.blendAlpha;
    const uint32_t s = color;
    const uint32_t d = *pixel;
    uint32_t result = 0;
    // With b = -128, each field becomes half source plus half destination. With b = -255, it
    // becomes 255/256 source and 1/256 destination.
    for (uint32_t mask : kChannelMasks)
        result |= ((((s & mask) * static_cast<uint32_t>(-b)) >> 8) + (((d & mask) * static_cast<uint32_t>(b + 256)) >> 8)) &
                  mask;
    *pixel = static_cast<uint16_t>(result);
}

void BlendPixelAdditive(uint16_t* pixel, uint16_t color) {
    const uint32_t b = static_cast<uint32_t>(handheldVideo.blendAlpha);
    const uint32_t s = color;
    const uint32_t d = *pixel;
    uint32_t result = 0;
    for (uint32_t mask : kChannelMasks) {
        // sum is at most twice the mask, so a carry past the field shows as sum > mask and
        // saturates the field. For example, red 0xF800 plus 0x1000 stays 0xF800.
        const uint32_t sum = (d & mask) + (((s & mask) * b) >> 8);
        result |= sum > mask ? mask : sum & mask;
    }
    *pixel = static_cast<uint16_t>(result);
}
