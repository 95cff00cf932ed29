// The software renderer over the simulated display in virtual time: sprites
// and animation cells, rectangles stored, added and blended, lines, the
// background layer, presented frames and the pacing deadlines.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "handheld/display/handheld_video.h"
#include "handheld/renderer/opengl_rainbows.h"
#include "handheld/tests/soft_test_support.h"
#include "platform/device/sim_control.h"

using namespace softtest;

namespace {

namespace sim = device::sim;

constexpr uint16_t kRed = 0xF800, kGreen = 0x07E0, kBlue = 0x001F, kWhite565 = 0xFFFF;

class SoftwareRenderer : public ::testing::Test {
protected:
    void SetUp() override {
        StartDisplay();
        renderer = std::make_unique<OpenGLRainbows>();
        renderer->CreateGameWindow(0, 320, 240, 0, 60, 0);
        FillBack(0);
    }
    void TearDown() override {
        renderer.reset();
        EXPECT_EQ(BlitterFaults(), std::vector<std::string>());
    }

    // A 4 x 2 strip of eight colours; with 2 x 1 cells frame n is the pair
    // (2n, 2n + 1) in reading order. Pixel 5 is the sprite key.
    static std::vector<uint16_t> StripPixels() {
        return {0xF800, 0x07E0, 0x001F, 0xFFE0, 0x07FF, 0xF810, 0x8410, 0x4208};
    }
    void LoadStrip(int32_t slot) {
        const std::vector<uint32_t> rgb = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00,
                                           0x00FFFF, 0xFF0080, 0x808080, 0x404040};
        WriteBytes(dir.Path("strip.bmp"), MinimalBmp(4, 2, rgb));
        ASSERT_EQ(renderer->LoadSpriteFile(slot, dir.Path("strip.bmp").c_str(), 0x8000FF, 0), 1);
        renderer->SetAnimFrameSize(slot, 2, 1);
    }
    // A whole-screen background: colour by position, so a shift would show.
    std::string Background() {
        std::vector<uint32_t> rgb;
        for (int y = 0; y < 240; ++y)
            for (int x = 0; x < 320; ++x) rgb.push_back(static_cast<uint32_t>((x & 0xF8) << 16 | (y & 0xF8) << 8 | 0x40));
        WriteBytes(dir.Path("back.bmp"), MinimalBmp(320, 240, rgb));
        return dir.Path("back.bmp");
    }
    static uint16_t BackgroundAt(int x, int y) {
        return static_cast<uint16_t>((x & 0xF8) << 8 | (y & 0xF8) << 3 | (0x40 >> 3));
    }

    std::unique_ptr<OpenGLRainbows> renderer;
    ScratchFolder dir;
};

TEST_F(SoftwareRenderer, SpritesAndCellsDrawAtClipRelativePlacesWithTheKeyClear) {
    LoadStrip(3);
    const std::vector<uint16_t> strip = StripPixels();
    FillBack(0x1111);
    renderer->Setup2DView(10, 20, 100, 100);
    renderer->RenderSprite(3, 5.7f, 5.2f);  // display (15, 25), truncated
    EXPECT_EQ(BackRect(15, 25, 4, 2),
              (std::vector<uint16_t>{strip[0], strip[1], strip[2], strip[3], strip[4], 0x1111, strip[6], strip[7]}));

    struct Case {
        int32_t frame;
        std::vector<uint16_t> drawn;  // the two pixels at (50, 50) and (51, 50)
    };
    const Case cases[] = {
        {0, {strip[0], strip[1]}},
        {1, {strip[2], strip[3]}},
        {2, {strip[4], 0x1111}},
        {3, {strip[6], strip[7]}},
        {-1, {0x1111, 0x1111}},  // negative frames have no cell
        {-6, {0x1111, 0x1111}},
    };
    renderer->Setup2DView(0, 0, 0, 0);
    for (const Case& c : cases) {
        FillBack(0x1111);
        renderer->RenderAnimFrame(3, c.frame, 50, 50);
        EXPECT_EQ(BackRect(50, 50, 2, 1), c.drawn) << "frame " << c.frame;
    }
}

TEST_F(SoftwareRenderer, NegativeFramesDrawAndCollideNothing) {
    LoadStrip(3);
    const std::vector<uint16_t> untouched(320 * 240, 0x1111);
    for (int32_t frame : {-1, -2, -100}) {
        FillBack(0x1111);
        renderer->RenderAnimFrame(3, frame, 40, 40);
        renderer->RenderAnimFrameStretched(3, frame, 40, 40, 20, 10);
        renderer->RenderAnimFrameRotoZoom(3, frame, 40, 40, 30, 2);
        EXPECT_EQ(BackRect(0, 0, 320, 240), untouched) << "frame " << frame;
        EXPECT_EQ(renderer->TestAnimCollision(3, frame, 40, 40, 3, 0, 40, 40), 0) << "frame " << frame;
    }
    // The same cells at frame 0 do overlap and draw.
    EXPECT_EQ(renderer->TestAnimCollision(3, 0, 40, 40, 3, 0, 40, 40), 1);
    renderer->RenderAnimFrameStretched(3, 0, 40, 40, 20, 10);
    EXPECT_NE(BackRect(0, 0, 320, 240), untouched);
}

TEST_F(SoftwareRenderer, RectanglesStoreAddOrBlendByTheAlphaMode) {
    struct Case {
        float alpha;
        uint16_t over;  // red drawn over blue
    };
    const Case cases[] = {
        {0.0f, kRed},
        // Added: the blue stays whole, half the red comes on top.
        {0.5f, static_cast<uint16_t>(15 << 11 | 31)},
        // Blended: half of each.
        {-0.5f, static_cast<uint16_t>(15 << 11 | 15)},
        // Levels beyond 1 add as 1 does (255 / 256 of the colour).
        {1.0f, static_cast<uint16_t>(30 << 11 | 31)},
        {7.0f, static_cast<uint16_t>(30 << 11 | 31)},
    };
    for (const Case& c : cases) {
        renderer->ApplyAlphaMode(0.0f);
        renderer->RenderFilledRect(0, 0, 320, 240, 0xFF0000);  // 0xBBGGRR: blue
        renderer->ApplyAlphaMode(c.alpha);
        renderer->RenderFilledRect(20, 30, 4, 3, 0x0000FF);  // red
        EXPECT_EQ(BackRect(20, 30, 4, 3), std::vector<uint16_t>(12, c.over)) << "alpha " << c.alpha;
        EXPECT_EQ(BackPixel(24, 30), kBlue);
        EXPECT_EQ(BackPixel(19, 32), kBlue);
    }
    // A negative size counts back from the corner: x 50 and width -10 fill 41..50.
    renderer->ApplyAlphaMode(0.0f);
    FillBack(0);
    renderer->RenderFilledRect(50, 10, -10, -3, 0x00FF00);
    EXPECT_EQ(BackRect(41, 8, 10, 3), std::vector<uint16_t>(30, kGreen));
    EXPECT_EQ(BackPixel(40, 9), 0);
    EXPECT_EQ(BackPixel(51, 9), 0);
    EXPECT_EQ(BackPixel(45, 11), 0);
}

TEST_F(SoftwareRenderer, EveryPresentedFrameReturnsToPlainStores) {
    renderer->ApplyAlphaMode(0.5f);
    renderer->SwapBuffersAndPace();
    FillBack(kBlue);
    renderer->RenderFilledRect(0, 0, 2, 2, 0x0000FF);
    EXPECT_EQ(BackPixel(0, 0), kRed);
}

TEST_F(SoftwareRenderer, LinesRunFromEndToEnd) {
    renderer->RenderLine(10, 10, 20, 15, 0xFFFFFF);
    renderer->RenderLine(100.9f, 50, 100.2f, 40, 0xFFFFFF);  // truncated: a vertical line
    EXPECT_EQ(BackPixel(10, 10), kWhite565);
    EXPECT_EQ(BackPixel(20, 15), kWhite565);
    EXPECT_EQ(BackRect(100, 40, 1, 11), std::vector<uint16_t>(11, kWhite565));
    int white = 0;
    for (uint16_t p : BackRect(0, 0, 320, 240)) white += p == kWhite565;
    EXPECT_EQ(white, 11 + 11);  // one pixel per step along the longer axis
}

TEST_F(SoftwareRenderer, TheBackgroundLayerStartsEveryFrameAndBlackWithoutIt) {
    ASSERT_EQ(renderer->LoadPictureLayer(0, Background().c_str()), 1);
    FillBack(kRed);
    renderer->SwapBuffersAndPace();
    for (int y : {0, 117, 239})
        for (int x : {0, 160, 319}) EXPECT_EQ(BackPixel(x, y), BackgroundAt(x, y)) << x << "," << y;

    // Drawn through the clip origin like a sprite.
    FillBack(0);
    renderer->Setup2DView(8, 16, 0, 0);
    renderer->RenderPictureLayer(0);
    EXPECT_EQ(BackPixel(8, 16), BackgroundAt(0, 0));
    EXPECT_EQ(BackPixel(7, 16), 0);

    renderer->FreePictureLayer(0);
    FillBack(kRed);
    renderer->SwapBuffersAndPace();
    EXPECT_EQ(BackRect(0, 0, 320, 240), std::vector<uint16_t>(320 * 240, 0));
}

TEST_F(SoftwareRenderer, ThreePresentedFramesShowWhatEachDrewOverTheBackground) {
    ASSERT_EQ(renderer->LoadPictureLayer(0, Background().c_str()), 1);
    LoadStrip(3);
    renderer->SwapBuffersAndPace();
    const int first = sim::FrameCount();

    renderer->RenderFilledRect(0, 0, 10, 10, 0x00FF00);
    renderer->SwapBuffersAndPace();
    renderer->RenderSprite(3, 100, 100);
    renderer->SwapBuffersAndPace();
    renderer->RenderLine(200, 5, 200, 20, 0xFFFFFF);
    renderer->SwapBuffersAndPace();
    ASSERT_EQ(sim::FrameCount(), first + 3);

    std::vector<std::vector<uint16_t>> expected(3);
    for (std::vector<uint16_t>& frame : expected)
        for (int y = 0; y < 240; ++y)
            for (int x = 0; x < 320; ++x) frame.push_back(BackgroundAt(x, y));
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x) expected[0][y * 320 + x] = kGreen;
    const std::vector<uint16_t> strip = StripPixels();
    for (int i = 0; i < 8; ++i)
        if (i != 5) expected[1][(100 + i / 4) * 320 + 100 + i % 4] = strip[i];
    for (int y = 5; y <= 20; ++y) expected[2][y * 320 + 200] = kWhite565;
    for (int n = 0; n < 3; ++n) EXPECT_EQ(sim::Frame(first + n), expected[n]) << "frame " << n;
}

TEST_F(SoftwareRenderer, FrameRatesGiveTheirFrameTimes) {
    struct Case {
        int32_t fps;
        double ms;
    };
    const Case cases[] = {{60, 1000.0 / 60}, {25, 40.0}, {1, 1000.0}, {0, 2.0}, {-5, 2.0}};
    for (const Case& c : cases) {
        renderer->SetFrameRate(c.fps);
        EXPECT_EQ(renderer->msPerFrame, c.ms) << c.fps;
    }
}

TEST_F(SoftwareRenderer, PacingWaitsForEachDeadlineAndSkipsMissedFrames) {
    // 40 ms frames: longer than the wait for the display's vertical blank.
    renderer->SetFrameRate(25);
    const double frame = 40.0;
    // The clock counts from the epoch: no start stamp was taken.
    EXPECT_NEAR(renderer->NowMs(), sim::NowMicroseconds() / 1000.0, 0.1);
    renderer->SwapBuffersAndPace();

    double deadline = renderer->nextFrameTime;
    for (int n = 0; n < 3; ++n) {
        const double before = renderer->NowMs();
        const double waited = renderer->SwapBuffersAndPace();
        const double after = renderer->NowMs();
        // The wait ends on the first reading past the deadline.
        EXPECT_GT(after, deadline);
        EXPECT_LT(after, deadline + 0.1);
        // The answer is the pacing wait (after the flip) plus one.
        EXPECT_GE(waited, 1.0);
        EXPECT_LE(waited, after - before + 1.0);
        deadline += frame;
        EXPECT_EQ(renderer->nextFrameTime, deadline) << "frame " << n;
    }

    // A frame that takes three and a half frame times (the deadline in sight
    // is then two and a half behind) skips the missed deadlines: the next one
    // is the first whole step past now.
    sim::AdvanceClock(static_cast<int64_t>(3.5 * frame * 1000));
    const double waited = renderer->SwapBuffersAndPace();
    EXPECT_LT(waited, 1.1);
    for (int n = 0; n < 3; ++n) deadline += frame;
    EXPECT_EQ(renderer->nextFrameTime, deadline);
    EXPECT_GT(deadline, renderer->NowMs());
    EXPECT_LT(deadline - frame, renderer->NowMs());
}

}  // namespace
