// The process-wide engine state and the run-time error record.
#include "runtime/engine_state.h"

#include <cstdlib>

#include "runtime/convert.h"
#include "runtime/errors.h"

EngineState engine;

namespace {
ProgramEndHandler programEndHandler = nullptr;
bool programEnding = false;
}  // namespace

WindowHandle GetMainWindow() { return engine.mainWindow; }

void SetPauseWhenInactive(double flag) { engine.pauseWhenInactive = DoubleToFlag(flag) ? 1 : 0; }

void SetEscEndsProgram(double flag) { engine.escEndsProgram = DoubleToFlag(flag) ? 1 : 0; }

double SetRuntimeError(double code) {
    engine.errorCode = code;
    engine.errorLine = engine.currentLine;
    return code;
}

void SetSourcePosition(double file, double line) {
    engine.currentFile = file;
    engine.currentLine = line;
}

void SetProgramEndHandler(ProgramEndHandler handler) { programEndHandler = handler; }

void ProgramEnd() {
    // A fatal error raised while the engine is being torn down must not start
    // a second teardown: the process ends at once.
    if (programEnding) std::exit(0);
    programEnding = true;
    // A test handler may unwind instead of exiting; the guard re-arms the end.
    struct Rearm {
        ~Rearm() { programEnding = false; }
    } rearm;
    if (programEndHandler) programEndHandler();
    std::exit(0);
}

void EndProgramNormally() {
    SetRuntimeError(kErrorNone);
    ProgramEnd();
}

void FatalRuntimeError(double code) {
    SetRuntimeError(code);
    ProgramEnd();
}
