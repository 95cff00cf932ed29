// 3D scenes inside a 64 x 48 offscreen screen of a 320 x 240 window (run
// under xvfb-run), through the screen's framebuffer and through the copy
// path, and in the window itself: the scene's viewport and the projection
// commands count rows from the top of the surface drawn on.
#include <GL/gl.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine3d/tests/gl_scene_fixture.h"
#include "media/desktop/framebuffer_entry_points.h"

namespace {

enum class Surface { kWindow, kFramebufferScreen, kCopyScreen };

const Surface kSurfaces[] = {Surface::kWindow, Surface::kFramebufferScreen, Surface::kCopyScreen};

std::string NameOf(Surface surface) {
    switch (surface) {
    case Surface::kWindow: return "window";
    case Surface::kFramebufferScreen: return "screen through its framebuffer";
    case Surface::kCopyScreen: return "screen on the copy path";
    }
    return "";
}

// A rectangle, y from the top; width 0 stands for the whole surface.
struct Rect {
    int32_t x, y, width, height;
};

// Where the pixels of one colour lie, x and y from the top left.
struct Spot {
    int32_t count = 0;
    int32_t left = 1 << 20, top = 1 << 20, right = -1, bottom = -1;
    double MidX() const { return (left + right) / 2.0; }
    double MidY() const { return (top + bottom) / 2.0; }
};

class ScreenScenePixelTest : public GlSceneTest {
protected:
    static constexpr int32_t kScreenWidth = 64;
    static constexpr int32_t kScreenHeight = 48;
    static constexpr uint32_t kFramebufferTarget = 0, kCopyTarget = 1;
    static constexpr int32_t kFramebufferSprite = 9, kCopySprite = 10;

    ScreenScenePixelTest() : GlSceneTest(320, 240) {}

    void SetUp() override {
        GlSceneTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        allEntryPoints = fbo;
        renderer->SetSmoothing(0);
        ASSERT_EQ(renderer->CreateOffscreenScreen(kFramebufferTarget, kFramebufferSprite, kScreenWidth, kScreenHeight),
                  1);
        // Made without the entry points, the second screen has no framebuffer.
        fbo = FramebufferEntryPoints();
        ASSERT_EQ(renderer->CreateOffscreenScreen(kCopyTarget, kCopySprite, kScreenWidth, kScreenHeight), 1);
        fbo = allEntryPoints;
        ASSERT_TRUE(UsesFramebuffer(renderer->renderTargets[kFramebufferTarget]));
        ASSERT_FALSE(UsesFramebuffer(renderer->renderTargets[kCopyTarget]));
    }

    void TearDown() override {
        if (renderer) fbo = allEntryPoints;
        GlSceneTest::TearDown();
    }

    // The window cleared to black, then the surface current, its picture
    // black too (a screen keeps what an earlier case drew), with the 2D view
    // set inside it (a view of width 0 keeps the whole window or picture).
    void BeginSurface(Surface surface, Rect view) {
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        if (surface == Surface::kWindow) renderer->Setup2DView(0, 0, 0, 0);
        if (surface == Surface::kFramebufferScreen) renderer->BeginOffscreenDrawing(kFramebufferTarget);
        if (surface == Surface::kCopyScreen) renderer->BeginOffscreenDrawing(kCopyTarget);
        if (surface != Surface::kWindow) renderer->RenderFilledRect(0, 0, kScreenWidth, kScreenHeight, 0);
        if (view.width > 0) renderer->Setup2DView(view.x, view.y, view.width, view.height);
    }

    // Ends the screen and shows its picture at the window's top left, over
    // black, so that either surface is read from the window's top left.
    std::vector<uint8_t> EndSurfaceAndRead(Surface surface) {
        if (surface != Surface::kWindow) {
            renderer->EndOffscreenDrawing();
            glClearColor(0, 0, 0, 1);
            glClear(GL_COLOR_BUFFER_BIT);
            renderer->RenderSprite(surface == Surface::kCopyScreen ? kCopySprite : kFramebufferSprite, 0, 0);
        }
        return ReadScreen();
    }

    Spot Find(const std::vector<uint8_t>& rgb, Rgb colour) const {
        Spot spot;
        for (int32_t y = 0; y < windowHeight; ++y) {
            for (int32_t x = 0; x < windowWidth; ++x) {
                const Rgb p = PixelAt(rgb, x, y);
                if (std::abs(p.r - colour.r) > 8 || std::abs(p.g - colour.g) > 8 || std::abs(p.b - colour.b) > 8)
                    continue;
                ++spot.count;
                spot.left = std::min(spot.left, x), spot.right = std::max(spot.right, x);
                spot.top = std::min(spot.top, y), spot.bottom = std::max(spot.bottom, y);
            }
        }
        return spot;
    }

    FramebufferEntryPoints allEntryPoints;
};

// An 8-pixel point at the scene's centre lands at the centre of the view,
// inside the screen's picture on both paths; a second point lands where the
// projection command says, in the picture's rows.
TEST_F(ScreenScenePixelTest, PointsLandInTheViewOfTheSurfaceDrawnOn) {
    const Rect views[] = {{0, 0, 0, 0}, {16, 8, 32, 24}};
    for (Surface surface : kSurfaces) {
        for (const Rect& given : views) {
            SCOPED_TRACE(NameOf(surface) + ", view " + std::to_string(given.x) + "," + std::to_string(given.y) + " " +
                         std::to_string(given.width) + "x" + std::to_string(given.height));
            Rect view = given;
            if (view.width == 0) {
                const bool window = surface == Surface::kWindow;
                view = {0, 0, window ? windowWidth : kScreenWidth, window ? windowHeight : kScreenHeight};
            }
            BeginSurface(surface, given);
            // Camera 5 units in front of the origin with a 90 degree view.
            Start3D(1, 100, 90);
            SetCamera(0, 0, 5, 0, 0, 0);
            glPointSize(8);
            glBegin(GL_POINTS);
            glColor3f(1, 0, 0);
            glVertex3f(0, 0, 0);
            glColor3f(0, 1, 0);
            glVertex3f(4, 2, 0);
            glEnd();
            glPointSize(1);
            double centreX = -1, centreY = -1, greenX = -1, greenY = -1, depth = -1;
            ProjectPoint(0, 0, 0, centreX, centreY, depth);
            ProjectPoint(4, 2, 0, greenX, greenY, depth);
            End3D();
            const std::vector<uint8_t> rgb = EndSurfaceAndRead(surface);

            const double midX = view.x + view.width / 2.0, midY = view.y + view.height / 2.0;
            EXPECT_NEAR(centreX, midX, 1e-3);
            EXPECT_NEAR(centreY, midY, 1e-3);
            // An even-sized point covers the 8 x 8 pixels around its centre.
            const Spot red = Find(rgb, {255, 0, 0});
            EXPECT_EQ(red.count, 64);
            EXPECT_EQ(red.MidX(), midX - 0.5);
            EXPECT_EQ(red.MidY(), midY - 0.5);
            // Off the pixel grid the point's square starts at the nearer pixel edge.
            const Spot green = Find(rgb, {0, 255, 0});
            EXPECT_EQ(green.count, 64);
            EXPECT_NEAR(green.MidX() + 0.5, greenX, 0.5);
            EXPECT_NEAR(green.MidY() + 0.5, greenY, 0.5);
        }
    }
}

// Inside a view at (16, 8) of each surface: the projection command answers
// positions counted from the surface's top, through the 3D scene and through
// the 2D view it hands back, and the unproject command takes them back (its y
// is a pixel row, one row down from the projected position).
TEST_F(ScreenScenePixelTest, ProjectionCommandsCountFromTheSurfacesTop) {
    for (Surface surface : kSurfaces) {
        SCOPED_TRACE(NameOf(surface));
        BeginSurface(surface, {16, 8, 32, 24});
        Start3D(1, 100, 90);
        SetCamera(0, 0, 5, 0, 0, 0);
        struct Case {
            double x, y, z, screenX, screenY;
        } scene[] = {{0, 0, 0, 32, 20}, {-20.0 / 3, 5, 0, 16, 8}, {20.0 / 3, -5, 0, 48, 32}};
        for (const Case& c : scene) {
            double sx = -1, sy = -1, depth = -1;
            ProjectPoint(c.x, c.y, c.z, sx, sy, depth);
            // The polynomial tangent of 45 degrees is a little off 1.
            EXPECT_NEAR(sx, c.screenX, 0.01);
            EXPECT_NEAR(sy, c.screenY, 0.01);
            double x = 0, y = 0, z = 0, backX = -1, backY = -1, backDepth = -1;
            UnprojectPoint(sx, sy, depth, x, y, z);
            ProjectPoint(x, y, z, backX, backY, backDepth);
            EXPECT_NEAR(backX, sx, 1e-3);
            EXPECT_NEAR(backY, sy + 1, 1e-3);
            EXPECT_NEAR(backDepth, depth, 1e-5);
        }

        // The 2D view of the whole window again, counted from the surface's
        // top: a 2D position projects onto itself.
        End3D();
        double sx = -1, sy = -1, depth = -1;
        ProjectPoint(10, 5, 0, sx, sy, depth);
        EXPECT_NEAR(sx, 10, 1e-3);
        EXPECT_NEAR(sy, 5, 1e-3);
        double x = -1, y = -1, z = -1;
        UnprojectPoint(10, 5, depth, x, y, z);
        EXPECT_NEAR(x, 10, 1e-3);
        EXPECT_NEAR(y, 6, 1e-3);
        EXPECT_NEAR(z, 0, 1e-3);
        if (surface != Surface::kWindow) renderer->EndOffscreenDrawing();
    }
}

}  // namespace
