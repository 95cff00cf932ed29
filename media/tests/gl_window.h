// A real window for renderer tests: OpenGLRainbows opens it through its own
// CreateGameWindow over the SDL window system (run under xvfb-run). Tests draw
// into the back buffer and read it back before any swap; the pictures go to
// gl_pictures/ in the build folder for a person to look at.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "media/desktop/opengl_rainbows.h"
#include "platform/testing/scratch_folder.h"

namespace fixtures {

struct Rgb {
    int r, g, b;
};

// The back buffer read back, top row first.
struct Screen {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint8_t> rgb;
    Rgb At(int32_t x, int32_t y) const {
        const uint8_t* p = rgb.data() + (static_cast<size_t>(y) * width + x) * 3;
        return {p[0], p[1], p[2]};
    }
};

// Pixel comparisons allow this much per channel (Mesa's rounding).
constexpr int kTolerance = 1;

::testing::AssertionResult NearRgb(const Rgb& actual, const Rgb& expected, int tolerance = kTolerance);

class GlWindowTest : public ::testing::Test {
protected:
    static constexpr int32_t kWidth = 320;
    static constexpr int32_t kHeight = 240;

    void SetUp() override;
    void TearDown() override;

    // Clears the back buffer to a colour.
    void Clear(int r, int g, int b);
    Screen ReadBack();
    // Reads back and writes gl_pictures/<test name><suffix>.png.
    Screen ReadBackAndSave(const std::string& suffix = "");
    // Writes a 24-bit BMP to a scratch file and returns its path.
    std::string WriteBmp(const std::string& name, int32_t width, int32_t height, const std::vector<uint8_t>& rgbTopDown);

    OpenGLRainbows* renderer = nullptr;

private:
    host::ScratchFolder scratch_{"spotwen-gl"};
};

}  // namespace fixtures
