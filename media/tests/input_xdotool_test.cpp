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
#include "platform/host.h"
#include "platform/testing/fresh_process.h"
#include "platform/testing/private_display.h"
#include "platform/testing/scratch_folder.h"
#include "platform/testing/wait_limits.h"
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
    int status = 0;
    if (!host::WaitUntil([&] { return waitpid(pid, &status, WNOHANG) == pid; }, timeoutMs, 50)) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128;
}

// Runs xdotool with its arguments within the wait limit, quietly.
std::string Xdotool(const std::string& arguments) {
    return "timeout " + std::to_string(host::kHappensWithinSeconds) + " xdotool " + arguments + " 2>/dev/null";
}

void Stop(pid_t pid) {
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
}

// The real program, started on the test's display and driven with xdotool
// once it has printed "Init OK" (a key during start-up would reach its first
// frame step before it is ready).
class RealProgram {
public:
    RealProgram() : scratch_("inputx") {
        const std::string self = host::NativePath(host::ModuleFileName());
        const std::string program = self.substr(0, self.rfind('/')) + "/../spotwen_desktop";
        if (access(program.c_str(), X_OK) != 0) return;
        const std::string folder = scratch_.Folder();
        output_ = folder + "/stdout.txt";
        game_ = Spawn("cd " + folder + " && TMPDIR=" + folder + " SDL_AUDIODRIVER=dummy exec " + program + " >" +
                      output_);
        host::WaitUntil([this] { return Printed("Init OK"); }, host::kHappensWithinMs, 50);
    }
    ~RealProgram() {
        if (game_ > 0 && result_ < 0) Stop(game_);
    }

    bool Built() const { return game_ > 0; }
    bool Printed(const std::string& line) const {
        std::ifstream in(output_);
        std::stringstream text;
        text << in.rdbuf();
        return text.str().find(line) != std::string::npos;
    }
    // Focuses the program's window, runs the xdotool commands that need it
    // (the mouse), then sends the keys without naming the window; true when
    // xdotool ran them all. Focus is set explicitly: without a window manager
    // nothing else gives it. Keys sent to a named window stop at the first
    // one after the window has gone: a key that ends the program would stay
    // down in the X server, and the next window to take the focus would see
    // it pressed.
    bool Drive(const std::string& windowCommands, const std::string& keys) {
        pid_t driver = Spawn(Xdotool("search --sync --onlyvisible --name '^Spotwen$' windowfocus --sync " +
                                     windowCommands) +
                             " && " + Xdotool(keys));
        // Each xdotool has its own limit; this one only backs them up.
        const int result = WaitExit(driver, 3 * host::kHappensWithinMs);
        if (result < 0) Stop(driver);
        return result == 0;
    }
    // The program's exit code once it has ended within timeoutMs; -1 while it runs.
    int WaitForEnd(int timeoutMs) {
        if (result_ < 0) result_ = WaitExit(game_, timeoutMs);
        return result_;
    }

private:
    host::ScratchFolder scratch_;
    std::string output_;
    pid_t game_ = 0;
    int result_ = -1;
};

// Escape ends the real program; true when it could be run.
bool RealProgramEndsOnEscape() {
    RealProgram program;
    if (!program.Built()) return false;
    EXPECT_TRUE(program.Printed("Init OK"));
    // xdotool may answer BadWindow while the window is still settling, and
    // then sends no key: drive it again until it has sent the key.
    bool driven = false;
    for (int attempt = 0; attempt < 3 && !driven; ++attempt)
        driven = program.Drive("mousemove --window %1 100 80 click 1 sleep 0.3", "key Escape");
    EXPECT_TRUE(driven) << "xdotool did not send the key";
    EXPECT_EQ(program.WaitForEnd(host::kHappensWithinMs), 0) << "the program did not end on Escape";
    return true;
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

    pid_t driver = Spawn(Xdotool("search --sync --onlyvisible --name '^SpotwenInputProbe$' windowfocus --sync "
                                 "mousemove --window %1 40 30 sleep 0.2 click 1 sleep 0.2 windowfocus --sync %1 key b"));
    bool clicked = false, keyed = false;
    double clickX = -1, clickY = -1;
    const double end = GetTimerMs() + host::kHappensWithinMs;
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
    if (WaitExit(driver, host::kHappensWithinMs) < 0) Stop(driver);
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
    // A display of the test's own: windows of tests running beside it can
    // neither take the focus nor match the window searches.
    const host::PrivateDisplay display;
    ASSERT_TRUE(display.Ready()) << "no private X display: " << display.Problem();
    EXPECT_TRUE(host::RunCaseInFreshProcess(kChildVariable, host::kFreshCaseLimitSeconds));
}

// Alt+F4 through real X key events: the keys are sent without xdotool's pause
// between them, so they mostly arrive between two of the program's frame
// steps. A chord that lets go of Alt before the next frame step still ends the
// program; Alt let go before F4 is pressed is no chord. The program may take
// seconds to act on keys on a busy machine: the end is waited for as long as
// it takes, while "no end" is watched for a fixed moment.
TEST(InputXdotool, AltF4IsOneChordInTheRealProgram) {
    if (!CanDriveX()) GTEST_SKIP() << "needs Xvfb and xdotool";
    // A display of the test's own: windows of tests running beside it can
    // neither take the focus nor match the window searches.
    const host::PrivateDisplay display;
    ASSERT_TRUE(display.Ready()) << "no private X display: " << display.Problem();
    RealProgram program;
    if (!program.Built()) GTEST_SKIP() << "spotwen_desktop is not built next to the tests";
    ASSERT_TRUE(program.Printed("Init OK"));

    const bool driven = program.Drive("", "keydown --delay 0 alt keyup --delay 0 alt keydown --delay 0 F4 keyup --delay 0 F4");
    ASSERT_EQ(program.WaitForEnd(1500), -1) << "Alt tapped, then F4 alone, ended the program";
    ASSERT_TRUE(driven) << "xdotool did not send the keys";

    // Alt held past several frame steps, then F4 down and Alt up at once.
    ASSERT_TRUE(program.Drive("", "keydown alt sleep 0.3 keydown --delay 0 F4 keyup --delay 0 alt F4"))
        << "xdotool did not send the chord";
    EXPECT_EQ(program.WaitForEnd(host::kHappensWithinMs), 0) << "the quick chord did not end the program";
}

}  // namespace
