// BMP pictures through the engine's own reader: uncompressed 1, 4, 8, 24 and
// 32 bits per pixel with a 12-byte core or 40-byte info header.
#pragma once

#include <cstdint>

#include "media/rgba_image.h"

// Reads a BMP into image; pixels equal to key become (0, 0, 0, 0). Returns 1,
// or 0 with the image released (no pixel block, all fields 0).
uint8_t ReadBmpImage(RgbaImage& image, const char* file, int32_t key);
