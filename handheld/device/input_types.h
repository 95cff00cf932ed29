// The input records both programs share: the mouse sample and the joystick
// state in DirectInput's layout. The handheld fills them from its button word
// and touch screen.
#pragma once

#include <cstdint>

#include "platform/window_system.h"

// One mouse sample; a button is non-zero while down.
struct MouseSample {
    int16_t left = 0, right = 0, middle = 0;
    int16_t dx = 0, dy = 0, wheel = 0;
};

using DIJOYSTATE = platform::JoystickState;
