// Helpers of the software picture tests.
#include "handheld/tests/soft_test_support.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "handheld/display/handheld_video.h"
#include "handheld/display/upper_memory.h"
#include "platform/device/sim_control.h"
#include "platform/host.h"

namespace softtest {

// A single scratch folder, made on the first call, is the simulator's root for every test. Each
// call resets the simulator, closes upper memory and replaces the video state with a fresh 320 x
// 240 one; blend level 0 selects plain pixel stores.
void StartDisplay() {
    static ScratchFolder root("softsurface");
    device::sim::SimConfig config;
    config.root = root.Path("");
    device::sim::ResetSim(config);
    CloseUpperMemory();
    handheldVideo = HandheldVideo();
    InitVideo(&handheldVideo, 0, 320, 240, 0);
    SetBlendAlpha(handheldVideo, 0);
}

std::vector<std::string> BlitterFaults() { return device::sim::Faults(); }

void SetClip(int32_t x, int32_t y, int32_t width, int32_t height) {
    handheldVideo.clipX = x;
    handheldVideo.clipY = y;
    handheldVideo.clipWidth = width;
    handheldVideo.clipHeight = height;
}

// There is no bounds check, so x and y must lie on the screen. The returned reference lets tests
// write pixels as well as read them.
uint16_t& BackPixel(int32_t x, int32_t y) { return handheldVideo.backBuffer[y * handheldVideo.screenWidth + x]; }

void FillBack(uint16_t value) {
    for (int32_t i = 0; i < handheldVideo.screenWidth * handheldVideo.screenHeight; ++i)
        handheldVideo.backBuffer[i] = value;
}

// Pixels come out row by row, so index r * width + c holds (x + c, y + r).
std::vector<uint16_t> BackRect(int32_t x, int32_t y, int32_t width, int32_t height) {
    std::vector<uint16_t> out;
    for (int32_t r = 0; r < height; ++r)
        for (int32_t c = 0; c < width; ++c) out.push_back(BackPixel(x + c, y + r));
    return out;
}

// Only the first width * height listed pixels are copied, each as R, G, B, A starting at byte 4i.
// Surplus entries are ignored.
void MakeImage(RgbaImage& image, int32_t width, int32_t height, const std::vector<Rgba>& pixels) {
    SizeRgbaImage(image, width, height);
    for (size_t i = 0; i < pixels.size() && i < static_cast<size_t>(width * height); ++i) {
        image.pixels[i * 4 + 0] = pixels[i].r;
        image.pixels[i * 4 + 1] = pixels[i].g;
        image.pixels[i * 4 + 2] = pixels[i].b;
        image.pixels[i * 4 + 3] = pixels[i].a;
    }
}

// A surface without pixels gives an empty vector even when its width and height are set, as after
// a grab off the screen.
std::vector<uint16_t> SurfacePixels(const SoftSurface& surface) {
    if (surface.pixels == nullptr) return {};
    return std::vector<uint16_t>(surface.pixels, surface.pixels + surface.width * surface.height);
}

namespace {
// Byte i holds 0xA5 xor 7i, truncated, which gives 0xA5, 0xA2 and 0xAB for i = 0, 1 and 2. A
// shifted or zeroed run therefore stands out.
uint8_t PatternAt(uint32_t i) { return static_cast<uint8_t>(0xA5 ^ (i * 7)); }
}  // namespace

// If upper memory cannot supply the block, block_ stays null and Intact reports false, so a failed
// allocation fails the check instead of passing it.
Canary::Canary(uint32_t bytes) : block_(static_cast<uint8_t*>(UpperMalloc(bytes))), bytes_(bytes) {
    if (block_ != nullptr)
        for (uint32_t i = 0; i < bytes_; ++i) block_[i] = PatternAt(i);
}

Canary::~Canary() {
    if (block_ != nullptr) UpperFree(block_);
}

bool Canary::Intact() const {
    if (block_ == nullptr) return false;
    for (uint32_t i = 0; i < bytes_; ++i)
        if (block_[i] != PatternAt(i)) return false;
    return true;
}

// A file that cannot be opened yields an empty vector.
std::vector<uint8_t> ReadFileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A 24-bit BMP, rows bottom-up, of the given 0xRRGGBB pixels listed top row first.
std::vector<uint8_t> MinimalBmp(int32_t width, int32_t height, const std::vector<uint32_t>& rgb) {
    // Rows are padded to a multiple of 4 bytes: width 3 gives 9 bytes, rounded up to 12.
    const int32_t rowLength = (width * 3 + 3) & ~3;
    // 54 is the 14-byte file header plus the 40-byte info header.
    const uint32_t size = 54 + rowLength * height;
    std::vector<uint8_t> b = {'B', 'M'};
    auto put32 = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
    };
    auto put16 = [&](uint32_t v) {
        b.push_back(static_cast<uint8_t>(v));
        b.push_back(static_cast<uint8_t>(v >> 8));
    };
    put32(size);
    put32(0);
    put32(54);
    put32(40);
    put32(static_cast<uint32_t>(width));
    put32(static_cast<uint32_t>(height));
    put16(1);
    put16(24);
    // Compression, image size, both resolutions and the two colour counts are all written as zero.
    for (int i = 0; i < 6; ++i) put32(0);
    for (int32_t y = height - 1; y >= 0; --y) {
        for (int32_t x = 0; x < width; ++x) {
            const uint32_t p = rgb[y * width + x];
            // The low byte of 0xRRGGBB is blue, so each pixel goes out as B, G, R.
            b.push_back(static_cast<uint8_t>(p));
            b.push_back(static_cast<uint8_t>(p >> 8));
            b.push_back(static_cast<uint8_t>(p >> 16));
        }
        for (int32_t pad = width * 3; pad < rowLength; ++pad) b.push_back(0);
    }
    return b;
}

// A file that cannot be created is skipped without any report. The caller only sees it when
// reading the file back fails.
void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) return;
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}

// A picture as B, G, R, A bytes for the PNG writer.
std::vector<uint8_t> Bgra(const RgbaImage& image) {
    // Bytes 0 and 2 of each pixel trade places, while green and alpha stay where they are.
    std::vector<uint8_t> out(static_cast<size_t>(image.width) * image.height * 4);
    for (size_t i = 0; i < out.size(); i += 4) {
        out[i] = image.pixels[i + 2];
        out[i + 1] = image.pixels[i + 1];
        out[i + 2] = image.pixels[i];
        out[i + 3] = image.pixels[i + 3];
    }
    return out;
}

}  // namespace softtest
