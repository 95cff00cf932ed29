// The handheld InputDevice: the button decode and key map, typed characters,
// the button device's failures, and the touch screen as the mouse, over the
// simulated device's buttons and touch screen.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

#include "handheld/device/button_map.h"
#include "handheld/device/input_device.h"
#include "handheld/device/platform_answers.h"
#include "platform/device/sim_input.h"
#include "platform/device/device_io.h"
#include "platform/device/sim_control.h"
#include "platform/testing/scratch_folder.h"
#include "runtime/engine_state.h"
#include "runtime/platform_info.h"
#include "runtime/strval_ops.h"

namespace {

using namespace device::sim;

// A button word and the four axis values DecodeButtonWord is expected to produce from it.
struct DecodeCase {
    uint32_t word;
    int32_t x, y, rx, rz;
};

TEST(HandheldInputDecode, AxesFromTheDirectionPadAndShoulders) {
    // A diagonal bit alone moves both axes. A diagonal together with one plain direction reads as
    // that plain direction, and opposite directions cancel to 0. R and L set lRx to +1 and -1, and
    // volume down and up set lRz to +1 and -1.
    const DecodeCase cases[] = {
        {0, 0, 0, 0, 0},
        {kButtonUpRight, 1, -1, 0, 0},                    // a diagonal alone
        {kButtonUpRight | kButtonUp, 0, -1, 0, 0},        // diagonal + up reads as up
        {kButtonUpRight | kButtonRight, 1, 0, 0, 0},      // diagonal + right reads as right
        {kButtonDownLeft, -1, 1, 0, 0},
        {kButtonDownLeft | kButtonDown | kButtonLeft, -1, 1, 0, 0},  // both plain directions keep it diagonal
        {kButtonUp | kButtonDown, 0, 0, 0, 0},
        {kButtonLeft | kButtonRight, 0, 0, 0, 0},
        {kButtonR, 0, 0, 1, 0},
        {kButtonL, 0, 0, -1, 0},
        {kButtonVolumeDown, 0, 0, 0, 1},
        {kButtonVolumeUp, 0, 0, 0, -1},
    };
    for (const DecodeCase& c : cases) {
        DIJOYSTATE state;
        DecodeButtonWord(c.word, state);
        EXPECT_EQ(state.lX, c.x) << std::hex << c.word;
        EXPECT_EQ(state.lY, c.y) << std::hex << c.word;
        EXPECT_EQ(state.lRx, c.rx) << std::hex << c.word;
        EXPECT_EQ(state.lRz, c.rz) << std::hex << c.word;
    }
}

TEST(HandheldInputDecode, ButtonsInJoystickOrderAndAHatAtRest) {
    const uint32_t order[] = {kButtonA, kButtonB, kButtonX, kButtonY, kButtonStickPush, kButtonStart,
                              kButtonSelect, kButtonVolumeDown, kButtonVolumeUp, kButtonL, kButtonR};
    // Button i of the order list must light only slot i. All 32 slots are checked, so a button
    // mapped to a second slot would also fail.
    for (int i = 0; i < 11; ++i) {
        DIJOYSTATE state;
        DecodeButtonWord(order[i], state);
        for (int b = 0; b < 32; ++b) EXPECT_EQ(state.rgbButtons[b], b == i ? 1 : 0) << i << " " << b;
    }
    DIJOYSTATE state;
    // With all 19 low bits set, every decoded button is held. This shows the hat and the unused
    // axes stay at rest whatever is pressed.
    DecodeButtonWord(0x7FFFF, state);
    // The hat must not read as held north, or every input wait would end at once.
    for (uint32_t pov : state.rgdwPOV) EXPECT_EQ(pov, 0xFFFFFFFFu);
    // No button drives lZ or lRy.
    EXPECT_EQ(state.lZ, 0);
    EXPECT_EQ(state.lRy, 0);
}

TEST(HandheldInputKeyMap, EveryMappedCodeAndOnlyItsButtons) {
    struct KeyCase {
        int32_t code;
        uint32_t word;
    };
    // Some buttons answer to two codes (Y to 17 and 58, A to 30 and 44), and some codes answer to
    // two buttons (200 to Up and UpLeft, 205 to Right and DownRight). Escape (1) needs both volume
    // buttons.
    const KeyCase cases[] = {
        {1, kButtonVolumeUp | kButtonVolumeDown}, {15, kButtonSelect}, {17, kButtonY}, {58, kButtonY},
        {28, kButtonStart}, {29, kButtonX}, {31, kButtonX}, {30, kButtonA}, {44, kButtonA},
        {32, kButtonB}, {45, kButtonB}, {42, kButtonL}, {54, kButtonR}, {57, kButtonStickPush},
        {200, kButtonUp}, {200, kButtonUpLeft}, {208, kButtonDown}, {203, kButtonLeft},
        {205, kButtonRight}, {205, kButtonDownRight}, {201, kButtonVolumeUp}, {209, kButtonVolumeDown},
        {256 + 28, kButtonStart},  // only the low 8 bits select the key
    };
    for (const KeyCase& c : cases) {
        EXPECT_TRUE(ButtonKeyDown(c.word, c.code)) << c.code;
        EXPECT_FALSE(ButtonKeyDown(0, c.code)) << c.code;
        // Every other button held leaves a key that names one button up.
        if (c.code < 200 && c.code != 1) {
            EXPECT_FALSE(ButtonKeyDown(0x7FFFF & ~c.word, c.code)) << c.code;
        }
    }
    // One volume button alone is Page Up or Page Down, not Escape.
    EXPECT_FALSE(ButtonKeyDown(kButtonVolumeUp, 1));
    EXPECT_FALSE(ButtonKeyDown(kButtonVolumeDown, 1));
    // Codes outside the map never read as down.
    for (int32_t code : {0, 2, 14, 16, 56, 156, 199, 202, 255}) EXPECT_FALSE(ButtonKeyDown(0x7FFFF, code)) << code;
}

TEST(HandheldInputKeyMap, CharacterOfEachScanCode) {
    const struct {
        int32_t code;
        uint8_t character;
    } cases[] = {{14, 8}, {28, 10}, {156, 10}, {29, 0}, {42, 0}, {54, 0}, {56, 0}, {58, 0}, {69, 0},
                 {221, 0}, {1, 0}, {15, 0}, {30, 0}, {31, 0}, {32, ' '}, {44, ','}, {57, '9'},
                 {200, 200}, {209, 209}, {97, 'a'}};
    // 14 gives 8 and both 28 and 156 give 10. Several codes give their own value (32 gives ' ', 44
    // gives ',', 97 gives 'a', 200 gives 200), and the others listed give 0, meaning no character.
    for (const auto& c : cases) EXPECT_EQ(ButtonScanCodeToChar(c.code), c.character) << c.code;
}

// An InputDevice over the simulated buttons and touch screen of a model.
class HandheldInputDevice : public ::testing::Test {
protected:
    // The etc folder under the scratch root has to exist before a test can write etc/pointercal
    // into it.
    void SetUp() override {
        ::mkdir((root + "/etc").c_str(), 0755);
    }
    // The simulation is reset to the given model, with the scratch folder as its file root.
    void UseModel(Model model) {
        SimConfig config;
        config.root = root;
        config.model = model;
        ResetSim(config);
    }
    void Start(Model model, bool withDevices = true) {
        UseModel(model);
        // Node registrations outlive the reset, so earlier cases may have left them.
        if (withDevices) {
            InstallInputNodes();
        } else {
            RemoveInputNodes();
        }
        ::testing::internal::CaptureStdout();
        input.InitInput(0, 0, false);
        initOutput = ::testing::internal::GetCapturedStdout();
        // Code that reaches the input device through the engine sees this one. TearDown clears the
        // pointer again, because the device is a member of the fixture.
        engine.inputDevice = &input;
    }
    void TearDown() override { engine.inputDevice = nullptr; }

    // scratch is declared before root because root is initialised from scratch.Folder(), and
    // members are constructed in the order they are declared.
    host::ScratchFolder scratch{"hhinput"};
    const std::string root = scratch.Folder();
    InputDevice input;
    std::string initOutput;
};

TEST_F(HandheldInputDevice, HeldButtonTypesOnce) {
    Start(Model::F200);
    EXPECT_EQ(input.ReadTypedChar(), 0);
    // B is key 32, whose character is ' '.
    SetTestButtons(kSimB);
    EXPECT_EQ(input.ReadTypedChar(), ' ');
    EXPECT_EQ(input.ReadTypedChar(), 0);  // still held
    EXPECT_EQ(input.TypedCharPending(), 0);
    SetTestButtons(kSimA);
    // A is key 30 and key 44. Its ',' comes from 44, because 30 has no character.
    EXPECT_EQ(input.TypedCharPending(), 1);  // "," reported here, so the next read has nothing new
    EXPECT_EQ(input.ReadTypedChar(), 0);
    SetTestButtons(0);
    EXPECT_EQ(input.ReadTypedChar(), 0);  // release: nothing, and the memory is cleared
    SetTestButtons(kSimA);
    EXPECT_EQ(input.ReadTypedChar(), ',');
    // Start is Enter; the first mapped code wins when several are held.
    SetTestButtons(kSimStart | kSimStickPush);
    // Start is key 28, which types 10. StickPush is key 57, which would type '9'.
    EXPECT_EQ(input.ReadTypedChar(), 10);
}

TEST_F(HandheldInputDevice, ButtonsThroughTheKeyStateAndJoystick) {
    Start(Model::F200);
    EXPECT_EQ(input.GetJoystickCount(), 1);
    // An index past the single joystick gives an empty name.
    EXPECT_STREQ(input.GetJoystickName(0), "GP2X");
    EXPECT_STREQ(input.GetJoystickName(1), "");
    // Both volume buttons make Escape (1), volume up alone is also Page Up (201), and UpRight
    // holds Right (205).
    SetTestButtons(kSimVolumeUp | kSimVolumeDown | kSimUpRight);
    input.PollKeyboard();
    EXPECT_TRUE(input.KeyDown(1));
    EXPECT_TRUE(input.KeyDown(201));
    EXPECT_TRUE(input.KeyDown(205));
    DIJOYSTATE state;
    EXPECT_EQ(input.ReadJoystick(state, 5), 1);
    EXPECT_EQ(state.lX, 1);
    EXPECT_EQ(state.lY, -1);
    // Volume down adds +1 to lRz and volume up adds -1, so holding both leaves lRz at 0.
    EXPECT_EQ(state.lRz, 0);
}

TEST_F(HandheldInputDevice, ShortButtonReadIsReportedAndKeepsWhatCame) {
    Start(Model::F200);
    SetTestButtons(kSimStart | kSimVolumeUp);
    // The simulated button device now returns only 2 bytes per read.
    SetButtonReadBytes(2);
    ::testing::internal::CaptureStdout();
    input.PollKeyboard();
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "GPIO READ ERROR\n");
    EXPECT_EQ(input.buttonWord, kSimStart);  // the volume bit lives in the third byte
}

TEST_F(HandheldInputDevice, WithoutDevicesAllKeysAreUpAndTheMouseIsStill) {
    Start(Model::F200, false);
    // With no button device and no touch device, InitInput prints one message for each.
    EXPECT_EQ(initOutput, "GPIO device not present\nwm97xx device not present\n");
    SetTestButtons(0x7FFFF);
    ::testing::internal::CaptureStdout();
    // Even with every simulated button set, no scan code from 0 to 255 reads as down, and polling
    // keeps failing with the read error.
    for (int code = 0; code < 256; ++code) {
        input.PollKeyboard();
        EXPECT_FALSE(input.KeyDown(code));
    }
    EXPECT_NE(::testing::internal::GetCapturedStdout().find("GPIO READ ERROR\n"), std::string::npos);
    MouseSample sample;
    sample.left = 1;
    // ReadMouseDevice answers 0 and clears the sample's button and motion, overwriting the left =
    // 1 set above.
    EXPECT_EQ(input.ReadMouseDevice(sample), 0);
    EXPECT_EQ(sample.left, 0);
    EXPECT_EQ(sample.dx, 0);
    EXPECT_FALSE(input.HasTouchScreen());
}

TEST(HandheldInputTouch, DefaultCalibrationMapsRawReadings) {
    TouchCalibration calibration;
    // These are the default calibration's screen coordinates for a raw reading of 1000.
    EXPECT_EQ(TouchScreenX(calibration, 1000), 71);
    EXPECT_EQ(TouchScreenY(calibration, 1000), 182);
    // Averages round as the device's fixed-point division does.
    EXPECT_EQ(TouchAverage(71 * 6, 6), 71);
    // -1 / 2 gives -1 rather than C++'s 0, so the average rounds toward minus infinity.
    EXPECT_EQ(TouchAverage(-1, 2), -1);
    // File values that would overflow 32-bit products stay exact.
    calibration.a = 2000000000;
    calibration.c = 0;
    // 2000000000 * 60000 is about 1.2e14, far beyond 32 bits. The expected value is worked out in
    // 64 bits before the shift by 16.
    EXPECT_EQ(TouchScreenX(calibration, 60000), (2000000000LL * 60000) >> 16);
}

TEST(HandheldInputTouch, CalibrationTextFields) {
    struct {
        const char* text;
        int fields;
        TouchCalibration expected;
    } cases[] = {
        {"1 2 3 4 5 6 7\n", 7, {1, 2, 3, 4, 5, 6, 7}},
        {"  -10\t20  30 ", 3, {-10, 20, 30, 0, -4200, 16132680, 65536}},  // missing fields keep defaults
        {"1 2 3 4 5 6 7 8 9", 7, {1, 2, 3, 4, 5, 6, 7}},
        {"", 0, {}},
        {"x 99999999999", 2, {0, 2147483647, -1501397, 0, -4200, 16132680, 65536}},
    };
    for (const auto& c : cases) {
        TouchCalibration calibration;
        // ParseTouchCalibration answers the number of fields it filled. Fields it does not reach
        // keep the defaults of a fresh TouchCalibration. Fields past the seventh are ignored. In
        // the last case, "x" fills the first field as 0 and the oversized number is capped at
        // 2147483647, so both count.
        EXPECT_EQ(ParseTouchCalibration(c.text, std::string(c.text).size(), calibration), c.fields) << c.text;
        EXPECT_EQ(calibration.a, c.expected.a) << c.text;
        EXPECT_EQ(calibration.b, c.expected.b) << c.text;
        EXPECT_EQ(calibration.c, c.expected.c) << c.text;
        EXPECT_EQ(calibration.e, c.expected.e) << c.text;
        EXPECT_EQ(calibration.s, c.expected.s) << c.text;
    }
}

TEST_F(HandheldInputDevice, TouchIsTheMouseAndRepeatsWithin32Ms) {
    Start(Model::F200);
    EXPECT_TRUE(input.HasTouchScreen());
    device::SleepMicroseconds(100000);
    SetTestTouch(71, 182);
    MouseSample sample;
    // Screen point (71, 182) gives a press at that position, and the device's mouse position
    // follows it.
    ASSERT_EQ(input.ReadMouseDevice(sample), 1);
    EXPECT_EQ(sample.left, 1);
    EXPECT_EQ(sample.dx, 71);
    EXPECT_EQ(sample.dy, 182);
    EXPECT_EQ(input.mouseX, 71);
    EXPECT_EQ(input.mouseY, 182);

    // Within 32 ms the same sample comes back, even though the touch ended.
    ReleaseTestTouch();
    device::SleepMicroseconds(31000);
    ASSERT_EQ(input.ReadMouseDevice(sample), 1);
    EXPECT_EQ(sample.left, 1);
    EXPECT_EQ(sample.dx, 71);

    device::SleepMicroseconds(2000);
    ASSERT_EQ(input.ReadMouseDevice(sample), 1);
    EXPECT_EQ(sample.left, 0);
    EXPECT_EQ(sample.dx, 71);  // motion stays that of the last touch
    // With the touch released and the 32 ms repeat over, no mouse button is down.
    EXPECT_EQ(input.AnyMouseButtonDown(), 0);

    device::SleepMicroseconds(40000);
    SetTestTouch(80, 180);
    // AnyMouseButtonDown sees the new touch without a ReadMouseDevice call first.
    EXPECT_EQ(input.AnyMouseButtonDown(), 1);
    device::SleepMicroseconds(40000);
    // After the touch has already been seen by AnyMouseButtonDown, this read reports no motion.
    ASSERT_EQ(input.ReadMouseDevice(sample), 1);
    EXPECT_EQ(sample.dx, 0);
    EXPECT_EQ(sample.dy, 0);
}

TEST_F(HandheldInputDevice, TouchOffTheScreenIsNotAccepted) {
    Start(Model::F200);
    device::SleepMicroseconds(100000);
    // The screen is 320 wide, so x = 320 is one past its last column. The touch is refused, and
    // the mouse keeps its position of (100, 100).
    SetTestTouch(320, 100);
    MouseSample sample;
    ASSERT_EQ(input.ReadMouseDevice(sample), 1);
    EXPECT_EQ(sample.left, 0);
    EXPECT_EQ(input.mouseX, 100);
    EXPECT_EQ(input.mouseY, 100);
    device::SleepMicroseconds(40000);
    // (319, 239) is the screen's last pixel and is accepted.
    SetTestTouch(319, 239);
    ASSERT_EQ(input.ReadMouseDevice(sample), 1);
    EXPECT_EQ(sample.left, 1);
    EXPECT_EQ(input.mouseX, 319);
    EXPECT_EQ(input.mouseY, 239);
}

TEST_F(HandheldInputDevice, CalibrationFileIsUsedBySimulationAndProgram) {
    // The simulated touch screen and the program both read this calibration. A screen point
    // therefore comes back unchanged only if the program applies the file's values.
    std::ofstream(root + "/etc/pointercal") << "-5000 0 22000000 0 3000 -1000000 65536\n";
    Start(Model::F200);
    EXPECT_EQ(input.calibration.a, -5000);
    EXPECT_EQ(input.calibration.f, -1000000);
    device::SleepMicroseconds(100000);
    SetTestTouch(12, 200);
    MouseSample sample;
    ASSERT_EQ(input.ReadMouseDevice(sample), 1);
    EXPECT_EQ(sample.left, 1);
    EXPECT_EQ(input.mouseX, 12);
    EXPECT_EQ(input.mouseY, 200);
}

TEST_F(HandheldInputDevice, ModelAnswersByTheTouchScreen) {
    Start(Model::F100);
    // The F100 has no touch device, so only the touch screen's message is printed.
    EXPECT_EQ(initOutput, "wm97xx device not present\n");
    StrVal key("device");
    // Asking for "device" answers the model name and upper-cases the caller's key in place.
    EXPECT_STREQ(StrValCStr(GetPlatformInfo(key)), "F100");
    EXPECT_STREQ(StrValCStr(key), "DEVICE");
    MouseSample sample;
    device::SleepMicroseconds(100000);
    SetTestTouch(50, 50);
    EXPECT_EQ(input.ReadMouseDevice(sample), 0);
    EXPECT_EQ(sample.left, 0);

    // A second device built on an F200 answers "F200". The model answer therefore follows the
    // engine's input device.
    InputDevice touchModel;
    UseModel(Model::F200);
    touchModel.InitInput(0, 0, false);
    engine.inputDevice = &touchModel;
    EXPECT_STREQ(StrValCStr(GetPlatformInfo(key)), "F200");
    // The engine pointer is cleared before touchModel goes out of scope.
    engine.inputDevice = nullptr;
    SetPlatformInfoOverride(nullptr);
}

}  // namespace
