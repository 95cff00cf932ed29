// SoftSurface life and builders: allocation in upper memory, building from a
// decoded picture or a file, copying, transposing and the placeholder.
#include "handheld/renderer/soft_surface.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "handheld/display/upper_memory.h"
#include "handheld/renderer/font_record.h"
#include "handheld/renderer/soft_surface_blocks.h"
#include "media/rgba_image.h"

namespace {

// Upper memory is 32 MB; no single block can be larger.
constexpr int64_t kLargestBlock = 0x2000000;

// A picture pixel with alpha 4 or less counts as transparent.
constexpr uint8_t kTransparentAlpha = 4;

}  // namespace

bool AllocateSurfaceBlocks(SoftSurface& surface, int64_t width, int64_t height, bool reportFailure) {
    // The byte count is reckoned in 64 bits before the limits are checked, so a huge width times
    // height is refused rather than wrapped.
    const int64_t pixelBytes = width * height * 2;
    void* pixels = nullptr;
    void* flags = nullptr;
    if (width >= 0 && height >= 0 && pixelBytes <= kLargestBlock && height <= kLargestBlock) {
        pixels = UpperMalloc(static_cast<uint32_t>(pixelBytes));
        // The flag block holds one byte per row.
        flags = UpperMalloc(static_cast<uint32_t>(height));
    }
    if (pixels == nullptr || flags == nullptr) {
        if (reportFailure) std::printf("Out of memory\n");
        // Whichever block did succeed is released, so a failure leaves nothing allocated.
        if (pixels != nullptr) UpperFree(pixels);
        if (flags != nullptr) UpperFree(flags);
        return false;
    }
    surface.pixels = static_cast<uint16_t*>(pixels);
    surface.rowFlags = static_cast<uint8_t*>(flags);
    surface.width = static_cast<int32_t>(width);
    // The size is written only after both blocks exist.
    surface.height = static_cast<int32_t>(height);
    return true;
}

void FreeSoftSurface(SoftSurface& surface) {
    if (surface.pixels != nullptr) UpperFree(surface.pixels);
    if (surface.rowFlags != nullptr) UpperFree(surface.rowFlags);
    surface.pixels = nullptr;
    surface.rowFlags = nullptr;
    surface.width = 0;
    surface.height = 0;
    surface.keyed = 0;
}

SoftSurface::~SoftSurface() { FreeSoftSurface(*this); }

void SoftSurface::UploadImageTexture(const RgbaImage& image, int32_t colorKey, SurfaceRegion* region) {
    // The key is set before FreeSoftSurface, which leaves it alone. A colour of -1 becomes 0xFFFF.
    key = ColorToRgb565(static_cast<uint32_t>(colorKey));
    FreeSoftSurface(*this);
    SurfaceRegion whole{0, image.width - 1, 0, image.height - 1};
    // A caller's region is clamped in place, so the caller sees the clamped bounds.
    SurfaceRegion& r = region != nullptr ? *region : whole;
    if (r.bottom > image.height - 1) r.bottom = image.height - 1;
    if (r.right > image.width - 1) r.right = image.width - 1;
    // Left and top are clamped too, so that no pixel before the picture is read.
    if (r.left < 0) r.left = 0;
    if (r.top < 0) r.top = 0;
    // A missing picture or an empty region after clamping leaves the surface empty, with size 0.
    if (image.pixels == nullptr || r.right < r.left || r.bottom < r.top) return;
    if (!AllocateSurfaceBlocks(*this, int64_t{r.right} - r.left + 1, int64_t{r.bottom} - r.top + 1, true)) return;
    uint16_t* out = pixels;
    for (int32_t y = r.top; y <= r.bottom; ++y) {
        uint8_t rowFlag = 0;
        // Each input pixel is 4 bytes. For example, width 100, left 10 and row 3 start at byte
        // (300 + 10) * 4 = 1240.
        const uint8_t* in = image.pixels + (static_cast<size_t>(y) * image.width + r.left) * 4;
        for (int32_t x = r.left; x <= r.right; ++x, in += 4) {
            if (in[3] > kTransparentAlpha) {
                *out++ = RgbaToRgb565(in[0], in[1], in[2]);
            } else {
                *out++ = key;
                rowFlag = 1;
            }
        }
        // Flags are indexed from the region's top row, not the picture's.
        rowFlags[y - r.top] = rowFlag;
        keyed |= rowFlag;
    }
    // With no transparent pixel, the key becomes kOpaqueSurfaceKey.
    if (keyed == 0) key = kOpaqueSurfaceKey;
}

void SoftSurface::LoadSurfaceFile(const char* file, int32_t colorKey, SurfaceRegion* region) {
    // The surface is emptied first, so a failed read leaves it empty.
    FreeSoftSurface(*this);
    RgbaImage image;
    if (ReadPictureFile(image, file, colorKey)) UploadImageTexture(image, colorKey, region);
    ReleaseRgbaImage(image);
}

void SoftSurface::CopySurface(const SoftSurface& other) {
    // Without this check, copying onto itself would free the source's pixels before reading them.
    if (&other == this) return;
    FreeSoftSurface(*this);
    if (other.pixels != nullptr) {
        if (!AllocateSurfaceBlocks(*this, other.width, other.height, true)) return;
        std::memcpy(pixels, other.pixels, static_cast<size_t>(width) * height * 2);
        // A source without row flags gets every row flagged with its keyed value.
        if (other.rowFlags != nullptr)
            std::memcpy(rowFlags, other.rowFlags, static_cast<size_t>(height));
        else
            std::memset(rowFlags, other.keyed, static_cast<size_t>(height));
    } else {
        // A source without pixels passes on only its size, matching surfaces that may be null with
        // a size set.
        width = other.width;
        height = other.height;
    }
    keyed = other.keyed;
    key = other.key;
}

void SoftSurface::TransposeSurface() {
    if (pixels == nullptr) return;
    SoftSurface turned;
    // A failed allocation empties the surface instead of leaving it unchanged.
    if (!AllocateSurfaceBlocks(turned, height, width, true)) {
        FreeSoftSurface(*this);
        return;
    }
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) turned.pixels[x * height + y] = pixels[y * width + x];
    // Every new row may hold a key pixel when any old one did.
    std::memset(turned.rowFlags, keyed, static_cast<size_t>(turned.height));
    turned.keyed = keyed;
    turned.key = key;
    // The old blocks are released before the new ones are moved in. The key is unchanged, since
    // FreeSoftSurface keeps it.
    FreeSoftSurface(*this);
    width = turned.width;
    height = turned.height;
    keyed = turned.keyed;
    pixels = turned.pixels;
    rowFlags = turned.rowFlags;
    // Clearing turned's pointers stops its destructor from releasing the blocks this surface now
    // owns.
    turned.pixels = nullptr;
    turned.rowFlags = nullptr;
}

void SoftSurface::MakePlaceholderSurface() {
    constexpr int32_t kSide = 14;
    RgbaImage image;
    // If the picture cannot be sized, the surface is left empty.
    if (!SizeRgbaImage(image, kSide, kSide)) {
        FreeSoftSurface(*this);
        return;
    }
    // Every pixel starts as opaque blue (red 0, green 0, blue 255, alpha 255).
    for (int32_t i = 0; i < kSide * kSide; ++i) {
        uint8_t* p = image.pixels + i * 4;
        p[0] = 0;
        p[1] = 0;
        p[2] = 255;
        p[3] = 255;
    }
    for (int32_t r = 4; r <= 9; ++r) {
        // Rows 4 to 9 get white at columns r, 14 - r and 15 - r. For example, row 4 marks columns
        // 4, 10 and 11.
        for (int32_t c : {r, kSide - r, kSide + 1 - r}) {
            uint8_t* p = image.pixels + (r * kSide + c) * 4;
            p[0] = p[1] = p[2] = 255;
        }
    }
    // Key -1 and full alpha give keyed 0 and key 0xFFFF.
    UploadImageTexture(image, -1, nullptr);
    ReleaseRgbaImage(image);
}
