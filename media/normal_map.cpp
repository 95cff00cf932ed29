// MakeNormalMap: every neighbour is read from the unchanged heights, so the
// result is built in a second block and copied over the pixels.
#include "media/normal_map.h"

#include <cmath>
#include <cstring>
#include <vector>

// Returns without touching the pixels when the pointer is null or either side is zero or negative.
void MakeNormalMap(uint8_t* pixels, int32_t width, int32_t height) {
    if (pixels == nullptr || width <= 0 || height <= 0) return;
    const auto h = [&](int32_t x, int32_t y) {
        // The double modulo wraps negative and overflowing coordinates: with width 8, x = -1 gives
        // (-1 % 8 + 8) % 8 = 7 and x = 8 gives 0.
        x = ((x % width) + width) % width;
        y = ((y % height) + height) % height;
        // Byte 2 of each RGBA pixel, scaled to 0..1.
        return pixels[(static_cast<size_t>(y) * width + x) * 4 + 2] / 255.0;
    };
    std::vector<uint8_t> result(static_cast<size_t>(width) * height * 4);
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x) {
            // Right column minus left column, with the middle row weighted twice.
            const double gx = (h(x + 1, y + 1) + 2 * h(x + 1, y) + h(x + 1, y - 1)) -
                              (h(x - 1, y + 1) + 2 * h(x - 1, y) + h(x - 1, y - 1));
            // Row above minus row below, with the middle column weighted twice.
            const double gy = (h(x - 1, y - 1) + 2 * h(x, y - 1) + h(x + 1, y - 1)) -
                              (h(x - 1, y + 1) + 2 * h(x, y + 1) + h(x + 1, y + 1));
            const double nx = -gx;
            const double ny = -gy;
            // Scales (-gx, -gy, 1) to unit length; a flat area gives n = 1, which packs to R = G =
            // 127 and B = 255.
            const double n = 1.0 / std::sqrt(nx * nx + ny * ny + 1.0);
            const size_t at = (static_cast<size_t>(y) * width + x) * 4;
            result[at + 0] = static_cast<uint8_t>((nx * n + 1) * 0.5 * 255);
            result[at + 1] = static_cast<uint8_t>((ny * n + 1) * 0.5 * 255);
            result[at + 2] = static_cast<uint8_t>((n + 1) * 0.5 * 255);
            // The result block starts zeroed, so alpha has to be copied over from the source.
            result[at + 3] = pixels[at + 3];
        }
    }
    std::memcpy(pixels, result.data(), result.size());
}

void MakeNormalMap(RgbaImage& image) { MakeNormalMap(image.pixels, image.width, image.height); }
