// Real X key and mouse events sent with xdotool under Xvfb: a key ends the
// real program, and a click and a key reach the engine's input commands.
#include <gtest/gtest.h>

#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>

#include "media/commands/input_commands.h"
#include "platform/desktop/sdl_window_system.h"
#include "platform/testing/fresh_process.h"
#include "platform/host.h"
#include "platform/testing/saved_environment.h"
#include "platform/testing/scratch_folder.h"
#include "runtime/engine_state.h"
#include "runtime/errors.h"
#include "runtime/lifecycle.h"

namespace {

struct ProgramEnded {};
void ThrowOnEnd() { throw ProgramEnded{}; }

bool CanDriveX() {
    return system("command -v xdotool >/dev/null 2>&1") == 0 && system("command -v Xvfb >/dev/null 2>&1") == 0;
}

// Runs a shell command in the background; returns its process id.
pid_t Spawn(const std::string& command) {
    pid_t pid = fork();
    if (pid == 0) {
        execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    return pid;
}

// Waits up to timeoutMs for the process; -1 when it is still running.
int WaitExit(pid_t pid, int timeoutMs) {
    for (int waited = 0; waited < timeoutMs; waited += 50) {
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : 128;
        usleep(50 * 1000);
    }
    return -1;
}

void Stop(pid_t pid) {
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
}

// Escape ends the real program; true when it could be run.
bool RealProgramEndsOnEscape() {
    const std::string self = host::NativePath(host::ModuleFileName());
    const std::string program = self.substr(0, self.rfind('/')) + "/../spotwen_desktop";
    if (access(program.c_str(), X_OK) != 0) return false;
    const host::ScratchFolder scratch("inputx");
    const std::string folder = scratch.Folder();
    const std::string output = folder + "/stdout.txt";
    pid_t game = Spawn("cd " + folder + " && TMPDIR=" + folder + " SDL_AUDIODRIVER=dummy exec " + program + " >" +
                       output);
    // Escape during start-up would end the program before it is ready (its
    // first frame step reads the keys), so drive it only after "Init OK".
    const auto started = [&output] {
        std::ifstream in(output);
        std::stringstream text;
        text << in.rdbuf();
        return text.str().find("Init OK") != std::string::npos;
    };
    for (int waited = 0; waited < 30000 && !started(); waited += 50) usleep(50 * 1000);
    // Focus is set explicitly: without a window manager nothing else gives it.
    // xdotool may answer BadWindow when the window goes away under it (the
    // program ending on the Escape it just sent) or is still settling; what
    // counts is that the program ends. Drive it again while it still runs.
    int gameResult = -1;
    for (int attempt = 0; attempt < 3 && gameResult < 0; ++attempt) {
        pid_t driver = Spawn("timeout 20 xdotool search --sync --onlyvisible --name '^Spotwen$' windowfocus --sync "
                             "mousemove --window %1 100 80 click 1 sleep 0.3 key Escape 2>/dev/null");
        if (WaitExit(driver, 25000) < 0) Stop(driver);
        gameResult = WaitExit(game, 5000);
    }
    if (gameResult < 0) Stop(game);
    EXPECT_EQ(gameResult, 0) << "the program did not end on Escape";
    std::ifstream in(output);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_NE(text.str().find("Init OK"), std::string::npos);
    return true;
}

// A display of this test's own, so that windows of tests running beside it
// can neither take the focus nor match the window searches. Returns the X
// server's process id, or 0 when none could be started.
pid_t StartPrivateDisplay() {
    const host::ScratchFolder scratch("inputx");
    const std::string numberFile = scratch.Path("display");
    pid_t server = Spawn("exec Xvfb -displayfd 1 -screen 0 640x480x24 -nolisten tcp >" + numberFile + " 2>/dev/null");
    for (int waited = 0; waited < 10000; waited += 50) {
        std::ifstream in(numberFile);
        std::string number;
        if (std::getline(in, number) && !number.empty()) {
            setenv("DISPLAY", (":" + number).c_str(), 1);
            return server;
        }
        usleep(50 * 1000);
    }
    Stop(server);
    return 0;
}

// The window system connects to a display once per process, and cases run
// before this one may have connected it to the run's display. So the engine
// part runs in a fresh process of this program, limited to this case, with
// this variable set and DISPLAY naming the private display.
constexpr char kChildVariable[] = "SPOTWEN_INPUTX_CHILD";

// The case itself, in the fresh process.
void DriveTheEngine() {
    EXPECT_TRUE(RealProgramEndsOnEscape()) << "spotwen_desktop is not built next to the tests";

    const host::ScratchFolder scratch("inputx");
    setenv("TMPDIR", scratch.Folder().c_str(), 1);
    platform::InstallSdlWindowSystem();
    engine.hidePointer = 0;  // the pointer shown: positions are the cursor's
    EngineStartup(0, 0, "", 10, "SpotwenInputProbe");
    SetProgramEndHandler(ThrowOnEnd);
    ASSERT_NE(engine.inputDevice, nullptr);
    // Another window taking the focus must not pause this loop.
    engine.pauseWhenInactive = 0;

    pid_t driver = Spawn("timeout 20 xdotool search --sync --onlyvisible --name '^SpotwenInputProbe$' "
                         "windowfocus --sync mousemove --window %1 40 30 sleep 0.2 click 1 sleep 0.2 windowfocus --sync %1 key b");
    bool clicked = false, keyed = false;
    double clickX = -1, clickY = -1;
    const double end = GetTimerMs() + 20000;
    while (!(clicked && keyed) && GetTimerMs() < end) {
        AdvanceFrame();
        double x = 0, y = 0, left = 0, right = 0;
        ReadMouseState(x, y, left, right);
        if (left != 0 && !clicked) {
            clicked = true;
            clickX = x;
            clickY = y;
        }
        if (ReadKeyState(48) != 0) keyed = true;
    }
    if (WaitExit(driver, 5000) < 0) Stop(driver);
    EXPECT_TRUE(clicked);
    EXPECT_EQ(clickX, 40);
    EXPECT_EQ(clickY, 30);
    EXPECT_TRUE(keyed);
    EngineShutdown();
}

// One test case, so that its two windows never compete for the focus.
TEST(InputXdotool, KeyAndClickReachTheEngine) {
    if (std::getenv(kChildVariable)) {
        DriveTheEngine();
        return;
    }
    if (!CanDriveX()) GTEST_SKIP() << "needs Xvfb and xdotool";
    const host::SavedEnvironment environment{"DISPLAY"};
    pid_t display = StartPrivateDisplay();
    ASSERT_NE(display, 0) << "no private X display";
    const pid_t child = host::StartCaseInFreshProcess(kChildVariable);
    const int result = child > 0 ? WaitExit(child, 120000) : -2;
    if (result == -1) Stop(child);
    Stop(display);
    EXPECT_EQ(result, 0) << "the case failed in its own process (its output is above)";
}

}  // namespace
