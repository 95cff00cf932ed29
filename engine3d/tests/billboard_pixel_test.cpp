// Billboards and 3D text in a real OpenGL context (run under xvfb-run): the
// sprite's texels appear around the projected point whatever culling the
// program chose, that culling is in force again afterwards, and text shows
// in the engine's current font.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "engine3d/desktop/gl_draw_backend.h"
#include "engine3d/desktop/gl_view_backend.h"
#include "engine3d/draw_commands.h"
#include "engine3d/rainbows3d.h"
#include "engine3d/space_commands.h"
#include "engine3d/view_backend.h"
#include "media/desktop/opengl_rainbows.h"
#include "platform/desktop/sdl_window_system.h"
#include "runtime/engine_state.h"

namespace {

intptr_t QuietWindowProc(WindowHandle, uint32_t, uintptr_t, intptr_t) { return 0; }

constexpr int32_t kWidth = 320;
constexpr int32_t kHeight = 240;
// Reaches the renderer as -25536, which names no sprite.
constexpr int32_t kSprite = 40000;

struct Rgb {
    int r, g, b;
};

constexpr Rgb kLeft{220, 40, 30};
constexpr Rgb kRight{30, 90, 230};
constexpr Rgb kBlack{0, 0, 0};

class BillboardPixelTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!std::getenv("DISPLAY") && !std::getenv("SDL_VIDEODRIVER"))
            GTEST_SKIP() << "no display: run the window tests under xvfb-run -a";
        platform::InstallSdlWindowSystem();
        SetGameWindowProc(QuietWindowProc);
        renderer = new OpenGLRainbows;
        ASSERT_EQ(renderer->CreateGameWindow(0, kWidth, kHeight, 0, 60, 0), 1);
        renderer->Setup2DView(0, 0, 0, 0);
        renderer->ApplyAlphaMode(0);
        InstallDesktopViewBackend(renderer);
        InstallDesktopDrawBackend(renderer);
        e = new Rainbows3D(renderer);
        engine.rainbows3D = e;
    }

    void TearDown() override {
        if (!renderer) return;
        engine.rainbows3D = nullptr;
        engine.currentFont = 0;
        delete e;
        InstallDesktopDrawBackend(nullptr);
        SetViewBackend(nullptr);
        savedCullMode = 0;
        delete renderer;
    }

    // An 8 x 8 sprite, left half one colour, right half another.
    void MakeSprite(int32_t slot) {
        uint8_t pixels[8 * 8 * 4];
        for (int y = 0; y < 8; ++y) {
            for (int x = 0; x < 8; ++x) {
                const Rgb c = x < 4 ? kLeft : kRight;
                uint8_t* p = pixels + (y * 8 + x) * 4;
                p[0] = static_cast<uint8_t>(c.r), p[1] = static_cast<uint8_t>(c.g), p[2] = static_cast<uint8_t>(c.b);
                p[3] = 255;
            }
        }
        GLuint name = 0;
        glGenTextures(1, &name);
        glBindTexture(GL_TEXTURE_2D, name);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 8, 8, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
        SpriteRecord& record = renderer->sprites[slot];
        record.texture = record.twinTexture = name;
        record.textureWidth = record.textureHeight = 8;
        record.imageWidth = record.imageHeight = 8;
    }

    // Camera 5 units in front of the origin looking at it.
    void StartScene() {
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        Start3D(1, 100, 90);
        SetCamera(0, 0, 5, 0, 0, 0);
    }

    std::vector<uint8_t> ReadScreen() {
        std::vector<uint8_t> rgb(static_cast<size_t>(kWidth) * kHeight * 3);
        glFinish();
        glReadBuffer(GL_BACK);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, kWidth, kHeight, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
        return rgb;
    }

    // x and y from the top left.
    static Rgb PixelAt(const std::vector<uint8_t>& rgb, int32_t x, int32_t y) {
        const uint8_t* p = rgb.data() + (static_cast<size_t>(kHeight - 1 - y) * kWidth + x) * 3;
        return {p[0], p[1], p[2]};
    }

    static ::testing::AssertionResult Near(Rgb actual, Rgb expected) {
        if (std::abs(actual.r - expected.r) <= 1 && std::abs(actual.g - expected.g) <= 1 &&
            std::abs(actual.b - expected.b) <= 1)
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "got (" << actual.r << ", " << actual.g << ", " << actual.b
                                             << "), expected (" << expected.r << ", " << expected.g << ", "
                                             << expected.b << ")";
    }

    OpenGLRainbows* renderer = nullptr;
    Rainbows3D* e = nullptr;
};

TEST_F(BillboardPixelTest, SpriteStandsOnTheProjectedPointUnderEveryCulling) {
    MakeSprite(kSprite);
    MakeSprite(5);
    for (double culling : {1.0, 0.0, -1.0}) {
        StartScene();
        SetCulling(culling);
        e->SetCullMode(culling == 0 ? 1 : 0);  // some other mode in between
        double sx = 0, sy = 0, depth = 0;
        ProjectPoint(1, -1, 0, sx, sy, depth);
        DrawBillboard(5, 1, -1, 0, 1);
        DrawBillboard(kSprite, -1, 1, 0, 1);
        const std::vector<uint8_t> screen = ReadScreen();
        const int32_t x = static_cast<int32_t>(sx), y = static_cast<int32_t>(sy);
        // The quad's bottom edge is centred on the point, u running left to right.
        EXPECT_TRUE(Near(PixelAt(screen, x - 10, y - 10), kLeft)) << "culling " << culling;
        EXPECT_TRUE(Near(PixelAt(screen, x + 10, y - 10), kRight)) << "culling " << culling;
        EXPECT_TRUE(Near(PixelAt(screen, x, y + 10), kBlack)) << "culling " << culling;
        // Nothing where the second billboard would have stood.
        EXPECT_TRUE(Near(PixelAt(screen, kWidth - x - 10, kHeight - y - 10), kBlack)) << "culling " << culling;

        const GLboolean culled = glIsEnabled(GL_CULL_FACE);
        GLint front = 0;
        glGetIntegerv(GL_FRONT_FACE, &front);
        EXPECT_EQ(culled, culling == 0 ? GL_FALSE : GL_TRUE) << "culling " << culling;
        if (culling != 0) {
            EXPECT_EQ(front, culling > 0 ? GL_CW : GL_CCW) << "culling " << culling;
        }
        EXPECT_EQ(e->cullMode, static_cast<int8_t>(culling));
    }
}

TEST_F(BillboardPixelTest, TextShowsInTheCurrentFont) {
    renderer->LoadDefaultFont(2);
    auto litPixels = [&](int32_t font) {
        StartScene();
        engine.currentFont = font;
        DrawText3D(StrVal("####"), 0, 0, 0, 0);
        const std::vector<uint8_t> screen = ReadScreen();
        int32_t lit = 0;
        for (int32_t y = 80; y < 160; ++y)
            for (int32_t x = 110; x < 210; ++x) {
                const Rgb p = PixelAt(screen, x, y);
                lit += p.r + p.g + p.b > 100;
            }
        return lit;
    };
    EXPECT_GT(litPixels(2), 50);
    EXPECT_EQ(litPixels(4), 0);  // a font slot without a picture
}

}  // namespace
