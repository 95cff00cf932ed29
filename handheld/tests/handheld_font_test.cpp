// Handheld bitmap fonts: cutting font pictures into glyphs, choosing glyphs
// by byte, drawing text to exact pixels, the built-in font, and loading font
// pictures from BMP and PNG files.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "handheld/display/handheld_video.h"
#include "handheld/renderer/font_record.h"
#include "handheld/tests/soft_test_support.h"
#include "media/default_font.h"
#include "media/picture_save.h"
#include "media/rgba_image.h"

using namespace softtest;

namespace {

// Each test starts the display in SetUp, and TearDown expects the blitter's fault list to be
// empty, so any drawing the blitter reports as a fault fails the test that caused it.
class HandheldPicturesFont : public ::testing::Test {
protected:
    void SetUp() override { StartDisplay(); }
    void TearDown() override { EXPECT_EQ(BlitterFaults(), std::vector<std::string>()); }
};

// The RGB565 colour that identifies glyph g in the numbered font pictures.
uint16_t GlyphColour(int32_t g) { return static_cast<uint16_t>(((g & 31) << 11) | ((g >> 5) + 1) << 5 | 1); }

// A font picture of 16 columns whose glyph g is filled with GlyphColour(g).
void NumberedFontImage(RgbaImage& image, int32_t width, int32_t height) {
    // This repeats the rule under test: a picture taller than wide is cut into 16 rows (256
    // glyphs), and any other shape into 8 rows (128 glyphs).
    const int32_t rows = width < height ? 16 : 8;
    const int32_t cw = width / 16;
    const int32_t ch = height / rows;
    // Each pixel takes the colour of the glyph whose cell holds it. For example, in a 128 x 256
    // picture (cells 8 x 16), pixel (9, 17) is in row 1 and column 1, so it belongs to glyph 17.
    // GlyphColour always sets the low blue bit, so no glyph colour is 0 and none can pass for the
    // cleared background.
    MakeImageOf(image, width, height, [&](int32_t x, int32_t y) { return GlyphColour(y / ch * 16 + x / cw); });
}

}  // namespace

TEST_F(HandheldPicturesFont, PictureShapeDecidesGlyphCountAndCellSize) {
    struct Case {
        int32_t width, height;
        int32_t glyphs, cellWidth, cellHeight;
    };
    // Cell sizes come from integer division. In the last case, 160 / 16 = 10 and 100 / 8 = 12, so
    // the picture's bottom 4 rows belong to no glyph.
    const Case cases[] = {
        {128, 128, 128, 8, 16},  // not taller than wide: 8 rows of glyphs
        {128, 256, 256, 8, 16},
        {128, 64, 128, 8, 8},
        {160, 100, 128, 10, 12},
    };
    for (const Case& c : cases) {
        RgbaImage image;
        NumberedFontImage(image, c.width, c.height);
        FontRecord font;
        // BuildFontFromImage answers 1 when it has cut the picture into glyphs.
        EXPECT_EQ(font.BuildFontFromImage(image), 1);
        EXPECT_EQ(font.glyphCount, c.glyphs);
        EXPECT_EQ(font.cellWidth, c.cellWidth);
        EXPECT_EQ(font.cellHeight, c.cellHeight);
        // Only the last glyph is checked. If its size and colour are right, the counting of rows
        // and columns reached the picture's final cell.
        const int32_t last = c.glyphs - 1;
        EXPECT_EQ(font.glyphs[last].width, c.cellWidth);
        EXPECT_EQ(font.glyphs[last].height, c.cellHeight);
        EXPECT_EQ(font.glyphs[last].pixels[0], GlyphColour(last));
        EXPECT_EQ(font.glyphs[last].key, 0xFFFF);  // no transparent pixel in these glyphs
    }
}

TEST_F(HandheldPicturesFont, BytesChooseGlyphsModuloTheCount) {
    struct Case {
        int32_t height;
        unsigned char byte;
        int32_t glyph;
    };
    // A 128-high picture holds 128 glyphs, so byte 200 picks glyph 200 % 128 = 72 and byte 255
    // picks glyph 127. A 256-high picture holds 256 glyphs, so every byte names its own glyph.
    const Case cases[] = {{128, 200, 72}, {256, 200, 200}, {128, 65, 65}, {128, 255, 127}, {256, 1, 1}};
    for (const Case& c : cases) {
        RgbaImage image;
        NumberedFontImage(image, 128, c.height);
        FontRecord font;
        font.BuildFontFromImage(image);
        FillBack(0);
        // Where char is signed, bytes above 127 become negative chars. The expected glyphs show
        // that PrintFontText still takes them as values from 128 to 255.
        const char text[2] = {static_cast<char>(c.byte), 0};
        font.PrintFontText(text, 3, 4);
        // The 8 x 16 cell drawn at (3, 4) covers (3, 4) through (10, 19). Pixel (11, 4) is the
        // first column right of the cell, so it must keep the cleared 0.
        EXPECT_EQ(BackPixel(3, 4), GlyphColour(c.glyph)) << int(c.byte);
        EXPECT_EQ(BackPixel(10, 19), GlyphColour(c.glyph)) << int(c.byte);
        EXPECT_EQ(BackPixel(11, 4), 0) << int(c.byte);
    }
}

TEST_F(HandheldPicturesFont, TextAdvancesByTheCellWidthOnOneLine) {
    RgbaImage image;
    NumberedFontImage(image, 128, 64);
    FontRecord font;
    font.BuildFontFromImage(image);
    // The 128 x 64 picture gives 8 x 8 cells. Starting at x = -4, 'A' covers -4..3 and is clipped
    // at the left edge, 'B' covers 4..11, and '\n' is drawn as glyph 10 at 12..19 rather than
    // starting a new line. 'C' then covers 20..27, and its bottom row is y = 17.
    font.PrintFontText("AB\nC", -4, 10);
    EXPECT_EQ(BackPixel(0, 10), GlyphColour('A'));
    EXPECT_EQ(BackPixel(4, 10), GlyphColour('B'));
    EXPECT_EQ(BackPixel(12, 10), GlyphColour('\n'));
    EXPECT_EQ(BackPixel(20, 17), GlyphColour('C'));
    // Nothing is drawn past the fourth cell or below the 8-pixel line.
    EXPECT_EQ(BackPixel(28, 10), 0);
    EXPECT_EQ(BackPixel(0, 18), 0);
    // An empty text draws nothing.
    FillBack(0);
    font.PrintFontText("", 0, 0);
    // BackRect of 320 x 240 takes the whole back buffer, so this checks that not one pixel
    // changed.
    EXPECT_EQ(BackRect(0, 0, 320, 240), std::vector<uint16_t>(320 * 240, 0));
}

TEST_F(HandheldPicturesFont, BlackStrokesAndTransparentPixelsAreNotDrawn) {
    // Glyph 'x' of a 128 x 64 picture: a black stroke, a transparent pixel,
    // a dark (8, 8, 8) pixel and a white one; everything else transparent.
    RgbaImage image;
    SizeRgbaImage(image, 128, 64);
    // 'x' is 120, so its cell is column 120 % 16 = 8 and row 120 / 16 = 7, with its top-left pixel
    // at (64, 56).
    const int32_t gx = ('x' % 16) * 8, gy = ('x' / 16) * 8;
    auto set = [&](int32_t x, int32_t y, Rgba p) {
        // Each RGBA pixel takes 4 bytes, and a row of the 128-wide picture takes 128 * 4 bytes.
        uint8_t* at = image.pixels + ((gy + y) * 128 + gx + x) * 4;
        at[0] = p.r, at[1] = p.g, at[2] = p.b, at[3] = p.a;
    };
    set(0, 0, {0, 0, 0, 255});
    set(1, 0, {7, 3, 7, 255});  // black in RGB565 too
    set(2, 0, {8, 8, 8, 255});
    set(3, 0, kWhite);
    FontRecord font;
    font.BuildFontFromImage(image);
    // Because the glyph holds transparent pixels, it becomes keyed with key 0. Transparent pixels
    // and black strokes therefore share one colour, and neither is drawn.
    EXPECT_EQ(font.glyphs['x'].keyed, 1);
    EXPECT_EQ(font.glyphs['x'].key, 0);
    FillBack(0x1234);
    font.PrintFontText("x", 0, 0);
    // In row 0, the black and near-black pixels leave the 0x1234 background, (8, 8, 8) is drawn as
    // 0x0841, white is drawn as 0xFFFF, and column 4 is transparent. Row 1 is all background.
    EXPECT_EQ(BackRect(0, 0, 5, 2), (std::vector<uint16_t>{0x1234, 0x1234, 0x0841, 0xFFFF, 0x1234, 0x1234, 0x1234,
                                                           0x1234, 0x1234, 0x1234}));
}

TEST_F(HandheldPicturesFont, BuiltInFontDrawsAnExactPattern) {
    RgbaImage image;
    BuildDefaultFontImage(image);
    FontRecord font;
    font.BuildFontFromImage(image);
    ASSERT_EQ(font.glyphCount, 128);
    ASSERT_EQ(font.cellWidth, 8);
    ASSERT_EQ(font.cellHeight, 8);
    font.PrintFontText("Hi!", 10, 20);
    std::string drawn;
    // The window covers three 8 x 8 cells starting at (10, 20), one cell for each character of
    // "Hi!".
    for (int32_t y = 20; y < 28; ++y) {
        for (int32_t x = 10; x < 34; ++x) {
            const uint16_t p = BackPixel(x, y);
            // '?' marks any colour other than background, white or the 0x0841 outline, so an
            // unexpected shade shows up in the printed pattern.
            drawn += p == 0 ? '.' : p == 0xFFFF ? '#' : p == 0x0841 ? 'o' : '?';
        }
        drawn += '\n';
    }
    const std::string expected =
        "..o.o......o............\n"
        ".o#o#o....o#o......o....\n"
        ".o#o#o.....o......o#o...\n"
        ".o###o....o#o.....o#o...\n"
        ".o#o#o....o#o.....o#o...\n"
        ".o#o#o....o#o......o....\n"
        "..o.o......o......o#o...\n"
        "...................o....\n";
    // On failure, the drawn pattern is printed so it can be compared row by row.
    EXPECT_EQ(drawn, expected) << drawn;
}

TEST_F(HandheldPicturesFont, FontsLoadFromBmpAndPngAndFailuresLeaveThemEmpty) {
    ScratchFolder dir;
    // A 32 x 16 BMP font picture: 8 rows of 16 glyphs of 2 x 2; the key
    // colour (black here) becomes transparent.
    std::vector<uint32_t> rgb(32 * 16, 0x000000);
    // Index 0 is pixel (0, 0), which is the top-left of glyph 0 in a picture of 2 x 2 cells.
    rgb[0] = 0xFF0000;          // glyph 0, top left: red
    // Pixel (3, 2) lies in cell column 3 / 2 = 1 and row 2 / 2 = 1, which is glyph 1 * 16 + 1 =
    // 17. Within that cell it is the top-right pixel (1, 0).
    rgb[2 * 32 + 3] = 0x00FF00; // glyph 17, top right: green
    WriteBytes(dir.Path("Font.BMP"), MinimalBmp(32, 16, rgb));
    FontRecord font;
    ASSERT_EQ(font.LoadFontGlyphs(dir.Path("Font.BMP").c_str(), 0), 1);
    EXPECT_EQ(font.glyphCount, 128);
    EXPECT_EQ(font.cellWidth, 2);
    EXPECT_EQ(font.cellHeight, 2);
    // Red 0xFF0000 becomes RGB565 0xF800, and the black key pixels are stored as 0.
    EXPECT_EQ(SurfacePixels(font.glyphs[0]), (std::vector<uint16_t>{0xF800, 0, 0, 0}));
    EXPECT_EQ(font.glyphs[0].keyed, 1);
    EXPECT_EQ(SurfacePixels(font.glyphs[17]), (std::vector<uint16_t>{0, 0x07E0, 0, 0}));
    // "\x11" is byte 17, so glyph 17 is drawn. Its black key pixels are skipped and only the green
    // one appears.
    font.PrintFontText("\x11", 0, 0);
    EXPECT_EQ(BackRect(0, 0, 2, 2), (std::vector<uint16_t>{0, 0x07E0, 0, 0}));

    // A PNG font picture taller than wide: 256 glyphs.
    RgbaImage tall;
    // The 32 x 64 picture is taller than wide, so it is cut into 16 rows of 16 cells of 2 x 4.
    NumberedFontImage(tall, 32, 64);
    // The picture is converted to the blue-green-red-alpha byte order before it is handed to
    // WritePngFile.
    const std::vector<uint8_t> bgra = Bgra(tall);
    ASSERT_EQ(WritePngFile(dir.Path("tall.png").c_str(), bgra.data(), 32, 64), 1);
    ASSERT_EQ(font.LoadFontGlyphs(dir.Path("tall.png").c_str(), 0), 1);
    EXPECT_EQ(font.glyphCount, 256);
    EXPECT_EQ(font.glyphs[255].pixels[0], GlyphColour(255));

    // A failed load frees the glyphs, keeps the count and answers 0.
    WriteBytes(dir.Path("broken.png"), {0x89, 'P', 'N', 'G', 1, 2, 3});
    EXPECT_EQ(font.LoadFontGlyphs(dir.Path("broken.png").c_str(), 0), 0);
    EXPECT_EQ(font.LoadFontGlyphs(dir.Path("missing.bmp").c_str(), 0), 0);
    // After both failures, the glyph count from the earlier 256-glyph load remains while the cell
    // size drops to 0 and the glyph pixels are gone. Printing then draws nothing.
    EXPECT_EQ(font.glyphCount, 256);
    EXPECT_EQ(font.cellWidth, 0);
    EXPECT_EQ(font.cellHeight, 0);
    EXPECT_EQ(font.glyphs[255].pixels, nullptr);
    EXPECT_EQ(font.glyphs[0].pixels, nullptr);
    FillBack(0);
    font.PrintFontText("abc", 0, 0);
    EXPECT_EQ(BackRect(0, 0, 320, 240), std::vector<uint16_t>(320 * 240, 0));
}

// 8 / 16 is 0, so the cells have zero width. The build still answers 1, but its glyphs can only
// draw nothing.
TEST_F(HandheldPicturesFont, NarrowPicturesGiveGlyphsThatDrawNothing) {
    RgbaImage image;
    MakeImage(image, 8, 8, std::vector<Rgba>(64, kWhite));
    FontRecord font;
    EXPECT_EQ(font.BuildFontFromImage(image), 1);
    EXPECT_EQ(font.cellWidth, 0);
    font.PrintFontText("abc", 0, 0);
    EXPECT_EQ(BackRect(0, 0, 320, 240), std::vector<uint16_t>(320 * 240, 0));
}
