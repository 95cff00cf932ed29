// Texture upload: sizes and orientation read back with glGetTexImage, the
// neighbour fill of transparent pixels, and the hand-built twin mip chain.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <vector>

#include "gl_window.h"
#include "media/desktop/texture_upload.h"

namespace {

using fixtures::GlWindowTest;

class SpriteUpload : public GlWindowTest {};
using Rgba = std::vector<uint8_t>;

std::vector<uint8_t> TexturePixels(uint32_t texture, int32_t level, int32_t* width, int32_t* height) {
    glBindTexture(GL_TEXTURE_2D, texture);
    GLint w = 0, h = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_WIDTH, &w);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_HEIGHT, &h);
    std::vector<uint8_t> pixels(static_cast<size_t>(w) * h * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    if (!pixels.empty()) glGetTexImage(GL_TEXTURE_2D, level, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    *width = w;
    *height = h;
    return pixels;
}

Rgba Texel(const std::vector<uint8_t>& pixels, int32_t width, int32_t x, int32_t row) {
    const uint8_t* p = pixels.data() + (row * width + x) * 4;
    return {p[0], p[1], p[2], p[3]};
}

TEST(SpriteUploadCpu, TransparentFillUsesInteriorNeighboursOnly) {
    // 4 x 4 buffer: one opaque interior pixel (1,1) and one opaque border pixel (3,3).
    std::vector<uint8_t> b(4 * 4 * 4, 0);
    auto set = [&](int x, int y, uint8_t r, uint8_t g, uint8_t bl) {
        uint8_t* p = b.data() + (y * 4 + x) * 4;
        p[0] = r, p[1] = g, p[2] = bl, p[3] = 255;
    };
    set(1, 1, 90, 60, 30);
    set(2, 1, 30, 0, 3);
    set(3, 3, 200, 200, 200);  // on the outermost row: never a donor
    FillTransparentPixels(b.data(), 4, 4);
    auto px = [&](int x, int y) { const uint8_t* p = b.data() + (y * 4 + x) * 4; return Rgba{p[0], p[1], p[2], p[3]}; };
    EXPECT_EQ(px(0, 0), (Rgba{90, 60, 30, 0}));  // only (1,1) is a neighbour
    EXPECT_EQ(px(1, 0), (Rgba{60, 30, 16, 0}));  // mean of (1,1) and (2,1), truncated
    EXPECT_EQ(px(2, 2), (Rgba{60, 30, 16, 0}));
    EXPECT_EQ(px(3, 2), (Rgba{30, 0, 3, 0}));    // (3,3) does not count
    EXPECT_EQ(px(0, 3), (Rgba{0, 0, 0, 0}));     // no opaque interior neighbour
}

TEST(SpriteUploadCpu, TwinLevelsSquashThenWeightTheLowerRowTwoDown) {
    // 4 x 2 -> 2 x 2 by pair means across.
    std::vector<uint8_t> b;
    for (int v : {10, 20, 30, 41, 50, 60, 70, 80})
        b.insert(b.end(), {uint8_t(v), 0, 0, 255});
    EXPECT_EQ(SquashToSquare(b.data(), 4, 2), 2);
    EXPECT_EQ(b[0], 15);
    EXPECT_EQ(b[4], 35);
    EXPECT_EQ(b[8], 55);

    // 4 x 4 red ramp r = 10 * (x + 4y); level 2 x 2.
    std::vector<uint8_t> s;
    for (int i = 0; i < 16; ++i) s.insert(s.end(), {uint8_t(10 * i), 0, 0, 255});
    ShrinkTwinLevel(s.data(), 4);
    // (0,0): s0 = p(0,0) = 0, s1 = p(1,0) = 10, s2 = p(1,2) = 90, s3 = p(0,2) = 80.
    EXPECT_EQ(s[0], (4 * 0 + 2 * 10 + 2 * 90 + 80) / 9);
    // (1,0): last column: s0 = p(2,0) = 20 and s3 = p(2,2) = 100.
    EXPECT_EQ(s[4], (2 * 20 + 100) / 3);
    // (0,1): last row: s0 = p(0,2) = 80 and s1 = p(1,2) = 90.
    EXPECT_EQ(s[8], (2 * 80 + 90) / 3);
    // (1,1): one sample.
    EXPECT_EQ(s[12], 100);
    EXPECT_EQ(s[3], 255);
}

TEST_F(SpriteUpload, SmallPictureLandsUpsideDownInTheCorner) {
    // 3 x 2 picture: top row red, green, blue; bottom row white, grey, key.
    const std::string path = WriteBmp("p.bmp", 3, 2, {255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255, 9, 9, 9, 255, 0, 128});
    ASSERT_EQ(renderer->LoadSpriteFile(7, path.c_str(), renderer->spriteColorKey, 0), 1);
    const SpriteRecord& r = renderer->sprites[7];
    EXPECT_EQ(r.textureWidth, 4);
    EXPECT_EQ(r.textureHeight, 2);
    EXPECT_EQ(r.imageWidth, 3);
    EXPECT_EQ(r.imageHeight, 2);
    int32_t w = 0, h = 0;
    const auto t = TexturePixels(r.texture, 0, &w, &h);
    ASSERT_EQ(w, 4);
    ASSERT_EQ(h, 2);
    EXPECT_EQ(Texel(t, w, 0, 0), (Rgba{255, 255, 255, 255}));  // row 0 = bottom picture row
    EXPECT_EQ(Texel(t, w, 1, 0), (Rgba{9, 9, 9, 255}));
    EXPECT_EQ(Texel(t, w, 2, 0)[3], 0);                        // key pixel transparent
    EXPECT_EQ(Texel(t, w, 0, 1), (Rgba{255, 0, 0, 255}));
    EXPECT_EQ(Texel(t, w, 3, 1)[3], 0);                        // outside the picture
    // A 2-high texture has no interior rows, so every fill gives black.
    EXPECT_EQ(Texel(t, w, 2, 0), (Rgba{0, 0, 0, 0}));

    // 1 x 1 gives a 2 x 2 texture with the pixel at row 0, column 0.
    const std::string one = WriteBmp("one.bmp", 1, 1, {1, 2, 3});
    ASSERT_EQ(renderer->LoadSpriteFile(8, one.c_str(), -1, 0), 1);
    EXPECT_EQ(renderer->sprites[8].textureWidth, 2);
    const auto t1 = TexturePixels(renderer->sprites[8].texture, 0, &w, &h);
    EXPECT_EQ(w, 2);
    EXPECT_EQ(Texel(t1, w, 0, 0), (Rgba{1, 2, 3, 255}));
}

TEST_F(SpriteUpload, TwinHasASquareMipChain) {
    const std::string path = WriteBmp("wide.bmp", 300, 200, std::vector<uint8_t>(300 * 200 * 3, 77));
    ASSERT_EQ(renderer->LoadSpriteFile(3, path.c_str(), -1, 0), 1);
    const SpriteRecord& r = renderer->sprites[3];
    EXPECT_EQ(r.textureWidth, 512);
    EXPECT_EQ(r.textureHeight, 256);
    ASSERT_NE(r.twinTexture, 0u);
    for (int level = 0; level <= 9; ++level) {
        int32_t w = 0, h = 0;
        TexturePixels(r.twinTexture, level, &w, &h);
        const int expected = level < 9 ? 256 >> level : 0;
        EXPECT_EQ(w, expected) << level;
        EXPECT_EQ(h, expected) << level;
    }
}

TEST_F(SpriteUpload, FontsSkipFillAndTwin) {
    // 16 x 16 picture with a black (font key) centre: fonts keep black transparent texels.
    std::vector<uint8_t> rgb(16 * 16 * 3, 200);
    for (int y = 6; y < 10; ++y)
        for (int x = 6; x < 10; ++x) rgb[(y * 16 + x) * 3] = rgb[(y * 16 + x) * 3 + 1] = rgb[(y * 16 + x) * 3 + 2] = 0;
    const std::string path = WriteBmp("f.bmp", 16, 16, rgb);
    ASSERT_EQ(renderer->LoadFontFile(2, path.c_str()), 1);
    const SpriteRecord& font = renderer->sprites[kFontSlotBase + 2];
    EXPECT_EQ(font.twinTexture, 0u);
    int32_t w = 0, h = 0;
    auto t = TexturePixels(font.texture, 0, &w, &h);
    EXPECT_EQ(Texel(t, w, 6, 6), (Rgba{0, 0, 0, 0}));
    GLint filter = 0;
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &filter);
    EXPECT_EQ(filter, GL_NEAREST);

    // The same picture as a sprite keyed on black: the ring around the hole is filled.
    ASSERT_EQ(renderer->LoadSpriteFile(4, path.c_str(), 0, 0), 1);
    t = TexturePixels(renderer->sprites[4].texture, 0, &w, &h);
    EXPECT_EQ(Texel(t, w, 6, 6), (Rgba{200, 200, 200, 0}));
    EXPECT_EQ(Texel(t, w, 7, 7), (Rgba{0, 0, 0, 0}));

    // SetSpriteColorKey sets the font key too: magenta becomes transparent in fonts.
    renderer->SetSpriteColorKey(0xFF00FF);
    std::vector<uint8_t> magenta(16 * 16 * 3, 255);
    magenta[1] = 0;
    const std::string m = WriteBmp("m.bmp", 16, 16, magenta);
    ASSERT_EQ(renderer->LoadFontFile(3, m.c_str()), 1);
    t = TexturePixels(renderer->sprites[kFontSlotBase + 3].texture, 0, &w, &h);
    EXPECT_EQ(Texel(t, w, 0, 15), (Rgba{0, 0, 0, 0}));  // top-left picture pixel
    EXPECT_EQ(Texel(t, w, 1, 15), (Rgba{255, 255, 255, 255}));
}

TEST_F(SpriteUpload, FailureLeavesTheSlotEmpty) {
    const std::string path = WriteBmp("p.bmp", 4, 4, std::vector<uint8_t>(48, 5));
    ASSERT_EQ(renderer->LoadSpriteFile(9, path.c_str(), -1, 0), 1);
    renderer->SetAnimFrameSize(9, 2, 2);
    EXPECT_EQ(renderer->LoadSpriteFile(9, "/nonexistent/none.png", -1, 0), 0);
    const SpriteRecord& r = renderer->sprites[9];
    EXPECT_EQ(r.texture, 0u);
    EXPECT_EQ(r.imageWidth, 0);
    EXPECT_EQ(r.textureWidth, -1);
    EXPECT_EQ(r.frameWidth, 2);  // the frame size survives
    EXPECT_EQ(renderer->LoadSpriteFile(-1, path.c_str(), -1, 0), 0);
    EXPECT_EQ(renderer->LoadSpriteFile(kSpriteSlots, path.c_str(), -1, 0), 0);
    EXPECT_EQ(renderer->LoadFontFile(32, path.c_str()), 0);
}

}  // namespace
