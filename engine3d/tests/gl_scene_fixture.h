// A real OpenGL window (run under xvfb-run) with the 3D engine's desktop
// backends installed, for the light, fog and shader tests. Pixels are read
// from the back buffer before any swap.
#pragma once

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "engine3d/desktop/gl_lights_shaders.h"
#include "engine3d/desktop/gl_view_backend.h"
#include "engine3d/light_setup.h"
#include "engine3d/rainbows3d.h"
#include "engine3d/shader_slot.h"
#include "engine3d/view_backend.h"
#include "media/desktop/opengl_rainbows.h"
#include "platform/desktop/sdl_window_system.h"
#include "runtime/engine_state.h"

class GlSceneTest : public ::testing::Test {
protected:
    static constexpr int32_t kWidth = 64;
    static constexpr int32_t kHeight = 64;

    static intptr_t QuietWindowProc(WindowHandle, uint32_t, uintptr_t, intptr_t) { return 0; }

    void SetUp() override {
        if (!std::getenv("DISPLAY") && !std::getenv("SDL_VIDEODRIVER"))
            GTEST_SKIP() << "no display: run the window tests under xvfb-run -a";
        platform::InstallSdlWindowSystem();
        SetGameWindowProc(QuietWindowProc);
        renderer = new OpenGLRainbows;
        ASSERT_EQ(renderer->CreateGameWindow(0, windowWidth, windowHeight, 0, 60, 0), 1);
        renderer->Setup2DView(0, 0, 0, 0);
        InstallDesktopViewBackend(renderer);
        InstallDesktopLightBackend();
        InstallDesktopShaderApi();
        e = new Rainbows3D(renderer);
        engine.rainbows3D = e;
    }

    void TearDown() override {
        engine.rainbows3D = nullptr;
        SetViewBackend(nullptr);
        SetLightBackend(nullptr);
        shaderApi = ShaderApi();
        delete e;
        delete renderer;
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

    // A derived fixture may ask for another window size in its constructor.
    int32_t windowWidth = kWidth;
    int32_t windowHeight = kHeight;
    OpenGLRainbows* renderer = nullptr;
    Rainbows3D* e = nullptr;
};

inline ::testing::AssertionResult PixelNear(const uint8_t rgb[3], int r, int g, int b, int tolerance = 1) {
    if (std::abs(rgb[0] - r) <= tolerance && std::abs(rgb[1] - g) <= tolerance && std::abs(rgb[2] - b) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "pixel (" << int(rgb[0]) << ", " << int(rgb[1]) << ", " << int(rgb[2])
                                         << "), expected (" << r << ", " << g << ", " << b << ")";
}
