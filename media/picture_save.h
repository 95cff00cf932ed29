// Writing pictures as 24-bit BMP or 8-bit RGBA PNG files. Both renderers hand
// their read-back pixels here with the key colour as the frame buffer stores
// it. A save goes to a temporary file beside the target that is renamed over
// it, so a failed save leaves any old file as it was.
#pragma once

#include <cstdint>

// Engine names are kept in 1024-byte buffers; longer ones are refused.
constexpr int32_t kMaxSaveNameLength = 1023;

// True when the name is longer than 4 characters and ends in '.' and the
// letters p, n, g in any case.
bool IsPngFileName(const char* file);

// pixels: width * height * 4 bytes blue, green, red, alpha, top row first.
// Returns 1, or 0 when the file cannot be written.
uint8_t WritePngFile(const char* file, const uint8_t* pixels, int32_t width, int32_t height);

// Saves the first width pixels of height rows of a buffer of rowCount rows of
// rowLength pixels (3 bytes each, blue, green, red). topFirst 0: the buffer's
// first row is the picture's bottom row. A pixel whose red, green and blue
// equal those of probedKey (red << 24 | green << 16 | blue << 8) is the key:
// 0x8000FF in a BMP, alpha 0 in a PNG. Returns 1 or 0.
uint8_t SaveKeyedPicture(const char* file, const uint8_t* pixels, int32_t width, int32_t height, int32_t rowLength,
                         int32_t rowCount, uint8_t topFirst, uint32_t probedKey);
