// Texture upload and LoadSpriteFile. Rows are stored upside down (texture
// row 0 is the picture's bottom row); the 2D drawing and the 3D engine's
// texture coordinates rely on that.
#include <GL/gl.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

#include "media/bmp_reader.h"
#include "media/desktop/opengl_rainbows.h"
#include "media/desktop/texture_upload.h"
#include "media/normal_map.h"
#include "media/png_reader.h"

// Smallest power of two of at least n, starting at 2 and capped at 2^30: 300 gives 512, 1 gives 2.
int32_t TextureSizeFor(int32_t n) {
    int32_t size = 2;
    while (size < n && size < (1 << 30)) size *= 2;
    return size;
}

// Each alpha-0 pixel takes the mean colour of its opaque neighbours among the eight around it:
// neighbours (200, 0, 0) and (100, 0, 0) give (150, 0, 0). Neighbours on the image's outer ring
// are skipped, and a pixel with none becomes black.
void FillTransparentPixels(uint8_t* pixels, int32_t width, int32_t height) {
    // Filled pixels keep alpha 0, so in-place filling reads only original colours.
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x) {
            uint8_t* p = pixels + (static_cast<size_t>(y) * width + x) * 4;
            if (p[3] != 0) continue;
            int32_t sum[3] = {0, 0, 0};
            int32_t count = 0;
            for (int32_t dy = -1; dy <= 1; ++dy) {
                for (int32_t dx = -1; dx <= 1; ++dx) {
                    const int32_t nx = x + dx;
                    const int32_t ny = y + dy;
                    if ((dx == 0 && dy == 0) || nx < 1 || nx > width - 2 || ny < 1 || ny > height - 2) continue;
                    const uint8_t* n = pixels + (static_cast<size_t>(ny) * width + nx) * 4;
                    if (n[3] == 0) continue;
                    sum[0] += n[0];
                    sum[1] += n[1];
                    sum[2] += n[2];
                    ++count;
                }
            }
            for (int32_t c = 0; c < 3; ++c) p[c] = count ? static_cast<uint8_t>(sum[c] / count) : 0;
        }
    }
}

// Halves the longer side in place by averaging pixel pairs until the image is square, and returns
// the side: 256 x 64 becomes 128 x 64, then 64 x 64, returning 64. Each write lands at or before
// the pixels still to be read.
int32_t SquashToSquare(uint8_t* pixels, int32_t width, int32_t height) {
    while (width > height) {
        const int32_t half = width / 2;
        for (int32_t y = 0; y < height; ++y)
            for (int32_t x = 0; x < half; ++x)
                for (int32_t c = 0; c < 4; ++c) {
                    const uint8_t* row = pixels + static_cast<size_t>(y) * width * 4;
                    pixels[(static_cast<size_t>(y) * half + x) * 4 + c] =
                        static_cast<uint8_t>((row[(2 * x) * 4 + c] + row[(2 * x + 1) * 4 + c]) / 2);
                }
        width = half;
    }
    while (height > width) {
        const int32_t half = height / 2;
        for (int32_t y = 0; y < half; ++y)
            for (int32_t x = 0; x < width; ++x)
                for (int32_t c = 0; c < 4; ++c) {
                    const uint8_t a = pixels[(static_cast<size_t>(2 * y) * width + x) * 4 + c];
                    const uint8_t b = pixels[(static_cast<size_t>(2 * y + 1) * width + x) * 4 + c];
                    pixels[(static_cast<size_t>(y) * width + x) * 4 + c] = static_cast<uint8_t>((a + b) / 2);
                }
        height = half;
    }
    return width;
}

// Shrinks a side x side level in place to half x half, weighting the sample 4, its right and
// lower-right neighbours 2 and the lower one 1, out of 9: 90, 0, 0, 90 give 50. The last column
// and row mix 2:1 with their one neighbour; the last corner copies its sample.
void ShrinkTwinLevel(uint8_t* pixels, int32_t side) {
    // The lower samples come from row 2y + 2, as the engine always built them.
    const int32_t half = side / 2;
    for (int32_t y = 0; y < half; ++y) {
        for (int32_t x = 0; x < half; ++x) {
            const bool right = x < half - 1;
            const bool below = y < half - 1;
            for (int32_t c = 0; c < 4; ++c) {
                const auto p = [&](int32_t px, int32_t py) {
                    return static_cast<int32_t>(pixels[(static_cast<size_t>(py) * side + px) * 4 + c]);
                };
                const int32_t s0 = p(2 * x, 2 * y);
                int32_t value = s0;
                if (right && below)
                    value = (4 * s0 + 2 * p(2 * x + 1, 2 * y) + 2 * p(2 * x + 1, 2 * y + 2) + p(2 * x, 2 * y + 2)) / 9;
                else if (right)
                    value = (2 * s0 + p(2 * x + 1, 2 * y)) / 3;
                else if (below)
                    value = (2 * s0 + p(2 * x, 2 * y + 2)) / 3;
                pixels[(static_cast<size_t>(y) * half + x) * 4 + c] = static_cast<uint8_t>(value);
            }
        }
    }
}

namespace {

// UploadImageTexture, optionally letting go of the picture once its pixels
// are in the upload buffer, so that a sprite's picture, its buffer and the
// driver's copy are never all held at once.
uint8_t UploadRegion(RgbaImage& image, int32_t x, int32_t y, int32_t width, int32_t height, uint32_t* texture,
                     uint32_t* twin, uint8_t makeNormalMap, uint8_t font, bool releasePicture) {
    GLint largest = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &largest);
    // A failed query falls back to 2, so sizes still clamp to something positive.
    if (largest <= 0) largest = 2;
    // A width or height of 0 means up to the image's right or bottom edge from x or y.
    if (width == 0) width = image.width - x;
    if (height == 0) height = image.height - y;
    if (width <= 0 || height <= 0 || image.pixels == nullptr) return 0;
    width = std::min<int32_t>(width, largest);
    height = std::min<int32_t>(height, largest);
    const int32_t tw = TextureSizeFor(width);
    const int32_t th = TextureSizeFor(height);

    // Zero-initialised, so texels outside the picture start with colour and alpha 0.
    std::unique_ptr<uint8_t[]> buffer(new (std::nothrow) uint8_t[static_cast<size_t>(tw) * th * 4]());
    if (!buffer) return 0;
    // The copy is clipped to the picture; 64-bit sums keep x plus width from overflowing.
    const int32_t columnEnd = std::min<int64_t>(image.width, int64_t{x} + std::min(tw, width));
    const int32_t rowEnd = std::min<int64_t>(image.height, int64_t{y} + std::min(th, height));
    for (int32_t py = std::max(y, 0); py < rowEnd; ++py) {
        // Rows are flipped within the region: height 100 in a 128-row texture puts the region's
        // top row in buffer row 99 and leaves rows 100 to 127 empty.
        const int32_t row = height - 1 - (py - y);
        for (int32_t px = std::max(x, 0); px < columnEnd; ++px)
            std::memcpy(buffer.get() + (static_cast<size_t>(row) * tw + (px - x)) * 4,
                        image.pixels + (static_cast<size_t>(py) * image.width + px) * 4, 4);
    }
    if (releasePicture) ReleaseRgbaImage(image);
    // Fonts keep their transparent pixels black.
    if (!font) FillTransparentPixels(buffer.get(), tw, th);

    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
    glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
    // Any texture already named is replaced.
    if (*texture != 0) glDeleteTextures(1, texture);
    glGenTextures(1, texture);
    glBindTexture(GL_TEXTURE_2D, *texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    const GLint filter = font ? GL_NEAREST : GL_LINEAR;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    // The normal map is made from the padded buffer, so it covers the full tw x th.
    if (makeNormalMap == 1) MakeNormalMap(buffer.get(), tw, th);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, tw, th, 0, GL_RGBA, GL_UNSIGNED_BYTE, buffer.get());

    // The twin is a square mipmapped copy built after the main upload, since squashing rewrites
    // the buffer; a 64 side gives levels 0 to 6.
    if (twin != nullptr) {
        glGenTextures(1, twin);
        glBindTexture(GL_TEXTURE_2D, *twin);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
        int32_t side = SquashToSquare(buffer.get(), tw, th);
        for (GLint level = 0;; ++level) {
            glTexImage2D(GL_TEXTURE_2D, level, GL_RGBA8, side, side, 0, GL_RGBA, GL_UNSIGNED_BYTE, buffer.get());
            if (side == 1) break;
            ShrinkTwinLevel(buffer.get(), side);
            side /= 2;
        }
    }
    return 1;
}

}  // namespace

// The caller's picture is kept, unlike in LoadSpriteFile.
uint8_t UploadImageTexture(RgbaImage& image, int32_t x, int32_t y, int32_t width, int32_t height,
                           uint32_t* texture, uint32_t* twin, uint8_t makeNormalMap, uint8_t font) {
    return UploadRegion(image, x, y, width, height, texture, twin, makeNormalMap, font, false);
}

// The slot is freed before reading, so a failed read leaves it empty. Slots from kFontSlotBase
// upload as fonts: nearest filtering, no transparent fill, no twin; the others get a twin and, if
// asked, a normal map. The picture is released during upload.
uint8_t OpenGLRainbows::LoadSpriteFile(int32_t slot, const char* file, int32_t key, uint8_t makeNormalMap) {
    if (!IsSpriteSlot(slot)) return 0;
    FreeSprite(slot);
    RgbaImage image;
    if (!ReadBmpImage(image, file, key) && !ReadPngImage(image, file, key)) return 0;
    if (image.width == 0 || image.height == 0) return 0;
    SpriteRecord& record = sprites[slot];
    // Sides are at most kMaxPictureSide, so they fit the record's 16-bit fields.
    record.textureWidth = static_cast<int16_t>(TextureSizeFor(image.width));
    record.textureHeight = static_cast<int16_t>(TextureSizeFor(image.height));
    record.imageWidth = static_cast<int16_t>(image.width);
    record.imageHeight = static_cast<int16_t>(image.height);
    if (slot >= kFontSlotBase)
        UploadRegion(image, 0, 0, 0, 0, &record.texture, nullptr, 0, 1, true);
    else
        UploadRegion(image, 0, 0, 0, 0, &record.texture, &record.twinTexture, makeNormalMap, 0, true);
    return 1;
}
