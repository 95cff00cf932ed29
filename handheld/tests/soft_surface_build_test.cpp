// Software pictures: colour conversions and building surfaces from pictures,
// copies, transposition, the placeholder and the BMP dump.
#include <gtest/gtest.h>

#include "handheld/renderer/soft_surface.h"
#include "handheld/tests/soft_test_support.h"
#include "handheld/display/handheld_video.h"
#include "media/rgba_image.h"

using namespace softtest;

namespace {

class SoftSurfaceBuild : public ::testing::Test {
protected:
    void SetUp() override { StartDisplay(); }
    void TearDown() override { EXPECT_EQ(BlitterFaults(), std::vector<std::string>()); }
};

}  // namespace

// Colours are 0xBBGGRR. 0x123456 keeps red 0x56 >> 3 = 10, green 0x34 >> 2 = 13 and blue 0x12 >> 3
// = 2, giving 10 << 11 | 13 << 5 | 2 = 0x51A2, and it comes back as 0x103450. Low bits are
// dropped, not rounded, and the top byte of 0xFFFFFFFF is ignored.
TEST(SoftSurfaceColor, ConversionsKeepTopBitsAndNeverRound) {
    struct Case {
        uint32_t color;
        uint16_t rgb565;
        uint32_t back;
    };
    const Case cases[] = {
        {0x8000FF, 0xF810, 0x8000F8},      // the default sprite key
        {0xFFFFFFFF, 0xFFFF, 0xF8FCF8},    // "no key"
        {0x000000, 0x0000, 0x000000},
        {0x070307, 0x0000, 0x000000},      // below one step of each channel
        {0x080408, 0x0821, 0x080408},
        {0x123456, 0x51A2, 0x103450},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ColorToRgb565(c.color), c.rgb565) << std::hex << c.color;
        EXPECT_EQ(Rgb565ToColor(c.rgb565), c.back) << std::hex << c.color;
    }
    // RgbaToRgb565 takes red, green and blue in that order, so (0xFF, 0x00, 0x80) matches the
    // colour 0x8000FF above.
    EXPECT_EQ(RgbaToRgb565(0xFF, 0x00, 0x80), 0xF810);
    EXPECT_EQ(RgbaToRgb565(0x56, 0x34, 0x12), 0x51A2);
}

// Uploading with 0x0000FF sets the key to red 0xF800. After FreeSoftSurface the size, flags and
// pointers are cleared, but that key stays instead of returning to the default 0xF810.
TEST(SoftSurfaceLife, StartsEmptyWithTheSpriteKeyAndFreeingKeepsTheKey) {
    StartDisplay();
    SoftSurface s;
    EXPECT_EQ(s.width, 0);
    EXPECT_EQ(s.key, 0xF810);
    EXPECT_EQ(s.pixels, nullptr);
    RgbaImage image;
    MakeImage(image, 2, 1, {kClear, kWhite});
    s.UploadImageTexture(image, 0x0000FF, nullptr);
    ASSERT_NE(s.pixels, nullptr);
    FreeSoftSurface(s);
    EXPECT_EQ(s.width, 0);
    EXPECT_EQ(s.height, 0);
    EXPECT_EQ(s.keyed, 0);
    EXPECT_EQ(s.pixels, nullptr);
    EXPECT_EQ(s.rowFlags, nullptr);
    EXPECT_EQ(s.key, 0xF800);
}

// Alpha 4 or less makes a pixel transparent. It is stored as the key, green 0x07E0, and only its
// row 1 gets a row flag, while the alpha 5 red pixel keeps its colour.
TEST_F(SoftSurfaceBuild, AlphaFourIsTransparentAndFiveOpaque) {
    RgbaImage image;
    MakeImage(image, 2, 3, {{255, 0, 0, 5}, kWhite, {0, 0, 255, 4}, kWhite, kWhite, kWhite});
    SoftSurface s;
    s.UploadImageTexture(image, 0x00FF00, nullptr);
    ASSERT_EQ(s.width, 2);
    ASSERT_EQ(s.height, 3);
    EXPECT_EQ(s.keyed, 1);
    EXPECT_EQ(s.key, 0x07E0);
    EXPECT_EQ(SurfacePixels(s), (std::vector<uint16_t>{0xF800, 0xFFFF, 0x07E0, 0xFFFF, 0xFFFF, 0xFFFF}));
    EXPECT_EQ(s.rowFlags[0], 0);
    EXPECT_EQ(s.rowFlags[1], 1);
    EXPECT_EQ(s.rowFlags[2], 0);
}

// Keying depends only on transparent pixels, not on whether some pixel matches the requested key
// colour.
TEST_F(SoftSurfaceBuild, APictureWithoutTransparentPixelsGetsTheOpaqueKey) {
    RgbaImage image;
    MakeImage(image, 1, 2, {{255, 0, 128, 5}, kWhite});
    SoftSurface s;
    s.UploadImageTexture(image, 0x8000FF, nullptr);
    EXPECT_EQ(s.keyed, 0);
    EXPECT_EQ(s.key, kOpaqueSurfaceKey);
    // A pixel of the key's colour with enough alpha stays a picture pixel.
    EXPECT_EQ(s.pixels[0], 0xF810);
}

// Regions read as left, right, top, bottom with inclusive ends. For example, {1, 2, 1, 1} covers x
// 1..2 and y 1, so it is 2 wide and its first pixel is 0x100 * 1 + 1 + 1 = 0x102.
TEST_F(SoftSurfaceBuild, RegionsAreClampedToThePicture) {
    RgbaImage image;
    MakeImageOf(image, 4, 3, [](int32_t x, int32_t y) { return static_cast<uint16_t>(0x100 * y + x + 1); });
    struct Case {
        SurfaceRegion region;
        int32_t width, height;
        uint16_t first;
    };
    const Case cases[] = {
        {{1, 2, 1, 1}, 2, 1, 0x102},
        {{2, 100, 1, 100}, 2, 2, 0x103},  // right and bottom past the picture
        {{-3, 0, -2, 0}, 1, 1, 0x001},    // left and top before it
    };
    for (const Case& c : cases) {
        SurfaceRegion region = c.region;
        SoftSurface s;
        // -1 is the 0xFFFFFFFF no-key colour. The region is written back clamped, which the bounds
        // checks below rely on.
        s.UploadImageTexture(image, -1, &region);
        EXPECT_EQ(s.width, c.width);
        EXPECT_EQ(s.height, c.height);
        ASSERT_NE(s.pixels, nullptr);
        EXPECT_EQ(s.pixels[0], c.first);
        EXPECT_LE(region.right, 3);
        EXPECT_LE(region.bottom, 2);
    }
    // Left 3 lies past right 1, which leaves no columns, so the upload allocates nothing and the
    // width stays 0.
    SurfaceRegion reversed{3, 1, 0, 0};
    SoftSurface empty;
    empty.UploadImageTexture(image, -1, &reversed);
    EXPECT_EQ(empty.pixels, nullptr);
    EXPECT_EQ(empty.width, 0);
}

// The clear pixel becomes the red key 0xF800, so only row 0 is flagged. The (8, 4, 8) pixel gives
// 1 << 11 | 1 << 5 | 1 = 0x0821.
TEST_F(SoftSurfaceBuild, CopyAndTransposeKeepEveryPixel) {
    RgbaImage image;
    MakeImage(image, 3, 2, {kWhite, kClear, {8, 4, 8, 255}, {255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}});
    SoftSurface s;
    s.UploadImageTexture(image, 0x0000FF, nullptr);
    SoftSurface copy;
    copy.CopySurface(s);
    EXPECT_EQ(copy.width, 3);
    EXPECT_EQ(copy.keyed, 1);
    EXPECT_EQ(copy.key, s.key);
    EXPECT_NE(copy.pixels, s.pixels);
    EXPECT_EQ(SurfacePixels(copy), SurfacePixels(s));
    EXPECT_EQ(copy.rowFlags[0], 1);
    EXPECT_EQ(copy.rowFlags[1], 0);

    // Transposing turns column n into row n, so the 3 x 2 picture becomes 2 x 3. Afterwards every
    // row is flagged, including the last one, which holds no key pixel.
    copy.TransposeSurface();
    EXPECT_EQ(copy.width, 2);
    EXPECT_EQ(copy.height, 3);
    EXPECT_EQ(SurfacePixels(copy), (std::vector<uint16_t>{0xFFFF, 0xF800, 0xF800, 0x07E0, 0x0821, 0x001F}));
    for (int32_t r = 0; r < 3; ++r) EXPECT_EQ(copy.rowFlags[r], 1);
}

TEST_F(SoftSurfaceBuild, PlaceholderIsBlueWithAWhiteMark) {
    SoftSurface s;
    s.MakePlaceholderSurface();
    ASSERT_EQ(s.width, 14);
    ASSERT_EQ(s.height, 14);
    EXPECT_EQ(s.keyed, 0);
    EXPECT_EQ(s.key, 0xFFFF);
    int32_t white = 0;
    for (uint16_t p : SurfacePixels(s)) white += p == 0xFFFF;
    EXPECT_EQ(white, 17);  // row 7 names column 7 twice
    // Rows 4 to 9 each hold white at columns r, 14 - r and 15 - r: 6 rows of 3 make 18, less the
    // one overlap, for 17.
    for (int32_t r = 4; r <= 9; ++r) {
        EXPECT_EQ(s.pixels[r * 14 + r], 0xFFFF);
        EXPECT_EQ(s.pixels[r * 14 + 14 - r], 0xFFFF);
        EXPECT_EQ(s.pixels[r * 14 + 15 - r], 0xFFFF);
    }
    EXPECT_EQ(s.pixels[0], 0x001F);
}

// Each row of 3 pixels takes 9 bytes, padded to 12, so the file is 54 header bytes plus 2 x 12 =
// 78. Rows are written bottom first, each pixel as B, G, R bytes of its colour converted back from
// RGB565, so the clear pixel shows as the key 0x8000F8.
TEST_F(SoftSurfaceBuild, BmpDumpOfThreeByTwoIsSeventyEightBytes) {
    RgbaImage image;
    MakeImage(image, 3, 2, {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, kWhite, {8, 4, 8, 255}, kClear});
    SoftSurface s;
    s.UploadImageTexture(image, 0x8000FF, nullptr);
    ScratchFolder dir;
    ASSERT_EQ(s.SaveSurfaceBmp(dir.Path("dump.bmp").c_str()), 1);
    const std::vector<uint8_t> bytes = ReadFileBytes(dir.Path("dump.bmp"));
    const std::vector<uint8_t> expected = {
        'B', 'M', 78, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0,          // file header
        40, 0, 0, 0, 3, 0, 0, 0, 2, 0, 0, 0, 1, 0, 24, 0,          // info header
        0, 0, 0, 0, 0, 0, 0, 0, 0x10, 0x27, 0, 0, 0x10, 0x27, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
        0xF8, 0xFC, 0xF8, 8, 4, 8, 0x80, 0, 0xF8, 0, 0, 0,         // bottom row: white, dark, key
        0, 0, 0xF8, 0, 0xFC, 0, 0xF8, 0, 0, 0, 0, 0,               // top row: red, green, blue
    };
    EXPECT_EQ(bytes, expected);
    // Saving returns 0 for an empty path and for a folder that does not exist.
    EXPECT_EQ(s.SaveSurfaceBmp(""), 0);
    EXPECT_EQ(s.SaveSurfaceBmp(dir.Path("missing/dump.bmp").c_str()), 0);
}

// One canary is taken before the picture's block and one after it. The rotation, copy, transpose,
// oversized grab and the drawings that run off every screen edge must all leave both patterns
// unchanged.
TEST_F(SoftSurfaceBuild, UpperMemoryAroundSurfacesStaysIntact) {
    Canary before;
    RgbaImage image;
    MakeImageOf(image, 33, 17, [](int32_t x, int32_t y) { return static_cast<uint16_t>(x * 31 + y); });
    SoftSurface s;
    s.UploadImageTexture(image, -1, nullptr);
    Canary after;
    SoftSurface rotated;
    s.RotateSurface(33.0f, rotated);
    SoftSurface copy;
    copy.CopySurface(s);
    copy.TransposeSurface();
    SoftSurface grab;
    grab.GrabScreenRect(-5, -5, 400, 300, 0);
    s.DrawSurfaceClipped(300, 230, 0, 0, 33, 17);
    // A level of -100 selects translucent blending, so the next drawing no longer uses plain
    // stores.
    SetBlendAlpha(handheldVideo, -100);
    s.DrawSurfaceClipped(-10, -3, 0, 0, 33, 17);
    s.DrawSurfaceStretched(310, 230, 340, 260);
    rotated.DrawSurfaceStretched(-40, -40, 20, 20);
    EXPECT_TRUE(before.Intact());
    EXPECT_TRUE(after.Intact());
}

TEST_F(SoftSurfaceBuild, SizesThatWrapIn32BitsAreRefused) {
    // 65536 x 32769 pixels of 2 bytes wrap to 128 KB in 32-bit arithmetic; a
    // grab reaching past the clip would then fill far beyond its block.
    Canary before;
    SoftSurface grab;
    // The grab must be refused outright, leaving no pixels and a size of 0 x 0.
    grab.GrabScreenRect(0, 0, 65536, 32769, 0);
    Canary after;
    EXPECT_EQ(grab.pixels, nullptr);
    EXPECT_EQ(grab.width, 0);
    EXPECT_EQ(grab.height, 0);
    EXPECT_TRUE(before.Intact());
    EXPECT_TRUE(after.Intact());
}
