// The collision commands' debug outlines in a real OpenGL context (run under
// xvfb-run): with the debug flag set, the tested sphere or box is outlined red
// and wide on a hit and green and thin on a miss, and a cast ray is drawn to
// its hit; without the flag nothing is drawn. The answers never change.
#include <GL/gl.h>

#include <vector>

#include "engine3d/tests/gl_scene_fixture.h"

namespace {

constexpr int32_t kBlock = 7;

enum class Tint { kNone, kRed, kGreen, kYellow };

Tint TintOf(Rgb p) {
    const bool r = p.r > 100, g = p.g > 100, b = p.b > 100;
    if (r && !g && !b) return Tint::kRed;
    if (!r && g && !b) return Tint::kGreen;
    if (r && g && !b) return Tint::kYellow;
    return Tint::kNone;
}

class CollisionOutlinePixelTest : public GlSceneTest {
protected:
    CollisionOutlinePixelTest() : GlSceneTest(320, 240) {}

    void SetUp() override {
        GlSceneTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        // A 4-unit block around the origin, one strip per face.
        const float faces[6][4][3] = {
            {{-2, -2, 2}, {2, -2, 2}, {-2, 2, 2}, {2, 2, 2}},     {{-2, -2, -2}, {2, -2, -2}, {-2, 2, -2}, {2, 2, -2}},
            {{-2, -2, -2}, {-2, -2, 2}, {-2, 2, -2}, {-2, 2, 2}}, {{2, -2, -2}, {2, -2, 2}, {2, 2, -2}, {2, 2, 2}},
            {{-2, 2, -2}, {2, 2, -2}, {-2, 2, 2}, {2, 2, 2}},     {{-2, -2, -2}, {2, -2, -2}, {-2, -2, 2}, {2, -2, 2}},
        };
        e->NewObject(kBlock, 1);
        for (int f = 0; f < 6; ++f) {
            if (f > 0) e->BeginPrimitive(1);
            for (const auto& c : faces[f]) e->AddObjectVertex(c[0], c[1], c[2], 0, 0, 0xFFFFFF);
        }
        e->FinishObject();
    }

    void TearDown() override {
        engine.debug = 0;
        GlSceneTest::TearDown();
    }

    // 50 units in front of the origin with a 90 degree view: 2.4 pixels per
    // unit in the plane z = 0, the origin at pixel (160, 120).
    void StartScene() {
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        Start3D(1, 100, 90);
        SetCamera(0, 0, 50, 0, 0, 0);
    }

    static int32_t ScreenX(float x) { return 160 + static_cast<int32_t>(x * 2.4f); }
    static int32_t ScreenY(float y) { return 120 - static_cast<int32_t>(y * 2.4f); }

    // Pixels of a tint inside the rectangle [x0, x1] x [y0, y1] (from the top).
    int32_t Count(const std::vector<uint8_t>& screen, Tint tint, int32_t x0 = 0, int32_t y0 = 0,
                  int32_t x1 = 319, int32_t y1 = 239) const {
        int32_t n = 0;
        for (int32_t y = y0; y <= y1; ++y)
            for (int32_t x = x0; x <= x1; ++x) n += TintOf(PixelAt(screen, x, y)) == tint ? 1 : 0;
        return n;
    }
};

TEST_F(CollisionOutlinePixelTest, NothingIsDrawnWithoutTheDebugFlag) {
    StartScene();
    EXPECT_EQ(CollideSphere(kBlock, 0, 3, 0, 0, 0), 1.0);
    EXPECT_EQ(CollideBox(kBlock, 0, 0, 0, 0, 8, 8, 8), 1.0);
    EXPECT_NEAR(CastRay(kBlock, 0, -40, 0, 0, 1, 0, 0), 38.0, 0.05);
    const std::vector<uint8_t> screen = ReadScreen();
    EXPECT_EQ(Count(screen, Tint::kNone), 320 * 240);
}

TEST_F(CollisionOutlinePixelTest, SphereIsOutlinedRedAndWideOnAHitGreenAndThinOnAMiss) {
    engine.debug = 1;
    // The same sphere around the block, then tested against an empty slot,
    // which never hits: the same outline, once wide and red, once thin and
    // green. Radius 30 at distance 50 shows as a disc of 90 pixels radius.
    StartScene();
    EXPECT_EQ(CollideSphere(kBlock, 0, 30, 0, 0, 0), 1.0);
    const std::vector<uint8_t> hit = ReadScreen();
    StartScene();
    EXPECT_EQ(CollideSphere(kBlock + 1, 0, 30, 0, 0, 0), 0.0);
    const std::vector<uint8_t> miss = ReadScreen();
    const int32_t x = ScreenX(0), y = ScreenY(0);
    const int32_t red = Count(hit, Tint::kRed);
    const int32_t green = Count(miss, Tint::kGreen);
    EXPECT_EQ(Count(hit, Tint::kRed, x - 95, y - 95, x + 95, y + 95), red);
    EXPECT_EQ(Count(miss, Tint::kGreen, x - 95, y - 95, x + 95, y + 95), green);
    EXPECT_EQ(Count(hit, Tint::kGreen), 0);
    EXPECT_EQ(Count(miss, Tint::kRed), 0);
    EXPECT_GT(green, 300);
    EXPECT_GT(red, 2 * green) << "width 5 against width 1";
}

TEST_F(CollisionOutlinePixelTest, BoxIsOutlinedRedOnAHitGreenOnAMiss) {
    engine.debug = 1;
    StartScene();
    EXPECT_EQ(CollideBox(kBlock, 0, 0, 0, 0, 16, 16, 16), 1.0);
    EXPECT_EQ(CollideBox(kBlock, 0, -40, 0, 0, 16, 16, 16), 0.0);
    const std::vector<uint8_t> screen = ReadScreen();
    // The hit box's front edges (z = 8) run about 21 pixels from its centre;
    // its inside stays dark.
    const int32_t x = ScreenX(0), y = ScreenY(0), missX = ScreenX(-40);
    EXPECT_GT(Count(screen, Tint::kRed, x + 17, y - 5, x + 25, y + 5), 10);
    EXPECT_GT(Count(screen, Tint::kRed, x - 5, y - 25, x + 5, y - 17), 10);
    EXPECT_EQ(Count(screen, Tint::kRed, x - 10, y - 10, x + 10, y + 10), 0);
    EXPECT_EQ(Count(screen, Tint::kRed), Count(screen, Tint::kRed, x - 30, y - 30, x + 30, y + 30));
    // The missed box, off to the side, spans about x 23..94 in perspective.
    const int32_t green = Count(screen, Tint::kGreen, missX - 50, y - 35, missX + 40, y + 35);
    EXPECT_GT(green, 30);
    EXPECT_EQ(Count(screen, Tint::kGreen), green);
}

TEST_F(CollisionOutlinePixelTest, RayIsDrawnGreenToItsHitRedOnAMissYellowBehind) {
    engine.debug = 1;
    StartScene();
    // Along +x from x = -40: the block's face at x = -2 is 38 ahead.
    EXPECT_NEAR(CastRay(kBlock, 0, -40, 0, 0, 1, 0, 0), 38.0, 0.05);
    // Above the block: a miss, drawn 1000 units on, thin.
    EXPECT_EQ(CastRay(kBlock, 0, -40, 15, 0, 1, 0, 0), 0.0);
    // From the other side, pointing away: the block lies 38 behind.
    EXPECT_NEAR(CastRay(kBlock, 0, 40, 0, 0, 1, 0, 0), -38.0, 0.05);
    const std::vector<uint8_t> screen = ReadScreen();
    const int32_t y = ScreenY(0), missY = ScreenY(15);
    EXPECT_EQ(TintOf(PixelAt(screen, ScreenX(-20), y)), Tint::kGreen);
    EXPECT_EQ(TintOf(PixelAt(screen, ScreenX(-20), y - 2)), Tint::kGreen) << "width 5";
    EXPECT_EQ(TintOf(PixelAt(screen, ScreenX(-20), y + 2)), Tint::kGreen) << "width 5";
    // The hit ray stops at the face; the negative one runs back to it.
    EXPECT_EQ(Count(screen, Tint::kGreen, ScreenX(0) - 1, y - 4, ScreenX(0) + 1, y + 4), 0);
    EXPECT_EQ(Count(screen, Tint::kYellow, ScreenX(0) - 1, y - 4, ScreenX(0) + 1, y + 4), 0);
    EXPECT_EQ(TintOf(PixelAt(screen, ScreenX(20), y)), Tint::kYellow);
    // The miss runs on to the window's edge, one pixel wide.
    const int32_t thin = Count(screen, Tint::kRed, ScreenX(-20), missY - 3, ScreenX(-20), missY + 3);
    EXPECT_GE(thin, 1);
    EXPECT_LE(thin, 2);
    EXPECT_GE(Count(screen, Tint::kRed, 315, missY - 1, 315, missY + 1), 1);
}

}  // namespace
