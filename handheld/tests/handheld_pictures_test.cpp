// The handheld renderer's pictures: sprites and layers from PNG and BMP
// files, failed loads, built-in and file fonts through the renderer,
// offscreen screens, and saving sprites and the screen.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "handheld/display/handheld_video.h"
#include "handheld/display/upper_memory.h"
#include "handheld/renderer/font_record.h"
#include "handheld/renderer/opengl_rainbows.h"
#include "handheld/tests/soft_test_support.h"
#include "media/bmp_reader.h"
#include "media/default_font.h"
#include "media/picture_save.h"
#include "media/png_reader.h"
#include "media/rgba_image.h"

using namespace softtest;

namespace {

// SetUp opens a 320 x 240, 16-bit window and clears the back buffer to 0. TearDown destroys the
// renderer before checking for blitter faults, so faults raised while the renderer shuts down are
// counted as well.
class HandheldPictures : public ::testing::Test {
protected:
    void SetUp() override {
        StartDisplay();
        renderer = std::make_unique<OpenGLRainbows>();
        renderer->CreateGameWindow(0, 320, 240, 16, 60, 0);
        FillBack(0);
    }
    void TearDown() override {
        renderer.reset();
        EXPECT_EQ(BlitterFaults(), std::vector<std::string>());
    }

    // A 3 x 2 picture: red, the sprite key, green / blue, white, dark grey.
    // The PNG has an alpha channel, so its second pixel is transparent instead.
    static std::vector<uint32_t> SpriteRgb() { return {0xFF0000, 0xFF0080, 0x00FF00, 0x0000FF, 0xFFFFFF, 0x404040}; }
    // This writes the sprite picture as a PNG with pixel 1 fully transparent and answers the
    // file's path.
    std::string SpritePng(const std::string& name) {
        RgbaImage image;
        std::vector<Rgba> pixels;
        for (uint32_t p : SpriteRgb())
            pixels.push_back({static_cast<uint8_t>(p >> 16), static_cast<uint8_t>(p >> 8), static_cast<uint8_t>(p), 255});
        pixels[1].a = 0;
        MakeImage(image, 3, 2, pixels);
        const std::vector<uint8_t> bgra = Bgra(image);
        WritePngFile(dir.Path(name).c_str(), bgra.data(), 3, 2);
        return dir.Path(name);
    }
    // A BMP has no alpha, so pixel 1 keeps the key colour 0xFF0080 instead.
    std::string SpriteBmp(const std::string& name) {
        WriteBytes(dir.Path(name), MinimalBmp(3, 2, SpriteRgb()));
        return dir.Path(name);
    }

    std::unique_ptr<OpenGLRainbows> renderer;
    ScratchFolder dir;
};

}  // namespace

TEST_F(HandheldPictures, SpritesLoadFromPngAndBmpWithTheKeyTransparent) {
    for (const std::string& file : {SpritePng("s.png"), SpriteBmp("s.bmp")}) {
        // The key is given with blue in the high byte, so 0x8000FF names the pixel written as
        // 0xFF0080.
        ASSERT_EQ(renderer->LoadSpriteFile(7, file.c_str(), 0x8000FF, 1), 1) << file;
        const SpriteRecord& record = renderer->sprites[7];
        EXPECT_EQ(record.imageWidth, 3);
        EXPECT_EQ(record.imageHeight, 2);
        EXPECT_EQ(record.textureWidth, 3);  // no power-of-two rounding
        EXPECT_EQ(record.textureHeight, 2);
        const SoftSurface& s = renderer->spriteSurfaces[7];
        EXPECT_EQ(s.keyed, 1);
        // The key pixel is stored as 0xF810, which is red 31, green 0 and blue 16. Grey 0x404040
        // becomes 0x4208. The PNG's transparent pixel is also stored as the key.
        EXPECT_EQ(SurfacePixels(s), (std::vector<uint16_t>{0xF800, 0xF810, 0x07E0, 0x001F, 0xFFFF, 0x4208}));
        FillBack(0x1111);
        // x = 10.9 draws at column 10. The key pixel is skipped and shows the 0x1111 background.
        renderer->RenderSprite(7, 10.9f, 20.0f);
        EXPECT_EQ(BackRect(10, 20, 3, 2), (std::vector<uint16_t>{0xF800, 0x1111, 0x07E0, 0x001F, 0xFFFF, 0x4208}));
    }
}

TEST_F(HandheldPictures, NamesAreFoundWithoutRegardToLetterCase) {
    SpritePng("Face07.PNG");
    // The file was written as Face07.PNG and is found under a lower-case name.
    EXPECT_EQ(renderer->LoadSpriteFile(7, dir.Path("face07.png").c_str(), -1, 0), 1);
    SpriteBmp("BACK.bmp");
    EXPECT_EQ(renderer->LoadPictureLayer(1, dir.Path("back.BMP").c_str()), 1);
    // The dump replaces the file of the other spelling rather than adding one.
    EXPECT_EQ(renderer->spriteSurfaces[7].SaveSurfaceBmp(dir.Path("back.BMP").c_str()), 1);
    // A 3 x 2 BMP is a 54-byte header plus 2 rows of 9 bytes, each padded to 12.
    EXPECT_EQ(ReadFileBytes(dir.Path("BACK.bmp")).size(), 54u + 12 * 2);
    EXPECT_TRUE(ReadFileBytes(dir.Path("back.BMP")).empty());
}

TEST_F(HandheldPictures, FailedSpriteLoadsLeaveTheSlotEmpty) {
    ASSERT_EQ(renderer->LoadSpriteFile(7, SpritePng("s.png").c_str(), -1, 0), 1);
    WriteBytes(dir.Path("broken.bmp"), {'B', 'M', 1, 2, 3});
    // The three failures are a missing file, a truncated BMP, and an empty name that points at the
    // folder itself.
    const std::vector<std::string> failing = {dir.Path("missing.png"), dir.Path("broken.bmp"), dir.Path("")};
    for (const std::string& file : failing) {
        EXPECT_EQ(renderer->LoadSpriteFile(7, file.c_str(), -1, 0), 0) << file;
        int32_t w = -1, h = -1;
        renderer->GetSpriteImageSize(7, &w, &h);
        EXPECT_EQ(w, 0);
        EXPECT_EQ(h, 0);
        // After each failure, the slot is empty: no size, texture width -1 and no pixels. This
        // holds whether the slot was filled before the call or not.
        EXPECT_EQ(renderer->sprites[7].textureWidth, -1);
        EXPECT_EQ(renderer->spriteSurfaces[7].pixels, nullptr);
    }
}

TEST_F(HandheldPictures, SpriteLoadWithoutUpperMemoryAnswersZero) {
    std::vector<void*> taken;
    // Upper memory is taken in 1 MiB blocks and then in 1 KiB blocks until both run out, so the
    // sprite load cannot get memory for its pixels.
    for (uint32_t size : {1u << 20, 1u << 10})
        while (void* block = UpperMalloc(size)) taken.push_back(block);
    EXPECT_EQ(renderer->LoadSpriteFile(7, SpritePng("s.png").c_str(), -1, 0), 0);
    EXPECT_EQ(renderer->spriteSurfaces[7].pixels, nullptr);
    EXPECT_EQ(renderer->sprites[7].imageWidth, 0);
    for (void* block : taken) UpperFree(block);
    // Once the blocks are freed, the same load succeeds.
    EXPECT_EQ(renderer->LoadSpriteFile(7, SpritePng("s.png").c_str(), -1, 0), 1);
}

TEST_F(HandheldPictures, LayersLoadWithoutKeyAndAFailedLoadKeepsTheOldPicture) {
    ASSERT_EQ(renderer->LoadPictureLayer(0, SpriteBmp("back.bmp").c_str()), 1);
    const SoftSurface& layer = renderer->layers[0];
    // Layers are loaded without a key, so the key-coloured pixel 0xF810 is kept and drawn like any
    // other.
    EXPECT_EQ(layer.keyed, 0);
    EXPECT_EQ(layer.key, 0xFFFF);
    const std::vector<uint16_t> before = SurfacePixels(layer);
    EXPECT_EQ(before, (std::vector<uint16_t>{0xF800, 0xF810, 0x07E0, 0x001F, 0xFFFF, 0x4208}));
    // A failed load answers 0 and leaves the layer's pixels as they were.
    EXPECT_EQ(renderer->LoadPictureLayer(0, dir.Path("missing.png").c_str()), 0);
    EXPECT_EQ(SurfacePixels(layer), before);
    renderer->RenderPictureLayer(0);
    EXPECT_EQ(BackRect(0, 0, 3, 2), before);
}

TEST_F(HandheldPictures, FontsThroughTheRenderer) {
    renderer->LoadDefaultFont(3);
    int32_t cw = 0, ch = 0;
    renderer->GetFontCellSize(3, &cw, &ch);
    EXPECT_EQ(cw, 8);
    EXPECT_EQ(ch, 8);
    // The fractional position draws exactly as PrintFontText at (10, 20), as the comparison below
    // shows.
    renderer->RenderText(3, "Hi!", 10.9f, 20.5f, 0.0f);
    const std::vector<uint16_t> drawn = BackRect(0, 0, 320, 240);
    // The same text drawn by a font built straight from the built-in picture.
    FillBack(0);
    RgbaImage image;
    BuildDefaultFontImage(image);
    FontRecord font;
    font.BuildFontFromImage(image);
    font.PrintFontText("Hi!", 10, 20);
    EXPECT_EQ(drawn, BackRect(0, 0, 320, 240));
    // This makes sure the compared screens are not both empty.
    EXPECT_NE(BackPixel(12, 21), 0);
    // Loading uses the font key (black by default) and a failure answers 0.
    std::vector<uint32_t> rgb(32 * 16, 0x000000);
    rgb[0] = 0xFFFFFF;
    WriteBytes(dir.Path("f.bmp"), MinimalBmp(32, 16, rgb));
    // Black is the font key, so the picture's black pixels become transparent and the glyphs are
    // keyed.
    EXPECT_EQ(renderer->LoadFontFile(4, dir.Path("f.bmp").c_str()), 1);
    EXPECT_EQ(SurfacePixels(renderer->fonts[4].glyphs[0]), (std::vector<uint16_t>{0xFFFF, 0, 0, 0}));
    EXPECT_EQ(renderer->fonts[4].glyphs[0].keyed, 1);
    EXPECT_EQ(renderer->LoadFontFile(4, dir.Path("none.bmp").c_str()), 0);
    // After the failed load, font 4 has no cell size.
    renderer->GetFontCellSize(4, &cw, &ch);
    EXPECT_EQ(cw, 0);
    EXPECT_EQ(ch, 0);
}

TEST_F(HandheldPictures, OffscreenScreensAreTransparentPowerOfTwoPictures) {
    renderer->CreateOffscreenScreen(0, 10, 100, 50);
    const SoftSurface& s = renderer->spriteSurfaces[10];
    // 100 x 50 is rounded up to a texture of 128 x 64.
    ASSERT_EQ(s.width, 128);
    ASSERT_EQ(s.height, 64);
    EXPECT_EQ(s.keyed, 1);
    EXPECT_EQ(s.key, 0xF810);
    // The whole texture starts as the key colour, so the new screen draws as transparent.
    EXPECT_EQ(SurfacePixels(s), std::vector<uint16_t>(128 * 64, 0xF810));
    for (int32_t r = 0; r < 64; ++r) EXPECT_EQ(s.rowFlags[r], 1);
    // The sprite records the requested size and the rounded texture size separately, and render
    // target 0 now points at sprite 10.
    EXPECT_EQ(renderer->sprites[10].imageWidth, 100);
    EXPECT_EQ(renderer->sprites[10].imageHeight, 50);
    EXPECT_EQ(renderer->sprites[10].textureWidth, 128);
    EXPECT_EQ(renderer->sprites[10].textureHeight, 64);
    EXPECT_EQ(renderer->renderTargets[0].sprite, 10);
    struct Case {
        int32_t width, textureWidth;
    };
    // Each width becomes the smallest power of two not below it, and never less than 2. For
    // example, 3 becomes 4 and 320 becomes 512.
    for (const Case& c : {Case{1, 2}, Case{0, 2}, Case{2, 2}, Case{3, 4}, Case{320, 512}}) {
        renderer->CreateOffscreenScreen(1, 11, c.width, 4);
        EXPECT_EQ(renderer->sprites[11].textureWidth, c.textureWidth) << c.width;
    }
    // A huge size neither hangs nor builds a picture.
    renderer->CreateOffscreenScreen(1, 11, 0x7FFFFFFF, 4);
    EXPECT_EQ(renderer->spriteSurfaces[11].pixels, nullptr);
    // Render targets 32 and -1 are both refused, so sprite 12 gets no pixels.
    renderer->CreateOffscreenScreen(32, 12, 8, 8);
    renderer->CreateOffscreenScreen(-1, 12, 8, 8);
    EXPECT_EQ(renderer->spriteSurfaces[12].pixels, nullptr);
}

TEST_F(HandheldPictures, OffscreenDrawingKeepsItsPictureAndRestoresTheScreen) {
    for (int32_t y = 0; y < 240; ++y)
        for (int32_t x = 0; x < 320; ++x) BackPixel(x, y) = static_cast<uint16_t>(x * 3 + y * 5 + 1);
    const std::vector<uint16_t> screen = BackRect(0, 0, 320, 240);
    renderer->CreateOffscreenScreen(2, 10, 40, 20);
    renderer->BeginOffscreenDrawing(2);
    EXPECT_EQ(renderer->currentTarget, 2);
    // The screen's area now shows the (transparent) picture over the key colour.
    EXPECT_EQ(BackPixel(0, 0), 0xF810);
    // Column 40 lies outside the 40-wide picture, so it keeps the screen's own value.
    EXPECT_EQ(BackPixel(40, 0), screen[40]);
    // Colours are given with red in the low byte, so 0x0000FF draws red 0xF800.
    renderer->RenderFilledRect(5, 5, 4, 3, 0x0000FF);
    renderer->RenderFilledRect(30, 15, 20, 20, 0x00FF00);  // cut at the screen's edge
    renderer->EndOffscreenDrawing();
    EXPECT_EQ(renderer->currentTarget, -1);
    EXPECT_EQ(BackRect(0, 0, 320, 240), screen);
    // After drawing, the texture size matches the 40 x 20 picture.
    EXPECT_EQ(renderer->sprites[10].textureWidth, 40);
    EXPECT_EQ(renderer->sprites[10].textureHeight, 20);
    // The picture holds the drawing; the rest of it is transparent.
    FillBack(0);
    renderer->RenderSprite(10, 100, 100);
    int32_t red = 0, green = 0, other = 0;
    for (uint16_t p : BackRect(0, 0, 320, 240)) {
        red += p == 0xF800;
        green += p == 0x07E0;
        other += p != 0 && p != 0xF800 && p != 0x07E0;
    }
    // The red rectangle is 4 * 3 = 12 pixels. The green one is cut to 10 x 5 by the 40 x 20
    // picture. No key pixels are drawn.
    EXPECT_EQ(red, 12);
    EXPECT_EQ(green, 10 * 5);
    EXPECT_EQ(other, 0);
    // The red rectangle starts at (100 + 5, 100 + 5). Green ends at the picture's last pixel, (100
    // + 39, 100 + 19).
    EXPECT_EQ(BackPixel(105, 105), 0xF800);
    EXPECT_EQ(BackPixel(139, 119), 0x07E0);
    // A second round starts from the kept picture.
    renderer->BeginOffscreenDrawing(2);
    // The screen shows the red rectangle kept from the first round.
    EXPECT_EQ(BackPixel(5, 5), 0xF800);
    renderer->EndOffscreenDrawing();
}

TEST_F(HandheldPictures, SavedSpritesAndScreensReadBackEqual) {
    ASSERT_EQ(renderer->LoadSpriteFile(7, SpritePng("s.png").c_str(), 0x8000FF, 0), 1);
    const std::vector<uint16_t> sprite = SurfacePixels(renderer->spriteSurfaces[7]);
    for (const char* name : {"out.bmp", "out.png"}) {
        ASSERT_EQ(renderer->SaveSpriteImage(7, dir.Path(name).c_str()), 1) << name;
        RgbaImage back;
        const bool read = std::string(name).find(".png") != std::string::npos
                              ? ReadPngImage(back, dir.Path(name).c_str(), 0x8000FF) == 1
                              : ReadBmpImage(back, dir.Path(name).c_str(), 0x8000FF) == 1;
        ASSERT_TRUE(read) << name;
        SoftSurface again;
        // Uploading with the same key turns the read-back key pixels into 0xF810 again, so the
        // comparison covers the key too.
        again.UploadImageTexture(back, 0x8000FF, nullptr);
        EXPECT_EQ(SurfacePixels(again), sprite) << name;
    }
    for (int32_t y = 0; y < 240; ++y)
        for (int32_t x = 0; x < 320; ++x) BackPixel(x, y) = static_cast<uint16_t>(x * 7 + y * 301 + 1);
    // A screen pixel of the key colour is written with alpha 0, as the check on the shot's alpha
    // byte shows.
    BackPixel(5, 5) = 0xF810;  // a key-coloured screen pixel is saved as the key
    const std::vector<uint16_t> screen = BackRect(0, 0, 320, 240);
    ASSERT_EQ(renderer->SaveScreenImage(dir.Path("shot.png").c_str()), 1);
    // Saving the screen leaves the back buffer unchanged.
    EXPECT_EQ(BackRect(0, 0, 320, 240), screen);
    RgbaImage shot;
    ASSERT_EQ(ReadPngImage(shot, dir.Path("shot.png").c_str(), -1), 1);
    ASSERT_EQ(shot.width, 320);
    ASSERT_EQ(shot.height, 240);
    SoftSurface again;
    again.UploadImageTexture(shot, 0x8000FF, nullptr);
    std::vector<uint16_t> expected = screen;
    EXPECT_EQ(SurfacePixels(again), expected);
    EXPECT_EQ(shot.pixels[(5 * 320 + 5) * 4 + 3], 0);
    // Nothing to save: an empty slot, a grab of negative width.
    EXPECT_EQ(renderer->SaveSpriteImage(8, dir.Path("empty.png").c_str()), 0);
    renderer->GrabScreenToSprite(9, 20, 20, -10, 5);
    // The grab of negative width leaves sprite 9 with nothing to save, so saving it answers 0 like
    // the empty slot 8.
    EXPECT_EQ(renderer->SaveSpriteImage(9, dir.Path("negative.bmp").c_str()), 0);
}
