// Picture files out: the BMP and PNG encoders of the screen and sprite saves,
// and the temporary-file-then-rename step that keeps an old file safe until
// the new one is complete.
#include "media/picture_save.h"

#include <fcntl.h>
#include <png.h>
#include <unistd.h>

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/host.h"

namespace {

// A file being saved: written under a temporary name in the target's folder,
// renamed over the target only once every byte is out.
struct SaveFile {
    std::string target;
    std::string temporary;
    int handle = -1;
    bool failed = false;
};

bool OpenSaveFile(SaveFile& file, const char* name) {
    // A name that is null, empty or longer than kMaxSaveNameLength is refused before anything
    // touches the disk.
    if (!name || !*name || std::strlen(name) > static_cast<size_t>(kMaxSaveNameLength)) return false;
    // An existing file of the same name in another letter case is the one replaced.
    file.target = host::ResolveCase(host::NativePath(name));
    // The counter is shared by every save in the process, so together with the pid each try makes
    // a fresh name; O_EXCL turns a name already taken into EEXIST, and the next number is tried,
    // up to 16 times.
    static unsigned counter = 0;
    for (int attempt = 0; attempt < 16; ++attempt) {
        file.temporary = file.target + ".saving-" + std::to_string(getpid()) + "-" + std::to_string(counter++);
        file.handle = open(file.temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (file.handle >= 0) return true;
        // Any other error, such as a missing folder, is not retried.
        if (errno != EEXIST) return false;
    }
    return false;
}

void WriteSaveBytes(SaveFile& file, const void* bytes, size_t count) {
    const uint8_t* at = static_cast<const uint8_t*>(bytes);
    // Once a write has failed, later writes do nothing, so callers can write in pieces and check
    // once in FinishSaveFile.
    while (count > 0 && !file.failed) {
        ssize_t written = write(file.handle, at, count);
        if (written < 0 && errno == EINTR) continue;
        // A write of 0 bytes counts as a failure; otherwise the loop could spin forever.
        if (written <= 0) {
            file.failed = true;
            break;
        }
        at += written;
        count -= static_cast<size_t>(written);
    }
}

// Closes the file and, when all went well, puts it in the target's place;
// otherwise removes the temporary file. Returns 1 on success.
uint8_t FinishSaveFile(SaveFile& file) {
    // A failing close also fails the save, since close can report write errors that were held
    // back.
    if (file.handle >= 0 && close(file.handle) != 0) file.failed = true;
    file.handle = -1;
    if (!file.failed && std::rename(file.temporary.c_str(), file.target.c_str()) == 0) return 1;
    unlink(file.temporary.c_str());
    return 0;
}

// Forcing the failed flag makes FinishSaveFile delete the temporary file rather than rename it.
void AbandonSaveFile(SaveFile& file) {
    file.failed = true;
    FinishSaveFile(file);
}

// Low byte first; only the low 16 bits of value are stored.
void PutLe16(uint8_t* at, uint32_t value) {
    at[0] = static_cast<uint8_t>(value);
    at[1] = static_cast<uint8_t>(value >> 8);
}

void PutLe32(uint8_t* at, uint32_t value) {
    PutLe16(at, value);
    PutLe16(at + 2, value >> 16);
}

void PngWriteCallback(png_structp png, png_bytep bytes, png_size_t length) {
    SaveFile* file = static_cast<SaveFile*>(png_get_io_ptr(png));
    if (length == 0 || !file || file->handle < 0) return;
    WriteSaveBytes(*file, bytes, length);
    // A short write (a full disk) must fail the save, not leave a cut picture.
    if (file->failed) png_error(png, "write failed");
}

void PngFlushCallback(png_structp) {}

// The key holds red in bits 24..31, green in 16..23 and blue in 8..15; the low byte is ignored,
// and the pixel bytes are blue, green, red.
bool MatchesProbedKey(const uint8_t* bgr, uint32_t key) {
    return bgr[2] == ((key >> 24) & 0xFF) && bgr[1] == ((key >> 16) & 0xFF) && bgr[0] == ((key >> 8) & 0xFF);
}

uint8_t WriteBmp(const char* file, const uint8_t* pixels, int32_t width, int32_t height, size_t bufferRowBytes,
                 uint8_t topFirst, uint32_t key) {
    // Rows are padded to a multiple of 4 bytes: width 5 gives 15 bytes, and (15 + 3) & ~3 = 16.
    const size_t rowBytes = (static_cast<size_t>(width) * 3 + 3) & ~static_cast<size_t>(3);
    // The 54 header bytes are the 14-byte file header and the 40-byte info header; fields not set
    // stay zero.
    std::vector<uint8_t> bytes(54 + rowBytes * height, 0);
    uint8_t* header = bytes.data();
    header[0] = 'B';
    header[1] = 'M';
    PutLe32(header + 2, static_cast<uint32_t>(rowBytes * height + 54));
    PutLe32(header + 10, 54);
    PutLe32(header + 14, 40);
    PutLe32(header + 18, static_cast<uint32_t>(width));
    // A positive height marks the rows as stored bottom-up.
    PutLe32(header + 22, static_cast<uint32_t>(height));
    PutLe16(header + 26, 1);
    PutLe16(header + 28, 24);
    PutLe32(header + 38, 10000);
    PutLe32(header + 42, 10000);
    for (int32_t j = 0; j < height; ++j) {
        // BMP rows are stored bottom row first.
        const int32_t source = topFirst ? height - 1 - j : j;
        const uint8_t* in = pixels + bufferRowBytes * source;
        uint8_t* out = bytes.data() + 54 + rowBytes * j;
        for (int32_t x = 0; x < width; ++x, in += 3, out += 3) {
            if (MatchesProbedKey(in, key)) {
                // A pixel matching the key is written as the bytes 0x80, 0x00, 0xFF.
                out[0] = 0x80;
                out[1] = 0x00;
                out[2] = 0xFF;
            } else {
                std::memcpy(out, in, 3);
            }
        }
    }
    // The file is opened only after the whole picture is built in memory.
    SaveFile saved;
    if (!OpenSaveFile(saved, file)) return 0;
    WriteSaveBytes(saved, bytes.data(), bytes.size());
    return FinishSaveFile(saved);
}

}  // namespace

bool IsPngFileName(const char* file) {
    if (!file) return false;
    const size_t length = std::strlen(file);
    // The name needs at least one character before the extension, so ".png" alone is saved as BMP.
    if (length <= 4) return false;
    const char* end = file + length - 4;
    return end[0] == '.' && (end[1] == 'p' || end[1] == 'P') && (end[2] == 'n' || end[2] == 'N') &&
           (end[3] == 'g' || end[3] == 'G');
}

uint8_t WritePngFile(const char* file, const uint8_t* pixels, int32_t width, int32_t height) {
    if (!pixels || width <= 0 || height <= 0) return 0;
    SaveFile saved;
    if (!OpenSaveFile(saved, file)) return 0;
    // Each row points into the caller's pixels at 4 bytes per pixel, top row first.
    std::vector<png_bytep> rows(static_cast<size_t>(height));
    for (int32_t i = 0; i < height; ++i)
        rows[i] = const_cast<png_bytep>(pixels + static_cast<size_t>(i) * width * 4);

    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!png || !info) {
        png_destroy_write_struct(&png, &info);
        AbandonSaveFile(saved);
        return 0;
    }
    // libpng jumps back here on any error, including the png_error raised by the write callback,
    // and the temporary file is then removed.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        AbandonSaveFile(saved);
        return 0;
    }
    png_set_write_fn(png, &saved, PngWriteCallback, PngFlushCallback);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                 PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_color palette[256];
    std::memset(palette, 0, sizeof palette);
    png_set_PLTE(png, info, palette, 256);
    png_color_16 background;
    std::memset(&background, 0, sizeof background);
    background.red = background.green = background.blue = 255;
    png_set_bKGD(png, info, &background);
    png_write_info(png, info);
    // libpng then takes the input bytes as blue, green, red, alpha, which is the order
    // SaveKeyedPicture builds.
    png_set_bgr(png);
    png_write_image(png, rows.data());
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return FinishSaveFile(saved);
}

uint8_t SaveKeyedPicture(const char* file, const uint8_t* pixels, int32_t width, int32_t height, int32_t rowLength,
                         int32_t rowCount, uint8_t topFirst, uint32_t probedKey) {
    // rowLength is the buffer's row length in pixels and rowCount its number of rows; the saved
    // region has to fit inside both.
    if (!pixels || width <= 0 || height <= 0 || rowLength < width || rowCount < height) return 0;
    const size_t bufferRowBytes = static_cast<size_t>(rowLength) * 3;
    // Every name that does not end in .png, in any letter case, is saved as BMP.
    if (!IsPngFileName(file)) return WriteBmp(file, pixels, width, height, bufferRowBytes, topFirst, probedKey);

    std::vector<uint8_t> bgra(static_cast<size_t>(width) * height * 4);
    for (int32_t i = 0; i < height; ++i) {
        // PNG rows go top first, so a bottom-up buffer is read from its last row.
        const int32_t source = topFirst ? i : height - 1 - i;
        const uint8_t* in = pixels + bufferRowBytes * source;
        uint8_t* out = bgra.data() + static_cast<size_t>(i) * width * 4;
        for (int32_t x = 0; x < width; ++x, in += 3, out += 4) {
            std::memcpy(out, in, 3);
            // The colour is kept; only the alpha marks a keyed pixel, 0 for it and 255 for every
            // other.
            out[3] = MatchesProbedKey(in, probedKey) ? 0 : 255;
        }
    }
    return WritePngFile(file, bgra.data(), width, height);
}
