// The engine's shutdown in its fixed order and the program end.
#include <spawn.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "desktop/desktop_lifecycle.h"
#include "media/desktop/input_device.h"
#include "media/desktop/music.h"
#include "media/desktop/opengl_rainbows.h"
#include "media/desktop/sound_device.h"
#include "media/desktop/sound_slot.h"
#include "net/net_session.h"
#include "platform/host.h"
#include "platform/window_system.h"
#include "runtime/archive.h"
#include "runtime/convert.h"
#include "runtime/engine_state.h"
#include "runtime/error_log.h"
#include "runtime/errors.h"
#include "runtime/lifecycle_trace.h"
#include "runtime/host_command_line.h"
#include "runtime/runtime_unit.h"

// Declared here so that posix_spawnp hands the started program this process's environment.
extern char** environ;

namespace {

// Formats an engine number as decimal text after DoubleToInt turns it into an integer.
std::string FormatInt(double value) { return std::to_string(DoubleToInt(value)); }

// Whatever run-time error ended the program, the exit code is 0; only a
// start-up without a window sets another.
int exitCode = 0;

// Installed as the program-end handler: it frees the engine, then in debug mode logs the end
// report, then exits with exitCode.
[[noreturn]] void DesktopProgramEnd() {
    EngineShutdown();
    if (engine.debug != 0) {
        AppendErrorLog("-End On Line");
        AppendErrorLog(FormatInt(engine.errorCode).c_str());
        // The error line is logged one lower, so an errorLine of 0 is written as -1.
        AppendErrorLog(std::to_string(DoubleToInt(engine.errorLine) - 1).c_str());
        AppendErrorLog(FormatInt(engine.currentLine).c_str());
        AppendErrorLog(FormatInt(engine.currentFile).c_str());
    }
    InitRuntimeUnit(false);
    std::fflush(stdout);
    std::exit(exitCode);
}

}  // namespace

void InstallDesktopProgramEnd() { SetProgramEndHandler(DesktopProgramEnd); }

// exitCode must be set before ProgramEnd, because the installed handler exits with whatever value
// it finds there.
void EndFailedStartup() {
    exitCode = kFailedStartExitCode;
    ProgramEnd();
}

// Each member is set to null after it is freed, so a second call does not free it again;
// rainbows3D is left alone.
void EngineShutdown() {
    // Back to the program's folder: cut the module path after its last '\'.
    std::string module = host::ModuleFileName().substr(0, 1023);
    while (!module.empty() && module.back() != '\\') module.pop_back();
    host::SetCurrentFolder(module);

    // Undoes the TimeBeginPeriod(1) that start-up makes.
    host::TimeEndPeriod(1);
    ShutdownMusic();
    TraceLifecycle("music stopped");

    delete engine.renderer;
    engine.renderer = nullptr;
    TraceLifecycle("renderer freed");

    delete engine.inputDevice;
    engine.inputDevice = nullptr;
    TraceLifecycle("input freed");

    delete[] engine.soundSlots;  // destroyed from the last to the first
    engine.soundSlots = nullptr;
    TraceLifecycle("sound slots freed");
    delete engine.soundDevice;
    engine.soundDevice = nullptr;
    TraceLifecycle("sound freed");

    CloseNetSession(engine.netSession);
    engine.netSession = nullptr;
    TraceLifecycle("network session closed");

    DestroyArchiveReader(engine.musicArchive);
    engine.musicArchive = nullptr;
    DestroyArchiveReader(engine.mediaArchive);
    engine.mediaArchive = nullptr;
    TraceLifecycle("archive readers freed");

    // The handle is cleared even when no window system is installed to destroy it.
    if (engine.mainWindow && platform::HasWindowSystem()) platform::Windows().DestroyWindow(engine.mainWindow);
    engine.mainWindow = 0;
    TraceLifecycle("window destroyed");
}

// Exits with 0 right after starting the program, without waiting for it, and whether or not the
// spawn succeeded.
void RunProgramAndEnd(const StrVal& command) {
    EngineShutdown();
    std::vector<std::string> args = SplitCommandLine(StrValCStr(command));
    InitRuntimeUnit(false);
    if (!args.empty()) {
        std::vector<char*> argv;
        // argv points into the strings in args, so args must stay alive until the spawn returns.
        for (std::string& arg : args) argv.push_back(&arg[0]);
        argv.push_back(nullptr);
        pid_t pid = 0;
        // Started directly, never through a shell, so the text cannot add commands.
        posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ);
    }
    std::fflush(stdout);
    std::exit(0);
}
