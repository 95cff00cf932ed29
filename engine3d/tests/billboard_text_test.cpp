// What the billboard, 3D text and sphere-mapping commands hand on: the sprite
// number as the renderer gets it, culling off while the billboard is drawn
// and the program's own culling mode after it, the engine's current font.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine3d/draw_backend.h"
#include "engine3d/draw_commands.h"
#include "engine3d/rainbows3d.h"
#include "engine3d/space_commands.h"
#include "engine3d/view_backend.h"
#include "runtime/engine_state.h"

namespace {

// One recorded DrawBillboard call. cullModeWhileDrawn is read from the engine at the moment the
// backend is asked to draw.
struct Billboard {
    int32_t sprite;
    Vec3 at;
    float scale;
    int8_t cullModeWhileDrawn;
};

struct Text3D {
    int32_t font;
    std::string text;
    Vec3 at;
    float size;
};

// Ignores every draw call except billboards and 3D text, which it records in call order.
class RecordingDraw : public DrawBackend {
public:
    void BindSprites(int32_t, int32_t, int32_t, const uint32_t*) override {}
    void DrawMesh(const MeshDrawCall&) override {}
    void DrawAxes(const Matrix4&, Vec3, bool) override {}
    void DrawPoint(Vec3, uint32_t, float, bool) override {}
    void DrawLine(Vec3, Vec3, uint32_t, float, bool) override {}
    void DrawSphereOutline(const Vec3*, int32_t, uint32_t, int16_t, bool) override {}
    void DrawBoxOutline(const Vec3*, uint32_t, int16_t, bool) override {}
    void DrawBillboard(int32_t sprite, Vec3 at, float scale) override {
        // Reads the engine's cull mode, so engine.rainbows3D must already be set, which SetUp
        // does.
        billboards.push_back({sprite, at, scale, engine.rainbows3D->cullMode});
    }
    void DrawText3D(int32_t font, const char* text, Vec3 at, float size) override {
        // The text is copied into a std::string so the record outlives the pointer it was given.
        texts.push_back({font, text, at, size});
    }

    std::vector<Billboard> billboards;
    std::vector<Text3D> texts;
};

// The culling modes in the order the engine applied them.
class CullRecordingView : public MatrixViewBackend {
public:
    // Overrides only ApplyCullMode. Matrix handling is left to MatrixViewBackend.
    void ApplyCullMode(int8_t mode) override { applied.push_back(mode); }
    std::vector<int> applied;
};

class BillboardTextTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetDrawBackend(&draw);
        SetViewBackend(&view);
        engine.rainbows3D = &e;
    }
    void TearDown() override {
        // currentFont is reset as well, so the 3 or 9 set by the text test does not leak into
        // later tests.
        engine.rainbows3D = nullptr;
        engine.currentFont = 0;
        SetViewBackend(nullptr);
        SetDrawBackend(nullptr);
    }

    RecordingDraw draw;
    CullRecordingView view;
    Rainbows3D e{nullptr};
};

TEST_F(BillboardTextTest, BillboardIsDrawnUnculledThenTheLastSetCullingReturns) {
    struct Case {
        double culling;      // given to SetCulling
        int32_t inBetween;   // a culling mode set directly afterwards
        int expectedAfter;
    };
    // The in-between mode differs from the SetCulling sign in every case. Restoring the engine's
    // current mode would therefore fail; only the saved one passes. -3 must come back as -1 and
    // 0.5 as 1.
    const Case cases[] = {{1, 0, 1}, {0, 1, 0}, {-3, 0, -1}, {0.5, -1, 1}};
    for (const Case& c : cases) {
        SetCulling(c.culling);
        e.SetCullMode(c.inBetween);
        // Cleared after SetCulling and SetCullMode, so only the modes applied by DrawBillboard are
        // seen: -1 for the draw, then the saved mode.
        view.applied.clear();
        draw.billboards.clear();
        DrawBillboard(7, 1, 2, 3, 0.5);
        ASSERT_EQ(draw.billboards.size(), 1u) << "culling " << c.culling;
        EXPECT_EQ(draw.billboards[0].cullModeWhileDrawn, -1) << "culling " << c.culling;
        EXPECT_EQ(view.applied, (std::vector<int>{-1, c.expectedAfter})) << "culling " << c.culling;
        EXPECT_EQ(e.cullMode, c.expectedAfter) << "culling " << c.culling;
    }
    // After the loop only the last case's single billboard remains; its position and scale checks
    // hold for every case because each draws the same call.
    const Billboard& b = draw.billboards[0];
    EXPECT_EQ(b.sprite, 7);
    EXPECT_EQ(b.at.x, 1.0f);
    EXPECT_EQ(b.at.y, 2.0f);
    EXPECT_EQ(b.at.z, 3.0f);
    EXPECT_EQ(b.scale, 0.5f);
}

TEST_F(BillboardTextTest, SpriteNumbersArriveAsSixteenBitSignedNumbers) {
    const struct {
        double given;
        int32_t sprite;
    } cases[] = {{5.9, 5}, {-2.5, -2}, {32767, 32767}, {32768, -32768}, {40000, -25536}, {65535, -1}, {65536, 0}};
    for (const auto& c : cases) {
        draw.billboards.clear();
        DrawBillboard(c.given, 0, 0, 0, 1);
        ASSERT_EQ(draw.billboards.size(), 1u);
        EXPECT_EQ(draw.billboards[0].sprite, c.sprite) << "sprite " << c.given;
    }
}

TEST_F(BillboardTextTest, TextGoesOutInTheCurrentFont) {
    engine.currentFont = 3;
    DrawText3D(StrVal("Hi there"), 1.5, -2, 4, 0.25);
    engine.currentFont = 9;
    // An empty string with size 0 still reaches the backend as a call.
    DrawText3D(StrVal(""), 0, 0, 0, 0);
    ASSERT_EQ(draw.texts.size(), 2u);
    EXPECT_EQ(draw.texts[0].font, 3);
    EXPECT_EQ(draw.texts[0].text, "Hi there");
    EXPECT_EQ(draw.texts[0].at.x, 1.5f);
    EXPECT_EQ(draw.texts[0].at.y, -2.0f);
    EXPECT_EQ(draw.texts[0].at.z, 4.0f);
    EXPECT_EQ(draw.texts[0].size, 0.25f);
    EXPECT_EQ(draw.texts[1].font, 9);
    EXPECT_EQ(draw.texts[1].text, "");
    EXPECT_EQ(draw.texts[1].size, 0.0f);
}

TEST_F(BillboardTextTest, SphereMappingIsOnForAnyValueButZero) {
    const struct {
        double given;
        int expected;
    } cases[] = {{1, 1}, {0, 0}, {-0.5, 1}, {255, 1}, {256, 1}, {std::nan(""), 1}, {-0.0, 0}};
    for (const auto& c : cases) {
        e.sphereMapping = 7;
        SetSphereMapping(c.given);
        EXPECT_EQ(e.sphereMapping, c.expected) << "value " << c.given;
    }
}

}  // namespace
