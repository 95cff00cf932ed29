// Normal maps for bump sprites: the blue channel taken as heights, Sobel
// gradients with wrap-around at every edge, packed into R, G, B.
#pragma once

#include <cstdint>

#include "media/rgba_image.h"

// Replaces width x height RGBA pixels by their normal map; alpha stays.
void MakeNormalMap(uint8_t* pixels, int32_t width, int32_t height);
void MakeNormalMap(RgbaImage& image);
