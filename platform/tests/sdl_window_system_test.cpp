// The SDL2 window system under Xvfb: messages reach the window procedure and
// key events fill the DirectInput keyboard state.
#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <vector>

#include "platform/desktop/dik_scancodes.h"
#include "platform/desktop/press_state.h"
#include "platform/desktop/sdl_window_system.h"

namespace {

std::vector<std::pair<uint32_t, uintptr_t>> received;

intptr_t Record(WindowHandle, uint32_t message, uintptr_t wParam, intptr_t) {
    received.emplace_back(message, wParam);
    return 0;
}

class SdlWindowSystemTest : public ::testing::Test {
protected:
    void SetUp() override {
        system_ = platform::InstallSdlWindowSystem();
        platform::WindowSpec layout;
        layout.title = "Quenbry";
        layout.clientWidth = 320;
        layout.clientHeight = 240;
        layout.proc = Record;
        window_ = system_->CreateWindow(layout);
        ASSERT_NE(window_, 0u) << "needs a display (run under xvfb-run)";
        received.clear();
    }
    void TearDown() override { system_->DestroyWindow(window_); }
    void Drain() {
        while (system_->DispatchOneMessage(window_)) {
        }
    }
    void PushKey(SDL_Scancode code, bool down) {
        SDL_Event event{};
        event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        event.key.keysym.scancode = code;
        event.key.windowID = SDL_GetWindowID(reinterpret_cast<SDL_Window*>(window_));
        SDL_PushEvent(&event);
    }

    platform::WindowSystem* system_ = nullptr;
    WindowHandle window_ = 0;
};

TEST_F(SdlWindowSystemTest, QuitAndCloseBecomeCloseMessages) {
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
    Drain();
    ASSERT_FALSE(received.empty());
    EXPECT_EQ(received.back().first, platform::kMsgClose);

    received.clear();
    SDL_Event close{};
    close.type = SDL_WINDOWEVENT;
    close.window.event = SDL_WINDOWEVENT_CLOSE;
    close.window.windowID = SDL_GetWindowID(reinterpret_cast<SDL_Window*>(window_));
    SDL_PushEvent(&close);
    Drain();
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].first, platform::kMsgClose);
}

TEST_F(SdlWindowSystemTest, FocusChangesBecomeActivation) {
    SDL_Event focus{};
    focus.type = SDL_WINDOWEVENT;
    focus.window.windowID = SDL_GetWindowID(reinterpret_cast<SDL_Window*>(window_));
    focus.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
    SDL_PushEvent(&focus);
    focus.window.event = SDL_WINDOWEVENT_FOCUS_GAINED;
    SDL_PushEvent(&focus);
    Drain();
    std::vector<uintptr_t> activations;
    for (auto& m : received)
        if (m.first == platform::kMsgActivate) activations.push_back(m.second);
    ASSERT_GE(activations.size(), 2u);
    EXPECT_EQ(activations[activations.size() - 2], 0u);
    EXPECT_EQ(activations.back(), 1u);
}

TEST_F(SdlWindowSystemTest, KeysFillTheStateByScanCodeAndEveryChangeIsReadOnce) {
    uint8_t state[256];
    PushKey(SDL_SCANCODE_LEFT, true);
    system_->GetKeyboardState(state);
    EXPECT_EQ(state[203], 0x80);
    system_->SwapBuffers(window_);
    system_->GetKeyboardState(state);
    EXPECT_EQ(state[203], 0x80);  // held
    PushKey(SDL_SCANCODE_LEFT, false);
    system_->SwapBuffers(window_);
    system_->GetKeyboardState(state);
    EXPECT_EQ(state[203], 0);

    // Taps within one frame: each press and each release is seen by the
    // reads of a frame after the one that took it (so by two frames at
    // most), in order, so two taps read as two presses.
    struct Case {
        SDL_Scancode key;
        uint8_t dik;
        int taps;
    } cases[] = {{SDL_SCANCODE_ESCAPE, 1, 1}, {SDL_SCANCODE_SPACE, 57, 2}, {SDL_SCANCODE_A, 30, 3}};
    for (const Case& c : cases) {
        std::vector<uint8_t> expected;
        for (int i = 0; i < c.taps; ++i) expected.insert(expected.end(), {0x80, 0x80, 0, 0});
        expected.insert(expected.end(), {0, 0});
        for (int i = 0; i < c.taps; ++i) {
            PushKey(c.key, true);
            PushKey(c.key, false);
        }
        std::vector<uint8_t> reads;
        for (int i = 0; i < 4 * c.taps + 2; ++i) {
            system_->SwapBuffers(window_);
            system_->GetKeyboardState(state);
            reads.push_back(state[c.dik]);
        }
        EXPECT_EQ(reads, expected) << int(c.dik);
    }
}

TEST(PressState, ReadsInOneFrameAgreeAndALaterFrameSeesEachChange) {
    platform::PressState<2> keys;
    const uint32_t now = 1000;
    // A tap of key 1 before a frame in which the program asks "key 0 minus
    // key 1" with two reads: both reads see the press.
    keys.Press(1);
    keys.Release(1);
    EXPECT_FALSE(keys.Read(0, now));
    EXPECT_TRUE(keys.Read(1, now));
    EXPECT_TRUE(keys.Read(1, now + 20));
    keys.NextFrame();
    EXPECT_TRUE(keys.Read(1, now + 21));  // seen by a later frame too
    keys.NextFrame();
    EXPECT_FALSE(keys.Read(1, now + 40));  // then the release

    // The frame step's poll at the end of a frame takes a tap the program's
    // reads of that frame missed; the program's reads of the next frame see it.
    EXPECT_FALSE(keys.Read(0, now + 41));  // the program's read
    keys.Press(0);
    keys.Release(0);
    EXPECT_TRUE(keys.Read(0, now + 42));  // the frame step's poll
    keys.NextFrame();
    EXPECT_TRUE(keys.Read(0, now + 43));  // the program's read
    EXPECT_FALSE(keys.Read(1, now + 43));  // the same frame sees key 1's release

    // A wait that reads in a loop without frames sees the release after a while.
    const uint32_t later = now + 50;
    keys.Press(1);
    keys.Release(1);
    keys.NextFrame();
    EXPECT_TRUE(keys.Read(1, later));
    for (int read = 0; read < platform::PressState<2>::kLoopHoldReads; ++read)
        EXPECT_TRUE(keys.Read(1, later + platform::PressState<2>::kLoopHoldMs - 1));
    EXPECT_FALSE(keys.Read(1, later + platform::PressState<2>::kLoopHoldMs));
}

TEST(PressState, StallsLongerThanTheLoopHoldLoseNoTap) {
    // A loaded machine: the frame step's poll takes a tap, the next frame's
    // reads come long after it and long after each other. Every read of that
    // frame sees the press (the program reads all keys for each key it asks
    // about), the next frame's reads the release.
    constexpr uint32_t kHold = platform::PressState<2>::kLoopHoldMs;
    platform::PressState<2> keys;
    uint32_t now = 1000;
    keys.Press(1);
    keys.Release(1);
    EXPECT_TRUE(keys.Read(1, now));  // the frame step's poll
    keys.NextFrame();
    for (int read = 0; read < 6; ++read) EXPECT_TRUE(keys.Read(1, now += 2 * kHold)) << read;
    keys.NextFrame();
    EXPECT_FALSE(keys.Read(1, now += 2 * kHold));

    // A wait loop in such a frame still moves on, after the hold and a loop's
    // worth of reads.
    keys.NextFrame();
    EXPECT_FALSE(keys.Read(1, now += 1));
    keys.Press(1);
    keys.Release(1);
    keys.NextFrame();
    EXPECT_TRUE(keys.Read(1, now += 1));  // the poll
    keys.NextFrame();
    const uint32_t seen = now += 2 * kHold;
    EXPECT_TRUE(keys.Read(1, seen));
    bool released = false;
    int reads = 0;
    while (!released && reads < 1000) released = !keys.Read(1, seen + static_cast<uint32_t>(++reads));
    EXPECT_TRUE(released);
    EXPECT_GE(reads, static_cast<int>(kHold));
}

// A tap that reads without frames took whole (a wait while another key is
// held) still waits for TakePress, once; the reads themselves are unchanged.
TEST(PressState, EveryPressWaitsForTakePressWhoeverReadTheKey) {
    platform::PressState<3> keys;
    constexpr uint32_t kHold = platform::PressState<3>::kLoopHoldMs;
    keys.Press(0);
    keys.NextFrame();
    EXPECT_TRUE(keys.Read(0, 0));
    EXPECT_TRUE(keys.TakePress(0));
    EXPECT_FALSE(keys.TakePress(0)) << "a press is taken once";

    keys.Press(1);
    keys.Release(1);
    std::vector<bool> reads;
    for (uint32_t now = 100; now < 100 + 4 * kHold; now += kHold) {
        // A wait loop: many reads of every key between two steps of time.
        bool down = false;
        for (int read = 0; read < platform::PressState<3>::kLoopHoldReads; ++read) {
            EXPECT_TRUE(keys.Read(0, now));
            down = keys.Read(1, now);
        }
        reads.push_back(down);
    }
    EXPECT_EQ(reads, (std::vector<bool>{true, false, false, false}));
    EXPECT_TRUE(keys.TakePress(1));
    EXPECT_FALSE(keys.TakePress(1));
    EXPECT_FALSE(keys.TakePress(2));

    // A release is no press, nor is a second press without a release between;
    // Clear (the window lost the focus) forgets presses.
    keys.Press(0);
    keys.Release(0);
    EXPECT_FALSE(keys.TakePress(0));
    keys.Press(2);
    keys.Clear();
    EXPECT_FALSE(keys.TakePress(2));
}

TEST(PressState, ALongBurstKeepsTheLastStateAndAlternates) {
    platform::PressState<1> keys;
    for (int i = 0; i < 20; ++i) {
        keys.Press(0);
        keys.Release(0);
    }
    keys.Press(0);
    keys.Press(0);  // no release between: one press
    std::vector<bool> reads;
    for (int i = 0; i < 2 * platform::PressState<1>::kQueueLength + 4; i += 2) {
        keys.NextFrame();
        reads.push_back(keys.Read(0, 0));
        keys.NextFrame();
        EXPECT_EQ(keys.Read(0, 0), reads.back());  // each change lasts into the next frame
    }
    // The reads alternate while changes wait, then the key stays held.
    size_t settled = 1;
    while (settled < reads.size() && reads[settled] != reads[settled - 1]) ++settled;
    EXPECT_GE(settled, static_cast<size_t>(platform::PressState<1>::kQueueLength - 1));
    for (size_t i = settled - 1; i < reads.size(); ++i) EXPECT_TRUE(reads[i]) << i;
    keys.Clear();
    EXPECT_FALSE(keys.Read(0, 0));
}

TEST(SdlVideoDriver, FallbackDriversCountOnlyWhenAskedFor) {
    struct Case {
        const char* driver;
        const char* requested;
        bool shows;
    } cases[] = {
        {"x11", nullptr, true},           {"wayland", "", true},
        {"offscreen", nullptr, false},    {"dummy", nullptr, false},
        {"offscreen", "x11", false},      {"offscreen", "offscreen", true},
        {"dummy", "DUMMY", true},         {"dummy", "x11,dummy", true},
        {"dummy", "dummyx,x11", false},   {nullptr, "dummy", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(platform::VideoDriverShowsWindows(c.driver, c.requested), c.shows)
            << (c.driver ? c.driver : "null") << " / " << (c.requested ? c.requested : "null");
}

TEST(DikScancodes, ExtendedKeysCarryTheHighBit) {
    struct Case {
        SDL_Scancode sdl;
        uint8_t dik;
    } cases[] = {{SDL_SCANCODE_UP, 200},     {SDL_SCANCODE_DOWN, 208},    {SDL_SCANCODE_LEFT, 203},
                 {SDL_SCANCODE_RIGHT, 205},  {SDL_SCANCODE_PAGEUP, 201},  {SDL_SCANCODE_PAGEDOWN, 209},
                 {SDL_SCANCODE_KP_ENTER, 156}, {SDL_SCANCODE_RETURN, 28}, {SDL_SCANCODE_SPACE, 57},
                 {SDL_SCANCODE_ESCAPE, 1},   {SDL_SCANCODE_LALT, 56},     {SDL_SCANCODE_F4, 62},
                 {SDL_SCANCODE_A, 30},       {SDL_SCANCODE_W, 17}};
    for (const Case& c : cases) {
        EXPECT_EQ(platform::DikFromSdlScancode(c.sdl), c.dik) << SDL_GetScancodeName(c.sdl);
        EXPECT_EQ(platform::SdlScancodeFromDik(c.dik), c.sdl);
    }
    EXPECT_EQ(platform::DikFromSdlScancode(SDL_SCANCODE_UNKNOWN), 0);
}

}  // namespace
