// Render targets under Xvfb: drawing into an offscreen screen through a
// frame-buffer object and through the copy path, and what a missing entry
// point or an out-of-range number does.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "gl_window.h"
#include "media/desktop/framebuffer_entry_points.h"

namespace {

using fixtures::GlWindowTest;
using fixtures::NearRgb;
using fixtures::Rgb;

const Rgb kGrey{60, 60, 60};

class TargetTest : public GlWindowTest {
protected:
    void SetUp() override {
        GlWindowTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        renderer->drawingAlpha = 1.0f;
        renderer->SetSmoothing(0);
    }
    void TearDown() override {
        if (renderer) LoadFramebufferEntryPoints();  // undo a test's cleared entry points
        GlWindowTest::TearDown();
    }
    // Into the 64 x 64 screen 0 (sprite 9): red top half, a yellow 8 x 8
    // block at its top-left corner, the bottom half left as it was.
    void DrawIntoScreen() {
        ASSERT_EQ(renderer->CreateOffscreenScreen(0, 9, 64, 64), 1);
        Clear(60, 60, 60);
        renderer->BeginOffscreenDrawing(0);
        EXPECT_EQ(renderer->currentTarget, 0);
        renderer->RenderFilledRect(0, 0, 64, 32, 0x0000FF);
        renderer->RenderFilledRect(0, 0, 8, 8, 0x00FFFF);
        renderer->EndOffscreenDrawing();
        EXPECT_EQ(renderer->currentTarget, -1);
    }
    void ExpectSpriteShowsTheDrawing(Rgb untouched) {
        Clear(0, 0, 90);
        renderer->RenderSprite(9, 100, 50);
        const fixtures::Screen screen = ReadBackAndSave("_sprite");
        EXPECT_TRUE(NearRgb(screen.At(103, 53), {255, 255, 0})) << "yellow block at the top-left, upright";
        EXPECT_TRUE(NearRgb(screen.At(140, 60), {255, 0, 0}));
        EXPECT_TRUE(NearRgb(screen.At(140, 100), untouched));
    }
};

TEST_F(TargetTest, FramebufferPathDrawsIntoTheSpriteAndLeavesTheScreen) {
    ASSERT_NE(fbo.glBindFramebufferEXT, nullptr) << "Mesa offers GL_EXT_framebuffer_object";
    DrawIntoScreen();
    EXPECT_EQ(renderer->renderTargets[0].width, 64);
    EXPECT_EQ(renderer->renderTargets[0].height, 64);
    EXPECT_NE(renderer->renderTargets[0].framebuffer, 0u);
    EXPECT_EQ(renderer->renderTargets[0].sprite, 9);
    const fixtures::Screen screen = ReadBack();
    EXPECT_TRUE(NearRgb(screen.At(2, 2), kGrey));
    EXPECT_TRUE(NearRgb(screen.At(40, 20), kGrey));
    EXPECT_EQ(renderer->viewWidth, kWidth) << "the view is the whole window again";
    // The empty picture the screen started with is transparent black.
    ExpectSpriteShowsTheDrawing({0, 0, 90});
}

TEST_F(TargetTest, CopyPathLeavesTheScreenCornerAsItWas) {
    fbo = FramebufferEntryPoints();
    DrawIntoScreen();
    EXPECT_EQ(renderer->renderTargets[0].width, 0) << "no framebuffer without entry points";
    const fixtures::Screen screen = ReadBackAndSave("_screen");
    for (auto [x, y] : {std::pair{2, 2}, {40, 20}, {63, 63}, {10, 50}}) EXPECT_TRUE(NearRgb(screen.At(x, y), kGrey));
    // The part not drawn was key-coloured in the corner, so it is transparent.
    ExpectSpriteShowsTheDrawing({0, 0, 90});
}

// GetPixel and grabs while a screen is current read the screen's picture
// with rows counted from its own top: through the framebuffer from its colour
// attachment, on the copy path from the window corner the drawing lands in.
// A height that is not a power of two leaves texture rows above the picture.
TEST_F(TargetTest, ReadBacksCountRowsFromTheScreensTopOnBothPaths) {
    const FramebufferEntryPoints all = fbo;
    for (bool framebuffer : {true, false}) {
        for (auto [w, h] : {std::pair{64, 64}, {64, 48}, {320, 240}}) {
            SCOPED_TRACE(std::string(framebuffer ? "framebuffer path " : "copy path ") + std::to_string(w) + "x" +
                         std::to_string(h));
            fbo = framebuffer ? all : FramebufferEntryPoints();
            ASSERT_EQ(renderer->CreateOffscreenScreen(0, 9, w, h), 1);
            Clear(60, 60, 60);
            renderer->BeginOffscreenDrawing(0);
            // Red rows 8 to 11, a green bottom row.
            renderer->RenderFilledRect(0, 8, static_cast<float>(w), 4, 0x0000FF);
            renderer->RenderFilledRect(0, static_cast<float>(h - 1), static_cast<float>(w), 1, 0x00FF00);
            EXPECT_EQ(renderer->ReadScreenPixel(15, 8), 0x0000FFu);
            EXPECT_EQ(renderer->ReadScreenPixel(15, 11), 0x0000FFu);
            EXPECT_NE(renderer->ReadScreenPixel(15, 7), 0x0000FFu);
            EXPECT_NE(renderer->ReadScreenPixel(15, 12), 0x0000FFu);
            EXPECT_EQ(renderer->ReadScreenPixel(15, h - 1), 0x00FF00u);
            // Rows 6 to 13 of the screen: red from the sprite's row 2 to 5.
            ASSERT_EQ(renderer->GrabScreenToSprite(20, 0, 6, 16, 8), 1);
            renderer->EndOffscreenDrawing();

            Clear(0, 0, 90);
            renderer->RenderSprite(20, 100, 100);
            const fixtures::Screen screen = ReadBack();
            EXPECT_FALSE(NearRgb(screen.At(105, 101), {255, 0, 0}));
            EXPECT_TRUE(NearRgb(screen.At(105, 102), {255, 0, 0}));
            EXPECT_TRUE(NearRgb(screen.At(105, 105), {255, 0, 0}));
            EXPECT_FALSE(NearRgb(screen.At(105, 106), {255, 0, 0}));
        }
    }
}

TEST_F(TargetTest, BeginningASecondTargetFinishesTheFirst) {
    ASSERT_EQ(renderer->CreateOffscreenScreen(0, 9, 32, 32), 1);
    ASSERT_EQ(renderer->CreateOffscreenScreen(1, 10, 32, 32), 1);
    renderer->BeginOffscreenDrawing(0);
    renderer->RenderFilledRect(0, 0, 32, 32, 0x0000FF);
    renderer->BeginOffscreenDrawing(1);
    EXPECT_EQ(renderer->currentTarget, 1);
    renderer->RenderFilledRect(0, 0, 32, 32, 0x00FF00);
    renderer->BeginOffscreenDrawing(32);  // ignored: 1 stays current
    renderer->BeginOffscreenDrawing(static_cast<uint32_t>(-1));
    EXPECT_EQ(renderer->currentTarget, 1);
    renderer->EndOffscreenDrawing();
    Clear(0, 0, 0);
    renderer->RenderSprite(9, 0, 0);
    renderer->RenderSprite(10, 50, 0);
    const fixtures::Screen screen = ReadBack();
    EXPECT_TRUE(NearRgb(screen.At(16, 16), {255, 0, 0}));
    EXPECT_TRUE(NearRgb(screen.At(66, 16), {0, 255, 0}));
}

TEST_F(TargetTest, OffscreenScreenSizesAndRefusals) {
    ASSERT_EQ(renderer->CreateOffscreenScreen(2, 11, 1, 1), 1);
    EXPECT_EQ(renderer->sprites[11].textureWidth, 2);
    EXPECT_EQ(renderer->sprites[11].imageWidth, 1);
    ASSERT_EQ(renderer->CreateOffscreenScreen(2, 11, 320, 240), 1);
    EXPECT_EQ(renderer->sprites[11].textureWidth, 512);
    EXPECT_EQ(renderer->sprites[11].textureHeight, 256);
    EXPECT_EQ(renderer->renderTargets[2].width, 512);
    const uint32_t texture = renderer->sprites[11].texture;
    // Beyond the GL's texture limit nothing changes (and nothing loops).
    EXPECT_EQ(renderer->CreateOffscreenScreen(2, 11, 2000000000, 8), 0);
    EXPECT_EQ(renderer->CreateOffscreenScreen(32, 11, 8, 8), 0);
    EXPECT_EQ(renderer->CreateOffscreenScreen(-1, 11, 8, 8), 0);
    EXPECT_EQ(renderer->CreateOffscreenScreen(2, kSpriteSlots, 8, 8), 0);
    EXPECT_EQ(renderer->sprites[11].texture, texture);
    EXPECT_EQ(renderer->sprites[11].imageWidth, 320);
}

TEST_F(TargetTest, MissingEntryPointsNarrowTheFeatureWithoutCrashing) {
    ASSERT_EQ(renderer->CreateOffscreenScreen(3, 12, 16, 16), 1);
    RenderTarget& target = renderer->renderTargets[3];
    ASSERT_NE(target.framebuffer, 0u);
    const FramebufferEntryPoints all = fbo;

    // Without the delete entry points the names cannot be released: kept.
    fbo.glDeleteFramebuffersEXT = nullptr;
    DestroyRenderTarget(target);
    EXPECT_NE(target.framebuffer, 0u);
    EXPECT_EQ(target.width, 16);

    // Without the attach entry point drawing takes the copy path.
    fbo = all;
    fbo.glFramebufferTexture2DEXT = nullptr;
    EXPECT_EQ(BindRenderTargetTexture(target, renderer->sprites[12].texture), 0);
    renderer->BeginOffscreenDrawing(3);
    renderer->RenderFilledRect(0, 0, 16, 16, 0x0000FF);
    renderer->EndOffscreenDrawing();

    // Creating needs the generating entry points.
    fbo.glGenFramebuffersEXT = nullptr;
    fbo.glDeleteFramebuffersEXT = all.glDeleteFramebuffersEXT;
    EXPECT_EQ(CreateRenderTarget(target, 16, 16), 0);
    EXPECT_EQ(target.width, 0);
    EXPECT_EQ(target.framebuffer, 0u) << "the old names were released first";

    Clear(0, 0, 0);
    renderer->RenderSprite(12, 0, 0);
    EXPECT_TRUE(NearRgb(ReadBack().At(8, 8), {255, 0, 0})) << "the copy path drew into the sprite";
}

TEST_F(TargetTest, SwappingBuffersEndsOffscreenDrawing) {
    ASSERT_EQ(renderer->CreateOffscreenScreen(0, 9, 16, 16), 1);
    renderer->BeginOffscreenDrawing(0);
    renderer->msPerFrame = 0.0;
    renderer->SwapBuffersAndPace();
    EXPECT_EQ(renderer->currentTarget, -1);
    GLint bound = -1;
    glGetIntegerv(0x8CA6 /* GL_FRAMEBUFFER_BINDING_EXT */, &bound);
    EXPECT_EQ(bound, 0);
}

}  // namespace
