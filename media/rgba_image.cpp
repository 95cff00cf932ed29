// Sizing and releasing RgbaImage pixel blocks.
#include "media/rgba_image.h"

#include <cstring>
#include <new>

RgbaImage::~RgbaImage() { ReleaseRgbaImage(*this); }

bool SizeRgbaImage(RgbaImage& image, int32_t width, int32_t height) {
    // Checked first so that width * height * 4 below fits in an int32, since the budget caps the
    // picture at 64,000,000 pixels.
    if (!PictureWithinBudget(width, height)) {
        ReleaseRgbaImage(image);
        return false;
    }
    const int32_t bytes = width * height * 4;  // at most 256,000,000
    // A larger old block is kept, so capacity can exceed width * height * 4; only the bytes in use
    // are cleared below.
    if (image.pixels == nullptr || image.capacity < bytes) {
        ReleaseRgbaImage(image);
        image.pixels = new (std::nothrow) uint8_t[bytes];
        // The image was already released above, so a failed allocation leaves it empty with all
        // fields 0.
        if (image.pixels == nullptr) return false;
        image.capacity = bytes;
    }
    image.width = width;
    image.height = height;
    std::memset(image.pixels, 0, bytes);
    return true;
}

void ReleaseRgbaImage(RgbaImage& image) {
    delete[] image.pixels;
    image.pixels = nullptr;
    image.width = 0;
    image.height = 0;
    image.capacity = 0;
}
