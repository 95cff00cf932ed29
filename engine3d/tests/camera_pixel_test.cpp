// The camera and projection in a real OpenGL context (run under xvfb-run): a
// quad placed at z -5 by the entity matrix covers the pixel rectangle that
// the projection maths predicts.
#include <cmath>
#include <vector>

#include "engine3d/projection.h"
#include "engine3d/tests/gl_scene_fixture.h"

namespace {

class CameraPixelTest : public GlSceneTest {
protected:
    CameraPixelTest() : GlSceneTest(320, 240) {}

    // Red where the pixel (x, y from the top) is red.
    bool IsRed(const std::vector<uint8_t>& rgb, int32_t x, int32_t y) const {
        const Rgb p = PixelAt(rgb, x, y);
        return p.r > 200 && p.g < 50 && p.b < 50;
    }
};

TEST_F(CameraPixelTest, QuadAtMinusFiveCoversThePredictedRectangle) {
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    Start3D(1, 100, 90);
    SetCamera(0, 0, 0, 0, 0, -1);
    MoveEntity(0, 0, -5);
    glPushMatrix();
    e->MultEntityMatrix();
    glColor3f(1, 0, 0);
    glBegin(GL_QUADS);
    glVertex3f(-1, -1, 0);
    glVertex3f(1, -1, 0);
    glVertex3f(1, 1, 0);
    glVertex3f(-1, 1, 0);
    glEnd();
    glPopMatrix();

    // Predicted from the maths: half-height 5 x tan 45 at depth 5, so the
    // unit quad spans 0.2 / (4/3) of the half-width and 0.2 of the half-height.
    float left = 0, top = 0, right = 0, bottom = 0, depth = 0;
    ASSERT_TRUE(ProjectToScreen(-1, 1, -5, left, top, depth));
    ASSERT_TRUE(ProjectToScreen(1, -1, -5, right, bottom, depth));
    EXPECT_NEAR(left, 136, 0.01f);
    EXPECT_NEAR(right, 184, 0.01f);
    EXPECT_NEAR(top, 96, 0.01f);
    EXPECT_NEAR(bottom, 144, 0.01f);

    const std::vector<uint8_t> rgb = ReadScreen();
    const int32_t x0 = static_cast<int32_t>(std::lround(left)), x1 = static_cast<int32_t>(std::lround(right));
    const int32_t y0 = static_cast<int32_t>(std::lround(top)), y1 = static_cast<int32_t>(std::lround(bottom));
    int32_t wrong = 0;
    for (int32_t y = 0; y < windowHeight; ++y) {
        for (int32_t x = 0; x < windowWidth; ++x) {
            const bool inside = x >= x0 && x < x1 && y >= y0 && y < y1;
            if (IsRed(rgb, x, y) != inside) ++wrong;
        }
    }
    EXPECT_EQ(wrong, 0) << "pixels off the rectangle [" << x0 << ", " << x1 << ") x [" << y0 << ", " << y1 << ")";

    // The depth written lies where the projection says.
    float stored = 0;
    glReadPixels(160, windowHeight / 2, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &stored);
    EXPECT_NEAR(stored, depth, 1e-4f);

    End3D();
    GLint viewport[4] = {};
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[2], windowWidth);
    EXPECT_EQ(glIsEnabled(GL_DEPTH_TEST), GL_FALSE);
}

}  // namespace
