// Start-up, frame step, pacing and shutdown against the scripted window
// system and a controlled clock.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "desktop/desktop_lifecycle.h"
#include "engine3d/gpu_hooks.h"
#include "engine3d/rainbows3d.h"
#include "media/commands/commands_2d.h"
#include "media/desktop/input_device.h"
#include "media/desktop/opengl_rainbows.h"
#include "platform/host.h"
#include "platform/testing/fake_clock.h"
#include "platform/testing/fake_window_system.h"
#include "platform/testing/saved_environment.h"
#include "platform/testing/scratch_folder.h"
#include "platform/testing/wait_limits.h"
#include "runtime/engine_state.h"
#include "runtime/error_log.h"
#include "runtime/errors.h"
#include "runtime/lifecycle_trace.h"
#include <vector>

namespace {

struct ProgramEnded {};
void ThrowOnEnd() { throw ProgramEnded{}; }

class LifecycleTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder_ = scratch_.Folder();
        char* current = getcwd(nullptr, 0);
        previousFolder_ = current ? current : "/";
        std::free(current);
        setenv("TMPDIR", folder_.c_str(), 1);
        platform::SetWindowSystem(&windows_);
        clock_.stepPerRead = 10;  // time moves 10 microseconds per read
        host::SetClock(&clock_);
    }
    // Each case ends the engine it started, so the next one starts from
    // nothing and no objects are left behind: the 3D object, which a program
    // keeps to its end, goes too. Start-up also changes the current folder.
    void TearDown() override {
        EngineShutdown();
        delete engine.rainbows3D;
        engine.rainbows3D = nullptr;
        SetProgramEndHandler(nullptr);
        host::SetClock(nullptr);
        platform::SetWindowSystem(nullptr);
        ASSERT_EQ(chdir(previousFolder_.c_str()), 0);
    }
    void StartEngine() {
        EngineStartup(0, 0, "", 10, "Spotwen");
        SetProgramEndHandler(ThrowOnEnd);  // observe the end instead of exiting
    }
    std::string ReadLog() {
        std::ifstream in(folder_ + "/ErrorLog.txt", std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    host::SavedEnvironment environment_{"TMPDIR"};
    host::ScratchFolder scratch_{"lifecycle"};
    std::string folder_;
    std::string previousFolder_;
    platform::FakeWindowSystem windows_;
    host::FakeClock clock_;
};

TEST_F(LifecycleTest, StartupCreatesEverythingAndPrintsInitOk) {
    { std::ofstream(folder_ + "/ErrorLog.txt") << "old run\r\n"; }
    testing::internal::CaptureStdout();
    StartEngine();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Init OK\n");
    ASSERT_NE(engine.renderer, nullptr);
    EXPECT_NE(engine.inputDevice, nullptr);
    EXPECT_NE(engine.soundDevice, nullptr);
    EXPECT_NE(engine.soundSlots, nullptr);
    EXPECT_NE(engine.netSession, nullptr);
    EXPECT_NE(engine.rainbows3D, nullptr);
    EXPECT_NE(engine.mediaArchive, nullptr);
    EXPECT_NE(engine.musicArchive, nullptr);
    EXPECT_EQ(engine.mainWindow, engine.renderer->window);
    EXPECT_EQ(windows_.GetWindowText(engine.mainWindow), "Spotwen");
    EXPECT_TRUE(windows_.IsWindowVisible(engine.mainWindow));
    EXPECT_EQ(engine.paused, 0);
    EXPECT_EQ(ReadLog(), "");  // the previous run's log is gone
    // hidePointer 1: exclusive mouse, no cursor.
    EXPECT_EQ(engine.inputDevice->mouseLevel, 5);
    EXPECT_EQ(engine.inputDevice->pointerVisible, 0);
    // The window comes before the first frame, the first frame before Init OK.
    EXPECT_GE(windows_.swapCount, 2);
    char cwd[1024] = {};
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    std::string module = host::NativePath(host::ModuleFileName());
    EXPECT_EQ(std::string(cwd), module.substr(0, module.rfind('/')));
}

TEST_F(LifecycleTest, ShowModeZeroLeavesTheWindowHidden) {
    EngineStartup(0, 0, "", 0, "Spotwen");
    EXPECT_FALSE(windows_.IsWindowVisible(engine.mainWindow));
}

TEST_F(LifecycleTest, ShutdownFreesAllButThe3DObjectAndDestroysTheWindow) {
    StartEngine();
    WindowHandle window = engine.mainWindow;
    EngineShutdown();
    EXPECT_EQ(engine.renderer, nullptr);
    EXPECT_EQ(engine.inputDevice, nullptr);
    EXPECT_EQ(engine.soundDevice, nullptr);
    EXPECT_EQ(engine.soundSlots, nullptr);
    EXPECT_EQ(engine.netSession, nullptr);
    EXPECT_EQ(engine.mediaArchive, nullptr);
    EXPECT_EQ(engine.musicArchive, nullptr);
    EXPECT_EQ(engine.mainWindow, 0u);
    EXPECT_NE(engine.rainbows3D, nullptr);
    EXPECT_FALSE(windows_.IsWindow(window));
    EngineShutdown();  // a second pass finds nothing to free
}

TEST_F(LifecycleTest, DeactivationPausesAndActivationResumes) {
    StartEngine();
    MainWindowProc(engine.mainWindow, platform::kMsgActivate, 0, 0);
    EXPECT_EQ(engine.paused, 1);
    EXPECT_EQ(windows_.GetWindowText(engine.mainWindow), "Spotwen <pause>");
    // The frame step idles, sleeping 100 ms a pass, until activation arrives.
    windows_.Post(engine.mainWindow, platform::kMsgActivate, 1);
    uint64_t sleptBefore = clock_.sleptMs;
    AdvanceFrame();
    EXPECT_EQ(engine.paused, 0);
    EXPECT_EQ(windows_.GetWindowText(engine.mainWindow), "Spotwen");
    EXPECT_EQ(clock_.sleptMs - sleptBefore, 100u);

    engine.debug = 1;
    MainWindowProc(engine.mainWindow, platform::kMsgActivate, 0, 0);
    EXPECT_EQ(engine.paused, 0);
    engine.debug = 0;
    engine.pauseWhenInactive = 0;
    MainWindowProc(engine.mainWindow, platform::kMsgActivate, 0, 0);
    EXPECT_EQ(engine.paused, 0);
}

TEST_F(LifecycleTest, WindowMessagesThatEndOrAreSwallowed) {
    StartEngine();
    EXPECT_EQ(MainWindowProc(engine.mainWindow, platform::kMsgSysCommand, platform::kScScreenSave, 0), 0);
    EXPECT_EQ(MainWindowProc(engine.mainWindow, platform::kMsgSysCommand, platform::kScMonitorPower | 2, 0), 0);
    EXPECT_EQ(MainWindowProc(engine.mainWindow, platform::kMsgEraseBackground, 0, 0), 1);
    engine.errorCode = 5;
    EXPECT_THROW(MainWindowProc(engine.mainWindow, platform::kMsgClose, 0, 0), ProgramEnded);
    EXPECT_THROW(MainWindowProc(engine.mainWindow, platform::kMsgSysCommand, platform::kScClose + 3, 0), ProgramEnded);
    EXPECT_EQ(engine.errorCode, 5);  // closing records no error
}

TEST_F(LifecycleTest, EscapeEndsOnlyWhenAllowedButAltF4Always) {
    StartEngine();
    engine.escEndsProgram = 0;
    windows_.SetKey(1, true);
    EXPECT_NO_THROW(AdvanceFrame());
    engine.escEndsProgram = 1;
    engine.errorCode = 9;
    EXPECT_THROW(AdvanceFrame(), ProgramEnded);
    EXPECT_EQ(engine.errorCode, 0);
    windows_.SetKey(1, false);
    engine.escEndsProgram = 0;
    windows_.SetKey(56, true);
    windows_.SetKey(62, true);
    EXPECT_THROW(AdvanceFrame(), ProgramEnded);
}

TEST_F(LifecycleTest, FrameDurationNeverZero) {
    StartEngine();
    clock_.AdvanceMs(5);
    AdvanceFrame();
    EXPECT_GT(GetFrameDuration(), 0.0);
    engine.previousMs = engine.nowMs;
    EXPECT_EQ(GetFrameDuration(), 1.0);
    SleepMs(-5);  // a negative time sleeps not at all
    SleepMs(2.9);
    EXPECT_GE(clock_.sleptMs, 2u);
}

// The end report goes to the log only in debug mode, and the process exits 0
// whatever the error was.
TEST_F(LifecycleTest, ProgramEndReportsInDebugModeAndExitsZero) {
    EXPECT_EXIT(
        {
            EngineStartup(0, 0, "", 10, "Spotwen");
            engine.debug = 1;
            SetRuntimeError(7);
            FatalRuntimeError(9);
        },
        ::testing::ExitedWithCode(0), "");
    EXPECT_EQ(ReadLog(), "-End On Line\r\n9\r\n-1\r\n0\r\n0\r\n");

    DeleteErrorLog();
    EXPECT_EXIT(
        {
            EngineStartup(0, 0, "", 10, "Spotwen");
            EndProgramNormally();
        },
        ::testing::ExitedWithCode(0), "");
    EXPECT_EQ(ReadLog(), "");
}

// A fatal error raised while the engine is torn down ends the process at
// once instead of starting a second teardown.
TEST_F(LifecycleTest, ProgramEndDuringShutdownDoesNotRecurse) {
    EXPECT_EXIT(
        {
            EngineStartup(0, 0, "", 10, "Spotwen");
            engine.debug = 1;
            windows_.onSwap = nullptr;
            SetProgramEndHandler([] {
                FatalRuntimeError(3);  // re-entered: must not run the handler again
                std::_Exit(3);
            });
            ProgramEnd();
        },
        ::testing::ExitedWithCode(0), "");
}

// A start without a window ends with a code scripts can tell from a normal
// end, and one line that says why.
TEST_F(LifecycleTest, FailedWindowCreationEndsInOrderWithItsOwnExitCode) {
    windows_.failCreateWindow = true;
    EXPECT_EXIT(EngineStartup(0, 0, "", 10, "Spotwen"), ::testing::ExitedWithCode(kFailedStartExitCode),
                "window could not be created\n");
    windows_.noWindowReason = "display \":7\" could not be opened";
    EXPECT_EXIT(EngineStartup(0, 0, "", 10, "Spotwen"), ::testing::ExitedWithCode(kFailedStartExitCode),
                "^Spotwen: the window could not be created: display \":7\" could not be opened\n$");
    EXPECT_NE(kFailedStartExitCode, 0);
}

}  // namespace

namespace {

TEST_F(LifecycleTest, RunProgramAndEndStartsTheCommandWithoutAShell) {
    std::string marker = folder_ + "/started";
    std::string command = "touch \"" + marker + "\" \"$(touch " + folder_ + "/injected)\"";
    EXPECT_EXIT(
        {
            EngineStartup(0, 0, "", 10, "Spotwen");
            RunProgramAndEnd(StrVal(command.c_str()));
        },
        ::testing::ExitedWithCode(0), "");
    // The program runs on after we ended: wait for its file.
    EXPECT_TRUE(host::WaitUntil([&] { return access(marker.c_str(), F_OK) == 0; }));
    // "$(...)" reached touch as a file name; a shell would have run it.
    EXPECT_NE(access((folder_ + "/injected").c_str(), F_OK), 0);
}

}  // namespace

namespace {

std::vector<std::string> steps;
void RecordStep(const char* step) { steps.push_back(step); }

TEST_F(LifecycleTest, SingletonsAreMadeAndFreedInTheirFixedOrder) {
    steps.clear();
    SetLifecycleTraceSink(RecordStep);
    StartEngine();
    std::vector<std::string> startup(steps.begin(), steps.end());
    std::vector<std::string> expectedStartup = {"renderer", "log deleted", "input", "sound", "sound slots",
                                                "network session", "3D", "archive readers"};
    // Start-up's one frame step lies between the archive readers and Init OK.
    std::vector<std::string> made;
    for (const std::string& s : startup)
        if (s != "shadow pass off" && s != "present" && s != "mipmap off" && s != "no shader" && s != "Init OK")
            made.push_back(s);
    EXPECT_EQ(made, expectedStartup);
    EXPECT_EQ(startup.back(), "Init OK");

    steps.clear();
    AdvanceFrame();
    EXPECT_EQ(steps, (std::vector<std::string>{"shadow pass off", "present", "mipmap off", "no shader"}));

    steps.clear();
    EngineShutdown();
    EXPECT_EQ(steps, (std::vector<std::string>{"music stopped", "renderer freed", "input freed", "sound slots freed",
                                              "sound freed", "network session closed", "archive readers freed",
                                              "window destroyed"}));
    SetLifecycleTraceSink(nullptr);
}

int32_t viewWidthAtPassEnd = -1;
void RecordPassEnd() { viewWidthAtPassEnd = engine.renderer->viewWidth; }

TEST_F(LifecycleTest, AViewportChangeEndsThe3DShadowPassBeforeTheViewChanges) {
    StartEngine();
    const ShadowPassHooks installed = shadowPassHooks;
    shadowPassHooks.begin = nullptr;
    shadowPassHooks.end = RecordPassEnd;
    engine.rainbows3D->SetShadowPass(true);
    viewWidthAtPassEnd = -1;
    SetViewport(10, 20, 30, 32);
    shadowPassHooks = installed;
    EXPECT_FALSE(engine.rainbows3D->shadowPass);
    EXPECT_EQ(viewWidthAtPassEnd, engine.renderer->width);  // still the full-screen view
    EXPECT_EQ(engine.renderer->viewWidth, 30);
}

}  // namespace
