// Pictures made by the tests: PNG files written through libpng, BMP files
// assembled byte by byte, and a private folder for them that is removed after.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/testing/scratch_folder.h"

namespace fixtures {

using host::ScratchFolder;

struct PngSpec {
    int32_t width = 1;
    int32_t height = 1;
    int colorType = 2;  // PNG_COLOR_TYPE_*
    int bitDepth = 8;
    bool interlaced = false;
    std::vector<uint8_t> samples;   // packed rows as libpng takes them
    std::vector<uint8_t> palette;   // RGB triples for palette pictures
    std::vector<uint8_t> alphas;    // tRNS entries for palette pictures
};

std::vector<uint8_t> EncodePng(const PngSpec& layout);

// An 8-bit grey PNG of any size whose pixels are all 0, made in milliseconds
// however large: its compressed data repeats one independently decodable
// piece, so a many-gigapixel picture is a few hundred KB.
std::vector<uint8_t> BlankGreyPng(int32_t width, int32_t height);

// A BMP with the given header fields; rows hold the file rows (already padded).
struct BmpSpec {
    int32_t width = 1;
    int32_t height = 1;
    int bits = 24;
    bool coreHeader = false;
    std::vector<uint8_t> palette;  // entries as stored (3 or 4 bytes each)
    std::vector<uint8_t> pixelData;
    int64_t dataOffsetOverride = -1;  // -1: headers + palette
};

std::vector<uint8_t> EncodeBmp(const BmpSpec& layout);

// A 24-bit BMP of w x h RGB pixels given top row first.
std::vector<uint8_t> Bmp24(int32_t width, int32_t height, const std::vector<uint8_t>& rgbTopDown);

bool WriteFile(const std::string& path, const std::vector<uint8_t>& bytes);

}  // namespace fixtures
