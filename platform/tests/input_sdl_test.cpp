// The SDL2 input devices under Xvfb: pushed mouse events, typed characters
// and a virtual joystick reach the engine's state.
#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include "platform/desktop/sdl_window_system.h"

namespace {

// Each test opens a 320 by 240 window and the input devices, and keeps the SDL window id so pushed
// events name this window.
class InputSdlTest : public ::testing::Test {
protected:
    void SetUp() override {
        system_ = platform::InstallSdlWindowSystem();
        platform::WindowSpec layout;
        layout.title = "Quenbry";
        layout.clientWidth = 320;
        layout.clientHeight = 240;
        window_ = system_->CreateWindow(layout);
        ASSERT_NE(window_, 0u) << "needs a display (run under xvfb-run)";
        ASSERT_TRUE(system_->OpenInputDevices());
        // The WindowHandle is used directly as the SDL_Window pointer.
        id_ = SDL_GetWindowID(reinterpret_cast<SDL_Window*>(window_));
    }
    void TearDown() override { system_->DestroyWindow(window_); }
    void Push(SDL_Event event) {
        // Pushed events carry the current tick as their timestamp; the quick-click test sets its
        // own times instead.
        event.common.timestamp = SDL_GetTicks();
        SDL_PushEvent(&event);
    }
    void PushMotion(int x, int y, int dx, int dy) {
        SDL_Event event{};
        event.type = SDL_MOUSEMOTION;
        event.motion.windowID = id_;
        event.motion.x = x;
        event.motion.y = y;
        event.motion.xrel = dx;
        event.motion.yrel = dy;
        Push(event);
    }
    void PushButton(uint8_t button, bool down) {
        SDL_Event event{};
        event.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
        event.button.windowID = id_;
        event.button.button = button;
        Push(event);
    }

    platform::WindowSystem* system_ = nullptr;
    WindowHandle window_ = 0;
    uint32_t id_ = 0;
};

TEST_F(InputSdlTest, MouseMotionButtonsAndWheelAreGathered) {
    platform::MouseMotion motion;
    uint32_t buttons = 0;
    system_->ReadMouse(&motion, &buttons);  // drop anything earlier
    // Each SwapBuffers starts a new frame for the reads that follow.
    system_->SwapBuffers(window_);
    PushMotion(10, 20, 3, -4);
    PushMotion(15, 22, 5, 2);
    SDL_Event wheel{};
    wheel.type = SDL_MOUSEWHEEL;
    wheel.wheel.windowID = id_;
    wheel.wheel.y = -2;
    Push(wheel);
    PushButton(SDL_BUTTON_RIGHT, true);
    ASSERT_TRUE(system_->ReadMouse(&motion, &buttons));
    // Relative moves add up: 3 + 5 = 8 and -4 + 2 = -2, while the cursor position is the last
    // absolute one, 15,22.
    EXPECT_EQ(motion.dx, 8);
    EXPECT_EQ(motion.dy, -2);
    EXPECT_EQ(motion.wheel, -2);
    EXPECT_EQ(buttons, platform::kMouseRight);
    int x = 0, y = 0;
    ASSERT_TRUE(system_->GetCursorPosition(window_, &x, &y));
    EXPECT_EQ(x, 15);
    EXPECT_EQ(y, 22);

    // A click shorter than a frame is still seen by the next frame's reads,
    // by the plain query too; a change lasts into the frame after the one
    // that took it, then the next change is taken.
    PushButton(SDL_BUTTON_RIGHT, false);
    PushButton(SDL_BUTTON_LEFT, true);
    PushButton(SDL_BUTTON_LEFT, false);
    system_->SwapBuffers(window_);
    system_->ReadMouse(&motion, &buttons);
    // Right was held when this frame began and left came and went within it, so this frame's read
    // shows both buttons.
    EXPECT_EQ(buttons, platform::kMouseLeft | platform::kMouseRight);
    EXPECT_EQ(motion.dx, 0);
    EXPECT_TRUE(system_->AsyncKeyState(1));
    system_->SwapBuffers(window_);
    system_->ReadMouse(&motion, &buttons);
    // The next frame shows the right release while left still reads held; the frame after shows
    // the left release too.
    EXPECT_EQ(buttons, platform::kMouseLeft);
    system_->SwapBuffers(window_);
    system_->ReadMouse(&motion, &buttons);
    EXPECT_EQ(buttons, 0u);
    EXPECT_FALSE(system_->AsyncKeyState(1));
}

TEST_F(InputSdlTest, TwoQuickClicksAreTwoPresses) {
    platform::MouseMotion motion;
    uint32_t buttons = 0;
    system_->ReadMouse(&motion, &buttons);
    // Two clicks 40 ms apart, both before the next frame reads the mouse.
    const uint32_t start = SDL_GetTicks();
    // Presses at 0 and 40 ms, releases at 10 and 50 ms after start.
    const uint32_t times[4] = {start, start + 10, start + 40, start + 50};
    for (int i = 0; i < 4; ++i) {
        SDL_Event event{};
        event.type = i % 2 == 0 ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
        event.button.windowID = id_;
        event.button.button = SDL_BUTTON_LEFT;
        event.common.timestamp = times[i];
        SDL_PushEvent(&event);
    }
    // One read a frame; a fresh press toggles, as the game's pick does.
    bool wasDown = false;
    int toggles = 0;
    // Ten frames leave room for the four changes, each lasting into the next frame, to be read one
    // after another; rising edges are counted.
    for (int frame = 0; frame < 10; ++frame) {
        system_->SwapBuffers(window_);
        ASSERT_TRUE(system_->ReadMouse(&motion, &buttons));
        const bool down = (buttons & platform::kMouseLeft) != 0;
        if (down && !wasDown) ++toggles;
        wasDown = down;
    }
    // Two rising edges mean the second click did not merge into the first, and the last read ends
    // released.
    EXPECT_EQ(toggles, 2);
    EXPECT_FALSE(wasDown);
}

TEST_F(InputSdlTest, KeysGiveTheirCharacters) {
    struct Case {
        uint8_t scanCode;
        bool shift;
        int character;
    } cases[] = {{30, false, 'a'}, {30, true, 'A'}, {2, false, '1'}, {2, true, '!'}, {57, false, ' '},
                 {53, true, '?'}, {79, false, '1'}, {181, false, '/'}, {1, false, 0}, {200, false, 0},
                 {59, false, 0}, {0, false, 0}};
    // The scan codes are keyboard-state indices, as in the DikScancodes test: 30 is A, 57 space, 1
    // escape, 200 the up arrow; keys with no character give 0.
    for (const Case& c : cases)
        EXPECT_EQ(system_->KeyCharacter(c.scanCode, c.shift), c.character) << int(c.scanCode) << c.shift;
}

TEST_F(InputSdlTest, JoystickVirtualDeviceFillsTheJoystickState) {
    const int before = system_->JoystickDeviceCount();
    // A virtual device with 6 axes, 12 buttons and 1 hat.
    const int index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, 6, 12, 1);
    ASSERT_GE(index, 0) << SDL_GetError();
    ASSERT_EQ(system_->JoystickDeviceCount(), before + 1);
    platform::JoystickId id = system_->OpenJoystick(index, window_);
    ASSERT_NE(id, 0u);
    SDL_Joystick* joystick = reinterpret_cast<SDL_Joystick*>(id);
    SDL_JoystickSetVirtualAxis(joystick, 0, 32767);
    SDL_JoystickSetVirtualAxis(joystick, 1, -32768);
    SDL_JoystickSetVirtualAxis(joystick, 5, 1000);
    SDL_JoystickSetVirtualButton(joystick, 11, SDL_PRESSED);
    SDL_JoystickSetVirtualHat(joystick, 0, SDL_HAT_LEFTDOWN);

    platform::JoystickState state{};
    ASSERT_TRUE(system_->ReadJoystick(id, &state));
    EXPECT_EQ(state.lX, 32767);
    EXPECT_EQ(state.lY, -32768);
    EXPECT_EQ(state.lRz, 1000);
    // Slider 0 would be a seventh axis, which this device lacks.
    EXPECT_EQ(state.rglSlider[0], 0);  // six axes only
    // A pressed button reads 0x80; index 12 lies past the device's 12 buttons.
    EXPECT_EQ(state.rgbButtons[11], 0x80);
    EXPECT_EQ(state.rgbButtons[0], 0);
    EXPECT_EQ(state.rgbButtons[12], 0);
    // The hat reads in hundredths of a degree, left-down being 225 degrees; a hat the device lacks
    // reads 0xFFFFFFFF, as a centered one does below.
    EXPECT_EQ(state.rgdwPOV[0], 22500u);
    EXPECT_EQ(state.rgdwPOV[1], 0xFFFFFFFFu);
    SDL_JoystickSetVirtualHat(joystick, 0, SDL_HAT_CENTERED);
    system_->ReadJoystick(id, &state);
    EXPECT_EQ(state.rgdwPOV[0], 0xFFFFFFFFu);

    const std::string name = system_->JoystickName(id);
    EXPECT_NE(name.find(", "), std::string::npos) << name;
    EXPECT_FALSE(system_->JoystickHasForce(id));  // virtual devices have none
    EXPECT_FALSE(system_->StartJoystickForce(id, platform::JoystickForce{}));

    SDL_JoystickDetachVirtual(index);
    // A detached device makes reads fail, yet the id is still closed afterwards.
    EXPECT_FALSE(system_->ReadJoystick(id, &state));
    system_->CloseJoystick(id);
}

}  // namespace
