// libFuzzer target for the picture readers: each input is written to a file
// and read as PNG and as BMP. Build with clang and -DSPOTWEN_FUZZ=ON; seed it
// with build/media/picture_seeds (written by the PictureFuzzReplay test).
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "media/bmp_reader.h"
#include "media/png_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string path = "/tmp/spotwen-picture-fuzz-" + std::to_string(getpid());
    FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) return 0;
    std::fwrite(data, 1, size, f);
    std::fclose(f);
    RgbaImage image;
    ReadPngImage(image, path.c_str(), 0x8000FF);
    ReadBmpImage(image, path.c_str(), 0x8000FF);
    return 0;
}
