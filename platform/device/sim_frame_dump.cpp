// Frame dumps as PNG files through libpng, at the script's frames.
#include "platform/device/sim_frame_dump.h"

#include <png.h>

#include <cstdio>
#include <sstream>

#include "platform/device/sim_control.h"
#include "platform/device/sim_input.h"

namespace device::sim {
namespace {

// One pending dump: the script frame it waits for, the full output path, and whether it has
// already been taken, so each is written at most once.
struct FrameDump {
    uint32_t frame = 0;
    std::string path;
    bool written = false;
};

// The loaded dump list, replaced as a whole by each successful LoadFrameDumps and walked by
// RunFrameDumps.
std::vector<FrameDump>& Dumps() {
    static std::vector<FrameDump> dumps;
    return dumps;
}

// RGB565 to 8-bit channels, the low bits filled from the high ones.
void ExpandPixel(uint16_t pixel, png_byte* rgb) {
    // Each channel's top bits are repeated into the freed low bits so full scale stays full: red
    // 31 gives 248|7 = 255, red 16 gives 128|4 = 132, green 63 gives 252|3 = 255.
    const int r = (pixel >> 11) & 31, g = (pixel >> 5) & 63, b = pixel & 31;
    rgb[0] = static_cast<png_byte>((r << 3) | (r >> 2));
    rgb[1] = static_cast<png_byte>((g << 2) | (g >> 4));
    rgb[2] = static_cast<png_byte>((b << 3) | (b >> 2));
}

}  // namespace

bool LoadFrameDumps(const std::string& text, const std::string& folder, std::string* error) {
    std::vector<FrameDump> dumps;
    std::istringstream lines(text);
    std::string line;
    for (int number = 1; std::getline(lines, line); ++number) {
        std::istringstream in(line);
        std::string at, verb, file, extra;
        long frame = -1;
        // A line that does not begin "at <number> dump" is passed over here; a negative frame, a
        // missing file name or any word after it makes the whole load fail.
        if (!(in >> at) || at != "at" || !(in >> frame) || !(in >> verb) || verb != "dump") continue;
        if (frame < 0 || !(in >> file) || (in >> extra)) {
            if (error) *error = ScriptLineError(number, line);
            return false;
        }
        FrameDump dump;
        dump.frame = static_cast<uint32_t>(frame);
        dump.path = file[0] == '/' || folder.empty() ? file : folder + "/" + file;
        dumps.push_back(dump);
    }
    // The list is swapped in only after the whole text parsed, so a bad line leaves the earlier
    // dumps in place.
    Dumps() = std::move(dumps);
    return true;
}

void RunFrameDumps() {
    const int count = FrameCount();
    for (FrameDump& dump : Dumps()) {
        // With no presented frame yet the dump stays pending for a later call.
        if (dump.written || ScriptFrame() < dump.frame || count == 0) continue;
        // Marked taken before the write, so a file that cannot be written is reported once and
        // never retried.
        dump.written = true;
        if (!WriteFramePng(dump.path, Frame(count - 1)))
            std::fprintf(stderr, "sim: cannot write dump %s\n", dump.path.c_str());
    }
}

bool WriteFramePng(const std::string& path, const std::vector<uint16_t>& pixels) {
    if (pixels.size() != static_cast<size_t>(kScreenWidth) * kScreenHeight) return false;
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // Nothing with a destructor lives inside the part libpng may jump out of.
    std::vector<png_byte> row(kScreenWidth * 3);
    // volatile so its value survives a longjmp back into setjmp; a libpng error skips the writing
    // with ok still false, and the structs and the file are released on both paths.
    volatile bool ok = false;
    if (png && info && setjmp(png_jmpbuf(png)) == 0) {
        png_init_io(png, file);
        png_set_IHDR(png, info, kScreenWidth, kScreenHeight, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                     PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        png_write_info(png, info);
        for (int y = 0; y < kScreenHeight; ++y) {
            for (int x = 0; x < kScreenWidth; ++x) ExpandPixel(pixels[y * kScreenWidth + x], &row[x * 3]);
            png_write_row(png, row.data());
        }
        png_write_end(png, nullptr);
        ok = true;
    }
    png_destroy_write_struct(png ? &png : nullptr, info ? &info : nullptr);
    return std::fclose(file) == 0 && ok;
}

}  // namespace device::sim
