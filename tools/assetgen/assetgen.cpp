// The asset generator: writes every picture and sound the game loads into
// the folder given on the command line (the program's own folder), so no
// binary asset lives in the repository. Usage: spotwen_assetgen <folder>
#include <sys/stat.h>

#include <cstdio>
#include <string>
#include <vector>

#include "media/default_font.h"
#include "media/picture_save.h"
#include "media/rgba_image.h"
#include "tools/assetgen/canvas.h"
#include "tools/assetgen/faces.h"
#include "tools/assetgen/scenes.h"
#include "tools/assetgen/sounds.h"

namespace {

// The built-in glyphs in yellow on black (the font key), so the game's font
// is visibly its own and not the white built-in fallback.
Canvas DrawFont() {
    RgbaImage glyphs;
    BuildDefaultFontImage(glyphs);
    Canvas c(128, 64, {0, 0, 0});
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 128; ++x) {
            const uint8_t* p = glyphs.pixels + (y * 128 + x) * 4;
            if (p[3] == 0) continue;
            c.Set(x, y, p[0] == 255 ? Rgb{255, 220, 64} : Rgb{p[0], p[1], p[2]});
        }
    return c;
}

// The same picture as a 24-bit BMP: start-up loads "smalfont.bmp" as the
// default font before the game loads its own.
bool WriteBmp(const std::string& path, const Canvas& canvas) {
    std::vector<uint8_t> bgr;
    bgr.reserve(canvas.pixels.size() * 3);
    for (const Rgb& p : canvas.pixels) bgr.insert(bgr.end(), {p.b, p.g, p.r});
    // A probe colour the picture does not use: no pixel becomes the key.
    constexpr uint32_t kNoKey = 0x01020300;
    if (SaveKeyedPicture(path.c_str(), bgr.data(), canvas.width, canvas.height, canvas.width, canvas.height, 1, kNoKey))
        return true;
    std::fprintf(stderr, "assetgen: cannot write %s\n", path.c_str());
    return false;
}

bool Write(const std::string& path, const Canvas& canvas) {
    if (WritePngRgb(path, canvas)) return true;
    std::fprintf(stderr, "assetgen: cannot write %s\n", path.c_str());
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: spotwen_assetgen <folder>\n");
        return 2;
    }
    const std::string folder = std::string(argv[1]) + "/";
    mkdir((folder + "wen").c_str(), 0755);
    mkdir((folder + "menu").c_str(), 0755);
    bool ok = true;
    for (int n = 0; n < kFaceCount; ++n) {
        char name[16] = {};
        std::snprintf(name, sizeof name, "wen/%02d.png", n);
        ok = Write(folder + name, DrawFace(n)) && ok;
    }
    for (int n = 0; n < 4; ++n) ok = Write(folder + "back" + std::to_string(n) + ".png", DrawBackdrop(n)) && ok;
    ok = Write(folder + "menu/back.png", DrawMenuBackdrop()) && ok;
    ok = Write(folder + "menu/icon.png", DrawMenuIcon()) && ok;
    ok = Write(folder + "smalfont.png", DrawFont()) && ok;
    ok = WriteBmp(folder + "smalfont.bmp", DrawFont()) && ok;
    ok = WriteWavMono16(folder + "blip.wav", kSoundRate, MakeBlip()) && ok;
    ok = WriteWavMono16(folder + "cheer.wav", kSoundRate, MakeCheer()) && ok;
    if (!ok) return 1;
    return 0;
}
