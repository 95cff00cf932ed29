// Camera and projection set-up: the look-at matrix, the 3D start's
// projection, cone tangent and reset state, and the camera placement.
#include <cmath>

#include "engine3d/space_commands.h"
#include "space_fixture.h"

namespace {

using CameraTest = SpaceTest;

// Each case checks three things of the look-at matrix: the eye lands on the origin, the target
// lands on the negative z axis at its true distance, and the up vector keeps only a positive y
// part in eye space, even when it is neither unit length nor at right angles to the view.
TEST(CameraLookAt, MapsTheTargetOntoTheNegativeZAxisWithUpAlongY) {
    struct Case {
        const char* name;
        Vec3 eye, target, up;
    };
    const Case cases[] = {
        {"down -z from the origin", {0, 0, 0}, {0, 0, -1}, {0, 1, 0}},
        {"from +x", {10, 0, 0}, {0, 0, 0}, {0, 1, 0}},
        {"oblique, far away", {3, 4, 12}, {-1, 2, 0.5f}, {0, 1, 0}},
        {"up not unit nor upright", {0, 0, 5}, {0, 0, 0}, {0.2f, 3, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Matrix4 m = LookAtMatrix(c.eye, c.target, c.up);
        // Points are transformed with w of 1 so the translation applies; the up vector below uses
        // w of 0 so only the rotation acts on it.
        const Vec4 eye = TransformVector(m, {c.eye.x, c.eye.y, c.eye.z, 1});
        EXPECT_TRUE(NearVec({eye.x, eye.y, eye.z}, {0, 0, 0}, 1e-5f));
        const float distance = Length(c.target - c.eye);
        const Vec4 target = TransformVector(m, {c.target.x, c.target.y, c.target.z, 1});
        EXPECT_TRUE(NearVec({target.x, target.y, target.z}, {0, 0, -distance}, 1e-4f));
        // The up vector lands in the upper half of the yz plane.
        const Vec4 up = TransformVector(m, {c.up.x, c.up.y, c.up.z, 0});
        EXPECT_NEAR(up.x, 0, 1e-5f);
        EXPECT_GT(up.y, 0);
    }
}

TEST(CameraLookAt, TableOfKnownMatrices) {
    // Looking along -z from (0, 0, 5): a pure move by -5.
    EXPECT_TRUE(NearMatrix(LookAtMatrix({0, 0, 5}, {0, 0, 0}, {0, 1, 0}), TranslationMatrix(0, 0, -5), 0));
    // From +x towards the origin: world -x becomes eye -z, world z eye x.
    const Matrix4 side = LookAtMatrix({10, 0, 0}, {0, 0, 0}, {0, 1, 0});
    // Read column by column, the first column sends world x to eye z and the last moves by -10
    // along eye z, so the eye at (10, 0, 0) lands on the origin.
    const Matrix4 expected = {{0, 0, 1, 0, 0, 1, 0, 0, -1, 0, 0, 0, 0, 0, -10, 1}};
    EXPECT_TRUE(NearMatrix(side, expected, 1e-6f));
}

TEST(CameraProjection, PolynomialTangentFollowsTan) {
    for (float degrees : {1.0f, 22.5f, 30.0f, 45.0f}) {
        const float x = degrees * 3.1415927f / 180.0f;
        // The tolerance is relative, two parts in a million of tan itself, so it stays tight at 1
        // degree where the tangent is small.
        EXPECT_NEAR(PolynomialTan(x), std::tan(x), 2e-6f * std::tan(x)) << degrees;
    }
}

TEST_F(CameraTest, StartSetsTheProjectionFromTheRenderersViewport) {
    backend.rendererView = {0, 0, 320, 240, 240};
    e.Begin3D(1, 1000, 90);
    const float aspect = 320.0f / 240.0f;
    // A 90-degree field of view gives a half-angle of pi/4, whose tangent sets both scale terms.
    const float h = PolynomialTan(3.1415927f / 4);
    const Matrix4& p = backend.state.projection;
    EXPECT_NEAR(p.m[0], 1 / (aspect * h), 1e-6f);
    EXPECT_NEAR(p.m[5], 1 / h, 1e-6f);
    // With near 1 and far 1000 the depth terms are -(far + near)/(far - near) = -1001/999 and -2
    // far near/(far - near) = -2000/999, and m[11] of -1 copies -z into w for the perspective
    // divide.
    EXPECT_NEAR(p.m[10], -1001.0f / 999.0f, 1e-6f);
    EXPECT_NEAR(p.m[14], -2000.0f / 999.0f, 1e-6f);
    EXPECT_EQ(p.m[11], -1.0f);
    const int32_t viewport[4] = {0, 0, 320, 240};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(backend.state.viewport[i], viewport[i]);

    // A 2D viewport of 100 x 50 at (10, 20) from the top of a 240-high window.
    backend.rendererView = {10, 20, 100, 50, 240};
    e.Begin3D(1, 1000, 90);
    // GL counts viewport rows from the bottom, so a y of 20 from the top of a 240-high window
    // becomes 240 - 20 - 50 = 170.
    const int32_t lower[4] = {10, 170, 100, 50};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(backend.state.viewport[i], lower[i]);
    // The aspect now comes from the 100 x 50 viewport, which is 2, not from the window.
    EXPECT_NEAR(backend.state.projection.m[0], 1 / (2.0f * h), 1e-6f);
}

TEST_F(CameraTest, NonPositiveFieldOfViewGivesAnOrthographicProjection) {
    e.Begin3D(1, 1000, -90);  // half-height 100 x tan 45
    const Matrix4& p = backend.state.projection;
    // An orthographic m[5] is the reciprocal of the half-height, here 1/100, and m[0] the
    // reciprocal of the half-width, 100 times the 4:3 aspect.
    EXPECT_NEAR(p.m[5], 1 / 100.0f, 1e-7f);
    EXPECT_NEAR(p.m[0], 1 / (100.0f * 320 / 240), 1e-7f);
    // m[11] of 0 and m[15] of 1 leave w at 1, so there is no perspective divide.
    EXPECT_EQ(p.m[11], 0.0f);
    EXPECT_EQ(p.m[15], 1.0f);
    // 1.553343 radians is 89 degrees, so the negative field of view gets the same capped cone
    // tangent as a wide one.
    EXPECT_NEAR(e.viewConeTan, std::tan(1.553343), 1e-3);

    // A field of view of 0 gives a box of height 0, which GL refuses: the
    // projection stays the identity.
    e.Begin3D(1, 1000, 0);
    EXPECT_TRUE(NearMatrix(backend.state.projection, IdentityMatrix(), 0));
}

TEST_F(CameraTest, ViewConeTangentAddsFiveDegreesUpToEightyNine) {
    struct Case {
        float fov;
        double tangent;
    };
    // The tangent is of the field of view plus 5 degrees, capped at 89: 45 gives tan 50, 83 gives
    // tan 88, and 84, 90 and 170 all reach the cap, whose tangent is about 57.29.
    const Case cases[] = {{45, std::tan(50 * M_PI / 180)}, {84, 57.29}, {90, 57.29}, {170, 57.29}, {83, std::tan(88 * M_PI / 180)}};
    for (const Case& c : cases) {
        e.Begin3D(1, 100, c.fov);
        EXPECT_NEAR(e.viewConeTan, c.tangent, c.tangent * 1e-3) << c.fov;
    }
}

TEST_F(CameraTest, StartResetsTheSceneAndLooksDownNegativeZ) {
    e.SetCameraUp(1, 0, 0);
    e.MoveEntity(4, 4, 4);
    e.PushEntity();
    e.textureOffsetU = 0.5f;
    e.sphereMapping = 1;
    e.shadowCasting = 1;
    e.cullMode = 1;
    e.SetCamera(3, 3, 3, 0, 0, 0);

    e.Begin3D(2, 50, 60);
    EXPECT_EQ(e.entityLevel, 0);
    // The comma expression rebuilds the entity matrix first, so the world matrix read after it
    // reflects the reset rather than the earlier move by (4, 4, 4).
    EXPECT_TRUE(NearMatrix((e.BuildEntityMatrix(), e.CurrentEntity().worldMatrix), IdentityMatrix(), 0));
    EXPECT_EQ(e.textureOffsetU, 0.0f);
    EXPECT_EQ(e.sphereMapping, 0);
    EXPECT_EQ(e.shadowCasting, 0);
    EXPECT_EQ(e.cullMode, 0);
    EXPECT_EQ(e.nearPlane, 2.0f);
    EXPECT_EQ(e.farPlane, 50.0f);
    EXPECT_TRUE(NearVec({e.cameraUp[0], e.cameraUp[1], e.cameraUp[2]}, {0, 1, 0}, 0));
    EXPECT_TRUE(NearVec({e.cameraEye[0], e.cameraEye[1], e.cameraEye[2]}, {0, 0, 0}, 0));
    EXPECT_TRUE(NearMatrix(e.cameraMatrix, IdentityMatrix(), 0));
    EXPECT_TRUE(NearMatrix(backend.state.modelView, IdentityMatrix(), 0));
}

TEST_F(CameraTest, SetCameraLoadsTheLookAtWithTheStoredUpAndResetsTheEntities) {
    e.Begin3D(1, 100, 60);
    e.MoveEntity(1, 1, 1);
    e.PushEntity();
    SetCameraUp(0, 0, 1);
    // The command forms use the stored up of (0, 0, 1) rather than the default y up, which the
    // expected matrix reproduces.
    SetCamera(0, -10, 0, 0, 0, 0);
    const Matrix4 expected = LookAtMatrix({0, -10, 0}, {0, 0, 0}, {0, 0, 1});
    EXPECT_TRUE(NearMatrix(e.cameraMatrix, expected, 0));
    EXPECT_TRUE(NearMatrix(backend.state.modelView, expected, 0));
    EXPECT_TRUE(NearVec({e.cameraEye[0], e.cameraEye[1], e.cameraEye[2]}, {0, -10, 0}, 0));
    // Placing the camera also empties the entity stack pushed above.
    EXPECT_EQ(e.entityLevel, 0);
    EXPECT_TRUE(NearVec(Apply({0, 0, 0}), {0, 0, 0}, 0));
    // World +z is the camera's up: it lands on eye +y.
    const Vec4 up = TransformVector(e.cameraMatrix, {0, 0, 1, 0});
    EXPECT_TRUE(NearVec({up.x, up.y, up.z}, {0, 1, 0}));
}

TEST_F(CameraTest, StartCommandResetsCullingLightsAndTextureSelection) {
    // Culling is reduced to a sign: -7 gives -1 and 0.2 gives 1, a NaN also gives -1, and
    // savedCullMode always follows the same value.
    SetCulling(-7);
    EXPECT_EQ(e.cullMode, -1);
    EXPECT_EQ(savedCullMode, -1);
    SetCulling(0.2);
    EXPECT_EQ(e.cullMode, 1);
    SetCulling(NAN);
    EXPECT_EQ(e.cullMode, -1);
    e.lightMask = 3;
    selectedTexture = 4;
    selectedTexture2 = 5;
    // One Start3D must clear culling and its saved copy, the light mask and both texture
    // selections, and at 45 degrees it sets the cone tangent to tan 50.
    Start3D(1, 100, 45);
    EXPECT_EQ(e.cullMode, 0);
    EXPECT_EQ(savedCullMode, 0);
    EXPECT_EQ(e.lightMask, 0);
    EXPECT_EQ(selectedTexture, -1);
    EXPECT_EQ(selectedTexture2, -1);
    EXPECT_NEAR(e.viewConeTan, std::tan(50 * M_PI / 180), 1e-5);
}

}  // namespace
