// A real OpenGL window (run under xvfb-run) with all the 3D engine's desktop
// backends installed (view, draw, lights, shaders, effects), for the tests
// that draw through GL. Pixels are read from the back buffer before any swap.
#pragma once

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "engine3d/desktop/effects_gl.h"
#include "engine3d/desktop/gl_draw_backend.h"
#include "engine3d/desktop/gl_lights_shaders.h"
#include "engine3d/desktop/gl_view_backend.h"
#include "engine3d/light_setup.h"
#include "engine3d/rainbows3d.h"
#include "engine3d/shader_slot.h"
#include "engine3d/space_commands.h"
#include "engine3d/view_backend.h"
#include "media/desktop/gl_entry_points.h"
#include "media/desktop/opengl_rainbows.h"
#include "platform/desktop/sdl_window_system.h"
#include "runtime/engine_state.h"

struct Rgb {
    int r, g, b;
};

inline ::testing::AssertionResult PixelNear(Rgb actual, Rgb expected, int tolerance = 1) {
    if (std::abs(actual.r - expected.r) <= tolerance && std::abs(actual.g - expected.g) <= tolerance &&
        std::abs(actual.b - expected.b) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "pixel (" << actual.r << ", " << actual.g << ", " << actual.b
                                         << "), expected (" << expected.r << ", " << expected.g << ", "
                                         << expected.b << ")";
}

inline ::testing::AssertionResult PixelNear(const uint8_t rgb[3], int r, int g, int b, int tolerance = 1) {
    return PixelNear(Rgb{rgb[0], rgb[1], rgb[2]}, Rgb{r, g, b}, tolerance);
}

class GlSceneTest : public ::testing::Test {
protected:
    static constexpr int32_t kWidth = 64;
    static constexpr int32_t kHeight = 64;

    // A derived fixture may ask for another window size.
    explicit GlSceneTest(int32_t width = kWidth, int32_t height = kHeight)
        : windowWidth(width), windowHeight(height) {}

    static intptr_t QuietWindowProc(WindowHandle, uint32_t, uintptr_t, intptr_t) { return 0; }

    void SetUp() override {
        if (!std::getenv("DISPLAY") && !std::getenv("SDL_VIDEODRIVER"))
            GTEST_SKIP() << "no display: run the window tests under xvfb-run -a";
        platform::InstallSdlWindowSystem();
        SetGameWindowProc(QuietWindowProc);
        renderer = new OpenGLRainbows;
        ASSERT_EQ(renderer->CreateGameWindow(0, windowWidth, windowHeight, 0, 60, 0), 1);
        renderer->Setup2DView(0, 0, 0, 0);
        renderer->ApplyAlphaMode(0);  // blending off, full-strength white
        savedEntryPoints = gl;
        InstallDesktopViewBackend(renderer);
        InstallDesktopDrawBackend(renderer);
        InstallDesktopLightBackend();
        InstallDesktopShaderApi();
        InstallDesktopEffects(renderer);
        e = new Rainbows3D(renderer);
        engine.rainbows3D = e;
    }

    void TearDown() override {
        if (!renderer) return;
        gl = savedEntryPoints;  // a test may have taken entry points away
        engine.rainbows3D = nullptr;
        delete e;  // while the draw backend can still release its buffers
        e = nullptr;
        InstallDesktopEffects(nullptr);
        InstallDesktopDrawBackend(nullptr);
        SetLightBackend(nullptr);
        shaderApi = ShaderApi();
        SetViewBackend(nullptr);
        // Engine state the tests change, back to how a new run starts.
        selectedTexture = selectedTexture2 = -1;
        savedCullMode = 0;
        engine.currentFont = 0;
        delete renderer;
        renderer = nullptr;
    }

    // One pixel's RGB, x and y from the bottom left as GL counts them.
    void ReadPixel(int32_t x, int32_t y, uint8_t rgb[3]) {
        glFinish();
        glReadBuffer(GL_BACK);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(x, y, 1, 1, GL_RGB, GL_UNSIGNED_BYTE, rgb);
    }

    // The whole back buffer as RGB rows, bottom row first.
    std::vector<uint8_t> ReadScreen() {
        std::vector<uint8_t> rgb(static_cast<size_t>(windowWidth) * windowHeight * 3);
        glFinish();
        glReadBuffer(GL_BACK);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, windowWidth, windowHeight, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
        return rgb;
    }

    // One pixel of a ReadScreen result, x and y from the top left.
    Rgb PixelAt(const std::vector<uint8_t>& rgb, int32_t x, int32_t y) const {
        const uint8_t* p = rgb.data() + (static_cast<size_t>(windowHeight - 1 - y) * windowWidth + x) * 3;
        return {p[0], p[1], p[2]};
    }

    // An 8 x 8 picture for the sprite slot, its left half one colour and its
    // right half another, sampled without filtering.
    void MakeSpriteTexture(int32_t sprite, Rgb left, Rgb right) {
        uint8_t pixels[8 * 8 * 4];
        for (int y = 0; y < 8; ++y) {
            for (int x = 0; x < 8; ++x) {
                const Rgb c = x < 4 ? left : right;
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
        SpriteRecord& record = renderer->sprites[sprite];
        record.texture = record.twinTexture = name;
        record.textureWidth = record.textureHeight = 8;
        record.imageWidth = record.imageHeight = 8;
    }

    const int32_t windowWidth;
    const int32_t windowHeight;
    OpenGLRainbows* renderer = nullptr;
    Rainbows3D* e = nullptr;
    GlEntryPoints savedEntryPoints = gl;
};
