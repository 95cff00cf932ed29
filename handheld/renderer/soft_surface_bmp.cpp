// Dumping a software picture as a 24-bit BMP file, rows bottom-up and padded
// to four bytes, as a debugging aid.
#include <cstddef>
#include <cstdio>
#include <vector>

#include "handheld/files/no_case_files.h"
#include "handheld/renderer/soft_surface.h"

namespace {

// Appends the low 16 bits of value, least significant byte first, as BMP header fields are
// little-endian; any higher bits are dropped.
void PutLe16(std::vector<uint8_t>& out, uint32_t value) {
    out.push_back(static_cast<uint8_t>(value));
    out.push_back(static_cast<uint8_t>(value >> 8));
}

void PutLe32(std::vector<uint8_t>& out, uint32_t value) {
    PutLe16(out, value);
    PutLe16(out, value >> 16);
}

}  // namespace

// Returns 1 only when every byte was written and the file then closed; it returns 0 for a null or
// empty name, a surface without pixels, a failed open, a short write or a failed close.
uint8_t SoftSurface::SaveSurfaceBmp(const char* file) const {
    // A surface without pixels has nothing to write.
    if (file == nullptr || file[0] == 0 || pixels == nullptr) return 0;
    std::FILE* out = OpenNoCaseForWrite(file);
    if (out == nullptr) {
        std::printf("can't open out file %s\n", file);
        return 0;
    }
    // Each row takes three bytes per pixel, rounded up to a multiple of four: width 5 gives 15
    // bytes, and (15 + 3) & ~3 = 16, so one pad byte.
    const uint32_t rowLength = (static_cast<uint32_t>(width) * 3 + 3) & ~3u;
    const int32_t rows = height;
    std::vector<uint8_t> bytes;
    bytes.reserve(54 + static_cast<size_t>(rowLength) * rows);
    bytes.push_back('B');
    bytes.push_back('M');
    // The file size is the 54-byte header plus the padded rows.
    PutLe32(bytes, 54 + rowLength * static_cast<uint32_t>(rows));
    PutLe16(bytes, 0);
    PutLe16(bytes, 0);
    // Pixel data starts after the 14-byte file header and the 40-byte info header.
    PutLe32(bytes, 54);
    PutLe32(bytes, 40);
    PutLe32(bytes, static_cast<uint32_t>(width));
    PutLe32(bytes, static_cast<uint32_t>(rows));
    PutLe16(bytes, 1);
    PutLe16(bytes, 24);
    // No compression, and an image size of 0.
    PutLe32(bytes, 0);
    PutLe32(bytes, 0);
    PutLe32(bytes, 10000);
    PutLe32(bytes, 10000);
    PutLe32(bytes, 0);
    PutLe32(bytes, 0);
    // A positive height means the bottom row comes first, so the last surface row is written
    // first.
    for (int32_t y = rows - 1; y >= 0; --y) {
        const uint16_t* in = pixels + static_cast<ptrdiff_t>(y) * width;
        for (int32_t x = 0; x < width; ++x) {
            const uint16_t p = in[x];
            // The RGB565 pixel is written as blue, green, red, each field shifted up to eight bits
            // with zero low bits; blue 0x1F becomes 0xF8.
            bytes.push_back(static_cast<uint8_t>((p & 0x1F) << 3));
            bytes.push_back(static_cast<uint8_t>(((p >> 5) & 0x3F) << 2));
            bytes.push_back(static_cast<uint8_t>((p >> 11) << 3));
        }
        // Zero pad bytes bring the row up to rowLength.
        bytes.resize(bytes.size() + rowLength - static_cast<uint32_t>(width) * 3, 0);
    }
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
    const bool closed = std::fclose(out) == 0;
    return written && closed ? 1 : 0;
}
