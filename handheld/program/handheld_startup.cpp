// The handheld engine start-up: the program end registered with atexit, the
// software renderer and the display, the engine's singletons, the program's
// folder made current, one "Loading..." frame and "Init OK".
#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine3d/rainbows3d.h"
#include "handheld/device/input_device.h"
#include "handheld/draw3d/handheld_3d.h"
#include "handheld/files/handheld_files.h"
#include "handheld/program/handheld_lifecycle.h"
#include "handheld/program/program_folder.h"
#include "handheld/program/runtime_services.h"
#include "handheld/renderer/opengl_rainbows.h"
#include "handheld/sound/sound_objects.h"
#include "media/commands/commands_2d.h"
#include "media/commands/input_commands.h"
#include "net/net_session.h"
#include "runtime/archive.h"
#include "runtime/engine_state.h"
#include "runtime/errors.h"
#include "runtime/lifecycle.h"
#include "runtime/random.h"

namespace {

void StampTimes(double ms) { engine.nowMs = engine.previousMs = engine.startMs = ms; }

}  // namespace

int32_t EngineStartup(uintptr_t instance, uintptr_t, const char*, int32_t, const char* title) {
    InstallHandheldProgramEnd();
    // Every file from here on is found and written the handheld's way.
    InstallHandheldFiles();
    InstallHandheldServices(InputLine);
    engine.pauseWhenInactive = 1;
    std::atexit(ProgramEndAtExit);

    engine.renderer = new OpenGLRainbows();
    OpenGLRainbows& renderer = *engine.renderer;
    if (!renderer.CreateGameWindow(instance, engine.width, engine.height, 0, engine.framesPerSecond, engine.samples,
                                   engine.fullScreen != 0 ? 1 : 0)) {
        // Nothing can be drawn without the display: end in order.
        std::printf("Spotwen: the display could not be set up\n");
        ProgramEnd();
    }
    engine.title = title;

    engine.inputDevice = new InputDevice();
    CreateSoundObjects();
    engine.netSession = CreateNetSession();
    // The 3D engine draws through the GL-like front end the display reset.
    InstallHandheld3D(engine.renderer);
    engine.rainbows3D = new Rainbows3D(engine.renderer);

    // The clock counts from the epoch: its low 32 bits make the seed.
    IsaacSeed(static_cast<uint32_t>(static_cast<uint64_t>(static_cast<int64_t>(renderer.NowMs()))));

    if (engine.fullScreen != 0)
        renderer.SetFullscreenMode();
    else
        renderer.SetWindowedMode();
    engine.inputDevice->InitInput(engine.mainWindow, instance, engine.hidePointer != 0);
    engine.currentFont = 0;

    const std::string folder = MakeProgramFolderCurrent();
    engine.musicArchive = CreateArchiveReader();
    engine.mediaArchive = CreateArchiveReader();
    SetArchiveNames(StrVal(folder.c_str()), StrVal(folder.c_str()));

    ClearBackground();
    StampTimes(renderer.NowMs());
    renderer.SwapBuffersAndPace();
    renderer.Setup2DView(0, 0, 0, 0);
    PrintLoadingScreen();
    AdvanceFrame();

    engine.paused = 0;
    StampTimes(renderer.NowMs());
    engine.inputDevice->pointerVisible = engine.hidePointer == 0 ? 1 : 0;
    std::printf("Init OK\n");
    std::fflush(stdout);
    return 0;
}
