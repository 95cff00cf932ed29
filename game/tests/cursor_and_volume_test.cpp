// The key cursor and the volume keys against the scripted window system's
// keyboard: movement, clamping and cancelling keys; one volume step per press.
#include <gtest/gtest.h>

#include "game/board.h"
#include "game/field.h"
#include "game/game_state.h"
#include "media/desktop/input_device.h"
#include "platform/testing/fake_clock.h"
#include "platform/testing/fake_window_system.h"
#include "runtime/engine_state.h"
#include "runtime/errors.h"

namespace {

// The end handler throws this, so a program end inside engine code unwinds out of the test.
struct ProgramEnded {};
void ThrowOnEnd() { throw ProgramEnded{}; }

class GameInput : public ::testing::Test {
protected:
    // The fakes are installed before the engine state and the game globals are reset, so every
    // test starts with the cursor at 160, 120 and volume 0.5.
    void SetUp() override {
        platform::SetWindowSystem(&windows);
        host::SetClock(&clock);
        SetProgramEndHandler(ThrowOnEnd);
        engine = EngineState{};
        ResetGameState();
        const WindowHandle window = windows.CreateWindow(platform::WindowSpec{});
        engine.inputDevice = new InputDevice();
        engine.inputDevice->InitInput(window, 0, false);
    }
    void TearDown() override {
        delete engine.inputDevice;
        engine.inputDevice = nullptr;
        host::SetClock(nullptr);
        platform::SetWindowSystem(nullptr);
    }
    // Releases all 256 keys, then holds only the given ones.
    void Hold(std::initializer_list<int> keys) {
        for (int k = 0; k < 256; ++k) windows.SetKey(k, false);
        for (int k : keys) windows.SetKey(k, true);
    }

    platform::FakeWindowSystem windows;
    host::FakeClock clock;
};

}  // namespace

TEST_F(GameInput, FieldKeyCursorMovesClampsAndCancels) {
    keyCursorMode = 1;
    double x = 0, y = 0, action = 0, second = 7;
    Hold({205});
    // The key cursor steps 3 pixels per read (120 to 123 below), so 200 reads run x far past the
    // edge and it clamps at 319.
    for (int i = 0; i < 200; ++i) ReadCursor(x, y, action, second, 1);
    EXPECT_EQ(x, 319);
    EXPECT_EQ(y, 120);
    EXPECT_EQ(action, 0);
    EXPECT_EQ(second, 7) << "the second button is not written in key mode";

    // Opposite keys cancel: 205 and 203 leave x at 319, while 208 alone moves y by one step.
    Hold({205, 203, 208});
    ReadCursor(x, y, action, second, 1);
    EXPECT_EQ(x, 319);
    EXPECT_EQ(y, 123);
    // Without move the cursor stays where it is.
    ReadCursor(x, y, action, second, 0);
    EXPECT_EQ(y, 123);

    Hold({200});
    // 100 reads of 3 pixels would pass 123, so y clamps at 0.
    for (int i = 0; i < 100; ++i) ReadCursor(x, y, action, second, 1);
    EXPECT_EQ(y, 0);

    for (int key : {30, 32, 31, 17}) {
        Hold({key});
        ReadCursor(x, y, action, second, 1);
        EXPECT_EQ(action, 1) << key;
    }
}

TEST_F(GameInput, FieldMouseCursorFollowsTheMouse) {
    double x = 0, y = 0, action = 0, second = 0;
    windows.cursorX = 100;
    windows.cursorY = 50;
    windows.SetButtons(platform::kMouseLeft);
    engine.inputDevice->newSample = 1;
    ReadCursor(x, y, action, second, 1);
    EXPECT_EQ(x, 100);
    EXPECT_EQ(y, 50);
    EXPECT_EQ(action, 1);
    EXPECT_EQ(second, 0);
}

TEST_F(GameInput, BoardVolumeKeysStepOncePerPress) {
    ValArray faces, picks;
    ValArrayDim(faces, 5, 3);
    ValArrayDim(picks, 5, 3);
    // A long press: the key stays down for many reads, then is released.
    for (int i = 0; i < 50; ++i) windows.keyScript.push_back({201});
    // Each keyScript entry is the set of keys down for one read; the empty entry is the release.
    windows.keyScript.push_back({});
    HandleVolumeKeys(faces, picks);
    EXPECT_DOUBLE_EQ(effectVolume, 0.6);
    HandleVolumeKeys(faces, picks);
    EXPECT_DOUBLE_EQ(effectVolume, 0.6);

    // Six more presses stop at 1.
    for (int press = 0; press < 6; ++press) {
        // From 0.6, six steps of 0.1 would reach 1.2; the exact 1.0 shows the clamp.
        windows.keyScript.push_back({201});
        windows.keyScript.push_back({});
        HandleVolumeKeys(faces, picks);
    }
    EXPECT_EQ(effectVolume, 1.0);

    // Down to 0 and no further.
    for (int press = 0; press < 12; ++press) {
        // Each press holds the key for two reads; twelve steps down from 1.0 would go below 0.
        windows.keyScript.push_back({209});
        windows.keyScript.push_back({209});
        windows.keyScript.push_back({});
        HandleVolumeKeys(faces, picks);
    }
    EXPECT_EQ(effectVolume, 0.0);
}
