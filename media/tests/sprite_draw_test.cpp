// Sprite drawing read back from the back buffer: placement, colour key,
// blending modes, animation cells, rotation and zoom, mirroring, and slot
// numbers outside the table.
#include <GL/gl.h>
#include <gtest/gtest.h>
#include <png.h>

#include <vector>

#include "gl_window.h"
#include "picture_fixtures.h"

namespace {

using fixtures::GlWindowTest;
using fixtures::NearRgb;
using fixtures::Rgb;

std::vector<uint8_t> Solid(int32_t w, int32_t h, uint8_t r, uint8_t g, uint8_t b) {
    std::vector<uint8_t> rgb;
    for (int32_t i = 0; i < w * h; ++i) rgb.insert(rgb.end(), {r, g, b});
    return rgb;
}

// A picture split into four quadrants: red, green / blue, yellow (top-left first).
std::vector<uint8_t> Quadrants(int32_t side) {
    std::vector<uint8_t> rgb;
    for (int32_t y = 0; y < side; ++y)
        for (int32_t x = 0; x < side; ++x) {
            const bool right = x >= side / 2, lower = y >= side / 2;
            if (!right && !lower) rgb.insert(rgb.end(), {255, 0, 0});
            else if (right && !lower) rgb.insert(rgb.end(), {0, 255, 0});
            else if (!right) rgb.insert(rgb.end(), {0, 0, 255});
            else rgb.insert(rgb.end(), {255, 255, 0});
        }
    return rgb;
}

const Rgb kRed{255, 0, 0}, kGreen{0, 255, 0}, kBlue{0, 0, 255}, kYellow{255, 255, 0}, kBlack{0, 0, 0};

class SpriteDraw : public GlWindowTest {
protected:
    void SetUp() override {
        GlWindowTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        renderer->SetSmoothing(0);
        ASSERT_EQ(renderer->LoadSpriteFile(1, WriteBmp("q.bmp", 16, 16, Quadrants(16)).c_str(), -1, 0), 1);
    }
    // The quadrant colours of a 16 x 16 sprite drawn at (x, y), probed at their centres.
    void ExpectQuadrants(const fixtures::Screen& s, int x, int y, Rgb tl, Rgb tr, Rgb bl, Rgb br) {
        EXPECT_TRUE(NearRgb(s.At(x + 4, y + 4), tl));
        EXPECT_TRUE(NearRgb(s.At(x + 12, y + 4), tr));
        EXPECT_TRUE(NearRgb(s.At(x + 4, y + 12), bl));
        EXPECT_TRUE(NearRgb(s.At(x + 12, y + 12), br));
    }
};

TEST_F(SpriteDraw, PositionsRoundUpToWholePixels) {
    renderer->RenderSprite(1, 10.2f, 5.0f);
    renderer->RenderSprite(1, -0.5f, 100.0f);
    const auto s = ReadBackAndSave();
    EXPECT_TRUE(NearRgb(s.At(11, 5), kRed));     // the sprite's top-left pixel
    EXPECT_TRUE(NearRgb(s.At(10, 5), kBlack));
    EXPECT_TRUE(NearRgb(s.At(11, 4), kBlack));
    EXPECT_TRUE(NearRgb(s.At(26, 20), kYellow)); // bottom-right pixel
    EXPECT_TRUE(NearRgb(s.At(27, 20), kBlack));
    EXPECT_TRUE(NearRgb(s.At(26, 21), kBlack));
    EXPECT_TRUE(NearRgb(s.At(0, 100), kRed));    // -0.5 rounds up to 0
    EXPECT_TRUE(NearRgb(s.At(15, 115), kYellow));
    ExpectQuadrants(s, 11, 5, kRed, kGreen, kBlue, kYellow);
}

TEST_F(SpriteDraw, KeyColourIsTransparent) {
    // A 4 x 4 sprite of green with a key-coloured centre, over a grey background.
    std::vector<uint8_t> rgb = Solid(4, 4, 0, 200, 0);
    for (int i : {5, 6, 9, 10}) rgb[i * 3] = 255, rgb[i * 3 + 1] = 0, rgb[i * 3 + 2] = 128;
    ASSERT_EQ(renderer->LoadSpriteFile(2, WriteBmp("k.bmp", 4, 4, rgb).c_str(), renderer->spriteColorKey, 0), 1);
    Clear(90, 90, 90);
    renderer->RenderSprite(2, 40, 40);
    const auto s = ReadBackAndSave();
    EXPECT_TRUE(NearRgb(s.At(40, 40), {0, 200, 0}));
    EXPECT_TRUE(NearRgb(s.At(41, 41), {90, 90, 90}));
    EXPECT_TRUE(NearRgb(s.At(42, 42), {90, 90, 90}));
    EXPECT_TRUE(NearRgb(s.At(43, 42), {0, 200, 0}));
}

TEST_F(SpriteDraw, BlendingModesGiveTheirPixel) {
    // Sprite (200, 100, 50) at drawing alpha 0.5 over (20, 40, 60), in the
    // three modes of the alpha command: off, additive, translucent.
    ASSERT_EQ(renderer->LoadSpriteFile(2, WriteBmp("c.bmp", 8, 8, Solid(8, 8, 200, 100, 50)).c_str(), -1, 0), 1);
    struct Mode {
        const char* name;
        bool blend;
        GLenum destination;
        float alpha;
        Rgb expected;
    };
    const Mode modes[] = {
        {"off", false, GL_ZERO, 1.0f, {200, 100, 50}},
        {"additive", true, GL_ONE, 0.5f, {120, 90, 85}},
        {"translucent", true, GL_ONE_MINUS_SRC_ALPHA, 0.5f, {110, 70, 55}},
        {"additive saturates", true, GL_ONE, 1.0f, {220, 140, 110}},
    };
    Clear(20, 40, 60);
    int x = 10;
    for (const Mode& m : modes) {
        if (m.blend) glEnable(GL_BLEND); else glDisable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, m.destination);
        renderer->drawingAlpha = m.alpha;
        glColor4f(1, 1, 1, m.alpha);
        renderer->RenderSprite(2, static_cast<float>(x), 10);
        x += 20;
    }
    // A picture's own alpha blends too: alpha 128 at drawing alpha 1, translucent.
    fixtures::PngSpec half;
    half.width = half.height = 8;
    half.colorType = PNG_COLOR_TYPE_RGB_ALPHA;
    for (int i = 0; i < 64; ++i) half.samples.insert(half.samples.end(), {250, 50, 0, 128});
    const std::string path = WriteBmp("unused.bmp", 1, 1, {0, 0, 0}) + ".png";
    ASSERT_TRUE(fixtures::WriteFile(path, fixtures::EncodePng(half)));
    ASSERT_EQ(renderer->LoadSpriteFile(3, path.c_str(), -1, 0), 1);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glColor4f(1, 1, 1, 1);
    renderer->RenderSprite(3, 10, 40);
    glDisable(GL_BLEND);

    const auto s = ReadBackAndSave();
    x = 10;
    for (const Mode& m : modes) {
        EXPECT_TRUE(NearRgb(s.At(x + 3, 13), m.expected)) << m.name;
        x += 20;
    }
    // 250 * 128/255 + 20 * 127/255 and so on.
    EXPECT_TRUE(NearRgb(s.At(13, 43), {135, 45, 30}));
}

TEST_F(SpriteDraw, LongRunsKeepTheirOrderAndTheCallersState) {
    // Enough sprites and glyphs to pass several hand-overs to the driver, with
    // blending switched directly in GL between draws as the frame step does.
    ASSERT_EQ(renderer->LoadSpriteFile(2, WriteBmp("r.bmp", 8, 8, Solid(8, 8, 200, 0, 0)).c_str(), -1, 0), 1);
    ASSERT_EQ(renderer->LoadSpriteFile(3, WriteBmp("b.bmp", 8, 8, Solid(8, 8, 0, 0, 200)).c_str(), -1, 0), 1);
    for (int i = 0; i < 2 * kQuadsPerFlush + 1; ++i) renderer->RenderSprite(2 + i % 2, 40, 40);  // ends red
    renderer->LoadDefaultFont(0);
    for (int i = 0; i < kQuadsPerFlush / 8; ++i) renderer->RenderText(0, "........", 0, 100, 0);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glColor4f(1, 1, 1, 0.5f);
    renderer->RenderSprite(3, 44, 40);  // half over the red
    glDisable(GL_BLEND);
    glColor4f(1, 1, 1, 1);
    renderer->RenderSprite(3, 40, 60);
    const auto s = ReadBackAndSave();
    EXPECT_TRUE(NearRgb(s.At(41, 41), {200, 0, 0}));
    EXPECT_TRUE(NearRgb(s.At(46, 41), {100, 0, 100}));
    EXPECT_TRUE(NearRgb(s.At(50, 41), {0, 0, 100}));
    EXPECT_TRUE(NearRgb(s.At(41, 61), {0, 0, 200}));
}

TEST_F(SpriteDraw, AnimationCellsComeFromTheTopLeft) {
    // 64 x 32 picture of 16 x 16 cells, cell n filled with (10 n, 255 - 10 n, 77).
    std::vector<uint8_t> rgb;
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 64; ++x) {
            const int n = (y / 16) * 4 + x / 16;
            rgb.insert(rgb.end(), {uint8_t(10 * n), uint8_t(255 - 10 * n), 77});
        }
    ASSERT_EQ(renderer->LoadSpriteFile(5, WriteBmp("a.bmp", 64, 32, rgb).c_str(), -1, 0), 1);
    renderer->RenderAnimFrame(5, 0, 0, 0);  // frame size not set: nothing
    renderer->SetAnimFrameSize(5, 16, 16);
    renderer->RenderAnimFrame(5, 5, 100.5f, 50);
    renderer->RenderAnimFrameStretched(5, 2, 150, 50, 32, 8);
    renderer->RenderAnimFrameRotoZoom(5, 7, 200, 50, 0, 1);
    const auto s = ReadBackAndSave();
    EXPECT_TRUE(NearRgb(s.At(8, 8), kBlack));
    EXPECT_TRUE(NearRgb(s.At(101, 50), {50, 205, 77}));   // frame 5 = column 1, row 1
    EXPECT_TRUE(NearRgb(s.At(116, 65), {50, 205, 77}));
    EXPECT_TRUE(NearRgb(s.At(117, 65), kBlack));
    EXPECT_TRUE(NearRgb(s.At(181, 57), {20, 235, 77}));   // frame 2, stretched to 32 x 8
    EXPECT_TRUE(NearRgb(s.At(200, 50), {70, 185, 77}));   // frame 7, turned by 0
    EXPECT_TRUE(NearRgb(s.At(215, 65), {70, 185, 77}));

    // A frame width wider than the picture has no cell: nothing is drawn.
    Clear(0, 0, 0);
    renderer->SetAnimFrameSize(5, 100, 16);
    renderer->RenderAnimFrame(5, 3, 0, 0);
    renderer->RenderAnimFrameRotoZoom(5, 3, 0, 0, 30, 2);
    renderer->RenderAnimFrameStretched(5, 3, 0, 0, 50, 50);
    const auto empty = ReadBack();
    for (int y = 0; y < 60; y += 3)
        for (int x = 0; x < 60; x += 3) ASSERT_TRUE(NearRgb(empty.At(x, y), kBlack)) << x << "," << y;
}

TEST_F(SpriteDraw, RotationTurnsAnticlockwiseAndZoomGrowsAboutTheCentre) {
    renderer->RenderSpriteRotoZoom(1, 20, 20, 90, 1);   // red moves to the bottom-left
    renderer->RenderSpriteRotoZoom(1, 100, 100, 0, 2);  // 32 x 32 centred on (108, 108)
    const auto s = ReadBackAndSave();
    ExpectQuadrants(s, 20, 20, kGreen, kYellow, kRed, kBlue);
    EXPECT_TRUE(NearRgb(s.At(93, 93), kRed));
    EXPECT_TRUE(NearRgb(s.At(122, 122), kYellow));
    EXPECT_TRUE(NearRgb(s.At(91, 108), kBlack));
    EXPECT_TRUE(NearRgb(s.At(125, 108), kBlack));
}

TEST_F(SpriteDraw, NegativeSizesMirrorAndTurn) {
    renderer->RenderSpriteStretched(1, 10, 10, 16, 16);
    renderer->RenderSpriteStretched(1, 66, 10, -16, 16);   // mirrored: covers x 50..65
    renderer->RenderSpriteStretched(1, 106, 26, -16, -16); // turned: covers 90..105, 10..25
    renderer->RenderSpriteStretched(1, 130, 10, 32, 16);   // stretched twice as wide
    const auto s = ReadBackAndSave();
    ExpectQuadrants(s, 10, 10, kRed, kGreen, kBlue, kYellow);
    ExpectQuadrants(s, 50, 10, kGreen, kRed, kYellow, kBlue);
    ExpectQuadrants(s, 90, 10, kYellow, kBlue, kGreen, kRed);
    EXPECT_TRUE(NearRgb(s.At(130 + 14, 14), kRed));
    EXPECT_TRUE(NearRgb(s.At(130 + 18, 14), kGreen));
    GLint front = 0;
    glGetIntegerv(GL_FRONT_FACE, &front);
    EXPECT_EQ(front, GL_CCW);
}

TEST_F(SpriteDraw, EmptyAndOutOfTableSlotsDrawNothing) {
    renderer->RenderSprite(200, 10, 10);  // empty
    for (int slot : {-1, kSpriteSlots, 0x7FFFFFFF}) {
        renderer->RenderSprite(slot, 10, 10);
        renderer->RenderSpriteStretched(slot, 10, 10, 20, 20);
        renderer->RenderSpriteRotoZoom(slot, 10, 10, 45, 2);
        renderer->SetAnimFrameSize(slot, 4, 4);
        renderer->RenderAnimFrame(slot, 1, 10, 10);
    }
    const auto s = ReadBack();
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x) ASSERT_TRUE(NearRgb(s.At(x, y), kBlack)) << x << "," << y;
}

}  // namespace
