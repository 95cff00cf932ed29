// Software pictures drawn into the back buffer: clipped copies by the
// blitter and by the CPU, stretching, rotation and grabbing, as exact pixels.
#include <gtest/gtest.h>

#include "handheld/renderer/soft_surface.h"
#include "handheld/tests/soft_test_support.h"
#include "handheld/display/handheld_video.h"
#include "media/rgba_image.h"

using namespace softtest;

namespace {

class SoftSurfaceDraw : public ::testing::Test {
protected:
    void SetUp() override { StartDisplay(); }
    void TearDown() override { EXPECT_EQ(BlitterFaults(), std::vector<std::string>()); }

    // A surface whose pixel (x, y) holds 0x100 * y + x + 1 (never 0, never a key).
    void Numbered(SoftSurface& s, int32_t width, int32_t height) {
        RgbaImage image;
        MakeImageOf(image, width, height,
                    [](int32_t x, int32_t y) { return static_cast<uint16_t>(0x100 * y + x + 1); });
        s.UploadImageTexture(image, -1, nullptr);
    }
};

}  // namespace

TEST_F(SoftSurfaceDraw, ClippedCopiesPlaceAndCutTheSource) {
    SoftSurface s;
    Numbered(s, 20, 3);
    struct Case {
        int32_t dx, dy, sx0, sy0, sx1, sy1;
        int32_t screenX, screenY;  // where source (firstX, firstY) must land
        uint16_t firstPixel;
        int32_t columns, rows;     // drawn size
    };
    const Case cases[] = {
        {5, 7, 0, 0, 20, 3, 5, 7, 0x001, 20, 3},
        {-10, 0, 0, 0, 20, 3, 0, 0, 0x00B, 10, 3},       // source column 10 at x 0
        {4, 4, 2, 1, 40, 10, 4, 4, 0x103, 18, 2},        // source wider and taller than the picture
        {310, 238, 0, 0, 20, 3, 310, 238, 0x001, 10, 2}, // cut at the right and bottom clip edges
        {3, -2, 0, 0, 20, 3, 3, 0, 0x201, 20, 1},
        {0, 0, -40, 0, -20, 3, 0, 0, 0, 0, 0},           // a cell before the picture draws nothing
        {0, 0, 0, -6, 20, -3, 0, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        FillBack(0);
        s.DrawSurfaceClipped(c.dx, c.dy, c.sx0, c.sy0, c.sx1, c.sy1);
        int32_t drawn = 0;
        for (int32_t i = 0; i < 320 * 240; ++i) drawn += handheldVideo.backBuffer[i] != 0;
        EXPECT_EQ(drawn, c.columns * c.rows) << c.dx << "," << c.dy;
        if (c.columns > 0) {
            EXPECT_EQ(BackPixel(c.screenX, c.screenY), c.firstPixel) << c.dx << "," << c.dy;
        }
    }
}

TEST_F(SoftSurfaceDraw, ClipOriginMovesEveryDrawing) {
    SoftSurface s;
    Numbered(s, 4, 2);
    SetClip(100, 50, 10, 10);
    s.DrawSurfaceClipped(-1, 8, 0, 0, 4, 2);
    EXPECT_EQ(BackRect(99, 58, 5, 2), (std::vector<uint16_t>{0, 0x002, 0x003, 0x004, 0, 0, 0x102, 0x103, 0x104, 0}));
    FillBack(0);
    s.DrawSurfaceStretched(8, -1, 12, 1);
    EXPECT_EQ(BackRect(107, 49, 4, 2), (std::vector<uint16_t>{0, 0, 0, 0, 0, 0x101, 0x102, 0}));
}

TEST_F(SoftSurfaceDraw, KeyColouredOpaquePixelDependsOnTheBlend) {
    // Row 0 is opaque and holds a pixel of the key's colour; row 1 has a
    // transparent pixel, so the surface is keyed.
    RgbaImage image;
    MakeImage(image, 2, 2, {{255, 0, 128, 255}, kWhite, kClear, kWhite});
    SoftSurface s;
    s.UploadImageTexture(image, 0x8000FF, nullptr);
    ASSERT_EQ(s.keyed, 1);
    ASSERT_EQ(s.rowFlags[0], 0);
    // The blitter's keyed copy compares every pixel and skips it.
    s.DrawSurfaceClipped(0, 0, 0, 0, 2, 2);
    EXPECT_EQ(BackRect(0, 0, 2, 2), (std::vector<uint16_t>{0, 0xFFFF, 0, 0xFFFF}));
    // The CPU copy compares only flagged rows, so it draws it.
    FillBack(0);
    SetBlendAlpha(handheldVideo, 255);
    s.DrawSurfaceClipped(0, 0, 0, 0, 2, 2);
    EXPECT_EQ(BackRect(0, 0, 2, 2), (std::vector<uint16_t>{0xF00F, 0xF7DE, 0, 0xF7DE}));
}

TEST_F(SoftSurfaceDraw, StretchScalesByWholeSteps) {
    SoftSurface s;
    Numbered(s, 2, 2);
    s.DrawSurfaceStretched(10, 10, 14, 13);
    EXPECT_EQ(BackRect(10, 10, 4, 3), (std::vector<uint16_t>{1, 1, 2, 2, 1, 1, 2, 2, 0x101, 0x101, 0x102, 0x102}));
    const std::vector<uint16_t> straight = BackRect(0, 0, 320, 240);
    FillBack(0);
    s.DrawSurfaceStretched(14, 13, 10, 10);  // reversed corners: the same, unmirrored
    EXPECT_EQ(BackRect(0, 0, 320, 240), straight);
    FillBack(0);
    s.DrawSurfaceStretched(10, 10, 10, 20);
    s.DrawSurfaceStretched(10, 10, 20, 10);
    EXPECT_EQ(BackRect(0, 0, 320, 240), std::vector<uint16_t>(320 * 240, 0));
    // Cut at the clip edges without moving the picture.
    s.DrawSurfaceStretched(-2, 238, 2, 242);
    EXPECT_EQ(BackRect(0, 238, 3, 2), (std::vector<uint16_t>{2, 2, 0, 2, 2, 0}));
}

TEST_F(SoftSurfaceDraw, BlendedStretchLeavesWhiteOutOfAnOpaquePicture) {
    RgbaImage image;
    MakeImage(image, 2, 1, {kWhite, {255, 0, 0, 255}});
    SoftSurface s;
    s.UploadImageTexture(image, -1, nullptr);
    ASSERT_EQ(s.key, 0xFFFF);
    SetBlendAlpha(handheldVideo, -255);
    s.DrawSurfaceStretched(0, 0, 2, 1);
    EXPECT_EQ(BackRect(0, 0, 2, 1), (std::vector<uint16_t>{0, 0xF000}));
    s.DrawSurfaceClipped(0, 1, 0, 0, 2, 1);
    EXPECT_EQ(BackRect(0, 1, 2, 1), (std::vector<uint16_t>{0xF7DE, 0xF000}));
    SetBlendAlpha(handheldVideo, 0);
    s.DrawSurfaceStretched(0, 2, 2, 3);
    EXPECT_EQ(BackRect(0, 2, 2, 1), (std::vector<uint16_t>{0xFFFF, 0xF800}));
}

TEST_F(SoftSurfaceDraw, BackgroundCopyIgnoresClipKeyAndBlend) {
    RgbaImage image;
    MakeImageOf(image, 330, 250, [](int32_t x, int32_t y) { return static_cast<uint16_t>(x + y * 3 + 1); });
    SoftSurface s;
    s.UploadImageTexture(image, -1, nullptr);
    SetClip(50, 50, 10, 10);
    s.BlitSurfaceAtOrigin();
    EXPECT_EQ(BackPixel(0, 0), 1);
    EXPECT_EQ(BackPixel(319, 239), 319 + 239 * 3 + 1);
}

TEST_F(SoftSurfaceDraw, RotationAtZeroPlacesThePictureInTheSquare) {
    SoftSurface s;
    Numbered(s, 100, 50);
    SoftSurface turned;
    s.RotateSurface(0.0f, turned);
    ASSERT_EQ(turned.width, 142);
    ASSERT_EQ(turned.height, 142);
    EXPECT_EQ(turned.key, s.key);
    EXPECT_EQ(turned.keyed, 1);
    for (int32_t i = 0; i < 142; ++i) {
        EXPECT_EQ(turned.rowFlags[i], 1) << i;
        for (int32_t j = 0; j < 142; ++j) {
            const bool inside = j >= 21 && j <= 120 && i >= 46 && i <= 95;
            const uint16_t expected = inside ? static_cast<uint16_t>(0x100 * (i - 46) + (j - 21) + 1) : s.key;
            ASSERT_EQ(turned.pixels[i * 142 + j], expected) << i << "," << j;
        }
    }
}

TEST_F(SoftSurfaceDraw, RotationReducesAnglesAndTurnsCounterClockwise) {
    SoftSurface s;
    Numbered(s, 12, 12);
    SoftSurface ten, above, below;
    s.RotateSurface(10.0f, ten);
    s.RotateSurface(370.0f, above);
    s.RotateSurface(-350.0f, below);
    EXPECT_EQ(SurfacePixels(above), SurfacePixels(ten));
    EXPECT_EQ(SurfacePixels(below), SurfacePixels(ten));
    // A quarter turn brings the right-hand middle pixel to the top.
    SoftSurface quarter;
    s.RotateSurface(90.0f, quarter);
    const uint16_t eastMiddle = 0x100 * 6 + 11 + 1;
    int32_t foundRow = -1, foundColumn = -1;
    for (int32_t i = 0; i < quarter.height; ++i)
        for (int32_t j = 0; j < quarter.width; ++j)
            if (quarter.pixels[i * quarter.width + j] == eastMiddle) foundRow = i, foundColumn = j;
    const int32_t centre = quarter.width / 2;
    EXPECT_LT(foundRow, centre - 3);
    EXPECT_NEAR(foundColumn, centre, 1);
    // A picture without a key loses its white pixels in the turned copy.
    RgbaImage image;
    MakeImage(image, 2, 1, {kWhite, {255, 0, 0, 255}});
    SoftSurface opaque;
    opaque.UploadImageTexture(image, -1, nullptr);
    SoftSurface copy;
    opaque.RotateSurface(0.0f, copy);
    EXPECT_EQ(copy.key, 0xFFFF);
    EXPECT_EQ(copy.keyed, 1);
}

TEST_F(SoftSurfaceDraw, GrabPastBothClipEdgesKeepsItsSizeAndFillsWithTheKey) {
    for (int32_t y = 0; y < 240; ++y)
        for (int32_t x = 0; x < 320; ++x) BackPixel(x, y) = static_cast<uint16_t>(x + 1);
    SetClip(10, 10, 20, 20);
    SoftSurface g;
    g.GrabScreenRect(-5, 2, 30, 4, 0x0000FF);
    ASSERT_EQ(g.width, 35);
    ASSERT_EQ(g.height, 2);
    EXPECT_EQ(g.keyed, 1);
    EXPECT_EQ(g.key, 0xF800);
    for (int32_t r = 0; r < 2; ++r) {
        EXPECT_EQ(g.rowFlags[r], 1);
        for (int32_t c = 0; c < 35; ++c) {
            const bool visible = c >= 5 && c < 25;
            EXPECT_EQ(g.pixels[r * 35 + c], visible ? 10 + (c - 5) + 1 : 0xF800) << c;
        }
    }
    // A whole grab has no key unless a grabbed pixel has the key's colour.
    SoftSurface whole;
    whole.GrabScreenRect(4, 4, 0, 0, 0x0000FF);
    EXPECT_EQ(whole.keyed, 0);
    EXPECT_EQ(whole.key, 0xFFFF);
    EXPECT_EQ(SurfacePixels(whole)[0], 15);  // from (x1, y1) = (4, 4)
    SoftSurface withKey;
    withKey.GrabScreenRect(0, 0, 2, 1, Rgb565ToColor(12));
    EXPECT_EQ(withKey.keyed, 1);
    EXPECT_EQ(withKey.rowFlags[0], 1);
    // Wholly outside: the size stays, there are no pixels, drawing does nothing.
    SoftSurface missed;
    missed.GrabScreenRect(20, 0, 25, 5, 0);
    EXPECT_EQ(missed.width, 5);
    EXPECT_EQ(missed.pixels, nullptr);
    missed.DrawSurfaceClipped(0, 0, 0, 0, 5, 5);
    missed.DrawSurfaceStretched(0, 0, 5, 5);
    EXPECT_EQ(PeekBackBufferPixel(0, 0), 11);
    EXPECT_EQ(PeekBackBufferPixel(-11, 0), 0);
    EXPECT_EQ(PeekBackBufferPixel(300, 0), 311);  // only the display bounds apply
}

TEST_F(SoftSurfaceDraw, WholeScreenGrabCopiesTheBackBuffer) {
    BackPixel(319, 239) = 0x1234;
    SoftSurface g;
    g.key = 0x00FF;
    g.GrabWholeScreen();
    ASSERT_EQ(g.width, 320);
    ASSERT_EQ(g.height, 240);
    EXPECT_EQ(g.keyed, 0);
    EXPECT_EQ(g.key, 0x00FF);
    EXPECT_EQ(g.pixels[320 * 240 - 1], 0x1234);
}
