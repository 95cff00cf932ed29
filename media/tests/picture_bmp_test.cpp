// ReadBmpImage: every bit depth, both header sizes, row order, the colour key,
// and a table of crafted headers that must fail without touching memory
// outside the file's bytes.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "media/bmp_reader.h"
#include "media/tests/memory_probe.h"
#include "picture_fixtures.h"

namespace {

using fixtures::BmpSpec;
using Rgba = std::vector<uint8_t>;

Rgba Pixel(const RgbaImage& image, int32_t x, int32_t y) {
    const uint8_t* p = image.pixels + (y * image.width + x) * 4;
    return {p[0], p[1], p[2], p[3]};
}

// Palette of four 4-byte entries (B, G, R, reserved).
const std::vector<uint8_t> kPalette4 = {0, 0, 0, 0, 255, 255, 255, 0, 0, 0, 255, 0, 128, 0, 255, 0};

TEST(PictureBmp, BitDepthsAndStrides) {
    struct Case {
        const char* name;
        BmpSpec layout;
        std::vector<Rgba> bottomRow;  // image row height-1, from the first file row
    };
    std::vector<Case> cases;
    {  // 24-bit, 5 wide: rows of 16 bytes
        BmpSpec s;
        s.width = 5;
        s.height = 2;
        s.bits = 24;
        s.pixelData.assign(32, 0);
        for (int x = 0; x < 5; ++x) {
            s.pixelData[x * 3 + 0] = uint8_t(x);        // B
            s.pixelData[x * 3 + 2] = uint8_t(100 + x);  // R
        }
        s.pixelData[16] = 77;  // second file row starts at byte 16
        cases.push_back({"24-bit", s, {{100, 0, 0, 255}, {101, 0, 1, 255}, {102, 0, 2, 255}, {103, 0, 3, 255}, {104, 0, 4, 255}}});
    }
    {  // 32-bit, 5 wide: rows of 20 bytes, the fourth byte ignored
        BmpSpec s;
        s.width = 5;
        s.height = 2;
        s.bits = 32;
        s.pixelData.assign(40, 0);
        for (int x = 0; x < 5; ++x) {
            s.pixelData[x * 4 + 1] = uint8_t(10 * x);
            s.pixelData[x * 4 + 3] = 99;
        }
        cases.push_back({"32-bit", s, {{0, 0, 0, 255}, {0, 10, 0, 255}, {0, 20, 0, 255}, {0, 30, 0, 255}, {0, 40, 0, 255}}});
    }
    {  // 1-bit, 8 wide: rows of 4 bytes, most significant bit first
        BmpSpec s;
        s.width = 8;
        s.height = 2;
        s.bits = 1;
        s.palette = kPalette4;
        s.palette.resize(8);
        s.pixelData = {0xA0, 0, 0, 0, 0, 0, 0, 0};
        const Rgba w{255, 255, 255, 255}, k{0, 0, 0, 255};
        cases.push_back({"1-bit", s, {w, k, w, k, k, k, k, k}});
    }
    {  // 4-bit: high nibble first
        BmpSpec s;
        s.width = 3;
        s.height = 1;
        s.bits = 4;
        s.palette = kPalette4;
        s.pixelData = {0x23, 0x10, 0, 0};
        cases.push_back({"4-bit", s, {{255, 0, 0, 255}, {255, 0, 128, 255}, {255, 255, 255, 255}}});
    }
    {  // 8-bit with a core header: 3-byte palette entries
        BmpSpec s;
        s.width = 2;
        s.height = 1;
        s.bits = 8;
        s.coreHeader = true;
        s.palette.assign(256 * 3, 0);
        s.palette[5 * 3 + 0] = 1;  // B
        s.palette[5 * 3 + 1] = 2;  // G
        s.palette[5 * 3 + 2] = 3;  // R
        s.pixelData = {5, 0, 0, 0};
        cases.push_back({"8-bit core", s, {{3, 2, 1, 255}, {0, 0, 0, 255}}});
    }
    {  // 1-bit with a core header: its 6-byte palette ends before byte 54
        BmpSpec s;
        s.width = 8;
        s.height = 1;
        s.bits = 1;
        s.coreHeader = true;
        s.palette = {0, 0, 0, 255, 255, 255};
        s.pixelData = {0xFE, 0, 0, 0};
        const Rgba w{255, 255, 255, 255}, k{0, 0, 0, 255};
        cases.push_back({"1-bit core", s, {w, w, w, w, w, w, w, k}});
    }
    {  // 4-bit with a core header: sixteen 3-byte entries
        BmpSpec s;
        s.width = 2;
        s.height = 1;
        s.bits = 4;
        s.coreHeader = true;
        s.palette.assign(16 * 3, 0);
        s.palette[15 * 3 + 0] = 7;  // B
        s.palette[15 * 3 + 2] = 9;  // R
        s.pixelData = {0xF0, 0, 0, 0};
        cases.push_back({"4-bit core", s, {{9, 0, 7, 255}, {0, 0, 0, 255}}});
    }
    fixtures::ScratchFolder folder;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = folder.Path("b.bmp");
        ASSERT_TRUE(fixtures::WriteFile(path, fixtures::EncodeBmp(c.layout)));
        RgbaImage image;
        ASSERT_EQ(ReadBmpImage(image, path.c_str(), -1), 1);
        ASSERT_EQ(image.width, c.layout.width);
        ASSERT_EQ(image.height, c.layout.height);
        for (int x = 0; x < image.width; ++x) EXPECT_EQ(Pixel(image, x, image.height - 1), c.bottomRow[x]) << x;
    }
}

TEST(PictureBmp, RowOrderAndKey) {
    // Top row red, bottom row the sprite key 0x8000FF (R 255, G 0, B 128).
    const std::vector<uint8_t> rgb = {255, 0, 0, 255, 0, 0, 255, 0, 128, 1, 2, 3};
    fixtures::ScratchFolder folder;
    const std::string path = folder.Path("k.bmp");
    ASSERT_TRUE(fixtures::WriteFile(path, fixtures::Bmp24(2, 2, rgb)));
    RgbaImage image;
    ASSERT_EQ(ReadBmpImage(image, path.c_str(), 0x8000FF), 1);
    EXPECT_EQ(Pixel(image, 0, 0), (Rgba{255, 0, 0, 255}));
    EXPECT_EQ(Pixel(image, 0, 1), (Rgba{0, 0, 0, 0}));
    EXPECT_EQ(Pixel(image, 1, 1), (Rgba{1, 2, 3, 255}));

    // A negative height (rows meant top-down) is read bottom-up all the same,
    // so a top-down file comes out upside down: the first file row is at the bottom.
    std::vector<uint8_t> bytes = fixtures::Bmp24(2, 2, rgb);
    const int32_t negative = -2;
    std::memcpy(bytes.data() + 22, &negative, 4);
    ASSERT_TRUE(fixtures::WriteFile(path, bytes));
    ASSERT_EQ(ReadBmpImage(image, path.c_str(), -1), 1);
    EXPECT_EQ(image.height, 2);
    EXPECT_EQ(Pixel(image, 0, 0), (Rgba{255, 0, 0, 255}));
    EXPECT_EQ(Pixel(image, 0, 1), (Rgba{255, 0, 128, 255}));
}

TEST(PictureBmp, IndicesBeyondThePaletteReadBlack) {
    fixtures::ScratchFolder folder;
    const std::string path = folder.Path("short.bmp");
    BmpSpec s;  // 8-bit with only 4 palette entries, pixel indices 1 and 200
    s.width = 2;
    s.bits = 8;
    s.palette = kPalette4;
    s.pixelData = {1, 200, 0, 0};
    ASSERT_TRUE(fixtures::WriteFile(path, fixtures::EncodeBmp(s)));
    RgbaImage image;
    ASSERT_EQ(ReadBmpImage(image, path.c_str(), -1), 1);
    EXPECT_EQ(Pixel(image, 0, 0), (Rgba{255, 255, 255, 255}));
    EXPECT_EQ(Pixel(image, 1, 0), (Rgba{0, 0, 0, 255}));

    // A core-header picture always has its palette: a 1-bit file too short to
    // hold one fails like any other short file.
    BmpSpec core;
    core.coreHeader = true;
    core.width = 8;
    core.bits = 1;
    core.pixelData = {0xFF, 0, 0, 0};
    ASSERT_TRUE(fixtures::WriteFile(path, fixtures::EncodeBmp(core)));
    EXPECT_EQ(ReadBmpImage(image, path.c_str(), -1), 0);
    EXPECT_EQ(image.pixels, nullptr);
}

TEST(PictureBmp, CraftedHeadersFailAndReleaseTheImage) {
    const auto good = [] {
        BmpSpec s;
        s.width = 4;
        s.height = 4;
        s.bits = 24;
        s.pixelData.assign(48, 0x55);
        return s;
    };
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
    };
    std::vector<Case> cases;
    auto with = [&](const char* name, auto change) {
        BmpSpec s = good();
        change(s);
        cases.push_back({name, fixtures::EncodeBmp(s)});
    };
    with("negative width", [](BmpSpec& s) { s.width = -4; });
    with("zero width", [](BmpSpec& s) { s.width = 0; });
    with("zero height", [](BmpSpec& s) { s.height = 0; });
    with("height INT_MIN", [](BmpSpec& s) { s.height = INT_MIN; });
    with("huge sides", [](BmpSpec& s) { s.width = 0x40000000; s.height = 0x40000000; });
    with("over the side limit", [](BmpSpec& s) { s.width = 20000; s.height = 1; s.pixelData.assign(60000, 0); });
    with("rows beyond the file", [](BmpSpec& s) { s.height = 5; });
    with("16 bits", [](BmpSpec& s) { s.bits = 16; });
    with("0 bits", [](BmpSpec& s) { s.bits = 0; });
    with("palette beyond the file", [](BmpSpec& s) { s.bits = 8; s.dataOffsetOverride = 0x7FFFFFF0; });
    with("core 24-bit with a palette gap", [](BmpSpec& s) { s.coreHeader = true; s.dataOffsetOverride = 200; });
    with("core 32-bit with a palette gap", [](BmpSpec& s) { s.coreHeader = true; s.bits = 32; s.pixelData.assign(64, 0); s.dataOffsetOverride = 300; });
    {
        std::vector<uint8_t> b = fixtures::EncodeBmp(good());
        b[0] = 'X';
        cases.push_back({"signature", b});
        b = fixtures::EncodeBmp(good());
        b[14] = 20;  // header size 20
        cases.push_back({"header size", b});
        b = fixtures::EncodeBmp(good());
        b.resize(30);
        cases.push_back({"cut in the header", b});
        cases.push_back({"empty", {}});
    }
    fixtures::ScratchFolder folder;
    const std::string path = folder.Path("bad.bmp");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(fixtures::WriteFile(path, c.bytes));
        RgbaImage image;
        ASSERT_TRUE(SizeRgbaImage(image, 2, 2));
        EXPECT_EQ(ReadBmpImage(image, path.c_str(), -1), 0);
        EXPECT_EQ(image.pixels, nullptr);
        EXPECT_EQ(image.width, 0);
        EXPECT_EQ(image.height, 0);
        EXPECT_EQ(image.capacity, 0);
    }
    RgbaImage image;
    EXPECT_EQ(ReadBmpImage(image, folder.Path("none.bmp").c_str(), -1), 0);
    EXPECT_EQ(ReadBmpImage(image, folder.Path("").c_str(), -1), 0);
    EXPECT_EQ(ReadBmpImage(image, std::string(1024, 'b').c_str(), -1), 0);
}

TEST(PictureRgbaImage, ReusesLargeEnoughBlocksAndClears) {
    RgbaImage image;
    ASSERT_TRUE(SizeRgbaImage(image, 4, 4));
    uint8_t* block = image.pixels;
    EXPECT_EQ(image.capacity, 64);
    image.pixels[5] = 9;
    ASSERT_TRUE(SizeRgbaImage(image, 2, 3));
    EXPECT_EQ(image.pixels, block);
    EXPECT_EQ(image.capacity, 64);
    EXPECT_EQ(image.pixels[5], 0);
    ASSERT_TRUE(SizeRgbaImage(image, 5, 4));
    EXPECT_EQ(image.capacity, 80);
    EXPECT_FALSE(SizeRgbaImage(image, kMaxPictureSide + 1, 1));
    EXPECT_EQ(image.pixels, nullptr);
    // The pixel budget: 64 million pixels, whatever the shape.
    EXPECT_TRUE(PictureWithinBudget(8000, 8000));
    EXPECT_TRUE(PictureWithinBudget(kMaxPictureSide, 3906));
    EXPECT_FALSE(PictureWithinBudget(8001, 8000));
    EXPECT_FALSE(PictureWithinBudget(kMaxPictureSide, 3907));
    EXPECT_FALSE(SizeRgbaImage(image, 8001, 8000));
}

TEST(PictureBmp, PicturesOverThePixelBudgetAreRefused) {
    // 8192 x 8192 at 1 bit a pixel: 8 MB of file for 256 MB of picture.
    BmpSpec s;
    s.width = 8192;
    s.height = 8192;
    s.bits = 1;
    s.palette = {0, 0, 0, 0, 255, 255, 255, 0};
    s.pixelData.assign(size_t{8192 / 8} * 8192, 0xAA);
    fixtures::ScratchFolder folder;
    const std::string path = folder.Path("big.bmp");
    ASSERT_TRUE(fixtures::WriteFile(path, fixtures::EncodeBmp(s)));
    const bool measured = memprobe::ResetPeakResident();
    const int64_t before = memprobe::ResidentKb();
    RgbaImage image;
    EXPECT_EQ(ReadBmpImage(image, path.c_str(), -1), 0);
    if (measured) {
        EXPECT_LT(memprobe::PeakResidentKb() - before, 16 * 1024);
    }
    EXPECT_EQ(image.pixels, nullptr);
}

}  // namespace
