// libpng glue and the PNG reader. libpng reports errors by longjmp to the
// setjmp of the running call, so the functions that call into libpng hold no
// objects with destructors; a short read is raised as a libpng error.
#include "media/png_reader.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include "media/picture_file.h"

namespace {

png_structp pngRead = nullptr;
png_infop pngInfo = nullptr;
PictureFile* pngFile = nullptr;

void PngReadCallback(png_structp png, png_bytep buffer, png_size_t length) {
    PictureFile* file = static_cast<PictureFile*>(png_get_io_ptr(png));
    if (length == 0 || file == nullptr) return;
    if (!ReadPictureBytes(*file, buffer, length)) png_error(png, "file ends early");
}

}  // namespace

void ClosePngFile() {
    if (pngRead != nullptr) png_destroy_read_struct(&pngRead, pngInfo ? &pngInfo : nullptr, nullptr);
    pngRead = nullptr;
    pngInfo = nullptr;
    if (pngFile != nullptr) {
        ClosePictureFile(*pngFile);
        delete pngFile;
        pngFile = nullptr;
    }
}

int OpenPngFile(const char* file, int32_t* width, int32_t* height, int32_t* rowBytes,
                int32_t* channels) {
    ClosePngFile();
    pngFile = new PictureFile;
    if (!OpenPictureFile(*pngFile, file)) {
        ClosePngFile();
        return 0;
    }
    // libpng 1.6 only accepts its own version text here.
    pngRead = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (pngRead == nullptr) {
        ClosePngFile();
        return 0;
    }
    pngInfo = png_create_info_struct(pngRead);
    if (pngInfo == nullptr) {
        ClosePngFile();
        return 0;
    }
    if (setjmp(png_jmpbuf(pngRead))) {
        ClosePngFile();
        return 0;
    }
    png_set_read_fn(pngRead, pngFile, PngReadCallback);
    png_set_user_limits(pngRead, kMaxPictureSide, kMaxPictureSide);
    png_read_info(pngRead, pngInfo);
    // The header alone says how large the picture is: refuse it before any
    // row is decoded or any pixel memory is asked for.
    if (!PictureWithinBudget(png_get_image_width(pngRead, pngInfo), png_get_image_height(pngRead, pngInfo))) {
        ClosePngFile();
        return 0;
    }
    png_set_expand(pngRead);
    png_set_strip_16(pngRead);
    png_set_packing(pngRead);
    png_set_interlace_handling(pngRead);
    png_read_update_info(pngRead, pngInfo);

    const int pictureChannels = png_get_channels(pngRead, pngInfo);
    const int bitDepth = png_get_bit_depth(pngRead, pngInfo);
    const int colorType = png_get_color_type(pngRead, pngInfo);
    const png_uint_32 pictureWidth = png_get_image_width(pngRead, pngInfo);
    const png_uint_32 pictureHeight = png_get_image_height(pngRead, pngInfo);
    const png_size_t pictureRowBytes = png_get_rowbytes(pngRead, pngInfo);
    if (pictureChannels != 1 && pictureChannels != 3 && pictureChannels != 4) {
        ClosePngFile();
        return 0;
    }
    if (bitDepth != 8) {
        std::printf("File %s has bit depth %d.\n", file, bitDepth);
        std::printf("Only bit depth of 8 is supported.\n");
        ClosePngFile();
        return 0;
    }
    if (colorType != PNG_COLOR_TYPE_GRAY && colorType != PNG_COLOR_TYPE_RGB &&
        colorType != PNG_COLOR_TYPE_RGB_ALPHA) {
        std::printf("File %s has unsupported color type.\n", file);
        std::printf("Types GRAY, RGB and RGB_ALPHA are supported.\n");
        ClosePngFile();
        return 0;
    }
    // The user limits already bound the sides; the row check guards the buffer size.
    if (pictureHeight == 0 || pictureWidth == 0 || pictureWidth > kMaxPictureSide ||
        pictureHeight > kMaxPictureSide ||
        pictureRowBytes != static_cast<png_size_t>(pictureWidth) * pictureChannels) {
        ClosePngFile();
        return 0;
    }
    *width = static_cast<int32_t>(pictureWidth);
    *height = static_cast<int32_t>(pictureHeight);
    *rowBytes = static_cast<int32_t>(pictureRowBytes);
    *channels = pictureChannels;
    return 1;
}

bool ReadPngRows(uint8_t* buffer, uint8_t** rows) {
    if (pngRead == nullptr || pngInfo == nullptr) return false;
    const png_uint_32 height = png_get_image_height(pngRead, pngInfo);
    const png_size_t rowBytes = png_get_rowbytes(pngRead, pngInfo);
    for (png_uint_32 i = 0; i < height; ++i) rows[i] = buffer + i * rowBytes;
    if (setjmp(png_jmpbuf(pngRead))) return false;
    png_read_image(pngRead, rows);
    return true;
}

uint8_t ReadPngImage(RgbaImage& image, const char* file, int32_t key) {
    int32_t width = 0;
    int32_t height = 0;
    int32_t rowBytes = 0;
    int32_t channels = 0;
    if (!OpenPngFile(file, &width, &height, &rowBytes, &channels)) return 0;

    // The rows are decoded packed into the front of a block of the picture's
    // final size and widened to 4 bytes in place, from the last pixel back, so
    // one full-size block serves both. The caller's picture is only changed
    // once the whole file has decoded.
    const size_t pixelCount = static_cast<size_t>(width) * static_cast<size_t>(height);
    const size_t bytes = pixelCount * 4;  // within the picture budget, so an i32
    std::unique_ptr<uint8_t*[]> rows(new (std::nothrow) uint8_t*[height]);
    std::unique_ptr<uint8_t[]> block(new (std::nothrow) uint8_t[bytes]);
    if (!rows || !block || !ReadPngRows(block.get(), rows.get())) {
        ClosePngFile();
        return 0;
    }
    ClosePngFile();
    rows.reset();
    uint8_t* pixels = block.get();
    if (channels != 4) {
        for (size_t i = pixelCount; i-- > 0;) {
            const uint8_t* in = pixels + i * channels;
            uint8_t* out = pixels + i * 4;
            if (channels == 3)
                StoreKeyedPixel(out, in[0], in[1], in[2], 255, key);
            else
                StoreKeyedPixel(out, in[0], in[0], in[0], 255, kNoColorKey);
        }
    }
    if (image.pixels != nullptr && image.capacity >= static_cast<int32_t>(bytes)) {
        std::memcpy(image.pixels, pixels, bytes);
    } else {
        ReleaseRgbaImage(image);
        image.pixels = block.release();
        image.capacity = static_cast<int32_t>(bytes);
    }
    image.width = width;
    image.height = height;
    return 1;
}
