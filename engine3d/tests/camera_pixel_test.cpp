// The camera and projection in a real OpenGL context (run under xvfb-run): a
// quad placed at z -5 by the entity matrix covers the pixel rectangle that
// the projection maths predicts.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "engine3d/desktop/gl_view_backend.h"
#include "engine3d/projection.h"
#include "engine3d/rainbows3d.h"
#include "engine3d/space_commands.h"
#include "engine3d/view_backend.h"
#include "media/desktop/opengl_rainbows.h"
#include "platform/desktop/sdl_window_system.h"
#include "runtime/engine_state.h"

namespace {

intptr_t QuietWindowProc(WindowHandle, uint32_t, uintptr_t, intptr_t) { return 0; }

class CameraPixelTest : public ::testing::Test {
protected:
    static constexpr int32_t kWidth = 320;
    static constexpr int32_t kHeight = 240;

    void SetUp() override {
        if (!std::getenv("DISPLAY") && !std::getenv("SDL_VIDEODRIVER"))
            GTEST_SKIP() << "no display: run the window tests under xvfb-run -a";
        platform::InstallSdlWindowSystem();
        SetGameWindowProc(QuietWindowProc);
        renderer = new OpenGLRainbows;
        ASSERT_EQ(renderer->CreateGameWindow(0, kWidth, kHeight, 0, 60, 0), 1);
        renderer->Setup2DView(0, 0, 0, 0);
        InstallDesktopViewBackend(renderer);
        e = new Rainbows3D(renderer);
        engine.rainbows3D = e;
    }

    void TearDown() override {
        engine.rainbows3D = nullptr;
        SetViewBackend(nullptr);
        delete e;
        delete renderer;
    }

    // Red where the pixel (x, y from the top) is red, read from the back buffer.
    bool IsRed(const std::vector<uint8_t>& rgb, int32_t x, int32_t y) {
        const uint8_t* p = rgb.data() + (static_cast<size_t>(kHeight - 1 - y) * kWidth + x) * 3;
        return p[0] > 200 && p[1] < 50 && p[2] < 50;
    }

    OpenGLRainbows* renderer = nullptr;
    Rainbows3D* e = nullptr;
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

    std::vector<uint8_t> rgb(static_cast<size_t>(kWidth) * kHeight * 3);
    glFinish();
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, kWidth, kHeight, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
    const int32_t x0 = static_cast<int32_t>(std::lround(left)), x1 = static_cast<int32_t>(std::lround(right));
    const int32_t y0 = static_cast<int32_t>(std::lround(top)), y1 = static_cast<int32_t>(std::lround(bottom));
    int32_t wrong = 0;
    for (int32_t y = 0; y < kHeight; ++y) {
        for (int32_t x = 0; x < kWidth; ++x) {
            const bool inside = x >= x0 && x < x1 && y >= y0 && y < y1;
            if (IsRed(rgb, x, y) != inside) ++wrong;
        }
    }
    EXPECT_EQ(wrong, 0) << "pixels off the rectangle [" << x0 << ", " << x1 << ") x [" << y0 << ", " << y1 << ")";

    // The depth written lies where the projection says.
    float stored = 0;
    glReadPixels(160, kHeight / 2, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &stored);
    EXPECT_NEAR(stored, depth, 1e-4f);

    End3D();
    GLint viewport[4] = {};
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[2], kWidth);
    EXPECT_EQ(glIsEnabled(GL_DEPTH_TEST), GL_FALSE);
}

}  // namespace
