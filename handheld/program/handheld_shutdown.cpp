// The handheld engine shutdown: every singleton but the 3D object freed in
// the fixed order, each pointer cleared as its object goes, so a second
// shutdown frees nothing.
#include <cstdio>

#include "handheld/device/input_device.h"
#include "handheld/draw3d/handheld_3d.h"
#include "handheld/renderer/opengl_rainbows.h"
#include "handheld/sound/sound_objects.h"
#include "net/net_session.h"
#include "runtime/archive.h"
#include "runtime/engine_state.h"
#include "runtime/lifecycle.h"

void EngineShutdown() {
    std::printf("shutdown\n");
    std::fflush(stdout);
    StopMusicAtShutdown();

    // The 3D object outlives the renderer: its backends let go of it first.
    InstallHandheld3D(nullptr);
    delete engine.renderer;
    engine.renderer = nullptr;
    delete engine.inputDevice;
    engine.inputDevice = nullptr;
    DestroySoundObjects();

    CloseNetSession(engine.netSession);
    engine.netSession = nullptr;

    DestroyArchiveReader(engine.musicArchive);
    engine.musicArchive = nullptr;
    DestroyArchiveReader(engine.mediaArchive);
    engine.mediaArchive = nullptr;
}
