// Points, lines, rectangles and polygons with the sprite-key alpha rule,
// ReadScreenPixel, and the pixel collision tests with their edge cases.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <vector>

#include "gl_window.h"

namespace {

using fixtures::GlWindowTest;
using fixtures::NearRgb;
using fixtures::Rgb;

const Rgb kBlack{0, 0, 0};

class Draw : public GlWindowTest {
protected:
    void SetUp() override {
        GlWindowTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        renderer->drawingAlpha = 1.0f;
    }
};

TEST_F(Draw, RectanglesPointsAndLinesHitExactPixels) {
    renderer->RenderFilledRect(10, 10, -3, -2, 0x0000FF);  // red: columns 8-10, rows 9-10
    renderer->RenderPoint(30, 30, 0x00FF00);
    renderer->RenderLine(40, 20, 45, 20, 0xFF0000);         // both end pixels set
    renderer->RenderFilledRect(60, 60, 4, 3, 0xFFFFFF);
    const auto s = ReadBackAndSave();
    for (int y = 6; y < 14; ++y)
        for (int x = 5; x < 14; ++x) {
            const bool inside = x >= 8 && x <= 10 && y >= 9 && y <= 10;
            EXPECT_TRUE(NearRgb(s.At(x, y), inside ? Rgb{255, 0, 0} : kBlack)) << x << "," << y;
        }
    EXPECT_TRUE(NearRgb(s.At(30, 30), {0, 255, 0}));
    EXPECT_TRUE(NearRgb(s.At(31, 30), kBlack));
    EXPECT_TRUE(NearRgb(s.At(29, 30), kBlack));
    for (int x = 39; x <= 46; ++x) EXPECT_TRUE(NearRgb(s.At(x, 20), x >= 40 && x <= 45 ? Rgb{0, 0, 255} : kBlack)) << x;
    EXPECT_TRUE(NearRgb(s.At(63, 62), {255, 255, 255}));
    EXPECT_TRUE(NearRgb(s.At(64, 62), kBlack));
    EXPECT_TRUE(NearRgb(s.At(63, 63), kBlack));
    // Drawing leaves the 2D alpha test on for the sprites that follow.
    EXPECT_TRUE(glIsEnabled(GL_ALPHA_TEST));
}

TEST_F(Draw, KeyColourDrawsWithAlphaZero) {
    const int32_t key = renderer->spriteColorKey;  // 0x8000FF
    Clear(30, 30, 30);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    renderer->RenderFilledRect(10, 10, 5, 5, key);   // invisible with blending
    renderer->RenderPoint(20, 10, key);
    renderer->drawingAlpha = 0.5f;
    renderer->RenderFilledRect(30, 10, 5, 5, 0xC8C8C8);  // half of (200,200,200) over 30
    glDisable(GL_BLEND);
    renderer->RenderFilledRect(40, 10, 5, 5, key);   // opaque without blending
    const auto s = ReadBackAndSave();
    EXPECT_TRUE(NearRgb(s.At(12, 12), {30, 30, 30}));
    EXPECT_TRUE(NearRgb(s.At(20, 10), {30, 30, 30}));
    EXPECT_TRUE(NearRgb(s.At(32, 12), {115, 115, 115}));
    EXPECT_TRUE(NearRgb(s.At(42, 12), {255, 0, 128}));
}

TEST_F(Draw, PolygonsFanWithColoursAndTextures) {
    renderer->BeginPolygon(-1);
    renderer->AddPolygonVertex(10, 10, 0, 0, 0x00FF00);
    renderer->AddPolygonVertex(10, 50, 0, 0, 0x00FF00);
    renderer->AddPolygonVertex(50, 50, 0, 0, 0x00FF00);
    renderer->AddPolygonVertex(50, 10, 0, 0, 0x00FF00);
    renderer->RenderPolygon();

    // A textured square: u, v in picture pixels from the top-left.
    std::vector<uint8_t> rgb;
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) rgb.insert(rgb.end(), {uint8_t(y < 4 ? 250 : 10), 20, uint8_t(x < 4 ? 30 : 200)});
    ASSERT_EQ(renderer->LoadSpriteFile(1, WriteBmp("p.bmp", 8, 8, rgb).c_str(), -1, 0), 1);
    renderer->SetSmoothing(0);
    renderer->BeginPolygon(1);
    renderer->AddPolygonVertex(100, 100, 0, 0, 0xFFFFFF);
    renderer->AddPolygonVertex(100, 132, 0, 8, 0xFFFFFF);
    renderer->AddPolygonVertex(132, 132, 8, 8, 0xFFFFFF);
    renderer->AddPolygonVertex(132, 100, 8, 0, 0xFFFFFF);
    renderer->RenderPolygon();
    const auto s = ReadBackAndSave();
    EXPECT_TRUE(NearRgb(s.At(30, 30), {0, 255, 0}));
    EXPECT_TRUE(NearRgb(s.At(55, 30), kBlack));
    EXPECT_TRUE(NearRgb(s.At(104, 104), {250, 20, 30}));
    EXPECT_TRUE(NearRgb(s.At(128, 104), {250, 20, 200}));
    EXPECT_TRUE(NearRgb(s.At(104, 128), {10, 20, 30}));
}

TEST_F(Draw, ReadScreenPixelPacksRedLow) {
    renderer->RenderFilledRect(5, 5, 2, 2, 0xFF0000);  // pure blue
    renderer->RenderPoint(9, 5, 0x123456);
    EXPECT_EQ(renderer->ReadScreenPixel(5, 5), 0xFF0000u);
    EXPECT_EQ(renderer->ReadScreenPixel(9, 5), 0x123456u);
    EXPECT_EQ(renderer->ReadScreenPixel(0, 0), 0u);
    EXPECT_EQ(renderer->ReadScreenPixel(-5, 5000), 0u);  // outside: nothing read
}

class DrawCollision : public Draw {
protected:
    void SetUp() override {
        Draw::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        // Slot 1: 8 x 8 opaque. Slot 2: 8 x 8 whose left half is the key colour.
        ASSERT_EQ(renderer->LoadSpriteFile(1, WriteBmp("a.bmp", 8, 8, Fill(8, 8, -1)).c_str(), renderer->spriteColorKey, 0), 1);
        ASSERT_EQ(renderer->LoadSpriteFile(2, WriteBmp("b.bmp", 8, 8, Fill(8, 8, 4)).c_str(), renderer->spriteColorKey, 0), 1);
    }
    // w x h white pixels; columns below keyColumns in the sprite key colour.
    static std::vector<uint8_t> Fill(int w, int h, int keyColumns) {
        std::vector<uint8_t> rgb;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                if (x < keyColumns) rgb.insert(rgb.end(), {255, 0, 128});
                else rgb.insert(rgb.end(), {255, 255, 255});
            }
        return rgb;
    }
};

TEST_F(DrawCollision, BoxesAndMasksDecide) {
    struct Case {
        const char* name;
        int s1, s2, x1, y1, x2, y2;
        int expected;
    };
    const Case cases[] = {
        {"overlap", 1, 1, 0, 0, 4, 4, 1},
        {"edge to edge", 1, 1, 0, 0, 8, 0, 0},
        {"corner to corner", 1, 1, 0, 0, 8, 8, 0},
        {"one pixel", 1, 1, 0, 0, 7, 7, 1},
        {"only over the transparent half", 1, 2, 0, 0, 4, 0, 0},
        {"reaching the opaque half", 1, 2, 0, 0, 3, 0, 1},
        {"apart", 1, 2, 0, 0, 100, 100, 0},
        {"empty slot", 1, 9, 0, 0, 0, 0, 0},
        {"both empty", 9, 10, 0, 0, 0, 0, 0},
        {"slot below the table", -1, 1, 0, 0, 0, 0, 0},
        {"slot past the table", 1, kSpriteSlots, 0, 0, 0, 0, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(renderer->TestSpriteCollision(c.s1, c.s2, c.x1, c.y1, c.x2, c.y2), c.expected) << c.name;
}

TEST_F(DrawCollision, AnimationCellsUseTheirOwnBoxAndMask) {
    // 16 x 8 picture of two 8 x 8 cells: cell 0 transparent, cell 1 opaque.
    ASSERT_EQ(renderer->LoadSpriteFile(3, WriteBmp("c.bmp", 16, 8, Fill(16, 8, 8)).c_str(), renderer->spriteColorKey, 0), 1);
    renderer->SetAnimFrameSize(3, 8, 8);
    EXPECT_EQ(renderer->TestAnimCollision(3, 0, 0, 0, 1, 0, 2, 2), 0);
    EXPECT_EQ(renderer->TestAnimCollision(3, 1, 0, 0, 1, 0, 2, 2), 1);
    EXPECT_EQ(renderer->TestAnimCollision(3, 1, 0, 0, 1, 0, 8, 0), 0);  // cell edge touches
    // Frames beyond the last cell read no mask texels outside the texture.
    for (int frame : {2, 7, 1000, -3, -1000000})
        EXPECT_EQ(renderer->TestAnimCollision(3, frame, 0, 0, 1, 0, 2, 2), 0) << frame;
    // A frame width beyond the picture has no cell: no collision.
    renderer->SetAnimFrameSize(3, 40, 8);
    EXPECT_EQ(renderer->TestAnimCollision(3, 0, 0, 0, 1, 0, 2, 2), 0);
    // Without a frame size the whole picture is the box.
    renderer->SetAnimFrameSize(3, 0, 0);
    EXPECT_EQ(renderer->TestAnimCollision(3, 5, 0, 0, 1, 0, 9, 0), 1);
}

TEST_F(DrawCollision, NarrowSpritesReadTheirMaskWithoutPadding) {
    // A 1 x 3 sprite has a 2-texel-wide texture: rows of 2 bytes, not 4.
    ASSERT_EQ(renderer->LoadSpriteFile(4, WriteBmp("n.bmp", 1, 3, Fill(1, 3, -1)).c_str(), -1, 0), 1);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);  // as another caller may have left it
    EXPECT_EQ(renderer->TestSpriteCollision(4, 1, 0, 0, 0, 2), 1);
    EXPECT_EQ(renderer->TestSpriteCollision(4, 1, 0, 0, 1, 0), 0);
    ASSERT_NE(renderer->alphaMasks[4], nullptr);
    EXPECT_EQ(renderer->alphaMasks[4][0], 255);  // bottom picture row
    EXPECT_EQ(renderer->alphaMasks[4][1], 0);
    EXPECT_EQ(renderer->alphaMasks[4][2], 255);
}

}  // namespace

namespace {

GLint BoundOnUnit(GLenum unit, GLboolean* enabled) {
    glActiveTexture(unit);
    GLint name = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &name);
    *enabled = glIsEnabled(GL_TEXTURE_2D);
    glActiveTexture(GL_TEXTURE0);
    return name;
}

TEST_F(Draw, BindSpritePutsTheSecondSpriteOnUnitZero) {
    const std::string path = WriteBmp("s.bmp", 4, 4, std::vector<uint8_t>(48, 100));
    ASSERT_EQ(renderer->LoadSpriteFile(1, path.c_str(), -1, 0), 1);
    ASSERT_EQ(renderer->LoadSpriteFile(2, path.c_str(), -1, 0), 1);
    const SpriteRecord& one = renderer->sprites[1];
    const SpriteRecord& two = renderer->sprites[2];
    GLboolean on0 = GL_FALSE, on1 = GL_FALSE;

    renderer->BindSprite(1, 2, 0, nullptr);
    EXPECT_EQ(BoundOnUnit(GL_TEXTURE0, &on0), static_cast<GLint>(two.texture));
    EXPECT_EQ(BoundOnUnit(GL_TEXTURE1, &on1), static_cast<GLint>(one.texture));
    EXPECT_TRUE(on0 && on1);
    EXPECT_EQ(renderer->boundSprite, 1);
    EXPECT_EQ(renderer->secondBoundSprite, 2);

    // One sprite again: unit 1 is switched off, the twin is chosen on request.
    renderer->BindSprite(1, -1, 1, nullptr);
    EXPECT_EQ(BoundOnUnit(GL_TEXTURE0, &on0), static_cast<GLint>(one.twinTexture));
    BoundOnUnit(GL_TEXTURE1, &on1);
    EXPECT_TRUE(on0);
    EXPECT_FALSE(on1);

    // A caller's own table of texture names.
    const uint32_t table[3] = {0, two.twinTexture, one.texture};
    renderer->BindSprite(2, -1, 0, table);
    EXPECT_EQ(BoundOnUnit(GL_TEXTURE0, &on0), static_cast<GLint>(one.texture));

    renderer->BindSprite(-1, -1, 0, nullptr);
    BoundOnUnit(GL_TEXTURE0, &on0);
    EXPECT_FALSE(on0);
}

}  // namespace
