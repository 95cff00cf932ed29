// The frame step's close keys over the SDL window system, with key events
// injected: an Escape or F4 tap that a wait's key reads took whole, without
// frames, while another key is held, still ends the program; Alt+F4 is one
// chord, judged as the keys arrive.
#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "desktop/desktop_lifecycle.h"
#include "media/commands/input_commands.h"
#include "platform/desktop/sdl_window_system.h"
#include "platform/testing/fresh_process.h"
#include "platform/testing/private_display.h"
#include "platform/testing/scratch_folder.h"
#include "platform/testing/wait_limits.h"
#include "platform/window_system.h"
#include "runtime/engine_state.h"
#include "runtime/errors.h"

namespace {

struct ProgramEnded {};
void ThrowOnEnd() { throw ProgramEnded{}; }

constexpr uint8_t kEscape = 1;
constexpr uint8_t kLeftAlt = 56;
constexpr uint8_t kF4 = 62;
constexpr uint8_t kPageUp = 201;
constexpr uint8_t kDown = 208;

// Each case runs in a fresh process of this program, limited to it and marked
// by this variable, on an X display of its own:
// - the case opens a real GL window, and Mesa's threads stay for the rest of
//   the process; a later case's death-test child (a fork without them) hangs
//   in Mesa's exit handler joining them;
// - a window that another test opens on a shared display takes the keyboard
//   focus, and the window that lost it lets go of every key it held.
constexpr char kChildVariable[] = "SPOTWEN_CLOSEKEYS_CHILD";

// Start-up runs a frame step, which waits while the window is inactive; a
// window that lost the focus then waits until something activates it again,
// which on a display without a window manager never happens.
constexpr int kStartupLimitSeconds = host::kHappensWithinSeconds;

class CloseKeysTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!std::getenv(kChildVariable)) {
            if (std::system("command -v Xvfb >/dev/null 2>&1") != 0) GTEST_SKIP() << "needs Xvfb";
            return;
        }
        setenv("TMPDIR", scratch_.Folder().c_str(), 1);
        platform::InstallSdlWindowSystem();
        StartEngineWithinLimit();
        SetProgramEndHandler(ThrowOnEnd);
        ASSERT_NE(engine.inputDevice, nullptr) << "the window could not be made";
        engine.pauseWhenInactive = 0;
        engine.escEndsProgram = 1;
    }
    void TearDown() override {
        if (engine.renderer) EngineShutdown();
        platform::SetWindowSystem(nullptr);
    }

    // In the test's own process: runs the case in a fresh one on a display of
    // its own and answers true; in that fresh process false, and the case runs.
    bool RanInFreshProcess() {
        if (std::getenv(kChildVariable)) return false;
        const host::PrivateDisplay display;
        EXPECT_TRUE(display.Ready()) << "no private X display: " << display.Problem();
        if (display.Ready()) {
            EXPECT_TRUE(host::RunCaseInFreshProcess(kChildVariable, host::kFreshCaseLimitSeconds));
        }
        return true;
    }

    // A start that cannot finish ends the process with the reason at once
    // instead of running into the test's time limit.
    static void StartEngineWithinLimit() {
        std::atomic<bool> started{false};
        std::thread watch([&started] {
            for (int i = 0; i < kStartupLimitSeconds * 10 && !started; ++i) usleep(100 * 1000);
            if (started) return;
            std::fprintf(stderr, "start-up did not finish within %d s%s\n", kStartupLimitSeconds,
                         engine.paused ? ": its window went inactive, and the frame step waits until it is active"
                                       : "");
            std::fflush(stderr);
            _exit(3);
        });
        EngineStartup(0, 0, "", 10, "SpotwenCloseKeys");
        started = true;
        watch.join();
    }

    void Push(uint8_t key, bool down) { ASSERT_TRUE(platform::PushKeyEvent(engine.mainWindow, key, down)); }
    // A wait without frames, as the game's volume keys wait for their key to
    // go up: reads the held key and the tapped one until the tap has been
    // read down and then up. True when it was.
    bool WaitReadingKeys(uint8_t held, uint8_t tapped) {
        bool sawDown = false;
        for (int pass = 0; pass < 200; ++pass) {
            EXPECT_NE(ReadKeyState(held), 0) << "the held key reads down throughout";
            const bool down = ReadKeyState(tapped) != 0;
            if (sawDown && !down) return true;
            sawDown = sawDown || down;
            SleepMs(10);
        }
        return false;
    }

    host::ScratchFolder scratch_{"closekeys"};
};

TEST_F(CloseKeysTest, ATapTakenByReadsWithoutFramesStillEndsTheProgram) {
    if (RanInFreshProcess()) return;
    struct Case {
        const char* name;
        std::vector<uint8_t> held;
        uint8_t tapped;
        double escEndsProgram;
        bool ends;
    } cases[] = {
        {"Escape while Page Up is held", {kPageUp}, kEscape, 1, true},
        {"Escape while a menu arrow is held", {kDown}, kEscape, 1, true},
        {"F4 while Alt and Page Up are held", {kPageUp, kLeftAlt}, kF4, 0, true},
        {"Escape without the ESC setting", {kPageUp}, kEscape, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        engine.escEndsProgram = 0;
        for (uint8_t key : c.held) Push(key, true);
        AdvanceFrame();
        AdvanceFrame();  // a frame has taken every held key

        Push(c.tapped, true);
        Push(c.tapped, false);
        EXPECT_TRUE(WaitReadingKeys(c.held.front(), c.tapped)) << "the wait's reads take the whole tap";

        engine.escEndsProgram = c.escEndsProgram;
        if (c.ends) {
            EXPECT_THROW(AdvanceFrame(), ProgramEnded);
        } else {
            EXPECT_NO_THROW(AdvanceFrame());
        }
        // Each frame sees its own presses: the tap does not end a later frame.
        engine.escEndsProgram = 1;
        EXPECT_NO_THROW(AdvanceFrame());

        for (uint8_t key : c.held) Push(key, false);
        for (int i = 0; i < 3; ++i) AdvanceFrame();
    }
}

// Key changes in the order they reach the window system, then the frame step
// that judges them. "alt+" and "f4-" press and let go; "frame" is a frame step
// (which must not end the program); "wait" is a wait that reads both keys for
// a while without frames, so the reads take every change.
TEST_F(CloseKeysTest, AltF4IsOneChordJudgedAsTheKeysArrive) {
    if (RanInFreshProcess()) return;
    struct Case {
        const char* keys;
        bool ends;      // the next frame step ends the program
        bool nextEnds;  // and the one after it, the keys left as they are
    } cases[] = {
        {"alt+ frame frame f4+ alt- f4-", true, false},  // a quick chord between two frame steps
        {"f4+ frame alt+ f4- alt-", true, false},        // F4 first, then Alt
        {"alt+ frame f4+", true, true},                  // held across frames
        {"alt+ f4+ wait alt- f4- wait", true, false},    // a chord that a wait's reads took whole
        {"alt+ alt- f4+", false, false},                 // Alt tapped, then F4 alone
        {"alt+ frame alt- f4+ f4-", false, false},       // Alt held and let go, then F4 tapped
        {"alt+ alt- wait f4+ f4- wait", false, false},   // both tapped, one after the other, in a wait
        {"f4+ f4- alt+", false, false},                  // F4 tapped, then Alt alone
    };
    engine.escEndsProgram = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        std::istringstream steps(c.keys);
        for (std::string step; steps >> step;) {
            if (step == "frame") {
                EXPECT_NO_THROW(AdvanceFrame()) << "before the chord was complete";
            } else if (step == "wait") {
                for (int pass = 0; pass < 20; ++pass) {
                    ReadKeyState(kLeftAlt);
                    ReadKeyState(kF4);
                    SleepMs(5);
                }
            } else {
                Push(step.compare(0, 3, "alt") == 0 ? kLeftAlt : kF4, step.back() == '+');
            }
        }
        if (c.ends) {
            EXPECT_THROW(AdvanceFrame(), ProgramEnded);
        } else {
            EXPECT_NO_THROW(AdvanceFrame());
        }
        if (c.nextEnds) {
            EXPECT_THROW(AdvanceFrame(), ProgramEnded) << "both keys are still held";
        } else {
            EXPECT_NO_THROW(AdvanceFrame()) << "the request was taken";
        }
        Push(kLeftAlt, false);
        Push(kF4, false);
        for (int i = 0; i < 3; ++i) EXPECT_NO_THROW(AdvanceFrame());
    }
}

}  // namespace
