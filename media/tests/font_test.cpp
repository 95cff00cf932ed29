// The built-in font's glyph table drawn as ASCII art, text placement and
// glyph lookup in both font layouts, and the 3D text and billboard paths.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gl_window.h"
#include "media/default_font.h"

namespace {

using fixtures::GlWindowTest;
using fixtures::NearRgb;
using fixtures::Rgb;

// The 5 x 6 glyph of character c read from the built-in font picture.
std::string GlyphArt(const RgbaImage& font, int c) {
    std::string art;
    for (int j = 0; j < 6; ++j) {
        for (int i = 0; i < 5; ++i) {
            const uint8_t* p = font.pixels + ((8 * (c / 16) + 1 + j) * 128 + 8 * (c % 16) + 1 + i) * 4;
            art += p[0] == 255 && p[3] == 255 ? '#' : '.';
        }
        art += '\n';
    }
    return art;
}

TEST(FontDefault, GlyphTableDrawsTheCharacters) {
    RgbaImage font;
    BuildDefaultFontImage(font);
    ASSERT_EQ(font.width, 128);
    ASSERT_EQ(font.height, 64);
    // '!' lights glyph rows 1, 2, 3 and 5 (cell rows 2 to 4 and 6), as its table word says.
    EXPECT_EQ(GlyphArt(font, '!'), ".....\n..#..\n..#..\n..#..\n.....\n..#..\n");
    EXPECT_EQ(GlyphArt(font, '0'), ".###.\n.#.#.\n.#.#.\n.#.#.\n.###.\n.....\n");
    EXPECT_EQ(GlyphArt(font, 'A'), ".###.\n.#.#.\n.###.\n.#.#.\n.#.#.\n.....\n");
    EXPECT_EQ(GlyphArt(font, '$'), "..#..\n.###.\n.##..\n..##.\n.###.\n..#..\n");
    EXPECT_EQ(GlyphArt(font, '_'), ".....\n.....\n.....\n.....\n.###.\n.....\n");
    EXPECT_EQ(GlyphArt(font, 'a'), ".....\n.....\n..##.\n.#.#.\n.###.\n.....\n");
    EXPECT_EQ(GlyphArt(font, 127), "#####\n#...#\n#...#\n#...#\n#...#\n#####\n");

    const auto pixel = [&](int x, int y) {
        const uint8_t* p = font.pixels + (y * 128 + x) * 4;
        return std::vector<int>{p[0], p[1], p[2], p[3]};
    };
    // Outline around '!' (cell 1 of row 2): left of its top pixel, and the gap row.
    EXPECT_EQ(pixel(8 + 2, 16 + 2), (std::vector<int>{8, 8, 8, 255}));
    EXPECT_EQ(pixel(8 + 3, 16 + 5), (std::vector<int>{8, 8, 8, 255}));
    EXPECT_EQ(pixel(8 + 3, 16 + 1), (std::vector<int>{8, 8, 8, 255}));
    EXPECT_EQ(pixel(8 + 0, 16 + 3), (std::vector<int>{0, 0, 0, 0}));
    // Character 32 and the control characters are empty; column 7 of a cell always is.
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 128; ++x) {
            const bool empty = y < 16 || (y < 24 && x < 8) || x % 8 == 7;
            if (empty) {
                ASSERT_EQ(pixel(x, y)[3], 0) << x << "," << y;
            }
        }
}

class FontText : public GlWindowTest {
protected:
    // A font picture of cw x ch cells in 16 columns and `rows` rows; cell g
    // is filled with (g, 255 - g, 100) so any glyph is told by its colour.
    std::string CellFont(int cw, int ch, int rows) {
        std::vector<uint8_t> rgb;
        for (int y = 0; y < ch * rows; ++y)
            for (int x = 0; x < cw * 16; ++x) {
                const int g = (y / ch) * 16 + x / cw;
                rgb.insert(rgb.end(), {uint8_t(g), uint8_t(255 - g), 100});
            }
        return WriteBmp("font" + std::to_string(cw) + "x" + std::to_string(ch) + ".bmp", cw * 16, ch * rows, rgb);
    }
    static Rgb GlyphColour(int g) { return {g, 255 - g, 100}; }
};

TEST_F(FontText, BuiltInFontLightsTheGlyphRowsOfItsTable) {
    renderer->LoadDefaultFont(0);
    const SpriteRecord& r = renderer->sprites[kFontSlotBase + 0];
    EXPECT_EQ(r.imageWidth, 128);
    EXPECT_EQ(r.textureHeight, 64);
    Clear(0, 0, 200);
    const char* text = "!A$_";
    EXPECT_EQ(renderer->RenderText(0, text, 3.2f, 10.0f, 0.0f), 0);
    const auto s = ReadBackAndSave();
    RgbaImage font;
    BuildDefaultFontImage(font);
    // Text starts at pixel 4 (3.2 rounded up) and advances 8 pixels a character.
    for (int k = 0; text[k]; ++k) {
        const int c = static_cast<uint8_t>(text[k]);
        for (int cy = 0; cy < 8; ++cy)
            for (int cx = 0; cx < 8; ++cx) {
                const uint8_t* p = font.pixels + ((8 * (c / 16) + cy) * 128 + 8 * (c % 16) + cx) * 4;
                const Rgb expected = p[3] ? Rgb{p[0], p[1], p[2]} : Rgb{0, 0, 200};
                ASSERT_TRUE(NearRgb(s.At(4 + 8 * k + cx, 10 + cy), expected))
                    << "character " << text[k] << " cell pixel " << cx << "," << cy;
            }
    }
    EXPECT_TRUE(NearRgb(s.At(3, 12), {0, 0, 200}));
}

TEST_F(FontText, GlyphsComeFromEitherLayout) {
    // 256 x 128: 8 rows of 16 x 16 cells, glyphs modulo 128.
    ASSERT_EQ(renderer->LoadFontFile(1, CellFont(16, 16, 8).c_str()), 1);
    // 128 x 256: 16 rows of 8 x 16 cells, all 256 glyphs.
    ASSERT_EQ(renderer->LoadFontFile(2, CellFont(8, 16, 16).c_str()), 1);
    int32_t cw = 0, ch = 0;
    renderer->GetFontCellSize(1, &cw, &ch);
    EXPECT_EQ(cw, 16);
    EXPECT_EQ(ch, 16);
    renderer->RenderText(1, "A\xC1", 0, 0, 0);
    renderer->RenderText(2, "A\xC1\x01", 0, 40, 0);
    const auto s = ReadBackAndSave();
    EXPECT_TRUE(NearRgb(s.At(8, 8), GlyphColour(65)));
    EXPECT_TRUE(NearRgb(s.At(24, 8), GlyphColour(65)));  // byte 193 is glyph 65 here
    EXPECT_TRUE(NearRgb(s.At(4, 48), GlyphColour(65)));
    EXPECT_TRUE(NearRgb(s.At(12, 48), GlyphColour(193)));  // column 1, row 12
    EXPECT_TRUE(NearRgb(s.At(20, 48), GlyphColour(1)));    // control characters are glyphs too
    EXPECT_TRUE(NearRgb(s.At(20, 55), GlyphColour(1)));  // cells are 16 high
    EXPECT_TRUE(NearRgb(s.At(20, 56), {0, 0, 0}));
    EXPECT_TRUE(NearRgb(s.At(24, 48), {0, 0, 0}));
}

TEST_F(FontText, EmptyTextAndFontsOutsideTheTableDrawNothing) {
    renderer->LoadDefaultFont(0);
    renderer->RenderText(0, "ab", 0, 0, 0);
    const int32_t batch = renderer->quadBatch.Count();
    EXPECT_EQ(batch, 8);
    Clear(0, 0, 0);
    renderer->RenderText(0, "", 0, 0, 0);
    EXPECT_EQ(renderer->quadBatch.Count(), batch);
    for (int font : {-1, 32, 100000}) {
        EXPECT_EQ(renderer->RenderText(font, "ABC", 0, 0, 0), 0);
        renderer->RenderText3D(font, "ABC", 0, 0, 0, 1);
        renderer->LoadDefaultFont(font);
    }
    renderer->RenderText(5, "ABC", 0, 0, 0);  // a font slot with no picture
    const auto s = ReadBack();
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 40; ++x) ASSERT_TRUE(NearRgb(s.At(x, y), {0, 0, 0})) << x << "," << y;
}

TEST_F(FontText, TextAndBillboardsInTheScene) {
    renderer->LoadDefaultFont(0);
    ASSERT_EQ(renderer->LoadSpriteFile(1, WriteBmp("q.bmp", 16, 16, [] {
        std::vector<uint8_t> rgb;
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x) rgb.insert(rgb.end(), {uint8_t(y < 8 ? 255 : 0), uint8_t(x < 8 ? 0 : 255), 0});
        return rgb;
    }()).c_str(), -1, 0), 1);

    // In the 2D view the camera's up is +y, which points down the screen, so
    // text in the scene stands upside down on its point: cell row 7 - k at row 100 + k.
    renderer->RenderText3D(0, "!", 100, 100, 0, 1);
    EXPECT_TRUE(glIsEnabled(GL_CULL_FACE));
    // A 16 x 16 billboard is 8 x 8, its bottom edge centred on the point. It
    // faces a y-up camera, so the y-down 2D view sees its back: no culling here.
    glDisable(GL_CULL_FACE);
    renderer->RenderBillboard(1, 200, 100, 0, 1);
    glEnable(GL_CULL_FACE);
    // Size 0: text centred above the projected point (identity camera: the view's centre).
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    renderer->RenderText3D(0, "!", 0, 0, 0, 0);
    // A point at clip w = 0 draws nothing.
    const GLfloat flat[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0};
    glMatrixMode(GL_PROJECTION);
    glLoadMatrixf(flat);
    glMatrixMode(GL_MODELVIEW);
    const int32_t before = renderer->quadBatch.Count();
    renderer->RenderText3D(0, "!!!!!!", 0, 0, 0, 0);
    EXPECT_EQ(renderer->quadBatch.Count(), before);
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);

    const auto s = ReadBackAndSave();
    const Rgb white{255, 255, 255};
    EXPECT_TRUE(NearRgb(s.At(99, 101), white));   // cell row 6
    EXPECT_TRUE(NearRgb(s.At(99, 102), {8, 8, 8}));
    EXPECT_TRUE(NearRgb(s.At(99, 103), white));   // cell rows 4, 3, 2
    EXPECT_TRUE(NearRgb(s.At(99, 105), white));
    EXPECT_TRUE(NearRgb(s.At(97, 103), {0, 0, 0}));
    // The billboard shows the picture's bottom row at the point (v = 0 there).
    EXPECT_TRUE(NearRgb(s.At(197, 101), {0, 0, 0}));
    EXPECT_TRUE(NearRgb(s.At(202, 101), {0, 255, 0}));
    EXPECT_TRUE(NearRgb(s.At(197, 106), {255, 0, 0}));
    EXPECT_TRUE(NearRgb(s.At(202, 106), {255, 255, 0}));
    // The projected text: "!" centred on x 160 and standing above y 120.
    EXPECT_TRUE(NearRgb(s.At(156 + 3, 112 + 2), white));
    EXPECT_TRUE(NearRgb(s.At(156 + 3, 112 + 6), white));
}

}  // namespace
