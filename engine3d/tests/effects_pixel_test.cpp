// Dot3 bump mapping, cel shading and the cel outline drawn in a real OpenGL
// context (run under xvfb-run): the dot3 brightness follows the light's
// angle to the surface, a cel-shaded sphere shows only the ramp's steps, the
// outline is a black rim of the predicted width around the silhouette, and
// without the multitexture entry points the effects still draw, narrowed.
#include <GL/gl.h>
#include <GL/glext.h>

#include <cmath>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine3d/cel_shading.h"
#include "engine3d/draw_commands.h"
#include "engine3d/light_shader_commands.h"
#include "engine3d/tests/gl_scene_fixture.h"

namespace {

constexpr int32_t kQuad = 20;
constexpr int32_t kSphere = 21;
constexpr int32_t kPictureSprite = 7;
constexpr int32_t kNormalMapSprite = 8;
constexpr Rgb kNormal{128, 128, 255};  // the normal (0, 0, 1) as a texel
constexpr Rgb kPicture{200, 160, 120};
constexpr double kPi = 3.14159265358979;
// Cleared background: no grey, so sphere pixels (grey or black) stand out.
constexpr int kBackground[3] = {0, 0, 90};
// A ramp of four even steps: s below 0.25, 0.5, 0.75 and above.
constexpr uint8_t kRamp[4] = {64, 128, 192, 255};

class EffectsPixelDrawTest : public GlSceneTest {
protected:
    EffectsPixelDrawTest() : GlSceneTest(320, 240) {}

    void SetUp() override {
        GlSceneTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        MakeSpriteTexture(kPictureSprite, kPicture, kPicture);
        MakeSpriteTexture(kNormalMapSprite, kNormal, kNormal);
        BuildQuad();
        BuildSphere();
        SetCelRamp(*e, kRamp, 4);
    }

    void TearDown() override {
        if (renderer) FreeCelRamp();
        GlSceneTest::TearDown();
    }

    // A 2 x 2 quad in the plane z = 0, u along x and v along y, its strip
    // running clockwise seen from +z, so that its normal is +z.
    void BuildQuad() {
        e->NewObject(kQuad, 1);
        for (float y : {1.0f, -1.0f})
            for (float x : {-1.0f, 1.0f}) e->AddObjectVertex(x, y, 0, (x + 1) / 2, (y + 1) / 2, 0xFFFFFF);
        e->FinishObject();
    }

    // A white unit sphere, one strip per band of latitude; seen from outside
    // its faces run clockwise, so its normals point out and cull mode 1
    // keeps its outside.
    void BuildSphere() {
        constexpr int kBands = 24;
        constexpr int kSegments = 32;
        const auto point = [](int band, int segment, float out[3]) {
            const double latitude = kPi / 2 - kPi * band / kBands;
            const double longitude = 2 * kPi * segment / kSegments;
            out[0] = static_cast<float>(std::cos(latitude) * std::sin(longitude));
            out[1] = static_cast<float>(std::sin(latitude));
            out[2] = static_cast<float>(std::cos(latitude) * std::cos(longitude));
        };
        e->NewObject(kSphere, 1);
        for (int band = 0; band < kBands; ++band) {
            if (band > 0) e->BeginPrimitive(1);
            for (int segment = 0; segment <= kSegments; ++segment) {
                float top[3], bottom[3];
                point(band, segment, top);
                point(band + 1, segment, bottom);
                e->AddObjectVertex(bottom[0], bottom[1], bottom[2], 0, 0, 0xFFFFFF);
                e->AddObjectVertex(top[0], top[1], top[2], 0, 0, 0xFFFFFF);
            }
        }
        e->FinishObject();
    }

    void Clear() {
        glClearColor(kBackground[0] / 255.0f, kBackground[1] / 255.0f, kBackground[2] / 255.0f, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }

    // The quad seen square-on from 5 units with a 90 degree view, dot3 light
    // 1000 units away at the given angle from its normal (in the x-z plane).
    void DrawDot3Quad(double angleDegrees) {
        Clear();
        Start3D(1, 2000, 90);
        SetCamera(0, 0, 5, 0, 0, 0);
        const double a = angleDegrees * kPi / 180;
        SetLight(-1, 0, 1000 * std::sin(a), 0, 1000 * std::cos(a), 0, 0, 0, 1);
        SelectTextures(kPictureSprite, kNormalMapSprite);
        DrawObjectFrame(kQuad, 0);
    }

    // The sphere 4 units away with an 80 degree view; the cel light 1000
    // units away at the given angle from the camera's direction.
    void DrawCelSphere(double lightDegrees, double culling) {
        Clear();
        Start3D(1, 2000, 80);
        SetCamera(0, 0, 4, 0, 0, 0);
        SetCulling(culling);
        const double a = lightDegrees * kPi / 180;
        SetLight(-2, 0, 1000 * std::sin(a), 0, 1000 * std::cos(a), 0, 0, 0, 1);
        SelectTextures(-1, -1);
        DrawObjectFrame(kSphere, 0);
    }

    static bool IsBackground(Rgb p) {
        return std::abs(p.r - kBackground[0]) <= 1 && std::abs(p.g - kBackground[1]) <= 1 &&
               std::abs(p.b - kBackground[2]) <= 1;
    }

    // Pixels from the centre of the window to the right before the first
    // one that is background.
    int32_t ExtentRight(const std::vector<uint8_t>& rgb) const {
        int32_t x = windowWidth / 2;
        while (x < windowWidth && !IsBackground(PixelAt(rgb, x, windowHeight / 2))) ++x;
        return x - windowWidth / 2;
    }

    void ExpectDrawStateRestored() {
        for (int unit = 1; unit >= 0; --unit) {
            if (gl.glClientActiveTextureARB) gl.glClientActiveTextureARB(GL_TEXTURE0_ARB + unit);
            if (gl.glActiveTextureARB) gl.glActiveTextureARB(GL_TEXTURE0_ARB + unit);
            EXPECT_EQ(glIsEnabled(GL_TEXTURE_COORD_ARRAY), GL_FALSE) << "unit " << unit;
            GLint mode = 0;
            glGetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &mode);
            EXPECT_EQ(mode, GL_MODULATE) << "unit " << unit;
            if (!gl.glActiveTextureARB) break;
        }
        for (GLenum array : {GL_VERTEX_ARRAY, GL_COLOR_ARRAY, GL_NORMAL_ARRAY})
            EXPECT_EQ(glIsEnabled(array), GL_FALSE) << "array " << array;
        GLint value = 0;
        glGetIntegerv(GL_DEPTH_FUNC, &value);
        EXPECT_EQ(value, GL_LESS);
        glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &value);
        EXPECT_EQ(value, 1);
        GLfloat colour[4] = {};
        glGetFloatv(GL_CURRENT_COLOR, colour);
        EXPECT_EQ(colour[0] + colour[1] + colour[2], 3.0f);
    }
};

// The normal map's texel is the surface normal, so the dot3 product is the
// cosine of the light's angle to the normal (none from behind), and the
// picture on the second unit is scaled by it.
TEST_F(EffectsPixelDrawTest, Dot3BrightnessFollowsTheLightsAngle) {
    struct Case {
        double angle;
        double brightness;
    };
    for (const Case& c : {Case{0, 1.0}, Case{40, std::cos(40 * kPi / 180)}, Case{60, 0.5}, Case{90, 0.0},
                          Case{-60, 0.5}, Case{135, 0.0}}) {
        DrawDot3Quad(c.angle);
        const std::vector<uint8_t> screen = ReadScreen();
        for (const auto& at : {std::pair<int, int>{160, 120}, {140, 100}, {180, 140}}) {
            const Rgb p = PixelAt(screen, at.first, at.second);
            const Rgb expected{static_cast<int>(std::lround(kPicture.r * c.brightness)),
                               static_cast<int>(std::lround(kPicture.g * c.brightness)),
                               static_cast<int>(std::lround(kPicture.b * c.brightness))};
            EXPECT_TRUE(PixelNear(p, expected, 2))
                << "light at " << c.angle << " degrees, pixel " << at.first << ", " << at.second;
        }
        ExpectDrawStateRestored();
    }
}

// Cel shading looks the light's incidence up in the ramp per pixel: the
// sphere shows exactly the steps its normals reach, with at most a pixel of
// filtered blend where two steps meet.
TEST_F(EffectsPixelDrawTest, CelSphereShowsOnlyTheRampStepsItReaches) {
    struct Case {
        double lightDegrees;
        std::set<int> steps;
    };
    // From 60 degrees every incidence from turned away to straight on is in
    // view. From the camera's side every point in view has the light at
    // least a quarter on (its normal at most 75.5 degrees from the view
    // direction, seen from 4 radii), so the lowest step is never reached.
    const Case cases[] = {{60, {64, 128, 192, 255}}, {0, {128, 192, 255}}};
    for (const Case& c : cases) {
        DrawCelSphere(c.lightDegrees, 0);
        const std::vector<uint8_t> screen = ReadScreen();
        std::map<int, int> counts;
        int32_t spherePixels = 0;
        int32_t onASteps = 0;
        for (int32_t y = 0; y < windowHeight; ++y) {
            for (int32_t x = 0; x < windowWidth; ++x) {
                const Rgb p = PixelAt(screen, x, y);
                if (IsBackground(p)) continue;
                ++spherePixels;
                EXPECT_LE(std::abs(p.r - p.b), 1) << "white sphere, grey ramp: " << x << ", " << y;
                ++counts[p.r];
                for (uint8_t step : kRamp) onASteps += std::abs(p.r - step) <= 1;
            }
        }
        ASSERT_GT(spherePixels, 3000) << "light at " << c.lightDegrees;
        std::set<int> shown;
        for (const auto& [value, count] : counts) {
            if (count * 100 < spherePixels) continue;  // a blend between steps, not a step
            int nearest = value;
            for (uint8_t step : kRamp)
                if (std::abs(value - step) <= 1) nearest = step;
            shown.insert(nearest);
        }
        EXPECT_EQ(shown, c.steps) << "light at " << c.lightDegrees;
        EXPECT_GT(onASteps * 100, spherePixels * 92) << "light at " << c.lightDegrees;
        ExpectDrawStateRestored();
    }
}

// With culling on, the faces turned away are pushed out by the outline width
// and drawn black: a rim outside the silhouette as wide as the width shows
// at the sphere's distance, and no pixel inside the silhouette changes.
TEST_F(EffectsPixelDrawTest, OutlineIsABlackRimOfTheWidthAroundTheSilhouette) {
    DrawCelSphere(0, 0);
    const std::vector<uint8_t> plain = ReadScreen();
    DrawCelSphere(0, 1);
    const std::vector<uint8_t> outlined = ReadScreen();
    ExpectDrawStateRestored();
    GLint frontFace = 0;
    glGetIntegerv(GL_FRONT_FACE, &frontFace);
    EXPECT_EQ(frontFace, GL_CW);
    EXPECT_EQ(glIsEnabled(GL_CULL_FACE), GL_TRUE);
    EXPECT_EQ(glIsEnabled(GL_LIGHTING), GL_FALSE);

    int32_t changedInside = 0, rimPixels = 0, notBlackRim = 0;
    for (int32_t y = 0; y < windowHeight; ++y) {
        for (int32_t x = 0; x < windowWidth; ++x) {
            const Rgb before = PixelAt(plain, x, y), after = PixelAt(outlined, x, y);
            if (!IsBackground(before)) {
                changedInside += before.r != after.r || before.g != after.g || before.b != after.b;
            } else if (!IsBackground(after)) {
                ++rimPixels;
                notBlackRim += after.r + after.g + after.b != 0;
            }
        }
    }
    EXPECT_EQ(changedInside, 0);
    EXPECT_EQ(notBlackRim, 0);

    // Width: 4 units x tan(85 degrees) x 0.003. The silhouette of a sphere of
    // radius r seen from 4 units spans tan(asin(r / 4)) x 120 / tan(40 degrees) pixels.
    const double width = 4 * std::tan(85 * kPi / 180) * 0.003;
    const auto silhouette = [](double radius) {
        return std::tan(std::asin(radius / 4)) * 120 / std::tan(40 * kPi / 180);
    };
    const int32_t sphereRight = ExtentRight(plain);
    const int32_t rimRight = ExtentRight(outlined);
    EXPECT_NEAR(sphereRight, silhouette(1), 1.5);
    EXPECT_NEAR(rimRight - sphereRight, silhouette(1 + width) - silhouette(1), 1.5);
    // A ring of that width all round, not a few stray pixels.
    const double ring = kPi * (silhouette(1 + width) * silhouette(1 + width) - silhouette(1) * silhouette(1));
    EXPECT_NEAR(rimPixels, ring, ring * 0.15);
}

// Without the outline (culling off) the ramp comes off the second unit all
// the same: a later plain draw in the same scene looks as it did before.
TEST_F(EffectsPixelDrawTest, CelDrawLeavesNoRampForLaterDraws) {
    Start3D(1, 2000, 80);
    SetCamera(0, 0, 4, 0, 0, 0);
    const auto plainDraw = [&] {
        Clear();
        SelectTextures(kPictureSprite, -1);
        DrawObjectFrame(kSphere, 0);
        return ReadScreen();
    };
    const std::vector<uint8_t> before = plainDraw();
    const Rgb centre = PixelAt(before, 160, 120);
    EXPECT_TRUE(PixelNear(centre, kPicture));

    SetLight(-2, 0, 1000, 0, 1000, 0, 0, 0, 1);
    DrawObjectFrame(kSphere, 0);
    SetLight(-2, 0, 0, 0, 0, 0, 0, 0, 0);  // the special light off again
    if (gl.glActiveTextureARB) gl.glActiveTextureARB(GL_TEXTURE1_ARB);
    EXPECT_EQ(glIsEnabled(GL_TEXTURE_2D), GL_FALSE);
    if (gl.glActiveTextureARB) gl.glActiveTextureARB(GL_TEXTURE0_ARB);
    EXPECT_EQ(plainDraw(), before);
}

// A driver without multitexture: no second unit, no combiner, no per-vertex
// values and no buffer objects. The dot3 quad shows its picture unlit, the
// cel sphere its plain white, and the outline is still drawn.
TEST_F(EffectsPixelDrawTest, WithoutMultitextureTheEffectsDrawNarrowed) {
    gl.glActiveTextureARB = nullptr;
    gl.glMultiTexCoord2fARB = nullptr;
    gl.glClientActiveTextureARB = nullptr;
    gl.glGenBuffersARB = nullptr;
    gl.glBindBufferARB = nullptr;
    gl.glBufferDataARB = nullptr;
    gl.glDeleteBuffersARB = nullptr;
    gl.glMapBufferARB = nullptr;
    gl.glUnmapBufferARB = nullptr;
    gl.glGetBufferParameterivARB = nullptr;

    DrawDot3Quad(135);  // from behind: black if the combiner had run
    std::vector<uint8_t> screen = ReadScreen();
    Rgb p = PixelAt(screen, 160, 120);
    EXPECT_TRUE(PixelNear(p, kPicture));
    ExpectDrawStateRestored();

    DrawCelSphere(60, 1);
    screen = ReadScreen();
    p = PixelAt(screen, 160, 120);
    EXPECT_TRUE(PixelNear(p, {255, 255, 255}));
    // The rim: black just outside where the sphere ends on the centre row.
    int32_t x = 160;
    while (x < 320 && PixelAt(screen, x, 120).r == 255) ++x;
    const Rgb rim = PixelAt(screen, x + 1, 120);
    EXPECT_EQ(rim.r + rim.g + rim.b, 0) << "at " << x + 1;
    ExpectDrawStateRestored();
}

}  // namespace
