// Replays mutated pictures through both readers: bit flips, byte stamps with
// edge values, cuts and grafted chunks, with PNG chunk checksums repaired so
// that mutations reach the decoder. Run under the sanitizers this finds reads
// and writes outside buffers; here it checks that every answer is consistent.
// The seed pictures are written to picture_seeds/ in the build folder as a
// corpus for the libFuzzer target (media/fuzz).
#include <gtest/gtest.h>
#include <png.h>
#include <zlib.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "media/bmp_reader.h"
#include "media/png_reader.h"
#include "picture_fixtures.h"

namespace {

using Bytes = std::vector<uint8_t>;

struct Random {
    uint64_t state;
    uint32_t Next() {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return static_cast<uint32_t>(state >> 16);
    }
    uint32_t Below(uint32_t n) { return n ? Next() % n : 0; }
};

std::vector<Bytes> SeedPictures() {
    std::vector<Bytes> seeds;
    fixtures::PngSpec rgb;
    rgb.width = 7;
    rgb.height = 5;
    rgb.colorType = PNG_COLOR_TYPE_RGB;
    for (int i = 0; i < 35; ++i) rgb.samples.insert(rgb.samples.end(), {uint8_t(i * 9), uint8_t(i), 255});
    seeds.push_back(fixtures::EncodePng(rgb));
    rgb.interlaced = true;
    seeds.push_back(fixtures::EncodePng(rgb));
    fixtures::PngSpec pal;
    pal.width = 6;
    pal.height = 3;
    pal.colorType = PNG_COLOR_TYPE_PALETTE;
    pal.bitDepth = 4;
    pal.palette = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    pal.alphas = {0, 128};
    pal.samples = {0x01, 0x20, 0x11, 0x22, 0x00, 0x12, 0x21, 0x02, 0x10};
    seeds.push_back(fixtures::EncodePng(pal));
    fixtures::PngSpec grey16;
    grey16.width = 3;
    grey16.height = 3;
    grey16.colorType = PNG_COLOR_TYPE_GRAY;
    grey16.bitDepth = 16;
    grey16.samples.assign(18, 0x80);
    seeds.push_back(fixtures::EncodePng(grey16));

    Bytes rgbPixels;
    for (int i = 0; i < 5 * 3; ++i) rgbPixels.insert(rgbPixels.end(), {uint8_t(i), 0, 128});
    seeds.push_back(fixtures::Bmp24(5, 3, rgbPixels));
    fixtures::BmpSpec eight;
    eight.width = 5;
    eight.height = 2;
    eight.bits = 8;
    eight.palette.assign(16 * 4, 7);
    eight.pixelData = {0, 1, 2, 3, 15, 0, 0, 0, 4, 5, 6, 7, 8, 0, 0, 0};
    seeds.push_back(fixtures::EncodeBmp(eight));
    fixtures::BmpSpec core;
    core.coreHeader = true;
    core.width = 8;
    core.height = 2;
    core.bits = 4;
    core.palette.assign(16 * 3, 200);
    core.pixelData.assign(8, 0x3C);
    seeds.push_back(fixtures::EncodeBmp(core));
    fixtures::BmpSpec one;
    one.width = 9;
    one.height = -2;
    one.bits = 1;
    one.palette = {0, 0, 0, 0, 255, 255, 255, 0};
    one.pixelData.assign(16, 0xA5);
    seeds.push_back(fixtures::EncodeBmp(one));
    return seeds;
}

// Recomputes the CRC of every whole chunk after the PNG signature.
void RepairPngChecksums(Bytes& b) {
    size_t at = 8;
    while (at + 12 <= b.size()) {
        const uint32_t length = (uint32_t(b[at]) << 24) | (b[at + 1] << 16) | (b[at + 2] << 8) | b[at + 3];
        if (length > b.size() - at - 12) break;
        const uint32_t crc = static_cast<uint32_t>(crc32(0, b.data() + at + 4, length + 4));
        uint8_t* out = b.data() + at + 8 + length;
        out[0] = crc >> 24;
        out[1] = crc >> 16;
        out[2] = crc >> 8;
        out[3] = crc;
        at += length + 12;
    }
}

Bytes Mutate(const Bytes& seed, Random& random) {
    Bytes b(seed);
    const uint32_t steps = 1 + random.Below(4);
    for (uint32_t i = 0; i < steps && !b.empty(); ++i) {
        const size_t at = random.Below(static_cast<uint32_t>(b.size()));
        switch (random.Below(5)) {
            case 0: b[at] ^= uint8_t(1u << random.Below(8)); break;
            case 1: {
                static const uint8_t edges[] = {0x00, 0xFF, 0x7F, 0x80, 0x01, 0xFE};
                b[at] = edges[random.Below(sizeof edges)];
                break;
            }
            case 2: b.resize(at); break;
            case 3: {  // a stamped 32-bit edge value (sizes, offsets)
                static const uint32_t words[] = {0, 0xFFFFFFFFu, 0x80000000u, 0x7FFFFFFFu, 0x4000, 0x10000};
                const uint32_t w = words[random.Below(6)];
                for (size_t k = 0; k < 4 && at + k < b.size(); ++k) b[at + k] = uint8_t(w >> (8 * k));
                break;
            }
            default: {  // repeat a slice of the file inside itself
                const size_t from = random.Below(static_cast<uint32_t>(b.size()));
                const size_t count = random.Below(64);
                Bytes slice(b.begin() + from, b.begin() + std::min(b.size(), from + count));
                b.insert(b.begin() + at, slice.begin(), slice.end());
                break;
            }
        }
    }
    if (b.size() > 8 && std::memcmp(b.data() + 1, "PNG", 3) == 0 && random.Below(4) != 0) RepairPngChecksums(b);
    return b;
}

void ExpectConsistent(const RgbaImage& image, uint8_t result, bool bmp) {
    if (result) {
        ASSERT_GT(image.width, 0);
        ASSERT_GT(image.height, 0);
        ASSERT_LE(image.width, kMaxPictureSide);
        ASSERT_LE(image.height, kMaxPictureSide);
        ASSERT_GE(image.capacity, image.width * image.height * 4);
        // Touch the last pixel: a short block shows under the sanitizers.
        volatile uint8_t last = image.pixels[image.width * image.height * 4 - 1];
        (void)last;
    } else if (bmp) {
        ASSERT_EQ(image.pixels, nullptr);
        ASSERT_EQ(image.width, 0);
    }
}

TEST(PictureFuzzReplay, MutatedPicturesFailCleanlyOrLoad) {
    const std::vector<Bytes> seeds = SeedPictures();
    std::error_code ignored;
    std::filesystem::create_directories("picture_seeds", ignored);
    for (size_t i = 0; i < seeds.size(); ++i) fixtures::WriteFile("picture_seeds/seed" + std::to_string(i), seeds[i]);

    fixtures::ScratchFolder folder;
    const std::string path = folder.Path("m.pic");
    Random random{0x9E3779B97F4A7C15ull};
    int loaded = 0;
    int runs = 0;
    const auto start = std::chrono::steady_clock::now();
    // A fixed number of cases, cut short on a slow (sanitized) build.
    for (; runs < 6000; ++runs) {
        if (runs % 256 == 0 && std::chrono::steady_clock::now() - start > std::chrono::seconds(40)) break;
        const Bytes mutated = Mutate(seeds[random.Below(static_cast<uint32_t>(seeds.size()))], random);
        ASSERT_TRUE(fixtures::WriteFile(path, mutated));
        RgbaImage image;
        const uint8_t png = ReadPngImage(image, path.c_str(), 0x800080);
        ExpectConsistent(image, png, false);
        const uint8_t bmp = ReadBmpImage(image, path.c_str(), 0x800080);
        ExpectConsistent(image, bmp, true);
        loaded += png + bmp;
    }
    std::printf("%d mutated pictures, %d loads\n", runs, loaded);
    EXPECT_GT(runs, 500);
    EXPECT_GT(loaded, 0);  // some mutations still decode, so the decoders were reached
}

}  // namespace
