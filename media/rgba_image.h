// RgbaImage: a picture in memory, 4-byte pixels R, G, B, A, top row first.
// The PNG and BMP readers fill it; the renderers and the 3D engine's model
// loader turn it into textures. Also the colour-key rule every reader shares.
#pragma once

#include <cstdint>

// The largest side a picture may have. Sizes are kept in 16-bit fields by the
// sprite table and the biggest texture the desktop GL offers is this size, so
// larger files are refused rather than wrapped or cut.
constexpr int32_t kMaxPictureSide = 16384;

// The most pixels one decoded picture or movie frame may have (8000 x 8000,
// well above any screen). Readers refuse larger ones from the header, before
// any pixel memory is allocated: a few hundred KB of compressed file can
// otherwise ask for gigabytes.
constexpr int64_t kMaxPicturePixels = 64'000'000;

// Whether a picture of width x height stays within kMaxPicturePixels (and
// kMaxPictureSide on each side); sides below 1 never do.
inline bool PictureWithinBudget(int64_t width, int64_t height) {
    return width >= 1 && height >= 1 && width <= kMaxPictureSide && height <= kMaxPictureSide &&
           width * height <= kMaxPicturePixels;
}

// The "no colour key" value of every key argument.
constexpr int32_t kNoColorKey = -1;

struct RgbaImage {
    int32_t width = 0;
    int32_t height = 0;
    uint8_t* pixels = nullptr;  // width * height * 4 bytes
    int32_t capacity = 0;       // bytes of the pixel block

    RgbaImage() = default;
    RgbaImage(const RgbaImage&) = delete;
    RgbaImage& operator=(const RgbaImage&) = delete;
    ~RgbaImage();
};

// Sizes the picture to width x height: the pixel block is reused when it holds
// enough bytes, else replaced by one of exactly width * height * 4 bytes; the
// pixels are cleared to 0. Refuses sizes beyond the picture budget and a
// failed allocation (the picture is then released).
bool SizeRgbaImage(RgbaImage& image, int32_t width, int32_t height);

// Frees the pixel block and sets all four fields to 0.
void ReleaseRgbaImage(RgbaImage& image);

// A pixel matches the key when R + G * 256 + B * 65536 equals it; -1 matches none.
inline bool MatchesColorKey(uint8_t r, uint8_t g, uint8_t b, int32_t key) {
    return key != kNoColorKey && (r | (g << 8) | (b << 16)) == key;
}

// Writes one pixel, turning a key-coloured one into transparent black.
inline void StoreKeyedPixel(uint8_t* pixel, uint8_t r, uint8_t g, uint8_t b, uint8_t a, int32_t key) {
    if (MatchesColorKey(r, g, b, key)) {
        r = g = b = a = 0;
    }
    pixel[0] = r;
    pixel[1] = g;
    pixel[2] = b;
    pixel[3] = a;
}
