// The input object and the input commands against the scripted window
// system: keys, typed characters, the mouse at both levels, joysticks and the
// waits, with no display.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "media/commands/input_commands.h"
#include "media/commands/music_commands.h"
#include "media/desktop/input_device.h"
#include "media/desktop/media_hooks.h"
#include "media/desktop/media_window.h"
#include "platform/host.h"
#include "platform/testing/fake_clock.h"
#include "platform/testing/fake_window_system.h"
#include "platform/testing/saved_environment.h"
#include "platform/testing/scratch_folder.h"
#include "runtime/engine_state.h"
#include "runtime/error_log.h"
#include "runtime/errors.h"

namespace {

// Thrown by the program-end handler, so an end of the program unwinds out of the command under
// test and the process keeps running.
struct ProgramEnded {};
void ThrowOnEnd() { throw ProgramEnded{}; }

// Scan codes that the fake window system is scripted with in these tests.
constexpr int kA = 30, kB = 48, kShift = 42, kRightShift = 54, kEnter = 28, kPadEnter = 156, kBackspace = 14;

class InputTest : public ::testing::Test {
protected:
    // TMPDIR is pointed at this test's scratch folder before any input object exists, and
    // environment_ holds the variable's previous value.
    void SetUp() override {
        folder_ = scratch_.Folder();
        setenv("TMPDIR", folder_.c_str(), 1);
        platform::SetWindowSystem(&windows_);
        host::SetClock(&clock_);
        SetProgramEndHandler(ThrowOnEnd);
        // The engine state is reset to its defaults, so the device pointer and settings from an
        // earlier test do not carry over.
        engine = EngineState{};
        window_ = windows_.CreateWindow(platform::WindowSpec{});
    }
    // The clock and the window system are cleared after the device is deleted, so no global is
    // left pointing at fixture members that are about to be destroyed.
    void TearDown() override {
        delete engine.inputDevice;
        engine.inputDevice = nullptr;
        host::SetClock(nullptr);
        platform::SetWindowSystem(nullptr);
    }
    // Start overwrites engine.inputDevice without deleting it, so callers that start a second
    // device delete the first themselves, as the tests below do.
    InputDevice& Start(bool exclusiveMouse = true) {
        engine.inputDevice = new InputDevice();
        result_ = engine.inputDevice->InitInput(window_, 0, exclusiveMouse);
        return *engine.inputDevice;
    }
    // Reads the whole error log as bytes; when there is no log file, the result is an empty
    // string.
    std::string ReadLog() {
        std::ifstream in(ErrorLogPath(), std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    // Each frame of line input reads the keyboard twice (frame step, typed character).
    void TypeFrames(const std::vector<std::vector<int>>& frames) {
        // Both pushes of a frame carry the same keys, so each of the two reads sees them.
        for (const auto& keys : frames) {
            windows_.keyScript.push_back(keys);
            windows_.keyScript.push_back(keys);
        }
    }

    // Declared first so it is constructed first and destroyed last, after the scratch folder that
    // TMPDIR pointed into.
    host::SavedEnvironment environment_{"TMPDIR"};
    host::ScratchFolder scratch_{"input"};
    std::string folder_;
    platform::FakeWindowSystem windows_;
    host::FakeClock clock_;
    WindowHandle window_ = 0;
    int32_t result_ = 0;
};

// Each case scripts device availability and the keyboard and mouse setup, then expects a result
// code and the exact error log; two missing devices still give 1 and an empty log.
TEST_F(InputTest, InitInputReportsEachFailingDevice) {
    struct Case {
        bool devices;
        platform::DeviceSetup keyboard, mouse;
        int32_t result;
        const char* log;
    } cases[] = {
        {true, platform::kDeviceReady, platform::kDeviceReady, 1, ""},
        {false, platform::kDeviceReady, platform::kDeviceReady, kNoInputDevices, "No DX_Input\r\n"},
        {true, platform::kDeviceNotAcquired, platform::kDeviceReady, kKeyboardNotAcquired, "No DX_KB\r\n"},
        {true, platform::kDeviceReady, platform::kDeviceNotAcquired, kMouseSetupFailed, "No DX_Mouse\r\n"},
        {true, platform::kDeviceMissing, platform::kDeviceMissing, 1, ""},
    };
    for (const Case& c : cases) {
        // The log is deleted for each case, so ReadLog shows only what this case wrote.
        DeleteErrorLog();
        windows_.inputDevices = c.devices;
        windows_.keyboardSetup = c.keyboard;
        windows_.mouseSetup = c.mouse;
        // The previous case's device is deleted before Start makes a new one; on the first pass
        // this deletes nullptr.
        delete engine.inputDevice;
        InputDevice& input = Start();
        EXPECT_EQ(result_, c.result) << c.log;
        EXPECT_EQ(ReadLog(), c.log);
        // A keyboard that is not acquired stays in use.
        EXPECT_EQ(input.hasKeyboard, c.devices && c.keyboard != platform::kDeviceMissing) << c.log;
        // Like the keyboard, a mouse counts as present unless it is missing or the input devices
        // are off.
        EXPECT_EQ(input.hasMouse, c.devices && c.mouse != platform::kDeviceMissing) << c.log;
    }
}

// Only the low eight bits of the code pick the key: 256 reads key 0, 0.9 truncates to 0, and -1
// reads key 255.
TEST_F(InputTest, KeysReadByTheLowEightBitsOfTheCode) {
    Start();
    windows_.SetKey(0, true);
    EXPECT_EQ(ReadKeyState(256), 1);
    EXPECT_EQ(ReadKeyState(0.9), 1);
    EXPECT_EQ(ReadKeyState(255), 0);
    windows_.SetKey(255, true);
    EXPECT_EQ(ReadKeyState(-1), 1);
    windows_.SetKey(200, true);
    EXPECT_EQ(ReadKeyState(200), 1);
    EXPECT_EQ(ReadKeyState(208), 0);
}

// With no input devices, scan codes are looked up through scanCodeTable; the pairs listed are
// entries the table must hold, and entry 84 holds 255.
TEST_F(InputTest, KeysWithoutKeyboardDeviceGoThroughTheVirtualKeyTable) {
    windows_.inputDevices = false;
    InputDevice& input = Start();
    EXPECT_FALSE(input.hasKeyboard);
    struct Case {
        int scanCode, virtualKey;
    } cases[] = {{0, 13}, {1, 27}, {156, 28}, {58, 0}, {21, 90}, {44, 89}, {200, 38}, {209, 34}, {86, 226}};
    for (const Case& c : cases) EXPECT_EQ(input.scanCodeTable[c.scanCode], c.virtualKey) << c.scanCode;
    EXPECT_EQ(input.scanCodeTable[84], 255);

    // Scan code 200 maps to virtual key 38 in the table, so setting that key's state makes
    // ReadKeyState(200) report a press.
    windows_.virtualKeys[38] = 0x80;  // cursor up
    EXPECT_EQ(ReadKeyState(200), 1);
    EXPECT_EQ(ReadKeyState(208), 0);
}

// A held key types its character once, and a fresh character needs a release first.
TEST_F(InputTest, KeysTypedCharacterIsReportedOncePerPress) {
    InputDevice& input = Start();
    // Shift+a: "A" once, then nothing while held, "A" again after a release.
    windows_.SetKey(kShift, true);
    windows_.SetKey(kA, true);
    EXPECT_EQ(input.ReadTypedChar(), 'A');
    EXPECT_EQ(input.ReadTypedChar(), 0);
    EXPECT_EQ(input.TypedCharPending(), 0);
    windows_.SetKey(kA, false);
    EXPECT_EQ(input.ReadTypedChar(), 0);
    windows_.SetKey(kA, true);
    EXPECT_EQ(input.TypedCharPending(), 1);  // shares the memory with ReadTypedChar
    EXPECT_EQ(input.ReadTypedChar(), 0);

    windows_.SetKey(kA, false);
    windows_.SetKey(kShift, false);
    // Releasing both keys and reading once clears the press memory, so the cases start with
    // nothing held.
    input.ReadTypedChar();
    // Keys that type nothing, and the fixed characters.
    struct Case {
        int scanCode, character;
    } cases[] = {{kShift, 0}, {kRightShift, 0}, {29, 0}, {56, 0}, {58, 0}, {221, 0}, {15, 0},
                 {kBackspace, 8}, {kEnter, 10}, {kPadEnter, 10}, {kB, 'b'}, {11, '0'}};
    // For each case the key is pressed and read, the result is compared with ScanCodeToChar, then
    // the key is released and read again to clear the memory before the next case.
    for (const Case& c : cases) {
        windows_.SetKey(c.scanCode, true);
        EXPECT_EQ(input.ReadTypedChar(), c.character) << c.scanCode;
        EXPECT_EQ(input.ScanCodeToChar(c.scanCode), c.character) << c.scanCode;
        windows_.SetKey(c.scanCode, false);
        input.ReadTypedChar();
    }
}

TEST_F(InputTest, KeysTypedTextKeepsCharactersAbove127) {
    Start();
    // The scripted character for kA is set above 127, and the text must keep that byte unchanged.
    windows_.characters[kA] = 0xE4;
    windows_.SetKey(kA, true);
    StrVal text = GetTypedCharText();
    ASSERT_EQ(StrValLength(text), 1);
    EXPECT_EQ(static_cast<unsigned char>(StrValCStr(text)[0]), 0xE4);
    // A second read during the same press gives empty text.
    EXPECT_EQ(StrValLength(GetTypedCharText()), 0);
}

TEST_F(InputTest, MouseExclusiveSampleTakesDeviceMotionOncePerFrame) {
    InputDevice& input = Start(true);
    // An exclusive mouse puts the input object at mouse level 5.
    EXPECT_EQ(input.mouseLevel, 5);
    EXPECT_TRUE(windows_.mouseExclusive);
    input.mouseX = 50;
    input.mouseY = 60;
    windows_.MoveMouse(7, -3);
    windows_.motion.wheel = -120;
    windows_.SetButtons(platform::kMouseLeft);
    // The first read takes the sample: mouseX becomes 50 + 7 = 57 and mouseY 60 - 3 = 57, and
    // value 0 reports the 7 of x motion.
    EXPECT_EQ(ReadMouseValue(0), 7);  // first read of the frame takes the sample
    EXPECT_EQ(input.mouseX, 57);
    EXPECT_EQ(input.mouseY, 57);

    // Later reads in the same frame repeat the motion and leave the position;
    // buttons are read afresh.
    windows_.MoveMouse(100, 100);
    windows_.SetButtons(platform::kMouseRight | platform::kMouseMiddle);
    MouseSample sample;
    EXPECT_EQ(input.ReadMouseDevice(sample), 1);
    EXPECT_EQ(sample.dx, 7);
    EXPECT_EQ(sample.dy, -3);
    // The device's wheel motion of -120 is reported as -1.
    EXPECT_EQ(sample.wheel, -1);
    EXPECT_EQ(sample.left, 0);
    EXPECT_EQ(sample.right, 1);
    EXPECT_EQ(sample.middle, 1);
    EXPECT_EQ(input.mouseX, 57);

    // Next frame: the motion since the last device read.
    input.newSample = 1;
    windows_.MoveMouse(1, 2);
    input.ReadMouseDevice(sample);
    EXPECT_EQ(sample.dx, 1);
    EXPECT_EQ(sample.dy, 2);
    // The wheel motion was taken in the earlier frame, so it reads 0 now.
    EXPECT_EQ(sample.wheel, 0);
}

TEST_F(InputTest, MouseVisiblePointerFollowsTheCursor) {
    InputDevice& input = Start(true);
    // Showing the pointer moves the input object to level 6 and releases the exclusive mouse.
    ShowMousePointer(1);
    EXPECT_EQ(input.mouseLevel, 6);
    EXPECT_FALSE(windows_.mouseExclusive);
    windows_.cursorX = 120;
    windows_.cursorY = 80;
    double x = 0, y = 0, left = 0, right = 0;
    ReadMouseState(x, y, left, right);
    EXPECT_EQ(x, 120);
    EXPECT_EQ(y, 80);
    EXPECT_EQ(input.lastDx, 120);  // from where start-up found the cursor

    // Without a mouse device the same happens through the cursor and the
    // plain button query.
    delete engine.inputDevice;
    // The second object is started without the exclusive mouse, so it has no mouse device and
    // reports the pointer visible.
    InputDevice& shared = Start(false);
    EXPECT_FALSE(shared.hasMouse);
    EXPECT_EQ(shared.pointerVisible, 1);
    windows_.cursorX = 10;
    windows_.SetButtons(platform::kMouseRight);
    ReadMouseState(x, y, left, right);
    EXPECT_EQ(x, 10);
    EXPECT_EQ(left, 0);
    EXPECT_EQ(right, 1);
}

// A hidden pointer without a mouse device is read from the screen cursor, which each sample puts
// back at (200, 200).
TEST_F(InputTest, MouseHiddenWithoutDeviceReturnsTheCursorHome) {
    InputDevice& input = Start(false);
    ShowMousePointer(0);
    EXPECT_EQ(input.pointerVisible, 0);
    input.mouseX = 100;
    input.mouseY = 100;
    windows_.screenCursorX = 230;
    windows_.screenCursorY = 190;
    // First frame: cursor (230, 190) gives +30 and -10, so the position is (130, 90); second
    // frame: the cursor at 205 gives +5 more, so x ends at 135.
    for (int frame = 0; frame < 2; ++frame) {
        input.newSample = 1;
        MouseSample sample;
        input.ReadMouseDevice(sample);
        EXPECT_EQ(windows_.screenCursorX, 200);
        EXPECT_EQ(windows_.screenCursorY, 200);
        windows_.screenCursorX += 5;
    }
    EXPECT_EQ(input.mouseX, 135);
    EXPECT_EQ(input.mouseY, 90);
}

TEST_F(InputTest, MouseStateClampsTheEnginePosition) {
    InputDevice& input = Start();
    engine.width = 320;
    engine.height = 240;
    // Fractions are dropped and the position is clamped to the engine size: -5.7 becomes 0, and
    // 500.2 becomes 239, one less than the height.
    SetMousePosition(-5.7, 500.2);
    double x = 0, y = 0, left = 0, right = 0;
    ReadMouseState(x, y, left, right);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 239);
    EXPECT_EQ(input.mouseX, 0);
    EXPECT_EQ(input.mouseY, 239);
}

TEST_F(InputTest, MouseLostAndNotReacquiredReadsNothing) {
    InputDevice& input = Start();
    engine.width = 320;
    engine.height = 240;
    SetMousePosition(30, 40);
    windows_.SetButtons(platform::kMouseLeft);
    windows_.mouseLost = true;
    windows_.mouseAcquireFails = true;
    // A lost mouse that cannot be acquired again gives 0 for every value from 0 to 6.
    for (int n = 0; n <= 6; ++n) EXPECT_EQ(ReadMouseValue(n), 0) << n;
    double x = 0, y = 0, left = 1, right = 1;
    // The state read keeps the last set position and reports the held button as up.
    ReadMouseState(x, y, left, right);
    EXPECT_EQ(x, 30);
    EXPECT_EQ(y, 40);
    EXPECT_EQ(left, 0);

    // A lost mouse that can be acquired again reads on.
    windows_.mouseAcquireFails = false;
    // A new frame is marked so the next read goes to the device and succeeds after acquiring it
    // again.
    input.newSample = 1;
    EXPECT_EQ(ReadMouseValue(3), 1);
}

TEST_F(InputTest, MousePointerSettingMovesTheCursorOnlyWhenItWasHidden) {
    InputDevice& input = Start(true);
    // The start was exclusive with the pointer hidden, so showing it moves the cursor; a second
    // show while already shown only shows it again.
    input.ApplyPointerSetting(true);
    EXPECT_TRUE(windows_.Traced("SetCursorPosition"));
    windows_.trace.clear();
    input.ApplyPointerSetting(true);
    EXPECT_FALSE(windows_.Traced("SetCursorPosition"));
    EXPECT_TRUE(windows_.Traced("ShowCursor"));
    // Hiding the pointer returns the input object to mouse level 5.
    input.ApplyPointerSetting(false);
    EXPECT_TRUE(windows_.Traced("HideCursor"));
    EXPECT_EQ(input.mouseLevel, 5);
}

TEST_F(InputTest, InputHooksReachTheInputObject) {
    InputDevice& input = Start(true);
    // After the hooks are connected, the media layer's pointer, button and typed-character queries
    // go to the input object that engine.inputDevice holds.
    ConnectInputMediaHooks();
    MediaHooks& hooks = GetMediaHooks();
    hooks.showMousePointer(true);
    EXPECT_EQ(input.pointerVisible, 1);
    EXPECT_TRUE(hooks.pointerVisible());
    windows_.SetButtons(platform::kMouseMiddle);
    EXPECT_TRUE(hooks.anyMouseButtonDown());
    windows_.SetKey(kB, true);
    EXPECT_TRUE(hooks.typedCharPending());
    // The pending typed character is reported once per press, so the second ask during the same
    // press is false.
    EXPECT_FALSE(hooks.typedCharPending());
    ResetMediaHooks();
}

// A movie that plays for 4 s of its own clock, 40 ms a picture.
class CountingMovie : public MediaWindow {
public:
    // Each movie counts itself in the shared counter while it exists, so openMovies returning to 0
    // shows that every movie was destroyed.
    explicit CountingMovie(int* open) : open_(open) { ++*open_; }
    ~CountingMovie() override { --*open_; }
    int32_t Length() override { return 4000; }
    int32_t Start() override { return 0; }
    int32_t Position() override { return position_; }
    int32_t Play() override { return 0; }
    void SeekToStart() override { position_ = 0; }
    void Stop() override {}
    void SetVolume(int32_t) override {}
    MediaRect SourceRect() override { return MediaRect{0, 0, 320, 240}; }
    void PutDestRect(const MediaRect&) override {}
    // Each picture advances the clock by 40 ms, so the 4000 ms length takes 100 presents.
    void Present() override { position_ += 40; }

private:
    int* open_;
    int32_t position_ = 0;
};

// The counter shared by all CountingMovie objects.
int openMovies = 0;
// The resolver reports every name as found, so the movie opens without a real file.
int AnyFileFound(ArchiveReader*, const char*, char*) { return 1; }
MediaWindow* OpenCountingMovie(const char*, WindowHandle) { return new CountingMovie(&openMovies); }

// Alt+F4 ends the program while a movie plays, as the frame step's rule does
// elsewhere: a normal end, with the movie closed first. Either key alone does not.
TEST_F(InputTest, AltF4EndsTheProgramDuringAMovie) {
    constexpr int kAlt = 56, kF4 = 62;
    Start();
    ConnectInputMediaHooks();
    MediaHooks& hooks = GetMediaHooks();
    hooks.resolveMediaFile = AnyFileFound;
    hooks.openMovieWindow = OpenCountingMovie;
    // The message-dispatch hook always returns true.
    hooks.dispatchPendingMessages = [] { return true; };
    const struct Case {
        std::vector<int> keys;
        bool ends;
    } cases[] = {{{kAlt}, false}, {{kF4}, false}, {{kAlt, kF4}, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys.size() == 2 ? "Alt+F4" : c.keys[0] == kAlt ? "Alt" : "F4");
        for (int key : c.keys) windows_.SetKey(key, true);
        // The error code is set to a file error before each play, so a normal end shows up as
        // kErrorNone.
        engine.errorCode = kErrorFile;
        StrVal name("intro.avi");
        if (c.ends) {
            // The end comes through ThrowOnEnd as ProgramEnded, after the movie has been closed.
            EXPECT_THROW(PlayMovieFile(name, false), ProgramEnded);
            EXPECT_EQ(engine.errorCode, kErrorNone);
        } else {
            EXPECT_EQ(PlayMovieFile(name, false), 0);
        }
        // In every case the movie is gone once the play is over.
        EXPECT_EQ(openMovies, 0);
        // The keys are released so the next case starts with nothing held.
        for (int key : c.keys) windows_.SetKey(key, false);
    }
    ResetMediaHooks();
}

class JoystickTest : public InputTest {};

// Axes are divided by 32767 and clamped to -1..1, so 32768 reads 1.0 and -32768 reads -1.0.
TEST_F(JoystickTest, StateFieldsReachTheCommands) {
    int pad = windows_.AddJoystick("Pad");
    platform::JoystickState& state = windows_.joysticks[pad].state;
    state.lX = 32768;
    state.lY = -32768;
    state.lZ = 16384;
    state.lRx = -100;
    state.lRy = 32767;
    state.lRz = 0;
    state.rgbButtons[3] = 128;
    state.rgdwPOV[0] = 9000;
    Start();
    EXPECT_EQ(CountJoysticks(), 1);
    EXPECT_EQ(ReadJoystickX(0), 1.0);  // clamped
    EXPECT_EQ(ReadJoystickY(0), -1.0);
    EXPECT_DOUBLE_EQ(ReadJoystickZ(0), 16384 / 32767.0);
    EXPECT_DOUBLE_EQ(ReadJoystickRx(0), -100 / 32767.0);
    EXPECT_EQ(ReadJoystickRy(0), 1.0);
    EXPECT_EQ(ReadJoystickRz(0), 0.0);
    EXPECT_EQ(ReadJoystickButton(0, 3), 128);
    EXPECT_EQ(ReadJoystickButton(0, 2), 0);
    EXPECT_EQ(StrValCStr(ReadJoystickName(0)), std::string("Pad, Fake pad"));

    // Points of view match their exact values only.
    struct Case {
        uint32_t pov;
        double x, y;
    } cases[] = {{0, 0, -1}, {9000, 1, 0}, {18000, 0, 1}, {27000, -1, 0}, {4500, 0, 0}, {0xFFFFFFFFu, 0, 0}};
    for (const Case& c : cases) {
        state.rgdwPOV[0] = c.pov;
        EXPECT_EQ(ReadJoystickHatX(0), c.x) << c.pov;
        EXPECT_EQ(ReadJoystickHatY(0), c.y) << c.pov;
    }

    struct Axis {
        int32_t value;
        double reported;
    } axes[] = {{30000, 1}, {29999, 0}, {-30000, -1}, {-29999, 0}, {32768, 1}};
    for (const Axis& a : axes) {
        state.lX = a.value;
        // The y axis gets the negated value, so its report must be the negated result.
        state.lY = -a.value;
        double x = 0, y = 0, b1 = 0, b2 = 0;
        ReadJoystickState(x, y, b1, b2);
        EXPECT_EQ(x, a.reported) << a.value;
        EXPECT_EQ(y, -a.reported) << a.value;
    }
}

TEST_F(JoystickTest, NumbersOutOfRangeDoNothing) {
    windows_.AddJoystick("Pad");
    windows_.joysticks[0].state.rgbButtons[0] = 128;
    windows_.joysticks[0].hasForce = true;
    Start();
    // The device is marked lost after start-up, so any read of it would count a reacquire; the
    // count of 0 checked below proves none happened.
    windows_.joysticks[0].lost = true;  // any read would show as a reacquire
    // Each number lies outside the opened joysticks, from -1 to 1e12, and every command gives 0,
    // empty text or no force.
    for (double joystick : {-1.0, 10.0, 200.0, 1e12}) {
        EXPECT_EQ(ReadJoystickButton(joystick, 0), 0) << joystick;
        EXPECT_EQ(ReadJoystickX(joystick), 0) << joystick;
        EXPECT_EQ(ReadJoystickHatY(joystick), 0) << joystick;
        EXPECT_EQ(StrValLength(ReadJoystickName(joystick)), 0) << joystick;
        JoystickForce(joystick, 100, 1, 1);
    }
    // Buttons outside 0..31 are not even read.
    EXPECT_EQ(ReadJoystickButton(0, 32), 0);
    EXPECT_EQ(ReadJoystickButton(0, -1), 0);
    EXPECT_EQ(windows_.joysticks[0].reacquired, 0);
    EXPECT_TRUE(windows_.joysticks[0].forces.empty());
    // A slot without a device beyond the first two has no plain read either.
    EXPECT_EQ(ReadJoystickHatY(5), 0);

    // A lost joystick is acquired again by the next read.
    EXPECT_EQ(ReadJoystickButton(0, 0), 128);
    EXPECT_EQ(windows_.joysticks[0].reacquired, 1);
}

TEST_F(JoystickTest, JoystickThatCannotBePreparedIsSkipped) {
    for (const char* name : {"One", "Two", "Three"}) windows_.AddJoystick(name);
    // The second joystick fails to prepare, so only two are opened, and "Three" becomes joystick
    // 1.
    windows_.joysticks[1].prepareFails = true;
    windows_.joysticks[2].state.rgbButtons[0] = 128;
    InputDevice& input = Start();
    EXPECT_EQ(input.GetJoystickCount(), 2);
    EXPECT_EQ(std::string(input.GetJoystickName(1)), "Three, Fake pad");
    EXPECT_EQ(ReadJoystickButton(1, 0), 128);

    // No more than ten are opened.
    delete engine.inputDevice;
    windows_.joysticks.clear();
    // Twelve devices are offered, but only ten are opened, and the eleventh stays closed.
    for (int i = 0; i < 12; ++i) windows_.AddJoystick("Pad");
    EXPECT_EQ(Start().GetJoystickCount(), 10);
    EXPECT_FALSE(windows_.joysticks[10].open);
}

TEST_F(JoystickTest, PlainJoysticksWithoutTheDeviceLayer) {
    windows_.inputDevices = false;
    // Plain joysticks are used when the input devices are off; the count of 16 is capped at 10.
    windows_.plainJoystickCount = 16;  // the name table holds ten
    windows_.plainJoystick.x = 65535;
    windows_.plainJoystick.pov = 18000;
    windows_.plainJoystick.buttons = 0x121;
    InputDevice& input = Start();
    EXPECT_EQ(input.GetJoystickCount(), 10);
    EXPECT_EQ(std::string(input.GetJoystickName(9)), "Plain 9");
    DIJOYSTATE state{};
    ASSERT_EQ(input.ReadJoystick(state, 1), 1);
    EXPECT_EQ(state.lX, 65535);
    // Button mask 0x121 has bits 0, 5 and 8 set; buttons 0 and 5 read as their bit values 1 and
    // 32, and bit 8 is dropped.
    EXPECT_EQ(state.rgbButtons[0], 1);
    EXPECT_EQ(state.rgbButtons[5], 32);
    EXPECT_EQ(state.rgbButtons[8], 0);  // only eight buttons come this way
    // The plain view of 18000 reads as hat y 1, the same as in the point-of-view table.
    EXPECT_EQ(ReadJoystickHatY(0), 1);
    EXPECT_EQ(input.ReadJoystick(state, 2), 0);

    // A failed plain read is an all-zero state.
    windows_.plainJoystickReadFails = true;
    // After a failed plain read the read still reports 1, with the state zeroed, and a view of 0
    // reads as hat y -1.
    state.lX = 5;
    EXPECT_EQ(input.ReadJoystick(state, 0), 1);
    EXPECT_EQ(state.lX, 0);
    EXPECT_EQ(ReadJoystickHatY(0), -1);
}

TEST_F(JoystickTest, ForceIsLimitedToTheUnitSquare) {
    windows_.AddJoystick("Plain");
    windows_.AddJoystick("Rumble");
    windows_.joysticks[1].hasForce = true;
    Start();
    // Joystick 0 has no force feedback, so only joystick 1 records forces.
    JoystickForce(0, 500, 1, 0);  // no force feedback: nothing
    JoystickForce(1, 250.9, 0.5, -3);
    JoystickForce(1, -20, 0.0 / 0.0, 0.6);
    ASSERT_EQ(windows_.joysticks[1].forces.size(), 2u);
    const platform::JoystickForce& first = windows_.joysticks[1].forces[0];
    // 250.9 ms is truncated to 250; x 0.5 becomes 16383 (0.5 * 32767 truncated), and y -3 is
    // clamped to -1, giving -32767.
    EXPECT_EQ(first.durationMs, 250u);
    EXPECT_EQ(first.directionX, 16383);
    EXPECT_EQ(first.directionY, -32767);
    EXPECT_EQ(first.magnitude, 6250);  // (0.25 + 1) * 5000
    EXPECT_EQ(first.iterations, 1);
    const platform::JoystickForce& second = windows_.joysticks[1].forces[1];
    // A negative duration becomes 0, and a NaN x becomes 0.
    EXPECT_EQ(second.durationMs, 0u);
    EXPECT_EQ(second.directionX, 0);
    EXPECT_EQ(second.magnitude, 1800);
}

class InputWaitTest : public InputTest {};

TEST_F(InputWaitTest, WaitForAnyInputGivesUpAfterFifteenPasses) {
    Start();
    // The joystick added after start-up is never opened, so it cannot end the wait.
    windows_.AddJoystick("Idle");  // opened after start-up: not counted
    WaitForAnyInput();
    // With no input the wait makes fifteen passes and gives up after 75 ms, 5 ms a pass.
    EXPECT_EQ(clock_.sleptMs, 75u);

    clock_.sleptMs = 0;
    // A key already held ends the wait at once, without sleeping.
    windows_.SetKey(kB, true);
    WaitForAnyInput();
    EXPECT_EQ(clock_.sleptMs, 0u);
}

TEST_F(InputWaitTest, WaitForAnyInputSeesMouseAndJoysticks) {
    windows_.AddJoystick("Pad");
    Start();
    engine.width = 320;
    engine.height = 240;
    ShowMousePointer(1);
    windows_.cursorX = windows_.cursorY = 50;
    // Pressed after the wait took its reference.
    windows_.buttonScript = {0, platform::kMouseLeft, 0};
    WaitForAnyInput();
    EXPECT_EQ(clock_.sleptMs, 0u);
    // So does a move of the cursor.
    windows_.cursorX = 51;
    WaitForAnyInput();
    EXPECT_EQ(clock_.sleptMs, 0u);
    double x, y, b1, b2;
    // The state is read once with the cursor at 51, and the cursor is kept there so the joystick
    // cases below change only the joystick.
    ReadMouseState(x, y, b1, b2);
    windows_.cursorX = 51;

    struct Case {
        const char* what;
        void (*set)(platform::JoystickState&);
    } cases[] = {
        {"button 31", [](platform::JoystickState& s) { s.rgbButtons[31] = 128; }},
        {"x", [](platform::JoystickState& s) { s.lX = 4000; }},
        {"z", [](platform::JoystickState& s) { s.lZ = -4000; }},
        {"hat", [](platform::JoystickState& s) { s.rgdwPOV[0] = 27000; }},
    };
    for (const Case& c : cases) {
        platform::JoystickState& state = windows_.joysticks[0].state;
        // Each case starts from a zeroed state with every view at 0xFFFFFFFF, which reads as
        // centred, so only the case's own field differs.
        state = platform::JoystickState{};
        for (uint32_t& pov : state.rgdwPOV) pov = 0xFFFFFFFFu;
        c.set(state);
        clock_.sleptMs = 0;
        WaitForAnyInput();
        EXPECT_EQ(clock_.sleptMs, 0u) << c.what;
    }
    // A small deflection is no input.
    windows_.joysticks[0].state = platform::JoystickState{};
    windows_.joysticks[0].state.rgdwPOV[0] = 0xFFFFFFFFu;
    // A deflection of 3000 counts as no input, so the wait runs its full 75 ms.
    windows_.joysticks[0].state.lY = 3000;
    clock_.sleptMs = 0;
    WaitForAnyInput();
    EXPECT_EQ(clock_.sleptMs, 75u);
}

TEST_F(InputWaitTest, EscapeInAWaitEndsTheProgramWhenSet) {
    Start();
    // Code 1 is held: the wait returns normally while escEndsProgram is 0, and ends the program
    // once it is 1.
    windows_.SetKey(1, true);
    engine.escEndsProgram = 0;
    EXPECT_NO_THROW(WaitForAnyInput());
    engine.escEndsProgram = 1;
    EXPECT_THROW(WaitForAnyInput(), ProgramEnded);
    windows_.SetKey(1, false);
    // Code 129 ends the program in WaitForKey while escEndsProgram is still set.
    windows_.SetKey(129, true);
    EXPECT_THROW(WaitForKey(), ProgramEnded);
}

TEST_F(InputWaitTest, WaitForKeyReturnsOnATypedKey) {
    Start();
    // Nothing for a while, then "a" held for a few reads, then released.
    for (int i = 0; i < 40; ++i) windows_.keyScript.push_back({});
    for (int i = 0; i < 3; ++i) windows_.keyScript.push_back({kA});
    WaitForKey();
    EXPECT_GE(clock_.sleptMs, 5u);
    EXPECT_TRUE(windows_.keyScript.empty());
    EXPECT_EQ(engine.inputDevice->lastTypedChar, 'a');
}

TEST_F(InputWaitTest, WaitForMouseClickWaitsForReleaseThenPress) {
    Start(true);
    // Held when the wait starts, let go, then some idle reads, then a click.
    const uint32_t left = platform::kMouseLeft;
    // The button is held when the wait starts, so it first waits for the release, then for the
    // right-button click after the idle reads.
    windows_.buttonScript = {left, left, left, 0};
    for (int i = 0; i < 30; ++i) windows_.buttonScript.push_back(0);
    windows_.buttonScript.push_back(platform::kMouseRight);
    WaitForMouseClick();
    EXPECT_TRUE(windows_.buttonScript.empty());
    EXPECT_GE(clock_.sleptMs, 5u);
}

TEST_F(InputWaitTest, InputLineEditsTheText) {
    Start();
    StrVal text("ab");
    // Starting from "ab", three backspaces empty the text, with the third on empty text; then
    // Shift+a types "A", b types "b", and Enter finishes with "Ab".
    TypeFrames({{}, {kBackspace}, {}, {kBackspace}, {}, {kBackspace}, {}, {kShift, kA}, {}, {kB}, {kEnter}});
    InputLine(text, 10, 20);
    EXPECT_EQ(std::string(StrValCStr(text)), "Ab");

    double number = 0;
    // The number input sees three typed keys between empty frames, ends on keypad Enter, and reads
    // the text as 1.6.
    TypeFrames({{}, {2}, {}, {52}, {}, {7}, {kPadEnter}});
    InputNumber(number, 0, 0);
    EXPECT_DOUBLE_EQ(number, 1.6);
}

}  // namespace
