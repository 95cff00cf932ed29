// SoftSurface: the handheld's software picture, RGB565 pixels and one flag
// byte per row in upper memory (so the blitter can read them), and every
// operation that reads or writes surface pixels: building, drawing into the
// back frame buffer, rotating, grabbing, collisions and the blend routines.
#pragma once

#include <cstdint>

struct RgbaImage;
struct HandheldVideo;

// The RGB565 form of the default sprite key 0x8000FF.
constexpr uint16_t kDefaultSurfaceKey = 0xF810;
// The key of a surface without transparent pixels (and the form of -1).
constexpr uint16_t kOpaqueSurfaceKey = 0xFFFF;

// 0xBBGGRR -> RGB565: the top 5, 6 and 5 bits of red, green and blue.
inline uint16_t ColorToRgb565(uint32_t color) {
    return static_cast<uint16_t>(((color >> 3) & 0x1F) << 11 | ((color >> 10) & 0x3F) << 5 | ((color >> 19) & 0x1F));
}
inline uint16_t RgbaToRgb565(uint8_t r, uint8_t g, uint8_t b) {
    return static_cast<uint16_t>((r >> 3) << 11 | (g >> 2) << 5 | (b >> 3));
}
// RGB565 -> 0xBBGGRR with the low bits zero (no replication).
inline uint32_t Rgb565ToColor(uint16_t pixel) {
    const uint32_t r = (pixel >> 11) << 3;
    const uint32_t g = ((pixel >> 5) & 0x3F) << 2;
    const uint32_t b = (pixel & 0x1F) << 3;
    return r | g << 8 | b << 16;
}

// A rectangle of a picture: columns left..right and rows top..bottom, inclusive.
struct SurfaceRegion {
    int32_t left = 0;
    int32_t right = 0;
    int32_t top = 0;
    int32_t bottom = 0;
};

struct SoftSurface {
    int32_t width = 0;
    int32_t height = 0;
    uint16_t key = kDefaultSurfaceKey;
    uint8_t keyed = 0;             // 1 when some pixel was marked transparent
    uint16_t* pixels = nullptr;    // width * height, top row first; may be null with a size set
    uint8_t* rowFlags = nullptr;   // height bytes: 1 when the row holds a transparent pixel

    SoftSurface() = default;
    ~SoftSurface();
    SoftSurface(const SoftSurface&) = delete;
    SoftSurface& operator=(const SoftSurface&) = delete;

    // Builders; each empties the surface first.
    // Builds from a decoded picture; alpha 4 or less becomes the key colour.
    // key is 0xBBGGRR (-1: none); a region is clamped to the picture (its
    // fields are changed); null takes the whole picture.
    void UploadImageTexture(const RgbaImage& image, int32_t colorKey, SurfaceRegion* region);
    // Reads a BMP, or failing that a PNG, and builds from it.
    void LoadSurfaceFile(const char* file, int32_t colorKey, SurfaceRegion* region);
    void CopySurface(const SoftSurface& other);
    // The whole back buffer; keyed 0, key unchanged.
    void GrabWholeScreen();
    // A back-buffer rectangle from (x1, y1), |x1 - x2| by |y1 - y2|, clip-relative;
    // the parts outside the clip hold the key (colour as 0xBBGGRR).
    void GrabScreenRect(int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint32_t color);
    // A 14 x 14 blue picture with a white mark, without a key.
    void MakePlaceholderSurface();
    // Exchanges rows and columns.
    void TransposeSurface();
    // Makes target a copy turned by angle degrees (counter-clockwise on the
    // screen), in a square about 1.42 times the larger side.
    void RotateSurface(float angle, SoftSurface& target) const;

    // Drawing into the back buffer at clip-relative positions.
    // Source columns sx0..sx1-1 and rows sy0..sy1-1, (sx0, sy0) landing at (dx, dy).
    void DrawSurfaceClipped(int32_t dx, int32_t dy, int32_t sx0, int32_t sy0, int32_t sx1, int32_t sy1) const;
    // The whole surface scaled onto the rectangle between the corners (right
    // and bottom exclusive); reversed corners do not mirror.
    void DrawSurfaceStretched(int32_t x1, int32_t y1, int32_t x2, int32_t y2) const;
    // One blitter copy to back-buffer (0, 0), ignoring clip, key and blend.
    void BlitSurfaceAtOrigin() const;

    // Writes a 24-bit BMP; 1 written, 0 not.
    uint8_t SaveSurfaceBmp(const char* file) const;
};

// Releases both blocks; size and keyed 0; the key stays.
void FreeSoftSurface(SoftSurface& surface);

// The back-buffer pixel at clip-relative (x, y); 0 outside the display.
uint16_t PeekBackBufferPixel(int32_t x, int32_t y);

// Pixel-exact collisions of surfaces placed with their top-left corners at
// the given points; 1 hit, 0 not.
uint8_t TestSurfaceCollision(const SoftSurface& a, int32_t ax, int32_t ay, const SoftSurface& b, int32_t bx,
                             int32_t by);
// The same for one cell of each surface (an animation frame), the cell's
// top-left pixel placed at the given point.
uint8_t TestSurfaceCellCollision(const SoftSurface& a, int32_t ax, int32_t ay, int32_t cellAx, int32_t cellAy,
                                 int32_t cellAw, int32_t cellAh, const SoftSurface& b, int32_t bx, int32_t by,
                                 int32_t cellBx, int32_t cellBy, int32_t cellBw, int32_t cellBh);

// The software blend: the pixel routine writes one pixel of CPU drawing
// (StorePixel, the plain store, is the display's).
using PixelRoutine = void (*)(uint16_t* pixel, uint16_t color);
// Clamps alpha (taken as a signed 16-bit number) to -255..255, stores it and
// selects StorePixel (0), BlendPixelAdditive (> 0) or BlendPixelTranslucent (< 0).
void SetBlendAlpha(HandheldVideo& video, int32_t alpha);
void StorePixel(uint16_t* pixel, uint16_t color);
// Channel by channel: source * -b / 256 + destination * (b + 256) / 256.
void BlendPixelTranslucent(uint16_t* pixel, uint16_t color);
// Channel by channel: destination + source * b / 256, saturated.
void BlendPixelAdditive(uint16_t* pixel, uint16_t color);
