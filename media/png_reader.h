// PNG pictures through libpng: the glue that feeds libpng from a file
// (OpenPngFile, ReadPngRows, ClosePngFile) and ReadPngImage on top of it.
// One PNG is open at a time; the read state is process-wide.
#pragma once

#include <cstddef>
#include <cstdint>

#include "media/rgba_image.h"

// Reads a PNG into image; 3-channel pixels equal to key become (0, 0, 0, 0).
// Returns 1, or 0 with the image untouched when the file cannot be decoded.
uint8_t ReadPngImage(RgbaImage& image, const char* file, int32_t key);

// Opens file and reads its header with palette, low-bit grey and transparency
// expanded, 16-bit channels stripped and samples unpacked. Accepts 1, 3 or 4
// channels of 8 bits. On success the picture stays open for ReadPngRows.
int OpenPngFile(const char* file, int32_t* width, int32_t* height, int32_t* rowBytes,
                int32_t* channels);
// Points rows[i] at buffer + i * row bytes and decodes every row of the open
// picture into them. Returns false when libpng reports an error (a truncated
// or corrupt file); the rows are then not to be used.
bool ReadPngRows(uint8_t* buffer, uint8_t** rows);
void ClosePngFile();
