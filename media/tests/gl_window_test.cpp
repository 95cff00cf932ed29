// The renderer's real window and GL context under Xvfb: size, entry points
// fetched by name, and the extension answers.
#include <gtest/gtest.h>

#include <GL/gl.h>

#include "media/desktop/gl_entry_points.h"
#include "media/desktop/opengl_rainbows.h"
#include "platform/desktop/sdl_window_system.h"
#include "runtime/platform_info.h"

namespace {

intptr_t IgnoreMessages(WindowHandle, uint32_t, uintptr_t, intptr_t) { return 0; }

TEST(GlWindow, OpensAWindowWithItsContextAndEntryPoints) {
    platform::InstallSdlWindowSystem();
    SetGameWindowProc(IgnoreMessages);
    OpenGLRainbows renderer;
    ASSERT_EQ(renderer.CreateGameWindow(0, 320, 240, 0, 60, 0), 1) << "needs a display (xvfb-run)";
    EXPECT_EQ(renderer.width, 320);
    EXPECT_EQ(renderer.height, 240);
    EXPECT_EQ(renderer.glReady, 1);
    int w = 0, h = 0;
    platform::Windows().GetClientSize(renderer.window, &w, &h);
    EXPECT_EQ(w, 320);
    EXPECT_EQ(h, 240);
    EXPECT_NE(gl.glActiveTextureARB, nullptr);
    EXPECT_NE(gl.glCreateProgramObjectARB, nullptr);
    EXPECT_TRUE(GlEntryPointExists("glActiveTextureARB"));
    EXPECT_FALSE(GlEntryPointExists("glFooBarEXT"));
    EXPECT_EQ(renderer.HasGlExtension("GL_ARB_multitexture"), 1);
    EXPECT_EQ(renderer.HasGlExtension("GL_ARB_multi"), 0);

    SetGlExtensionQuery(GlEntryPointExists);
    StrVal key("GLEXT:glActiveTextureARB");
    EXPECT_STREQ(StrValCStr(GetPlatformInfo(key)), "1");
    StrVal missing("GLEXT:glFooBarEXT");
    EXPECT_STREQ(StrValCStr(GetPlatformInfo(missing)), "0");

    // A cleared frame reads back black before the swap.
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    unsigned char pixel[4] = {1, 1, 1, 1};
    glReadPixels(10, 10, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    EXPECT_EQ(pixel[0], 0);
}

// "GLEXT:" answers 1 only for functions of the GL library itself: the window
// system hands out a stub for any name, and the process exports many others.
TEST(GlWindow, GlExtAnswersOnlyTheGlLibrarysOwnFunctions) {
    platform::InstallSdlWindowSystem();
    SetGameWindowProc(IgnoreMessages);
    OpenGLRainbows renderer;
    ASSERT_EQ(renderer.CreateGameWindow(0, 320, 240, 0, 60, 0), 1) << "needs a display (xvfb-run)";
    SetGlExtensionQuery(GlEntryPointExists);
    const struct Case {
        const char* key;
        const char* answer;
    } cases[] = {
        {"GLEXT:glBegin", "1"},
        {"GLEXT:glActiveTextureARB", "1"},
        {"glext:glBindFramebufferEXT", "1"},  // the name is looked up as written
        {"GLEXT:glbindframebufferext", "0"},
        {"GLEXT:glFooBarEXT", "0"},
        {"GLEXT:malloc", "0"},
        {"GLEXT:system", "0"},
        {"GLEXT:SDL_Init", "0"},
        {"GLEXT:", "0"},
    };
    for (const Case& c : cases) {
        StrVal key(c.key);
        EXPECT_STREQ(StrValCStr(GetPlatformInfo(key)), c.answer) << c.key;
    }
    SetGlExtensionQuery(nullptr);
}

TEST(GlWindow, MultisampleRequestsFallBackByHalving) {
    platform::InstallSdlWindowSystem();
    SetGameWindowProc(IgnoreMessages);
    OpenGLRainbows renderer;
    ASSERT_EQ(renderer.CreateGameWindow(0, 320, 240, 0, 60, 8), 1);
    EXPECT_GE(renderer.samples, 0);
    EXPECT_LE(renderer.samples, 8);
}

}  // namespace
