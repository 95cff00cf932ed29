// InputDevice: keyboard state and the mouse pointer setting.
#include "media/desktop/input_device.h"

#include "platform/window_system.h"

using platform::Windows;

InputDevice::InputDevice() = default;

InputDevice::~InputDevice() {
    // Leave the mouse non-exclusive and the cursor shown.
    if (hasMouse) mouseLevel = 6;
    if (platform::HasWindowSystem()) Windows().ShowCursor(true);
}

int32_t InputDevice::InitInput(WindowHandle inputWindow, uintptr_t, bool exclusiveMouse) {
    window = inputWindow;
    hasKeyboard = true;
    PollKeyboard();
    pointerVisible = 0;
    if (exclusiveMouse) {
        hasMouse = true;
        mouseLevel = 5;
        Windows().ShowCursor(false);
    } else {
        Windows().SetCursorPosition(window, mouseX, mouseY);
        Windows().ShowCursor(true);
        pointerVisible = 1;
    }
    return 1;
}

void InputDevice::PollKeyboard() { Windows().GetKeyboardState(keyState); }

void InputDevice::ApplyPointerSetting(bool visible) {
    if (hasMouse) mouseLevel = visible ? 6 : 5;
    if (visible) {
        if (pointerVisible == 0) Windows().SetCursorPosition(window, mouseX, mouseY);
        Windows().ShowCursor(true);
    } else {
        Windows().ShowCursor(false);
    }
    pointerVisible = visible ? 1 : 0;
}
