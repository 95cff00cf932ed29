// Billboards and 3D text in a real OpenGL context (run under xvfb-run): the
// sprite's texels appear around the projected point whatever culling the
// program chose, that culling is in force again afterwards, and text shows
// in the engine's current font.
#include <vector>

#include "engine3d/draw_commands.h"
#include "engine3d/tests/gl_scene_fixture.h"

namespace {

// Reaches the renderer as -25536, which names no sprite.
constexpr int32_t kSprite = 40000;

constexpr Rgb kLeft{220, 40, 30};
constexpr Rgb kRight{30, 90, 230};
constexpr Rgb kBlack{0, 0, 0};

class BillboardPixelTest : public GlSceneTest {
protected:
    BillboardPixelTest() : GlSceneTest(320, 240) {}

    // Camera 5 units in front of the origin looking at it.
    void StartScene() {
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        Start3D(1, 100, 90);
        SetCamera(0, 0, 5, 0, 0, 0);
    }
};

TEST_F(BillboardPixelTest, SpriteStandsOnTheProjectedPointUnderEveryCulling) {
    MakeSpriteTexture(kSprite, kLeft, kRight);
    MakeSpriteTexture(5, kLeft, kRight);
    for (double culling : {1.0, 0.0, -1.0}) {
        StartScene();
        SetCulling(culling);
        e->SetCullMode(culling == 0 ? 1 : 0);  // some other mode in between
        double sx = 0, sy = 0, depth = 0;
        ProjectPoint(1, -1, 0, sx, sy, depth);
        DrawBillboard(5, 1, -1, 0, 1);
        DrawBillboard(kSprite, -1, 1, 0, 1);
        const std::vector<uint8_t> screen = ReadScreen();
        const int32_t x = static_cast<int32_t>(sx), y = static_cast<int32_t>(sy);
        // The quad's bottom edge is centred on the point, u running left to right.
        EXPECT_TRUE(PixelNear(PixelAt(screen, x - 10, y - 10), kLeft)) << "culling " << culling;
        EXPECT_TRUE(PixelNear(PixelAt(screen, x + 10, y - 10), kRight)) << "culling " << culling;
        EXPECT_TRUE(PixelNear(PixelAt(screen, x, y + 10), kBlack)) << "culling " << culling;
        // Nothing where the second billboard would have stood.
        EXPECT_TRUE(PixelNear(PixelAt(screen, windowWidth - x - 10, windowHeight - y - 10), kBlack))
            << "culling " << culling;

        const GLboolean culled = glIsEnabled(GL_CULL_FACE);
        GLint front = 0;
        glGetIntegerv(GL_FRONT_FACE, &front);
        EXPECT_EQ(culled, culling == 0 ? GL_FALSE : GL_TRUE) << "culling " << culling;
        if (culling != 0) {
            EXPECT_EQ(front, culling > 0 ? GL_CW : GL_CCW) << "culling " << culling;
        }
        EXPECT_EQ(e->cullMode, static_cast<int8_t>(culling));
    }
}

TEST_F(BillboardPixelTest, TextShowsInTheCurrentFont) {
    renderer->LoadDefaultFont(2);
    auto litPixels = [&](int32_t font) {
        StartScene();
        engine.currentFont = font;
        DrawText3D(StrVal("####"), 0, 0, 0, 0);
        const std::vector<uint8_t> screen = ReadScreen();
        int32_t lit = 0;
        for (int32_t y = 80; y < 160; ++y)
            for (int32_t x = 110; x < 210; ++x) {
                const Rgb p = PixelAt(screen, x, y);
                lit += p.r + p.g + p.b > 100;
            }
        return lit;
    };
    EXPECT_GT(litPixels(2), 50);
    EXPECT_EQ(litPixels(4), 0);  // a font slot without a picture
}

}  // namespace
