// Saving sprites and the screen under Xvfb: saved files read back through
// the engine's own picture readers, the key colour, and refused saves.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

#include "gl_window.h"
#include "media/bmp_reader.h"
#include "media/png_reader.h"
#include "media/rgba_image.h"

namespace {

using fixtures::GlWindowTest;
using fixtures::NearRgb;

// 13 x 7 (rows of 39 bytes, so every read-back needs byte packing), every
// pixel a different opaque colour, none of them the key.
std::vector<uint8_t> Distinct(int32_t w, int32_t h) {
    // The components x*19, y*35 and x+y stay below 256 for 13 x 7, so none wraps, and the first
    // two together differ for every pixel.
    std::vector<uint8_t> rgb;
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
            rgb.insert(rgb.end(), {static_cast<uint8_t>(x * 19), static_cast<uint8_t>(y * 35), static_cast<uint8_t>(x + y)});
    return rgb;
}

// Sizes are compared first, so memcmp only runs over buffers that both hold width*height*4 bytes.
bool SamePixels(const RgbaImage& a, const RgbaImage& b) {
    return a.width == b.width && a.height == b.height &&
           std::memcmp(a.pixels, b.pixels, static_cast<size_t>(a.width) * a.height * 4) == 0;
}

class SaveGl : public GlWindowTest {
protected:
    // Writes a 1 x 1 black BMP under the name and returns its path, so each save targets a file
    // that already exists.
    std::string Scratch(const std::string& name) { return WriteBmp(name, 1, 1, {0, 0, 0}); }
};

TEST_F(SaveGl, SpriteSavedAsBmpAndPngReloadsPixelIdentical) {
    const std::string source = WriteBmp("source.bmp", 13, 7, Distinct(13, 7));
    // The sprite is loaded into slot 4 with no key; the same file read through ReadBmpImage gives
    // the reference pixels to compare against.
    ASSERT_EQ(renderer->LoadSpriteFile(4, source.c_str(), kNoColorKey, 0), 1);
    RgbaImage original;
    ASSERT_EQ(ReadBmpImage(original, source.c_str(), kNoColorKey), 1);

    const std::string bmp = Scratch("saved.bmp");
    const std::string png = Scratch("saved.png");
    // The same slot is saved in both formats, and the name's suffix picks the writer.
    ASSERT_EQ(renderer->SaveSpriteImage(4, bmp.c_str()), 1);
    ASSERT_EQ(renderer->SaveSpriteImage(4, png.c_str()), 1);
    RgbaImage fromBmp, fromPng;
    ASSERT_EQ(ReadBmpImage(fromBmp, bmp.c_str(), kNoColorKey), 1);
    ASSERT_EQ(ReadPngImage(fromPng, png.c_str(), kNoColorKey), 1);
    EXPECT_TRUE(SamePixels(fromBmp, original)) << "the picture's size and pixels, not the texture's";
    EXPECT_TRUE(SamePixels(fromPng, original));
}

TEST_F(SaveGl, ScreenKeyPixelsBecomeTheKeyColourOrTransparent) {
    Clear(30, 40, 50);
    renderer->drawingAlpha = 1.0f;
    // The filled rectangle covers 100..119 by 60..69, so pixel 105,65 lies inside it, while pixel
    // 5,5 keeps the cleared colour.
    renderer->RenderFilledRect(100, 60, 20, 10, 0x8000FF);
    const std::string bmp = Scratch("screen.bmp");
    const std::string png = Scratch("screen.png");
    ASSERT_EQ(renderer->SaveScreenImage(bmp.c_str()), 1);
    ASSERT_EQ(renderer->SaveScreenImage(png.c_str()), 1);
    EXPECT_TRUE(NearRgb(ReadBack().At(4, 4), {30, 40, 50}, 0)) << "the key probe puts the pixel back";

    std::ifstream in(bmp, std::ios::binary);
    const std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // 54 header bytes plus 240 rows of 320*3 = 960 bytes; 960 is a multiple of 4, so the rows
    // carry no padding.
    ASSERT_EQ(file.size(), 54u + 320 * 3 * 240);
    // BMP rows are stored bottom first, so screen row y is file row 239 − y; each pixel is blue,
    // green, red, so the key reads 0x80, 0x00, 0xFF and the background reads blue 50, red 30.
    const auto bmpPixel = [&](int x, int y) { return &file[54 + (239 - y) * 960 + x * 3]; };
    EXPECT_EQ(bmpPixel(105, 65)[0], 0x80);
    EXPECT_EQ(bmpPixel(105, 65)[1], 0x00);
    EXPECT_EQ(bmpPixel(105, 65)[2], 0xFF);
    EXPECT_EQ(bmpPixel(5, 5)[0], 50);
    EXPECT_EQ(bmpPixel(5, 5)[2], 30);

    RgbaImage picture;
    ASSERT_EQ(ReadPngImage(picture, png.c_str(), kNoColorKey), 1);
    ASSERT_EQ(picture.width, 320);
    ASSERT_EQ(picture.height, 240);
    const auto pngPixel = [&](int x, int y) { return picture.pixels + (y * 320 + x) * 4; };
    // In the PNG, the key pixel gets alpha 0, while the background stays opaque with red 30 first.
    EXPECT_EQ(pngPixel(105, 65)[3], 0);
    EXPECT_EQ(pngPixel(5, 5)[3], 255);
    EXPECT_EQ(pngPixel(5, 5)[0], 30);
}

// Slot 20 was never loaded, while -1 and kSpriteSlots lie outside the table; each save answers 0
// and leaves the scratch file's bytes unchanged.
TEST_F(SaveGl, EmptyOrOutOfRangeSpritesSaveNothing) {
    const std::string keep = Scratch("keep.bmp");
    std::ifstream before(keep, std::ios::binary);
    const std::string old((std::istreambuf_iterator<char>(before)), std::istreambuf_iterator<char>());
    EXPECT_EQ(renderer->SaveSpriteImage(20, keep.c_str()), 0);
    EXPECT_EQ(renderer->SaveSpriteImage(-1, keep.c_str()), 0);
    EXPECT_EQ(renderer->SaveSpriteImage(kSpriteSlots, keep.c_str()), 0);
    std::ifstream after(keep, std::ios::binary);
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(after)), std::istreambuf_iterator<char>()), old);
}

}  // namespace
