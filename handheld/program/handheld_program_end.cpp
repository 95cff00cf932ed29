// The handheld program end: shutdown, the end report in debug mode, back to
// the program's folder, "sync", then the device's menu program takes over;
// when no menu program starts, "exit" and exit code 0. Also the command that
// replaces the program by another one.
#include <cstdio>
#include <cstdlib>

#include "handheld/program/handheld_lifecycle.h"
#include "handheld/program/program_folder.h"
#include "platform/device/device_io.h"
#include "runtime/convert.h"
#include "runtime/engine_state.h"
#include "runtime/error_log.h"
#include "runtime/errors.h"
#include "runtime/lifecycle.h"

namespace {

// Set once the end's steps have begun: the atexit pass that exit(0) starts
// must not run them again (nor call exit a second time).
bool endStarted = false;

void PrintLogLine(const char* text) { std::printf("%s\n", text); }

void RunEndSteps() {
    endStarted = true;
    EngineShutdown();
    if (engine.debug != 0) {
        std::printf("-End On Line\n");
        std::printf("%d\n", DoubleToInt(engine.errorCode));
        std::printf("%d\n", DoubleToInt(engine.errorLine) - 1);
        std::printf("%d\n", DoubleToInt(engine.currentLine));
        std::printf("%d\n", DoubleToInt(engine.currentFile));
    }
    MakeProgramFolderCurrent();
    device::System("sync");
    StartMenuProgram();
    std::printf("exit\n");
    std::fflush(stdout);
}

[[noreturn]] void HandheldProgramEnd() {
    RunEndSteps();
    std::exit(0);
}

}  // namespace

void InstallHandheldProgramEnd() {
    SetProgramEndHandler(HandheldProgramEnd);
    SetErrorLogSink(PrintLogLine);
}

void ProgramEndAtExit() {
    if (endStarted) return;
    RunEndSteps();
}

void StartMenuProgram() {
    // Two menu programs of the program's own folder come first, then the
    // device's menu beside the program and in its home folder.
    device::Exec("gp2xmenu.gpe", "gp2xmenu.gpe");
    device::Exec("gp2xmenu.gpu", "gp2xmenu.gpu");
    device::Exec("gp2xmenu", "gp2xmenu");
    ChangeFolderReported("/usr/gp2x", device::HostPath("/usr/gp2x"));
    device::Exec("gp2xmenu", "gp2xmenu");
}

void RunProgramAndEnd(const StrVal& command) {
    EngineShutdown();
    // One program file, no shell: blanks are part of its name.
    const char* text = StrValCStr(command);
    device::Exec(text, text);
    std::printf("failed to call: %s\n", text);
    SetRuntimeError(kErrorNone);
    ProgramEnd();
}
