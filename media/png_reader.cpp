// libpng glue and the PNG reader. libpng reports errors by longjmp to the
// setjmp of the running call, so the functions that call into libpng hold no
// objects with destructors; a short read is raised as a libpng error.
#include "media/png_reader.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>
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

    const size_t bufferBytes = static_cast<size_t>(height) * static_cast<size_t>(rowBytes) + 72;
    std::unique_ptr<uint8_t*[]> rows(new (std::nothrow) uint8_t*[height]);
    std::unique_ptr<uint8_t[]> buffer(new (std::nothrow) uint8_t[bufferBytes]);
    if (!rows || !buffer || !ReadPngRows(buffer.get(), rows.get())) {
        ClosePngFile();
        return 0;
    }
    if (!SizeRgbaImage(image, width, height)) {
        ClosePngFile();
        return 0;
    }
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t* in = rows[y];
        uint8_t* out = image.pixels + static_cast<size_t>(y) * width * 4;
        for (int32_t x = 0; x < width; ++x, out += 4) {
            if (channels == 4) {
                out[0] = in[0];
                out[1] = in[1];
                out[2] = in[2];
                out[3] = in[3];
                in += 4;
            } else if (channels == 3) {
                StoreKeyedPixel(out, in[0], in[1], in[2], 255, key);
                in += 3;
            } else {
                out[0] = out[1] = out[2] = in[0];
                out[3] = 255;
                in += 1;
            }
        }
    }
    ClosePngFile();
    return 1;
}
