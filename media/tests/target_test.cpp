// Render targets under Xvfb: drawing into an offscreen screen through a
// frame-buffer object and through the copy path, and what a missing entry
// point or an out-of-range number does.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "gl_window.h"
#include "media/bmp_reader.h"
#include "media/desktop/framebuffer_entry_points.h"
#include "media/rgba_image.h"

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

// While a 64 x 48 screen is current, on both paths: the window's read-backs
// take the window, a view set inside the screen lands where the copy path puts
// it (counted from the picture's top), and each grab uses the alpha bits of
// the surface it reads.
class ScreenCurrentTest : public TargetTest {
protected:
    static constexpr int32_t kScreenWidth = 64;
    static constexpr int32_t kScreenHeight = 48;

    void SetUp() override {
        TargetTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        all_ = fbo;
    }
    void UsePath(bool framebuffer) {
        fbo = all_;
        DestroyRenderTarget(renderer->renderTargets[0]);
        if (!framebuffer) fbo = FramebufferEntryPoints();
        ASSERT_EQ(renderer->CreateOffscreenScreen(0, 9, kScreenWidth, kScreenHeight), 1);
        ASSERT_EQ(UsesFramebuffer(renderer->renderTargets[0]), framebuffer);
    }
    // The window: grey with a blue block at (200..239, 150..179); then the
    // screen is current with a red picture.
    void WindowThenRedScreen() {
        Clear(60, 60, 60);
        renderer->RenderFilledRect(200, 150, 40, 30, 0xFF0000);
        renderer->BeginOffscreenDrawing(0);
        renderer->RenderFilledRect(0, 0, kScreenWidth, kScreenHeight, 0x0000FF);
    }
    // Drawing goes on into the screen: a green block at its top-left.
    void ExpectTheScreenStillCurrent() {
        EXPECT_EQ(renderer->currentTarget, 0);
        renderer->RenderFilledRect(0, 0, 8, 8, 0x00FF00);
        renderer->EndOffscreenDrawing();
        Clear(0, 0, 90);
        renderer->RenderSprite(9, 100, 100);
        const fixtures::Screen screen = ReadBack();
        EXPECT_TRUE(NearRgb(screen.At(103, 103), {0, 255, 0}));
        EXPECT_TRUE(NearRgb(screen.At(130, 120), {255, 0, 0}));
    }
    static std::string PathName(bool framebuffer) { return framebuffer ? "framebuffer path" : "copy path"; }

    FramebufferEntryPoints all_;
};

TEST_F(ScreenCurrentTest, SavingTheScreenSavesTheWindow) {
    for (bool framebuffer : {true, false}) {
        SCOPED_TRACE(PathName(framebuffer));
        UsePath(framebuffer);
        WindowThenRedScreen();
        const std::string file = WriteBmp(framebuffer ? "fb.bmp" : "copy.bmp", 1, 1, {0, 0, 0});
        ASSERT_EQ(renderer->SaveScreenImage(file.c_str()), 1);
        RgbaImage saved;
        ASSERT_EQ(ReadBmpImage(saved, file.c_str(), kNoColorKey), 1);
        ASSERT_EQ(saved.width, kWidth);
        ASSERT_EQ(saved.height, kHeight);
        const auto at = [&](int x, int y) {
            const uint8_t* p = saved.pixels + (static_cast<size_t>(y) * kWidth + x) * 4;
            return fixtures::Rgb{p[0], p[1], p[2]};
        };
        int black = 0;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) black += NearRgb(at(x, y), {0, 0, 0}) ? 1 : 0;
        EXPECT_EQ(black, 0);
        EXPECT_TRUE(NearRgb(at(220, 165), {0, 0, 255}));
        EXPECT_TRUE(NearRgb(at(300, 10), {60, 60, 60}));
        EXPECT_TRUE(NearRgb(at(100, 200), {60, 60, 60}));
        ExpectTheScreenStillCurrent();
    }
}

TEST_F(ScreenCurrentTest, GrabbingALayerGrabsTheWindow) {
    for (bool framebuffer : {true, false}) {
        SCOPED_TRACE(PathName(framebuffer));
        UsePath(framebuffer);
        WindowThenRedScreen();
        renderer->GrabPictureLayer(1);
        ExpectTheScreenStillCurrent();

        Clear(0, 0, 0);
        renderer->RenderPictureLayer(1);
        const fixtures::Screen screen = ReadBackAndSave(framebuffer ? "_fb" : "_copy");
        int black = 0;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) black += NearRgb(screen.At(x, y), {0, 0, 0}) ? 1 : 0;
        EXPECT_EQ(black, 0);
        EXPECT_TRUE(NearRgb(screen.At(220, 165), {0, 0, 255}));
        EXPECT_TRUE(NearRgb(screen.At(300, 10), {60, 60, 60}));
        renderer->FreePictureLayer(1);
    }
}

TEST_F(ScreenCurrentTest, ViewsInsideTheScreenCountFromThePicturesTop) {
    struct Case {
        int32_t x, y, w, h;
        int expectedRed;
    } cases[] = {{0, 0, 32, 24, 768}, {16, 8, 32, 24, 768}, {0, 0, 64, 48, 3072}, {0, 0, 0, 0, 3072}};
    for (bool framebuffer : {true, false}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(PathName(framebuffer) + " view " + std::to_string(c.x) + "," + std::to_string(c.y) + " " +
                         std::to_string(c.w) + "x" + std::to_string(c.h));
            UsePath(framebuffer);
            Clear(60, 60, 60);
            renderer->BeginOffscreenDrawing(0);
            renderer->Setup2DView(c.x, c.y, c.w, c.h);
            renderer->RenderFilledRect(0, 0, 1000, 1000, 0x0000FF);
            renderer->EndOffscreenDrawing();

            Clear(0, 0, 90);
            renderer->RenderSprite(9, 100, 100);
            const fixtures::Screen screen = ReadBack();
            int red = 0;
            for (int y = 0; y < kHeight; ++y)
                for (int x = 0; x < kWidth; ++x) red += NearRgb(screen.At(x, y), {255, 0, 0}) ? 1 : 0;
            EXPECT_EQ(red, c.expectedRed);
            const int32_t w = c.w > 0 ? c.w : kScreenWidth;
            const int32_t h = c.h > 0 ? c.h : kScreenHeight;
            EXPECT_TRUE(NearRgb(screen.At(100 + c.x, 100 + c.y), {255, 0, 0}));
            EXPECT_TRUE(NearRgb(screen.At(100 + c.x + w - 1, 100 + c.y + h - 1), {255, 0, 0}));
            if (c.y > 0) {
                EXPECT_FALSE(NearRgb(screen.At(100 + c.x, 99 + c.y), {255, 0, 0}));
            }
            if (c.x > 0) {
                EXPECT_FALSE(NearRgb(screen.At(99 + c.x, 100 + c.y), {255, 0, 0}));
            }
        }
    }
}

// The screen's framebuffer has alpha bits, the window here none: a window
// grab after a grab inside the screen still turns key pixels transparent.
TEST_F(ScreenCurrentTest, EachGrabUsesTheAlphaBitsOfTheSurfaceItReads) {
    GLint windowAlphaBits = -1;
    glGetIntegerv(GL_ALPHA_BITS, &windowAlphaBits);
    if (windowAlphaBits != 0) GTEST_SKIP() << "the window has alpha bits: grabs copy its alpha";
    for (bool framebuffer : {true, false}) {
        SCOPED_TRACE(PathName(framebuffer));
        UsePath(framebuffer);
        Clear(60, 60, 60);
        renderer->BeginOffscreenDrawing(0);
        renderer->RenderFilledRect(0, 0, kScreenWidth, kScreenHeight, 0x0000FF);
        ASSERT_EQ(renderer->GrabScreenToSprite(20, 0, 0, 16, 16), 1);
        renderer->EndOffscreenDrawing();

        Clear(255, 0, 128);  // the sprite colour key
        renderer->RenderFilledRect(10, 10, 4, 4, 0x00FF00);
        ASSERT_EQ(renderer->GrabScreenToSprite(21, 0, 0, 40, 22), 1);
        std::vector<uint8_t> texels(64 * 32 * 4);
        glBindTexture(GL_TEXTURE_2D, renderer->sprites[21].texture);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
        int keyPixels = 0, opaqueKeyPixels = 0, opaqueGreen = 0;
        for (int row = 0; row < 22; ++row) {
            for (int column = 0; column < 40; ++column) {
                const uint8_t* p = texels.data() + (row * 64 + column) * 4;
                if (p[0] == 255 && p[1] == 0 && p[2] == 128) {
                    ++keyPixels;
                    opaqueKeyPixels += p[3] != 0 ? 1 : 0;
                } else if (p[1] == 255 && p[3] == 255) {
                    ++opaqueGreen;
                }
            }
        }
        EXPECT_EQ(keyPixels, 880 - 16);
        EXPECT_EQ(opaqueKeyPixels, 0);
        EXPECT_EQ(opaqueGreen, 16);
    }
}

}  // namespace
