// InputDevice: the desktop program's one input object. Keys are DirectInput
// scan codes; the mouse, up to ten joysticks with force feedback and the
// typed-character decode go through the platform's input devices, with the
// plain keyboard, cursor and joystick reads as the fallback.
#pragma once

#include <cstdint>

#include "platform/window_handle.h"
#include "platform/window_system.h"

// One mouse sample; a button is non-zero while down.
struct MouseSample {
    int16_t left = 0, right = 0, middle = 0;
    int16_t dx = 0, dy = 0, wheel = 0;
};

using DIJOYSTATE = platform::JoystickState;

constexpr int kMaxJoysticks = 10;
constexpr int kJoystickNameSize = 522;

// Failure results of InitInput.
constexpr int32_t kNoInputDevices = static_cast<int32_t>(0x8000000A);
constexpr int32_t kKeyboardNotAcquired = static_cast<int32_t>(0x8000000B);
constexpr int32_t kMouseSetupFailed = static_cast<int32_t>(0x8000000C);

class InputDevice {
public:
    InputDevice();
    virtual ~InputDevice();
    InputDevice(const InputDevice&) = delete;
    InputDevice& operator=(const InputDevice&) = delete;

    // 1 on success, else the failure code of the last part that failed.
    int32_t InitInput(WindowHandle inputWindow, uintptr_t instance, bool exclusiveMouse);
    void BuildScanCodeTable(bool hasKeyboardDevice);
    void PollKeyboard();
    // The key test on the state just polled: bit 7 of the key's byte, or the
    // plain key query through the scan-code table without a keyboard device.
    bool KeyDown(int32_t scanCode);
    // Whether Escape (or scan code 129) was pressed since the frame step last
    // asked, whatever keyboard reads took it in between: a wait that reads
    // keys without frames can take a whole tap before any frame sees it.
    bool TakeEscapePress();
    // Alt+F4 (left Alt and F4), the keys that end the program wherever the
    // engine reads the keyboard, whatever the ESC setting: the chord as the
    // window system saw the keys arrive (kept until asked), or both keys down
    // by the plain key query when there is no keyboard device.
    bool TakeCloseChord();

    // 1, or 0 when the mouse device is lost and cannot be acquired again.
    uint8_t ReadMouseDevice(MouseSample& sample);
    uint8_t AnyMouseButtonDown();
    // Applies the cooperative level for a shown or hidden pointer (6 shown,
    // 5 hidden) and shows or removes the cursor.
    void ApplyPointerSetting(bool visible);

    // 1 when the state was written; 0 for a joystick number without a
    // device or fallback (nothing written).
    uint8_t ReadJoystick(DIJOYSTATE& state, int32_t joystick);
    void SetJoystickForce(int32_t joystick, int32_t iterations, float durationMs, float x, float y);
    // "" outside 0..count-1.
    const char* GetJoystickName(int32_t joystick) const;
    int32_t GetJoystickCount() const { return joystickCount; }

    // Typed characters: 8 Backspace, 10 Enter, else the key's character.
    uint8_t ScanCodeToChar(int32_t scanCode);
    uint8_t ReadTypedChar();
    uint8_t TypedCharPending();

    int32_t mouseX = 100;
    int32_t mouseY = 100;
    bool hasInputDevices = false;
    bool hasKeyboard = false;
    bool hasMouse = false;
    platform::JoystickId joysticks[kMaxJoysticks] = {};
    char joystickNames[kMaxJoysticks][kJoystickNameSize] = {};
    uint8_t keyState[256] = {};
    WindowHandle window = 0;
    uint8_t pointerVisible = 0;
    int32_t mouseLevel = 0;
    int32_t joystickCount = 0;
    uint8_t newSample = 1;
    int16_t lastDx = 0, lastDy = 0, lastWheel = 0;
    uint16_t scanCodeTable[256] = {};
    // The last reported typed character, shared by both typed-text reads.
    uint8_t lastTypedChar = 0;

private:
    uint8_t NewTypedChar();
    void TakeCursorSample(MouseSample& sample);
};

// Points the media hooks (typed key, mouse click, Alt+F4, pointer) at the engine's input object.
void ConnectInputMediaHooks();
