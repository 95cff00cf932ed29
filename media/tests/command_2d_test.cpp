// The 2D command layer under Xvfb: argument conversions, range guards, the
// alpha mode, name resolution in the caller's string, the background load
// and its log lines, the crossfade on a controlled clock, offscreen screens,
// and a saved screenshot of a small scene checked by pixel probes.
#include <GL/gl.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "gl_window.h"
#include "media/commands/commands_2d.h"
#include "picture_fixtures.h"
#include "media/png_reader.h"
#include "media/rgba_image.h"
#include "platform/host.h"
#include "platform/testing/fake_clock.h"
#include "platform/testing/saved_environment.h"
#include "runtime/archive.h"
#include "runtime/engine_state.h"
#include "runtime/error_log.h"
#include "runtime/tests/archive_builder.h"

namespace {

using fixtures::GlWindowTest;
using fixtures::NearRgb;
using fixtures::Rgb;

// Builds a tightly packed RGB buffer of w × h copies of one colour in row order, three bytes a
// pixel, as the picture writers here take it; a zero or negative size gives an empty buffer.
std::vector<uint8_t> Solid(int32_t w, int32_t h, uint8_t r, uint8_t g, uint8_t b) {
    std::vector<uint8_t> rgb;
    for (int32_t i = 0; i < w * h; ++i) rgb.insert(rgb.end(), {r, g, b});
    return rgb;
}

// Each test gets a fresh GL window; SetUp points the engine at that window's renderer and sends
// temporary files into the test's own folder.
class Command2D : public GlWindowTest {
protected:
    void SetUp() override {
        GlWindowTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        // The log and extracted archive entries go to a private folder.
        temp_ = WriteBmp("unused.bmp", 1, 1, {0, 0, 0});
        // Cuts the file name off the path WriteBmp returned, keeping only its folder; the dummy
        // picture exists only to learn where that folder is.
        temp_ = temp_.substr(0, temp_.rfind('/'));
        // The environment_ member is built with "TMPDIR" before SetUp runs, because members are
        // initialised first, so it is in place before the variable is overwritten here.
        setenv("TMPDIR", temp_.c_str(), 1);
        // Every test starts from font 0, full drawing alpha and smoothing off, so the pixel probes
        // do not depend on the test before.
        engine.renderer = renderer;
        engine.currentFont = 0;
        renderer->drawingAlpha = 1.0f;
        renderer->SetSmoothing(0);
    }
    void TearDown() override {
        // Clears the engine's renderer, archive reader and host clock before the window goes away,
        // so no global pointer outlives the objects a test made, such as a local FakeClock.
        engine.renderer = nullptr;
        DestroyArchiveReader(engine.mediaArchive);
        engine.mediaArchive = nullptr;
        host::SetClock(nullptr);
        GlWindowTest::TearDown();
    }
    // Reads the whole error log back as text so tests can compare exact lines, line endings
    // included.
    std::string Log() {
        const archive_test::Bytes bytes = archive_test::ReadFile(ErrorLogPath());
        return std::string(bytes.begin(), bytes.end());
    }

    host::SavedEnvironment environment_{"TMPDIR"};
    std::string temp_;
};

TEST_F(Command2D, NumbersTruncateAndFontsClamp) {
    struct Case {
        double given;
        int32_t font;
    };
    // Fractions truncate toward zero (2.9 gives 2, -0.5 gives 0), 40 is clamped to the top font 31
    // and -2 to 0, but NaN and 1e300 both give font 0, not a clamp.
    const Case cases[] = {{40, 31}, {-2, 0}, {2.9, 2}, {31.99, 31}, {-0.5, 0}, {std::nan(""), 0}, {1e300, 0}};
    for (const Case& c : cases) {
        SetFont(c.given);
        EXPECT_EQ(engine.currentFont, c.font) << c.given;
    }
}

TEST_F(Command2D, ColoursKeepTheLow32BitsOfA64BitTruncation) {
    struct Case {
        double colour;
        Rgb drawn;
    };
    const Case cases[] = {
        {255.0, {255, 0, 0}},
        {4294967295.0, {255, 255, 255}},           // 0xFFFFFFFF passes unchanged
        {4294967296.0 + 65280.0, {0, 255, 0}},     // 2^32 + 0x00FF00 keeps the low 32 bits
        {-1.0, {255, 255, 255}},
        {16711680.9, {0, 0, 255}},                 // truncated, not rounded
        {1e30, {0, 0, 0}},                         // beyond 64 bits: the "indefinite" value, low bits 0
    };
    // A grey background makes the black expected for 1e30 differ from untouched pixels.
    Clear(7, 7, 7);
    // Rectangle i covers x from 10 + 20i for 10 pixels, so its centre is probed at 15 + 20i; the
    // low byte of the colour word is red, as 255 drawing red shows.
    for (size_t i = 0; i < std::size(cases); ++i) DrawRect(10 + 20.0 * i, 10, 10, 10, cases[i].colour);
    const fixtures::Screen screen = ReadBack();
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_TRUE(NearRgb(screen.At(15 + 20 * static_cast<int>(i), 15), cases[i].drawn, 0)) << cases[i].colour;
    // Rectangle 1 starts at x 30, so x 35 lies on the white one, and 0xFFFFFF reads back as
    // 16777215 rather than a negative number.
    EXPECT_EQ(GetPixel(35, 15), 16777215.0) << "white reads back as an unsigned number";
    EXPECT_EQ(GetPixel(15, 15), 255.0);
}

TEST_F(Command2D, PolygonVerticesSitOnWholePixels) {
    Clear(0, 0, 0);
    // The polygon takes the colour given with each vertex, and 0x0000FF is red in this byte order.
    StartPolygon(-1);
    PolygonVertex(10.7, 20.2, 0, 0, 0x0000FF);
    PolygonVertex(10.7, 60.9, 0, 0, 0x0000FF);
    PolygonVertex(50.9, 20.2, 0, 0, 0x0000FF);
    EndPolygon();
    const fixtures::Screen screen = ReadBack();
    EXPECT_TRUE(NearRgb(screen.At(20, 30), {255, 0, 0}));
    // Column 10's centre (10.5) lies inside only when x 10.7 became 10.
    EXPECT_TRUE(NearRgb(screen.At(10, 30), {255, 0, 0}));
    // Column 9 stays black, so the left edge falls exactly on x 10.
    EXPECT_TRUE(NearRgb(screen.At(9, 30), {0, 0, 0}));
}

TEST_F(Command2D, AlphaModeSetsBlendingAndDrawingAlpha) {
    struct Case {
        double alpha;
        bool blend;
        GLint destination;
        float drawingAlpha;
    };
    // The sign picks the blend: positive adds (GL_ONE), negative mixes (GL_ONE_MINUS_SRC_ALPHA),
    // and zero turns blending off. The magnitude becomes the drawing alpha, capped at 1, so -3 and
    // 7 both give 1. The destination -1 for zero is never compared.
    const Case cases[] = {{0.25, true, GL_ONE, 0.25f},
                          {-3, true, GL_ONE_MINUS_SRC_ALPHA, 1.0f},
                          {7, true, GL_ONE, 1.0f},
                          {-0.5, true, GL_ONE_MINUS_SRC_ALPHA, 0.5f},
                          {0, false, -1, 1.0f}};
    for (const Case& c : cases) {
        SetAlphaMode(c.alpha);
        EXPECT_EQ(glIsEnabled(GL_BLEND) == GL_TRUE, c.blend) << c.alpha;
        if (c.blend) {
            GLint source = 0, destination = 0;
            glGetIntegerv(GL_BLEND_SRC, &source);
            glGetIntegerv(GL_BLEND_DST, &destination);
            EXPECT_EQ(source, GL_SRC_ALPHA);
            EXPECT_EQ(destination, c.destination) << c.alpha;
        }
        EXPECT_FLOAT_EQ(renderer->drawingAlpha, c.drawingAlpha) << c.alpha;
        GLfloat colour[4] = {};
        glGetFloatv(GL_CURRENT_COLOR, colour);
        // The mode also sets the current GL colour's alpha to the drawing alpha, including 1 when
        // blending is off.
        EXPECT_FLOAT_EQ(colour[3], c.drawingAlpha);
    }
}

TEST_F(Command2D, SpriteLoadsResolveTheNameAndFailuresEmptyTheSlot) {
    const std::string file = WriteBmp("face.bmp", 32, 32, Solid(32, 32, 0, 200, 0));
    StrVal name(file.c_str());
    // A successful load returns 1, and an existing plain path is left in the caller's string
    // unchanged.
    ASSERT_EQ(LOADSPRITE(name, 3), 1.0);
    EXPECT_STREQ(StrValCStr(name), file.c_str());
    double w = 0, h = 0;
    GetSpriteSize(3, w, h);
    EXPECT_EQ(w, 32);
    EXPECT_EQ(h, 32);
    // A loaded slot reports a nonzero texture name.
    EXPECT_NE(GetSpriteTexture(3), 0.0);

    // A missing file empties the slot; the caller's text stays as it was.
    StrVal missing("no/such/face.bmp");
    EXPECT_EQ(LOADSPRITE(missing, 3), 0.0);
    EXPECT_STREQ(StrValCStr(missing), "no/such/face.bmp");
    EXPECT_EQ(StrValLength(missing), 16);
    GetSpriteSize(3, w, h);
    EXPECT_EQ(w, 0);

    // Sprite numbers outside the table do nothing.
    for (double bad : {-1.0, 65536.0, 70000.0, std::nan(""), 1e12}) {
        EXPECT_EQ(LOADSPRITE(name, bad), 0.0) << bad;
        EXPECT_EQ(LoadBumpSprite(name, bad), 0.0) << bad;
        EXPECT_EQ(GetSpriteTexture(bad), 0.0) << bad;
        GetSpriteSize(bad, w, h);
        EXPECT_EQ(w, 0);
        LoadAnimSprite(name, bad, 8, 8);
        DrawSprite(bad, 0, 0);
        ZoomSprite(bad, 0, 0, 2, 2);
        GrabSprite(bad, 0, 0, 8, 8);
        SaveSprite(StrVal("x.bmp"), bad);
        EXPECT_EQ(SpriteCollision(bad, 0, 0, 3, 0, 0), 0.0);
        // Slot 3 was emptied by the failed load above, so only the out-of-range second slot is
        // under test.
        EXPECT_EQ(AnimCollision(3, 0, 0, 0, bad, 0, 0, 0), 0.0);
    }
}

TEST_F(Command2D, LongNamesResolveWithoutOverflowing) {
    // A path of about 600 characters that exists, and one of 1100 that cannot.
    std::string folder = temp_;
    // Five folders of about 100 characters each push the file's full path past 512 characters
    // while each name stays short enough to create.
    for (const char* part : {"/aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa",
                             "/bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb",
                             "/cccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccc",
                             "/dddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddd",
                             "/eeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeee"}) {
        folder += part;
        std::filesystem::create_directory(folder);
    }
    const std::string file = folder + "/face.bmp";
    // The test only checks long-name handling once the path is longer than 512 characters.
    ASSERT_GT(file.size(), 512u);
    fixtures::WriteFile(file, fixtures::Bmp24(4, 4, Solid(4, 4, 9, 9, 9)));
    StrVal name(file.c_str());
    EXPECT_EQ(LOADSPRITE(name, 1), 1.0);
    // The resolved name is written back at its full length, so no part of it was cut.
    EXPECT_EQ(StrValLength(name), static_cast<int>(file.size()));

    // The last component is over 500 characters, longer than a Linux file name may be, so the file
    // can never exist and the load must fail.
    const std::string tooLong = folder + "/" + std::string(500, 'f') + ".bmp";
    StrVal longName(tooLong.c_str());
    EXPECT_EQ(LOADSPRITE(longName, 1), 0.0);
    EXPECT_STREQ(StrValCStr(longName), tooLong.c_str());
}

TEST_F(Command2D, ArchivedPictureLeavesTheExtractedPathInTheCallersString) {
    const std::vector<uint8_t> bmp = fixtures::Bmp24(8, 8, Solid(8, 8, 200, 0, 0));
    const std::string container = temp_ + "/game.sbx";
    archive_test::WriteFile(container, archive_test::BuildContainer({{"crate.bmp", archive_test::Pack(bmp)}}, false).bytes);
    engine.mediaArchive = CreateArchiveReader();
    std::string stored(container);
    // The reader is pointed at the container by copying its path, leaving the last byte of the
    // buffer untouched.
    std::strncpy(engine.mediaArchive->containerPath, stored.c_str(), kArchivePathSize - 1);

    StrVal name("crate.bmp");
    ASSERT_EQ(LOADSPRITE(name, 2), 1.0);
    const std::string resolved = StrValCStr(name);
    // A name found in the container is replaced by the path of the extracted copy, which begins
    // with the TMPDIR folder set in SetUp.
    EXPECT_NE(resolved, "crate.bmp");
    EXPECT_EQ(resolved.find(temp_), 0u) << resolved;
    EXPECT_EQ(StrValLength(name), static_cast<int>(resolved.size()));
}

TEST_F(Command2D, AnimSpritesSetTheirFrameSizeOnlyWhenTheyLoad) {
    const std::string file = WriteBmp("anim.bmp", 64, 32, Solid(64, 32, 1, 2, 3));
    const StrVal name(file.c_str());
    // Zeroing first proves the failed load below left the frame size alone.
    renderer->sprites[6].frameWidth = 0;
    LoadAnimSprite(StrVal("missing.bmp"), 6, 16, 16);
    EXPECT_EQ(renderer->sprites[6].frameWidth, 0);
    // The frame size is stored as given; neither 16 nor 8 depends on the 64 × 32 picture.
    LoadAnimSprite(name, 6, 16, 8);
    EXPECT_EQ(renderer->sprites[6].frameWidth, 16);
    EXPECT_EQ(renderer->sprites[6].frameHeight, 8);
    EXPECT_STREQ(StrValCStr(name), file.c_str());
}

TEST_F(Command2D, FontsFallBackToTheBuiltInFont) {
    StrVal missing("no-such-font.png");
    // A missing file still leaves a usable font: font 40 is clamped to 31, and that slot gets the
    // 128 × 64 built-in picture with 8 × 8 cells.
    LoadFont(missing, 40);
    EXPECT_EQ(engine.currentFont, 31);
    EXPECT_EQ(renderer->sprites[kFontSlotBase + 31].imageWidth, 128);
    EXPECT_EQ(renderer->sprites[kFontSlotBase + 31].imageHeight, 64);
    double w = 0, h = 0;
    GetFontSize(w, h);
    EXPECT_EQ(w, 8);
    EXPECT_EQ(h, 8);
    StrVal empty;
    // An empty name loads the built-in font too, and -3 clamps to font 0.
    LoadFont(empty, -3);
    EXPECT_EQ(engine.currentFont, 0);
    EXPECT_EQ(renderer->sprites[kFontSlotBase].imageWidth, 128);
}

TEST_F(Command2D, ZoomSpriteGrowsAboutTheCentre) {
    const std::string file = WriteBmp("z.bmp", 32, 32, Solid(32, 32, 250, 250, 0));
    StrVal name(file.c_str());
    ASSERT_EQ(LOADSPRITE(name, 1), 1.0);
    Clear(0, 0, 0);
    // The 32 × 32 sprite drawn at 100 would cover 100..131, with centre 116; doubled about that
    // centre it spans 116 - 32 = 84 to 116 + 31 = 147, as the four probes check.
    ZoomSprite(1, 100, 100, 2, 2);
    const fixtures::Screen screen = ReadBack();
    EXPECT_TRUE(NearRgb(screen.At(84, 84), {250, 250, 0}));
    EXPECT_TRUE(NearRgb(screen.At(147, 147), {250, 250, 0}));
    EXPECT_TRUE(NearRgb(screen.At(83, 100), {0, 0, 0}));
    EXPECT_TRUE(NearRgb(screen.At(148, 100), {0, 0, 0}));
}

TEST_F(Command2D, OffscreenScreensIgnoreNumbersOutsideTheirRange) {
    // Screen numbers 32, -1 and NaN are all ignored, so slot 5 keeps width -1.
    CreateOffscreenScreen(32, 5, 16, 16);
    CreateOffscreenScreen(-1, 5, 16, 16);
    CreateOffscreenScreen(std::nan(""), 5, 16, 16);
    EXPECT_EQ(renderer->sprites[5].textureWidth, -1);
    CreateOffscreenScreen(0, 5, 1, 16);
    // A requested width of 1 gives a texture 2 wide.
    EXPECT_EQ(renderer->sprites[5].textureWidth, 2);
    CreateOffscreenScreen(0, 5, 1e9, 16);
    EXPECT_EQ(renderer->sprites[5].textureWidth, 2) << "beyond the GL's limit nothing changes";
    UseScreen(0);
    EXPECT_EQ(renderer->currentTarget, 0);
    UseScreen(std::nan(""));
    UseScreen(40);
    EXPECT_EQ(renderer->currentTarget, 0);
    // -1 is accepted as a target, while NaN and 40 left the target at 0.
    UseScreen(-1);
    EXPECT_EQ(renderer->currentTarget, -1);
}

TEST_F(Command2D, LoadbmpAppendsExactlyItsThreeLogLines) {
    const std::string file = WriteBmp("back.bmp", 320, 240, Solid(320, 240, 0, 0, 180));
    DeleteErrorLog();
    StrVal name(file.c_str());
    Loadbmp(name);
    // Each step writes one line ending in CR LF, and a 320 × 240 picture fills layer 0 with one
    // column of tiles.
    EXPECT_EQ(Log(), "Loadbmp\r\nShoeboxing\r\nOK?\r\n");
    EXPECT_EQ(renderer->layers[0].columns, 1);
    EXPECT_TRUE(NearRgb(ReadBack().At(160, 120), {0, 0, 180}));

    DeleteErrorLog();
    StrVal missing("no/back.png");
    Loadbmp(missing);
    // A name that does not resolve logs "failed" and empties the background, so the screen goes
    // black.
    EXPECT_EQ(Log(), "Loadbmp\r\nShoeboxing\r\nfailed\r\n");
    EXPECT_EQ(renderer->layers[0].columns, 0);
    EXPECT_TRUE(NearRgb(ReadBack().At(160, 120), {0, 0, 0}));

    // Resolves but does not load: "OK?", then no background.
    const std::string broken = temp_ + "/broken.png";
    archive_test::WriteFile(broken, archive_test::Text("not a picture"));
    DeleteErrorLog();
    StrVal brokenName(broken.c_str());
    Loadbmp(brokenName);
    EXPECT_EQ(Log(), "Loadbmp\r\nShoeboxing\r\nOK?\r\n");
    EXPECT_EQ(renderer->layers[0].columns, 0);
}

TEST_F(Command2D, CrossfadeRunsAboutNinetyFramesAndEndsOnTheNewPicture) {
    host::FakeClock clock;
    // Each time the code reads the clock, time moves on by 200 microseconds, so waiting for frames
    // ends without real delay.
    clock.stepPerRead = 200;  // microseconds per clock read
    host::SetClock(&clock);
    renderer->StartFrameTimer();
    renderer->SetFrameRate(60);
    // Starts the frame schedule at the current fake time, so the crossfade's advance is measured
    // from here.
    renderer->nextFrameTime = renderer->NowMs();
    engine.startMs = renderer->NowMs();  // the engine clock reads the renderer's

    const std::string oldFile = WriteBmp("old.bmp", 320, 240, Solid(320, 240, 200, 0, 0));
    const std::string newFile = WriteBmp("new.bmp", 320, 240, Solid(320, 240, 0, 200, 0));
    StrVal oldName(oldFile.c_str());
    Loadbmp(oldName);

    // A name that does not resolve returns at once.
    const double before = renderer->nextFrameTime;
    StrVal missing("no/such/back.png");
    CrossfadeBackground(missing);
    EXPECT_EQ(renderer->nextFrameTime, before);
    EXPECT_EQ(renderer->layers[0].columns, 1);

    StrVal newName(newFile.c_str());
    CrossfadeBackground(newName);
    // The advance in the next frame time divided by the frame length (about 16.7 ms at 60 frames a
    // second) counts the frames the fade waited for.
    const double frames = (renderer->nextFrameTime - before) / renderer->msPerFrame;
    EXPECT_GE(frames, 88.0);
    EXPECT_LE(frames, 93.0);
    // After the fade, the two working layers are emptied, the new picture is in layer 0, and
    // blending is left off.
    EXPECT_EQ(renderer->layers[1].columns, 0);
    EXPECT_EQ(renderer->layers[2].columns, 0);
    EXPECT_EQ(renderer->layers[0].columns, 1);
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    EXPECT_TRUE(NearRgb(ReadBackAndSave().At(160, 120), {0, 200, 0}));
}

TEST_F(Command2D, SavedScreenshotOfASmallSceneHoldsLayersSpritesAndText) {
    const std::string back = WriteBmp("scene.bmp", 320, 240, Solid(320, 240, 20, 40, 120));
    const std::string face = WriteBmp("face.bmp", 16, 16, Solid(16, 16, 240, 180, 0));
    StrVal backName(back.c_str()), faceName(face.c_str()), font;
    Loadbmp(backName);
    // An empty name puts the built-in font in slot 0 for PrintText.
    LoadFont(font, 0);
    ASSERT_EQ(LOADSPRITE(faceName, 1), 1.0);
    // DrawSprite places the top-left corner, so the 16 × 16 sprite covers 40..55 and 60..75.
    DrawSprite(1, 40, 60);
    // Doubling about the centre 128 gives x 112..143, so x 111 must still be background.
    ZoomSprite(1, 120, 60, 2, 2);
    StrVal text("HELLO 42");
    PrintText(text, 100, 150);
    // 0xFFFF00 has red 0, green and blue full, so the rectangle reads back as cyan.
    DrawRect(250, 200, 30, 20, 0xFFFF00);

    std::error_code ignored;
    // The folder may already exist, so the error code is ignored.
    std::filesystem::create_directories("gl_pictures", ignored);
    const std::string shot = "gl_pictures/Command2D.Scene.png";
    SaveScreen(StrVal(shot.c_str()));
    RgbaImage picture;
    ASSERT_EQ(ReadPngImage(picture, shot.c_str(), kNoColorKey), 1);
    ASSERT_EQ(picture.width, 320);
    ASSERT_EQ(picture.height, 240);
    // The PNG pixels are RGBA in row order from the top, matching the screen coordinates used when
    // drawing.
    const auto at = [&](int x, int y) {
        const uint8_t* p = picture.pixels + (y * 320 + x) * 4;
        return Rgb{p[0], p[1], p[2]};
    };
    EXPECT_TRUE(NearRgb(at(5, 5), {20, 40, 120}));
    EXPECT_TRUE(NearRgb(at(47, 67), {240, 180, 0}));
    EXPECT_TRUE(NearRgb(at(113, 53), {240, 180, 0})) << "zoomed about its centre: 112..143";
    EXPECT_TRUE(NearRgb(at(111, 53), {20, 40, 120}));
    EXPECT_TRUE(NearRgb(at(265, 210), {0, 255, 255}));
    // "HELLO 42" is 8 characters of 8 pixels, a 64 × 8 box from (100, 150); counting near-white
    // pixels there tests that the glyphs were drawn without fixing their shapes.
    int lit = 0;
    for (int y = 150; y < 158; ++y)
        for (int x = 100; x < 164; ++x)
            if (at(x, y).r > 200 && at(x, y).g > 200 && at(x, y).b > 200) ++lit;
    EXPECT_GT(lit, 40) << "the text's glyphs are drawn in white";
}

}  // namespace
