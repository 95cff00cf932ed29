// InputDevice: the desktop program's input object. Keys are DirectInput scan
// codes; the key state comes from the window system's keyboard state.
#pragma once

#include <cstdint>

#include "platform/window_handle.h"

struct MouseSample {
    int16_t left, right, middle;
    int16_t dx, dy, wheel;
};

class InputDevice {
public:
    InputDevice();
    virtual ~InputDevice();
    InputDevice(const InputDevice&) = delete;
    InputDevice& operator=(const InputDevice&) = delete;

    // Returns 1 on success, else the failure code of the part that failed.
    int32_t InitInput(WindowHandle inputWindow, uintptr_t instance, bool exclusiveMouse);
    void PollKeyboard();
    // The key test on the state just polled (bit 7 of the key's byte).
    bool KeyDown(int32_t scanCode) const { return (keyState[scanCode & 0xFF] & 0x80) != 0; }
    // Applies the cooperative level for a shown or hidden pointer (5 hidden,
    // 6 shown) and shows or removes the cursor.
    void ApplyPointerSetting(bool visible);

    int32_t mouseX = 100;
    int32_t mouseY = 100;
    bool hasKeyboard = false;
    bool hasMouse = false;
    uint8_t keyState[256] = {};
    WindowHandle window = 0;
    uint8_t pointerVisible = 0;
    int32_t mouseLevel = 0;
    int32_t joystickCount = 0;
    uint8_t newSample = 1;
    int16_t lastDx = 0, lastDy = 0, lastWheel = 0;
};
