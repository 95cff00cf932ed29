// Turning RgbaImage pictures into OpenGL textures: power-of-two sizes,
// the picture upside down in the lower-left corner, transparent pixels
// recoloured from their neighbours, and the hand-built mip-mapped twin.
// The 3D engine uploads its model textures through the same function.
#pragma once

#include <cstdint>

#include "media/rgba_image.h"

// The first of 2, 4, 8, ... that is at least n.
int32_t TextureSizeFor(int32_t n);

// Uploads the region (x, y, width, height) of image; width or height 0 means
// "to the picture's edge". Deletes and regenerates *texture; with twin given,
// also generates the mip-mapped twin into *twin. Font textures get nearest
// filtering and no neighbour fill. Returns 0 for an empty region.
uint8_t UploadImageTexture(RgbaImage& image, int32_t x, int32_t y, int32_t width, int32_t height,
                           uint32_t* texture, uint32_t* twin, uint8_t makeNormalMap, uint8_t font);

// The CPU steps of the upload, exposed for tests. Buffers are RGBA rows.
// Gives every transparent pixel the mean colour of its opaque neighbours that
// lie inside the buffer's interior (black when there are none).
void FillTransparentPixels(uint8_t* pixels, int32_t width, int32_t height);
// Halves the longer side until the picture is square; returns the side.
int32_t SquashToSquare(uint8_t* pixels, int32_t width, int32_t height);
// Builds the next twin level in place from a square of the given side.
void ShrinkTwinLevel(uint8_t* pixels, int32_t side);
