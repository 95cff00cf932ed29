// The BMP reader. Every size comes from the file, so each is checked against
// the picture limits and the bytes the file really holds before anything is
// allocated; palette indices beyond the palette read as black.
#include "media/bmp_reader.h"

#include <cstring>
#include <memory>
#include <new>

#include "media/picture_file.h"

namespace {

uint16_t U16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t U32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

struct BmpPalette {
    std::unique_ptr<uint8_t[]> bytes;
    int32_t entries = 0;
    int32_t entrySize = 0;  // 3 (core header) or 4
};

// Palette index of pixel x in a file row of 1, 4 or 8 bits per pixel.
int32_t PaletteIndex(const uint8_t* row, int32_t x, int32_t bits) {
    switch (bits) {
        case 1: return (row[x >> 3] >> (7 - (x & 7))) & 1;
        case 4: return (x & 1) ? (row[x >> 1] & 0x0F) : (row[x >> 1] >> 4);
        default: return row[x];
    }
}

bool ReadBmp(RgbaImage& image, PictureFile& file, int32_t key) {
    uint8_t header[14] = {};
    if (!ReadPictureBytes(file, header, sizeof header)) return false;
    if (header[0] != 'B' || header[1] != 'M') return false;
    const uint32_t dataOffset = U32(header + 10);

    uint8_t info[40] = {};
    if (!ReadPictureBytes(file, info, 4)) return false;
    const uint32_t infoSize = U32(info);
    int32_t width = 0;
    int32_t height = 0;
    int32_t bits = 0;
    if (infoSize == 12) {
        if (!ReadPictureBytes(file, info + 4, 8)) return false;
        width = static_cast<int16_t>(U16(info + 4));
        height = static_cast<int16_t>(U16(info + 6));
        bits = U16(info + 10);
    } else if (infoSize == 40) {
        if (!ReadPictureBytes(file, info + 4, 36)) return false;
        width = static_cast<int32_t>(U32(info + 4));
        height = static_cast<int32_t>(U32(info + 8));
        bits = U16(info + 14);
    } else {
        return false;
    }

    // A negative height (rows stored top-down) is read like a positive one.
    // The size is checked before anything is allocated for the picture.
    if (height < 0) height = height == INT32_MIN ? 0 : -height;
    if (!PictureWithinBudget(width, height)) return false;

    // The palette lies between the headers and the pixel data. A core header's
    // palette is sized by the bit depth alone: a 1-bit one (6 bytes) ends
    // before the data offset could show it.
    BmpPalette palette;
    if (static_cast<int64_t>(dataOffset) - 14 > 40 || (infoSize == 12 && bits <= 8)) {
        int64_t paletteBytes = 0;
        if (infoSize == 12) {
            // 2^bits entries of 3 bytes; only pictures of up to 8 bits have one.
            if (bits > 8) return false;
            palette.entrySize = 3;
            paletteBytes = (int64_t{1} << bits) * 3;
        } else {
            palette.entrySize = 4;
            paletteBytes = static_cast<int64_t>(dataOffset) - 54;
        }
        if (paletteBytes > PictureBytesLeft(file)) return false;
        palette.bytes.reset(new (std::nothrow) uint8_t[paletteBytes]);
        if (!palette.bytes || !ReadPictureBytes(file, palette.bytes.get(), paletteBytes)) return false;
        palette.entries = static_cast<int32_t>(paletteBytes / palette.entrySize);
    }

    if (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32) return false;

    const int64_t stride = ((static_cast<int64_t>(width) * bits + 31) / 32) * 4;
    const int64_t dataBytes = stride * height;
    if (dataBytes > PictureBytesLeft(file)) return false;
    // One file row at a time straight into the picture: the file's first row
    // is the picture's bottom row.
    std::unique_ptr<uint8_t[]> row(new (std::nothrow) uint8_t[stride]);
    if (!row || !SizeRgbaImage(image, width, height)) return false;

    const int32_t bytesPerPixel = bits / 8;
    for (int32_t y = height - 1; y >= 0; --y) {
        if (!ReadPictureBytes(file, row.get(), static_cast<size_t>(stride))) return false;
        uint8_t* out = image.pixels + static_cast<size_t>(y) * width * 4;
        for (int32_t x = 0; x < width; ++x, out += 4) {
            uint8_t b = 0;
            uint8_t g = 0;
            uint8_t r = 0;
            if (bits >= 24) {
                const uint8_t* p = row.get() + static_cast<size_t>(x) * bytesPerPixel;
                b = p[0];
                g = p[1];
                r = p[2];
            } else {
                const int32_t index = PaletteIndex(row.get(), x, bits);
                if (index < palette.entries) {
                    const uint8_t* entry = palette.bytes.get() + index * palette.entrySize;
                    b = entry[0];
                    g = entry[1];
                    r = entry[2];
                }
            }
            StoreKeyedPixel(out, r, g, b, 255, key);
        }
    }
    return true;
}

}  // namespace

uint8_t ReadBmpImage(RgbaImage& image, const char* file, int32_t key) {
    PictureFile picture;
    const bool ok = OpenPictureFile(picture, file) && ReadBmp(image, picture, key);
    ClosePictureFile(picture);
    if (!ok) ReleaseRgbaImage(image);
    return ok ? 1 : 0;
}
