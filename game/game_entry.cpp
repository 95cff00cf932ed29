// The program's entry: project settings, engine start-up, then the game.
#include "game/game_entry.h"

#include "runtime/engine_state.h"
#include "runtime/errors.h"
#include "runtime/lifecycle.h"

int32_t gameFullScreenSetting = 0;

// Writes the 320 x 240, 60-frames-per-second settings into the engine state before start-up and
// clears the error and line counters after it; GameMain is declared noreturn, so control never
// comes back here to return a value.
int32_t GameEntry(uintptr_t instance, uintptr_t previousInstance, const char* commandLine, int32_t showMode) {
    engine.commandLine = commandLine;
    engine.width = 320;
    engine.height = 240;
    engine.fullScreen = gameFullScreenSetting;
    engine.samples = 0;
    engine.framesPerSecond = 60;
    engine.debug = 0;
    engine.hidePointer = 1;
    StrValReserve(engine.commandLine, 256);
    EngineStartup(instance, previousInstance, StrValCStr(engine.commandLine), showMode, "Spotwen");
    engine.errorLine = 0;
    engine.errorCode = 0;
    engine.currentLine = 0;
    GameMain();
}
