// Frustum planes from the projection and the camera, and the sphere test
// that drawing uses to skip objects out of view.
#include "space_fixture.h"

namespace {

using FrustumTest = SpaceTest;

struct SphereCase {
    const char* name;
    Vec3 centre;
    float radius;
    bool inside;
};

void ExpectSpheres(const Rainbows3D& e, std::initializer_list<SphereCase> cases) {
    for (const SphereCase& c : cases)
        EXPECT_EQ(SphereInFrustum(e, c.centre.x, c.centre.y, c.centre.z, c.radius), c.inside) << c.name;
}

TEST_F(FrustumTest, SpheresAgainstTheStartingView) {
    backend.rendererView = {0, 0, 320, 240, 240};
    e.Begin3D(1, 1000, 45);
    // Half-height at depth 10 is 10 x tan 22.5 = 4.14; half-width 5.52.
    ExpectSpheres(e, {
                         {"ahead", {0, 0, -10}, 1, true},
                         {"behind", {0, 0, 10}, 1, false},
                         {"touching the near plane from behind", {0, 0, 0}, 1, false},
                         {"cutting the near plane", {0, 0, 0}, 1.01f, true},
                         {"beyond the far plane", {0, 0, -1002}, 1, false},
                         {"reaching back over the far plane", {0, 0, -1002}, 3, true},
                         {"above the top", {0, 6, -10}, 1, false},
                         {"overlapping the top", {0, 4.5f, -10}, 1, true},
                         {"right of the view, inside in height", {7, 0, -10}, 1, false},
                         {"left edge overlap", {-6, 0, -10}, 1, true},
                     });
}

TEST_F(FrustumTest, PlanesAreUnitAndInWorldSpaceAfterTheCameraMoves) {
    e.Begin3D(1, 100, 60);
    e.SetCamera(50, 0, 0, 0, 0, 0);  // looking down -x from x = 50
    for (const float* plane : e.frustumPlanes)
        EXPECT_NEAR(plane[0] * plane[0] + plane[1] * plane[1] + plane[2] * plane[2], 1.0f, 1e-5f);
    // The near plane faces -x through x = 49, the far plane +x through x = -50.
    EXPECT_TRUE(NearVec({e.frustumPlanes[5][0], e.frustumPlanes[5][1], e.frustumPlanes[5][2]}, {-1, 0, 0}));
    EXPECT_NEAR(e.frustumPlanes[5][3], 49, 1e-3f);
    EXPECT_NEAR(e.frustumPlanes[4][3], 50, 1e-2f);
    ExpectSpheres(e, {
                         {"at the origin", {0, 0, 0}, 1, true},
                         {"behind the camera", {60, 0, 0}, 1, false},
                         {"beside the camera", {50, 0, 30}, 1, false},
                     });
}

TEST(FrustumPlanes, DegenerateMatricesKeepTheirPlanesWithoutNaN) {
    float planes[6][4];
    const Matrix4 zero{};
    FrustumPlanesOf(zero, IdentityMatrix(), planes);
    for (const auto& plane : planes)
        for (float value : plane) EXPECT_EQ(value, 0.0f);
}

}  // namespace
