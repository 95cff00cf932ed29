// Screen grabs into sprites under Xvfb: texture sizes, the picture they hold,
// key-coloured pixels turning transparent, reuse and refused sizes.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include "gl_window.h"

namespace {

using fixtures::GlWindowTest;
using fixtures::NearRgb;

// The fixture draws a known scene into the back buffer, and each test grabs from it.
class GrabTest : public GlWindowTest {
protected:
    // Key-coloured ground with a green block at (30..39, 50..69) and a white
    // pixel at (30, 50), the block's top-left corner.
    void DrawScene() {
        Clear(255, 0, 128);
        // Full drawing alpha makes the block and the point cover the ground completely.
        renderer->drawingAlpha = 1.0f;
        renderer->RenderFilledRect(30, 50, 10, 20, 0x00FF00);
        renderer->RenderPoint(30, 50, 0xFFFFFF);
    }
};

TEST_F(GrabTest, RectangleBecomesTheSpritesPictureWithKeyPixelsTransparent) {
    DrawScene();
    // Grabbing 20 x 40 at (20, 40) covers x 20..39 and y 40..79, so the green block lands at
    // sprite (10..19, 10..29) and the white pixel at sprite (10, 10).
    ASSERT_EQ(renderer->GrabScreenToSprite(5, 20, 40, 20, 40), 1);
    const SpriteRecord& record = renderer->sprites[5];
    // The texture grows past the image to 32 x 64 for 20 x 40.
    EXPECT_EQ(record.textureWidth, 32);
    EXPECT_EQ(record.textureHeight, 64);
    EXPECT_EQ(record.imageWidth, 20);
    EXPECT_EQ(record.imageHeight, 40);

    // The alpha depth is read before drawing, and the transparency checks below run only when it
    // is 0.
    GLint alphaBits = -1;
    glGetIntegerv(GL_ALPHA_BITS, &alphaBits);
    Clear(0, 0, 255);
    renderer->RenderSprite(5, 100, 100);
    const fixtures::Screen screen = ReadBackAndSave();
    // With the sprite at (100, 100), sprite pixel (10, 10) lands at screen (110, 110), and (115,
    // 120) is sprite (15, 20), inside the block.
    EXPECT_TRUE(NearRgb(screen.At(110, 110), {255, 255, 255})) << "grab's top-left pixel is the sprite's";
    EXPECT_TRUE(NearRgb(screen.At(115, 120), {0, 255, 0}));
    if (alphaBits == 0) {
        // Screen (102, 102) is sprite (2, 2) on the key ground, and (118, 135) is sprite (18, 35),
        // below the block's rows 10..29.
        EXPECT_TRUE(NearRgb(screen.At(102, 102), {0, 0, 255})) << "the key colour is transparent";
        EXPECT_TRUE(NearRgb(screen.At(118, 135), {0, 0, 255}));
    }
}

TEST_F(GrabTest, SameSizeReusesTheTextureOtherSizesReplaceIt) {
    DrawScene();
    ASSERT_EQ(renderer->GrabScreenToSprite(7, 0, 0, 20, 40), 1);
    const uint32_t first = renderer->sprites[7].texture;
    // 30 x 33 still needs a 32 x 64 texture, so the texture id must stay the same.
    ASSERT_EQ(renderer->GrabScreenToSprite(7, 10, 10, 30, 33), 1);
    EXPECT_EQ(renderer->sprites[7].texture, first) << "32 x 64 again";
    // 33 x 10 needs 64 x 32, so a different texture is made, and it must still be valid.
    ASSERT_EQ(renderer->GrabScreenToSprite(7, 0, 0, 33, 10), 1);
    EXPECT_EQ(renderer->sprites[7].textureWidth, 64);
    EXPECT_EQ(renderer->sprites[7].textureHeight, 32);
    EXPECT_EQ(glIsTexture(renderer->sprites[7].texture), GL_TRUE);
}

TEST_F(GrabTest, RefusedGrabsLeaveTheSlotAlone) {
    DrawScene();
    ASSERT_EQ(renderer->GrabScreenToSprite(3, 0, 0, 16, 16), 1);
    const SpriteRecord before = renderer->sprites[3];
    // Sizes far too large are refused with 0, and the earlier 16 x 16 grab stays in the slot.
    EXPECT_EQ(renderer->GrabScreenToSprite(3, 0, 0, 2000000000, 16), 0);
    EXPECT_EQ(renderer->GrabScreenToSprite(3, 0, 0, 16, 70000), 0);
    EXPECT_EQ(renderer->sprites[3].texture, before.texture);
    EXPECT_EQ(renderer->sprites[3].imageWidth, 16);
    // Slots below 0 or at kSpriteSlots and above are refused.
    EXPECT_EQ(renderer->GrabScreenToSprite(-1, 0, 0, 16, 16), 0);
    EXPECT_EQ(renderer->GrabScreenToSprite(kSpriteSlots, 0, 0, 16, 16), 0);
}

TEST_F(GrabTest, ProbedKeyIsHowTheFrameBufferStoresItAndThePixelIsRestored) {
    Clear(12, 34, 56);
    EXPECT_EQ(renderer->ProbeColorKey(), 0xFF008000u);
    EXPECT_TRUE(NearRgb(ReadBack().At(4, 4), {12, 34, 56}));
    // With the sprite colour key set to 0, the probe also gives 0.
    renderer->SetSpriteColorKey(0);
    EXPECT_EQ(renderer->ProbeColorKey(), 0u);
}

}  // namespace
