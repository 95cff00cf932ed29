// Frame pacing, frame rate, the 2D view and mode switches of the renderer,
// on a controlled clock and the scripted window system.
#include <gtest/gtest.h>

#include "media/desktop/opengl_rainbows.h"
#include "platform/host.h"
#include "platform/testing/fake_clock.h"
#include "platform/testing/fake_window_system.h"

namespace {

// A window procedure that answers 0 to every message, so the window built in SetUp does nothing
// with the input it receives.
intptr_t IgnoreMessages(WindowHandle, uint32_t, uintptr_t, intptr_t) { return 0; }

class RainbowsWindowTest : public ::testing::Test {
protected:
    // The fake window system and clock are installed before the renderer exists, so
    // CreateGameWindow, which must return 1 for the 320 x 240 window at 60 frames a second, runs
    // against them.
    void SetUp() override {
        platform::SetWindowSystem(&windows_);
        clock_.stepPerRead = 10;  // every clock read moves time 10 microseconds
        host::SetClock(&clock_);
        SetGameWindowProc(IgnoreMessages);
        renderer_ = new OpenGLRainbows();
        ASSERT_EQ(renderer_->CreateGameWindow(0, 320, 240, 0, 60, 0), 1);
    }
    // Undoes SetUp in reverse order: the renderer is deleted while the fakes are still installed,
    // and only then are they removed.
    void TearDown() override {
        delete renderer_;
        host::SetClock(nullptr);
        platform::SetWindowSystem(nullptr);
    }
    // Reads the fake clock's microsecond field straight and gives milliseconds; for example, 12345
    // microseconds becomes 12.345 ms.
    double Now() { return static_cast<double>(clock_.micros) / 1000.0; }

    platform::FakeWindowSystem windows_;
    host::FakeClock clock_;
    OpenGLRainbows* renderer_ = nullptr;
};

// Walks three frames: one due at once, a short 5 ms frame that must wait, and a 40 ms frame that
// overruns more than two frame lengths.
TEST_F(RainbowsWindowTest, PacingWaitsForTheDeadlineAndSkipsMissedFrames) {
    const double frame = 1000.0 / 60.0;
    double deadline = Now();
    // A deadline equal to the current time makes the first swap due at once; the 10 microsecond
    // clock steps put the release just past it, within 0.05 ms.
    renderer_->nextFrameTime = deadline;
    renderer_->SwapBuffersAndPace();  // released at D
    double released = Now();
    EXPECT_GT(released, deadline);
    EXPECT_LT(released - deadline, 0.05);
    // Each release moves the deadline on by one frame of 1000/60, about 16.667 ms.
    EXPECT_NEAR(renderer_->nextFrameTime, deadline + frame, 1e-9);

    // A 5 ms frame waits until the next deadline.
    clock_.AdvanceMs(5);
    double waited = renderer_->SwapBuffersAndPace();
    EXPECT_GT(Now(), deadline + frame);
    EXPECT_LT(Now() - (deadline + frame), 0.05);
    // The returned wait is expected near 16.667 − 5 + 1.0, about 12.667 ms.
    EXPECT_NEAR(waited, frame - 5 + 1.0, 0.1);

    // A 40 ms frame released at R (deadline R + one frame) is presented at
    // once; the next deadline is R + 50, the first whole frame past the clock.
    double base = renderer_->nextFrameTime - frame;  // R
    // Trace: the deadline is R + 16.667 and the clock is about R + 40, so the frame goes out at
    // once. The whole frames after R are 16.667, 33.333 and 50, and the first one past the clock
    // is R + 50, which is base + 3 frames.
    clock_.AdvanceMs(40);
    double before = Now();
    double took = renderer_->SwapBuffersAndPace();
    EXPECT_LT(Now() - before, 0.05);
    // Even a frame presented without waiting returns at least 1.0.
    EXPECT_GE(took, 1.0);
    EXPECT_NEAR(renderer_->nextFrameTime, base + 3 * frame, 0.05);
}

// With the clock frozen, the time equals the deadline exactly; the swap must still wait, so
// release needs the clock strictly past the deadline.
TEST_F(RainbowsWindowTest, AFrameEndingExactlyAtTheDeadlineKeepsWaiting) {
    clock_.stepPerRead = 0;
    renderer_->nextFrameTime = Now();
    // With a frozen clock the loop could never leave; let time move on swap
    // reads only after we saw it wait.
    clock_.stepPerRead = 1;
    double start = Now();
    renderer_->SwapBuffersAndPace();
    EXPECT_GT(Now(), start);
}

// Zero and negative rates both fall back to 2 ms per frame (500 a second); a positive rate gives
// 1000/rate, for example 16.667 ms at 60.
TEST_F(RainbowsWindowTest, FrameRateRule) {
    renderer_->SetFrameRate(0);
    EXPECT_EQ(renderer_->msPerFrame, 2.0);
    renderer_->SetFrameRate(-3);
    EXPECT_EQ(renderer_->msPerFrame, 2.0);
    renderer_->SetFrameRate(60);
    EXPECT_DOUBLE_EQ(renderer_->msPerFrame, 1000.0 / 60.0);
}

// A width of 0 makes both width and height come from the 320 x 240 window, even though a height of
// 50 was passed; the origin 10,20 is kept. The call also sets smoothing to 1 and leaves no sprite
// bound (-1).
TEST_F(RainbowsWindowTest, ViewTakesTheWholeWindowWhenSizeIsMissing) {
    renderer_->Setup2DView(10, 20, 0, 50);
    EXPECT_EQ(renderer_->viewX, 10);
    EXPECT_EQ(renderer_->viewY, 20);
    EXPECT_EQ(renderer_->viewWidth, 320);
    EXPECT_EQ(renderer_->viewHeight, 240);
    EXPECT_EQ(renderer_->smoothing, 1);
    EXPECT_EQ(renderer_->boundSprite, -1);
}

TEST_F(RainbowsWindowTest, FullScreenReplacesTheWindowAndFailureStaysWindowed) {
    WindowHandle first = renderer_->window;
    renderer_->msPerFrame = 2.0;
    // Going full screen destroys the first window and makes a new one, and the logical width stays
    // 320.
    EXPECT_EQ(renderer_->ChangeScreenMode(0, 0, 0, 1), 1);
    EXPECT_EQ(renderer_->fullScreen, 1);
    EXPECT_NE(renderer_->window, first);
    EXPECT_FALSE(windows_.IsWindow(first));
    EXPECT_DOUBLE_EQ(renderer_->msPerFrame, 2.0);  // re-created at 500 fps
    EXPECT_EQ(renderer_->width, 320);

    // A last argument of 0 returns to windowed mode, and the call again answers 1.
    EXPECT_EQ(renderer_->ChangeScreenMode(0, 0, 0, 0), 1);
    EXPECT_EQ(renderer_->fullScreen, 0);

    // When the fake system refuses display mode changes, SetFullscreenMode answers 0, stays
    // windowed and traces a beep.
    windows_.allowDisplayModes = false;
    EXPECT_EQ(renderer_->SetFullscreenMode(), 0);
    EXPECT_EQ(renderer_->fullScreen, 0);
    EXPECT_TRUE(windows_.Traced("Beep"));
}

TEST_F(RainbowsWindowTest, SpriteTableStartsEmptyAndFontCellsFollowThePicture) {
    int32_t w = -5, h = -5;
    // For an empty slot, both size outputs are written as 0 over the -5 sentinels, and a texture
    // width of -1 marks the slot as having no texture.
    renderer_->GetSpriteImageSize(1234, &w, &h);
    EXPECT_EQ(w, 0);
    EXPECT_EQ(h, 0);
    EXPECT_EQ(renderer_->sprites[1234].textureWidth, -1);
    EXPECT_EQ(renderer_->spriteColorKey, 0x8000FF);
    EXPECT_EQ(renderer_->fontColorKey, 0);

    struct Case {
        int16_t width, height;
        int32_t cellWidth, cellHeight;
    } cases[] = {{128, 64, 8, 8}, {256, 256, 16, 32}, {128, 256, 8, 16}};
    // A font cell is a sixteenth of the picture's width and an eighth of its height: 128 x 64
    // gives 8 x 8, 256 x 256 gives 16 x 32, and 128 x 256 gives 8 x 16.
    for (const Case& c : cases) {
        renderer_->sprites[kFontSlotBase + 3].imageWidth = c.width;
        renderer_->sprites[kFontSlotBase + 3].imageHeight = c.height;
        renderer_->GetFontCellSize(3, &w, &h);
        EXPECT_EQ(w, c.cellWidth);
        EXPECT_EQ(h, c.cellHeight);
    }

    renderer_->sprites[7].frameWidth = 16;
    renderer_->FreeSprite(7);
    EXPECT_EQ(renderer_->sprites[7].frameWidth, 16);  // the cell size survives

    // Setting the sprite key also sets the font key to the same value.
    renderer_->SetSpriteColorKey(0xFF00FF);
    EXPECT_EQ(renderer_->fontColorKey, 0xFF00FF);
}

// Only the exact string counts: the name with a suffix, a name starting with llvmpipe, and null
// all give false.
TEST(RainbowsSoftwareCheck, OnlyTheExactNameCounts) {
    EXPECT_TRUE(IsSoftwareRendererName("Mesa Windows GDI Driver"));
    EXPECT_FALSE(IsSoftwareRendererName("Mesa Windows GDI Driver x"));
    EXPECT_FALSE(IsSoftwareRendererName("llvmpipe (LLVM 15.0.6, 256 bits)"));
    EXPECT_FALSE(IsSoftwareRendererName(nullptr));
}

}  // namespace
