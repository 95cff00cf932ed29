// Projecting points to the screen and back: the round trip, the failure
// cases that leave the outputs alone, and the commands' window coordinates.
#include <cmath>

#include "engine3d/projection.h"
#include "engine3d/space_commands.h"
#include "space_fixture.h"

namespace {

using ProjectionTest = SpaceTest;

ViewState PerspectiveView() {
    ViewState view;
    view.viewport[2] = 320;
    view.viewport[3] = 240;
    view.surfaceHeight = 240;
    FrustumMatrix(-1.333, 1.333, -1, 1, 1, 100, view.projection);
    view.modelView = MultiplyMatrices(LookAtMatrix({2, 3, 10}, {0, 0, 0}, {0, 1, 0}), TranslationMatrix(0.5f, 0, 0));
    return view;
}

TEST(ProjectionMaths, RoundTripReturnsThePoint) {
    const ViewState view = PerspectiveView();
    const Vec3 points[] = {{0, 0, 0}, {1, 2, -3}, {-2, 0.5f, 4}, {0.1f, -1, 1}};
    for (const Vec3& p : points) {
        float sx = 0, sy = 0, depth = 0;
        ASSERT_TRUE(ProjectToScreen(view, p.x, p.y, p.z, sx, sy, depth));
        EXPECT_GT(depth, 0.0f);
        EXPECT_LT(depth, 1.0f);
        Vec3 back{};
        // The projection measures y down from the top, GL windows up from the bottom.
        ASSERT_TRUE(UnprojectFromScreen(view, sx, view.surfaceHeight - sy, depth, back.x, back.y, back.z));
        EXPECT_TRUE(NearVec(back, p, 2e-3f));
    }
}

TEST(ProjectionMaths, KnownScreenPositions) {
    ViewState view;
    view.viewport[2] = 320;
    view.viewport[3] = 240;
    view.surfaceHeight = 240;
    FrustumMatrix(-1, 1, -1, 1, 1, 100, view.projection);
    struct Case {
        Vec3 p;
        float sx, sy;
    };
    const Case cases[] = {{{0, 0, -5}, 160, 120}, {{5, 5, -5}, 320, 0}, {{-1, -1, -2}, 80, 180}};
    for (const Case& c : cases) {
        float sx = 0, sy = 0, depth = 0;
        ASSERT_TRUE(ProjectToScreen(view, c.p.x, c.p.y, c.p.z, sx, sy, depth));
        EXPECT_NEAR(sx, c.sx, 1e-3f);
        EXPECT_NEAR(sy, c.sy, 1e-3f);
    }
    // A viewport in the top-left 100 x 60 of the window (GL y 180): its
    // centre lies at window row 30, counted from the top of the window.
    view.viewport[1] = 180;
    view.viewport[2] = 100;
    view.viewport[3] = 60;
    float sx = 0, sy = 0, depth = 0;
    ASSERT_TRUE(ProjectToScreen(view, 0, 0, -5, sx, sy, depth));
    EXPECT_NEAR(sx, 50, 1e-3f);
    EXPECT_NEAR(sy, 30, 1e-3f);
}

TEST(ProjectionMaths, ZeroWAndSingularViewsKeepOrPassThrough) {
    ViewState view;
    view.viewport[2] = 200;
    view.viewport[3] = 100;
    view.surfaceHeight = 100;
    FrustumMatrix(-1, 1, -1, 1, 1, 100, view.projection);
    float sx = 7, sy = 8, depth = 9;
    EXPECT_FALSE(ProjectToScreen(view, 3, 4, 0, sx, sy, depth));  // in the eye plane: w = 0
    EXPECT_EQ(sx, 7);
    EXPECT_EQ(sy, 8);
    EXPECT_EQ(depth, 9);

    // A singular matrix inverts as the identity: the result is the window
    // position's normalised device coordinates.
    view.projection = Matrix4{};
    float x = 0, y = 0, z = 0;
    ASSERT_TRUE(UnprojectFromScreen(view, 150, 25, 0.75f, x, y, z));
    EXPECT_TRUE(NearVec({x, y, z}, {0.5f, -0.5f, 0.5f}));

    // A view whose inverse gives w = device x + 1: 0 at the viewport's left edge.
    view.projection = IdentityMatrix();
    view.modelView = IdentityMatrix();
    view.modelView.m[3] = -1;
    x = y = z = 5;
    EXPECT_FALSE(UnprojectFromScreen(view, 0, 50, 0.5f, x, y, z));
    EXPECT_TRUE(NearVec({x, y, z}, {5, 5, 5}, 0));
}

TEST_F(ProjectionTest, CommandsProjectThroughTheCameraAndTurnTheRowsOver) {
    backend.rendererView = {0, 0, 320, 240, 240};
    Start3D(1, 100, 90);
    SetCamera(0, 0, 10, 0, 0, 0);
    double sx = -1, sy = -1, depth = -1;
    ProjectPoint(0, 0, 0, sx, sy, depth);
    EXPECT_NEAR(sx, 160, 1e-3);
    EXPECT_NEAR(sy, 120, 1e-3);
    EXPECT_GT(depth, 0);

    double x = 0, y = 0, z = 0;
    UnprojectPoint(sx, sy, depth, x, y, z);
    // The unproject command reads its y as a pixel row: 240 - 1 - 120 is one
    // row lower than the projected position, about 0.083 units at z = 0.
    EXPECT_NEAR(x, 0, 1e-3);
    EXPECT_NEAR(y, -10.0 * PolynomialTan(3.1415927f / 4) / 120, 1e-3);
    EXPECT_NEAR(z, 0, 1e-3);

    // A point in the camera's eye plane cannot be projected: outputs stay.
    sx = sy = depth = 42;
    ProjectPoint(3, 0, 10, sx, sy, depth);
    EXPECT_EQ(sx, 42);
    EXPECT_EQ(sy, 42);
    EXPECT_EQ(depth, 42);
}

}  // namespace
