// Test pictures: PNG through libpng's write interface, BMP by hand.
#include "picture_fixtures.h"

#include <png.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace fixtures {

namespace {

// libpng write callback: appends each block libpng emits to the vector registered as the io
// pointer in EncodePng, so the whole PNG builds up in memory.
void AppendToVector(png_structp png, png_bytep data, png_size_t length) {
    auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}
// Output goes straight into a vector, so a flush has nothing to do.
void NoFlush(png_structp) {}

// Little-endian, low byte first, as BMP headers store numbers; only the low 16 bits of v are
// written, so 0x1234 becomes 34 12.
void PutU16(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(v & 0xFF);
    out.push_back((v >> 8) & 0xFF);
}
// Low half then high half, so 0x11223344 is written as 44 33 22 11.
void PutU32(std::vector<uint8_t>& out, uint32_t v) {
    PutU16(out, v & 0xFFFF);
    PutU16(out, v >> 16);
}

}  // namespace

std::vector<uint8_t> EncodePng(const PngSpec& layout) {
    std::vector<uint8_t> out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // On any libpng error, libpng jumps back here; the structures are freed and an empty vector is
    // returned, which callers see as failure.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return {};
    }
    png_set_write_fn(png, &out, AppendToVector, NoFlush);
    png_set_IHDR(png, info, layout.width, layout.height, layout.bitDepth, layout.colorType,
                 layout.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    // Only whole RGB triples become entries: 9 bytes give 3 colours, 8 bytes give 2 and the extra
    // bytes are ignored.
    if (!layout.palette.empty()) {
        std::vector<png_color> colors;
        for (size_t i = 0; i + 2 < layout.palette.size(); i += 3)
            colors.push_back(png_color{layout.palette[i], layout.palette[i + 1], layout.palette[i + 2]});
        png_set_PLTE(png, info, colors.data(), static_cast<int>(colors.size()));
    }
    if (!layout.alphas.empty())
        png_set_tRNS(png, info, const_cast<png_bytep>(layout.alphas.data()), static_cast<int>(layout.alphas.size()),
                     nullptr);
    png_write_info(png, info);
    // Row length is the sample count shared evenly among the rows, e.g. 7 x 5 RGB at 8 bits gives
    // 105 / 5 = 21 bytes, so samples must hold exactly height packed rows.
    const size_t rowBytes = layout.samples.size() / layout.height;
    std::vector<png_bytep> rows;
    for (int32_t y = 0; y < layout.height; ++y)
        rows.push_back(const_cast<png_bytep>(layout.samples.data()) + y * rowBytes);
    // With Adam7 set, png_write_image runs the interlace passes itself from these full rows.
    png_write_image(png, rows.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

namespace {

// PNG numbers are big-endian, most significant byte first.
void PutU32BigEndian(std::vector<uint8_t>& out, uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(v >> shift));
}

// Writes length, type, data, then a CRC taken over type and data only. start marks where the type
// begins, so the length field is left out of the CRC.
void PutPngChunk(std::vector<uint8_t>& out, const char* type, const uint8_t* data, size_t length) {
    PutU32BigEndian(out, static_cast<uint32_t>(length));
    const size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data, data + length);
    PutU32BigEndian(out, static_cast<uint32_t>(crc32(0, out.data() + start, static_cast<uInt>(length + 4))));
}

// Deflates `count` zero bytes and ends the segment with a full flush, after
// which the next segment refers to nothing before it.
std::vector<uint8_t> DeflateZeros(z_stream& stream, size_t count, int flush) {
    std::vector<uint8_t> zeros(count, 0);
    // Sized from deflateBound with spare room, so one deflate call takes all the input; the unused
    // tail is trimmed after the call.
    std::vector<uint8_t> out(deflateBound(&stream, static_cast<uLong>(count)) + 64);
    stream.next_in = zeros.data();
    stream.avail_in = static_cast<uInt>(count);
    stream.next_out = out.data();
    stream.avail_out = static_cast<uInt>(out.size());
    deflate(&stream, flush);
    out.resize(out.size() - stream.avail_out);
    return out;
}

}  // namespace

std::vector<uint8_t> BlankGreyPng(int32_t width, int32_t height) {
    std::vector<uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<uint8_t> header;
    PutU32BigEndian(header, static_cast<uint32_t>(width));
    PutU32BigEndian(header, static_cast<uint32_t>(height));
    // Bit depth 8, colour type 0 (grey), then default compression, default filter and no
    // interlace.
    header.insert(header.end(), {8, 0, 0, 0, 0});  // 8-bit grey, not interlaced
    PutPngChunk(out, "IHDR", header.data(), header.size());

    // Every row is a filter byte 0 and width zero samples: all zeros.
    const uint64_t total = static_cast<uint64_t>(height) * (static_cast<uint64_t>(width) + 1);
    constexpr size_t kPiece = size_t{1} << 20;
    z_stream stream{};
    deflateInit(&stream, 9);
    std::vector<uint8_t> data = DeflateZeros(stream, 0, Z_FULL_FLUSH);  // the zlib header
    // Deflated once and reused: the full flush makes it independent of earlier data. For 16384 x
    // 16384, total is 16384 * 16385 = 268451840, which gives 256 copies plus a 16384-byte
    // remainder. For 300 x 200, total is 60200, so the loop never runs and everything is in last.
    const std::vector<uint8_t> piece = DeflateZeros(stream, kPiece, Z_FULL_FLUSH);
    for (uint64_t i = 0; i < total / kPiece; ++i) data.insert(data.end(), piece.begin(), piece.end());
    std::vector<uint8_t> last = DeflateZeros(stream, static_cast<size_t>(total % kPiece), Z_FINISH);
    deflateEnd(&stream);
    // The check value must cover all the zeros, not only those deflated here.
    last.resize(last.size() - 4);
    data.insert(data.end(), last.begin(), last.end());
    // For all-zero data Adler-32 keeps A at 1 and adds 1 to B per byte, so B is total mod 65521.
    // For 60200 zeros the value is 60200 << 16 | 1.
    PutU32BigEndian(data, static_cast<uint32_t>((total % 65521) << 16 | 1));
    // Decoders join IDAT payloads, so the data can be split into 64 KiB chunks at any byte.
    for (size_t at = 0; at < data.size(); at += 65536)
        PutPngChunk(out, "IDAT", data.data() + at, std::min<size_t>(65536, data.size() - at));
    PutPngChunk(out, "IEND", nullptr, 0);
    return out;
}

std::vector<uint8_t> EncodeBmp(const BmpSpec& layout) {
    // A 14-byte file header plus a 12-byte core header or a 40-byte info header.
    const uint32_t headerBytes = 14 + (layout.coreHeader ? 12 : 40);
    // A non-negative override is stored as given, but the palette and pixels are still written
    // directly after the headers.
    const uint32_t offset = layout.dataOffsetOverride >= 0 ? static_cast<uint32_t>(layout.dataOffsetOverride)
                                                         : headerBytes + static_cast<uint32_t>(layout.palette.size());
    std::vector<uint8_t> out{'B', 'M'};
    // The size field follows offset, so with an override it need not match the bytes written.
    PutU32(out, offset + static_cast<uint32_t>(layout.pixelData.size()));
    PutU32(out, 0);
    PutU32(out, offset);
    if (layout.coreHeader) {
        PutU32(out, 12);
        // The core header holds 16-bit sides, so a height of -2 is stored as 0xFFFE.
        PutU16(out, static_cast<uint16_t>(layout.width));
        PutU16(out, static_cast<uint16_t>(layout.height));
        PutU16(out, 1);
        PutU16(out, layout.bits);
    } else {
        PutU32(out, 40);
        PutU32(out, static_cast<uint32_t>(layout.width));
        PutU32(out, static_cast<uint32_t>(layout.height));
        PutU16(out, 1);
        PutU16(out, layout.bits);
        // Compression 0, image size, 2835 pixels per metre on each axis, then 0 colours used and 0
        // important.
        PutU32(out, 0);
        PutU32(out, static_cast<uint32_t>(layout.pixelData.size()));
        PutU32(out, 2835);
        PutU32(out, 2835);
        PutU32(out, 0);
        PutU32(out, 0);
    }
    out.insert(out.end(), layout.palette.begin(), layout.palette.end());
    out.insert(out.end(), layout.pixelData.begin(), layout.pixelData.end());
    return out;
}

std::vector<uint8_t> Bmp24(int32_t width, int32_t height, const std::vector<uint8_t>& rgbTopDown) {
    BmpSpec layout;
    layout.width = width;
    layout.height = height;
    layout.bits = 24;
    // Rows round up to a multiple of 4 bytes: width 5 gives 15 pixel bytes padded to 16.
    const int32_t stride = ((width * 24 + 31) / 32) * 4;
    layout.pixelData.assign(static_cast<size_t>(stride) * height, 0);
    for (int32_t y = 0; y < height; ++y) {
        // BMP rows run bottom-up, so input row y lands in file row height - 1 - y.
        uint8_t* row = layout.pixelData.data() + (height - 1 - y) * stride;
        for (int32_t x = 0; x < width; ++x) {
            const uint8_t* rgb = rgbTopDown.data() + (y * width + x) * 3;
            // BMP stores blue, green, red.
            row[x * 3 + 0] = rgb[2];
            row[x * 3 + 1] = rgb[1];
            row[x * 3 + 2] = rgb[0];
        }
    }
    return EncodeBmp(layout);
}

bool WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) return false;
    // An empty vector skips fwrite, and the fclose result also counts, so a failure while flushing
    // buffered data returns false.
    const bool ok = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && ok;
}

}  // namespace fixtures
