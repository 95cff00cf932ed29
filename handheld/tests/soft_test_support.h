// Helpers of the software picture tests: a display to draw into, pictures
// built from pixel lists, back-buffer access and upper-memory canaries.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "handheld/renderer/soft_surface.h"
#include "media/rgba_image.h"
#include "platform/testing/scratch_folder.h"

namespace softtest {

// Starts a fresh simulated device and its display (320 x 240, back buffer
// cleared, blend off).
void StartDisplay();
// What the simulated blitter found wrong (addresses outside memory).
std::vector<std::string> BlitterFaults();
// Sets the clip rectangle of the display state.
void SetClip(int32_t x, int32_t y, int32_t width, int32_t height);
uint16_t& BackPixel(int32_t x, int32_t y);
void FillBack(uint16_t value);
// The back buffer's rectangle, row by row.
std::vector<uint16_t> BackRect(int32_t x, int32_t y, int32_t width, int32_t height);

struct Rgba {
    uint8_t r, g, b, a;
};
constexpr Rgba kWhite{255, 255, 255, 255};
constexpr Rgba kClear{0, 0, 0, 0};
// A width x height picture from pixels listed row by row.
void MakeImage(RgbaImage& image, int32_t width, int32_t height, const std::vector<Rgba>& pixels);
// A picture whose pixel (x, y) is opaque with the RGB565 value value(x, y).
template <typename F>
void MakeImageOf(RgbaImage& image, int32_t width, int32_t height, F value) {
    SizeRgbaImage(image, width, height);
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) {
            const uint16_t v = value(x, y);
            uint8_t* p = image.pixels + (y * width + x) * 4;
            p[0] = static_cast<uint8_t>((v >> 11) << 3);
            p[1] = static_cast<uint8_t>(((v >> 5) & 0x3F) << 2);
            p[2] = static_cast<uint8_t>((v & 0x1F) << 3);
            p[3] = 255;
        }
}
std::vector<uint16_t> SurfacePixels(const SoftSurface& surface);

// A run of upper memory filled with a pattern that must stay intact.
class Canary {
public:
    explicit Canary(uint32_t bytes = 2048);
    ~Canary();
    bool Intact() const;

private:
    uint8_t* block_ = nullptr;
    uint32_t bytes_ = 0;
};

// A fresh folder for files, removed afterwards.
using host::ScratchFolder;

std::vector<uint8_t> ReadFileBytes(const std::string& path);
void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes);
// A 24-bit BMP file of 0xRRGGBB pixels listed top row first.
std::vector<uint8_t> MinimalBmp(int32_t width, int32_t height, const std::vector<uint32_t>& rgb);
// A picture as B, G, R, A bytes, as the PNG writer takes it.
std::vector<uint8_t> Bgra(const RgbaImage& image);

}  // namespace softtest
