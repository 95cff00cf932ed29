// Light kinds, light and fog parameters and the special light, without GL.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine3d/light_setup.h"
#include "engine3d/rainbows3d.h"

namespace {

// One set of inputs to ClassifyLight and the kind it must give.
struct KindCase {
    float x, y, z, dirX, dirY, dirZ, angle;
    LightKind kind;
};

// The table shows an angle of 0 gives Off even with a position set. An all-zero position and
// direction with any other angle gives the default directional light, never a spot. A position
// with a zero direction is a point light. With a direction, 180 is directional and anything else,
// including negative angles, is a spot.
TEST(LightSetup, KindFollowsTheValuesInOrder) {
    const KindCase cases[] = {
        {1, 2, 3, 0, -1, 0, 0, LightKind::Off},
        {0, 0, 0, 0, 0, 0, 0, LightKind::Off},
        {0, 0, 0, 0, 0, 0, 45, LightKind::DefaultDirectional},  // not a spot
        {0, 0, 0, 0, 0, 0, 180, LightKind::DefaultDirectional},
        {0, 5, 0, 0, -1, 0, 180, LightKind::Directional},
        {0, 5, 0, 0, 0, 0, 90.5f, LightKind::Point},
        {0, 5, 0, 0, 0, 0, 360, LightKind::Point},
        {0, 5, 0, 0, -1, 0, 90, LightKind::Spot},
        {0, 5, 0, 0, -1, 0, 0.001f, LightKind::Spot},
        {0, 5, 0, 0, -1, 0, -30, LightKind::Spot},
    };
    for (const KindCase& c : cases) {
        EXPECT_EQ(ClassifyLight(c.x, c.y, c.z, c.dirX, c.dirY, c.dirZ, c.angle), c.kind)
            << "angle " << c.angle << " at (" << c.x << ", " << c.y << ", " << c.z << ")";
    }
}

// Checks only the first expected.size() values of actual, which must hold at least that many.
void ExpectVector(const float* actual, std::vector<float> expected, const char* what) {
    for (size_t i = 0; i < expected.size(); ++i) EXPECT_NEAR(actual[i], expected[i], 1e-6f) << what << " " << i;
}

TEST(LightSetup, ParametersPerKind) {
    // Light 10 is light 2; colour 0x0080FF is red 1, green 128/255, blue 0.
    const float g = 128.0f / 255.0f;
    // The directional position is the negated, normalised direction with w 0, so (0, -2, 0) gives
    // (0, 1, 0, 0) and the position 7, 8, 9 is not used.
    const LightSetup directional = BuildLightSetup(10, 0x0080FF, 7, 8, 9, 0, -2, 0, 180);
    EXPECT_EQ(directional.index, 2);
    ExpectVector(directional.position, {0, 1, 0, 0}, "directional position");
    ExpectVector(directional.diffuse, {1, g, 0, 1}, "directional diffuse");
    // Directional and default lights get black specular, while the point and spot cases below take
    // their specular from the colour.
    ExpectVector(directional.specular, {0, 0, 0, 1}, "directional specular");
    EXPECT_EQ(directional.cutoff, 180.0f);

    const LightSetup fallback = BuildLightSetup(0, 0xFFFFFF, 0, 0, 0, 0, 0, 0, 45);
    ExpectVector(fallback.position, {0, 0, 1, 0}, "default position");
    ExpectVector(fallback.specular, {0, 0, 0, 1}, "default specular");
    EXPECT_EQ(fallback.cutoff, 180.0f);

    const LightSetup point = BuildLightSetup(7, 0xFF0000, 1, 2, 3, 0, 0, 1, 120);
    ExpectVector(point.position, {1, 2, 3, 1}, "point position");
    ExpectVector(point.specular, {0, 0, 1, 1}, "point specular");
    EXPECT_EQ(point.cutoff, 180.0f);

    // Light numbers wrap within the eight GL lights: 10 gives 2 and 8 gives 0. The direction (3,
    // 0, 4) has length 5, so it normalises to (0.6, 0, 0.8).
    const LightSetup spot = BuildLightSetup(8, 0x00FF00, 1, 2, 3, 3, 0, 4, 30);
    EXPECT_EQ(spot.index, 0);
    ExpectVector(spot.position, {1, 2, 3, 1}, "spot position");
    ExpectVector(spot.spotDirection, {0.6f, 0, 0.8f}, "spot direction");
    ExpectVector(spot.specular, {0, 1, 0, 1}, "spot specular");
    EXPECT_EQ(spot.cutoff, 30.0f);

    // A direction too short to normalise is used as it is.
    const LightSetup tiny = BuildLightSetup(1, 0, 0, 0, 0, 0.0001f, 0, 0, 180);
    ExpectVector(tiny.position, {-0.0001f, 0, 0, 0}, "tiny direction");
}

// When both start and end are 0, the near and far values passed last (1 and 500) are used. The
// colour's low byte is red and alpha is 0.
TEST(LightSetup, FogParameters) {
    const FogSetup linearDefault = BuildFogSetup(0xFFFFFF, 0, 0, 0, 1, 500);
    EXPECT_FALSE(linearDefault.exponential);
    EXPECT_EQ(linearDefault.start, 1.0f);
    EXPECT_EQ(linearDefault.end, 500.0f);
    ExpectVector(linearDefault.colour, {1, 1, 1, 0}, "white fog");

    const FogSetup linear = BuildFogSetup(0x0000FF, 0, 0, 20, 1, 500);  // only one of them 0
    EXPECT_EQ(linear.start, 0.0f);
    EXPECT_EQ(linear.end, 20.0f);
    ExpectVector(linear.colour, {1, 0, 0, 0}, "red fog");

    // A negative mode selects exponential fog with the given density.
    const FogSetup exponential = BuildFogSetup(0, -2, 0.25f, 99, 1, 500);
    EXPECT_TRUE(exponential.exponential);
    EXPECT_EQ(exponential.density, 0.25f);
}

TEST(SpecialLight, NegativeLightsChooseTheEffectAndTouchNoLight) {
    Rainbows3D e(nullptr);
    struct Case {
        int32_t light;
        float angle;
        uint8_t kind, casting;
    };
    // Light -1 selects kind 1, while -2 and -100 select kind 2. Casting stays on down to an angle
    // of 0.00001 in size (as with -0.5) and goes off at 0.000009. The position is stored, but no
    // GL light bit is set.
    const Case cases[] = {{-1, 1, 1, 1}, {-2, -0.5f, 2, 1}, {-100, 0.00001f, 2, 1}, {-1, 0.000009f, 1, 0}};
    for (const Case& c : cases) {
        e.SetLight(c.light, 0xFFFFFF, 1, 2, 3, 4, 5, 6, c.angle, 1);
        EXPECT_EQ(e.shadowLightKind, c.kind) << c.light;
        EXPECT_EQ(e.shadowCasting, c.casting) << c.light << " angle " << c.angle;
        EXPECT_EQ(e.shadowLightPos[2], 3.0f);
        EXPECT_EQ(e.lightMask, 0);
        EXPECT_FALSE(e.shadowPass);
    }
    // The shadow volumes start and end the stencil pass at once.
    e.SetLight(-3, 0, 0, 10, 0, 0, 0, 0, 1, 0);
    EXPECT_EQ(e.shadowLightKind, 3);
    EXPECT_TRUE(e.shadowPass);
    e.SetLight(-3, 0, 0, 10, 0, 0, 0, 0, 0, 0);
    EXPECT_EQ(e.shadowCasting, 0);
    EXPECT_FALSE(e.shadowPass);
}

std::vector<std::string> markers;

// Coordinates and size are truncated to whole numbers, so the strings compare exactly.
void RecordPoint(const float at[3], int32_t colour, float size) {
    markers.push_back("point " + std::to_string(static_cast<int>(at[0])) + "," + std::to_string(static_cast<int>(at[1])) +
                      "," + std::to_string(static_cast<int>(at[2])) + " " + std::to_string(colour) + " " +
                      std::to_string(static_cast<int>(size)));
}

// Records only the start's y and the rounded end point, which is enough to tell the spot line
// apart.
void RecordLine(const float from[3], const float to[3], int32_t colour, float width) {
    markers.push_back("line " + std::to_string(static_cast<int>(from[1])) + " to " +
                      std::to_string(static_cast<int>(std::lround(to[0]))) + "," +
                      std::to_string(static_cast<int>(std::lround(to[1]))) + "," +
                      std::to_string(static_cast<int>(std::lround(to[2]))) + " " + std::to_string(colour) + " " +
                      std::to_string(static_cast<int>(width)));
}

// Installs the recording hooks before any SetLight call, so the marker drawing is captured.
TEST(LightMarkers, DrawnInDebugModeForAllButTheDefaultLight) {
    lightMarkerHooks.point = RecordPoint;
    lightMarkerHooks.line = RecordLine;
    Rainbows3D e(nullptr);
    struct Case {
        float x, y, z, dirX, dirY, dirZ, angle;
        int32_t debug;
        std::vector<std::string> expected;
    };
    // Every case that draws a marker puts a point at the light's position with this colour and
    // size 40.
    const std::string point = "point 0,10,0 " + std::to_string(0x80C8FF) + " 40";
    // Only the spot adds a line. From y 10 along the normalised direction (0, -1, 0), it ends at y
    // -490, 500 units away. Directional and point lights draw just the point, and the default
    // light, debug 0 and angle 0 draw nothing.
    const Case cases[] = {
        {0, 10, 0, 0, -2, 0, 45, 1, {point, "line 10 to 0,-490,0 " + std::to_string(0x6CAAE1) + " 3"}},
        {0, 10, 0, 0, 0, 0, 120, 1, {point}},
        {0, 10, 0, 0, -1, 0, 180, 1, {point}},
        {0, 0, 0, 0, 0, 0, 45, 1, {}},
        {0, 10, 0, 0, -1, 0, 45, 0, {}},
        {0, 10, 0, 0, -1, 0, 0, 1, {}},  // switched off
    };
    for (const Case& c : cases) {
        markers.clear();
        e.SetLight(1, 0xFFFFFF, c.x, c.y, c.z, c.dirX, c.dirY, c.dirZ, c.angle, c.debug);
        EXPECT_EQ(markers, c.expected) << "angle " << c.angle << " debug " << c.debug;
    }
    // Puts the default hooks back so that later tests record nothing.
    lightMarkerHooks = LightMarkerHooks();
}

}  // namespace
