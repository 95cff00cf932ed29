// Objects and debug shapes in a real OpenGL context (run under xvfb-run): a
// textured, vertex-coloured cube built by code shows the expected colours,
// the same with and without buffer objects, and every draw and debug shape
// leaves the state it promises.
#include <GL/gl.h>
#include <GL/glext.h>

#include <string>
#include <vector>

#include "engine3d/draw_commands.h"
#include "engine3d/tests/gl_scene_fixture.h"

namespace {

constexpr int32_t kCube = 12;
constexpr int32_t kHalvesSprite = 5;   // left half one colour, right half another
constexpr int32_t kPlainSprite = 6;    // one colour
constexpr uint32_t kFrontColour = 0x80C0FF;  // 0xBBGGRR: red 255, green 192, blue 128

constexpr Rgb kLeftTexel{200, 100, 50};
constexpr Rgb kRightTexel{100, 200, 250};
constexpr Rgb kPlainTexel{255, 128, 64};
constexpr Rgb kFront{255, 192, 128};

// Per-channel product scaled back to 0..255, rounded by adding 127 before the division. kFront
// with kLeftTexel: (255×200+127)/255 = 200, (192×100+127)/255 = 75, (128×50+127)/255 = 25.
Rgb Modulate(Rgb a, Rgb b) {
    return {(a.r * b.r + 127) / 255, (a.g * b.g + 127) / 255, (a.b * b.b + 127) / 255};
}

class ObjectPixelTest : public GlSceneTest {
protected:
    // A 320 × 240 window, with its centre at (160, 120).
    ObjectPixelTest() : GlSceneTest(320, 240) {}

    void SetUp() override {
        GlSceneTest::SetUp();
        // Without a context, or after a failed base setup, no textures or cube are built.
        if (IsSkipped() || HasFatalFailure()) return;
        MakeSpriteTexture(kHalvesSprite, kLeftTexel, kRightTexel);
        MakeSpriteTexture(kPlainSprite, kPlainTexel, kPlainTexel);
        BuildCube();
    }

    // A 2-unit cube, one strip per face, u running 0..1 across the front face
    // from left to right; every face its own colour.
    void BuildCube() {
        struct Face {
            float corners[4][3];
            uint32_t colour;
        };
        // Corners are listed bottom-left, bottom-right, top-left, top-right, the order that makes
        // each face a strip of two triangles.
        const Face faces[] = {
            {{{-1, -1, 1}, {1, -1, 1}, {-1, 1, 1}, {1, 1, 1}}, kFrontColour},
            {{{-1, -1, -1}, {1, -1, -1}, {-1, 1, -1}, {1, 1, -1}}, 0x00FF00},
            {{{-1, -1, -1}, {-1, -1, 1}, {-1, 1, -1}, {-1, 1, 1}}, 0xFF0000},
            {{{1, -1, -1}, {1, -1, 1}, {1, 1, -1}, {1, 1, 1}}, 0xFFFF00},
            {{{-1, 1, -1}, {1, 1, -1}, {-1, 1, 1}, {1, 1, 1}}, 0x00FFFF},
            {{{-1, -1, -1}, {1, -1, -1}, {-1, -1, 1}, {1, -1, 1}}, 0xFF00FF},
        };
        e->NewObject(kCube, 1);
        bool firstFace = true;
        for (const Face& face : faces) {
            // There is no BeginPrimitive before the first face; its vertices follow NewObject
            // directly.
            if (!firstFace) e->BeginPrimitive(1);
            firstFace = false;
            for (const auto& c : face.corners) {
                // u = (x + 1) / 2 and v = (y + 1) / 2, so the texture spans each face once.
                e->AddObjectVertex(c[0], c[1], c[2], (c[0] + 1) / 2, (c[1] + 1) / 2, face.colour);
            }
        }
        e->FinishObject();
    }

    // Camera 4 units in front of the front face: with a 90 degree view the
    // face covers x 130..190 and y 90..150 (from the top).
    // The 3D start clears the texture offset, so it is given here.
    void DrawScene(double first, double second, double offsetU = 0) {
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        Start3D(1, 100, 90);
        // The front face is 4 units away. With 90 degrees, the 120 pixels from the centre to the
        // top edge span 4 units, so the face's half-size of 1 unit spans 30 pixels: 160 ± 30 by
        // 120 ± 30.
        SetCamera(0, 0, 5, 0, 0, 0);
        SetTextureOffset(offsetU, 0);
        SelectTextures(first, second);
        DrawObjectFrame(kCube, 0);
    }

    // The client arrays and buffer binding a finished draw must leave.
    void ExpectArraysOff() {
        // Unit 1 is checked first so that client unit 0 is the one left selected afterwards.
        for (int unit = 1; unit >= 0; --unit) {
            gl.glClientActiveTextureARB(GL_TEXTURE0_ARB + unit);
            EXPECT_EQ(glIsEnabled(GL_TEXTURE_COORD_ARRAY), GL_FALSE) << "unit " << unit;
        }
        for (GLenum array : {GL_VERTEX_ARRAY, GL_COLOR_ARRAY, GL_NORMAL_ARRAY})
            EXPECT_EQ(glIsEnabled(array), GL_FALSE) << "array " << array;
        GLint buffer = -1;
        glGetIntegerv(GL_ARRAY_BUFFER_BINDING_ARB, &buffer);
        // A draw that used a buffer object must unbind it again.
        EXPECT_EQ(buffer, 0);
    }

    void ExpectWhiteColour() {
        GLfloat colour[4] = {};
        glGetFloatv(GL_CURRENT_COLOR, colour);
        EXPECT_EQ(colour[0], 1.0f);
        EXPECT_EQ(colour[1], 1.0f);
        EXPECT_EQ(colour[2], 1.0f);
        // Alpha must equal the renderer's drawing alpha, not 1.
        EXPECT_EQ(colour[3], renderer->drawingAlpha);
    }
};

TEST_F(ObjectPixelTest, TexturedVertexColouredCubeShowsItsColours) {
    DrawScene(kHalvesSprite, -1);
    const std::vector<uint8_t> screen = ReadScreen();
    // x = 145 lies in the left half of the face (130..160) and x = 175 in the right half; x = 128
    // and y = 88 lie just outside the face, which leaves them black.
    EXPECT_TRUE(PixelNear(PixelAt(screen, 145, 120), Modulate(kFront, kLeftTexel)));
    EXPECT_TRUE(PixelNear(PixelAt(screen, 175, 100), Modulate(kFront, kRightTexel)));
    EXPECT_TRUE(PixelNear(PixelAt(screen, 175, 140), Modulate(kFront, kRightTexel)));
    EXPECT_TRUE(PixelNear(PixelAt(screen, 128, 120), {0, 0, 0}));
    EXPECT_TRUE(PixelNear(PixelAt(screen, 160, 88), {0, 0, 0}));
    ExpectArraysOff();
    ExpectWhiteColour();
    EXPECT_EQ(glIsEnabled(GL_COLOR_MATERIAL), GL_TRUE);
    GLint mode = 0;
    glGetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &mode);
    EXPECT_EQ(mode, GL_MODULATE);
    GLint depth = 0;
    glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &depth);
    // A depth of 1 means the draw popped every matrix it pushed.
    EXPECT_EQ(depth, 1);

    // Frame 0 stays in its buffer: a second draw shows the same picture.
    const uint32_t buffer = e->Slot(kCube)->subMeshes[0].staticBuffer;
    EXPECT_NE(buffer, 0u);
    DrawScene(kHalvesSprite, -1);
    EXPECT_EQ(ReadScreen(), screen);
    EXPECT_EQ(e->Slot(kCube)->subMeshes[0].staticBuffer, buffer);
}

TEST_F(ObjectPixelTest, SamePictureWithoutBufferObjects) {
    for (double offset : {0.0, 0.5}) {
        DrawScene(kHalvesSprite, -1, offset);
        const std::vector<uint8_t> withBuffers = ReadScreen();
        // With the buffer entry points cleared, the draw has to fall back to client memory;
        // savedEntryPoints restores them afterwards.
        gl.glBindBufferARB = nullptr;
        gl.glGenBuffersARB = nullptr;
        gl.glBufferDataARB = nullptr;
        DrawScene(kHalvesSprite, -1, offset);
        const std::vector<uint8_t> fromMemory = ReadScreen();
        gl = savedEntryPoints;
        int32_t differing = 0;
        // Counts the bytes that differ by more than 1 between the two pictures.
        for (size_t i = 0; i < fromMemory.size(); ++i) differing += std::abs(fromMemory[i] - withBuffers[i]) > 1;
        EXPECT_EQ(differing, 0) << "texture offset " << offset;
        ExpectArraysOff();
    }
    // Shifted by half the texture, the left half of the face shows the right texels.
    EXPECT_TRUE(PixelNear(PixelAt(ReadScreen(), 145, 120), Modulate(kFront, kRightTexel)));
}

TEST_F(ObjectPixelTest, TwoUnitsModulateAndLeaveNoArraysOn) {
    DrawScene(kHalvesSprite, kPlainSprite);
    const std::vector<uint8_t> screen = ReadScreen();
    // Two units multiply the vertex colour by both textures, each step rounded as in Modulate.
    EXPECT_TRUE(PixelNear(PixelAt(screen, 145, 120), Modulate(Modulate(kFront, kLeftTexel), kPlainTexel)));
    EXPECT_TRUE(PixelNear(PixelAt(screen, 175, 120), Modulate(Modulate(kFront, kRightTexel), kPlainTexel)));
    ExpectArraysOff();
    ExpectWhiteColour();
    // Unit 1 is checked first so that unit 0 is left active.
    for (int unit = 1; unit >= 0; --unit) {
        gl.glActiveTextureARB(GL_TEXTURE0_ARB + unit);
        GLint mode = 0;
        glGetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &mode);
        EXPECT_EQ(mode, GL_MODULATE) << "unit " << unit;
    }
}

TEST_F(ObjectPixelTest, LitSphereMappedDrawSwitchesNormalsAndTexGenOffAgain) {
    DrawScene(kHalvesSprite, kPlainSprite);
    e->lightMask = 1;
    e->sphereMapping = 1;
    // Lighting and sphere mapping are enabled only for this second draw, so any normal array or
    // texture generation still on afterwards comes from it.
    DrawObjectFrame(kCube, 0);
    GLint client = 0;
    glGetIntegerv(GL_CLIENT_ACTIVE_TEXTURE_ARB, &client);
    EXPECT_EQ(client, GL_TEXTURE0_ARB);
    ExpectArraysOff();
    for (int unit = 1; unit >= 0; --unit) {
        gl.glActiveTextureARB(GL_TEXTURE0_ARB + unit);
        EXPECT_EQ(glIsEnabled(GL_TEXTURE_GEN_S), GL_FALSE) << "unit " << unit;
        EXPECT_EQ(glIsEnabled(GL_TEXTURE_GEN_T), GL_FALSE) << "unit " << unit;
    }
}

TEST_F(ObjectPixelTest, OneUnitWithoutMultitextureEntryPoints) {
    DrawScene(kHalvesSprite, -1);
    const std::vector<uint8_t> expected = ReadScreen();
    // Without these entry points only one texture unit is usable; the picture must match the one
    // drawn with them.
    gl.glClientActiveTextureARB = nullptr;
    gl.glActiveTextureARB = nullptr;
    DrawScene(kHalvesSprite, -1);
    const std::vector<uint8_t> screen = ReadScreen();
    gl = savedEntryPoints;
    EXPECT_TRUE(PixelNear(PixelAt(screen, 145, 120), Modulate(kFront, kLeftTexel)));
    EXPECT_EQ(screen, expected);
    ExpectArraysOff();
}

TEST_F(ObjectPixelTest, ModelSlotWithoutTexturesDrawsUntextured) {
    // A model slot takes its textures from the model, and this slot has none, so the face shows
    // its plain vertex colour.
    e->Slot(kCube)->isModel = 1;
    DrawScene(kHalvesSprite, -1);
    EXPECT_TRUE(PixelNear(PixelAt(ReadScreen(), 145, 120), kFront));
    EXPECT_EQ(glIsEnabled(GL_TEXTURE_2D), GL_FALSE);
}

TEST_F(ObjectPixelTest, DebugShapesRestoreLightingColourBlendingAndTextures) {
    Start3D(1, 100, 90);
    SetCamera(0, 0, 50, 0, 0, 0);
    const float centre[3] = {0, 0, 0}, to[3] = {1, 1, 1};
    const float a[3] = {1, 0, 0}, b[3] = {0, 1, 0}, c[3] = {0, 0, 1};
    enum Shape { kAxes, kPoint, kLine, kSphere, kBox };
    // For lights 0 and 3, lighting is set to match before each shape, and it must come out as it
    // was.
    for (uint8_t lights : {0, 3}) {
        for (Shape shape : {kAxes, kPoint, kLine, kSphere, kBox}) {
            e->lightMask = lights;
            if (lights) glEnable(GL_LIGHTING);
            else glDisable(GL_LIGHTING);
            glEnable(GL_BLEND);
            SelectTextures(kHalvesSprite, -1);
            switch (shape) {
                case kAxes: e->DrawAxes(0, 0, 0); break;
                case kPoint: e->DrawDebugPoint(centre, 0x0000FF, 9); break;
                case kLine: e->DrawDebugLine(centre, to, 0x00FF00, 5); break;
                case kSphere: e->DrawDebugSphere(centre, 2, 0x00FF00, 5); break;
                case kBox: e->DrawDebugBox(centre, a, b, c, 0x0000FF, 5); break;
            }
            const std::string where = "shape " + std::to_string(shape) + " lights " + std::to_string(lights);
            EXPECT_EQ(glIsEnabled(GL_LIGHTING), lights ? GL_TRUE : GL_FALSE) << where;
            // Texturing survives only the axes; blending is switched off by the sphere and the box
            // and kept by the other shapes.
            EXPECT_EQ(glIsEnabled(GL_TEXTURE_2D), shape == kAxes ? GL_TRUE : GL_FALSE) << where;
            EXPECT_EQ(glIsEnabled(GL_BLEND), shape == kSphere || shape == kBox ? GL_FALSE : GL_TRUE) << where;
            EXPECT_EQ(glIsEnabled(GL_COLOR_MATERIAL), GL_FALSE) << where;
            EXPECT_EQ(glIsEnabled(GL_LINE_SMOOTH), GL_FALSE) << where;
            EXPECT_EQ(glIsEnabled(GL_POINT_SMOOTH), GL_FALSE) << where;
            GLfloat width = 0, size = 0;
            glGetFloatv(GL_LINE_WIDTH, &width);
            glGetFloatv(GL_POINT_SIZE, &size);
            EXPECT_EQ(width, 1.0f) << where;
            EXPECT_EQ(size, 1.0f) << where;
            GLint depth = 0;
            glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &depth);
            EXPECT_EQ(depth, 1) << where;
            ExpectWhiteColour();
        }
    }
    // Switches off the lighting and blending that the loop turned on.
    glDisable(GL_LIGHTING);
    glDisable(GL_BLEND);
}

TEST_F(ObjectPixelTest, AxesStandInWorldSpaceUnderAnEntityTransform) {
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    Start3D(1, 100, 90);
    SetCamera(0, 0, 50, 0, 0, 0);
    glPushMatrix();
    glTranslatef(30, 30, 0);  // as an entity draw in progress would leave it
    e->DrawAxes(0, 0, 0);
    glPopMatrix();
    // 50 units away, 120 pixels show 50 units: the x axis ends 48 pixels right
    // of the centre, the y axis 48 above it.
    const std::vector<uint8_t> screen = ReadScreen();
    // Looks in a 5-pixel vertical window so the test does not depend on exactly which row the line
    // lands on.
    const auto redNear = [&](int32_t x, int32_t y) {
        for (int32_t dy = -2; dy <= 2; ++dy) {
            const Rgb p = PixelAt(screen, x, y + dy);
            if (p.r > 100 && p.g < 60 && p.b < 60) return true;
        }
        return false;
    };
    EXPECT_TRUE(redNear(180, 120));
    EXPECT_TRUE(redNear(200, 120));
    // The x axis runs from 160 to 208, so 180 and 200 lie on it and 215 lies beyond its end. At
    // 120 pixels per 50 units, 48 pixels is 20 units.
    EXPECT_FALSE(redNear(215, 120));
    // Had the translation applied, its 30 units (72 pixels) would put the axes at (232, 48), and
    // the x axis would pass through (250, 48).
    EXPECT_FALSE(redNear(250, 48));
}

}  // namespace
