// ReadPngImage on pictures written by the tests: channel layouts, the colour
// key, expansion of palette, low-bit grey and 16-bit pictures, and broken files.
#include <gtest/gtest.h>
#include <png.h>

#include <string>
#include <vector>

#include "media/png_reader.h"
#include "media/tests/memory_probe.h"
#include "picture_fixtures.h"

namespace {

using fixtures::PngSpec;

std::vector<uint8_t> Pixel(const RgbaImage& image, int32_t x, int32_t y) {
    const uint8_t* p = image.pixels + (y * image.width + x) * 4;
    return {p[0], p[1], p[2], p[3]};
}

using Rgba = std::vector<uint8_t>;

TEST(PicturePng, ChannelLayoutsAndKey) {
    struct Case {
        const char* name;
        PngSpec layout;
        int32_t key;
        Rgba first, second;
    };
    const int32_t magentaKey = 0xFF00FF;  // R 255, G 0, B 255
    std::vector<Case> cases;
    {  // RGB: the key pixel becomes transparent black
        PngSpec s;
        s.width = 2;
        s.colorType = PNG_COLOR_TYPE_RGB;
        s.samples = {255, 0, 255, 10, 20, 30};
        cases.push_back({"rgb keyed", s, magentaKey, {0, 0, 0, 0}, {10, 20, 30, 255}});
        cases.push_back({"rgb no key", s, -1, {255, 0, 255, 255}, {10, 20, 30, 255}});
    }
    {  // RGBA keeps its own alpha whatever the key
        PngSpec s;
        s.width = 2;
        s.colorType = PNG_COLOR_TYPE_RGB_ALPHA;
        s.samples = {255, 0, 255, 255, 1, 2, 3, 4};
        cases.push_back({"rgba", s, magentaKey, {255, 0, 255, 255}, {1, 2, 3, 4}});
    }
    {  // grey: g, g, g, 255, never keyed
        PngSpec s;
        s.width = 2;
        s.colorType = PNG_COLOR_TYPE_GRAY;
        s.samples = {0, 200};
        cases.push_back({"grey", s, 0, {0, 0, 0, 255}, {200, 200, 200, 255}});
    }
    {  // 2-bit grey is unpacked and scaled to 8 bits
        PngSpec s;
        s.width = 2;
        s.colorType = PNG_COLOR_TYPE_GRAY;
        s.bitDepth = 2;
        s.samples = {0x70};  // 01 11 0000
        cases.push_back({"grey 2-bit", s, -1, {85, 85, 85, 255}, {255, 255, 255, 255}});
    }
    {  // palette without transparency: 3 channels, so the key applies
        PngSpec s;
        s.width = 2;
        s.colorType = PNG_COLOR_TYPE_PALETTE;
        s.palette = {255, 0, 255, 9, 8, 7};
        s.samples = {0, 1};
        cases.push_back({"palette", s, magentaKey, {0, 0, 0, 0}, {9, 8, 7, 255}});
    }
    {  // 4-bit palette with a transparency chunk: 4 channels, the key does not apply
        PngSpec s;
        s.width = 2;
        s.colorType = PNG_COLOR_TYPE_PALETTE;
        s.bitDepth = 4;
        s.palette = {255, 0, 255, 9, 8, 7};
        s.alphas = {128};
        s.samples = {0x01};
        cases.push_back({"palette trns", s, magentaKey, {255, 0, 255, 128}, {9, 8, 7, 255}});
    }
    {  // 16-bit channels are stripped to their high byte
        PngSpec s;
        s.width = 2;
        s.colorType = PNG_COLOR_TYPE_RGB;
        s.bitDepth = 16;
        s.samples = {0xAB, 0xCD, 0x12, 0x34, 0x00, 0xFF, 1, 0, 2, 0, 3, 0};
        cases.push_back({"rgb 16-bit", s, -1, {0xAB, 0x12, 0x00, 255}, {1, 2, 3, 255}});
    }

    fixtures::ScratchFolder folder;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = folder.Path("p.png");
        ASSERT_TRUE(fixtures::WriteFile(path, fixtures::EncodePng(c.layout)));
        RgbaImage image;
        ASSERT_EQ(ReadPngImage(image, path.c_str(), c.key), 1);
        EXPECT_EQ(image.width, 2);
        EXPECT_EQ(image.height, 1);
        EXPECT_EQ(Pixel(image, 0, 0), c.first);
        EXPECT_EQ(Pixel(image, 1, 0), c.second);
    }
}

TEST(PicturePng, RowsTopFirstAndInterlacedPicturesComplete) {
    for (bool interlaced : {false, true}) {
        SCOPED_TRACE(interlaced ? "interlaced" : "plain");
        PngSpec s;
        s.width = 9;
        s.height = 7;
        s.colorType = PNG_COLOR_TYPE_RGB;
        s.interlaced = interlaced;
        for (int y = 0; y < 7; ++y)
            for (int x = 0; x < 9; ++x) s.samples.insert(s.samples.end(), {uint8_t(x * 20), uint8_t(y * 30), 7});
        fixtures::ScratchFolder folder;
        const std::string path = folder.Path("rows.png");
        ASSERT_TRUE(fixtures::WriteFile(path, fixtures::EncodePng(s)));
        RgbaImage image;
        ASSERT_EQ(ReadPngImage(image, path.c_str(), -1), 1);
        ASSERT_EQ(image.width, 9);
        ASSERT_EQ(image.height, 7);
        EXPECT_EQ(image.capacity, 9 * 7 * 4);
        for (int y = 0; y < 7; ++y)
            for (int x = 0; x < 9; ++x) EXPECT_EQ(Pixel(image, x, y), (Rgba{uint8_t(x * 20), uint8_t(y * 30), 7, 255}));
    }
}

TEST(PicturePng, GreyWithAlphaFailsWithoutMessage) {
    PngSpec s;
    s.width = 1;
    s.colorType = PNG_COLOR_TYPE_GRAY_ALPHA;
    s.samples = {1, 2};
    fixtures::ScratchFolder folder;
    const std::string path = folder.Path("ga.png");
    ASSERT_TRUE(fixtures::WriteFile(path, fixtures::EncodePng(s)));
    RgbaImage image;
    testing::internal::CaptureStdout();
    EXPECT_EQ(ReadPngImage(image, path.c_str(), -1), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(image.pixels, nullptr);
}

TEST(PicturePng, BrokenFilesFailAndLeaveTheImageAlone) {
    PngSpec s;
    s.width = 16;
    s.height = 16;
    s.colorType = PNG_COLOR_TYPE_RGB;
    for (int i = 0; i < 16 * 16; ++i) s.samples.insert(s.samples.end(), {uint8_t(i), uint8_t(i * 7), uint8_t(i * 13)});
    const std::vector<uint8_t> good = fixtures::EncodePng(s);
    fixtures::ScratchFolder folder;
    const std::string path = folder.Path("broken.png");

    // A picture already in the image stays as it was after a failed read.
    RgbaImage image;
    ASSERT_TRUE(SizeRgbaImage(image, 3, 2));
    image.pixels[0] = 42;

    // Cut inside the signature, the header, the pixel data and just before the end chunk.
    for (size_t cut : {size_t{4}, size_t{20}, size_t{40}, good.size() / 2, good.size() - 13}) {
        SCOPED_TRACE(cut);
        ASSERT_TRUE(fixtures::WriteFile(path, std::vector<uint8_t>(good.begin(), good.begin() + cut)));
        EXPECT_EQ(ReadPngImage(image, path.c_str(), -1), 0);
        EXPECT_EQ(image.width, 3);
        EXPECT_EQ(image.height, 2);
        EXPECT_EQ(image.pixels[0], 42);
    }
    std::vector<uint8_t> notPng(good);
    notPng[1] = 'Q';
    ASSERT_TRUE(fixtures::WriteFile(path, notPng));
    EXPECT_EQ(ReadPngImage(image, path.c_str(), -1), 0);

    EXPECT_EQ(ReadPngImage(image, folder.Path("missing.png").c_str(), -1), 0);
    EXPECT_EQ(ReadPngImage(image, folder.Path("").c_str(), -1), 0);  // a folder
    EXPECT_EQ(ReadPngImage(image, std::string(1100, 'a').c_str(), -1), 0);
    EXPECT_EQ(image.pixels[0], 42);

    // The reader still works after all those failures.
    ASSERT_TRUE(fixtures::WriteFile(path, good));
    ASSERT_EQ(ReadPngImage(image, path.c_str(), -1), 1);
    EXPECT_EQ(image.width, 16);
}

TEST(PicturePng, OversizedHeaderIsRefused) {
    // A 1 x 20000 grey picture: over the engine's largest side.
    PngSpec s;
    s.width = 1;
    s.height = 20000;
    s.colorType = PNG_COLOR_TYPE_GRAY;
    s.samples.assign(20000, 9);
    fixtures::ScratchFolder folder;
    const std::string path = folder.Path("tall.png");
    ASSERT_TRUE(fixtures::WriteFile(path, fixtures::EncodePng(s)));
    RgbaImage image;
    EXPECT_EQ(ReadPngImage(image, path.c_str(), -1), 0);
}

TEST(PicturePng, PicturesOverThePixelBudgetFailFromTheHeader) {
    fixtures::ScratchFolder folder;
    const std::string path = folder.Path("blank.png");
    // The generator makes real pictures: a small one decodes to its zeros.
    ASSERT_TRUE(fixtures::WriteFile(path, fixtures::BlankGreyPng(300, 200)));
    RgbaImage image;
    ASSERT_EQ(ReadPngImage(image, path.c_str(), -1), 1);
    EXPECT_EQ(image.width, 300);
    EXPECT_EQ(Pixel(image, 299, 199), (Rgba{0, 0, 0, 255}));

    // A few hundred KB that would decode to 1 GB (or just over the budget):
    // refused before any pixel memory is taken.
    struct Case {
        int32_t width, height;
    } cases[] = {{16384, 16384}, {8001, 8000}, {16384, 3907}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        ASSERT_TRUE(fixtures::WriteFile(path, fixtures::BlankGreyPng(c.width, c.height)));
        const bool measured = memprobe::ResetPeakResident();
        const int64_t before = memprobe::ResidentKb();
        EXPECT_EQ(ReadPngImage(image, path.c_str(), -1), 0);
        if (measured) {
            EXPECT_LT(memprobe::PeakResidentKb() - before, 16 * 1024);
        }
        EXPECT_EQ(image.width, 300);  // the picture held before is kept
    }
}

}  // namespace
