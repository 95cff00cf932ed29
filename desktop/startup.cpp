// Engine start-up: creates the window through the renderer and the engine's
// singletons in their fixed order, shows "Loading..." for one frame and
// prints "Init OK".
#include <cstdio>
#include <string>

#include "desktop/desktop_lifecycle.h"
#include "engine3d/desktop/effects_gl.h"
#include "engine3d/desktop/gl_draw_backend.h"
#include "engine3d/desktop/gl_lights_shaders.h"
#include "engine3d/desktop/gl_view_backend.h"
#include "engine3d/rainbows3d.h"
#include "media/commands/commands_2d.h"
#include "media/desktop/gl_entry_points.h"
#include "media/desktop/input_device.h"
#include "media/desktop/opengl_rainbows.h"
#include "media/desktop/sound_device.h"
#include "media/desktop/sound_slot.h"
#include "net/net_session.h"
#include "platform/host.h"
#include "platform/window_system.h"
#include "runtime/archive.h"
#include "runtime/engine_state.h"
#include "runtime/error_log.h"
#include "runtime/errors.h"
#include "runtime/lifecycle_trace.h"
#include "runtime/platform_info.h"
#include "runtime/random.h"

using platform::Windows;

namespace {

// A viewport change on the desktop first ends the 3D shadow pass.
void EndShadowPass() {
    if (engine.rainbows3D) engine.rainbows3D->SetShadowPass(false);
}

// The program's folder: the module path cut at its last separator (the first
// character is never examined); without a separator the whole name stays.
std::string ProgramFolder() {
    std::string module = host::ModuleFileName().substr(0, 1023);
    for (size_t i = module.size(); i > 1; --i) {
        char c = module[i - 1];
        if (c == '/' || c == '\\') return module.substr(0, i - 1);
    }
    return module;
}

}  // namespace

int32_t EngineStartup(uintptr_t instance, uintptr_t, const char*, int32_t showMode, const char* title) {
    InstallDesktopProgramEnd();
    SetGameWindowProc(MainWindowProc);

    engine.pauseWhenInactive = 1;
    engine.renderer = new OpenGLRainbows();
    TraceLifecycle("renderer");
    OpenGLRainbows& renderer = *engine.renderer;
    if (!renderer.CreateGameWindow(instance, engine.width, engine.height, 0, engine.framesPerSecond, engine.samples,
                                   engine.fullScreen != 0)) {
        // Without a window nothing below can run: say so, with the display
        // that was tried, and end in order with a code that tells a failed start.
        const std::string reason = Windows().NoWindowReason();
        std::fprintf(stderr, "Spotwen: the window could not be created%s%s\n", reason.empty() ? "" : ": ",
                     reason.c_str());
        AppendErrorLog("Window creation failed");
        EndFailedStartup();
    }
    engine.mainWindow = renderer.window;
    SetGlExtensionQuery(GlEntryPointExists);
    Windows().SetWindowText(engine.mainWindow, title);
    engine.title = title;

    DeleteErrorLog();
    TraceLifecycle("log deleted");

    engine.inputDevice = new InputDevice();
    ConnectInputMediaHooks();
    TraceLifecycle("input");
    engine.soundDevice = new SoundDevice();
    TraceLifecycle("sound");
    engine.soundSlots = new SoundSlot[256];
    TraceLifecycle("sound slots");
    engine.netSession = CreateNetSession();
    TraceLifecycle("network session");
    engine.rainbows3D = new Rainbows3D(engine.renderer);
    InstallDesktopViewBackend(engine.renderer);
    InstallDesktopDrawBackend(engine.renderer);
    InstallDesktopEffects(engine.renderer);
    InstallDesktopLightBackend();
    InstallDesktopShaderApi();
    SetViewportHook(EndShadowPass);
    TraceLifecycle("3D");

    IsaacSeed(static_cast<uint32_t>(static_cast<uint64_t>(RawClockMs())));

    if (engine.fullScreen != 0)
        renderer.SetFullscreenMode();
    else
        renderer.SetWindowedMode();
    engine.mainWindow = renderer.window;

    engine.inputDevice->InitInput(engine.mainWindow, instance, engine.hidePointer != 0);
    engine.soundDevice->CreateSoundDevice(engine.mainWindow);
    engine.inputDevice->window = renderer.window;
    engine.soundDevice->SetSoundWindow(renderer.window);

    engine.currentFont = 0;

    std::string folder = ProgramFolder();
    host::SetCurrentFolder(folder);

    engine.musicArchive = CreateArchiveReader();
    engine.mediaArchive = CreateArchiveReader();
    TraceLifecycle("archive readers");
    SetArchiveNames(StrVal(folder.c_str()), StrVal(folder.c_str()));

    ClearBackground();
    engine.nowMs = engine.previousMs = engine.startMs = RawClockMs();
    renderer.SwapBuffersAndPace();
    renderer.Setup2DView(0, 0, 0, 0);

    PrintLoadingScreen();
    AdvanceFrame();

    engine.paused = 0;
    host::TimeBeginPeriod(1);
    engine.nowMs = engine.previousMs = engine.startMs = RawClockMs();

    if (showMode == 0) {
        renderer.HideWindow();
        Windows().ShowWindow(engine.mainWindow, false);
    }

    engine.inputDevice->ApplyPointerSetting(engine.hidePointer == 0);

    TraceLifecycle("Init OK");
    std::printf("Init OK\n");
    std::fflush(stdout);
    return 0;
}
