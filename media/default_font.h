// The built-in font: a 128 x 64 picture of 16 x 8 cells of 8 x 8 pixels,
// drawn from a table of 5 x 6 glyphs with a dark outline, so text can be
// shown without any font file.
#pragma once

#include <cstdint>

#include "media/rgba_image.h"

// Glyph word of characters 32 to 127: bit (row * 5 + column) is a lit pixel.
extern const uint32_t kDefaultFontGlyphs[96];

void BuildDefaultFontImage(RgbaImage& image);
