// Lights and fog in a real OpenGL context: the state read back from GL, and a
// lit quad's pixels.
#include <vector>

#include "engine3d/light_shader_commands.h"
#include "engine3d/space_commands.h"
#include "engine3d/tests/gl_scene_fixture.h"

namespace {

using LightGlTest = GlSceneTest;

std::vector<float> LightValues(GLenum light, GLenum name, int count) {
    std::vector<float> v(4, -99.0f);
    glGetLightfv(light, name, v.data());
    v.resize(static_cast<size_t>(count));
    return v;
}

TEST_F(LightGlTest, LightParametersReachGl) {
    struct Case {
        double light, colour, x, y, z, dirX, dirY, dirZ, angle;
        GLenum glLight;
        std::vector<float> position, diffuse, specular;
        float cutoff;
    };
    const Case cases[] = {
        // Light 10 is GL light 2; falling downwards means lit from above.
        {10, 0x0000FF, 4, 5, 6, 0, -1, 0, 180, GL_LIGHT2, {0, 1, 0, 0}, {1, 0, 0, 1}, {0, 0, 0, 1}, 180},
        {0, 0x00FF00, 0, 0, 0, 0, 0, 0, 45, GL_LIGHT0, {0, 0, 1, 0}, {0, 1, 0, 1}, {0, 0, 0, 1}, 180},
        {7, 0xFF0000, 1, 2, 3, 0, 0, 0, 100, GL_LIGHT7, {1, 2, 3, 1}, {0, 0, 1, 1}, {0, 0, 1, 1}, 180},
        {3, 0xFFFFFF, 1, 2, 3, 0, 0, -5, 30, GL_LIGHT3, {1, 2, 3, 1}, {1, 1, 1, 1}, {1, 1, 1, 1}, 30},
    };
    for (const Case& c : cases) {
        SetLight(c.light, c.colour, c.x, c.y, c.z, c.dirX, c.dirY, c.dirZ, c.angle);
        EXPECT_EQ(glIsEnabled(c.glLight), GL_TRUE) << c.light;
        EXPECT_EQ(LightValues(c.glLight, GL_POSITION, 4), c.position) << c.light;
        EXPECT_EQ(LightValues(c.glLight, GL_DIFFUSE, 4), c.diffuse) << c.light;
        EXPECT_EQ(LightValues(c.glLight, GL_SPECULAR, 4), c.specular) << c.light;
        EXPECT_EQ(LightValues(c.glLight, GL_SPOT_CUTOFF, 1)[0], c.cutoff) << c.light;
    }
    EXPECT_EQ(LightValues(GL_LIGHT3, GL_SPOT_DIRECTION, 3), (std::vector<float>{0, 0, -1}));
    EXPECT_EQ(glIsEnabled(GL_LIGHTING), GL_TRUE);
    EXPECT_EQ(glIsEnabled(GL_COLOR_MATERIAL), GL_TRUE);
    GLint tracked = 0;
    glGetIntegerv(GL_COLOR_MATERIAL_PARAMETER, &tracked);
    EXPECT_EQ(tracked, GL_DIFFUSE);
    EXPECT_EQ(e->lightMask, (1 << 2) | (1 << 0) | (1 << 7) | (1 << 3));
}

TEST_F(LightGlTest, PositionsAreGivenInCameraCoordinates) {
    Start3D(1, 100, 60);
    SetCamera(0, 0, 10, 0, 0, 0);
    SetLight(1, 0xFFFFFF, 0, 0, 0, 0, 0, 0, 120);  // all zero is the default light
    SetLight(1, 0xFFFFFF, 0, 3, 0, 0, 0, 0, 120);
    // GL stores the point in eye space: 10 units in front of the camera.
    EXPECT_EQ(LightValues(GL_LIGHT1, GL_POSITION, 4), (std::vector<float>{0, 3, -10, 1}));
}

TEST_F(LightGlTest, LightingStaysOnUntilTheLastLightGoesOff) {
    SetLight(2, 0xFFFFFF, 0, 0, 0, 0, 0, 0, 180);
    SetLight(5, 0xFFFFFF, 0, 0, 0, 0, 0, 0, 180);
    SetLight(2, 0xFFFFFF, 0, 0, 0, 0, 0, 0, 0);
    EXPECT_EQ(glIsEnabled(GL_LIGHT2), GL_FALSE);
    EXPECT_EQ(glIsEnabled(GL_LIGHTING), GL_TRUE);
    SetLight(13, 0xFFFFFF, 0, 0, 0, 0, 0, 0, 0);  // light 5 again
    EXPECT_EQ(glIsEnabled(GL_LIGHT5), GL_FALSE);
    EXPECT_EQ(glIsEnabled(GL_LIGHTING), GL_FALSE);
    EXPECT_EQ(e->lightMask, 0);
}

TEST_F(LightGlTest, CameraLightShinesFromTheCameraTowardsTheOrigin) {
    Start3D(1, 100, 60);
    SetCamera(0, 0, 10, 0, 0, 0);
    SetCameraLight(4, 0xFFFFFF);
    // Directional (w 0) from the camera's side; in eye space that is +z.
    EXPECT_EQ(LightValues(GL_LIGHT4, GL_POSITION, 4), (std::vector<float>{0, 0, 1, 0}));
}

TEST_F(LightGlTest, FogStateReachesGl) {
    Start3D(1, 500, 45);
    SetFog(0xFFFFFF, 0, 0, 0);
    float values[4] = {};
    GLint mode = 0;
    EXPECT_EQ(glIsEnabled(GL_FOG), GL_TRUE);
    glGetIntegerv(GL_FOG_MODE, &mode);
    EXPECT_EQ(mode, GL_LINEAR);
    glGetFloatv(GL_FOG_START, values);
    EXPECT_EQ(values[0], 1.0f);
    glGetFloatv(GL_FOG_END, values);
    EXPECT_EQ(values[0], 500.0f);
    glGetFloatv(GL_FOG_COLOR, values);
    EXPECT_EQ(std::vector<float>(values, values + 4), (std::vector<float>{1, 1, 1, 0}));

    // -1 only switches fog off: mode and colour stay.
    SetFog(-1, 1, 0.5, 0);
    EXPECT_EQ(glIsEnabled(GL_FOG), GL_FALSE);
    glGetIntegerv(GL_FOG_MODE, &mode);
    EXPECT_EQ(mode, GL_LINEAR);

    SetFog(0x0000FF, 1, 0.25, 7);
    glGetIntegerv(GL_FOG_MODE, &mode);
    EXPECT_EQ(mode, GL_EXP);
    glGetFloatv(GL_FOG_DENSITY, values);
    EXPECT_EQ(values[0], 0.25f);
    glGetFloatv(GL_FOG_COLOR, values);
    EXPECT_EQ(std::vector<float>(values, values + 4), (std::vector<float>{1, 0, 0, 0}));
}

// A white quad facing +z in front of the camera, lit by a red directional
// light from in front or from behind.
void DrawQuadFacingTheCamera() {
    glColor3f(1, 1, 1);
    glBegin(GL_QUADS);
    glNormal3f(0, 0, 1);
    glVertex3f(-2, -2, 0);
    glVertex3f(2, -2, 0);
    glVertex3f(2, 2, 0);
    glVertex3f(-2, 2, 0);
    glEnd();
}

TEST_F(LightGlTest, LitQuadIsBrightFacingTheLightAndDarkAwayFromIt) {
    struct Case {
        double dirZ;
        int r, g, b;
    };
    // Facing: the scene ambient 0.2 (the 3D start's colour material left the
    // material ambient white) plus the full red diffuse. Away: only ambient.
    const Case cases[] = {{-1, 255, 51, 51}, {1, 51, 51, 51}};
    for (const Case& c : cases) {
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        Start3D(1, 100, 60);
        SetCamera(0, 0, 5, 0, 0, 0);
        SetLight(0, 0x0000FF, 0, 0, 0, 0, 0, c.dirZ, 180);
        DrawQuadFacingTheCamera();
        uint8_t rgb[3] = {};
        ReadPixel(kWidth / 2, kHeight / 2, rgb);
        EXPECT_TRUE(PixelNear(rgb, c.r, c.g, c.b)) << "light along z " << c.dirZ;
    }
}

TEST_F(LightGlTest, LinearFogBlendsTowardsTheFogColour) {
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    Start3D(1, 100, 60);
    SetCamera(0, 0, 5, 0, 0, 0);
    SetFog(0xFF0000, 0, 0, 10);  // blue fog, half way at depth 5
    glColor3f(1, 1, 1);
    DrawQuadFacingTheCamera();
    uint8_t rgb[3] = {};
    ReadPixel(kWidth / 2, kHeight / 2, rgb);
    EXPECT_TRUE(PixelNear(rgb, 128, 128, 255, 2));
}

}  // namespace
