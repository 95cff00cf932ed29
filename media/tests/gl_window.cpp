// GlWindowTest: the renderer's own window under Xvfb, read-back and pictures.
#include "gl_window.h"

#include <GL/gl.h>
#include <png.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "picture_fixtures.h"
#include "platform/desktop/sdl_window_system.h"

namespace fixtures {

namespace {

// Window procedure that answers every message with 0; SetUp installs it before CreateGameWindow so
// the window system has a handler for the test window.
intptr_t QuietWindowProc(WindowHandle, uint32_t, uintptr_t, intptr_t) { return 0; }

}  // namespace

::testing::AssertionResult NearRgb(const Rgb& actual, const Rgb& expected, int tolerance) {
    // Each channel is checked on its own, so actual (254, 0, 129) against expected (255, 0, 128)
    // passes at tolerance 1, while (253, 0, 128) fails.
    if (std::abs(actual.r - expected.r) <= tolerance && std::abs(actual.g - expected.g) <= tolerance &&
        std::abs(actual.b - expected.b) <= tolerance)
        return ::testing::AssertionSuccess();
    // The failure message carries both colours and the tolerance, so a failed pixel check shows
    // what was read.
    return ::testing::AssertionFailure() << "got (" << actual.r << ", " << actual.g << ", " << actual.b
                                         << "), expected (" << expected.r << ", " << expected.g << ", "
                                         << expected.b << ") within " << tolerance;
}

void GlWindowTest::SetUp() {
    // Without a display the test is skipped; TearDown still runs and deletes renderer, which is
    // still nullptr then.
    if (!std::getenv("DISPLAY") && !std::getenv("SDL_VIDEODRIVER"))
        GTEST_SKIP() << "no display: run the window tests under xvfb-run -a";
    // The SDL window system goes in before the renderer exists, because CreateGameWindow opens its
    // window through it.
    platform::InstallSdlWindowSystem();
    SetGameWindowProc(QuietWindowProc);
    renderer = new OpenGLRainbows;
    // A fatal failure here ends SetUp, and gtest then skips the test body.
    ASSERT_EQ(renderer->CreateGameWindow(0, kWidth, kHeight, 0, 60, 0), 1) << "the game window could not be made";
    // Every test starts from a black back buffer.
    Clear(0, 0, 0);
}

void GlWindowTest::TearDown() {
    delete renderer;
    renderer = nullptr;
}

void GlWindowTest::Clear(int r, int g, int b) {
    // Channels 0..255 become GL's 0..1, so 128 becomes about 0.502.
    glClearColor(r / 255.0f, g / 255.0f, b / 255.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    // The clear colour goes back to black so a later glClear does not pick up the test's colour.
    glClearColor(0, 0, 0, 1);
}

Screen GlWindowTest::ReadBack() {
    Screen screen;
    // The size comes from the renderer rather than kWidth and kHeight, so the read matches the
    // window that was actually made.
    screen.width = renderer->width;
    screen.height = renderer->height;
    std::vector<uint8_t> bottomUp(static_cast<size_t>(screen.width) * screen.height * 3);
    // glFinish waits for all drawing to complete before the pixels are read.
    glFinish();
    // The back buffer is read, since tests look at it before any swap.
    glReadBuffer(GL_BACK);
    // With alignment 1, rows are packed at exactly width * 3 bytes; under the default of 4, a
    // width of 321 would give 963 bytes padded to 964 and shift every row.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, screen.width, screen.height, GL_RGB, GL_UNSIGNED_BYTE, bottomUp.data());
    screen.rgb.resize(bottomUp.size());
    const size_t row = static_cast<size_t>(screen.width) * 3;
    // GL returns the bottom row first, so output row y takes GL row height - 1 - y; with height
    // 240, row 0 comes from row 239.
    for (int32_t y = 0; y < screen.height; ++y)
        std::copy(bottomUp.begin() + (screen.height - 1 - y) * row, bottomUp.begin() + (screen.height - y) * row,
                  screen.rgb.begin() + y * row);
    return screen;
}

Screen GlWindowTest::ReadBackAndSave(const std::string& suffix) {
    Screen screen = ReadBack();
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::error_code ignored;
    // Errors from making the folder are ignored.
    std::filesystem::create_directories("gl_pictures", ignored);
    PngSpec layout;
    layout.width = screen.width;
    layout.height = screen.height;
    layout.colorType = PNG_COLOR_TYPE_RGB;
    layout.samples = screen.rgb;
    // Writes to a path such as gl_pictures/GrabTest.SomeTest.png, with the suffix placed before
    // .png.
    WriteFile(std::string("gl_pictures/") + info->test_suite_name() + "." + info->name() + suffix + ".png",
              EncodePng(layout));
    return screen;
}

std::string GlWindowTest::WriteBmp(const std::string& name, int32_t width, int32_t height,
                                   const std::vector<uint8_t>& rgbTopDown) {
    // The file goes into the fixture's scratch folder, and the caller gets the full path.
    const std::string path = scratch_.Path(name);
    WriteFile(path, Bmp24(width, height, rgbTopDown));
    return path;
}

}  // namespace fixtures
