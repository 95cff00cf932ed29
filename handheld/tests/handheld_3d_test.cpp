// The 3D commands drawing on the simulated display through the GL-like
// front end: objects built by code, textured and loaded from a binary object
// file land on the predicted pixels with the depth test, frames are drawn as
// recorded, and the 3D scene hands the screen back to the 2D view.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine3d/draw_commands.h"
#include "engine3d/object_commands.h"
#include "engine3d/rainbows3d.h"
#include "engine3d/space_commands.h"
#include "engine3d/tests/kmo_bytes.h"
#include "handheld/display/handheld_video.h"
#include "handheld/draw3d/handheld_3d.h"
#include "handheld/renderer/opengl_rainbows.h"
#include "handheld/soft_gl/soft_gl.h"
#include "handheld/tests/soft_test_support.h"
#include "media/commands/commands_2d.h"
#include "runtime/engine_state.h"
#include "runtime/strval.h"

using namespace softtest;

namespace {

constexpr uint16_t kBack = 0x1111;
constexpr uint16_t kRed565 = 0xF800, kBlue565 = 0x001F, kGreen565 = 0x07E0;
// 0xBBGGRR colours of the faces.
constexpr double kRed = 0x0000FF, kBlue = 0xFF0000, kGreen = 0x00FF00, kWhite = 0xFFFFFF;

// With Start3D(1, 100, 90) on the 320 x 240 screen and the camera at
// (0, 0, 5) looking at the origin, a point (x, y, 0) lands on pixel
// (160 + 24x, 120 - 24y): the quad from -1 to 1 covers [136, 184) x [96, 144).
class Handheld3D : public ::testing::Test {
protected:
    void SetUp() override {
        StartDisplay();
        renderer = std::make_unique<OpenGLRainbows>();
        renderer->CreateGameWindow(0, 320, 240, 0, 60, 0);
        InstallHandheld3D(renderer.get());
        engine.renderer = renderer.get();
        e = new Rainbows3D(renderer.get());
        engine.rainbows3D = e;
        FillBack(kBack);
        ClearDepth();
    }
    void TearDown() override {
        engine.rainbows3D = nullptr;
        delete e;
        InstallHandheld3D(nullptr);
        engine.renderer = nullptr;
        renderer.reset();
        EXPECT_EQ(BlitterFaults(), std::vector<std::string>());
    }

    static void StartScene() {
        Start3D(1, 100, 90);
        SetCamera(0, 0, 5, 0, 0, 0);
    }

    // A square face from (-1, -1) to (1, 1) at depth z, wound counter-clockwise
    // as seen from +z, as a strip of the object being built.
    static void AddFace(double z, double colour) {
        AddObjectVertex(-1, 1, z, 0, 0, colour);
        AddObjectVertex(-1, -1, z, 0, 1, colour);
        AddObjectVertex(1, 1, z, 1, 0, colour);
        AddObjectVertex(1, -1, z, 1, 1, colour);
    }
    static void BuildQuad(int32_t slot, double colour) {
        NewObject(slot);
        AddFace(0, colour);
        FinishObject();
    }
    // A cube of side 2 around the origin: the near face (z = 1) red, the far
    // face (z = -1) blue and built last, so only the depth test keeps it
    // behind; the sides green.
    static void BuildCube(int32_t slot) {
        NewObject(slot);
        AddFace(1, kRed);
        const double sides[4][4][3] = {
            {{-1, 1, 1}, {-1, -1, 1}, {-1, 1, -1}, {-1, -1, -1}},
            {{1, 1, -1}, {1, -1, -1}, {1, 1, 1}, {1, -1, 1}},
            {{-1, 1, -1}, {-1, 1, 1}, {1, 1, -1}, {1, 1, 1}},
            {{-1, -1, 1}, {-1, -1, -1}, {1, -1, 1}, {1, -1, -1}},
        };
        for (const auto& side : sides) {
            NewObjectStrip();
            for (const auto& p : side) AddObjectVertex(p[0], p[1], p[2], 0, 0, kGreen);
        }
        NewObjectStrip();
        AddFace(-1, kBlue);
        FinishObject();
    }

    // The pixels drawn (different from kBack) as a bounding box, and how many.
    struct Drawn {
        int32_t left = 320, top = 240, right = -1, bottom = -1, count = 0;
    };
    static Drawn DrawnArea() {
        Drawn d;
        for (int32_t y = 0; y < 240; ++y)
            for (int32_t x = 0; x < 320; ++x) {
                if (BackPixel(x, y) == kBack) continue;
                ++d.count;
                d.left = std::min(d.left, x), d.right = std::max(d.right, x);
                d.top = std::min(d.top, y), d.bottom = std::max(d.bottom, y);
            }
        return d;
    }

    // Columns green, green, blue, blue: u from 0 to 1 runs from the first
    // column to the last, so a textured quad shows green left and blue right.
    void LoadColumnSprite(int32_t sprite) {
        const uint32_t g = 0x00FF00, b = 0x0000FF;
        WriteBytes(dir.Path("tex.bmp"), MinimalBmp(4, 2, {g, g, b, b, g, g, b, b}));
        ASSERT_EQ(renderer->LoadSpriteFile(sprite, dir.Path("tex.bmp").c_str(), 0x8000FF, 0), 1);
    }
    static bool ShowsColumnSprite() {
        return BackPixel(145, 120) == kGreen565 && BackPixel(175, 105) == kBlue565;
    }

    std::unique_ptr<OpenGLRainbows> renderer;
    Rainbows3D* e = nullptr;
    ScratchFolder dir;
};

TEST_F(Handheld3D, OnlyClearDepthFillsTheDepthBufferWithTheFarthestDepth) {
    const int32_t count = handheldVideo.screenWidth * handheldVideo.screenHeight;
    for (int32_t i = 0; i < count; ++i) handheldVideo.depthBuffer[i] = static_cast<uint16_t>(i);
    // The 3D start leaves it alone: the display clears it with every frame.
    Start3D(1, 100, 90);
    EXPECT_EQ(handheldVideo.depthBuffer[count - 1], static_cast<uint16_t>(count - 1));
    ClearDepth();
    EXPECT_EQ(std::vector<uint16_t>(handheldVideo.depthBuffer, handheldVideo.depthBuffer + count),
              std::vector<uint16_t>(static_cast<size_t>(count), 0xFFFF));
}

TEST_F(Handheld3D, ABuiltCubeShowsItsNearFaceWhereThePerspectivePutsIt) {
    BuildCube(1);
    StartScene();
    DrawObject(1, 0, 0, 0, 0);
    // The near face, 4 units away, spans 160 +- 30 and 120 +- 30.
    const Drawn d = DrawnArea();
    EXPECT_NEAR(d.left, 130, 1);
    EXPECT_NEAR(d.right, 189, 1);
    EXPECT_NEAR(d.top, 90, 1);
    EXPECT_NEAR(d.bottom, 149, 1);
    EXPECT_NE(handheldVideo.depthBuffer[120 * 320 + 160], 0xFFFF);
    // The far face, drawn last, stays hidden everywhere; the sides lie behind
    // the near face and may show only on its border, where they meet it.
    for (int32_t y = 0; y < 240; ++y)
        for (int32_t x = 0; x < 320; ++x) {
            const uint16_t p = BackPixel(x, y);
            const bool inside = x > d.left && x < d.right && y > d.top && y < d.bottom;
            if (inside) {
                ASSERT_EQ(p, kRed565) << x << ", " << y;
            }
            ASSERT_NE(p, kBlue565) << x << ", " << y;
        }
}

TEST_F(Handheld3D, EntityTransformsAndTheTwoDViewPlaceTheQuad) {
    BuildQuad(1, kWhite);
    struct Case {
        int32_t viewX, viewY, viewWidth, viewHeight;
        double moveX, moveY;
        Drawn expected;
    };
    const Case cases[] = {
        {0, 0, 0, 0, 0, 0, {136, 96, 183, 143, 48 * 48}},
        {0, 0, 0, 0, 2, 1, {184, 72, 231, 119, 48 * 48}},   // moved right and up
        {0, 0, 160, 120, 0, 0, {68, 48, 91, 71, 24 * 24}},  // a quarter view: half the size
        {160, 120, 160, 120, 0, 0, {228, 168, 251, 191, 24 * 24}},
    };
    for (const Case& c : cases) {
        FillBack(kBack);
        ClearDepth();
        renderer->Setup2DView(c.viewX, c.viewY, c.viewWidth, c.viewHeight);
        StartScene();
        MoveEntity(c.moveX, c.moveY, 0);
        DrawObject(1, 0, 0, 0, 0);
        const Drawn d = DrawnArea();
        SCOPED_TRACE(testing::Message() << "view " << c.viewX << ", " << c.viewY << " move " << c.moveX);
        EXPECT_NEAR(d.left, c.expected.left, 1);
        EXPECT_NEAR(d.top, c.expected.top, 1);
        EXPECT_NEAR(d.right, c.expected.right, 1);
        EXPECT_NEAR(d.bottom, c.expected.bottom, 1);
        EXPECT_NEAR(d.count, c.expected.count, c.expected.count / 10);
        End3D();
    }

    // Two draws in one scene: each stands only under its own entity matrix.
    FillBack(kBack);
    ClearDepth();
    StartScene();
    MoveEntity(-2, 0, 0);
    DrawObject(1, 0, 0, 0, 0);
    MoveEntity(2, 0, 0);
    DrawObject(1, 0, 0, 0, 0);
    EXPECT_NE(BackPixel(112, 120), kBack);
    EXPECT_NE(BackPixel(208, 120), kBack);
    EXPECT_EQ(BackPixel(160, 120), kBack);
}

TEST_F(Handheld3D, CullingDropsTheFacesEachModeNames) {
    BuildQuad(1, kWhite);  // counter-clockwise on the screen
    struct Case {
        double mode;
        bool drawn;
    };
    for (const Case& c : {Case{0, true}, Case{1, false}, Case{-1, true}}) {
        FillBack(kBack);
        ClearDepth();
        StartScene();
        SetCulling(c.mode);
        DrawObject(1, 0, 0, 0, 0);
        EXPECT_EQ(BackPixel(160, 120) != kBack, c.drawn) << "mode " << c.mode;
    }
    // Turned around, the quad runs clockwise: mode -1 drops it now.
    FillBack(kBack);
    StartScene();
    SetCulling(-1);
    RotateEntity(180, 0, 1, 0);
    DrawObject(1, 0, 0, 0, 0);
    EXPECT_EQ(BackPixel(160, 120), kBack);
}

TEST_F(Handheld3D, ASelectedSpriteTexturesTheObject) {
    LoadColumnSprite(7);
    BuildQuad(1, kWhite);
    StartScene();
    SelectTextures(7, -1);
    DrawObject(1, 0, 0, 0, 0);
    EXPECT_TRUE(ShowsColumnSprite());
    EXPECT_EQ(BackPixel(175, 135), kBlue565);

    // Without a selection the same quad shows its white vertex colour.
    FillBack(kBack);
    ClearDepth();
    SelectTextures(-1, -1);
    DrawObject(1, 0, 0, 0, 0);
    EXPECT_EQ(BackPixel(145, 120), 0xFFFF);
    // A number past the sprite table binds no texture either.
    FillBack(kBack);
    ClearDepth();
    SelectTextures(70000, -1);
    DrawObject(1, 0, 0, 0, 0);
    EXPECT_EQ(BackPixel(145, 120), 0xFFFF);
}

TEST_F(Handheld3D, AModelSlotWithPicturesBindsNothingAndOneWithoutUnbinds) {
    LoadColumnSprite(7);
    BuildQuad(1, kWhite);
    StrVal quad(dir.Path("quad.kmo").c_str());
    ASSERT_EQ(SaveObject(quad, 1), 1.0);
    WriteBytes(dir.Path("pictured.kmw"),
               [] {
                   const std::string text =
                       ";KMW\n[textures]\ncount=1\n1=tex.bmp\n[objects]\ncount=1\n1=quad.kmo\n1ta=1\n";
                   return std::vector<uint8_t>(text.begin(), text.end());
               }());
    WriteBytes(dir.Path("plain.kmw"), [] {
        const std::string text = ";KMW\n[objects]\ncount=1\n1=quad.kmo\n";
        return std::vector<uint8_t>(text.begin(), text.end());
    }());
    StrVal pictured(dir.Path("pictured.kmw").c_str()), plain(dir.Path("plain.kmw").c_str());
    ASSERT_EQ(LoadObject(pictured, 2), 1.0);
    ASSERT_EQ(LoadObject(plain, 3), 1.0);

    struct Case {
        int32_t slot;
        bool textured;  // with sprite 7 selected
    };
    for (const Case& c : {Case{2, true}, Case{3, false}}) {
        FillBack(kBack);
        ClearDepth();
        StartScene();
        SelectTextures(7, -1);
        DrawObject(c.slot, 0, 0, 0, 0);
        EXPECT_EQ(ShowsColumnSprite(), c.textured) << "slot " << c.slot;
        EXPECT_NE(BackPixel(160, 120), kBack) << "slot " << c.slot;
    }
}

TEST_F(Handheld3D, FramesOfALoadedObjectDrawAsRecordedAndOthersDrawNothing) {
    using namespace kmo_bytes;
    // Two frames of a red quad (a strip): frame 1 is frame 0 moved 2 to the right.
    std::string file = Header(1.02) + Word(2) + Word(2) + Word(5);
    file += Word(0xFFFFFFFEu) + Word(0x0000FF);
    for (int k = 0; k < 5; ++k) file += Word(0) + Word(0);
    const uint8_t corners[4][2] = {{0, 2}, {0, 0}, {2, 2}, {2, 0}};
    for (int frame = 0; frame < 2; ++frame) {
        file += Word(5);
        const float offset[3] = {frame == 0 ? 1.0f : -1.0f, 1.0f, 0.0f}, scale[3] = {1, 1, 1};
        for (float value : offset) file += std::string(reinterpret_cast<const char*>(&value), 4);
        for (float value : scale) file += std::string(reinterpret_cast<const char*>(&value), 4);
        file += std::string(5, '\0');
        for (const auto& c : corners) file += std::string{static_cast<char>(c[0]), static_cast<char>(c[1]), 0, 0, 1};
    }
    WriteBytes(dir.Path("Quad.kmo"), std::vector<uint8_t>(file.begin(), file.end()));
    StrVal name(dir.Path("Quad.kmo").c_str());
    ASSERT_EQ(LoadObject(name, 3), 1.0);

    struct Case {
        double frame;
        int32_t left;  // -1: nothing drawn
    };
    for (const Case& c : {Case{0, 136}, Case{1, 184}, Case{2, -1}, Case{-1, -1}, Case{1000, -1}}) {
        FillBack(kBack);
        ClearDepth();
        StartScene();
        DrawObjectFrame(3, c.frame);
        const Drawn d = DrawnArea();
        SCOPED_TRACE(testing::Message() << "frame " << c.frame);
        if (c.left < 0) {
            EXPECT_EQ(d.count, 0);
            continue;
        }
        EXPECT_NEAR(d.left, c.left, 1);
        EXPECT_NEAR(d.right, c.left + 47, 1);
        EXPECT_EQ(BackPixel(c.left + 24, 120), kRed565);
    }
    // The blended draw shows its start frame unblended.
    FillBack(kBack);
    ClearDepth();
    StartScene();
    DrawObject(3, 1, 0, 0.5, 0);
    EXPECT_NEAR(DrawnArea().left, 184, 1);
}

TEST_F(Handheld3D, AnObjectSavedAndLoadedAgainDrawsTheSamePixels) {
    BuildCube(1);
    StrVal name(dir.Path("cube.kmo").c_str());
    ASSERT_EQ(SaveObject(name, 1), 1.0);
    ASSERT_EQ(LoadObject(name, 2), 1.0);
    StartScene();
    RotateEntity(30, 1, 1, 0);
    DrawObject(1, 0, 0, 0, 0);
    const std::vector<uint16_t> built = BackRect(0, 0, 320, 240);
    EXPECT_GT(DrawnArea().count, 3000);

    FillBack(kBack);
    ClearDepth();
    StartScene();
    RotateEntity(30, 1, 1, 0);
    DrawObject(2, 0, 0, 0, 0);
    EXPECT_EQ(BackRect(0, 0, 320, 240), built);
}

TEST_F(Handheld3D, RebuildingAndReloadingReuseTheFrontEndsVertexBuffers) {
    BuildQuad(1, kWhite);
    const int32_t reserved = softgl::softGLState.slots.Count();
    for (int i = 0; i < 5; ++i) BuildQuad(1, kRed);
    StrVal name(dir.Path("quad.kmo").c_str());
    ASSERT_EQ(SaveObject(name, 1), 1.0);
    for (int i = 0; i < 5; ++i) ASSERT_EQ(LoadObject(name, 2), 1.0);
    // One buffer for the built quad, one (handed on at each reload) for slot 2.
    EXPECT_LE(softgl::softGLState.slots.Count(), reserved + 1);
    StartScene();
    DrawObject(2, 0, 0, 0, 0);
    EXPECT_EQ(BackPixel(160, 120), kRed565);
}

TEST_F(Handheld3D, EndingTheSceneReturnsToTheTwoDView) {
    WriteBytes(dir.Path("tex.bmp"), MinimalBmp(2, 2, {0x0000FF, 0x0000FF, 0x0000FF, 0x0000FF}));
    ASSERT_EQ(renderer->LoadSpriteFile(7, dir.Path("tex.bmp").c_str(), 0x8000FF, 0), 1);
    renderer->Setup2DView(40, 30, 100, 100);
    BuildQuad(1, kWhite);
    StartScene();
    SetCulling(1);
    DrawObject(1, 0, 0, 0, 0);
    End3D();
    EXPECT_EQ(renderer->viewWidth, 320);
    EXPECT_EQ(renderer->viewHeight, 240);
    EXPECT_EQ(softgl::softGLState.depthTest, 0);

    // A stretched sprite goes through the front end again, in screen pixels.
    FillBack(kBack);
    renderer->RenderSpriteStretched(7, 10, 20, 30, 40);
    const Drawn d = DrawnArea();
    EXPECT_EQ(d.left, 10);
    EXPECT_EQ(d.top, 20);
    EXPECT_NEAR(d.right, 40, 1);
    EXPECT_NEAR(d.bottom, 60, 1);
    EXPECT_EQ(BackPixel(25, 40), kBlue565);
}

TEST_F(Handheld3D, TheViewportCommandLeavesTheShadowPassAlone) {
    e->shadowPass = true;
    SetViewport(10, 20, 30, 32);
    EXPECT_TRUE(e->shadowPass);
    EXPECT_EQ(renderer->viewWidth, 30);
    e->shadowPass = false;
}

TEST_F(Handheld3D, PointsCannotBeProjectedAndTheOutputsStayAsTheyWere) {
    StartScene();
    double x = -7, y = -8, z = -9;
    ProjectPoint(0, 0, 0, x, y, z);
    EXPECT_EQ(std::vector<double>({x, y, z}), std::vector<double>({-7, -8, -9}));
    UnprojectPoint(160, 120, 0.5, x, y, z);
    EXPECT_EQ(std::vector<double>({x, y, z}), std::vector<double>({-7, -8, -9}));
}

}  // namespace
